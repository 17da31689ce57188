#pragma once
// The numbers that tune walking and path finding, in one place: distances and angles in Fixed
// (4096 is one cell or one degree), times in ticks unless named otherwise. The path groups,
// the local search and the walking behaviour read them from here; changing one changes the
// simulation, so the determinism goldens and the savegame tests say what it did.
//
// Threads: constants only.
#include <cstddef>
#include <cstdint>

#include "core/Fixed.h"

namespace walk_tuning {

// ---- attack groups: their slots round the target ----
inline constexpr Fixed kSlotSpacing = 2048; // 0.5
inline constexpr Fixed kQuarterTurn = 90 * 4096;
// Slot indices run out this far before the search turns round, and then gives up.
inline constexpr int32_t kSlotLimit = 1001;
inline constexpr int32_t kRowWidth = 5;

// ---- the local step search (B*) ----
inline constexpr int32_t COST_OCCUPIED = 4096;  // 1.0: another unit's collision radius overlaps
inline constexpr Fixed BEST_MARGIN = 10;        // raw: a node must come this much closer to be the best
inline constexpr int32_t COARSE_STRIDE = 10;    // smoothing tries every tenth path node first
inline constexpr int32_t ESCAPE_FACTOR = 5;
inline constexpr int64_t CONNECT_STEP_CEILING = 100000;

// ---- the path planes ----
// Below this maximum range the cell's point alone is measured, else its four corners.
inline constexpr Fixed kCornerTestRange = IntToFixed(3) / 2;

// ---- path targets ----
// Wall pieces and towers reach about two cells beyond the cell of their position.
inline constexpr int32_t kWallRingExtra = 2;

// ---- speeds ----
inline constexpr Fixed MAX_TURN_SPEED = 180 * 4096;

// ---- move groups: their slots, sub-groups and the line they walk ----
inline constexpr Fixed kSubGroupReach = 3 * 4096;  // a follower stands within 3.0 of its leader
inline constexpr Fixed kLineSample = 2048;         // the straight line is sampled every 0.5
inline constexpr int32_t kJitterRange = 1025;      // offsets move by up to +-512 raw units (1/8 cell)
inline constexpr int32_t kJitterHalf = 512;

// ---- walking: morale, the way home, turning ----
inline constexpr int32_t kMoraleStep = 5;
inline constexpr int32_t kHomeCheckSpread = 17;
inline constexpr Fixed kTurnRateUnits = 12800;  // a type value of 3.125 is one degree per tick

// ---- walking: arrival, the tether and the way home ----
inline constexpr Fixed kHomeNear = 4096;
inline constexpr Fixed kTetherPresetLength = 8 * 4096;
inline constexpr int32_t kHomeCheckEvery = 16;
inline constexpr int32_t kWallSteps = 2;

// ---- walking: positions for an attack ----
inline constexpr int32_t kFanSteps = 30;
inline constexpr Fixed kFanAngle = 15 * 4096;

// ---- walking: collisions and making way ----
inline constexpr Fixed kOvertakeAngle = 23 * 4096;
inline constexpr int32_t kMakeWayRing = 1;

// ---- walking: effects while moving ----
inline constexpr int32_t kEffectTicksMoving = 2;
inline constexpr int32_t kRandomStartReserve = 200;
inline constexpr int32_t kEffectTicksInWater = 20;

// ---- walking: the turn limit of an order ----
inline constexpr int32_t kMaxWalkTurnMin = 1;
inline constexpr int32_t kMaxWalkTurnMax = 180;

// ---- walking: orders ----
inline constexpr int32_t kToleranceDefault = 5;
inline constexpr int32_t kToleranceMax = 180;
inline constexpr Fixed kBuildingRadiusMin = 256;  // 0.0625 cells
inline constexpr Fixed kTrainRadius = 2 * 4096;

// ---- walking: projected positions ----
inline constexpr Fixed kShift = 1024;  // a quarter cell

// ---- walking: pursuit ----
inline constexpr int32_t kUpdateTicks = 10;
inline constexpr Fixed kStubbornDistance = 3 * 4096;
inline constexpr int32_t kStubbornWaits = 4;

// ---- walking: steps ----
// How far around the first contact point the exact contact distance is looked for (raw units):
// the table-based length skips single values along one axis.
inline constexpr Fixed kWalkContactSearch = 3;

// ---- walking: the trajectory ----
inline constexpr int32_t kTrappedRetries = 2;
// Half a cell: the coarse search's step length.
inline constexpr Fixed kCoarseStep = 2048;

// ---- walking: waiting ----
inline constexpr int32_t kWaitUnitTicks = 7;
inline constexpr int32_t kPatienceTicks = 23;
inline constexpr int32_t kFirstPatience = 22;
inline constexpr int32_t kFindToRepeatTicks = 23;
inline constexpr int32_t kSurroundedCheckTicks = 17;

} // namespace walk_tuning
