// Lookup tables of the Fixed arithmetic. Constant data written by
// tools/fixedtables, identical on every machine; never computed at run time.
#pragma once

#include <cstdint>

// entry i = floor(sqrt(i) * 4096)
inline constexpr int FIXED_SQRT_TABLE_SIZE = 1024;
// entry i = nearest integer to sin(i/8 degree) * 4096, 0..90 degrees
inline constexpr int FIXED_SIN_TABLE_SIZE = 721;
// entry i = floor(atan(i/4096) in degrees * 4096)
inline constexpr int FIXED_ATAN_TABLE_SIZE = 4097;
// entry i = floor(sqrt(1 + (i/4096)^2) * 4096)
inline constexpr int FIXED_LENGTH_TABLE_SIZE = 4097;

extern const int32_t g_FixedSqrtTable[FIXED_SQRT_TABLE_SIZE];
extern const int32_t g_FixedSinTable[FIXED_SIN_TABLE_SIZE];
extern const int32_t g_FixedAtanTable[FIXED_ATAN_TABLE_SIZE];
extern const int32_t g_FixedLengthTable[FIXED_LENGTH_TABLE_SIZE];
