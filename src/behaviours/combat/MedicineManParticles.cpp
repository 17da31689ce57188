/*
 * Carries out two spells cast on a fixed point. The explosion waits out its delay and strikes
 * walking units once; the storm strikes buildings again and again until its time runs out. Both
 * start their effect in the constructor, count down in Tick, gather HIDs with SpellTargetsAround
 * and pass the damage on through Strike. The caster's handle list is taken from its HID at the
 * start and decides who counts as an enemy, so the caster need not exist any more when the damage
 * falls.
 */
#include "behaviours/combat/MedicineManParticles.h"

#include "core/Logger.h"
#include "core/Point3D.h"
#include "core/TextArchive.h"
#include "core/WorldCellSizes.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
constexpr int32_t kSpellStepMs = 100;
// Five cells, as 4096 is one cell: 20480.
constexpr Fixed kSpellRadius = 5 * 4096;
// Enemies are judged from the handle list passed to the search, so callers must pass the caster's
// list and not a target's.
constexpr uint32_t kSpellMode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_ENEMYLIST;
constexpr const char* kSpellExplosionEffect = "data/effects/explosion_medicineman.pef";
constexpr const char* kSpellStormEffect = "data/effects/storm_medicineman.pef";
constexpr const char* kSpellStruckEffect = "data/effects/einschlag_boden.pef";

// The spell's point lies at height 0; its effect is shown on the ground there, or it would play
// unseen beneath the terrain.
Vector3 OnTheGround(const CHandleManager* manager, Vector3 point)
{
    const IGameContext* game = manager ? GameContextOf(manager) : nullptr;
    if (!game)
        return point;
    CPoint3D at;
    at.SetFromWorld(point);
    // The terrain height is a fixed-point number of cells and has to be scaled to world units:
    // 8192 is 2.0, so the point ends up two cell heights above zero.
    point.y = FixedToFloat(game->GetTerrainHeightAt(at)) * float(GetWorldCellSizes().y);
    return point;
}

void Strike(CHandleManager& manager, HID hid, int32_t percent, HID caster)
{
    if (CHandle* object = manager.GetHandle(hid, true))
        object->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {percent, caster}));
}
} // namespace

// Returns HIDs and not pointers, so the result stays usable while the caller's hits end objects.
// Without a sector grid the result is empty.
std::vector<HID> SpellTargetsAround(CHandleManager& manager, const Vector3& point, Fixed radius, int32_t handleList,
                                    int32_t property)
{
    std::vector<HID> hids;
    CSectorGrid* grid = manager.GetSectorGrid();
    if (!grid)
        return hids;
    CPoint3D at;
    at.SetFromWorld(point);
    MatchRule rule;
    rule.m_Mode = kSpellMode;
    rule.m_PropertyId = property;
    HandlePtrList found;
    grid->CollectInRange(found, at, rule, radius, handleList, false);
    // The hits may end objects; they are looked up again one by one.
    for (CHandle* h : found)
        hids.push_back(h->GetHID());
    return hids;
}

CMedicineManExplosionParticle::CMedicineManExplosionParticle(CHandleManager* manager, const Vector3& point, HID caster)
    : m_Manager(manager), m_TimeCounter(DELAY), m_Position(point), m_HandleList(HIDList(caster)), m_OwnerHID(caster)
{
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartEffectAt(kSpellExplosionEffect, OnTheGround(manager, point));
}

bool CMedicineManExplosionParticle::Serialize(CTextArchive& a)
{
    a.MemberInt("m_TimeCounter", m_TimeCounter, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberInt("m_HandleList", m_HandleList, 0);
    a.MemberInt("m_OwnerHID", m_OwnerHID, 0);
    return true;
}

bool CMedicineManExplosionParticle::Tick()
{
    m_TimeCounter -= kSpellStepMs;
    // The blast falls in the tick that brings the counter to 0 or below, and that same tick ends
    // the particle.
    if (m_TimeCounter > 0)
        return true;
    if (!m_Manager)
        return false;
    IObjectEffects* effects = GetObjectEffects();
    const std::vector<HID> struck = SpellTargetsAround(*m_Manager, m_Position, kSpellRadius, m_HandleList, PROPERTY_WALKING);
    Logger().Info("Medizinmann-Explosion bei %.0f %.0f trifft %d Einheiten\n", double(m_Position.x), double(m_Position.z),
                  int(struck.size()));
    // A caster who has died since still deals the damage.
    for (HID hid : struck) {
        // The effect needs the object's position, so it is started before the hit that may end the
        // object. Without effects the hit still follows, as Strike does its own lookup.
        if (CHandle* object = m_Manager->GetHandle(hid, true); object && effects)
            effects->StartEffectAt(kSpellStruckEffect, object->GetWorldPos(object->GetPos()));
        Strike(*m_Manager, hid, DAMAGE_PERCENT, m_OwnerHID);
    }
    return false;
}

CMedicineManStormParticle::CMedicineManStormParticle(CHandleManager* manager, const Vector3& point, HID caster)
    : m_Manager(manager), m_HandleList(HIDList(caster)), m_Position(point), m_TimeCounter(DURATION),
      m_Radius(kSpellRadius), m_Counter(1), m_OwnerHID(caster)
{
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartEffectAt(kSpellStormEffect, OnTheGround(manager, point));
}

bool CMedicineManStormParticle::Serialize(CTextArchive& a)
{
    a.MemberInt("m_HandleList", m_HandleList, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberInt("m_TimeCounter", m_TimeCounter, 0);
    // The storm searches with this saved radius, while the explosion uses the constant, so a
    // changed kSpellRadius does not reach storms already saved.
    a.MemberInt("m_Radius", m_Radius, 0);
    a.MemberInt("m_Counter", m_Counter, 0);
    a.MemberInt("m_OwnerHID", m_OwnerHID, 0);
    return true;
}

bool CMedicineManStormParticle::Tick()
{
    m_TimeCounter -= kSpellStepMs;
    // Unlike the explosion, the storm still runs in the tick that reaches exactly 0. A counter of
    // 1000 would give ten working ticks and end in the eleventh.
    if (m_TimeCounter < 0)
        return false;
    // Strikes fall in every second tick: from 1 the counter goes to 0 and the tick passes, then to
    // -1 and the storm strikes and sets it back to 1. Ten working ticks from a fresh start thus
    // give five strikes.
    if (--m_Counter >= 0)
        return true;
    m_Counter = 1;
    // The targets are searched anew for each strike, so a building that appears within the radius
    // during the storm is hit from then on.
    if (m_Manager)
        for (HID hid : SpellTargetsAround(*m_Manager, m_Position, m_Radius, m_HandleList, PROPERTY_BUILDING))
            Strike(*m_Manager, hid, DAMAGE_PERCENT, m_OwnerHID);
    return true;
}
