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

// One waypoint of a trajectory (the walking behaviour's m_Trajectory, the local search's result).
// Saved as "m_dir", "m_insideObstancle", "m_speed", "m_status", then the oriented point's
// "m_diroriented" (the facing again), "m_x", "m_z". The walking behaviour's window is an array
// of them in the object arena, near the other walkers' windows in huge pages.
struct BStarStep : public CSerializable, public CArenaObject {
    bool Serialize(CTextArchive& archive) override;

    CPoint2D m_pos;
    Fixed m_dir = 0;
    int32_t m_status = STEP_FRESH;
    int32_t m_turnSide = TURN_SHORTER;  // not saved
    bool m_insideObstancle = false;
    int32_t m_speed = 0;
};
