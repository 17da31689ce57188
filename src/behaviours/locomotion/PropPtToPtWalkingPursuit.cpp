// Pursuit of a quarry: re-planning the approach as the quarry moves, catching it in range and
// faced, waiting while others surround it, following it as an escort, and giving up.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
using walk_tuning::kUpdateTicks;
constexpr int32_t kOffsetInObjectSpace = -7;
// Match bit 0x1000 of the shoot-projectile behaviour: it needs a free shot at the quarry.
constexpr int32_t kShootMatchCode = (0x1000 << 8) | PROPERTY_SHOOT_PROJECTILE;
using walk_tuning::kStubbornDistance;
using walk_tuning::kStubbornWaits;
// Quartered (0x100) and diving (0x20000) quarries are out of reach.
constexpr uint32_t kHiddenQuarryBits = 0x20100;
constexpr int32_t kFullCircle = 360;
constexpr uint32_t kHelpFilterMode = 0x114;
constexpr int32_t kPursuitSightValue = 18;
} // namespace

// Returns null for an unknown handle and then leaves the earlier beliefs as they were. The
// quarry's wall status is recorded so that PursueQuarry can later tell whether it has climbed or
// left a wall since.
CHandle* CPropPtToPtWalking::SetQuarry(HID hid, bool escort, bool attack)
{
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(hid, true) : nullptr;
    if (!quarry)
        return nullptr;
    CQuarryBeliefs& q = m_QuarryBeliefs;
    q.m_QuarryHID = hid;
    q.m_LastKnownPos = GetQuarryTargetPoint(quarry);
    q.m_TicksSinceLastUpdate = 0;
    q.m_Escort = escort;
    q.m_Attack = attack;
    q.m_OnWall = quarry->HasStatus(STATUS_ONWALL);
    return quarry;
}

void CPropPtToPtWalking::ClearQuarry()
{
    m_QuarryBeliefs.m_QuarryHID = HID_INVALID;
    m_Quarry.m_MaxGoalRadius = -FIXED_ONE;
}

// Returns true while the pursuit goes on and false once it is over, which includes a successful
// catch. With force the update runs at once; with keepGoing an unmoved quarry no longer ends the
// call early, and the pursuit is given up if no step leads on.
bool CPropPtToPtWalking::PursueQuarry(bool force, bool keepGoing)
{
    if (m_Handle->HasStatus(STATUS_DIED))
        ClearQuarry();
    CQuarryBeliefs& q = m_QuarryBeliefs;
    if (q.m_QuarryHID == HID_INVALID)
        return false;
    const unsigned hex = static_cast<unsigned>(q.m_QuarryHID);
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(q.m_QuarryHID, true) : nullptr;
    if (!quarry || quarry == m_Handle) {
        WalkLog("Stopped seeking handle %x because it is no longer valid.\n", hex);
        Abort();
        return false;
    }
    if (IsBeyondTether(m_Handle->GetPos())) {
        WalkLog("Stopped seeking handle %x because its too far from my home).\n", hex);
        Abort();
        return false;
    }
    const bool attackingFar = q.m_Attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false);
    const bool due = ++q.m_TicksSinceLastUpdate >= kUpdateTicks;
    const CPoint2D here(m_Handle->GetPos());
    const Fixed apart = PointDistance(here, CPoint2D(quarry->GetPos()));
    Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
    if (!GetAttackRange(q.m_Attack, minimum, maximum))
        minimum = maximum = 0;
    // Far attackers count as near within their maximum range plus both collision radii. The rest
    // use both warning radii plus one cell.
    const bool near = attackingFar ? apart < WrapAdd(WrapAdd(m_Handle->GetColRadius(), quarry->GetColRadius()), maximum)
                                   : apart < WrapAdd(WrapAdd(m_Handle->GetColWarnRadius(), quarry->GetColWarnRadius()),
                                                     FIXED_ONE);
    // The counter rises with each call that gets this far, but a full update runs only when it is
    // due or the quarry is near. A waiting unit is updated by force alone.
    if (!force && !((due || near) && !m_Handle->HasStatus(STATUS_WALK_WAITING)))
        return true;
    q.m_TicksSinceLastUpdate = 0;
    const bool meOnWall = m_Handle->HasStatus(STATUS_ONWALL);
    const bool itOnWall = quarry->HasStatus(STATUS_ONWALL);
    // Being on different levels is tolerated as long as the quarry's wall status is the one seen
    // when it was chosen; the current walk then simply goes on. If the quarry itself has changed,
    // the pursuit ends. Far attackers skip this test.
    if (meOnWall != itOnWall && !attackingFar) {
        if (itOnWall == q.m_OnWall)
            return true;
        WalkLog("Stopped seeking handle %x because it changed its wall status).\n", hex);
        Abort();
        return false;
    }
    const Fixed d = GetQuarryDistance(quarry, q.m_Attack);
    bool visible = true;
    if (q.m_Attack) {
        if (m_Handle->CheckMatchBits(kShootMatchCode)) {
            MatchRule rule;
            rule.m_Mode2 = MM2_SHOOTABLE;
            rule.m_QuestionerHID = m_Handle->GetHID();
            visible = quarry->Match(rule, m_Handle->GetHandleList(), nullptr);
        }
        if (d < kStubbornDistance)
            m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {}));
    }
    CPoint2D p;
    const bool found = FindAttackPosition(quarry, q.m_Attack, &p);
    const CPoint2D t = GetQuarryTargetPoint(quarry);
    // An escort never reaches the catch below. Beyond the maximum distance it heads for the quarry
    // again, and within it the unit stops but keeps the quarry, so it follows again when the
    // quarry moves off.
    if (q.m_Escort) {
        if (d > maximum) {
            if (!keepGoing && PointDistance(t, q.m_LastKnownPos) < FIXED_ONE)
                return true;
            // With keepGoing the cells are compared instead of the distance. If the quarry is
            // still in the cell last headed for, another approach would gain nothing, so the unit
            // stops and goes on watching.
            if (keepGoing && FixedToInt(t.m_x) == FixedToInt(q.m_LastKnownPos.m_x) &&
                FixedToInt(t.m_z) == FixedToInt(q.m_LastKnownPos.m_z)) {
                StopWalking(true);
                return true;
            }
            q.m_LastKnownPos = t;
            ClearHighPath();
            WalkLog("Verfolger HID %08x zu Pos(%2d, %2d)\n", hex, FixedToInt(p.m_x), FixedToInt(p.m_z));
            HeadForPoint(p, WALKFLAG_OWN | WALKFLAG_KEEP_QUARRY);
        } else if (m_Handle->HasStatus(STATUS_MOVE)) {
            StopWalking(true);
        }
        return true;
    }
    const bool lost = (q.m_Attack && !IsAttackTargetVisible(quarry)) || (!meOnWall && !itOnWall && !found);
    if (lost) {
        // With this setting an ordinary update lets the unit walk on along its present path. It
        // gives up when called with keepGoing.
        if (m_BehaviourSettings.m_TryToFollowVanishedUnits && !keepGoing)
            return true;
        WalkLog("Stopped seeking handle %x because I can't find it (it vanished into the fog, entered a building, "
                "etc.).\n",
                hex);
        Abort();
        return false;
    }
    if (visible && LineOfFire(d, q.m_QuarryHID, q.m_Attack)) {
        Fixed facing = m_Handle->GetAbsoluteDirection();
        if (m_Handle->HasStatus(STATUS_CREW_A | STATUS_CREW_B))
            facing = FixedNormalizeAngle(WrapAdd(facing, m_Handle->GetRelDirection()));
        if (IsFacing(facing)) {
            WalkLog("Caught handle %x!\n", hex);
            ClearQuarry();
            StopWalking(false);
            if (attackingFar)
                m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {}));
            // Success is sent after the quarry is cleared and the walk stopped, so a new order
            // given in answer is not wiped by StopWalking.
            SendSuccessMessage();
            return false;
        }
        // Steps that start and end at the same place are a turn already under way. Planning again
        // on each update would keep restarting it.
        const bool turning = !m_Trajectory.empty() && m_Trajectory.front().m_pos == m_Trajectory.back().m_pos;
        if (!turning) {
            WalkLog("Reached position to attack handle %x, turning....\n", hex);
            if (m_targetDir == NO_DIRECTION) {
                // Without an ordered direction the unit either takes on the quarry's own direction
                // or faces its target point. With the coarse path cleared, PlanSteps has nothing
                // but this turn left to plan.
                if (m_BehaviourSettings.m_targetDirOffset == NO_DIRECTION)
                    m_targetDir = quarry->GetAbsoluteDirection();
                else
                    m_faceThisPoint = t;
            }
            ClearHighPath();
            SetWalkStatus(WALK_WALKING);
            m_WaitCounter = 0;
            m_Plan.m_PlanPhase = 0;
            m_Collisions.m_IsBarging = false;
            m_IsFollowingBStar = false;
            PlanSteps(true, false);
        }
        return true;
    }
    if (!attackingFar && quarry->SendMessage(CMessageBlock(PMSG_PTTOPT_ISSURROUNDED, {m_Handle->GetHID()})) == 1) {
        // When the quarry has no free place around it, only an attacker whose stubbornness equals
        // kStubbornWaits waits for a gap. The others give up at once.
        if (m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_GETSTUBBORNNESS, {})) != kStubbornWaits) {
            Abort();
            return false;
        }
        EnterWaitForOpportunity();
        return true;
    }
    // Once walls are involved, the approach is left to pattern walking, provided that the quarry
    // has not changed its wall status since it was chosen.
    if (meOnWall || (itOnWall && !attackingFar)) {
        if (itOnWall == q.m_OnWall) {
            m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}));
            return true;
        }
        WalkLog("Stopped seeking handle %x because it changed its wall status).\n", hex);
        Abort();
        return false;
    }
    // m_LastKnownPos changes only when a new approach is planned, so small moves add up. A quarry
    // going 0.4 cells per update in a straight line is ignored at 0.4 and 0.8 and triggers a new
    // path at 1.2.
    if (!keepGoing && PointDistance(t, q.m_LastKnownPos) < FIXED_ONE)
        return true;
    if (t != q.m_LastKnownPos) {
        q.m_LastKnownPos = t;
        ClearHighPath();
        ClearTrajectory();
        if (found)
            HeadForPoint(p, WALKFLAG_OWN | WALKFLAG_KEEP_QUARRY);
    }
    // A last step at the unit's own place, as in a pure turn, brings it no closer, so it counts
    // the same as an empty plan.
    const bool nothingAhead = m_Trajectory.empty() || m_Trajectory.back().m_pos == here;
    if (!found || (keepGoing && nothingAhead)) {
        WalkLog("Stopped seeking handle %x because we're as close as we can get to it, and that's too far.\n", hex);
        Abort();
        return false;
    }
    return true;
}

// The rule rejects a quarry that has any of the hidden bits. Fog is checked only when a far
// attacker hunts a walking quarry. An attacker that is under water itself may see diving quarries,
// so that bit is taken out of the mask.
bool CPropPtToPtWalking::IsAttackTargetVisible(CHandle* quarry)
{
    MatchRule rule;
    rule.m_Mode = MM_ANDALL | MM_CHECKNOTSTATUS;
    if (quarry->HasProperty(PROPERTY_WALKING, false) && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false))
        rule.m_Mode |= MM_CHECKFOG;
    rule.m_StatusMask = kHiddenQuarryBits;
    if (m_Handle->SendMessage(CMessageBlock(PMSG_ANIMAL_ISUNDERWATER, {})) == 1)
        rule.m_StatusMask &= ~STATUS_DIVING;
    return quarry->Match(rule, m_Handle->GetHandleList(), nullptr);
}

// Called on the quarry: tries places on a circle around it and returns false at the first one the
// attacker could take. If the attacker, its path plane or the grid cannot be found, the quarry
// counts as surrounded.
bool CPropPtToPtWalking::IsSurrounded(HID attackerHID)
{
    CHandleManager* manager = GetManager();
    CHandle* attacker = manager ? manager->GetHandle(attackerHID, false) : nullptr;
    if (!attacker)
        return true;
    const int32_t plane = attacker->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (plane < 0 || !grid)
        return true;
    const Fixed c = attacker->GetCollisionDistance(*m_Handle);
    const Fixed r = WrapAdd(WrapAdd(m_Handle->GetCollisionDistance(*attacker), WALK_QUARTER_CELL), c);
    // The sample spacing follows from the attacker's collision distance c and the circle radius r.
    // With c = 1 and r = 2 the step is about 14 degrees, which gives 25 samples. A step of 0 or
    // less is turned away below because it would be the divisor.
    const Fixed step = FixedAtan2(c, WrapMul(r, 2));
    if (step <= 0)
        return false;
    const int32_t samples = FixedToInt(FixedDiv(IntToFixed(kFullCircle), step));
    const CPoint2D centre(m_Handle->GetPos());
    for (int32_t i = 0; i < samples; ++i) {
        const Fixed angle = FixedNormalizeAngle(WrapMul(step, i));
        const Fixed x = WrapAdd(centre.m_x, FixedMul(FixedCos(angle), r));
        const Fixed z = WrapAdd(centre.m_z, FixedMul(FixedSin(angle), r));
        if (grid->GetPositionCost(x, z, attacker, plane, false, false) < FIXED_ONE)
            return false;
    }
    return true;
}

void CPropPtToPtWalking::CallForHelp(int32_t about)
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return;
    const Fixed sight = IntToFixed10(m_Handle->GetValues().GetCurrent(kPursuitSightValue));
    MatchRule filter;
    filter.m_Mode = kHelpFilterMode;
    filter.m_PropertyId = PROPERTY_ATTACK;
    HandlePtrList near;
    // The units are gathered before any message goes out, so whatever a provoked unit does cannot
    // disturb the search through the grid.
    grid->CollectInRange(near, CPoint2D(m_Handle->GetPos()), filter, sight, m_Handle->GetHandleList(), false);
    for (CHandle* unit : near)
        if (unit != m_Handle)
            unit->SendMessage(CMessageBlock(PMSG_ATTACK_PROVOKE, {m_Handle->GetHID(), about}));
}

// Moves the pursuit to another handle without starting a new order. The target of the success
// reply and the ignored handle follow if they named the old quarry; the last known position stays
// until the next update.
bool CPropPtToPtWalking::ReplaceQuarry(HID oldHID, HID newHID)
{
    // A unit without a quarry also holds HID_INVALID, so without the first test an invalid oldHID
    // would match it and give it a quarry.
    if (oldHID == HID_INVALID || m_QuarryBeliefs.m_QuarryHID != oldHID)
        return false;
    m_QuarryBeliefs.m_QuarryHID = newHID;
    if (GetSuccessMessage() && GetSuccessMessageTarget() == oldHID)
        SetSuccessMessage(COrder(CMessageBlock(), GetSuccessMessage(), newHID, std::nullopt, HID_INVALID));
    if (m_Handle->GetIgnoreHID() == oldHID)
        m_Handle->SetIgnoreHID(newHID);
    return true;
}

void CPropPtToPtWalking::EnterWaitForOpportunity()
{
    if (m_Handle->HasStatus(STATUS_DIED))
        ClearQuarry();
    if (m_QuarryBeliefs.m_QuarryHID == HID_INVALID)
        return;
    m_WaitCounter = 0;
    m_Collisions.m_RestoreStatus = WALK_WALKING;
    SetWalkStatus(WALK_WAIT_OPPORTUNITY);
    // This bit holds back the ordinary updates in PursueQuarry, so a waiting unit does not plan a
    // new approach unless the call is forced.
    m_Handle->SetStatus(STATUS_WALK_WAITING, true);
    WalkLog("Waiting for an opportunity....\n");
}

// Word 0 is the quarry, 3 the direction offset, 4 the tolerance, 5 the flags, and 6 and 7 the
// target offset. BeginWalkOrder must run first: its StopWalking resets the offsets and, without
// the keep flag, would also drop a quarry set before it.
bool CPropPtToPtWalking::OnMsgFindToUnit(const COrder& order)
{
    const CMessageBlock& m = order.m_Msg;
    const int32_t flags = m.Param(5);
    BeginWalkOrder(order, (flags & WALKFLAG_RUN) != 0, flags);
    CHandle* quarry = SetQuarry(m.Param(0), (flags & WALKFLAG_ESCORT) != 0, (flags & WALKFLAG_ATTACK) != 0);
    if (!quarry) {
        WalkLog("Unit %x doesn't exist", static_cast<unsigned>(m.Param(0)));
        Abort();
        return false;
    }
    m_BehaviourSettings.m_offsetInObjectSpace = m.Param(1) == kOffsetInObjectSpace;
    m_Quarry.m_MaxGoalRadius = WALK_QUARTER_CELL;
    m_BehaviourSettings.m_targetDirOffset = m.Param(3);
    m_BehaviourSettings.m_targetOffset = CPoint2D(m.Param(6), m.Param(7));
    m_faceThisPoint = CPoint2D(NO_POINT, NO_POINT);
    m_targetDir = NO_DIRECTION;
    SetTargetDirTolerance(m.Param(4));
    const Fixed distance = GetQuarryDistance(quarry, m_QuarryBeliefs.m_Attack);
    // Already in range, an escort keeps its quarry and sends no reply, while other orders succeed
    // at once. This comes before the m_CanMove test, so a unit that cannot move may still attack
    // what it can reach.
    if (LineOfFire(distance, m.Param(0), m_QuarryBeliefs.m_Attack)) {
        if (m_QuarryBeliefs.m_Escort)
            return true;
        WalkLog("Already close enough (%d) to %x\n", distance, static_cast<unsigned>(m.Param(0)));
        ClearQuarry();
        SendSuccessMessage();
        return true;
    }
    if (!m_CanMove) {
        Abort();
        return false;
    }
    // The goal starts as the quarry's known place, because the result of FindAttackPosition is not
    // tested here.
    CPoint2D goal = m_QuarryBeliefs.m_LastKnownPos;
    FindAttackPosition(quarry, m_QuarryBeliefs.m_Attack, &goal);
    if (HeadForPoint(goal, flags))
        return true;
    WalkLog("Plan path failed in OnMsgFindToUnit!\n");
    Abort();
    return false;
}
