/*
 * Checks the arithmetic of ground points, space points and oriented points in fixed point, where
 * 4096 stands for one. Results are compared exactly, so rounding direction, 32-bit wrapping and
 * the choice at a tie are all part of what is pinned. The world cell sizes are shared state that
 * SetFromWorld reads, so the tests that change them run in a fixture that puts them back.
 */
#include <gtest/gtest.h>

#include "support/FixedDegrees.h"

#include <climits>

#include "core/Common.h"
#include "core/OrientedPoint.h"
#include "core/Point2D.h"
#include "core/Point3D.h"
#include "core/WorldCellSizes.h"

namespace {

TEST(Point2D, ArithmeticWrapsComponentwise)
{
    CPoint2D a(IntToFixed(3), IntToFixed(-2));
    const CPoint2D b(IntToFixed(1), IntToFixed(5));
    EXPECT_EQ(a + b, CPoint2D(IntToFixed(4), IntToFixed(3)));
    EXPECT_EQ(a - b, CPoint2D(IntToFixed(2), IntToFixed(-7)));
    // 3 * 4096 = 12288 halves to 6144, and -8192 to -4096.
    EXPECT_EQ(a * FIXED_HALF, CPoint2D(6144, -4096));
    EXPECT_EQ(CPoint2D(-1, 1) * 1, CPoint2D(-1, 0));  // FixedMul shifts toward minus infinity

    a += b;
    EXPECT_EQ(a, CPoint2D(IntToFixed(4), IntToFixed(3)));
    a -= b;
    // The first subtraction undoes the += above, the second goes one b below the start: 3 - 1 = 2
    // and -2 - 5 = -7.
    a -= b;
    EXPECT_EQ(a, CPoint2D(IntToFixed(2), IntToFixed(-7)));

    CPoint2D edge(INT32_MAX, INT32_MIN);
    // Both ends wrap in one addition: the largest value plus 1 becomes the smallest, and the
    // smallest minus 1 the largest.
    edge += CPoint2D(1, -1);
    EXPECT_EQ(edge, CPoint2D(INT32_MIN, INT32_MAX));
    EXPECT_EQ(CPoint2D(INT32_MIN, 0) - CPoint2D(1, 0), CPoint2D(INT32_MAX, 0));
}

TEST(Point2D, EqualityLooksAtTheGroundPositionOnly)
{
    // The two differ in height alone and must still compare equal. A comparison of whole 3D points
    // therefore can't notice a wrong m_y, so the tests of 3D points check the members one by one.
    const CPoint3D low(CPoint2D(100, 200), 0);
    const CPoint3D high(CPoint2D(100, 200), IntToFixed(50));
    EXPECT_TRUE(low == high);
    EXPECT_FALSE(low != high);
    EXPECT_TRUE(COrientedPoint(CPoint2D(100, 200), Deg(90)) == COrientedPoint(CPoint2D(100, 200), Deg(-90)));
    EXPECT_TRUE(CPoint2D(100, 201) != low);
    EXPECT_TRUE(CPoint2D(101, 200) != low);
    EXPECT_EQ(ZERO_POINT, CPoint2D(0, 0));
}

TEST(Point2D, AngleDistanceAndRotation)
{
    const CPoint2D origin(IntToFixed(10), IntToFixed(10));
    struct Case {
        CPoint2D target;
        Fixed angle;
    };
    // Angles grow from the x axis towards z. A half turn comes out as -180, not 180, and a point
    // seen from itself gives 0.
    const Case cases[] = {
        {CPoint2D(IntToFixed(20), IntToFixed(10)), 0},
        {CPoint2D(IntToFixed(10), IntToFixed(20)), Deg(90)},
        {CPoint2D(IntToFixed(0), IntToFixed(10)), Deg(-180)},
        {CPoint2D(IntToFixed(10), IntToFixed(0)), Deg(-90)},
        {CPoint2D(IntToFixed(11), IntToFixed(11)), Deg(45)},
        {origin, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.m_x << "," << c.target.m_z);
        EXPECT_EQ(origin.AngleTo(c.target), c.angle) << c.target.m_x << "," << c.target.m_z;
    }

    // The differences are 3 and 4, so the distance is exactly 5.
    EXPECT_EQ(PointDistance(CPoint2D(IntToFixed(1), IntToFixed(1)), CPoint2D(IntToFixed(4), IntToFixed(5))),
              IntToFixed(5));
    EXPECT_EQ(PointDistance(origin, origin), 0);

    // Turning (2, 0) about (10, 10): x' = cx + cos*ox - sin*oz, z' = cz + cos*oz + sin*ox.
    const CPoint2D offset(IntToFixed(2), 0);
    EXPECT_EQ(CPoint2D::RotateAround(origin, offset, 0), CPoint2D(IntToFixed(12), IntToFixed(10)));
    EXPECT_EQ(CPoint2D::RotateAround(origin, offset, Deg(90)), CPoint2D(IntToFixed(10), IntToFixed(12)));
    EXPECT_EQ(CPoint2D::RotateAround(origin, offset, Deg(180)), CPoint2D(IntToFixed(8), IntToFixed(10)));
    EXPECT_EQ(CPoint2D::RotateAround(origin, CPoint2D(0, IntToFixed(2)), Deg(90)),
              CPoint2D(IntToFixed(8), IntToFixed(10)));
    // The sine of 30 degrees is one half, so z is exactly 10 + 1 = 11. The cosine has no round
    // value, so x is worked out with the same fixed-point calls.
    EXPECT_EQ(CPoint2D::RotateAround(origin, offset, Deg(30)),
              CPoint2D(IntToFixed(10) + FixedMul(FixedCos(Deg(30)), IntToFixed(2)), IntToFixed(11)));
}

TEST(Point2D, HashIsTheWrappingProduct)
{
    EXPECT_EQ(HashKey(CPoint2D(3, 5)), 15u);
    EXPECT_EQ(HashKey(CPoint2D(-1, 1)), 0xFFFFFFFFu);
    // 409600 * 409600 is 10000 * 2^24. Only the low 32 bits stay: 10000 mod 256 = 16, which leaves
    // 16 * 2^24 = 0x10000000.
    EXPECT_EQ(HashKey(CPoint2D(IntToFixed(100), IntToFixed(100))), 0x10000000u);
}

TEST(Point3D, ConstructionAndSubtraction)
{
    const CPoint3D zero;
    EXPECT_EQ(zero.m_x, 0);
    EXPECT_EQ(zero.m_y, 0);
    EXPECT_EQ(zero.m_z, 0);

    const CPoint3D a(CPoint2D(10, 20), 30);
    const CPoint3D copy(a);
    EXPECT_EQ(copy.m_x, 10);
    EXPECT_EQ(copy.m_z, 20);
    EXPECT_EQ(copy.m_y, 30);

    const CPoint3D d = Point3DSubtract(a, CPoint3D(CPoint2D(1, 2), 40));
    EXPECT_EQ(d.m_x, 9);
    EXPECT_EQ(d.m_z, 18);
    EXPECT_EQ(d.m_y, -10);
    // The height wraps like the ground members do.
    EXPECT_EQ(Point3DSubtract(CPoint3D(CPoint2D(0, 0), INT32_MIN), CPoint3D(CPoint2D(0, 0), 1)).m_y, INT32_MAX);
}

class WorldCellSizesTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so sizes set by one test don't leak into the next.
    void TearDown() override { SetWorldCellSizes(1, 1, 1); }
};

TEST_F(WorldCellSizesTest, SetFromWorldDividesByTheCellSizes)
{
    EXPECT_EQ(GetWorldCellSizes().x, 1);
    EXPECT_EQ(GetWorldCellSizes().y, 1);
    EXPECT_EQ(GetWorldCellSizes().z, 1);

    CPoint3D p;
    // With sizes of 1 only the scaling by 4096 shows: 1.5 gives 6144 and -0.25 gives -1024.
    p.SetFromWorld(1.5f, 0.0f, -0.25f);
    EXPECT_EQ(p.m_x, 6144);
    EXPECT_EQ(p.m_y, 0);
    EXPECT_EQ(p.m_z, -1024);

    SetWorldCellSizes(3, 2, 7);
    struct Vec {
        float x, y, z;
    };
    // A struct of the test's own will do as the argument, as long as it has x, y and z.
    p.SetFromWorld(Vec{1.0f, -1.0f, -1.0f});
    EXPECT_EQ(p.m_x, 1365);   // 4096 / 3
    EXPECT_EQ(p.m_y, -2048);  // -4096 / 2
    // -4096 / 7 is about -585.14; rounding down would give -586, unlike FixedMul's shift.
    EXPECT_EQ(p.m_z, -585);   // -4096 / 7 truncates toward zero

    // A zero size never divides by zero; INT32_MIN / -1 wraps.
    SetWorldCellSizes(0, -1, 1);
    // With size 0, x stays at 2 * 4096 = 8192, undivided. For y, -524288 * 4096 is exactly
    // INT32_MIN, whose negation does not fit in 32 bits and comes back as INT32_MIN.
    p.SetFromWorld(2.0f, -524288.0f, 0.0f);
    EXPECT_EQ(p.m_x, 8192);
    EXPECT_EQ(p.m_y, INT32_MIN);
}

TEST(OrientedPoint, TurnAngleTo)
{
    const COrientedPoint facingNorth(CPoint2D(0, 0), Deg(90));
    struct Case {
        CPoint2D target;
        Fixed turn;
    };
    // The turn is the direction to the target minus the facing, brought back into one full circle.
    // For (-5, 0) that is -180 - 90 = -270, which becomes 90.
    const Case cases[] = {
        {CPoint2D(0, 0), 0},
        {CPoint2D(0, IntToFixed(5)), 0},
        {CPoint2D(IntToFixed(5), 0), Deg(-90)},
        {CPoint2D(IntToFixed(-5), 0), Deg(90)},
        {CPoint2D(0, IntToFixed(-5)), Deg(-180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.m_x << "," << c.target.m_z);
        EXPECT_EQ(facingNorth.TurnAngleTo(c.target), c.turn) << c.target.m_x << "," << c.target.m_z;
    }

    // The same position ignores the facing entirely.
    EXPECT_EQ(COrientedPoint(CPoint2D(7, 7), Deg(123)).TurnAngleTo(CPoint2D(7, 7)), 0);
    // Turns wrap through 180 degrees.
    EXPECT_EQ(COrientedPoint(CPoint2D(0, 0), Deg(-170)).TurnAngleTo(CPoint2D(0, IntToFixed(-5))), Deg(80));
    // The target lies at -135 degrees: -135 - 170 = -305, and a full circle more gives 55.
    EXPECT_EQ(COrientedPoint(CPoint2D(0, 0), Deg(170)).TurnAngleTo(CPoint2D(IntToFixed(-1), IntToFixed(-1))),
              Deg(55));
}

TEST(OrientedPoint, ChooseHeadingTakesTheNearerSide)
{
    const CPoint2D east(IntToFixed(10), 0);
    struct Case {
        Fixed facing;
        Fixed offset;
        Fixed heading;
    };
    // The target lies at angle 0, so the candidates are simply +offset and -offset, and the one
    // closer to the facing wins. Closeness is measured around the circle: facing -170 with offset
    // 100, +100 is 90 degrees away and -100 only 70.
    const Case cases[] = {
        {Deg(0), 0, 0},                  // both candidates equal: the second
        {Deg(40), Deg(30), Deg(30)},     // +30 is nearer to 40
        {Deg(-40), Deg(30), Deg(-30)},   // -30 is nearer to -40
        {Deg(0), Deg(30), Deg(-30)},     // a tie goes to the second candidate
        {Deg(-170), Deg(100), Deg(-100)},
        {Deg(170), Deg(100), Deg(100)},
        {Deg(179), Deg(-170), Deg(170)},  // b = -170, c = 170: c is 9 degrees away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing / 4096 << " offset " << c.offset / 4096);
        const COrientedPoint p(CPoint2D(0, 0), c.facing);
        EXPECT_EQ(p.ChooseHeading(east, c.offset), c.heading) << c.facing / 4096 << " " << c.offset / 4096;
    }
}

TEST(CommonConstants, Values)
{
    EXPECT_EQ(FIXED_PI, FloatToFixed(3.1415927f));
    // Pi * 4096 is about 12867.96, so the conversion cuts the fraction off instead of rounding.
    EXPECT_EQ(FIXED_PI, 12867);
    EXPECT_EQ(FIXED_MINUS_200, IntToFixed(-200));
    EXPECT_EQ(FIXED_ONE, 4096);
    EXPECT_EQ(FIXED_HALF, 2048);
    EXPECT_EQ(FIXED_QUARTER, 1024);
    EXPECT_EQ(FIXED_UNIT, FIXED_ONE);
    EXPECT_EQ(ZERO_POINT.m_x, 0);
    EXPECT_EQ(ZERO_POINT.m_z, 0);

    EXPECT_EQ(PLAYER_COLORS[0][1], 0.805f);
    EXPECT_EQ(PLAYER_COLORS[4][2], 0.847f);
    EXPECT_EQ(PLAYER_COLORS[7][0], 0.0f);
    // The fourth component is 0 in each row, and rows from 8 on must be plain white. Giving such a
    // row a colour of its own fails here.
    for (int row = 0; row < PLAYER_COLOR_COUNT; ++row) {
        EXPECT_EQ(PLAYER_COLORS[row][3], 0.0f) << row;
        if (row >= 8) {
            EXPECT_EQ(PLAYER_COLORS[row][0], 1.0f) << row;
            EXPECT_EQ(PLAYER_COLORS[row][1], 1.0f) << row;
            EXPECT_EQ(PLAYER_COLORS[row][2], 1.0f) << row;
        }
    }
}

}  // namespace
