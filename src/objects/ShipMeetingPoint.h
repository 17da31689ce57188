#pragma once
// Where passengers and the ship that is to take them on meet: the units walk to one point, the
// ship sails to another beside it. A ship on the units' own ground (a ship on a slipway) is met
// where it lies; units already standing in the ship's water are picked up where they stand;
// otherwise the nearest place the units can reach from which the ship's water lies within both
// radii and two cells.
#include "core/Point2D.h"

#include <optional>

class CHandle;
class PathPlanner;

struct ShipMeeting {
    CPoint2D Units;
    CPoint2D Ship;
};

// The ship's reference point: its position, or the exit of a ship that is also a building.
CPoint2D ShipReferencePoint(CHandle& ship);
// None when the planner knows no such place (or either object has no walking plane).
std::optional<ShipMeeting> FindShipMeetingPoint(const PathPlanner& planner, CHandle& unit, CHandle& ship);
