// Where a walker stands to reach or attack another unit, whether it can shoot from where it
// stands, and the position at which it carries out a walk order.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/MatchRule.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"
#include "world/HeightMap.h"

#include <algorithm>

using namespace walking;

namespace {
constexpr int32_t kPatternNearestPos = 0x20129;
constexpr int32_t kTowerNearestPos = 0x1632;
using walk_tuning::kFanSteps;
using walk_tuning::kFanAngle;
} // namespace

CPoint2D CPropPtToPtWalking::GetQuarryTargetPoint(CHandle* quarry) const
{
    const CPoint2D own(m_Handle->GetPos());
    const auto ask = [&](int32_t id) {
        // The message carries the walker's position out and the answer back in the same two
        // parameters, so a quarry that leaves them alone yields the walker's own position.
        CMessageBlock msg(id, {own.m_x, own.m_z, m_Handle->GetHID(), m_PPHandleNxN});
        quarry->SendMessage(msg);
        return CPoint2D(msg.Param(0), msg.Param(1));
    };
    if (quarry->HasProperty(PROPERTY_BUILDING, false))
        return ask(PMSG_BUILDING_GETNEARESTPOS);
    if (quarry->HasProperty(PROPERTY_PATTERN, false))
        return ask(kPatternNearestPos);
    if (quarry->HasProperty(PROPERTY_TOWER, false))
        return ask(kTowerNearestPos);
    const CBehaviourSettings& s = m_BehaviourSettings;
    const CPoint2D at(quarry->GetPos());
    if (s.m_targetOffset == CPoint2D())
        return at;
    const Fixed turn = s.m_offsetInObjectSpace ? WrapAdd(quarry->GetAbsoluteDirection(), FIXED_DEGREES_90)
                                               : quarry->GetAbsoluteDirection();
    return CPoint2D::RotateAround(at, s.m_targetOffset, turn);
}

// The measure has to fit the range LineOfFire compares it with: centre to centre for a shooter's
// attack, to the offset point where an offset is set, and otherwise as GetDistanceToHandle
// measures.
Fixed CPropPtToPtWalking::GetQuarryDistance(CHandle* quarry, bool attack) const
{
    if (attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false))
        return PointDistance(CPoint2D(m_Handle->GetPos()), CPoint2D(quarry->GetPos()));
    if (m_BehaviourSettings.m_targetOffset != CPoint2D())
        return PointDistance(CPoint2D(m_Handle->GetPos()), GetQuarryTargetPoint(quarry));
    return quarry->GetDistanceToHandle(*m_Handle);
}

// On failure minimum and maximum stay as the caller set them, and the callers in this source go on
// with those values, so they must be initialised first. A carrier's range is that of the unit it
// carries.
bool CPropPtToPtWalking::GetAttackRange(bool attack, Fixed& minimum, Fixed& maximum) const
{
    if (!attack) {
        minimum = 0;
        maximum = WALK_QUARTER_CELL;
        return true;
    }
    CHandle* asked = m_Handle->HasStatus(STATUS_CARRIING) ? m_Handle->GetLinkedHandle() : m_Handle;
    if (!asked)
        return false;
    CMessageBlock msg(PMSG_ATTACK_GETFIGHTRANGE, {0, 0});
    if (asked->SendMessage(msg) <= 0)
        return false;
    minimum = msg.Param(0);
    maximum = msg.Param(1);
    return true;
}

bool CPropPtToPtWalking::HasFreeShotCheck(bool attack) const
{
    // The carried unit's bit decides even when attack is false; the walker's own bit counts for
    // attacks only.
    if (m_Handle->HasStatus(STATUS_CARRIING))
        if (CHandle* carried = m_Handle->GetLinkedHandle())
            return carried->CheckMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
    return attack && m_Handle->CheckMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
}

// The search itself runs in the quarry's Match: the rule describes the band of distances, the fog
// and the tether, and cell comes back with the place found. A null out merely asks whether there
// is one.
bool CPropPtToPtWalking::FindAttackPosition(CHandle* quarry, bool attack, CPoint2D* out)
{
    if (!quarry)
        return false;
    const int32_t list = m_Handle->GetHandleList();
    MatchRule rule;
    rule.m_Mode = MM_CHECKFOG | MM_ANDALL | (attack ? 0u : MM_CHECKREGION);
    if (list == HANDLE_LIST_NEUTRAL)
        rule.m_Mode &= ~MM_CHECKFOG;
    rule.m_Mode2 = attack ? MM2_CHECKATTACKPOSITION : 0u;
    rule.m_QuestionerHID = m_Handle->GetHID();
    CallTarget& part = rule.m_Target;
    part.m_PlaneIndex = m_PPHandleNxN;
    part.m_MinRange = part.m_MaxRange = 0;
    if (attack) {
        Fixed minimum = 0, maximum = 0;
        GetAttackRange(true, minimum, maximum);
        const Fixed radii = WrapAdd(m_Handle->GetColRadius(), quarry->GetColRadius());
        Fixed inner = minimum;
        // A minimum of 0 stays 0, so that the band begins at the quarry's centre rather than at
        // contact.
        if (inner > 0)
            inner = WrapAdd(inner, radii);
        Fixed outer = WrapAdd(radii, maximum);
        // A band narrower than half a cell's diagonal could fall between cell centres.
        static const Fixed halfDiagonal = FixedMul(FixedSqrtOfInt(2), FIXED_HALF);
        // With radii of 1 together and a range of 3 to 3.2 the band runs from 4 to 4.2; 0.2 is
        // below 0.707, so outer becomes 4.707 plus the smallest fixed step.
        if (WrapSub(outer, inner) <= halfDiagonal)
            outer = WrapAdd(WrapAdd(inner, halfDiagonal), 1);
        part.m_MinRange = inner;
        part.m_MaxRange = outer;
        part.m_CheckHeight = HasFreeShotCheck(true);
    }
    // For an automatic target the search also gets the home position and the tether; CanAttackUnit
    // lifts the tether around its call.
    if (m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_ISAUTOMATICTARGET, {})) == 1) {
        part.m_Point = m_BehaviourSettings.m_HomePosition;
        part.m_SearchPosition = m_BehaviourSettings.m_TetherLength;
    }
    const int32_t qc = FixedToInt(quarry->GetPosX()), qr = FixedToInt(quarry->GetPosZ());
    int32_t cell[2] = {qc, qr};
    if (!quarry->Match(rule, list, cell))
        return false;
    if (!out)
        return true;
    // A cell other than the quarry's is taken at its centre, cell 12 giving 12.5. If the quarry's
    // own cell comes back, the exact point is worked out below.
    if (cell[0] != qc || cell[1] != qr) {
        *out = CPoint2D(WrapAdd(IntToFixed(cell[0]), FIXED_HALF), WrapAdd(IntToFixed(cell[1]), FIXED_HALF));
        return true;
    }
    const CPoint2D q(quarry->GetPos()), own(m_Handle->GetPos());
    if (m_BehaviourSettings.m_targetOffset != CPoint2D())
        *out = GetQuarryTargetPoint(quarry);
    else if (own == q)
        *out = q;
    else {
        // The point lies on the line from the quarry to the walker, at the sum of the radii less
        // the current speed: radii of 0.4 and 0.5 and a speed of 0.1 put it 0.8 from the quarry's
        // centre, just inside contact.
        const Fixed a = q.AngleTo(own);
        const auto towardsOwn = [&](Fixed back) {
            return CPoint2D(WrapAdd(q.m_x, FixedMul(FixedCos(a), back)), WrapAdd(q.m_z, FixedMul(FixedSin(a), back)));
        };
        *out = towardsOwn(WrapSub(WrapAdd(m_Handle->GetColRadius(), quarry->GetColRadius()), m_SpeedInfo.m_CurSpeed));
        // The band counts both sizes, the shot's reach only the centres: a tethered shooter
        // standing between the two, whose quarry stands beyond its tether, steps in to its
        // reach; sent up to the quarry, its walk was refused at every search.
        Fixed minimum = 0, maximum = 0;
        // GetAttackRange has to come before the distance test, as it fills maximum. With a maximum
        // of 8 the new point lies 7.75 from the quarry, a quarter cell within reach; the floor of
        // 0 keeps it from passing the quarry's centre.
        if (attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false) && GetAttackRange(true, minimum, maximum) &&
            PointDistance(own, q) > maximum && IsBeyondTether(CPoint3D(*out, m_Handle->GetPos().m_y)))
            *out = towardsOwn(std::max<Fixed>(0, WrapSub(maximum, WALK_QUARTER_CELL)));
    }
    return true;
}

bool CPropPtToPtWalking::LineOfFire(Fixed distance, HID target, bool attack)
{
    Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
    GetAttackRange(attack, minimum, maximum);
    // The lower limit is relaxed by the walker's own radius: a minimum of 3 and a radius of 0.5
    // admit distances from 2.5 on. The limits themselves are in range.
    if (distance > maximum || distance < WrapSub(minimum, m_Handle->GetColRadius())) {
        WalkLog("Einheit au\xDF" "erhalb der Reichweite: min=%d < %d < %d=max\n",
                 WrapSub(minimum, m_Handle->GetColRadius()) / 1024, distance / 1024, maximum / 1024);
        return false;
    }
    CHandleManager* manager = GetManager();
    CHandle* other = manager ? manager->GetHandle(target, false) : nullptr;
    if (!other)
        return false;
    // Without a ranged attack both units must stand on the ground, or both on walls of the same
    // height.
    if (!(attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false))) {
        const bool me = m_Handle->HasStatus(STATUS_ONWALL), it = other->HasStatus(STATUS_ONWALL);
        if (me != it)
            return false;
        if (me && m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {0})) !=
                      other->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {0})))
            return false;
    }
    // While a unit with fixed aim may not move, the target has to lie within its shooting cone
    // already; one that can move is not tested here.
    if (attack && !m_CanMove && m_Handle->CheckMatchBits(MATCH_ATTACK_FIXED_AIM)) {
        MatchRule cone;
        cone.m_Mode2 = MM2_IN_VISION_CONE;
        cone.m_QuestionerHID = m_Handle->GetHID();
        cone.m_Target.m_ConeAngle = m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_GETSHOOTTOLERANCE, {}));
        if (!other->Match(cone, m_Handle->GetHandleList(), nullptr)) {
            WalkLog("Ziel nicht im Schu\xDF" "winkel\n");
            return false;
        }
    }
    if (HasFreeShotCheck(attack)) {
        // manager is not null here, since other came from it. A missing height map counts as a
        // blocked shot.
        CHeightMap* heights = manager->World().GetHeightMap();
        if (!heights || !heights->IsLineOfFireFree(m_Handle->GetHID(), target, *manager)) {
            WalkLog("LineOfFire ist versperrt\n");
            return false;
        }
    }
    return true;
}

// The number of parameters tells the kind of order: 6 is a point with its facing at index 3, 7 a
// point without one, 3 and 8 name a unit by its HID. Other counts, a null order and a unit that is
// not found give the walker's own position. An order to a building may also register a place
// there.
bool CPropPtToPtWalking::GetOrderPosition(const CMessageBlock* order, COrientedPoint& goal)
{
    goal = COrientedPoint(CPoint2D(m_Handle->GetPos()), NO_DIRECTION);
    if (!order)
        return true;
    const int32_t n = order->Count();
    if (n == 6 || n == 7) {
        goal = COrientedPoint(CPoint2D(order->Param(0), order->Param(1)), n == 6 ? order->Param(3) : NO_DIRECTION);
        return true;
    }
    if (n != 3 && n != 8)
        return true;
    CHandleManager* manager = GetManager();
    CHandle* unit = manager ? manager->GetHandle(order->Param(0), false) : nullptr;
    if (!unit)
        return true;
    goal = COrientedPoint(CPoint2D(unit->GetPos()), goal.m_diroriented);
    if (!unit->HasProperty(PROPERTY_BUILDING, false))
        return true;
    CMessageBlock lot(PMSG_BUILDING_GETLOTOFHANDLE, {m_Handle->GetHID(), -1, -1});
    if (unit->SendMessage(lot) > 0) {
        goal = COrientedPoint(CPoint2D(lot.Param(0), lot.Param(1)), IntToFixed(lot.Param(2)));
        return true;
    }
    CMessageBlock nearest(PMSG_BUILDING_GETNEARESTPOS, {goal.m_x, goal.m_z, m_Handle->GetHID(), m_PPHandleNxN});
    const int32_t answer = unit->SendMessage(nearest);
    // A negative answer means no place, and the walker's own position becomes the goal. Otherwise
    // the answer goes back to the building below to register the place for this walker.
    if (answer < 0) {
        LogWarning("Habe keine Position am Geb\xE4ude %x bekommen\n", static_cast<unsigned>(unit->GetHID()));
        goal = COrientedPoint(CPoint2D(m_Handle->GetPos()), goal.m_diroriented);
        return true;
    }
    goal = COrientedPoint(CPoint2D(nearest.Param(0), nearest.Param(1)), IntToFixed(nearest.Param(2)));
    unit->SendMessage(CMessageBlock(PMSG_BUILDING_REGPOS, {answer, m_Handle->GetHID()}));
    return true;
}

// Starts the search for a path to p, after moving p away from a quarry it lies too close to.
// Points beyond the tether are refused, and so is a walker on a wall.
bool CPropPtToPtWalking::HeadForPoint(CPoint2D p, int32_t flags)
{
    if (IsBeyondTether(CPoint3D(p, m_Handle->GetPos().m_y)) || m_Handle->HasStatus(STATUS_ONWALL))
        return false;
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(m_QuarryBeliefs.m_QuarryHID, true) : nullptr;
    Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
    GetAttackRange(m_QuarryBeliefs.m_Attack, minimum, maximum);
    if (quarry && !m_Handle->IsInIgnoreRegion(&p)) {
        const Fixed reach = WrapAdd(WrapAdd(m_Handle->GetColRadius(), quarry->GetColRadius()), minimum);
        if (PointDistance(p, CPoint2D(quarry->GetPos())) < reach) {
            PathPlanner* planner = manager->World().GetPathPlanner();
            // The middle of the band in which the line-of-fire test finds the quarry in reach
            // (its distance counts from the quarry's edge, down to the range minus the walker's
            // size): a point further out would leave a standing quarry out of reach for good.
            const Fixed band = (WrapAdd(WrapSub(minimum, m_Handle->GetColRadius()), maximum)) / 2;
            // With a range of 3 to 8 and a radius of 0.5 for both units, the band's middle is (2.5
            // + 8) / 2 = 5.25 and the distance from the quarry's centre 5.75.
            const Fixed distance = std::max<Fixed>(WrapAdd(quarry->GetColRadius(), band), 0);
            const CPoint2D q(quarry->GetPos());
            const Fixed start = p == q ? m_Handle->GetAbsoluteDirection() : q.AngleTo(p);
            const uint16_t region =
                planner->GetRegionId(m_PPHandleNxN, FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()));
            CPoint2D candidate = p;
            for (int32_t i = 0; i < kFanSteps; ++i) {
                // Tries the original bearing first, then fans out to both sides: i = 0, 1, 2, 3, 4
                // gives 0, +1, -1, +2, -2 times kFanAngle.
                const int32_t k = (i + 1) / 2;
                const Fixed angle = FixedNormalizeAngle(WrapAdd(start, WrapMul(i % 2 ? k : -k, kFanAngle)));
                candidate = CPoint2D(WrapAdd(q.m_x, FixedMul(FixedCos(angle), distance)),
                                     WrapAdd(q.m_z, FixedMul(FixedSin(angle), distance)));
                // A place must lie in the region the walker stands in, and negative coordinates
                // are ruled out before the lookup. When no step fits, the last candidate tried is
                // used.
                if (candidate.m_x >= 0 && candidate.m_z >= 0 &&
                    planner->GetRegionId(m_PPHandleNxN, FixedToInt(candidate.m_x), FixedToInt(candidate.m_z)) == region)
                    break;
            }
            p = candidate;
        }
    }
    return manager && manager->Areas().FindPathForHandle(m_Handle, m_PPHandleNxN, m_PPHandle1x1, p, true, flags, 1);
}

// 0 means no. From where the walker stands the answer is 2 if the target's fog state has bit 4 set
// and 3 if not. If it must first walk to another place, the answer is 2 for a near fighter and 1
// for others.
int32_t CPropPtToPtWalking::CanAttackUnit(HID target)
{
    CHandleManager* manager = GetManager();
    CHandle* unit = manager ? manager->GetHandle(target, false) : nullptr;
    if (!unit)
        return 0;
    if (!m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false)) {
        if (unit->HasStatus(STATUS_CREW_A) && unit->HasStatus(STATUS_ONWALL))
            return 0;
        const CHandle* engine = unit->HasStatus(STATUS_CREW_B) ? unit->GetLinkedHandle() : nullptr;
        if (engine && engine->CheckMatchBits(MATCH_SIEGE_CREWED))
            return 0;
    }
    const bool attack = m_QuarryBeliefs.m_Attack;
    if (LineOfFire(GetQuarryDistance(unit, attack), target, attack))
        return (manager->FogQueries().GetFogState(FixedToInt(unit->GetPosX()), FixedToInt(unit->GetPosZ()), m_Handle->GetHandleList()) &
                4) != 0
                   ? 2
                   : 3;
    if (m_Handle->CheckMatchBits(MATCH_ATTACK_FIXED_AIM))
        return 0;
    const Fixed tether = m_BehaviourSettings.m_TetherLength;
    // The tether is lifted for this search only and put back before the result is looked at, so
    // that neither return below leaves the unit without it.
    m_BehaviourSettings.m_TetherLength = NO_TETHER;
    const bool found = FindAttackPosition(unit, attack, nullptr);
    m_BehaviourSettings.m_TetherLength = tether;
    if (!found)
        return 0;
    return m_Handle->HasProperty(PROPERTY_FIGHT_NEAR, false) ? 2 : 1;
}
