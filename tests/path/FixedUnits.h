#pragma once
// Fixed-point lengths written as whole cells in the path tests.
#include "core/Fixed.h"

constexpr Fixed F(int n) { return IntToFixed(n); }
inline constexpr Fixed ONE = 4096;
