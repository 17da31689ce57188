// CHandle: small services of an object for the behaviours, the handle manager and the AI.
#include "objects/Handle.h"

#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

CHandle* CHandle::GetQuarterParent() const
{
    return HasStatus(STATUS_QUARTERED) ? GetQuarterParentRaw() : nullptr;
}

CHandle* CHandle::GetQuarterParentRaw() const
{
    return m_HandleManager && !IsNoHID(m_QuarterParent) ? m_HandleManager->GetHandle(m_QuarterParent, false) : nullptr;
}

int32_t CHandle::GetPathRegion(int32_t plane, int32_t x, int32_t z) const
{
    const PathPlanner* planner = m_HandleManager ? m_HandleManager->GetPathPlanner() : nullptr;
    if (!planner)
        return PATH_CELL_BLOCKED;
    if (plane < 0)
        plane = const_cast<CHandle*>(this)->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    if (x < 0 || z < 0) {
        x = FixedToInt(m_Pos.m_x);
        z = FixedToInt(m_Pos.m_z);
    }
    return planner->GetRegionId(plane, x, z);
}
