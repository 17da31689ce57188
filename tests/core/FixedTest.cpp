/*
 * Pins down the bit-exact results of fixed-point arithmetic with 12 fraction bits, where 4096
 * stands for 1.0 and angles are degrees in the same format. The cases go from conversions through
 * products and quotients to the table-based sine, arctangent, length and square root. Wrapping,
 * truncation and the missing interpolation are expected results here, so a more accurate
 * implementation would fail. Most cases are rows of label, actual and expected value handed to one
 * checking helper.
 */
#include <gtest/gtest.h>

#include "support/FixedDegrees.h"

#include <climits>
#include <cstdint>

#include "core/Fixed.h"
#include "core/FixedTables.h"

namespace {

struct IntCase {
    const char* what;
    int32_t actual;
    int32_t expected;
};

// The calls under test run while the braced list is being built, before this function is entered.
// A mismatch does not stop the loop, so one run reports all wrong rows.
void ExpectAll(std::initializer_list<IntCase> cases)
{
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

// The two directions round differently: FixedToInt rounds down, so -1 gives -1, while FloatToFixed
// cuts toward zero, so -0.00001 gives 0. IntToFixed keeps the low 32 bits: 524288 * 4096 is 2^31
// and becomes INT32_MIN. The float 524287.9 is really 524287.90625, the nearest multiple of 1/32,
// which gives 2147483264.
TEST(FixedConversion, IntegerAndFloatConversions)
{
    ExpectAll({
        {"IntToFixed(1)", IntToFixed(1), 4096},
        {"IntToFixed(-1)", IntToFixed(-1), -4096},
        {"IntToFixed(524287)", IntToFixed(524287), 2147479552},
        {"IntToFixed(524288) wraps", IntToFixed(524288), INT32_MIN},
        {"IntToFixed(-524288)", IntToFixed(-524288), INT32_MIN},
        {"IntToFixed(0x01234567) keeps the low bits", IntToFixed(0x01234567), 0x34567000},
        {"IntToFixed10(3)", IntToFixed10(3), 3072},
        {"IntToFixed10(-1)", IntToFixed10(-1), -1024},
        {"FixedToInt(-1) rounds down", FixedToInt(-1), -1},
        {"FixedToInt(4095)", FixedToInt(4095), 0},
        {"FixedToInt(-4096)", FixedToInt(-4096), -1},
        {"FixedToInt(-4097)", FixedToInt(-4097), -2},
        {"FixedToInt(INT32_MIN)", FixedToInt(INT32_MIN), -524288},
        {"FloatToFixed(-0.5)", FloatToFixed(-0.5f), -2048},
        {"FloatToFixed(0.00001)", FloatToFixed(0.00001f), 0},
        {"FloatToFixed(-0.00001) truncates toward zero", FloatToFixed(-0.00001f), 0},
        {"FloatToFixed(1.5)", FloatToFixed(1.5f), 6144},
        {"FloatToFixed(-1.9999)", FloatToFixed(-1.9999f), -8191},
        {"FloatToFixed(524287.9)", FloatToFixed(524287.9f), 2147483264},
        {"FloatToFixed(single pi)", FloatToFixed(3.1415927f), 12867},
    });
    EXPECT_EQ(FixedToFloat(6144), 1.5f);
    EXPECT_EQ(FixedToFloat(-2048), -0.5f);
    EXPECT_EQ(FixedToFloat(1), 1.0f / 4096.0f);
}

// C++ leaves the conversion of an out-of-range float or a NaN to an integer undefined, so one
// fixed answer, INT32_MIN, is required for overflow in both directions, infinity and NaN.
TEST(FixedConversion, OutOfRangeFloatsGiveTheSameValueEverywhere)
{
    EXPECT_EQ(FloatToFixed(524288.0f), INT32_MIN);
    EXPECT_EQ(FloatToFixed(-524288.0f), INT32_MIN);  // exactly representable
    EXPECT_EQ(FloatToFixed(-600000.0f), INT32_MIN);
    EXPECT_EQ(FloatToFixed(1e30f), INT32_MIN);
    EXPECT_EQ(FloatToFixed(__builtin_inff()), INT32_MIN);
    EXPECT_EQ(FloatToFixed(__builtin_nanf("")), INT32_MIN);
}

// Products are formed in full and then shifted right by 12, so -1 * 1 becomes -1, not 0. Quotients
// are (a << 12) / b cut toward zero: -3 over 8192 is -12288 / 8192 = -1. A zero divisor counts as
// the raw value 1, which turns 1.0 into 4096 << 12 = 16777216. Results too large for 32 bits keep
// their low bits.
TEST(FixedArithmetic, ProductsAndQuotients)
{
    ExpectAll({
        {"FixedMul(-1, 1) shifts arithmetically", FixedMul(-1, 1), -1},
        {"FixedMul(2.0, 1.5)", FixedMul(8192, 6144), 12288},
        {"FixedMul(-2.0, 1.5)", FixedMul(-8192, 6144), -12288},
        {"FixedMul(1, 1)", FixedMul(1, 1), 0},
        {"FixedMul(1000.0, 1000.0) keeps the low 32 bits", FixedMul(IntToFixed(1000), IntToFixed(1000)),
         static_cast<int32_t>(0xF4240000u)},
        {"FixedMul(INT32_MIN, INT32_MIN)", FixedMul(INT32_MIN, INT32_MIN), 0},
        {"FixedDiv(1.0, 0) divides by 1", FixedDiv(4096, 0), 16777216},
        {"FixedDiv(1.0, 2.0)", FixedDiv(4096, 8192), 2048},
        {"FixedDiv(-1.0, 2.0)", FixedDiv(-4096, 8192), -2048},
        {"FixedDiv(1, 3.0)", FixedDiv(1, 3 * 4096), 0},
        {"FixedDiv(-1, 2.0) truncates toward zero", FixedDiv(-1, 8192), 0},
        {"FixedDiv(-3, 2.0)", FixedDiv(-3, 8192), -1},
        {"FixedDiv(1.0, 3.0)", FixedDiv(4096, 3 * 4096), 1365},
        {"FixedDiv(INT32_MIN, -1) keeps the low 32 bits", FixedDiv(INT32_MIN, -1), 0},
        {"FixedDiv(600000, 1) = 600000 << 12 wrapped", FixedDiv(600000, 1), IntToFixed(600000)},
    });

    Fixed a = 8192;
    // The assigning forms must return the operand itself, not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(&FixedMulAssign(a, 6144), &a);
    EXPECT_EQ(a, 12288);
    EXPECT_EQ(&FixedDivAssign(a, 0), &a);
    EXPECT_EQ(a, 12288 * 4096);
}

// The definition of angle normalisation, step by step.
Fixed NormalizeByLoop(Fixed a)
{
    int64_t v = a;
    while (v < -Deg(180))
        v += Deg(360);
    // The upper bound is excluded: 540 degrees goes to 180 and then once more to -180.
    while (v >= Deg(180))
        v -= Deg(360);
    return static_cast<Fixed>(v);
}

TEST(FixedAngle, NormalisesIntoMinus180To180)
{
    ExpectAll({
        {"180", FixedNormalizeAngle(Deg(180)), Deg(-180)},
        {"540", FixedNormalizeAngle(Deg(540)), Deg(-180)},
        {"-180", FixedNormalizeAngle(Deg(-180)), Deg(-180)},
        {"-181", FixedNormalizeAngle(Deg(-181)), Deg(179)},
        {"180 - 1/4096", FixedNormalizeAngle(Deg(180) - 1), Deg(180) - 1},
        {"-180 - 1/4096", FixedNormalizeAngle(Deg(-180) - 1), Deg(180) - 1},
        {"720", FixedNormalizeAngle(Deg(720)), 0},
        {"-45", FixedNormalizeAngle(Deg(-45)), Deg(-45)},
    });
    // Values many turns away from the target range. INT32_MIN is -524288 degrees, which after 1456
    // added turns ends at -128.
    for (Fixed a : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 5000, -Deg(100000), Deg(123457) + 17}) {
        SCOPED_TRACE(testing::Message() << a);
        EXPECT_EQ(FixedNormalizeAngle(a), NormalizeByLoop(a)) << a;
    }
}

// Table entries are 1/8 degree apart, which is 512 units. The angle is rounded down to a step
// before the second quadrant is mirrored, so the results around 90 degrees are not symmetric: 90 -
// 1/4096 falls to step 719, while 90 + 1/4096 falls to step 720 and mirrors to 1440 - 720 = 720.
// Rounding down also sends -1 to step -1 and so to entry 1 negated, whereas 511 still uses entry
// 0.
TEST(FixedAngle, SineAndCosineFromTheTable)
{
    ExpectAll({
        {"sin 0", FixedSin(0), 0},
        {"sin 90", FixedSin(Deg(90)), 4096},
        {"sin -90", FixedSin(Deg(-90)), -4096},
        {"sin -180", FixedSin(Deg(-180)), 0},
        {"sin 180", FixedSin(Deg(180)), 0},
        {"sin 30", FixedSin(Deg(30)), 2048},
        {"sin 150", FixedSin(Deg(150)), 2048},
        {"sin -30", FixedSin(Deg(-30)), -2048},
        {"sin -150", FixedSin(Deg(-150)), -2048},
        {"sin 270", FixedSin(Deg(270)), -4096},
        {"sin -1/4096 uses entry 1", FixedSin(-1), -g_FixedSinTable[1]},
        {"sin of a tiny angle is entry 0", FixedSin(511), 0},
        {"sin of 1/8 degree", FixedSin(512), g_FixedSinTable[1]},
        {"sin 90 - 1/4096 has no interpolation", FixedSin(Deg(90) - 1), g_FixedSinTable[719]},
        {"sin 90 + 1/4096", FixedSin(Deg(90) + 1), g_FixedSinTable[720]},
        {"sin 179.9", FixedSin(Deg(180) - 1), g_FixedSinTable[1]},
        {"cos 0", FixedCos(0), 4096},
        {"cos 90", FixedCos(Deg(90)), 0},
        {"cos 180", FixedCos(Deg(180)), -4096},
        {"cos -90", FixedCos(Deg(-90)), 0},
        {"cos 60", FixedCos(Deg(60)), 2048},
        {"cos INT32_MAX wraps", FixedCos(INT32_MAX), FixedSin(INT32_MIN + Deg(90) - 1)},
    });
    EXPECT_EQ(g_FixedSinTable[1], 9);
}

// The ratio of the shorter to the longer side picks the table entry, and it is formed with a
// truncated reciprocal. For (5, 5) that is 16777216 / 5 = 3355443, times 5 is 16777215, and
// shifted by 12 it gives index 4095 instead of 4096, hence 184291 and not 45 degrees. When the
// first argument is the longer one, the entry is subtracted from 90 degrees. The negative x axis
// gives -180, in line with the range of normalised angles.
TEST(FixedAngle, ArctangentByQuadrant)
{
    ExpectAll({
        {"atan2(0, 0)", FixedAtan2(0, 0), 0},
        {"atan2(1.0, 1.0)", FixedAtan2(4096, 4096), Deg(45)},
        {"atan2(5, 5) loses a step", FixedAtan2(5, 5), 184291},
        {"atan2(0, -5)", FixedAtan2(0, -5), Deg(-180)},
        {"atan2(0, -1)", FixedAtan2(0, -1), Deg(-180)},
        {"atan2(1, 0)", FixedAtan2(1, 0), Deg(90)},
        {"atan2(-1, 0)", FixedAtan2(-1, 0), Deg(-90)},
        {"atan2(0, 1)", FixedAtan2(0, 1), 0},
        {"atan2(1.0, -1.0)", FixedAtan2(4096, -4096), Deg(135)},
        {"atan2(-1.0, -1.0)", FixedAtan2(-4096, -4096), Deg(-135)},
        {"atan2(-1.0, 1.0)", FixedAtan2(-4096, 4096), Deg(-45)},
        {"atan2(1.0, 2.0)", FixedAtan2(4096, 8192), g_FixedAtanTable[2048]},
        {"atan2(2.0, 1.0) swaps", FixedAtan2(8192, 4096), Deg(90) - g_FixedAtanTable[2048]},
        {"atan2(1, 3)", FixedAtan2(1, 3), g_FixedAtanTable[(1 * (16777216 / 3)) >> 12]},
        {"atan2(INT32_MIN, 0)", FixedAtan2(INT32_MIN, 0), Deg(-90)},
        {"atan2(0, INT32_MIN)", FixedAtan2(0, INT32_MIN), Deg(-180)},
        {"atan2(INT32_MIN, INT32_MIN)", FixedAtan2(INT32_MIN, INT32_MIN), Deg(-135)},
    });
    EXPECT_EQ(g_FixedAtanTable[4095], 184291);
}

// The length is the longer side times a table entry chosen by the ratio of the sides. For (3.0,
// 4.0) the ratio 0.75 selects entry 3072, which is 5120, and 5120 * 16384 >> 12 = 20480. With both
// sides below 4096 the entry is divided by the reciprocal of the longer side instead: for (3, 4)
// that reciprocal is 16777216 / 4 = 4194304, and (5120 << 12) / 4194304 = 5.
TEST(FixedLength, LengthOfAVector)
{
    ExpectAll({
        {"(3.0, 4.0)", FixedLength2D(3 * 4096, 4 * 4096), 20480},
        {"(-3.0, -4.0)", FixedLength2D(-3 * 4096, -4 * 4096), 20480},
        {"(0, 0)", FixedLength2D(0, 0), 0},
        {"(3, 4) small branch", FixedLength2D(3, 4), 5},
        {"(0, -2.0)", FixedLength2D(0, -8192), 8192},
        {"(1.0, 1.0)", FixedLength2D(4096, 4096), 5792},
        {"(1, 1)", FixedLength2D(1, 1), FixedDiv(g_FixedLengthTable[4096], 16777216)},
        {"(4095, 0) small branch", FixedLength2D(4095, 0), 4095},
        {"(4096, 4095) large branch", FixedLength2D(4096, 4095), FixedMul(g_FixedLengthTable[4095], 4096)},
        {"(100.0, 1)", FixedLength2D(IntToFixed(100), 1), IntToFixed(100)},
        // The 32-bit product wraps, so the result is the longer side.
        {"(INT32_MAX, INT32_MAX) saturates", FixedLength2D(INT32_MAX, INT32_MAX), INT32_MAX},
        {"(INT32_MAX, -INT32_MAX) saturates", FixedLength2D(INT32_MAX, -INT32_MAX), INT32_MAX},
        {"(1.5 * 2^30, 1.5 * 2^30) saturates", FixedLength2D(3 << 29, 3 << 29), 3 << 29},
        {"(2^30, 2^30) fits", FixedLength2D(1 << 30, 1 << 30), FixedMul(g_FixedLengthTable[4096], 1 << 30)},
        {"(2^29, 2^29) fits", FixedLength2D(1 << 29, 1 << 29), FixedMul(g_FixedLengthTable[4096], 1 << 29)},
        {"(INT32_MIN, 0) largest length", FixedLength2D(INT32_MIN, 0), INT32_MAX},
    });
}

// Small arguments come straight from the table; larger ones are split by the factor 512 and the
// two roots multiplied. For 1024 this is 92681 * 5792 >> 12 = 131056, a little under the exact
// 131072, because both factors and the product are cut. 1 << 30 needs the split repeatedly.
// Negative input gives 0.
TEST(FixedSqrt, SquareRootOfInteger)
{
    ExpectAll({
        {"0", FixedSqrtOfInt(0), 0},
        {"1", FixedSqrtOfInt(1), 4096},
        {"4", FixedSqrtOfInt(4), 8192},
        {"2", FixedSqrtOfInt(2), 5792},
        {"511", FixedSqrtOfInt(511), g_FixedSqrtTable[511]},
        {"512", FixedSqrtOfInt(512), 92681},
        // Table entry 1000 is floor(sqrt(1000) * 4096) = 129526.
        {"1000", FixedSqrtOfInt(1000), 129526},
        {"1024 = 512 * 2", FixedSqrtOfInt(1024), 131056},
        {"1 << 30", FixedSqrtOfInt(1 << 30), FixedMul(g_FixedSqrtTable[512], FixedSqrtOfInt((1 << 30) / 512))},
        {"negative", FixedSqrtOfInt(-5), 0},
    });
    // Large arguments stay within a few thousandths of the true root.
    for (int n : {100000, 1000000, 65536 * 4, 2147483647}) {
        SCOPED_TRACE(testing::Message() << n);
        const double root = __builtin_sqrt(static_cast<double>(n)) * 4096.0;
        // The bound is relative, 0.2 percent of the root, since the error of the factors scales
        // with the result.
        EXPECT_NEAR(FixedSqrtOfInt(n), root, root * 0.002) << n;
    }
}

// Results are normalised too, so pi and -pi both give -180 degrees and a full turn gives 0. One
// radian is 57.29578 * 4096 = 234683.5, cut to 234683.
TEST(FixedAngle, RadiansToDegrees)
{
    ExpectAll({
        {"pi", RadToFixedDegrees(3.1415927f), Deg(-180)},
        {"-pi", RadToFixedDegrees(-3.1415927f), Deg(-180)},
        {"pi/2", RadToFixedDegrees(1.5707964f), Deg(90)},
        {"-pi/4", RadToFixedDegrees(-0.7853982f), Deg(-45)},
        {"1", RadToFixedDegrees(1.0f), 234683},
        {"2 pi", RadToFixedDegrees(6.2831855f), 0},
        {"0", RadToFixedDegrees(0.0f), 0},
    });
}

}  // namespace
