#pragma once
// Whole degrees as Fixed angles, for readable test tables.
#include "core/Fixed.h"

constexpr Fixed Deg(int degrees)
{
    return degrees * 4096;
}
