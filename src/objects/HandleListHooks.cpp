// CHandle: what an object does when its list stops or starts running, and how far it would
// have to walk.
#include "objects/Handle.h"

#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

#include <vector>

void CHandle::OnListStopped(bool flag)
{
    // A building of a stopped list frees its cells; a fighter leaves the target search.
    SendMessage(CMessageBlock(PMSG_BUILDING_UNBLOCK, {flag ? 1 : 0}));
    SendMessage(CMessageBlock(PMSG_ATTACK_LEAVESEARCHQUEUE, {}));
}

void CHandle::OnListStarted(bool flag)
{
    SendMessage(CMessageBlock(PMSG_BUILDING_BLOCK, {flag ? 1 : 0}));
}

Fixed CHandle::GetPathLength(const CPoint2D& target)
{
    if (!m_HandleManager)
        return NO_PATH_LENGTH;
    const int32_t plane = SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    const int32_t smoothing = SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
    if (plane < 0 || plane >= PATH_PLANE_COUNT)
        return NO_PATH_LENGTH;
    CPoint2D end = target;
    std::vector<CPoint2D> waypoints;
    if (!m_HandleManager->Areas().PlanPath(this, plane, smoothing, end, true, 0, false, &waypoints))
        return NO_PATH_LENGTH;
    Fixed length = 0;
    CPoint2D from(m_Pos);
    for (const CPoint2D& p : waypoints) {
        length = WrapAdd(length, PointDistance(from, p));
        from = p;
    }
    return WrapAdd(length, PointDistance(from, end));
}
