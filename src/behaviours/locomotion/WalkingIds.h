#pragma once
// Names of the walking behaviour's message ids, states, order flags and the other behaviours'
// messages it sends. Kept in one namespace so that the shared id table (objects/MessageIds.h)
// can grow the same names without a clash.
#include "core/Common.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

#include <cstdint>

namespace walking {

// ---- orders and messages of property 0 ----
inline constexpr int32_t PMSG_PTTOPT_FINDTO_RUN = 0x100;
inline constexpr int32_t PMSG_PTTOPT_FINDTO_UNIT = 0x400;
inline constexpr int32_t PMSG_PTTOPT_PATH_RUN = 0x600;
inline constexpr int32_t PMSG_PTTOPT_CHECKPOS = 0x900;
inline constexpr int32_t PMSG_PTTOPT_GETFIRSTHIGHPOINT = 0xA00;
inline constexpr int32_t PMSG_PTTOPT_SETRUNNING = 0xE00;
inline constexpr int32_t PMSG_PTTOPT_WAITFORPATH = 0x1000;
inline constexpr int32_t PMSG_PTTOPT_NOP = 0x1100;
inline constexpr int32_t PMSG_PTTOPT_GETGROUPTYPE = 0x1300;
inline constexpr int32_t PMSG_PTTOPT_GETGROUPID = 0x1500;
inline constexpr int32_t PMSG_PTTOPT_SETGROUPID = 0x1600;
inline constexpr int32_t PMSG_PTTOPT_SETDEFAULTSPEED = 0x1700;
inline constexpr int32_t PMSG_PTTOPT_UPDATEANIM = 0x1A00;
inline constexpr int32_t PMSG_PTTOPT_RESTOREORDER = 0x1B00;
inline constexpr int32_t PMSG_PTTOPT_ISHIGHPATHEND = 0x1D00;
inline constexpr int32_t PMSG_PTTOPT_ISBARGING = 0x1E00;
inline constexpr int32_t PMSG_PTTOPT_GETQUARRY = 0x1F00;
inline constexpr int32_t PMSG_PTTOPT_GETFIGHTKIND = 0x2000;
inline constexpr int32_t PMSG_PTTOPT_GETTETHERLENGTH = 0x2200;
inline constexpr int32_t PMSG_PTTOPT_GETTRAJECTORYPOINT = 0x2300;
inline constexpr int32_t PMSG_PTTOPT_ISINOBSTACLE = 0x2400;
inline constexpr int32_t PMSG_PTTOPT_SETHOMEPOS = 0x2500;
inline constexpr int32_t PMSG_PTTOPT_ISRUNNING = 0x2600;
inline constexpr int32_t PMSG_PTTOPT_GETCANMOVE = 0x2800;
inline constexpr int32_t PMSG_PTTOPT_SETCANMOVE = 0x2900;
inline constexpr int32_t PMSG_PTTOPT_GETCURSPEED = 0x2B00;
inline constexpr int32_t PMSG_PTTOPT_ISHELD = 0x2C00;
inline constexpr int32_t PMSG_PTTOPT_HOLD = 0x2D00;
inline constexpr int32_t PMSG_PTTOPT_WAITPATIENTLY = 0x2E00;
inline constexpr int32_t PMSG_PTTOPT_SETMAXWALKTURN = 0x2F00;
inline constexpr int32_t PMSG_PTTOPT_MAYPASSUNIT = 0x3000;
inline constexpr int32_t PMSG_PTTOPT_ISSURROUNDED = 0x3100;
inline constexpr int32_t PMSG_PTTOPT_ALERTNEIGHBOURS = 0x3200;
inline constexpr int32_t PMSG_PTTOPT_GETHOMEPOS = 0x3300;
inline constexpr int32_t PMSG_PTTOPT_ISFOLLOWINGBSTAR = 0x3400;
inline constexpr int32_t PMSG_PTTOPT_GETPREDICTEDPOS = 0x3600;
inline constexpr int32_t PMSG_PTTOPT_ISSPECIALPLANE = 0x3700;
inline constexpr int32_t PMSG_PTTOPT_ISGOINGTOQUARTER = 0x3800;
inline constexpr int32_t PMSG_PTTOPT_ESCORTUNIT = 0x3900;
inline constexpr int32_t PMSG_PTTOPT_SETMORALE = 0x3B00;
inline constexpr int32_t PMSG_PTTOPT_GETFINDTOGOAL = 0x3C00;
inline constexpr int32_t PMSG_PTTOPT_RESTOREBACKUPSETTINGS = 0x3D00;
inline constexpr int32_t PMSG_PTTOPT_MAKEWAY = 0x3E00;
inline constexpr int32_t PMSG_PTTOPT_REPLACEQUARRY = 0x3F00;
inline constexpr int32_t PMSG_PTTOPT_CANATTACKUNIT = 0x4000;
inline constexpr int32_t PMSG_PTTOPT_ISOUTSIDETETHER = 0x4200;

// ---- messages to other behaviours ----
inline constexpr int32_t PMSG_ATTACK_SETSTUBBORNNESS = 0x0A11;
inline constexpr int32_t PMSG_ATTACK_RESTOREAGGRESSIVENESS = 0x0E11;
inline constexpr int32_t PMSG_ATTACK_GETFIGHTRANGE = 0x1711;
inline constexpr int32_t PMSG_ATTACK_GETSHOOTTOLERANCE = 0x1811;
inline constexpr int32_t PMSG_ATTACK_ISAUTOMATICTARGET = 0x1C11;
inline constexpr int32_t PMSG_ATTACK_WASAUTOMATICTARGET = 0x1D11;
inline constexpr int32_t PMSG_QUARTER_ENTER = 0x1617;
inline constexpr int32_t PMSG_QUARTER_OWNERCHANGE = 0x2417;
inline constexpr int32_t PMSG_PATTERNWALK_FINDTO = 0x12F;
inline constexpr int32_t PMSG_PATTERNWALK_FINDTO_RUN = 0x22F;
inline constexpr int32_t PMSG_PATTERNWALK_GETWALL = 0x62F;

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

// ---- handle status bits of the walker beyond objects/HandleStatus.h ----
inline constexpr uint32_t STATUS_WALK_WAITING = 0x10;
inline constexpr uint32_t STATUS_WALK_RESUMED = 0x800;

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
