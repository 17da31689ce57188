/*
 * Simulates the plague cloud and keeps a shown effect in step with it. Tick counts the lifetime
 * down and acts by cloud type: a free cloud steps, infects and shrinks, while one on a unit
 * follows it and may hurt it. Ending goes through EndCloud, which makes Tick return false. The
 * effect is first started in UpdateFrame, so making or loading a cloud shows nothing yet, and an
 * m_EffectId of 0 means no effect is running.
 */
#include "behaviours/combat/PestCloudParticle.h"

#include "behaviours/Property.h"
#include "behaviours/combat/AttackInfo.h"
#include "core/TextArchive.h"
#include "engine/maths/Vector3.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <vector>

namespace {
constexpr const char* kFreeCloudEffect = "data/effects/pestwolke.pef";
constexpr const char* kUnitCloudEffect = "data/effects/pest.pef";
constexpr const char* kUnluckyEffect = "data/effects/Pechgehabt.pef";
constexpr int32_t kUnluckyKind = 2;
// With 4096 units to a cell, about an eighth of a cell per tick.
constexpr Fixed kPestStep = 500;
constexpr Fixed kPestReach = 4096;
constexpr Fixed kPestUnitHeight = 2048;
constexpr int32_t kPestDamage = -1000;
// Match codes of the dying behaviour: carrier, immune; and the walking behaviour's bit of
// units the plague never touches.
constexpr int32_t kPestCarrierCode = 0x0810;
constexpr int32_t kPestImmuneCode = 0x2010;
constexpr int32_t kPestUntouchedCode = 0x20000;
// Joins the carrier code 0x0810 and the immune code 0x2010 with the further bit 0x1000.
constexpr int32_t kPestExcludedCode = 0x3810;
// The drawn size is the lifetime times this: 25000 ms gives 1.0, and 12500 ms gives 0.5, the floor
// at which shrinking stops.
constexpr float kPestScalePerMs = 0.00004f;
constexpr float kPestScaleMin = 0.5f;
} // namespace

CPestCloudParticle::CPestCloudParticle(CHandleManager* manager) : m_Manager(manager) {}

CPestCloudParticle::CPestCloudParticle(CHandleManager* manager, const CPoint3D& position, int32_t lifetime)
    : m_Manager(manager), m_Lifetime(lifetime), m_EffectFile(kFreeCloudEffect)
{
    MoveTo(position);
}

std::unique_ptr<CPestCloudParticle> CPestCloudParticle::CPestCloudParticleOnUnit(CHandleManager* manager, CHandle& unit,
                                                                                   int32_t lifetime, int32_t kind)
{
    auto cloud = std::make_unique<CPestCloudParticle>(manager);
    // A carrier needs a dying behaviour that is both enabled and has the carrier bits; otherwise
    // the cloud is an ordinary one that runs out.
    const CProperty* dying = unit.GetProperty(PROPERTY_DYING);
    const bool carrier = dying && dying->IsEnabled() && dying->HasMatchBits(kPestCarrierCode);
    cloud->m_Type = carrier ? PEST_ON_CARRIER : PEST_ON_UNIT;
    cloud->m_EffectType = kind;
    cloud->m_Lifetime = lifetime;
    cloud->m_InfectedHID = unit.GetHID();
    cloud->m_Pos = unit.GetPos();
    cloud->m_relHeight = CPoint3D(CPoint2D(0, 0), kPestUnitHeight);
    cloud->m_EffectFile = kind == kUnluckyKind ? kUnluckyEffect : kUnitCloudEffect;
    // The raised height differs from m_Pos, so MoveTo takes this as a real move and adds no random
    // step.
    CPoint3D at = cloud->m_Pos;
    at.m_y = WrapAdd(at.m_y, cloud->m_relHeight.m_y);
    cloud->MoveTo(at);
    return cloud;
}

CPestCloudParticle::~CPestCloudParticle()
{
    // Covers a cloud dropped while still shown; after Stop the id is 0 and nothing is stopped
    // twice.
    if (m_EffectId != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->StopCarriedEffect(m_EffectId);
}

bool CPestCloudParticle::Serialize(CTextArchive& a)
{
    a.MemberPoint3D("m_Pos", m_Pos, 0);
    a.MemberPoint3D("m_relHeight", m_relHeight, 0);
    a.MemberInt("m_Lifetime", m_Lifetime, 0);
    a.MemberInt("m_Type", m_Type, 0);
    a.MemberInt("m_InfectedHID", m_InfectedHID, 0);
    a.MemberInt("m_EffectType", m_EffectType, 0);
    if (!a.IsLoading())
        return true;
    // A loaded cloud shows what it showed when saved.
    if (m_Type == PEST_ON_UNIT || m_Type == PEST_ON_CARRIER)
        m_EffectFile = m_EffectType == kUnluckyKind ? kUnluckyEffect : kUnitCloudEffect;
    else
        m_EffectFile = kFreeCloudEffect;
    // A bad unit id fails the load through the archive; the return value stays true.
    if (m_Manager && m_Type != PEST_FREE &&
        !CheckLoadedHID(*m_Manager, HID_NONE, "m_ParticleList.m_InfectedHID", m_InfectedHID, SavedKind::Any))
        a.SetLoadFailed();
    return true;
}

CHandle* CPestCloudParticle::Unit() const
{
    // A dead unit lost its cloud with its other carried effects.
    return m_Manager && !IsNoHID(m_InfectedHID) ? m_Manager->GetHandle(m_InfectedHID, true) : nullptr;
}

Vector3 CPestCloudParticle::ToWorld(const CPoint3D& at) const
{
    const auto tile = [this](int32_t axis) { return m_Manager ? static_cast<float>(m_Manager->GetTileSize(axis)) : 1.0f; };
    return Vector3(FixedToFloat(at.m_x) * tile(0), FixedToFloat(at.m_y) * tile(1), FixedToFloat(at.m_z) * tile(2));
}

void CPestCloudParticle::ShowAt(const Vector3& world)
{
    if (m_EffectId != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->MoveCarriedEffect(m_EffectId, world);
}

// Being given the cloud's present position means "drift": one number from the game's random source
// picks a step along x or z. An extra or missing draw here would shift the later numbers of that
// source.
void CPestCloudParticle::MoveTo(CPoint3D p)
{
    if (p == m_Pos && p.m_y == m_Pos.m_y) {
        IGameContext* engine = m_Manager ? GameContextOf(m_Manager) : nullptr;
        // Without a game context nothing is drawn and the step goes towards +x.
        switch (engine ? engine->NextRandom() % 4 : 0) {
        case 0: p.m_x = WrapAdd(p.m_x, kPestStep); break;
        case 1: p.m_x = WrapSub(p.m_x, kPestStep); break;
        case 2: p.m_z = WrapAdd(p.m_z, kPestStep); break;
        default: p.m_z = WrapSub(p.m_z, kPestStep); break;
        }
    }
    m_Pos = p;
    ShowAt(ToWorld(m_Pos));
}

// m_Type is left alone, so after a call from outside the next Tick still reaches EndCloud and an
// infected unit is told that its plague is over.
void CPestCloudParticle::Stop()
{
    if (m_EffectId != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->StopCarriedEffect(m_EffectId);
    m_EffectId = 0;
    m_Lifetime = 0;
}

void CPestCloudParticle::InfectNearby()
{
    CSectorGrid* grid = m_Manager ? m_Manager->GetSectorGrid() : nullptr;
    if (!grid)
        return;
    // A rule holds one match code, so the second exclusion hangs on the first through m_Next. Both
    // are locals and must outlive the CollectInRange call.
    MatchRule healthy;
    healthy.m_Mode = MM_CHECKNOTHANDLETYPE | MM_ANDALL;
    healthy.m_MatchCode = kPestExcludedCode;
    MatchRule rule;
    rule.m_Mode = MM_CHECKPROPERTY | MM_CHECKNOTHANDLETYPE | MM_ANDALL | MM_ANDNEXTMATCH;
    rule.m_PropertyId = PROPERTY_DYING;
    rule.m_MatchCode = kPestUntouchedCode;
    rule.m_Next = &healthy;
    HandlePtrList found;
    grid->CollectInRange(found, m_Pos, rule, kPestReach, -1, false);
    // Ids are kept instead of pointers and looked up again before each message, so a unit that an
    // earlier infection removed is skipped.
    std::vector<HID> hids;
    for (CHandle* h : found)
        hids.push_back(h->GetHID());
    for (HID hid : hids)
        if (CHandle* unit = m_Manager->GetHandle(hid, true)) {
            CMessageBlock infect(PMSG_DIE_INFECT, {1, 1, m_EffectType});
            unit->SendMessage(infect);
            // The loop does not stop at zero: three units bring a cloud from 12000 to -3000 ms,
            // and the next Tick ends it.
            m_Lifetime -= INFECTION_COST;
        }
}

// False means that the unit is gone and the cloud must end. An immune unit or a carrier returns
// true without being hit.
bool CPestCloudParticle::HurtInfected()
{
    CHandle* unit = Unit();
    if (!unit)
        return false;
    if (unit->CheckMatchBits(kPestImmuneCode) || unit->CheckMatchBits(kPestCarrierCode))
        return true;
    CAttackInfo attack;
    attack.FromAttacker(unit, VALUE_ATTACK_FAR);
    attack.SetAttackPoints(kPestDamage);
    CMessageBlock hit = attack.ToHitMessage();
    unit->SendMessage(hit);
    return true;
}

// The zeros mean "over", against {1, 1, kind} for an infection. PEST_ENDED keeps a further Tick
// from sending them again.
bool CPestCloudParticle::EndCloud()
{
    if (m_Type == PEST_ON_UNIT) {
        if (CHandle* unit = Unit()) {
            CMessageBlock over(PMSG_DIE_INFECT, {0, 0, 0});
            unit->SendMessage(over);
        }
    }
    m_Type = PEST_ENDED;
    Stop();
    // The smoke thins out in the shown world by itself; the simulation is done with it.
    return false;
}

// A unit cloud of 10000 ms can hurt in 99 ticks; the hundredth brings the lifetime to 0 and ends
// it before the switch.
bool CPestCloudParticle::Tick()
{
    m_Lifetime -= TICK_MS;
    if (m_Lifetime <= 0)
        return EndCloud();
    switch (m_Type) {
    case PEST_FREE:
        // Its own position asks for a random step; infection then works around the new place.
        MoveTo(m_Pos);
        InfectNearby();
        m_Scale = std::max(static_cast<float>(m_Lifetime) * kPestScalePerMs, kPestScaleMin);
        if (m_EffectId != 0)
            if (IObjectEffects* effects = GetObjectEffects())
                effects->ScaleCarriedEffect(m_EffectId, m_Scale);
        break;
    case PEST_ON_UNIT:
    case PEST_ON_CARRIER: {
        // Gives back what this tick took, so a carrier's cloud does not age. The check above comes
        // first, so one with 100 ms or less still ends.
        if (m_Type == PEST_ON_CARRIER)
            m_Lifetime += TICK_MS;
        CHandle* unit = Unit();
        if (unit)
            m_Pos = unit->GetPos();
        m_Pos.m_x = WrapAdd(m_Pos.m_x, m_relHeight.m_x);
        m_Pos.m_y = WrapAdd(m_Pos.m_y, m_relHeight.m_y);
        m_Pos.m_z = WrapAdd(m_Pos.m_z, m_relHeight.m_z);
        ShowAt(ToWorld(m_Pos));
        if (m_Type == PEST_ON_UNIT ? !HurtInfected() : !unit)
            return EndCloud();
        break;
    }
    default:
        return EndCloud();
    }
    return true;
}

void CPestCloudParticle::UpdateFrame(int32_t)
{
    IObjectEffects* effects = GetObjectEffects();
    // A stopped cloud must not start its effect again in the frames before its last Tick.
    if (!effects || m_Lifetime <= 0)
        return;
    Vector3 p = ToWorld(m_Pos);
    // Frames use the unit's own world position, since m_Pos is only brought up to date by Tick.
    if (m_Type == PEST_ON_UNIT || m_Type == PEST_ON_CARRIER)
        if (const CHandle* unit = Unit()) {
            const Vector3 up = ToWorld(m_relHeight);
            p = Vector3(unit->GetPosition().x + up.x, unit->GetPosition().y + up.y, unit->GetPosition().z + up.z);
        }
    if (m_EffectId == 0) {
        m_EffectId = effects->StartCarriedEffect(m_EffectFile, p);
        // Tick cannot scale an effect that has not started, so the present size is handed over
        // here.
        if (m_EffectId != 0 && m_Type == PEST_FREE)
            effects->ScaleCarriedEffect(m_EffectId, m_Scale);
        return;
    }
    effects->MoveCarriedEffect(m_EffectId, p);
}

CPestCloudParticle* CPestCloudParticle::FindOnUnit(CHandleManager& manager, HID unit)
{
    CWorldParticleList* list = manager.GetWorldParticleList();
    if (!list)
        return nullptr;
    for (auto& particle : list->GetParticles())
        if (particle->GetType() == TYPE) {
            auto* cloud = static_cast<CPestCloudParticle*>(particle.get());
            // The lifetime test leaves out a cloud that was stopped but has not ticked since. The
            // list keeps ownership of the cloud returned.
            if (cloud->m_InfectedHID == unit && cloud->m_Lifetime > 0 &&
                (cloud->m_Type == PEST_ON_UNIT || cloud->m_Type == PEST_ON_CARRIER))
                return cloud;
        }
    return nullptr;
}
