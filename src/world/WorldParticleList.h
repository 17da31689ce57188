#pragma once
// CWorldParticleList: the world effect objects that belong to no game object (explosions,
// dust, projectiles' trails): it owns them, ticks them once per tick cycle and gives them their
// frame step. The handle manager owns the list.
// Every kind (the drawn effects, fading meshes, arrows) has the small interface below, so the
// simulation ticks and saves them without knowing how they are drawn; the list deletes those that
// report themselves finished.
#include <cstdint>
#include <memory>
#include <vector>

class CTextArchive;

class CWorldParticle {
public:
    virtual ~CWorldParticle() = default;
    // The kind number that CreateWorldParticle makes again from a savegame (1..15).
    virtual int32_t GetType() const = 0;
    // The kind's own members, after "ParticleID".
    virtual bool Serialize(CTextArchive& archive) = 0;
    // Once per tick cycle; false when the effect has ended and may be deleted.
    virtual bool Tick() = 0;
    virtual void UpdateFrame(int32_t frameMs) = 0;
};

class CWorldParticleList {
public:
    void Add(std::unique_ptr<CWorldParticle> particle);
    // Once per tick cycle; ended effects are deleted in list order.
    void Tick();
    void UpdateFrame(int32_t frameMs);
    // With a new camera the effects in view are collected again.
    void RebuildRenderList() { m_RenderListDirty = false; }
    size_t GetCount() const { return m_Particles.size(); }
    // The effects the last frame step reached (the developer overlay's drawn count).
    int GetRenderCount() const { return m_RenderCount; }
    // The savegame reads and writes the effects in list order.
    std::vector<std::unique_ptr<CWorldParticle>>& GetParticles() { return m_Particles; }

private:
    std::vector<std::unique_ptr<CWorldParticle>> m_Particles;
    bool m_RenderListDirty = true;
    int m_RenderCount = 0;
};
