/*
 * Passes each walking event first to the world effects, if there are any, and then to the
 * presentation that was current before. Sounds skip the first step and go straight down the chain.
 * A single static object is the link: attaching stores the former presentation in m_Next, and
 * detaching puts it back and clears the pointer.
 */
#include "render/effects/EffectWalkPresentation.h"

#include "render/effects/WorldEffects.h"

namespace {
CEffectWalkPresentation g_EffectWalk;
} // namespace

int32_t CEffectWalkPresentation::AttachDummyEffect(HID unit, const std::string& dummy, const std::string& effectFile)
{
    if (CWorldEffects* effects = GetWorldEffects())
        effects->AttachUnitEffect(unit, dummy, effectFile);
    if (m_Next)
        m_Next->AttachDummyEffect(unit, dummy, effectFile);
    // The id that m_Next returns is dropped as well, so the caller gets the same -1 whatever
    // stands behind this link.
    return -1;
}

void CEffectWalkPresentation::StopEffect(HID unit, int32_t effectId)
{
    // An id of -1 cannot single out one effect, so the world effects are stopped by unit.
    if (CWorldEffects* effects = GetWorldEffects())
        effects->StopUnitEffects(unit);
    if (m_Next)
        m_Next->StopEffect(unit, effectId);
}

void CEffectWalkPresentation::PlaceEffect(const Vector3& world, const std::string& effectFile)
{
    if (CWorldEffects* effects = GetWorldEffects())
        effects->PlaceEffect(effectFile, world);
    if (m_Next)
        m_Next->PlaceEffect(world, effectFile);
}

void CEffectWalkPresentation::AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type)
{
    if (CWorldEffects* effects = GetWorldEffects())
        effects->AddFootprint(world, yaw, side, type);
    if (m_Next)
        m_Next->AddFootprint(world, yaw, side, type);
}

void CEffectWalkPresentation::AddSurfRing(const Vector3& world)
{
    if (CWorldEffects* effects = GetWorldEffects())
        effects->AddSurfRing(world);
    if (m_Next)
        m_Next->AddSurfRing(world);
}

void CEffectWalkPresentation::PlaySound(const std::string& name, const Vector3& world)
{
    if (m_Next)
        m_Next->PlaySound(name, world);
}

void CEffectWalkPresentation::PlayActionSound(int32_t action, int32_t channel, const Vector3& world, GUID type)
{
    if (m_Next)
        m_Next->PlayActionSound(action, channel, world, type);
}

void CEffectWalkPresentation::UpdateWheelTracks(HID unit, const std::string& prefix)
{
    if (CWorldEffects* effects = GetWorldEffects())
        effects->UpdateWheelTracks(unit, prefix);
    if (m_Next)
        m_Next->UpdateWheelTracks(unit, prefix);
}

void AttachEffectPresentation()
{
    // Attaching twice would make the link its own m_Next, and the first walking event would then
    // call itself without end.
    if (GetWalkPresentation() == &g_EffectWalk)
        return;
    g_EffectWalk.m_Next = GetWalkPresentation();
    SetWalkPresentation(&g_EffectWalk);
}

void DetachEffectPresentation()
{
    // Must run before m_Next is cleared, since it reads it. A presentation installed later stays
    // current.
    if (GetWalkPresentation() == &g_EffectWalk)
        SetWalkPresentation(g_EffectWalk.m_Next);
    g_EffectWalk.m_Next = nullptr;
}
