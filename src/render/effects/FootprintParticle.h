#pragma once
// CFootprintParticle: a mark on the ground that fades away (the footstep of a walking unit or
// animal, a crater): one, two or up to four copies of a ground decal with a texture chosen by
// the type flags, living a fixed time and fading out in the last quarter of it.
#include "render/effects/GroundDecal.h"
#include "render/effects/WorldEffect.h"
#include "engine/maths/Vector3.h"
#include "world/WorldEffectKinds.h"

#include <memory>
#include <string>

class CHandleManager;
class CRenderDevice;
class CTerrain;

enum EFootprintType : int32_t {
    FOOTPRINT_STEP = 0x1,
    FOOTPRINT_PAIR = 0x2,
    FOOTPRINT_ANIMAL = 0x4,
    FOOTPRINT_AT_SOURCE = 0x10,
    FOOTPRINT_SIZE_96 = 0x20,
    FOOTPRINT_SIZE_300 = 0x40,
    FOOTPRINT_BOMB_BUILDING1 = 0x80,
    FOOTPRINT_BOMB_BUILDING2 = 0x100,
    FOOTPRINT_BOMB_BUILDING3 = 0x200,
    FOOTPRINT_BOMB = 0x400,
    FOOTPRINT_STEP2 = 0x800,
};

class CFootprintParticle : public CWorldEffect {
public:
    // ParticlesQuality below 2 halves the marks' life.
    static int32_t s_ParticlesQuality;

    CFootprintParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device, const Vector3& position,
                       float yaw, bool forward, int32_t type);

    // A mark a savegame kept: as it was, its decal made again from the type flags.
    CFootprintParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device, const FootprintMembers& saved);

    static std::string TextureFor(int32_t type);
    static float SizeFor(int32_t type);

    int32_t GetType() const override { return 12; }
    int32_t GetRenderPasses() const override { return WORLDEFFECT_PASS_GROUND; }
    bool IsVisible() override;
    void Stop() override { m_Stopped = true; }
    void Render() override;
    int32_t TickFlags() override;
    bool Serialize(CTextArchive& archive) override;
    FootprintMembers GetMembers() const;

    const Vector3& GetMarkPosition(int32_t i) const { return m_Positions[i]; }
    int32_t GetRenderPos() const { return m_RenderPos; }
    int32_t GetLifetime() const { return m_Lifetime; }
    // The decal's alpha byte at the current lifetime.
    int32_t GetOpacity() const;
    bool HasDecal() const { return m_Decal != nullptr; }

private:
    void MakeDecal(CTerrain* terrain);

    CHandleManager* m_Handles;
    CRenderDevice* m_Device;
    Vector3 m_Positions[4];
    int32_t m_RenderPos = 1;
    float m_YRot;
    bool m_Visible = false;
    bool m_Stopped = false;
    int32_t m_Lifetime;
    int32_t m_FootprintType;
    std::unique_ptr<CGroundDecal> m_Decal;
};
