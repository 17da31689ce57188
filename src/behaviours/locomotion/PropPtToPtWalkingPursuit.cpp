// Pursuit of a quarry: the least form the walk needs (set, clear, re-plan towards the quarry
// every 10 ticks, catch it in range).
// TODO: the full pursuit (escort mode, wall cases, surrounded quarries and waiting for an
// opportunity, visibility through the fog, line of fire, giving up beyond the tether with
// every log line) and the unit order's wall hand-over belong to the pursuit's own issue.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

using namespace walking;

namespace {
constexpr int32_t kUpdateTicks = 10;
constexpr int32_t kOffsetInObjectSpace = -7;
} // namespace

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
    m_MaxGoalRadius = -FIXED_ONE;
}

bool CPropPtToPtWalking::PursueQuarry(bool force, bool keepGoing)
{
    if (m_Handle->HasStatus(STATUS_DIED))
        ClearQuarry();
    CQuarryBeliefs& q = m_QuarryBeliefs;
    if (q.m_QuarryHID == HID_INVALID)
        return false;
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(q.m_QuarryHID, true) : nullptr;
    if (!quarry || quarry == m_Handle) {
        WalkLog("Stopped seeking handle %x because it is no longer valid.\n", static_cast<unsigned>(q.m_QuarryHID));
        Abort();
        return false;
    }
    if (IsBeyondTether(m_Handle->GetPos())) {
        WalkLog("Stopped seeking handle %x because its too far from my home).\n", static_cast<unsigned>(q.m_QuarryHID));
        Abort();
        return false;
    }
    const bool due = ++q.m_TicksSinceLastUpdate >= kUpdateTicks;
    if (!force && (!due || m_Handle->HasStatus(STATUS_WALK_WAITING)))
        return true;
    q.m_TicksSinceLastUpdate = 0;
    const Fixed d = GetQuarryDistance(quarry, q.m_Attack);
    if (LineOfFire(d, q.m_QuarryHID, q.m_Attack)) {
        WalkLog("Caught handle %x!\n", static_cast<unsigned>(q.m_QuarryHID));
        ClearQuarry();
        StopWalking(false);
        SendSuccessMessage();
        return false;
    }
    const CPoint2D t = GetQuarryTargetPoint(quarry);
    if (!keepGoing && PointDistance(t, q.m_LastKnownPos) < FIXED_ONE && m_Handle->HasStatus(STATUS_MOVE))
        return true;
    q.m_LastKnownPos = t;
    ClearHighPath();
    ClearTrajectory();
    CPoint2D p;
    if (!FindAttackPosition(quarry, q.m_Attack, &p) || !HeadForPoint(p, WALKFLAG_OWN | WALKFLAG_KEEP_QUARRY)) {
        WalkLog("Stopped seeking handle %x because we're as close as we can get to it, and that's too far.\n",
                 static_cast<unsigned>(q.m_QuarryHID));
        Abort();
        return false;
    }
    return true;
}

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
    m_MaxGoalRadius = WALK_QUARTER_CELL;
    m_BehaviourSettings.m_targetDirOffset = m.Param(3);
    m_BehaviourSettings.m_targetOffset = CPoint2D(m.Param(6), m.Param(7));
    m_faceThisPoint = CPoint2D(NO_POINT, NO_POINT);
    m_targetDir = NO_DIRECTION;
    SetTargetDirTolerance(m.Param(4));
    const Fixed distance = GetQuarryDistance(quarry, m_QuarryBeliefs.m_Attack);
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
    CPoint2D goal = m_QuarryBeliefs.m_LastKnownPos;
    FindAttackPosition(quarry, m_QuarryBeliefs.m_Attack, &goal);
    if (HeadForPoint(goal, flags))
        return true;
    WalkLog("Plan path failed in OnMsgFindToUnit!\n");
    Abort();
    return false;
}
