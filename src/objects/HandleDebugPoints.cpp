/*
 * Files a behaviour's point set under the object's HID in its handle manager's console switches.
 */
#include "objects/HandleDebugPoints.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"

void SetDebugPoints(CHandle& handle, CHandleDebugPoints::PointSet points, int32_t set)
{
    if (CHandleManager* manager = handle.GetHandleManager())
        manager->GetConsoleSwitches().m_DebugPoints.Set(handle.GetHID(), set, std::move(points));
}
