// CHandle: going into and out of a building or carrier. An object that goes in leaves the
// selection first, so no HUD shows it any more.
#include "objects/Handle.h"

#include "objects/AttackModeMsg.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

namespace {
constexpr int32_t kExitSearchCells = 10;
constexpr Fixed kQuarterOneCell = 4096;
constexpr int32_t kFreeSpotNeighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
} // namespace

void CHandle::EnterQuarter(CHandle& building)
{
    if (HasStatus(STATUS_ISMOUNTED))
        if (CHandle* mount = GetLinkedHandle()) {
            mount->SetStatus(STATUS_QUARTERED, true);
            mount->SetPosition(building.m_Pos, true, false);
        }
    SetStatus(STATUS_QUARTERED, true);
    if (m_HandleManager)
        m_HandleManager->GetBanners().RemoveFromAllBanners(GetHID());
    SetPosition(building.m_Pos, true, false);
    m_QuarterParent = building.GetHID();
    if (m_HandleManager)
        m_HandleManager->GetSelection().RemoveFromSelection(this);
    SendFightMode(*this, 0, true);
}

bool CHandle::LeaveQuarter()
{
    SetStatus(STATUS_QUARTERED, false);
    if (HasStatus(STATUS_ISMOUNTEDONBOAT))
        return false;
    bool result = true;
    if (CHandle* building = GetQuarterParentRaw()) {
        CPoint3D start = building->m_Pos;
        Fixed range;
        const bool isBuilding = building->HasProperty(PROPERTY_BUILDING, false);
        if (isBuilding) {
            CMessageBlock exit(PMSG_BUILDING_GETEXITPOS, {0, 0, 0});
            // A building that names no exit lets the object out where it stands, not at (0, 0).
            if (building->SendMessage(exit) >= 0)
                start = CPoint3D(CPoint2D(exit.Param(0), exit.Param(2)), exit.Param(1));
            range = IntToFixed(kExitSearchCells);
        } else {
            range = WrapAdd(WrapAdd(m_ColRadius, kQuarterOneCell), building->m_ColWarnRadius);
        }
        SetPosition(start, true, false);
        CPoint2D spot;
        // Off a ship onto the shore beside it: the ship itself takes no room from the spot, or
        // the ring of free ground within the range would be its own warning radius.
        if (FindFreeSpotAround(range, spot, isBuilding ? nullptr : building)) {
            const CPoint3D place(spot, m_Pos.m_y);
            SetPosition(place, true, false);
            if (HasStatus(STATUS_ISMOUNTED))
                if (CHandle* mount = GetLinkedHandle()) {
                    mount->SetPosition(place, true, false);
                    mount->SetStatus(STATUS_QUARTERED, false);
                }
        } else {
            result = false;
        }
    }
    SendMessage(CMessageBlock(PMSG_ATTACK_RESTOREBACKUP, {}));
    SendMessage(CMessageBlock(PMSG_PTTOPT_RESTOREBACKUPSETTINGS, {}));
    RequestPropertyEnable(PROPERTY_HEALING, true);
    return result;
}

bool CHandle::FindFreeSpotAround(Fixed range, CPoint2D& out, const CHandle* ignore)
{
    const int32_t walkPlane = SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
    CSectorGrid* grid = GetSectorGrid();
    const PathPlanner* planner = m_HandleManager ? m_HandleManager->World().GetPathPlanner() : nullptr;
    if (walkPlane < 0 || walkPlane >= PATH_PLANE_COUNT || !grid || !planner)
        return false;
    constexpr int32_t kMoveClasses[PATH_PLANE_COUNT] = {9, 25, 10, 12, 36};
    constexpr int32_t kMoveFlagDropped = 0x20;
    const int32_t plane = PathPlanner::GetPlaneForMoveFlags(kMoveClasses[walkPlane] & ~kMoveFlagDropped);
    const Fixed step = WrapAdd(m_ColRadius, m_ColRadius);
    if (step <= 0)
        return false;
    const auto qualifies = [&](Fixed x, Fixed z) {
        if (grid->GetPositionCost(x, z, this, plane, false, false, ignore) > 0)
            return false;
        const int32_t cx = FixedToInt(x), cz = FixedToInt(z);
        for (const auto& n : kFreeSpotNeighbours)
            if (planner->GetCellCost(cx + n[0], cz + n[1], plane) == 0)
                return true;
        return false;
    };
    // A square spiral: 1 step -x, 1 step +z, 2 steps +x, 2 steps -z, 3 steps -x, ...
    Fixed x = m_Pos.m_x, z = m_Pos.m_z;
    Fixed coveredMinusX = 0;
    for (int32_t leg = 1;; ++leg) {
        const bool odd = (leg % 2) == 1;
        for (int32_t i = 0; i < leg; ++i) {
            if (odd) {
                // Give up once the next step would leave the range.
                if (WrapAdd(coveredMinusX, step) > range)
                    return false;
                coveredMinusX = WrapAdd(coveredMinusX, step);
            }
            x = odd ? WrapSub(x, step) : WrapAdd(x, step);
            if (qualifies(x, z)) {
                out = CPoint2D(x, z);
                return true;
            }
        }
        for (int32_t i = 0; i < leg; ++i) {
            z = odd ? WrapAdd(z, step) : WrapSub(z, step);
            if (qualifies(x, z)) {
                out = CPoint2D(x, z);
                return true;
            }
        }
    }
}
