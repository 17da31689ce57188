// CHeightMap: whether a shot reaches its target over the buildings, walls and hills between.
#include "world/HeightMap.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/ShotFlight.h"

#include <algorithm>

namespace {
// A blocking cell that the shot crosses entirely between two of these steps is not seen; a smaller
// step tests more points per flight and costs more height lookups.
constexpr int32_t kShotSampleMs = 100;
constexpr Fixed kCellHalf = 2048;
// 0.75 in Fixed, where 4096 is one unit.
constexpr Fixed kShotRaise = 3072;

// The object's position at its ground (the water where that is higher), raised unless it is a
// building, a wall or a tower.
CPoint3D ShotPoint(const CHandle& h, const CHeightMap& map)
{
    CPoint3D p = h.GetPos();
    // A cell below the water level counts as water surface, so a ship's shot does not start on the
    // sea bed.
    p.m_y = std::max(map.GetHeightAtPos(p), map.GetWaterLevel());
    const bool fixed = h.HasProperty(PROPERTY_BUILDING, false) || h.HasProperty(PROPERTY_PATTERN, false) ||
                       h.HasProperty(PROPERTY_TOWER, false);
    if (!fixed)
        p.m_y = WrapAdd(p.m_y, kShotRaise);
    return p;
}
} // namespace

bool CHeightMap::CheckLineOfFire(HID attacker, HID target, CHandleManager& manager, const CPoint2D& point,
                                 bool usePoint)
{
    CHandle* shooter = manager.GetHandle(attacker, false);
    CHandle* aim = manager.GetHandle(target, false);
    if (!shooter || !aim)
        return false;
    const CPoint3D savedPos = shooter->GetPos();
    const Fixed savedHeading = shooter->GetAbsoluteDirection();
    // The shooter itself is moved and turned before its flight is made, so every way out below
    // this block has to pass the restoring block at the end. The early return for a point exactly
    // on the target comes before the move and needs no restoring.
    if (usePoint) {
        if (aim->GetPos().m_x == point.m_x && aim->GetPos().m_z == point.m_z)
            return true;
        shooter->SetPosition(CPoint3D(point, savedPos.m_y), true, true);
        shooter->SetDirection(FixedAtan2(WrapSub(aim->GetPos().m_z, point.m_z), WrapSub(aim->GetPos().m_x, point.m_x)));
    }
    // Stays false when the object is no shot source or the source makes no flight.
    bool free = false;
    IShotSource* source = ShotSourceOf(*shooter);
    if (std::unique_ptr<IShotFlight> flight = source ? source->MakeShotFlight(target) : nullptr) {
        free = true;
        // Seconds to whole milliseconds: a Fixed flight time of 2048 (0.5 s) gives 2048000 and so
        // n = 500, which samples t = 0, 100, ... 500, six points.
        const int32_t n = FixedToInt(WrapMul(flight->GetFlightTime(), 1000));
        for (int32_t t = 0; t <= n && free; t += kShotSampleMs) {
            const CPoint3D at = flight->GetPosition(t);
            // Only a cell strictly higher than the shot blocks it. The target's own cells are let
            // through, as the shot has to end in them.
            if (GetHeightAtPos(at) > at.m_y && GetHIDAtPos(at) != target)
                free = false;
        }
    }
    if (usePoint) {
        shooter->SetPosition(savedPos, false, true);
        shooter->SetDirection(savedHeading);
    }
    return free;
}

bool CHeightMap::IsLineOfFireFree(HID attacker, HID target, CHandleManager& manager)
{
    // The point is a placeholder; with usePoint false it is not read.
    return CheckLineOfFire(attacker, target, manager, CPoint2D(), false);
}

bool CHeightMap::IsLineOfFireFreeAt(HID actor, HID target, CHandleManager& manager, const PathCell& cell, bool place)
{
    CHandle* shooter = manager.GetHandle(actor, false);
    CHandle* aim = manager.GetHandle(target, false);
    if (!shooter || !aim)
        return false;
    // Compares whole cells, while CheckLineOfFire compares exact points.
    if (FixedToInt(aim->GetPos().m_x) == cell.x && FixedToInt(aim->GetPos().m_z) == cell.z)
        return true;
    const CPoint2D centre(WrapAdd(IntToFixed(cell.x), kCellHalf), WrapAdd(IntToFixed(cell.z), kCellHalf));
    // Without place the centre is ignored and the shot starts where the shooter stands.
    return CheckLineOfFire(actor, target, manager, centre, place);
}

bool CHeightMap::IsTrajectoryFreeBetween(const CPoint3D& start, const CPoint3D& end)
{
    return IsDefaultShotFree(*this, start, end);
}

bool CHeightMap::CanHitBallistic(HID attacker, HID target, CHandleManager& manager)
{
    const CHandle* a = manager.GetHandle(attacker, false);
    const CHandle* b = manager.GetHandle(target, false);
    if (!a || !b)
        return false;
    return IsTrajectoryFreeBetween(ShotPoint(*a, *this), ShotPoint(*b, *this));
}
