// Fine trajectories from the player's local search: one planning step per tick while the unit
// waits for its path (state 4), the reaction to each search result, the crawl-speed retry and
// the fresh walk order of a trapped unit.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "core/Logger.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerPathSearch.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
// m_PlanPhase goes up by one with each BSTAR_MORE_TIME: 0 starts the search, 1 continues it, 2
// starts it again with coarser settings, 3 and 4 continue that one, and from 5 on the search is
// told to finish with what it has.
constexpr int32_t kPhaseNew = 0;
constexpr int32_t kPhaseCoarse = 2;
constexpr int32_t kPhaseFinish = 5;
using walk_tuning::kTrappedRetries;
using walk_tuning::kCoarseStep;
// A target closer than this (a quarter cell and one raw unit) is reached already.
constexpr Fixed kCloseEnough = WALK_QUARTER_CELL + 1;
constexpr Fixed kDefaultGoalRadius = WALK_QUARTER_CELL;
} // namespace

// The search is looked up by handle list and not by unit, which is why callers hand their own HID
// to ContinueSearch. The result is null without a manager, so each caller checks it.
BStar2* CPropPtToPtWalking::GetPathSearch() const
{
    CHandleManager* manager = GetManager();
    return manager ? manager->PathSearches().Get(m_Handle->GetHandleList()) : nullptr;
}

// Makes one planning move chosen by m_PlanPhase and hands the result to EvaluateSearchResult,
// which sets the phase for the next call. Orders that need no search, or cannot have one, return
// early through PlanSteps or GiveUpWalk.
bool CPropPtToPtWalking::SetNewPath()
{
    BStar2* search = GetPathSearch();
    if (!search)
        return GiveUpWalk();
    const HID me = m_Handle->GetHID();
    // Only a unit whose cruising speed is no higher than the floor gets the coarse restart; a
    // faster one jumps from phase 2 to 5 and finishes the search.
    if (m_Plan.m_PlanPhase == kPhaseCoarse && m_SpeedInfo.m_CruisingSpeed > CSpeedInfo::SPEED_FLOOR)
        m_Plan.m_PlanPhase = kPhaseFinish;
    // Smoothing comes before the phase branches because it leaves the phase as it was: in phase 0
    // the code below would otherwise start the search over.
    if (m_Plan.m_SearchResult == BSTAR_SMOOTHING) {
        m_Plan.m_SearchResult = search->ContinueSearch(me);
        WalkLog("SetNewPath Smooth Result = %d\n", m_Plan.m_SearchResult);
        return EvaluateSearchResult();
    }
    if (m_Plan.m_PlanPhase == kPhaseNew) {
        if (m_HIDToEscape == HID_INVALID)
            PassOccupiedWaypoints();
        CPoint3D target;
        // On the last leg the aim is m_Destination, not the list's front: EvaluateSearchResult may
        // have overwritten that front with the end of an earlier search, and aiming there would
        // lose the real goal.
        if (m_HighPath.size() == 1)
            target = m_Destination;
        else if (!m_HighPath.empty())
            target = m_HighPath.front();
        CSectorGrid* grid = m_Handle->GetSectorGrid();
        const int32_t plane = GetPlane1x1();
        const bool escaping = m_HIDToEscape != HID_INVALID;
        const int32_t cost =
            grid ? grid->GetPositionCost(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle, plane, false, false) : 0;
        // The cost of the unit's own place falls into three bands: below FIXED_ONE it is free,
        // from there up to PATH_COST_BLOCKED units are in the way, and above that it stands in an
        // obstacle. m_InObstacle also makes WalkStep accept costlier steps and skip the check for
        // standing collisions.
        m_Plan.m_InObstacle = cost >= PATH_COST_BLOCKED;
        const bool blockedByUnits = !m_Plan.m_InObstacle && cost >= FIXED_ONE;
        if (m_Trajectory.empty() && m_HighPath.empty())
            m_FindToMsg.reset();
        // Getting out of an obstacle goes before everything else, even before escaping from a
        // unit. An escaping unit that nothing holds needs no search and plans its steps directly.
        if (m_Plan.m_InObstacle) {
            m_Spec = BStarSpec::ForEscape(*m_Handle, plane, false);
        } else if (escaping) {
            if (!blockedByUnits)
                return PlanSteps(true, false);
            m_Spec = BStarSpec::ForEscape(*m_Handle, plane, true);
        } else {
            if (m_HighPath.empty())
                return GiveUpWalk();
            if (m_Handle->HasStatus(STATUS_DIED))
                ClearQuarry();
            // Read only after ClearQuarry has run, so that a dead unit plans towards a plain
            // point.
            const bool hasQuarry = m_QuarryBeliefs.m_QuarryHID != HID_INVALID;
            const CPoint2D t(target);
            // With a quarry only the static cost counts, so a unit standing at the target, such as
            // the quarry itself, does not make it blocked. Without one, units holding the point
            // count too.
            const bool targetBlocked =
                grid && (hasQuarry ? grid->GetStaticCostForUnit(t.m_x, t.m_z, m_Handle, plane) >= PATH_COST_BLOCKED
                                   : grid->GetPositionCost(t.m_x, t.m_z, m_Handle, plane, true, false) >= FIXED_ONE);
            if (targetBlocked && m_Handle->GetDistanceToPos(t) < kCloseEnough) {
                WalkLog("Close enough (%d,%d) to (%d,%d)\n", m_Handle->GetPosX(), m_Handle->GetPosZ(), t.m_x, t.m_z);
                // The iterator has to move on before pop_front, which destroys the element it
                // refers to and would leave it dangling.
                if (m_NextTargetHighPathPos == m_HighPath.begin())
                    ++m_NextTargetHighPathPos;
                m_HighPath.pop_front();
                PlanSteps(true, false);
                return true;
            }
            m_Spec = BStarSpec::ForTarget(*m_Handle, plane, t, false, -FIXED_ONE, blockedByUnits || m_Collisions.m_IsBarging);
            // Only the last leg takes the order's own goal radius; points on the way keep the one
            // from the spec.
            if (m_HighPath.size() == 1) {
                m_Spec.m_goalRadius = m_Quarry.m_MaxGoalRadius;
                if (hasQuarry) {
                    CHandleManager* manager = GetManager();
                    CHandle* quarry = manager ? manager->GetHandle(m_QuarryBeliefs.m_QuarryHID, true) : nullptr;
                    if (!quarry)
                        return GiveUpWalk();
                    const CPoint2D first(m_HighPath.front());
                    // Two bodies cannot come closer than their collision distances, so both are
                    // added to the radius or the goal could never be reached: a radius of 10 with
                    // distances of 30 and 20 gives 60. This is left out where the unit would be in
                    // an ignore region at the first point.
                    if (!m_Handle->IsInIgnoreRegion(&first))
                        m_Spec.m_goalRadius = WrapAdd(m_Spec.m_goalRadius,
                                                      WrapAdd(m_Handle->GetCollisionDistance(*quarry),
                                                              quarry->GetCollisionDistance(*m_Handle)));
                }
            }
        }
        // Covers escape specs as well as targets: a radius still negative here becomes a quarter
        // cell.
        if (m_Spec.m_goalRadius < 0)
            m_Spec.m_goalRadius = kDefaultGoalRadius;
        m_Spec.m_costLimit = FIXED_ONE;
        m_Plan.m_SearchResult = search->StartSearch(m_SpeedInfo, m_Spec);
        WalkLog("SetNewPath FindPath Result = %d\n", m_Plan.m_SearchResult);
    } else if (m_Plan.m_PlanPhase == kPhaseCoarse) {
        // The slower the unit, the larger the factor. If kCoarseStep were 100, a speed of 30 would
        // give 3, while a speed of 200 would give 0, which is raised to 1. The inner maximum
        // prevents a division by zero.
        if (m_Spec.m_mode == BSTAR_MODE_TARGET || m_Spec.m_mode == BSTAR_MODE_TARGET_LIMITED)
            m_Spec.m_factor = std::max(kCoarseStep / std::max(m_SpeedInfo.m_CurSpeed, 1), 1);
        else
            m_Spec.m_costLimit = FIXED_ONE;
        m_Plan.m_SearchResult = search->StartSearch(m_SpeedInfo, m_Spec);
        WalkLog("SetNewPath (Coarse) FindPath Result = %d\n", m_Plan.m_SearchResult);
    } else if (m_Plan.m_PlanPhase >= kPhaseFinish) {
        m_Plan.m_SearchResult = search->Finish();
        WalkLog("SetNewPath EndIncompletePath Result = %d\n", m_Plan.m_SearchResult);
    } else {
        m_Plan.m_SearchResult = search->ContinueSearch(me);
        WalkLog("SetNewPath Continue Result = %d\n", m_Plan.m_SearchResult);
    }
    return EvaluateSearchResult();
}

bool CPropPtToPtWalking::FetchWaypoints(BStar2& search)
{
    const bool found = search.GetWaypoints(m_Plan.m_Waypoints);
    // The old trajectory is replaced even when no path was found, so after a false result it holds
    // whatever the search delivered, possibly nothing.
    m_Trajectory.assign(m_Plan.m_Waypoints.begin(), m_Plan.m_Waypoints.end());
    return found;
}

void CPropPtToPtWalking::PassOccupiedWaypoints()
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return;
    const int32_t plane = GetPlane1x1();
    // A search towards a point a standing unit holds ends short of it and is asked again
    // behind the same unit; the point after it is as good a way on.
    while (m_HighPath.size() > 1) {
        const CPoint2D p(m_HighPath.front());
        const int32_t cost = grid->GetPositionCost(p.m_x, p.m_z, m_Handle, plane, true, false);
        // Only points held by units are dropped. A free point ends the loop, and so does one
        // blocked outright; the last point stays in the list whatever its cost.
        if (cost < FIXED_ONE || cost >= PATH_COST_BLOCKED)
            return;
        if (m_NextTargetHighPathPos == m_HighPath.begin())
            ++m_NextTargetHighPathPos;
        m_HighPath.pop_front();
    }
}

// Turns the search result into the next phase, a retry, a wait or a finished trajectory. False
// does not always mean that planning goes on: it is also returned after Abort and after the unit
// was told to wait.
bool CPropPtToPtWalking::EvaluateSearchResult()
{
    const bool escapeMode = m_Spec.m_mode == BSTAR_MODE_ESCAPE || m_Spec.m_mode == BSTAR_MODE_ESCAPE_UNITS;
    int32_t result = m_Plan.m_SearchResult;
    // An escape has no order worth issuing again, so a lost search is handled as one without
    // progress and never reaches RetryAsWalkOrder.
    if (result == BSTAR_GONE && escapeMode)
        result = BSTAR_NO_PROGRESS;
    switch (result) {
    case BSTAR_MORE_TIME:
        ++m_Plan.m_PlanPhase;
        return false;
    case BSTAR_SMOOTHING:
        return false;
    case BSTAR_GONE:
        if (m_Plan.m_PlanPhase < kPhaseCoarse) {
            m_Plan.m_PlanPhase = kPhaseCoarse;
            return false;
        }
        // The count goes up with each new walk order and returns to zero once a path is found or a
        // search makes no progress; when it reaches kTrappedRetries the walk is aborted.
        if (m_Plan.m_TrappedCount < kTrappedRetries) {
            ++m_Plan.m_TrappedCount;
            return RetryAsWalkOrder();
        }
        Abort();
        return false;
    case BSTAR_NO_PROGRESS: {
        // The old count is kept before the reset, because the quick retries below are meant only
        // for a unit that has not just been trapped.
        const int32_t trapped = m_Plan.m_TrappedCount;
        m_Plan.m_TrappedCount = 0;
        if (m_Plan.m_PlanPhase < kPhaseCoarse && trapped == 0) {
            if (escapeMode) {
                m_Plan.m_PlanPhase = kPhaseCoarse;
                m_Plan.m_SearchResult = BSTAR_MORE_TIME;
                return false;
            }
            // Searches once more at the lowest speed, with the same turning values. If that gets
            // anywhere, the unit takes on the crawl speed and the new result is evaluated by a
            // recursive call, which goes no deeper since the result is no longer
            // BSTAR_NO_PROGRESS.
            if (m_SpeedInfo.m_CurSpeed > CSpeedInfo::SPEED_FLOOR) {
                CSpeedInfo crawl;
                crawl.m_CruisingSpeed = crawl.m_DefaultSpeed = crawl.m_CurSpeed = CSpeedInfo::SPEED_FLOOR;
                crawl.SetTurnSpeed(m_SpeedInfo.m_TurnSpeed);
                crawl.m_InstantTurn = m_SpeedInfo.m_InstantTurn;
                BStar2* search = GetPathSearch();
                const int32_t again = search ? search->StartSearch(crawl, m_Spec) : BSTAR_GONE;
                if (again != BSTAR_NO_PROGRESS) {
                    m_SpeedInfo.SetCurSpeed(CSpeedInfo::SPEED_FLOOR);
                    m_Plan.m_SearchResult = again;
                    return EvaluateSearchResult();
                }
                Logger().Info("So und nu, kein Weg gefunden, abbrechen oder retry?\n");
                ++m_Plan.m_PlanPhase;
                return false;
            }
        }
        SetWalkStatus(m_Collisions.m_RestoreStatus);
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_WAITPATIENTLY, {}));
        return false;
    }
    default:
        break;
    }
    // A path (3, 4, 5, 6).
    m_Plan.m_TrappedCount = 0;
    BStar2* search = GetPathSearch();
    m_IsFollowingBStar = search && FetchWaypoints(*search);
    // A path found at crawl speed has steps as short as that speed, so it is thinned to suit the
    // cruising speed.
    if (m_SpeedInfo.m_CurSpeed == CSpeedInfo::SPEED_FLOOR)
        ThinTrajectory();
    if (!m_Trajectory.empty()) {
        const CPoint2D last = m_Trajectory.back().m_pos;
        if (result == BSTAR_COST_REACHED) {
            const CPoint3D escape(last, 0);
            // WalkStep removes the front point only when a step lands exactly on it, so the end of
            // the escape must stand there, and just once. The next target is the point behind it,
            // as the trajectory already leads this far.
            if (m_HighPath.empty() || CPoint2D(m_HighPath.front()) != last)
                m_HighPath.push_front(escape);
            WalkLog("Escaping to (%d, %d)!\n", m_HighPath.front().m_x, m_HighPath.front().m_z);
            m_NextTargetHighPathPos = std::next(m_HighPath.begin());
        } else if (result == BSTAR_GOAL || result == BSTAR_CHECKS_USED) {
            if (m_HighPath.empty())
                m_HighPath.push_front(CPoint3D(CPoint2D(NO_POINT, NO_POINT), 0));
            CPoint3D& first = m_HighPath.front();
            WalkLog("Replacing target point (%d, %d) with (%d, %d)\n", first.m_x, first.m_z, last.m_x, last.m_z);
            const CPoint2D targeted = m_HighPath.size() == 1 ? CPoint2D(m_Destination) : CPoint2D(first);
            if (PointDistance(targeted, last) > m_Spec.m_goalRadius)
                WalkLog("distToOriginalTgt = %d, m_Spec.m_goalRadius = %d\n", PointDistance(targeted, last),
                        m_Spec.m_goalRadius);
            // The front point moves to where the trajectory really ends; otherwise WalkStep would
            // never find the unit exactly on it and would not remove it.
            first.m_x = last.m_x;
            first.m_z = last.m_z;
            m_NextTargetHighPathPos = std::next(m_HighPath.begin());
        }
    }
    // m_IsBarging stays set until WalkStep takes the step marked STEP_SEARCH_LAST. Without a path
    // from the search, the steps are planned directly, and the walk is given up if that fails too.
    if (m_IsFollowingBStar) {
        if (escapeMode || m_Spec.m_barging)
            m_Collisions.m_IsBarging = true;
        m_EndeErreicht = IsAtStepTarget(m_Trajectory.back()) ? PLAN_DONE : PLAN_GO_ON;
    } else if (!PlanSteps(true, false)) {
        GiveUpWalk();
    }
    return true;
}

// Keeps the points at 1, 1 + n, 1 + 2n and so on, then raises the speed to n times the floor to
// match the wider spacing. Point 0 is dropped unless it is the only one.
void CPropPtToPtWalking::ThinTrajectory()
{
    const int32_t n = m_SpeedInfo.m_CruisingSpeed / CSpeedInfo::SPEED_FLOOR;
    if (n <= 1 || m_Trajectory.empty())
        return;
    Trajectory thinned;
    size_t i = 1;
    for (; i < m_Trajectory.size(); i += static_cast<size_t>(n))
        thinned.push_back(m_Trajectory[i]);
    // Adds the end point if the loop missed it. With n = 3 and 8 points the loop keeps 1, 4 and 7,
    // and 10 - 3 is the last index; with 9 points it is not, so point 8 is added. For a single
    // point the unsigned subtraction wraps round, which still differs from 0.
    if (i - static_cast<size_t>(n) != m_Trajectory.size() - 1)
        thinned.push_back(m_Trajectory.back());
    m_Trajectory = std::move(thinned);
    m_SpeedInfo.SetCurSpeed(CSpeedInfo::SPEED_FLOOR * n);
}

// Issues the present goal as a new order, to the quarry if there is one and otherwise to the
// point. It returns false when there is neither a destination handle nor a waypoint left.
bool CPropPtToPtWalking::RetryAsWalkOrder()
{
    WalkLog("Trapped!  Calling A*.\n");
    if (m_Handle->HasStatus(STATUS_DIED))
        ClearQuarry();
    CHandleManager* manager = GetManager();
    const HID quarryHID = m_QuarryBeliefs.m_QuarryHID;
    if (quarryHID != HID_INVALID) {
        CHandle* quarry = manager ? manager->GetHandle(quarryHID, true) : nullptr;
        if (!quarry)
            return GiveUpWalk();
        Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
        GetAttackRange(m_QuarryBeliefs.m_Attack, minimum, maximum);
        const CBehaviourSettings& b = m_BehaviourSettings;
        const CMessageBlock order(PMSG_PTTOPT_FINDTO_UNIT,
                                  {quarryHID, minimum, maximum, b.m_targetDirOffset, FixedToInt(m_targetDirTolerance), 0,
                                   b.m_targetOffset.m_x, b.m_targetOffset.m_z});
        // If the order is not taken, the unit falls back to standing when its status is restored
        // later.
        if (!ReissueOrder(order))
            m_Collisions.m_RestoreStatus = WALK_STANDING;
        return true;
    }
    if (m_DestHID == HID_INVALID && m_HighPath.empty())
        return false;
    ReissueAsPointOrder();
    return true;
}

bool CPropPtToPtWalking::FindEscapeTrajectory()
{
    BStar2* search = GetPathSearch();
    if (!search)
        return false;
    m_Spec = BStarSpec::ForEscape(*m_Handle, GetPlane1x1(), false);
    int32_t result = search->StartSearch(m_SpeedInfo, m_Spec);
    // Unlike SetNewPath, this runs the search to its end within one call and leaves m_PlanPhase
    // alone, though it does overwrite m_Spec and, on success, the trajectory.
    while (result == BSTAR_MORE_TIME || result == BSTAR_SMOOTHING)
        result = search->ContinueSearch(m_Handle->GetHID());
    if (result != BSTAR_COST_REACHED)
        return false;
    // A way of the start alone leads nowhere: no way out.
    return FetchWaypoints(*search);
}
