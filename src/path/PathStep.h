// One step of a unit's trajectory: where it stands and how it faces after one game tick.
#pragma once

#include <cstdint>

#include "core/Fixed.h"
#include "core/ObjectArena.h"
#include "core/Point2D.h"
#include "core/Serializable.h"

class CTextArchive;

// Step states (m_status).
inline constexpr int32_t STEP_FRESH = 0;
inline constexpr int32_t STEP_SEARCH_LAST = 1;   // last step of a trajectory the local search found
inline constexpr int32_t STEP_SPINNING = 2;      // turning on the spot
inline constexpr int32_t STEP_WALKING = 3;       // walking along the current facing
inline constexpr int32_t STEP_INSTANT_TURN = 4;  // faced the target at once; may be smoothed afterwards
inline constexpr int32_t STEP_TURNING_WALK = 5;  // walking straight at the target while the facing still turns

// Turn sides (m_turnSide).
inline constexpr int32_t TURN_SHORTER = 0;
inline constexpr int32_t TURN_TO_SMALLER = 1;
inline constexpr int32_t TURN_TO_LARGER = 2;

// A step's place in Fixed cells: a point without the archive's virtual table, since a window
// holds a hundred of them for every walking unit. Converts to and from CPoint2D.
struct CStepPoint {
    CStepPoint() = default;
    CStepPoint(Fixed x, Fixed z) : m_x(x), m_z(z) {}
    CStepPoint(const CPoint2D& point) : m_x(point.m_x), m_z(point.m_z) {}
    operator CPoint2D() const { return CPoint2D(m_x, m_z); }
    Fixed AngleTo(const CPoint2D& other) const { return CPoint2D(*this).AngleTo(other); }
    bool operator==(const CStepPoint& other) const { return m_x == other.m_x && m_z == other.m_z; }
    bool operator==(const CPoint2D& other) const { return m_x == other.m_x && m_z == other.m_z; }

    Fixed m_x = 0;
    Fixed m_z = 0;
};

// One waypoint of a trajectory (the walking behaviour's m_Trajectory, the local search's result).
// Saved as "m_dir", "m_insideObstancle", "m_speed", "m_status", then the oriented point's
// "m_diroriented" (the facing again), "m_x", "m_z". The walking behaviour's window is an array
// of them in the object arena, near the other walkers' windows in huge pages; without virtual
// tables a step takes 28 bytes, not 48.
struct BStarStep : public CArenaObject {
    bool Serialize(CTextArchive& archive);

    CStepPoint m_pos;
    Fixed m_dir = 0;
    int32_t m_status = STEP_FRESH;
    int32_t m_turnSide = TURN_SHORTER;  // not saved
    int32_t m_speed = 0;
    bool m_insideObstancle = false;
};
// A step as an item of the archive's arrays and lists.
bool SerializeRecord(CTextArchive& archive, BStarStep& step, int flags);
