#pragma once
// What the line-of-fire test asks of a shooter: the flight of a test shot towards a target.
// A shooting behaviour would hand its trajectory back in a message word; message blocks carry
// only ints, so the behaviour offers this interface instead and the test asks it directly.
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "objects/HID.h"

#include <cstdint>
#include <memory>

class IShotFlight {
public:
    virtual ~IShotFlight() = default;
    // Whole flight time in seconds.
    virtual Fixed GetFlightTime() const = 0;
    // The shot after ms milliseconds: x and z in map cells, y in vertical units (the height
    // map's unit).
    virtual CPoint3D GetPosition(int32_t ms) const = 0;
};

class IShotSource {
public:
    virtual ~IShotSource() = default;
    // A test shot from the owner's current place and heading at target; null when the
    // behaviour cannot shoot at it.
    virtual std::unique_ptr<IShotFlight> MakeShotFlight(HID target) = 0;
};

class CHandle;
class CHeightMap;

// Answered by the shooting behaviours, so that the line-of-fire test stands below them: the
// object's projectile shooter (null when it has none), and whether a straight shot at the
// default speed clears the map from start to end.
IShotSource* ShotSourceOf(CHandle& shooter);
bool IsDefaultShotFree(CHeightMap& map, const CPoint3D& start, const CPoint3D& end);
