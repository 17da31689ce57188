#include "core/Fixed.h"

#include "core/FixedTables.h"

namespace {

// Both magnitudes as 64-bit values, so that |INT32_MIN| does not overflow.
int64_t Magnitude(Fixed a)
{
    return a < 0 ? -static_cast<int64_t>(a) : static_cast<int64_t>(a);
}

// small/large as a table index 0..4096. Large magnitudes divide directly;
// small ones go through the reciprocal 2^24 / large, which loses a step at
// the top (5/5 gives 4095), and the game's values depend on exactly that.
int64_t RatioIndex(int64_t small, int64_t large, int64_t* reciprocal)
{
    if (large >= 4096) {
        *reciprocal = 0;
        return (small << 12) / large;
    }
    *reciprocal = (int64_t{1} << 24) / large;
    return (small * *reciprocal) >> 12;
}

}  // namespace

Fixed FloatToFixed(float f)
{
    const double scaled = static_cast<double>(f) * 4096.0;
    // Converting an out-of-range float is undefined; pin it to the value an
    // x86 conversion gives so every build agrees.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0))
        return INT32_MIN;
    return static_cast<Fixed>(scaled);
}

Fixed FixedSqrtOfInt(int n)
{
    if (n < 0)
        return 0;
    if (n < 512)
        return g_FixedSqrtTable[n];
    // n = c * q with q in 512..1023, so sqrt(n) ~ sqrt(q) * sqrt(c).
    const int c = n / 512;
    const int q = n / c;
    return FixedMul(g_FixedSqrtTable[q], FixedSqrtOfInt(c));
}

Fixed FixedNormalizeAngleOutside(Fixed a)
{
    // The same result as adding or subtracting 360 until it fits.
    int64_t shifted = (static_cast<int64_t>(a) + FIXED_DEGREES_180) % FIXED_DEGREES_360;
    if (shifted < 0)
        shifted += FIXED_DEGREES_360;
    return static_cast<Fixed>(shifted - FIXED_DEGREES_180);
}

Fixed FixedSin(Fixed a)
{
    a = FixedNormalizeAngle(a);
    int index = a >> 9;  // 1/8 degree steps, rounded toward minus infinity
    if (index < 0)
        index = -index;
    if (a > 0)
        return a > FIXED_DEGREES_90 ? g_FixedSinTable[1440 - index] : g_FixedSinTable[index];
    return a > -FIXED_DEGREES_90 ? -g_FixedSinTable[index] : -g_FixedSinTable[1440 - index];
}

Fixed FixedCos(Fixed a)
{
    return FixedSin(WrapAdd(a, FIXED_DEGREES_90));
}

Fixed FixedAtan2(Fixed y, Fixed x)
{
    if (x == 0 && y == 0)
        return 0;
    const int64_t my = Magnitude(y);
    const int64_t mx = Magnitude(x);
    const bool swapped = my > mx;
    const int64_t small = swapped ? mx : my;
    const int64_t large = swapped ? my : mx;

    int64_t reciprocal;
    Fixed t = g_FixedAtanTable[RatioIndex(small, large, &reciprocal)];
    if (swapped)
        t = FIXED_DEGREES_90 - t;
    if (x < 0)
        t = FIXED_DEGREES_180 - t;
    if (y < 0)
        t = -t;
    return FixedNormalizeAngle(t);
}

Fixed FixedLength2D(Fixed x, Fixed z)
{
    const int64_t mx = Magnitude(x);
    const int64_t mz = Magnitude(z);
    const int64_t large = mx > mz ? mx : mz;
    const int64_t small = mx > mz ? mz : mx;
    if (large == 0)
        return 0;

    int64_t reciprocal;
    const Fixed factor = g_FixedLengthTable[RatioIndex(small, large, &reciprocal)];
    if (large >= 4096) {
        // factor * large / 4096 in the game's 32-bit arithmetic; a product that wraps comes out
        // below the longer side and is raised to it, so long vectors saturate there.
        const Fixed wrapped = FixedMul(factor, static_cast<Fixed>(large));
        int64_t length = wrapped < large ? large : wrapped;
        // Only |INT32_MIN| itself does not fit.
        if (length > INT32_MAX)
            length = INT32_MAX;
        return static_cast<Fixed>(length);
    }
    // Short vectors: no lower bound here.
    return FixedDiv(factor, static_cast<Fixed>(reciprocal));
}

Fixed RadToFixedDegrees(float r)
{
    const float degrees = r * 57.29578f;
    return FixedNormalizeAngle(FloatToFixed(degrees));
}
