/*
 * Flies a cannonball on two separate clocks. Tick counts m_Time down in fixed steps and alone
 * decides when the ball lands, while UpdateFrame counts m_TimeCounter up and uses it only to draw
 * the ball and its smoke along FlightPoint. The constructor derives the flight time and start
 * speed that both depend on. On landing, Impact tries its cases in order, each ending the shot:
 * shooter gone, direct hit on a structure or armoured target, units around the impact, and last a
 * building near the shooter.
 */
#include "behaviours/combat/CannonballParticle.h"

#include "core/Point3D.h"
#include "core/TextArchive.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"
#include "world/WorldEffectKinds.h"

#include <algorithm>
#include <cmath>

namespace {
// Tick is not told how much time has passed; it takes this step off the flight time at each call.
constexpr int32_t kBallStepMs = 100;
// Used without the factor one half: the drop after t ms is this value times t * t, so 500 world
// units after 1000 ms.
constexpr float kBallGravity = 0.0005f;
constexpr int32_t kBallSmokeEveryMs = 10;
constexpr int32_t kBallArmouredCode = 0x20000;
constexpr Fixed kBallOneCell = 4096;
constexpr Fixed kBallAreaRadius = 6144;      // 1.5 cells around the impact
constexpr Fixed kBallBuildingRadius = 8192;  // 2.0 cells around the shooter
constexpr int32_t kBallSoundFlags = 66;
constexpr int32_t kBallSoundObject = 2, kSoundGround = 3, kSoundWater = 4;
constexpr int32_t kBallShooterGoneGuid = 1109;
// MM_ORNEXTMATCH makes the search go on to the rule in m_Next, so a rule with this mode needs that
// pointer set.
constexpr uint32_t kBallEnemyUnitsMode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_ENEMYLIST | MM_ORNEXTMATCH;
constexpr uint32_t kBallNobodysMode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_NOMANSLIST;
constexpr int32_t kBallCraterType = 0x430;
constexpr int32_t kBallCraterLife = 20000;
constexpr const char* kBallWaterEffect = "data/effects/einschlag_wasser.pef";
constexpr const char* kBallGroundEffect = "data/effects/einschlag_boden.pef";
constexpr const char* kBallSparkEffect = "data/effects/funken.pef";

// Decides two things: a shot at a structure keeps its given aim point when the flight time is
// worked out, and on landing it strikes the target directly instead of the area.
bool IsStructure(const CHandle& object)
{
    return object.HasProperty(PROPERTY_BUILDING, true) || object.HasProperty(PROPERTY_PATTERN, true) ||
           object.HasProperty(PROPERTY_TOWER, true);
}

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
} // namespace

CCannonballParticle::CCannonballParticle(CHandleManager* manager, ShotInfo info) : m_Manager(manager), m_Info(std::move(info))
{
    CHandle* shooter = manager ? manager->GetHandle(m_Info.AttackerValues.AttackerHID, false) : nullptr;
    CHandle* target = manager && m_Info.targethid ? manager->GetHandle(m_Info.targethid, false) : nullptr;
    const Vector3 launch = shooter ? shooter->GetWorldPos(shooter->GetPos()) : m_Info.start;
    // This point serves the flight time only. For a target that is no structure it is where the
    // target stands now, whereas the drawn curve and the impact keep to m_Info.ziel, so a unit
    // that walks away can escape the shot.
    m_ZielPos = (!target || IsStructure(*target)) ? m_Info.ziel : target->GetWorldPos(target->GetPos());
    const Vector3 way(launch.x - m_ZielPos.x, launch.y - m_ZielPos.y, launch.z - m_ZielPos.z);
    const float flight = m_Info.speed > 0.0f ? std::floor(Length(way) / m_Info.speed) : 0.0f;
    // The cap at 1.0e9 keeps the conversion to int32_t in range, and a length that is not finite
    // gives a flight time of 0.
    m_Time = std::isfinite(flight) ? int32_t(std::min(flight, 1.0e9f)) : 0;
    // A flight time of 0 would divide by zero below, so at least 1 ms is used for the speed.
    const float t = float(std::max(m_Time, 1));
    // The extra t * kBallGravity cancels the fall, so that FlightPoint(m_Time) comes out at the
    // aim point. For level ground and t = 1000 the upward speed is 0.5: the ball is 125 units up
    // at 500 ms and back at its starting height at 1000 ms.
    m_StartSpeed = Vector3((m_Info.ziel.x - m_Info.start.x) / t, (m_Info.ziel.y - m_Info.start.y) / t + t * kBallGravity,
                           (m_Info.ziel.z - m_Info.start.z) / t);
    m_Position = m_StartPos = m_Info.start;
    // Ball and smoke stay hidden for the first quarter of the flight: with 2000 ms they appear
    // from 500 ms on.
    m_CannonTime = m_SmokeTime = m_Time / 4;
    if (shooter) {
        m_YRot = shooter->GetYRot();
        if ((m_Info.flags & FLAG_MUZZLE_SMOKE) && !m_Info.effect[0].empty())
            if (IObjectEffects* effects = GetObjectEffects())
                effects->StartEffectAt(m_Info.effect[0], m_Position);
    }
}

CCannonballParticle::~CCannonballParticle()
{
    if (m_BallEffect != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->StopCarriedEffect(m_BallEffect);
}

bool CCannonballParticle::Serialize(CTextArchive& a)
{
    a.MemberInt("m_Time", m_Time, 0);
    a.Member("m_Info", m_Info, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberVector3("m_StartPos", m_StartPos, 0);
    a.MemberVector3("m_StartSpeed", m_StartSpeed, 0);
    a.MemberVector3("m_ZielPos", m_ZielPos, 0);
    a.MemberInt("m_TimeCounter", m_TimeCounter, 0);
    a.MemberInt("m_EffectCounter2", m_EffectCounter2, 0);
    a.MemberInt("m_EffectStart2", m_EffectStart2, 0);
    a.MemberInt("m_CannonTime", m_CannonTime, 0);
    a.MemberInt("m_SmokeTime", m_SmokeTime, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    return true;
}

Vector3 CCannonballParticle::FlightPoint(int32_t t) const
{
    const float f = float(t);
    return Vector3(m_StartPos.x + m_StartSpeed.x * f, m_StartPos.y + m_StartSpeed.y * f - kBallGravity * f * f,
                   m_StartPos.z + m_StartSpeed.z * f);
}

void CCannonballParticle::UpdateFrame(int32_t frameMs)
{
    if (m_TimeCounter + frameMs < m_CannonTime) {
        m_TimeCounter += frameMs;
        return;
    }
    // Smoke is spaced by flight time and not by frames, so a slow frame leaves several puffs. With
    // m_SmokeTime at 500, a frame from 490 to 523 ms leaves puffs at 500, 510 and 520.
    if (IObjectEffects* effects = GetObjectEffects(); effects && !m_Info.effect[1].empty())
        for (; m_SmokeTime < m_TimeCounter + frameMs; m_SmokeTime += kBallSmokeEveryMs)
            effects->StartEffectAt(m_Info.effect[1], FlightPoint(m_SmokeTime));
    m_TimeCounter += frameMs;
    m_Position = FlightPoint(m_TimeCounter);
    if (IObjectEffects* effects = GetObjectEffects(); effects && !m_Info.effect[2].empty()) {
        if (m_BallEffect == 0)
            m_BallEffect = effects->StartCarriedEffect(m_Info.effect[2], m_Position);
        else
            effects->MoveCarriedEffect(m_BallEffect, m_Position);
    }
}

bool CCannonballParticle::Tick()
{
    m_Time -= kBallStepMs;
    // Flight times are rounded up to whole steps: 250 ms goes to 150, 50 and -50, and the ball
    // lands in the third tick.
    if (m_Time > 0)
        return true;
    // The frame side may have drawn the ball short of the aim point or past it, so the impact sets
    // the exact place itself.
    m_Position = m_Info.ziel;
    if (m_Manager)
        Impact();
    return false;
}

void CCannonballParticle::Impact()
{
    IObjectEffects* effects = GetObjectEffects();
    IGameFeedback& feedback = m_Manager->GetEconomy().Feedback();
    const auto show = [effects](const char* file, const Vector3& at) {
        if (effects)
            effects->StartEffectAt(file, at);
    };
    CPoint3D p;
    p.SetFromWorld(m_Position);
    m_Info.AttackerValues.m_TargetPos = p;
    CPoint3D aim;
    aim.SetFromWorld(m_Info.ziel);
    const IGameContext* engine = GameContextOf(m_Manager);
    const bool water = engine && engine->GetTerrainHeightAt(aim) < engine->GetWaterLevel();
    const HID shooterHid = m_Info.AttackerValues.AttackerHID;
    const int32_t guid = m_Info.AttackerValues.AttackerGUID;
    CHandle* shooter = m_Manager->GetHandle(shooterHid, false);
    // Without its shooter the shot does no damage; only the splash or dust and its sound remain.
    if (!shooter) {
        show(water ? kBallWaterEffect : kBallGroundEffect, m_Position);
        feedback.PlayActionSound3D(water ? kSoundWater : kSoundGround, kBallSoundFlags, m_Position, kBallShooterGoneGuid, -1);
        return;
    }
    CHandle* target = m_Info.targethid ? m_Manager->GetHandle(m_Info.targethid, true) : nullptr;
    // Structures and targets with the armoured bits take the full attack points, and nothing
    // around them is hit. Other targets get no direct hit and are harmed only if the area search
    // below finds them.
    if (target && (IsStructure(*target) || target->CheckMatchBits(kBallArmouredCode))) {
        show(kBallSparkEffect, m_Info.ziel);
        target->SendMessage(m_Info.AttackerValues.ToHitMessage());
        feedback.PlayActionSound3D(kBallSoundObject, kBallSoundFlags, m_Info.ziel, guid, -1);
        return;
    }
    CSectorGrid* grid = m_Manager->GetSectorGrid();
    if (!grid)
        return;
    MatchRule nobodys;
    nobodys.m_Mode = kBallNobodysMode;
    nobodys.m_PropertyId = PROPERTY_WALKING;
    MatchRule rule;
    rule.m_Mode = kBallEnemyUnitsMode;
    rule.m_PropertyId = PROPERTY_WALKING;
    // The rule holds only a pointer, so nobodys has to live as long as the searches that use rule.
    rule.m_Next = &nobodys;
    HandlePtrList found;
    grid->CollectInRange(found, aim, rule, kBallAreaRadius, HIDList(shooterHid), false);
    if (!found.empty()) {
        show(water ? kBallWaterEffect : kBallGroundEffect, m_Position);
        feedback.PlayActionSound3D(water ? kSoundWater : kSoundGround, kBallSoundFlags, m_Position, guid, -1);
        // The crater is the game's own mark, kept in its savegame.
        if (!water)
            m_Manager->Services().AddParticle(std::make_unique<CFootprintState>(
                                       FootprintMembers::Make(m_Position, 0.0f, true, kBallCraterType, kBallCraterLife)),
                                   0);
        // A hit may end objects, so HIDs are kept and each one is looked up again just before its
        // own hit.
        std::vector<HID> hids;
        for (CHandle* h : found)
            hids.push_back(h->GetHID());
        for (HID hid : hids) {
            CHandle* object = m_Manager->GetHandle(hid, true);
            if (!object)
                continue;
            show(kBallGroundEffect, object->GetWorldPos(object->GetPos()));
            // Damage falls evenly from full at the centre to nothing at the edge. At 3072, half
            // the radius, f is 2048 and 40 attack points become 40 * (4096 - 2048) / 4096 = 20.
            // The clamp to the radius keeps the factor from going negative, and the 64-bit product
            // cannot overflow.
            const Fixed d = std::min(object->GetDistanceToPos(aim), kBallAreaRadius);
            const Fixed f = FixedDiv(d, kBallAreaRadius);
            CAttackInfo scaled = m_Info.AttackerValues;
            scaled.SetAttackPoints(int32_t(int64_t(scaled.AttackPoints) * WrapSub(kBallOneCell, f) / kBallOneCell));
            object->SendMessage(scaled.ToHitMessage());
        }
        return;
    }
    // Reached only when the area search found no one. This search is centred on the shooter and
    // not on the impact, and if it finds nothing closer than maxdistance the shot ends without
    // effect or sound.
    rule.m_PropertyId = PROPERTY_BUILDING;
    CHandle* nearest = grid->FindNearest(shooter->GetPos(), rule, kBallBuildingRadius, HIDList(shooterHid), -1);
    if (!nearest || nearest->GetDistanceToHandle(*shooter) >= m_Info.maxdistance)
        return;
    nearest->SendMessage(m_Info.AttackerValues.ToHitMessage());
    show(kBallGroundEffect, m_Position);
    feedback.PlayActionSound3D(kSoundGround, kBallSoundFlags, m_Info.ziel, guid, -1);
}
