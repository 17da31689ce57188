/*
 * Counts down the life of a ground mark and draws its copies with an alpha taken from the time
 * left. New marks are first turned into FootprintMembers, so they pass through the same
 * constructor as marks from a savegame. On each tick TickFlags tells the caller to remove, draw or
 * merely keep the mark, and Render draws the copies chosen in m_RenderPos.
 */
#include "render/effects/FootprintParticle.h"

#include "engine/device/RenderDevice.h"
#include "objects/HandleManager.h"

#include <algorithm>
#include <cmath>

int32_t CFootprintParticle::s_ParticlesQuality = 2;

namespace {
constexpr float kVisibleRadius = 12.0f;

struct TextureRule {
    int32_t Bit;
    const char* File;
};
// The first rule whose bit is set names the texture.
const TextureRule kTextures[] = {
    {FOOTPRINT_BOMB, "Data/Q3D/Nature/Summer/Footsteps/bomb.tga"},
    {FOOTPRINT_BOMB_BUILDING1, "Data/Q3D/Nature/Summer/Footsteps/bombbuilding1.tga"},
    {FOOTPRINT_BOMB_BUILDING2, "Data/Q3D/Nature/Summer/Footsteps/bombbuilding2.tga"},
    {FOOTPRINT_BOMB_BUILDING3, "Data/Q3D/Nature/Summer/Footsteps/bombbuilding3.tga"},
    {FOOTPRINT_STEP, "Data/Q3D/Nature/Summer/Footsteps/Footstep.tga"},
    {FOOTPRINT_STEP2, "Data/Q3D/Nature/Summer/Footsteps/Footstep02.tga"},
    {FOOTPRINT_ANIMAL, "Data/Q3D/Nature/Summer/Footsteps/footstep_animal.tga"},
};
} // namespace

// Table order is priority: type 0x5 has both FOOTPRINT_STEP and FOOTPRINT_ANIMAL and gets
// Footstep.tga, because the step rule stands first.
std::string CFootprintParticle::TextureFor(int32_t type)
{
    for (const TextureRule& rule : kTextures)
        if (type & rule.Bit)
            return rule.File;
    // Reached by types without a texture bit, such as FOOTPRINT_PAIR alone.
    return "Data/Q3D/Nature/Summer/Footsteps/Footstep03.tga";
}

// The larger size wins when both bits are set. The decal takes the value as half its width, so 12
// covers 24 units.
float CFootprintParticle::SizeFor(int32_t type)
{
    return (type & FOOTPRINT_SIZE_300) ? 300.0f : (type & FOOTPRINT_SIZE_96) ? 96.0f : 12.0f;
}

// The life is fixed here, so a later change of s_ParticlesQuality leaves existing marks as they
// are.
CFootprintParticle::CFootprintParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device,
                                       const Vector3& position, float yaw, bool forward, int32_t type)
    : CFootprintParticle(handles, terrain, device,
                         FootprintMembers::Make(position, yaw, forward, type, s_ParticlesQuality < 2 ? 10000 : 20000))
{
}


CFootprintParticle::CFootprintParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device,
                                       const FootprintMembers& saved)
    : m_Handles(handles), m_Device(device), m_RenderPos(saved.m_RenderPos), m_YRot(saved.m_YRot),
      m_Visible(saved.m_Visible), m_Stopped(saved.m_Stopped), m_Lifetime(saved.m_Lifetime),
      m_FootprintType(saved.m_FootprintType)
{
    for (int i = 0; i < 4; ++i)
        m_Positions[i] = saved.m_Position[i];
    MakeDecal(terrain);
}

void CFootprintParticle::MakeDecal(CTerrain* terrain)
{
    m_Decal = std::make_unique<CGroundDecal>(terrain);
    // Without a texture the decal is dropped, and the next TickFlags then reports the mark for
    // removal.
    if (!m_Decal->SetTexture(m_Device, TextureFor(m_FootprintType)))
        m_Decal.reset();
}

FootprintMembers CFootprintParticle::GetMembers() const
{
    FootprintMembers m;
    for (int i = 0; i < 4; ++i)
        m.m_Position[i] = m_Positions[i];
    m.m_RenderPos = m_RenderPos;
    m.m_YRot = m_YRot;
    m.m_Visible = m_Visible;
    m.m_Stopped = m_Stopped;
    m.m_Lifetime = m_Lifetime;
    m.m_FootprintType = m_FootprintType;
    return m;
}

bool CFootprintParticle::Serialize(CTextArchive& archive)
{
    // The game's own marks are saved as CFootprintState; this writes a shown copy's members.
    FootprintMembers m = GetMembers();
    m.Serialize(archive);
    return true;
}

int32_t CFootprintParticle::GetOpacity() const
{
    // One millisecond is worth 0.051 of alpha, so the clamp holds 255 until 5000 ms are left; at
    // 1000 ms the value is 51. A negative lifetime gives 0.
    return std::clamp(int32_t(float(m_Lifetime) * 0.0002f * 255.0f), 0, 255);
}

bool CFootprintParticle::IsVisible()
{
    if (!m_Decal)
        return m_Visible;
    // The first position stands for all copies. Without a device the mark counts as in view, and
    // the fog is asked only about marks that passed this test.
    m_Visible = !m_Device || m_Device->SphereInFrustum(m_Positions[0].x, m_Positions[0].y, m_Positions[0].z, kVisibleRadius) != 0;
    if (m_Visible && m_Handles)
        m_Visible = m_Handles->FogQueries().IsPositionVisible(m_Positions[0], -1, false);
    return m_Visible;
}

int32_t CFootprintParticle::TickFlags()
{
    // A fixed step is taken off per call, so the life depends on the number of ticks and not on
    // measured time.
    m_Lifetime -= WORLD_EFFECT_STEP_MS;
    if (m_Lifetime < 0)
        Stop();
    if (m_Stopped || !m_Decal)
        return WORLDEFFECT_REMOVE;
    return IsVisible() ? WORLDEFFECT_DRAW : WORLDEFFECT_KEEP;
}

void CFootprintParticle::Render()
{
    if (!m_Decal || !m_Device)
        return;
    m_Device->ApplyStateBlock("Footprint");
    // The opacity goes into the top byte over white: 51 gives 0x33FFFFFF.
    const uint32_t colour = (uint32_t(GetOpacity()) << 24) | 0xFFFFFFu;
    // m_RenderPos is a bit mask over the four positions; 3 draws the first and the second.
    for (int32_t i = 0; i < 4; ++i)
        if (m_RenderPos & (1 << i))
            m_Decal->Draw(m_Positions[i].x, m_Positions[i].y, m_Positions[i].z, m_YRot, colour, SizeFor(m_FootprintType), false);
}
