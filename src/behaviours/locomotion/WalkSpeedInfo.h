#pragma once
// The walker's speed record is the step helpers' CSpeedInfo; these are the limits the walk
// reads by name.
#include "path/SpeedInfo.h"

inline constexpr Fixed WALK_SPEED_MIN = CSpeedInfo::SPEED_FLOOR; // raw: lowest cruising speed, crawl speed
inline constexpr Fixed WALK_TURN_MIN = 1;                        // raw: 1/4096 degree per tick
inline constexpr Fixed WALK_TURN_MAX = 180 * 4096;

using CWalkSpeedInfo = CSpeedInfo;
