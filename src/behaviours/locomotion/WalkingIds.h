#pragma once
// Names of the walking behaviour's states, order flags and match bits. Its message ids and
// those it sends to other behaviours are in the family lists (objects/MessageIdList.h).
#include "core/Common.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

#include <cstdint>

namespace walking {

// ---- walking states (m_Status) ----
enum EWalkState : int32_t {
    WALK_CREATED = 0,
    WALK_STANDING = 1,
    WALK_WALKING = 2,
    WALK_WAIT_UNIT = 3,
    WALK_WAIT_PATH = 4,
    WALK_HELD = 5,
    WALK_CHECKPOS = 6,
    WALK_WAIT_PATIENTLY = 7,
    WALK_WAIT_FINDTO = 8,
    WALK_WAIT_OPPORTUNITY = 9,
};

// ---- planning state (m_EndeErreicht) ----
enum EPlanState : int32_t {
    PLAN_DONE = 0,
    PLAN_GO_ON = 1,
    PLAN_BLOCKED = 2,
    PLAN_BLOCKED_FINAL = 3,
    PLAN_BAD_STEP = 4,
};

// ---- walk order flags (last parameter) ----
enum EWalkFlags : int32_t {
    WALKFLAG_OWN = 0x1,
    WALKFLAG_GROUP = 0x8,
    WALKFLAG_REISSUE_BLOCKED = 0x10,
    WALKFLAG_STUBBORN_FIRST = 0x20,
    WALKFLAG_ATTACK = 0x40,
    WALKFLAG_KEEP_QUARRY = 0x80,
    WALKFLAG_RUN = 0x100,
    WALKFLAG_RESTORE_AGGRESSION = 0x200,
    WALKFLAG_STUBBORN_TWO = 0x400,
    WALKFLAG_NO_WALL_HANDOVER = 0x800,
    WALKFLAG_NO_STUBBORNNESS = 0x1000,
    WALKFLAG_ESCORT = 0x2000,
};

// ---- the behaviour's own match bits (code = bits << 8 | property id 0) ----
inline constexpr int32_t MATCH_WALK_WAKES = 0x20 << 8;
inline constexpr int32_t MATCH_WALK_TURN_ANIMS = 0x80 << 8;
inline constexpr int32_t MATCH_WALK_CANOE = 0x100 << 8;
inline constexpr int32_t MATCH_WALK_BOAT = 0x200 << 8;
inline constexpr int32_t MATCH_WALK_WATER = 0x2000 << 8;
inline constexpr int32_t MATCH_WALK_MAY_RUN = 0x4000 << 8;
inline constexpr int32_t MATCH_WALK_SIEGE = 0x8000 << 8;
inline constexpr int32_t MATCH_WALK_STEP_SOUND = 0x10000 << 8;
inline constexpr int32_t MATCH_WALK_RUN_SOUND = 0x20000 << 8;
inline constexpr int32_t MATCH_WALK_SILENT = 0x800 << 8;
// Attack behaviour's (property 17) bits: aims only within its shoot tolerance while it cannot
// move; its shots must clear the ground and buildings between.
inline constexpr int32_t MATCH_ATTACK_FIXED_AIM = 0x800 << 8 | 17;
inline constexpr int32_t MATCH_ATTACK_CHECK_LINE_OF_FIRE = 0x1000 << 8 | 17;
// Siege engine's (property 46) bit shown to its crew: a walker that cannot shoot leaves that crew alone.
inline constexpr int32_t MATCH_SIEGE_CREWED = 0x100 << 8 | 46;

inline constexpr Fixed NO_DIRECTION = -200 * 4096;
inline constexpr Fixed NO_TETHER = -4096;
inline constexpr int32_t TRAJECTORY_WINDOW = 100;

} // namespace walking

namespace walking {

// Plane definitions by plane index (footprint bits 0x1, 0x2, 0x4; 0x8 and 0x10 the kind of
// ground), as the planner keeps them.
inline int32_t PlaneForMoveFlags(int32_t flags) { return PathPlanner::GetPlaneForMoveFlags(flags); }

inline int32_t PlaneDefinition(int32_t plane)
{
    return plane >= 0 && plane < PATH_PLANE_COUNT ? PATH_PLANE_DEFINITIONS[static_cast<size_t>(plane)] : 0;
}

} // namespace walking

namespace walking {
// A face or home point with a negative x is none (senders use -1 raw or -1.0).
inline constexpr Fixed NO_POINT = -4096;
inline bool IsPointSet(Fixed x) { return x >= 0; }
} // namespace walking

// A quarter of a map cell, and the world units per cell times the ticks per second that turn a
// type's speed value into cells per tick.
inline constexpr Fixed WALK_QUARTER_CELL = 1024;
inline constexpr Fixed WALK_SPEED_UNITS = 1280;
