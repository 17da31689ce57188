// Starting a walk, planning the step window, stopping, and the position between two ticks.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
constexpr int32_t kTickMs = 100;
constexpr size_t kPlannedStepsMax = TRAJECTORY_WINDOW;
} // namespace

bool CPropPtToPtWalking::StartWalking(bool allowProjection, bool planNow)
{
    SetWalkStatus(WALK_WALKING);
    m_Handle->SetStatus(STATUS_MOVE, true);
    m_Handle->SetStatus(STATUS_WALK_WAITING, false);
    m_Speed.m_LastAnimState = -1;
    m_SpeedInfo.StartMoving();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    // Any cost above 0 counts as standing in an obstacle here. The flag must be up to date before
    // PlanSteps, which copies it into the first step.
    m_Plan.m_InObstacle = grid && grid->GetStaticCostForUnit(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle, GetPlane1x1()) > 0;
    if (!planNow)
        return true;
    return PlanSteps(allowProjection, false);
}

// Rebuilds the step window from the unit's present place, adding one step at a time until the goal
// is reached, a block stops it or the window is full. It returns false only when no step is left
// and the goal is not reached, so a plan that is blocked after some steps still counts as usable.
bool CPropPtToPtWalking::PlanSteps(bool allowProjection, bool keepFirst)
{
    m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
    const CPoint2D here(m_Handle->GetPos());
    if (!m_HighPath.empty() && CPoint2D(m_HighPath.front()) == here) {
        // The next target is moved off the front point before that point is removed, or it would
        // refer to a deleted entry. ClearTrajectory then sets it to the new front.
        if (m_NextTargetHighPathPos == m_HighPath.begin())
            ++m_NextTargetHighPathPos;
        m_HighPath.pop_front();
    }
    ClearTrajectory();
    BStarStep first;
    first.m_pos = here;
    first.m_dir = m_Handle->GetAbsoluteDirection();
    first.m_insideObstancle = m_Plan.m_InObstacle;
    first.m_speed = m_SpeedInfo.m_CurSpeed;
    m_Trajectory.push_back(first);
    m_EndeErreicht = PLAN_GO_ON;
    if (IsAtStepTarget(first)) {
        m_EndeErreicht = PLAN_DONE;
        ClearHighPath();
    }
    // A projection re-plans the whole window from the owner's place and leaves room for one
    // more step. Should that step be blocked again, projecting from the same place would
    // repeat the same repair forever; the block is left to the walking tick instead, which
    // repairs at most one block a tick as the window slides on.
    bool projected = false;
    // The list begins with the standing step, so the <= leaves room for kPlannedStepsMax real
    // steps after it.
    while (m_EndeErreicht == PLAN_GO_ON && m_Trajectory.size() <= kPlannedStepsMax) {
        // A copy: the extension may append to the list (and move its steps) while smoothing.
        const BStarStep last = m_Trajectory.back();
        BStarStep next;
        m_EndeErreicht = ExtendTrajectory(last, next);
        if (m_EndeErreicht == PLAN_DONE || m_EndeErreicht == PLAN_GO_ON) {
            m_Trajectory.push_back(next);
        } else if (m_EndeErreicht == PLAN_BLOCKED) {
            // ProjectPath calls PlanSteps itself with projection switched off. This branch ends
            // those inner plans with a final block, so the two methods cannot call each other
            // without end.
            if (!allowProjection)
                m_EndeErreicht = PLAN_BLOCKED_FINAL;
            else if (!projected) {
                projected = true;
                ProjectPath(next.m_pos);
            }
        }
    }
    // The standing step is dropped so that the list starts with a real move or turn. After a
    // projection the inner PlanSteps may have dropped it already, and the comparison of place and
    // direction then protects the true first step.
    if (!keepFirst && !m_Trajectory.empty()) {
        const BStarStep& f = m_Trajectory.front();
        if (f.m_pos == here && f.m_dir == m_Handle->GetAbsoluteDirection())
            m_Trajectory.pop_front();
    }
    return !(m_EndeErreicht != PLAN_DONE && m_Trajectory.empty());
}

// Returns the walk to standing but sends neither success nor fault; that is left to the caller.
// With keepQuarry set, the quarry and the goal radius survive, while the direction, facing point
// and target offsets are still reset.
void CPropPtToPtWalking::StopWalking(bool keepQuarry)
{
    WalkLog("Stop moving\n");
    ClearHighPath();
    m_Handle->SetStatus(STATUS_WALK_WAITING | STATUS_MOVE | STATUS_PATHSEARCH_ENDED, false);
    SetWalkStatus(WALK_STANDING);
    m_WaitCounter = 0;
    m_Plan.m_PlanPhase = 0;
    m_Quarry.m_TicksSinceLastFormationChase = -1;
    m_Collisions.m_IsBarging = false;
    m_SpeedInfo.Stop();
    ClearTrajectory();
    m_faceThisPoint = CPoint2D(NO_POINT, NO_POINT);
    m_targetDir = NO_DIRECTION;
    m_BehaviourSettings.m_targetDirOffset = 0;
    m_BehaviourSettings.m_targetOffset = CPoint2D();
    m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {}));
    if (m_Handle->HasStatus(STATUS_CARRIING))
        if (CHandle* carried = m_Handle->GetLinkedHandle())
            carried->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {}));
    // The building is told to release the unit's position before m_DestHID is cleared, since the
    // handle is needed to find it.
    if (m_DestHID != HID_INVALID)
        if (CHandleManager* manager = GetManager())
            if (CHandle* building = manager->GetHandle(m_DestHID, false))
                building->SendMessage(CMessageBlock(PMSG_BUILDING_UNREGPOS, {m_Handle->GetHID()}));
    m_DestHID = HID_INVALID;
    m_Speed.m_LastAnimState = -1;
    if (!keepQuarry)
        ClearQuarry();
}

void CPropPtToPtWalking::ClearHighPath()
{
    if (!m_HighPath.empty())
        WalkLog("RemovingHighPathList\n");
    m_HighPath.clear();
    m_NextTargetHighPathPos = m_HighPath.end();
}

// Also rewinds the next target to the first coarse point, so a new plan runs through all the
// points still in the list.
void CPropPtToPtWalking::ClearTrajectory()
{
    m_Trajectory.clear();
    m_NextTargetHighPathPos = m_HighPath.begin();
    m_IsFollowingBStar = false;
}

bool CPropPtToPtWalking::IsAtStepTarget(const BStarStep& step) const
{
    if (HasNextTarget())
        return false;
    // An empty coarse path accepts any place, which leaves the facing as the only condition. A
    // turn on the spot is planned this way.
    if (!m_HighPath.empty() && CPoint2D(m_HighPath.back()) != step.m_pos)
        return false;
    if (m_targetDir == NO_DIRECTION && !IsPointSet(m_faceThisPoint.m_x))
        return true;
    return IsFacing(step.m_dir);
}

// Each planned step stands for 100 ms, and the blend starts at the unit's present place. With ms =
// 250 the loop passes steps 0 and 1 and leaves n = 50, so the result lies halfway between step 1
// and step 2. Times beyond the plan give its last step.
void CPropPtToPtWalking::GetInterpolatedPosition(int32_t ms, Fixed& x, Fixed& z, Fixed& direction) const
{
    CPoint2D sPos(m_Handle->GetPos());
    Fixed sDir = m_Handle->GetAbsoluteDirection();
    if (m_Trajectory.empty()) {
        x = sPos.m_x;
        z = sPos.m_z;
        direction = sDir;
        return;
    }
    size_t i = 0;
    int32_t n = ms;
    while (n >= kTickMs) {
        if (i + 1 >= m_Trajectory.size()) {
            x = m_Trajectory[i].m_pos.m_x;
            z = m_Trajectory[i].m_pos.m_z;
            direction = m_Trajectory[i].m_dir;
            return;
        }
        sPos = m_Trajectory[i].m_pos;
        sDir = m_Trajectory[i].m_dir;
        ++i;
        n -= kTickMs;
    }
    const BStarStep& r = m_Trajectory[i];
    x = WrapAdd(sPos.m_x, WrapMul(n, WrapSub(r.m_pos.m_x, sPos.m_x)) / kTickMs);
    z = WrapAdd(sPos.m_z, WrapMul(n, WrapSub(r.m_pos.m_z, sPos.m_z)) / kTickMs);
    // The difference is normalised before scaling: from 350 to 10 degrees the raw -340 becomes 20,
    // so at 50 ms the unit faces 0 and has not swung back through 180.
    direction = FixedNormalizeAngle(WrapAdd(sDir, WrapMul(n, FixedNormalizeAngle(WrapSub(r.m_dir, sDir))) / kTickMs));
}
