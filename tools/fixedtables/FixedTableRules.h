// Exact construction of the Fixed lookup tables.
//
// Everything here is integer arithmetic (128-bit intermediates, 60 fraction
// bits for the transcendental series), so the tables come out bit-identical
// on every compiler and machine. The generator writes them once into
// src/core/FixedTables.cpp; the unit tests rebuild them with this same code
// and compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixedtables {

__extension__ typedef __int128 Int128;

inline constexpr int kSqrtEntries = 1024;
inline constexpr int kSinEntries = 721;
inline constexpr int kAtanEntries = 4097;
inline constexpr int kLengthEntries = 4097;

// Fraction bits of the series arithmetic. Products of two such values stay
// below 2^127 because every operand is below 2^63.
inline constexpr int kFracBits = 60;
inline constexpr Int128 kOne = static_cast<Int128>(1) << kFracBits;

// A rounded value must lie at least this far (as a fraction of one unit) from
// its rounding boundary; the series are accurate to about 1e-13, so a value
// inside the margin would be too close to call and the generator refuses it.
inline constexpr Int128 kMargin = kOne / 1000000000;  // 1e-9

inline uint64_t IntegerSqrt(uint64_t n)
{
    // Newton's iteration from above; exact floor for every 64-bit n.
    if (n < 2)
        return n;
    uint64_t x = n;
    uint64_t y = n / 2 + n % 2;
    while (y < x) {
        x = y;
        y = (x + n / x) / 2;
    }
    return x;
}

inline Int128 MulFrac(Int128 a, Int128 b)
{
    return (a * b) >> kFracBits;
}

// arctan(1/m) * 2^120 by its alternating series; only divisions, so nothing
// overflows at this scale.
inline Int128 ArctanInverseScaled120(int m)
{
    const Int128 m2 = static_cast<Int128>(m) * m;
    Int128 power = (static_cast<Int128>(1) << 120) / m;
    Int128 sum = 0;
    for (int k = 0; power != 0; ++k) {
        const Int128 term = power / (2 * k + 1);
        sum += (k % 2 == 0) ? term : -term;
        power /= m2;
    }
    return sum;
}

// pi * 2^120 by Machin's formula.
inline Int128 PiScaled120()
{
    return 16 * ArctanInverseScaled120(5) - 4 * ArctanInverseScaled120(239);
}

inline Int128 PiScaled()
{
    return PiScaled120() >> (120 - kFracBits);
}

// sin(theta) for 0 <= theta <= pi/2, theta and result with kFracBits bits.
inline Int128 SinScaled(Int128 theta)
{
    const Int128 theta2 = MulFrac(theta, theta);
    Int128 term = theta;
    Int128 sum = theta;
    for (int k = 1; term != 0; ++k) {
        term = MulFrac(term, theta2) / ((2 * k) * (2 * k + 1));
        sum += (k % 2 == 1) ? -term : term;
    }
    return sum;
}

// atan(x) for 0 <= x <= 1 through Euler's series
//   atan(x) = sum_n (2n)!! / (2n+1)!! * x^(2n+1) / (1+x^2)^(n+1),
// whose ratio x^2/(1+x^2) <= 1/2 converges fast over the whole range.
inline Int128 AtanScaled(Int128 x)
{
    const Int128 onePlusX2 = kOne + MulFrac(x, x);
    const Int128 ratio = (x * x) / onePlusX2;
    Int128 term = (x << kFracBits) / onePlusX2;
    Int128 sum = term;
    for (int n = 1; term != 0; ++n) {
        term = MulFrac(term, ratio) * (2 * n) / (2 * n + 1);
        sum += term;
    }
    return sum;
}

// Distance of a kFracBits value from the nearest point of the grid
// boundaries + k (boundary = 0 for floor, kOne/2 for nearest).
inline bool TooClose(Int128 value, Int128 boundary)
{
    Int128 frac = (value - boundary) & (kOne - 1);
    return frac < kMargin || kOne - frac < kMargin;
}

struct Tables {
    std::vector<int32_t> sqrtTable;
    std::vector<int32_t> sinTable;
    std::vector<int32_t> atanTable;
    std::vector<int32_t> lengthTable;
};

// Builds all four tables. Returns false (with a reason) only when a value lies
// too close to a rounding boundary to be decided by the series.
inline bool BuildTables(Tables& out, std::string& error)
{
    out = Tables{};

    // entry i = floor(sqrt(i) * 4096) = isqrt(i * 4096^2)
    for (int i = 0; i < kSqrtEntries; ++i)
        out.sqrtTable.push_back(static_cast<int32_t>(IntegerSqrt(static_cast<uint64_t>(i) << 24)));

    // entry i = floor(sqrt(1 + (i/4096)^2) * 4096) = isqrt(4096^2 + i^2)
    for (int i = 0; i < kLengthEntries; ++i)
        out.lengthTable.push_back(
            static_cast<int32_t>(IntegerSqrt((uint64_t{1} << 24) + static_cast<uint64_t>(i) * i)));

    const Int128 pi120 = PiScaled120();
    const Int128 pi = PiScaled();

    // entry i = nearest integer to sin(i/8 degree) * 4096, i/8 degree = i*pi/1440
    for (int i = 0; i < kSinEntries; ++i) {
        const Int128 theta = ((pi120 / 1440) * i) >> (120 - kFracBits);
        const Int128 value = SinScaled(theta) * 4096;
        // Exact results (0, 30 and 90 degrees) are integers, far from .5.
        if (TooClose(value, kOne / 2)) {
            error = "sine entry " + std::to_string(i) + " lies too close to a rounding boundary";
            return false;
        }
        out.sinTable.push_back(static_cast<int32_t>((value + kOne / 2) >> kFracBits));
    }

    // entry i = floor(atan(i/4096) in degrees * 4096) = floor(atan(i/4096) * 737280 / pi)
    for (int i = 0; i < kAtanEntries; ++i) {
        // atan of a rational is a rational multiple of pi only at 0 and 1,
        // so these two are the only exact integers and are set directly.
        if (i == 0) {
            out.atanTable.push_back(0);
            continue;
        }
        if (i == 4096) {
            out.atanTable.push_back(45 * 4096);
            continue;
        }
        const Int128 angle = AtanScaled(static_cast<Int128>(i) << (kFracBits - 12));
        const Int128 numerator = angle * 737280;  // still kFracBits fraction bits
        const Int128 whole = numerator / pi;
        const Int128 rest = numerator % pi;
        const Int128 value = (whole << kFracBits) + (rest << kFracBits) / pi;
        if (TooClose(value, 0)) {
            error = "arctangent entry " + std::to_string(i) + " lies too close to a rounding boundary";
            return false;
        }
        out.atanTable.push_back(static_cast<int32_t>(value >> kFracBits));
    }
    return true;
}

}  // namespace fixedtables
