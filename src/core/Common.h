// Constants that every source file of the game sees.
#pragma once

#include "core/Fixed.h"
#include "core/Point2D.h"

// Single-precision pi (3.1415927f) in Fixed.
inline constexpr Fixed FIXED_PI = 12867;

inline const CPoint2D ZERO_POINT(0, 0);

inline constexpr Fixed FIXED_MINUS_200 = -819200;
inline constexpr Fixed FIXED_ONE = 4096;
inline constexpr Fixed FIXED_HALF = FIXED_ONE >> 1;
inline constexpr Fixed FIXED_QUARTER = FIXED_HALF >> 1;

// 1.0 as read by the sector grid and its users; the same as FIXED_ONE.
inline constexpr Fixed FIXED_UNIT = FIXED_ONE;

// Player colours by colour id: red, green, blue, 0. Ids 8 and up are white.
inline constexpr int PLAYER_COLOR_COUNT = 14;
inline constexpr float PLAYER_COLORS[PLAYER_COLOR_COUNT][4] = {
    {1.0f, 0.805f, 0.081f, 0.0f},
    {0.0f, 0.451f, 0.902f, 0.0f},
    {0.09f, 0.655f, 0.063f, 0.0f},
    {0.769f, 0.094f, 0.0f, 0.0f},
    {0.51f, 0.004f, 0.847f, 0.0f},
    {0.725f, 0.0f, 0.4f, 0.0f},
    {1.0f, 0.623f, 0.078f, 0.0f},
    {0.0f, 0.659f, 0.659f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
};
