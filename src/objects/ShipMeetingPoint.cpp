/*
 * Settles where a unit and a ship come together from their walking planes and the planner's region
 * ids. The two region comparisons come first, and the cell search runs only when both fail.
 * Nothing is kept between calls, so the answer holds for the positions at the time of asking.
 */
#include "objects/ShipMeetingPoint.h"

#include "core/Common.h"
#include "core/Fixed.h"
#include "objects/Handle.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

namespace {
constexpr int32_t kExtraCells = 2;

// An answer outside 0 to PATH_PLANE_COUNT - 1 becomes -1, so callers need only test for a negative
// plane.
int32_t WalkPlane(CHandle& object)
{
    const int32_t plane = object.SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    return plane >= 0 && plane < PATH_PLANE_COUNT ? plane : -1;
}

uint16_t RegionAt(const PathPlanner& planner, int32_t plane, const CPoint2D& at)
{
    return planner.GetRegionId(plane, FixedToInt(at.m_x), FixedToInt(at.m_z));
}

// The centre of a cell, where a walker's goal belongs.
CPoint2D CellCentre(int32_t column, int32_t row)
{
    return CPoint2D(IntToFixed(column) + FIXED_ONE / 2, IntToFixed(row) + FIXED_ONE / 2);
}
} // namespace

CPoint2D ShipReferencePoint(CHandle& ship)
{
    const CPoint2D position(ship.GetPos().m_x, ship.GetPos().m_z);
    if (!ship.HasProperty(PROPERTY_BUILDING, false))
        return position;
    CMessageBlock exit(PMSG_BUILDING_GETEXITPOS, {0, 0, 0});
    if (ship.SendMessage(exit) < 0)
        return position;
    return CPoint2D(exit.Param(0), exit.Param(2));
}

std::optional<ShipMeeting> FindShipMeetingPoint(const PathPlanner& planner, CHandle& unit, CHandle& ship)
{
    const int32_t unitPlane = WalkPlane(unit), shipPlane = WalkPlane(ship);
    if (unitPlane < 0 || shipPlane < 0)
        return std::nullopt;
    const CPoint2D reference = ShipReferencePoint(ship);
    const CPoint2D unitAt(unit.GetPos().m_x, unit.GetPos().m_z);
    const uint16_t unitRegion = RegionAt(planner, unitPlane, unitAt);
    // Two blocked cells would also compare equal, so the blocked mark is ruled out before equal
    // ids count as connected ground.
    if (unitRegion != PATH_CELL_BLOCKED && RegionAt(planner, unitPlane, reference) == unitRegion)
        return ShipMeeting{reference, reference};
    const uint16_t shipRegion = RegionAt(planner, shipPlane, reference);
    if (shipRegion != PATH_CELL_BLOCKED && RegionAt(planner, shipPlane, unitAt) == shipRegion)
        return ShipMeeting{unitAt, unitAt};
    int32_t column = FixedToInt(reference.m_x), row = FixedToInt(reference.m_z);
    int32_t shipColumn = 0, shipRow = 0;
    // The radii are added in fixed point before the conversion: radii of 1 and 3 give 4, and the
    // extra cells make it 6.
    const int32_t radius = FixedToInt(WrapAdd(unit.GetColRadius(), ship.GetColRadius())) + kExtraCells;
    // column and row go in as the ship's cell and come back as the unit's goal; shipColumn and
    // shipRow receive the matching cell on the ship's plane.
    if (!planner.FindNearestReachable(unitPlane, unitAt, column, row, radius, nullptr, nullptr, shipPlane, &shipColumn,
                                      &shipRow))
        return std::nullopt;
    return ShipMeeting{CellCentre(column, row), CellCentre(shipColumn, shipRow)};
}
