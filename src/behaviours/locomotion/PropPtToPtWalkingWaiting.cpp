// The waiting states of the walk.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
using walk_tuning::kWaitUnitTicks;
using walk_tuning::kPatienceTicks;
using walk_tuning::kFirstPatience;
using walk_tuning::kFindToRepeatTicks;
using walk_tuning::kSurroundedCheckTicks;
constexpr int32_t kPhaseCoarseSearch = 2;
} // namespace

// Changes only m_Status. The status bits on the handle are separate, so a caller has to set or
// clear them itself.
void CPropPtToPtWalking::SetWalkStatus(int32_t state)
{
    m_Status = state;
    WalkLog("Status in PropPtToPtWalking wurde ge\xE4ndert: %d\n", state);
}

// Leaving a wait copies m_RestoreStatus into m_Status, so it is set to standing here; otherwise a
// later return from a wait could revive the walk that was just given up.
bool CPropPtToPtWalking::GiveUpWalk()
{
    Abort();
    m_Collisions.m_RestoreStatus = WALK_STANDING;
    return true;
}

void CPropPtToPtWalking::TurnBackAfterEscape()
{
    // A group member pushed off its slot after arriving turns back to the group's way: the
    // arrival has cleared the facing it was sent with.
    CHandleManager* manager = GetManager();
    CUnitGroup* group = manager && m_GroupID != -1 ? manager->GetGroupManager().FindGroup(m_GroupID) : nullptr;
    GroupTarget target;
    // A direction or face point that is still set wins; the group's direction only fills the gap.
    if (group && m_targetDir == NO_DIRECTION && m_faceThisPoint.m_x == NO_POINT &&
        group->GetMemberTarget(m_Handle->GetHID(), target) && target.direction != NO_DIRECTION)
        m_targetDir = target.direction;
}

// Puts the unit into WALK_WAIT_PATH, where WaitForPathTick plans the new path. False means that
// the unit cannot move; a unit already planning answers true and keeps its earlier m_HIDToEscape.
bool CPropPtToPtWalking::OnMsgWaitForPath(HID escape)
{
    if (!m_CanMove)
        return false;
    // Leaves the wait first, because m_RestoreStatus is overwritten below: a wait state saved
    // there would send the unit back into waiting once its path is found.
    if (m_Status == WALK_WAIT_PATIENTLY || m_Status == WALK_WAIT_UNIT)
        SetWalkStatus(m_Collisions.m_RestoreStatus);
    if (m_Status == WALK_WAIT_PATH || m_Status == WALK_CHECKPOS)
        return true;
    // A standing unit is made to walk before its status is saved. WaitForPathTick follows the path
    // only if it gets back WALK_WALKING with STATUS_MOVE set, and aborts otherwise.
    if (m_Status == WALK_STANDING || m_Status == WALK_HELD) {
        TurnBackAfterEscape();
        SetWalkStatus(WALK_WALKING);
        m_Handle->SetStatus(STATUS_MOVE, true);
        m_SpeedInfo.StartMoving();
    }
    m_Collisions.m_RestoreStatus = m_Status;
    SetWalkStatus(WALK_WAIT_PATH);
    m_Handle->SetStatus(STATUS_WALK_WAITING, true);
    ClearTrajectory();
    m_Plan.m_SearchResult = 8;
    m_Plan.m_PlanPhase = 0;
    m_HIDToEscape = escape;
    WalkLog("OnMsgWaitForPath\n");
    return true;
}

// The wait ends when time is up, when the other unit has stopped or is gone, or when the two no
// longer overlap. The return in the middle is the one way to go on waiting.
void CPropPtToPtWalking::WaitForUnitTick()
{
    CHandleManager* manager = GetManager();
    CHandle* other = manager ? manager->GetHandle(m_WaitForHID, true) : nullptr;
    ++m_WaitCounter;
    if (m_WaitCounter >= kWaitUnitTicks || (other && !other->HasStatus(STATUS_MOVE))) {
        WalkLog("Gave up waiting for %x\n", static_cast<unsigned>(m_WaitForHID));
        if (m_Handle->HasStatus(STATUS_MOVE))
            m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
    } else if (other) {
        WalkLog("Waiting for %x\n", static_cast<unsigned>(m_WaitForHID));
        CSectorGrid* grid = m_Handle->GetSectorGrid();
        CPoint2D front;
        if (!m_Trajectory.empty())
            front = m_Trajectory.front().m_pos;
        const CPoint2D* next = m_Trajectory.empty() ? nullptr : &front;
        // Tested without a position and then with the next trajectory point, so the unit does not
        // set off into a spot the other still covers. An empty trajectory leaves only the first
        // test.
        if (grid && (grid->GetOverlapCost(other, m_Handle, nullptr, nullptr, false, false) > 0 ||
                     (next && grid->GetOverlapCost(other, m_Handle, next, nullptr, false, false) > 0)))
            return;
    }
    WalkLog("Done waiting for %x\n", static_cast<unsigned>(m_WaitForHID));
    SetWalkStatus(m_Collisions.m_RestoreStatus);
    m_Handle->SetStatus(STATUS_WALK_WAITING, false);
    m_WaitForHID = HID_INVALID;
}

void CPropPtToPtWalking::WaitForPathTick()
{
    // A search of this unit that is still under way goes on without a new turn: asking would
    // count the owner as a waiting unit and cost it the search it owns. That holds for the
    // smoothing of a path cut short too; only a coarse search of a slow unit starts anew.
    const bool coarseStart = m_Plan.m_PlanPhase == kPhaseCoarseSearch && m_SpeedInfo.m_CruisingSpeed <= CSpeedInfo::SPEED_FLOOR;
    const bool continuing =
        m_Plan.m_SearchResult == BSTAR_SMOOTHING || (m_Plan.m_SearchResult == BSTAR_MORE_TIME && !coarseStart);
    BStar2* search = GetPathSearch();
    // RequestTurn stands last, so it is asked only if the earlier tests call for it. Refused, the
    // unit stays in WALK_WAIT_PATH and asks again on a later tick.
    if (!continuing && !EscapesWithoutSearch() && search && !search->RequestTurn(m_Handle->GetHID())) {
        WalkLog("No time to plan new path\n");
        return;
    }
    if (!SetNewPath())
        return;
    if (m_Status != WALK_WAIT_PATH)
        return; // the plan gave up the walk or gave a new order
    SetWalkStatus(m_Collisions.m_RestoreStatus);
    if (m_Handle->HasStatus(STATUS_MOVE) && m_Status == WALK_WALKING) {
        m_Handle->SetStatus(STATUS_WALK_WAITING, false);
        m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
        return;
    }
    Abort();
}

// True at the start of a plan when there is a unit to escape from and the unit's own position
// costs less than FIXED_ONE; WaitForPathTick then plans without asking for a turn.
bool CPropPtToPtWalking::EscapesWithoutSearch() const
{
    if (m_Plan.m_PlanPhase != 0 || m_Plan.m_SearchResult == BSTAR_SMOOTHING || m_HIDToEscape == HID_INVALID)
        return false;
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    return grid && grid->GetPositionCost(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle, GetPlane1x1(), false,
                                         false) < FIXED_ONE;
}

void CPropPtToPtWalking::WaitPatientlyTick()
{
    // m_IsBarging marks that the wait has begun. The counter starts at kFirstPatience, so the wait
    // lasts kPatienceTicks - kFirstPatience ticks.
    if (!m_Collisions.m_IsBarging) {
        m_Collisions.m_IsBarging = true;
        m_WaitCounter = kFirstPatience;
    }
    if (++m_WaitCounter < kPatienceTicks)
        return;
    if (m_Handle->HasStatus(STATUS_MOVE))
        m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
    WalkLog("At the end of my patience.\n");
    SetWalkStatus(m_Collisions.m_RestoreStatus);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_WAITFORPATH, {m_HIDToEscape}));
}

void CPropPtToPtWalking::WaitFindToTick()
{
    if (++m_WaitCounter < kFindToRepeatTicks)
        return;
    WalkLog("Done waiting for findTo.\n");
    m_WaitCounter = 0;
    if (m_FindToMsg) {
        // Copied, so the message stays whole even if ReissueOrder replaces m_FindToMsg.
        const CMessageBlock again = *m_FindToMsg;
        ReissueOrder(again);
    } else {
        StopWalking(false);
    }
}

// Asks the quarry once every kSurroundedCheckTicks ticks whether it is still surrounded; only the
// answer 1 prolongs the wait. A quarry that is gone counts as not surrounded.
void CPropPtToPtWalking::WaitOpportunityTick()
{
    CHandleManager* manager = GetManager();
    if (++m_WaitCounter >= kSurroundedCheckTicks) {
        m_WaitCounter = 0;
        CHandle* quarry = manager ? manager->GetHandle(m_QuarryBeliefs.m_QuarryHID, true) : nullptr;
        if (quarry && quarry->SendMessage(CMessageBlock(PMSG_PTTOPT_ISSURROUNDED, {m_Handle->GetHID()})) == 1)
            return;
        WalkLog("Quarry is no longer surrounded.\n");
        if (!m_Handle->HasStatus(STATUS_MOVE)) {
            Abort();
            return;
        }
        SetWalkStatus(m_Collisions.m_RestoreStatus);
        m_Handle->SetStatus(STATUS_WALK_WAITING, false);
        m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
    }
}
