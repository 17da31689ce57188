// Walk orders: taking on a goal, the path order that carries the coarse path, leaving a
// blocked place, and giving a walk again from where the unit stands.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

#include <algorithm>

using namespace walking;

namespace {
using walk_tuning::kToleranceDefault;
using walk_tuning::kToleranceMax;
constexpr int32_t kPathFixedWords = 7;
using walk_tuning::kBuildingRadiusMin;
using walk_tuning::kTrainRadius;
constexpr int32_t kStubbornValue = 4;
constexpr int32_t kStubbornIndex = 2;
constexpr int32_t kOrderParamsMax = 999;
constexpr int32_t kPlainFindTo = PMSG_PTTOPT_FINDTO;

bool IsPointForm(int32_t count) { return count == 6 || count == 7; }
// The flags are the last word in each find-to form, so reading from the end works for 3, 6 and 7
// words alike. An empty message reads as no flags.
int32_t Flags(const CMessageBlock& msg) { return msg.Count() > 0 ? msg.Param(msg.Count() - 1) : 0; }
} // namespace

// Values outside 0 to kToleranceMax are replaced by the default, not clamped. OnMsgCheckPos relies
// on this by putting -1 in the tolerance word of its path order. The result is stored in fixed
// point, and ReissueAsPointOrder turns it back into whole degrees.
void CPropPtToPtWalking::SetTargetDirTolerance(int32_t degrees)
{
    m_targetDirTolerance = IntToFixed(degrees >= 0 && degrees <= kToleranceMax ? degrees : kToleranceDefault);
}

// Moves a point that lies off the map and still returns true. False means that there is no manager
// or the map has no size, and the walk orders here abort on it.
bool CPropPtToPtWalking::ClampTargetIntoMap(CPoint2D& point) const
{
    CHandleManager* manager = GetManager();
    if (!manager)
        return false;
    const int32_t xSize = manager->GetLevelXSize(), zSize = manager->GetLevelZSize();
    if (xSize <= 0 || zSize <= 0)
        return false;
    const Fixed r = m_Handle->GetColRadius();
    const auto clampAxis = [r](Fixed& value, int32_t size) {
        const int32_t cell = FixedToInt(value);
        const int32_t clamped = std::clamp(cell, 0, size - 1);
        // A coordinate whose cell is on the map stays exactly as given. Otherwise it lands one
        // collision radius inside the border: on an axis of 64 cells, cell 70 becomes 64 - r and
        // cell -3 becomes r.
        if (clamped != cell)
            value = clamped == 0 ? r : WrapSub(IntToFixed(clamped + 1), r);
    };
    clampAxis(point.m_x, xSize);
    clampAxis(point.m_z, zSize);
    return true;
}

// Common start of a new order. StopWalking wipes the target direction, facing point, destination
// handle and, unless the quarry is kept, the quarry and goal radius, so callers must set these
// after this call and not before.
void CPropPtToPtWalking::BeginWalkOrder(const COrder& order, bool run, int32_t flags)
{
    // An order with neither flag takes the unit out of its group. The wall order built in
    // OnMsgFindTo drops the group flag but carries WALKFLAG_REISSUE_BLOCKED, which is enough to
    // pass this test.
    if (m_GroupID != -1 && !(flags & (WALKFLAG_GROUP | WALKFLAG_REISSUE_BLOCKED)))
        LeaveGroupForOwnOrder();
    StopWalking((flags & WALKFLAG_KEEP_QUARRY) != 0);
    if (!(flags & WALKFLAG_NO_STUBBORNNESS)) {
        // The branch order gives STUBBORN_FIRST precedence over ATTACK, and ATTACK over
        // STUBBORN_TWO. A plain order sends {4, 2, 1}, an attack {4, 1, 1} and STUBBORN_TWO {2, 2,
        // 0}. This has to follow StopWalking, which sends the same message without words to the
        // unit and to the one it carries.
        int32_t value = kStubbornValue, index = kStubbornIndex, onlyRaise = 1;
        if (flags & WALKFLAG_STUBBORN_FIRST)
            value = 1;
        else if (flags & WALKFLAG_ATTACK)
            index = 1;
        else if (flags & WALKFLAG_STUBBORN_TWO) {
            value = 2;
            onlyRaise = 0;
        }
        const CMessageBlock stubborn(PMSG_ATTACK_SETSTUBBORNNESS, {value, index, onlyRaise});
        CMessageBlock copy = stubborn;
        m_Handle->SendMessage(copy);
        if (m_Handle->HasStatus(STATUS_CARRIING))
            if (CHandle* carried = m_Handle->GetLinkedHandle()) {
                CMessageBlock again = stubborn;
                carried->SendMessage(again);
            }
    }
    if (flags & WALKFLAG_RESTORE_AGGRESSION)
        m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_RESTOREAGGRESSIVENESS, {}));
    SetFaultMessage(order);
    SetSuccessMessage(order);
    // A run order or an attack asks for running, but the match bits and CanRun must both agree. In
    // all other cases running is switched off, so it does not carry over from the previous order.
    if ((run || (flags & WALKFLAG_ATTACK)) && HasMatchBits(MATCH_WALK_MAY_RUN) && CanRun())
        m_SpeedInfo.StartRunning();
    else
        m_SpeedInfo.StopRunning();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    // Only a cost of PATH_COST_BLOCKED or more counts here, and OnMsgFindTo reads the flag to
    // decide whether the unit must first get free. StartWalking works the flag out again with any
    // cost above 0.
    m_Plan.m_InObstacle = grid && grid->GetStaticCostForUnit(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle, GetPlane1x1()) >=
                               PATH_COST_BLOCKED;
}

// Takes three layouts: {handle, tolerance, flags}, {x, z, radius, direction, tolerance, flags} and
// {x, z, radius, face x, face z, tolerance, flags}. True means that the order was taken on, which
// includes waiting for a goal, passing the order on and having arrived already.
bool CPropPtToPtWalking::OnMsgFindTo(const COrder& order, bool run)
{
    const CMessageBlock& msg = order.m_Msg;
    // Only the unit form and the two point forms name a goal; anything else would "arrive"
    // where the unit stands.
    if (msg.Count() != 3 && !IsPointForm(msg.Count())) {
        // BeginWalkOrder has not run on this branch, so the replies are taken from the order here;
        // otherwise those of the previous order would still be set during Abort.
        SetFaultMessage(order);
        SetSuccessMessage(order);
        Abort();
        return false;
    }
    const int32_t flags = Flags(msg);
    m_FindToMsg = msg;
    BeginWalkOrder(order, run, flags);

    COrientedPoint goal;
    if (!GetOrderPosition(&*m_FindToMsg, goal)) {
        // StopWalking comes first because it sets WALK_STANDING and clears both status bits that
        // are set below. m_FindToMsg is left in place, so the goal is still known while the unit
        // waits.
        StopWalking(false);
        m_Status = WALK_WAIT_FINDTO;
        m_WaitCounter = 0;
        m_Handle->SetStatus(STATUS_MOVE | STATUS_WALK_WAITING, true);
        if (flags & WALKFLAG_ATTACK)
            m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {0, 1, 0}));
        return true;
    }
    if (!ClampTargetIntoMap(goal)) {
        Abort();
        WalkLog("Zielposition au\xDF" "erhalb des Erlaubten Breiches.\n");
        return false;
    }
    // Climbing down from a wall or leaving an obstacle matters only if the unit has to move. A
    // goal at its own place goes straight on to the arrival test.
    if (CPoint2D(goal) != CPoint2D(m_Handle->GetPos())) {
        if (m_Handle->HasStatus(STATUS_ONWALL)) {
            WalkLog("OnMsgFindTo: Ich kann nicht fliegen! Suche Abstieg\n");
            COrder wall = order;
            // The order is handed to pattern walking with the same goal, and just the flag word is
            // rewritten. The group test below uses the original flags, because the copy has
            // already lost its group bit.
            wall.m_Msg.SetId(run ? PMSG_PATTERNWALKING_RUNTO : PMSG_PATTERNWALKING_FINDTO);
            wall.m_Msg.SetParam(wall.m_Msg.Count() - 1, (flags & ~WALKFLAG_GROUP) | WALKFLAG_REISSUE_BLOCKED);
            if (flags & WALKFLAG_GROUP)
                IssueWallOrderToGroup(wall);
            else
                m_Handle->IssueOrder(wall);
            return true;
        }
        if (m_Plan.m_InObstacle) {
            // The order is set aside and a position check runs first. Its success reply is the
            // restore message, so a unit that is found free or gets free asks for its stored order
            // again; its fault reply is the one of the original order.
            StoreBackupOrder(order);
            const CMessageBlock restore(PMSG_PTTOPT_RESTOREORDER, {});
            m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), restore, HID_INVALID, order.m_FaultMsg,
                                        HID_INVALID));
            return true;
        }
    }
    m_targetDir = goal.m_diroriented;
    if (msg.Count() == 3) {
        SetTargetDirTolerance(msg.Param(1));
        m_DestHID = msg.Param(0);
        CHandleManager* manager = GetManager();
        CHandle* target = manager ? manager->GetHandle(m_DestHID, false) : nullptr;
        if (!target) {
            m_DestHID = HID_INVALID;
            WalkLog("\xDC" "bergebene ZielHID ung\xFCltig. Laufe NICHT los.\n");
            return false;
        }
        // Trains, buildings and towers get a goal radius of their own and no facing point. For
        // buildings and towers it is the larger of the minimum and the cruising speed. Other
        // targets get a quarter cell, and the unit is to face the place where the target stands
        // now.
        if (target->HasProperty(PROPERTY_TRAIN, true))
            m_Quarry.m_MaxGoalRadius = kTrainRadius;
        else if (target->HasProperty(PROPERTY_BUILDING, true) || target->HasProperty(PROPERTY_TOWER, true))
            m_Quarry.m_MaxGoalRadius = std::max(kBuildingRadiusMin, m_SpeedInfo.m_CruisingSpeed);
        else {
            m_faceThisPoint = CPoint2D(target->GetPos());
            m_Quarry.m_MaxGoalRadius = WALK_QUARTER_CELL;
        }
    } else if (IsPointForm(msg.Count())) {
        // A facing point takes two words where a direction takes one, so the tolerance moves from
        // word 4 to word 5 in the seven-word form.
        SetTargetDirTolerance(msg.Count() == 7 ? msg.Param(5) : msg.Param(4));
        m_Quarry.m_MaxGoalRadius = GetEffectiveGoalRadius(msg.Param(2));
        m_faceThisPoint = msg.Count() == 7 ? CPoint2D(msg.Param(3), msg.Param(4)) : CPoint2D(NO_POINT, NO_POINT);
        // The unset marker must not reach the clamp, which could turn it into a real place at the
        // map border.
        if (IsPointSet(m_faceThisPoint.m_x) && !ClampTargetIntoMap(m_faceThisPoint)) {
            Abort();
            WalkLog("Aus irgend einem Grund darf man das nicht.\n");
            return false;
        }
    }
    CPoint2D reached = goal;
    // Arrival is tested before m_CanMove, so a unit that cannot move still answers with success
    // when it is already at its goal.
    if (HasReachedTarget(reached)) {
        StopWalking(false);
        SendSuccessMessage();
        return true;
    }
    if (m_CanMove) {
        CPoint2D target = goal;
        if (GetManager()->Areas().FindPathForHandle(m_Handle, m_PPHandleNxN, m_PPHandle1x1, target, msg.Id() != kPlainFindTo,
                                            flags, 1))
            return true;
        WalkLog("PMSG_PTTOPT_FINDTO Abbruch!\n");
    }
    Abort();
    return false;
}

// Word 2 separates two uses. Zero is an independent order that resets the walk and brings its own
// radius, direction and tolerance; any other value continues a walk whose settings are already in
// the members and must not be wiped.
bool CPropPtToPtWalking::OnMsgPathTo(const COrder& order, bool run, bool delivered)
{
    const CMessageBlock& msg = order.m_Msg;
    if (!m_CanMove || msg.Count() < kPathFixedWords) {
        Abort();
        return false;
    }
    m_Plan.m_SearchResult = 8;
    const CPoint2D start(m_Handle->GetPos());
    m_Destination = CPoint3D(CPoint2D(msg.Param(0), msg.Param(1)), 0);
    // Way points come in pairs, so an odd rest means an eighth fixed word, the second half of a
    // facing point. With 11 words the rest is 4, giving a head of 7 and two points; with 12 the
    // rest is 5, giving a head of 8 and two points.
    const int32_t fixedWords = (msg.Count() - kPathFixedWords) % 2 != 0 ? kPathFixedWords + 1 : kPathFixedWords;
    const int32_t flags = msg.Param(3);
    if (msg.Param(2) == 0) {
        WalkLog("OnMsgPathTo independent\n");
        m_FindToMsg.reset();
        BeginWalkOrder(order, run, flags);
        m_Quarry.m_MaxGoalRadius = GetEffectiveGoalRadius(msg.Param(4));
        if (fixedWords == kPathFixedWords) {
            m_targetDir = msg.Param(5);
            SetTargetDirTolerance(msg.Param(6));
        } else {
            m_faceThisPoint = CPoint2D(msg.Param(5), msg.Param(6));
            SetTargetDirTolerance(msg.Param(7));
            if (IsPointSet(m_faceThisPoint.m_x) && !ClampTargetIntoMap(m_faceThisPoint)) {
                Abort();
                return false;
            }
        }
        if (run) {
            WalkLog("Einheit soll sprinten.\n");
            m_SpeedInfo.StartRunning();
        }
    }
    WalkLog("OnMsgPathTo Speed = %d\n", m_SpeedInfo.m_CurSpeed);
    // Standing on the destination ends the walk only if no turn is due. With a facing point or an
    // unmet direction the order goes on, so that the turning steps get planned.
    if (start == CPoint2D(m_Destination) && !IsPointSet(m_faceThisPoint.m_x) &&
        (m_targetDir == NO_DIRECTION || IsFacing(m_Handle->GetAbsoluteDirection()))) {
        WalkLog("Current pos is target pos.\n");
        OnPathEnd();
        return true;
    }
    WalkLog("Start (%d, %d)\n", start.m_x, start.m_z);
    for (int32_t i = fixedWords; i + 1 < msg.Count(); i += 2) {
        CPoint3D point(CPoint2D(msg.Param(i), msg.Param(i + 1)), 0);
        // A point equal to the last one in the list would give a leg of no length, so it is
        // dropped.
        if (!m_HighPath.empty() && CPoint2D(m_HighPath.back()) == CPoint2D(point))
            continue;
        WalkLog("Add HighPath (%d, %d)\n", point.m_x, point.m_z);
        // The tether is measured to the place as ordered, before the clamp moves it, and at the
        // unit's own height instead of 0.
        const CPoint3D asGiven(CPoint2D(point), m_Handle->GetPos().m_y);
        if (!ClampTargetIntoMap(point) || IsBeyondTether(asGiven)) {
            Abort();
            return false;
        }
        m_HighPath.push_back(point);
    }
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    const bool blocked =
        grid && grid->GetStaticCostForUnit(m_Destination.m_x, m_Destination.m_z, m_Handle, m_PPHandle1x1) != 0;
    // A blocked destination is either given again as a find-to order or left off the list, so the
    // walk ends at the last way point before it. On a wall the cost is ignored and the destination
    // is appended unless it is already last.
    if (blocked && !m_Handle->HasStatus(STATUS_ONWALL)) {
        if (flags & WALKFLAG_REISSUE_BLOCKED) {
            ReissueAsPointOrder();
            return true;
        }
    } else if (m_HighPath.empty() || CPoint2D(m_HighPath.back()) != CPoint2D(m_Destination)) {
        m_HighPath.push_back(m_Destination);
    }
    // This has to wait until the points are in, since begin() of an empty list is its end mark and
    // would mean no next target.
    m_NextTargetHighPathPos = m_HighPath.begin();
    if (!ClampTargetIntoMap(m_Destination) || IsBeyondTether(m_Destination)) {
        Abort();
        return false;
    }
    if (!IsPointSet(m_faceThisPoint.m_x))
        WalkLog("Add HighPath End (%d, %d) facing (%f)\n", m_Destination.m_x, m_Destination.m_z,
                 static_cast<double>(FixedToFloat(m_targetDir)));
    else
        WalkLog("Add HighPath End (%d, %d) facing (%d,%d)\n", m_Destination.m_x, m_Destination.m_z, m_faceThisPoint.m_x,
                 m_faceThisPoint.m_z);
    const bool group = (flags & WALKFLAG_GROUP) != 0;
    if (group && !AcceptedByGroup()) {
        Abort();
        return false;
    }
    // A group leader plans its steps at once as well: nothing else would plan them, and an
    // empty step list ends the walk where the leader stands.
    StartWalking(delivered, true);
    return true;
}

// Answers with success if the unit stands free, and otherwise looks for a way out and walks it.
// Without a grid the cost counts as 0, so the place is taken as free.
bool CPropPtToPtWalking::OnMsgCheckPos(const COrder& order)
{
    if (!m_CanMove)
        return true;
    // In WALK_CHECKPOS this is a retry of a check that is still open, and its replies are already
    // stored.
    if (m_Status != WALK_CHECKPOS) {
        SetFaultMessage(order);
        SetSuccessMessage(order);
    }
    m_Plan.m_InObstacle = false;
    const int32_t plane = GetPlane1x1();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    const int32_t cost = grid ? grid->GetStaticCostForUnit(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle, plane) : 0;
    if (cost <= 0) {
        SendSuccessMessage();
        return true;
    }
    WalkLog("PMSG_PTTOPT_CHECKPOS: Bin blockiert. Gehe aus blockierung heraus (%d,%d,%d).\n", m_Handle->GetPosX(),
             m_Handle->GetPosZ(), plane);
    BStar2* search = GetPathSearch();
    if (search && !search->RequestTurn(m_Handle->GetHID())) {
        WalkLog("No time for more BStar paths this tick.\n");
        // The unit stays in this status without sending a reply, so the check is still open and
        // can be repeated when a search turn is granted.
        SetWalkStatus(WALK_CHECKPOS);
        return true;
    }
    m_SpeedInfo.StartMoving();
    Trajectory escape;
    if (FindEscapeTrajectory()) {
        // The way out is copied before the path order is given. Word 2 of that order is 0, so
        // OnMsgPathTo handles it as independent, and its StopWalking empties m_Trajectory.
        escape = m_Trajectory;
        const CPoint2D end = escape.back().m_pos;
        const CMessageBlock path(PMSG_PTTOPT_PATH, {end.m_x, end.m_z, 0, WALKFLAG_OWN, -FIXED_ONE, NO_DIRECTION, -1});
        OnOrder(MakeOrderWithReplies(path));
        // The way out is walked as found; the path order's end is its last step.
        m_Trajectory = std::move(escape);
        // These flags have to follow OnOrder: stopping clears the first two, and StartWalking
        // works out m_InObstacle again.
        m_IsFollowingBStar = true;
        m_Collisions.m_IsBarging = true;
        m_Plan.m_InObstacle = true;
        return true;
    }
    WalkLog("PMSG_PTTOPT_CHECKPOS: Keinen Ausweg gefunden.\n");
    // The search is cancelled: its count would otherwise stay at the running mark and hold
    // every other unit of the player back.
    if (search)
        search->Release(m_Handle->GetHID());
    // Given up with the fault message rather than left without an answer.
    if (m_Status == WALK_CHECKPOS)
        SetWalkStatus(WALK_STANDING);
    SendFaultMessage();
    return true;
}

// Keeps the whole order, replies included, for the time after the position check. A message with
// no words or more than kOrderParamsMax leaves the backup as it was.
void CPropPtToPtWalking::StoreBackupOrder(const COrder& order)
{
    const int32_t n = order.m_Msg.Count();
    if (n >= 1 && n <= kOrderParamsMax)
        m_BackupMsg = order;
}

bool CPropPtToPtWalking::ReissueOrder(const CMessageBlock& msg)
{
    return OnOrder(MakeOrderWithReplies(msg));
}

// Rebuilds a find-to order from the members of the current walk. The message must be complete
// before ReissueOrder, because taking on the new order clears the very members it is built from. A
// target handle goes before a point, and a facing point is sent only when no direction is set.
void CPropPtToPtWalking::ReissueAsPointOrder()
{
    const int32_t tolerance = FixedToInt(m_targetDirTolerance);
    CMessageBlock msg;
    bool run = false;
    if (m_DestHID != HID_INVALID) {
        msg = CMessageBlock(PMSG_PTTOPT_FINDTO, {m_DestHID, tolerance, WALKFLAG_OWN});
        run = m_SpeedInfo.m_IsRunning;
    } else if (m_targetDir == NO_DIRECTION) {
        msg = CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Destination.m_x, m_Destination.m_z, m_Quarry.m_MaxGoalRadius, m_faceThisPoint.m_x,
                                                 m_faceThisPoint.m_z, tolerance, WALKFLAG_OWN});
    } else {
        msg = CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Destination.m_x, m_Destination.m_z, m_Quarry.m_MaxGoalRadius, m_targetDir,
                                                 tolerance, WALKFLAG_OWN});
    }
    if (run)
        msg.SetId(PMSG_PTTOPT_FINDTO_RUN);
    if (!ReissueOrder(msg)) {
        Abort();
        m_Collisions.m_RestoreStatus = WALK_STANDING;
    }
}
