#pragma once
// CPestCloudParticle: the plague (world effect kind 14). A free cloud drifts over the map in a
// random walk of the game's own chance, infects every unit it touches that is neither immune,
// a carrier nor already sick, and shrinks by 5000 ms for each; a cloud on an infected unit
// follows it and hurts it every tick until its time is up, and then tells the unit's dying
// behaviour that the plague is over. A carrier's cloud lasts as long as the carrier.
// Everything that decides is saved; the drawn smoke is made again by the shown world.
#include "core/Point3D.h"
#include "objects/HID.h"
#include "world/WorldParticleList.h"

#include <string>

class CHandle;
class CHandleManager;
struct Vector3;

class CPestCloudParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 14;
    enum EType : int32_t { PEST_ENDED = 0, PEST_FREE = 1, PEST_ON_UNIT = 2, PEST_ON_CARRIER = 3 };
    static constexpr int32_t TICK_MS = 100;
    static constexpr int32_t INFECTION_COST = 5000;
    static constexpr int32_t UNIT_CLOUD_MS = 10000;

    // The form a savegame fills.
    explicit CPestCloudParticle(CHandleManager* manager);
    // A free cloud at a map position.
    CPestCloudParticle(CHandleManager* manager, const CPoint3D& position, int32_t lifetime);
    // The cloud on an infected unit; kind 2 shows the unlucky one's effect.
    static std::unique_ptr<CPestCloudParticle> CPestCloudParticleOnUnit(CHandleManager* manager, CHandle& unit,
                                                                          int32_t lifetime, int32_t kind);
    ~CPestCloudParticle() override;

    int32_t GetType() const override { return TYPE; }
    // "m_Pos", "m_relHeight", "m_Lifetime", "m_Type", "m_InfectedHID", "m_EffectType".
    bool Serialize(CTextArchive& archive) override;
    // False once the cloud has ended.
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;
    // Its time is up: it ends at the next tick.
    void Stop();

    // The cloud riding on the unit that has not ended yet; null without one.
    static CPestCloudParticle* FindOnUnit(CHandleManager& manager, HID unit);

    const CPoint3D& GetPos() const { return m_Pos; }
    int32_t GetLifetime() const { return m_Lifetime; }
    int32_t GetCloudType() const { return m_Type; }
    HID GetInfectedHID() const { return m_InfectedHID; }
    int32_t GetEffectType() const { return m_EffectType; }
    // A free cloud's drawn size, which falls with its lifetime.
    float GetScale() const { return m_Scale; }
    const std::string& GetEffectFile() const { return m_EffectFile; }

private:
    void MoveTo(CPoint3D p);
    void InfectNearby();
    bool HurtInfected();
    bool EndCloud();
    CHandle* Unit() const;
    Vector3 ToWorld(const CPoint3D& at) const;
    void ShowAt(const Vector3& world);

    CHandleManager* m_Manager = nullptr;
    CPoint3D m_Pos;
    CPoint3D m_relHeight;
    int32_t m_Lifetime = 0;
    int32_t m_Type = PEST_FREE;
    HID m_InfectedHID = 0;
    int32_t m_EffectType = 1;
    // Presentation only: the effect's file, its id in the shown world and the free cloud's size.
    std::string m_EffectFile;
    int32_t m_EffectId = 0;
    float m_Scale = 1.0f;
};
