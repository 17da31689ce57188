// The shapes of an object's debug display: the collision circle's fan, its heading line and the
// crosses of the debug point sets, and the point sets kept by object and set.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Fixed.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandleDebugPoints.h"
#include "render/handles/HandleDebugDrawing.h"

namespace {

using namespace debug_display;

// Measured on the ground plane only; height is left out, so the tests check y on its own.
float Distance(const ColouredVertex& v, const Vector3& c)
{
    return std::hypot(v.x - c.x, v.z - c.z);
}

}  // namespace

// Vertex 0 is the centre and the other 39 form the rim. The last repeats the first, which leaves
// 38 steps of about 9.5 degrees.
TEST(HandleDebugDrawing, TheCircleIsAClosedFanOfFortyVerticesRoundTheCentreHalfSeeThrough)
{
    const Vector3 centre(320.0f, 12.0f, 640.0f);
    const std::vector<ColouredVertex> fan = CircleFan(centre, 50.0f, 0xFF123456u);
    ASSERT_EQ(fan.size(), size_t(kCircleVertices));
    EXPECT_FLOAT_EQ(Distance(fan[0], centre), 0.0f);
    for (size_t i = 1; i < fan.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Distance(fan[i], centre), 50.0f, 1e-3f);
        EXPECT_FLOAT_EQ(fan[i].y, 12.0f);
        // The fan replaces the alpha of the given colour with 0x80 and keeps its red, green and
        // blue.
        EXPECT_EQ(fan[i].diffuse, 0x80123456u);
    }
    EXPECT_NEAR(fan[1].x, fan.back().x, 1e-3f) << "the rim closes";
    EXPECT_NEAR(fan[1].z, fan.back().z, 1e-3f);
    // Every rim step the same angle: no gap and no overlap.
    const float step = std::hypot(fan[2].x - fan[1].x, fan[2].z - fan[1].z);
    for (size_t i = 2; i + 1 < fan.size(); ++i)
        EXPECT_NEAR(std::hypot(fan[i + 1].x - fan[i].x, fan[i + 1].z - fan[i].z), step, 1e-2f);
}

TEST(HandleDebugDrawing, TheHeadingLineRunsThreeRadiiAlongTheFacing)
{
    const Vector3 centre(100.0f, 5.0f, 200.0f);
    // Angles are in degrees: 0 points along +x and 90 along +z. The length is 3 * 40 = 120.
    const struct {
        float facing, dx, dz;
    } cases[] = {{0.0f, 120.0f, 0.0f}, {90.0f, 0.0f, 120.0f}, {180.0f, -120.0f, 0.0f}, {-90.0f, 0.0f, -120.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        const std::vector<ColouredVertex> line = HeadingLine(centre, 40.0f, c.facing, 0xFFFF0000u);
        ASSERT_EQ(line.size(), 2u);
        EXPECT_FLOAT_EQ(line[0].x, 100.0f);
        EXPECT_FLOAT_EQ(line[0].z, 200.0f);
        EXPECT_NEAR(line[1].x - 100.0f, c.dx, 1e-3f);
        EXPECT_NEAR(line[1].z - 200.0f, c.dz, 1e-3f);
        // Unlike the fan, the line keeps the alpha it was given.
        EXPECT_EQ(line[1].diffuse, 0xFFFF0000u);
    }
}

TEST(HandleDebugDrawing, EachPointIsACrossAtItsCellInWorldUnits)
{
    // Points are fixed-point cell coordinates and may lie between whole cells: the second has x =
    // 10.5.
    const std::vector<CPoint2D> points = {CPoint2D(IntToFixed(2), IntToFixed(3)),
                                          CPoint2D(IntToFixed(10) + IntToFixed(1) / 2, 0)};
    // Cells are 64 wide in x and 32 deep in z, so cell (2, 3) lies at (128, 96) and 10.5 at 672.
    // Unequal sizes would expose swapped axes.
    const std::vector<ColouredVertex> lines = PointCrosses(points, 64.0f, 32.0f, 7.0f, 0xFF00FF00u);
    ASSERT_EQ(lines.size(), 8u);
    const struct {
        float x, z;
    } centres[] = {{128.0f, 96.0f}, {672.0f, 0.0f}};
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        // The distance checks alone would pass with all four ends on one side. The mean of the
        // ends must also fall on the centre.
        float sx = 0, sz = 0;
        for (size_t i = 0; i < 4; ++i) {
            const ColouredVertex& v = lines[p * 4 + i];
            sx += v.x;
            sz += v.z;
            EXPECT_NEAR(std::abs(v.x - centres[p].x), 16.0f, 1e-3f) << "a quarter cell out";
            EXPECT_NEAR(std::abs(v.z - centres[p].z), 8.0f, 1e-3f);
            EXPECT_FLOAT_EQ(v.y, 7.0f);
        }
        EXPECT_NEAR(sx / 4, centres[p].x, 1e-3f);
        EXPECT_NEAR(sz / 4, centres[p].z, 1e-3f);
    }
    EXPECT_TRUE(PointCrosses({}, 64.0f, 64.0f, 0.0f, 0).empty());
}

TEST(HandleDebugDrawing, PlayersCirclesWearTheirColoursAndEverySetHasItsOwn)
{
    EXPECT_NE(ListColour(0), ListColour(1));
    EXPECT_NE(ListColour(8), ListColour(0));
    // Lists 9 and 11 share one colour, while list 8 above does not wrap round to that of list 0.
    EXPECT_EQ(ListColour(11), ListColour(9));
    for (int32_t a = 0; a < CHandleDebugPoints::SET_COUNT; ++a)
        for (int32_t b = a + 1; b < CHandleDebugPoints::SET_COUNT; ++b)
            EXPECT_NE(PointSetColour(a), PointSetColour(b)) << a << " " << b;
}

TEST(HandleDebugPoints, SetsAreKeptByObjectAndSetAndOnlyTheTenSetsCount)
{
    CHandleDebugPoints points;
    const CPoint2D a(1, 2), b(3, 4);
    const struct {
        // Valid sets run from 0 to 9. Outside that range storing has no effect, and reading gives
        // an empty set.
        int32_t set;
        bool kept;
    } cases[] = {{0, true}, {9, true}, {3, true}, {-1, false}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        points.Set(0x800, c.set, {a, b});
        EXPECT_EQ(points.Get(0x800, c.set).size(), c.kept ? 2u : 0u);
    }
    EXPECT_TRUE(points.Get(0x801, 3).empty()) << "another object";
    // Set 3 held two points from the loop above, so a size of 1 shows replacement, not appending.
    points.Set(0x800, 3, {b});
    ASSERT_EQ(points.Get(0x800, 3).size(), 1u) << "a new set replaces the old";
    EXPECT_EQ(points.Get(0x800, 3)[0], b);
    EXPECT_EQ(points.Get(0x800, 0).size(), 2u) << "the other sets stay";
}

TEST(HandleDebugPoints, TheConsoleMaskNamesSetsOneToNineAndClears)
{
    // Mode n sets bit n - 1, so 3 gives 0x4. Modes above 9 count as 9, which is why 12 also gives
    // 0x100; zero and below leave the mask empty.
    const struct {
        int32_t mode;
        uint32_t mask;
    } cases[] = {{1, 0x1}, {3, 0x4}, {9, 0x100}, {12, 0x100}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case needs fresh switches, because modes add to the mask and earlier bits would
        // remain.
        CHandleConsoleSwitches switches;
        switches.SetShowDebugPoints(c.mode);
        EXPECT_EQ(switches.GetDebugPointMask(), c.mask);
    }
    CHandleConsoleSwitches switches;
    switches.SetShowDebugPoints(4);
    switches.SetShowDebugPoints(6);
    // Mode 4 gives 0x8 and mode 6 gives 0x20, together 0x28.
    EXPECT_EQ(switches.GetDebugPointMask(), 0x28u) << "modes add up";
    switches.SetShowDebugPoints(0);
    EXPECT_EQ(switches.GetDebugPointMask(), 0u);
}
