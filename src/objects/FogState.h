#pragma once
// EFogState: what a player knows of a map cell. The states in use are 0, 1, 3 and 7: a cell
// in sight is discovered as well, a cleared-up cell is both.
#include <cstdint>

inline constexpr int32_t FOG_DISCOVERED = 1;
inline constexpr int32_t FOG_VISIBLE = 2;
inline constexpr int32_t FOG_CLEAREDUP = 4;
inline constexpr int32_t FOG_STATE_VISIBLE = FOG_DISCOVERED | FOG_VISIBLE;
inline constexpr int32_t FOG_STATE_CLEAREDUP = FOG_DISCOVERED | FOG_VISIBLE | FOG_CLEAREDUP;

// Flags of a temporary view: which grids it stamps.
inline constexpr int32_t FOG_VIEW_DISCOVER = 1;
inline constexpr int32_t FOG_VIEW_VISIBLE = 2;
inline constexpr int32_t FOG_VIEW_CLEAREDUP = 4;

// Fog cycle states (m_FogHandlesProcessed); a positive value counts the objects done.
inline constexpr int32_t FOG_CYCLE_FINISHED = -1;
inline constexpr int32_t FOG_CYCLE_DISPLAY_DUE = -2;
inline constexpr int32_t FOG_CYCLE_NEW = 0;

// Sight stamp: a disc in a 61 x 61 bit grid.
inline constexpr int32_t FOG_SIGHT_MASK_SIZE = 61;
