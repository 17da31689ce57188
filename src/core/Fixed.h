// Fixed: the deterministic number of the game logic.
//
// A signed 20.12 fixed-point value (4096 = 1.0) held in a plain int32_t, so
// that it travels unchanged in message words and saved ints. Every operation
// wraps modulo 2^32 and nothing saturates; sine, arctangent, lengths and
// square roots come from constant tables, so every machine of a lockstep game
// computes the same bits. Angles are Fixed degrees.
#pragma once

#include <cstdint>

using Fixed = int32_t;

inline constexpr Fixed FIXED_DEGREES_90 = 90 * 4096;
inline constexpr Fixed FIXED_DEGREES_180 = 180 * 4096;
inline constexpr Fixed FIXED_DEGREES_360 = 360 * 4096;

// Wrapping helpers: the game's sums and differences of Fixed values are
// defined modulo 2^32; going through unsigned keeps that explicit.
constexpr int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// The one place where a wide sum stops at the int32_t limits instead of wrapping
// (values of objects, not positions).
constexpr int32_t SaturateToInt32(int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// n * 4096, wrapping: exact for -524288..524287 only.
constexpr Fixed IntToFixed(int n)
{
    return static_cast<Fixed>(static_cast<uint32_t>(n) << 12);
}

// n * 1024 (22.10 scale), wrapping.
constexpr int32_t IntToFixed10(int n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(n) << 10);
}

// Rounds toward minus infinity: -1 (= -1/4096) gives -1.
constexpr int FixedToInt(Fixed a)
{
    return a >> 12;
}

// f * 4096 truncated toward zero. NaN and values outside the 32-bit range
// give INT32_MIN, the same on every machine.
Fixed FloatToFixed(float f);

// Inline: every moved object converts its position for drawing.
inline float FixedToFloat(Fixed a)
{
    return static_cast<float>(a / 4096.0);
}

// (a * b) >> 12 with a 64-bit product; the shift rounds toward minus infinity.
constexpr Fixed FixedMul(Fixed a, Fixed b)
{
    return static_cast<Fixed>((static_cast<int64_t>(a) * b) >> 12);
}

// (a << 12) / b with a 64-bit dividend, truncating toward zero; b = 0 divides by 1.
constexpr Fixed FixedDiv(Fixed a, Fixed b)
{
    const int64_t divisor = (b == 0) ? 1 : b;
    return static_cast<Fixed>(static_cast<int64_t>(a) * 4096 / divisor);
}

inline Fixed& FixedMulAssign(Fixed& a, Fixed b)
{
    a = FixedMul(a, b);
    return a;
}

inline Fixed& FixedDivAssign(Fixed& a, Fixed b)
{
    a = FixedDiv(a, b);
    return a;
}

// Square root of a plain integer n >= 0 as Fixed; negative n gives 0.
Fixed FixedSqrtOfInt(int n);

// Wraps an angle in degrees into [-180, 180); exactly 180 becomes -180.
Fixed FixedNormalizeAngleOutside(Fixed a);
// The one value in [-180, 180) congruent to a modulo 360 degrees. Most angles asked already
// are: that case is inline.
inline Fixed FixedNormalizeAngle(Fixed a)
{
    return a >= -FIXED_DEGREES_180 && a < FIXED_DEGREES_180 ? a : FixedNormalizeAngleOutside(a);
}

// Table sine of an angle in degrees, 1/8 degree steps, no interpolation.
Fixed FixedSin(Fixed a);
Fixed FixedCos(Fixed a);

// Direction of (x, y) in degrees, in [-180, 180): 0 along +x, positive
// angles turn toward +y. (0, 0) gives 0.
Fixed FixedAtan2(Fixed y, Fixed x);

// sqrt(x^2 + z^2).
Fixed FixedLength2D(Fixed x, Fixed z);

// Radians (single precision) to Fixed degrees in [-180, 180).
Fixed RadToFixedDegrees(float r);
