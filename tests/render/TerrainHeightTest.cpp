#include <gtest/gtest.h>

#include <cstring>

#include "TerrainTestSupport.h"

using namespace terraintest;

namespace {

constexpr int kSize = 64;        // world units per tile, also the height unit of a cell
constexpr Fixed kOne = 4096;     // one cell
constexpr Fixed kStep = 1;       // 1/4096 cell

Fixed Cells(double cells)
{
    return Fixed(cells * 4096.0);
}

// 4 x 4 tiles. Tile (1, 1) has the corner heights (in cells) h00 = 0, h10 = 2, h01 = -1,
// h11 = 5; vertex (1, 0) lies 1.5 cells down, vertex (4, 4) one cell up; all else at 0.
class HeightFixedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFlat(terrain, 4, kSize);
        SetHeights(terrain, {{{2, 1}, 2.0f * kSize},
                             {{1, 2}, -1.0f * kSize},
                             {{2, 2}, 5.0f * kSize},
                             {{1, 0}, -1.5f * kSize},
                             {{4, 4}, 1.0f * kSize}});
    }
    CTerrain terrain{true};
};

struct FixedCase {
    const char* what;
    Fixed x, z;
    Fixed expected;
};

// Expected values worked out by hand from the corner heights. In tile (1, 1):
//   below or on the diagonal (fx >= fz): H = fx * (2 + 3 fz)
//   above it (fx < fz):                  H = fz * (-1 + 6 fx)
TEST_F(HeightFixedTable, CornersEdgesAndBothDiagonalsGiveExactBits)
{
    const FixedCase cases[] = {
        // Corners of tile (1, 1): the vertex heights themselves.
        {"corner (1, 1)", kOne, kOne, 0},
        {"corner (2, 1)", 2 * kOne, kOne, 2 * kOne},
        {"corner (1, 2)", kOne, 2 * kOne, -kOne},
        {"corner (2, 2)", 2 * kOne, 2 * kOne, 5 * kOne},
        // Edge midpoints: (1.5, 1) = 0.5 * 2; (1, 1.5) = 0.5 * -1; (2, 1.5) lies in tile
        // (2, 1): 2 + 0.5 * 3; (1.5, 2) lies in tile (1, 2): -1 + 0.5 * 6.
        {"edge z = 1", Cells(1.5), kOne, kOne},
        {"edge x = 1", kOne, Cells(1.5), -Cells(0.5)},
        {"edge x = 2", 2 * kOne, Cells(1.5), Cells(3.5)},
        {"edge z = 2", Cells(1.5), 2 * kOne, 2 * kOne},
        // Diagonal from (1, 1) to (2, 2): t (2 + 3t).
        {"diagonal t = 1/4", Cells(1.25), Cells(1.25), Cells(0.6875)},
        {"diagonal t = 1/2", Cells(1.5), Cells(1.5), Cells(1.75)},
        {"diagonal t = 3/4", Cells(1.75), Cells(1.75), Cells(3.1875)},
        // Just off the diagonal the height steps: below, fx = 1/2, fz = 1/2 - 1/4096:
        // 2047 * 3 = 6141; (8192 + 6141) * 2048 / 4096 = 7166.5 -> 7166.
        {"below the diagonal", Cells(1.5), Cells(1.5) - kStep, 7166},
        // Above, fx = 1/2 - 1/4096, fz = 1/2: 2047 * 6 = 12282; (12282 - 4096) / 2 = 4093.
        {"above the diagonal", Cells(1.5) - kStep, Cells(1.5), 4093},
        // The other diagonal, from (2, 1) to (1, 2).
        {"anti-diagonal fx = 1/4", Cells(1.25), Cells(1.75), Cells(0.375)},
        {"anti-diagonal fx = 3/4", Cells(1.75), Cells(1.25), Cells(2.0625)},
        // Products round towards minus infinity: in tile (0, 0) h10 = -1.5 cells, at
        // fx = 1/4096: -6144 / 4096 = -1.5 -> -2 (truncation would give -1).
        {"negative product floors", kStep, 0, -2},
        // Outside the map: clamped to 0, or to 4 - 1/4096 in tile (3, 3) with h11 = 1 cell:
        // 4095 * 4096 / 4096 = 4095; 4095 * 4095 / 4096 = 4094.0002 -> 4094.
        {"before the map", -5 * kOne, -5 * kOne, 0},
        {"beyond the map", 100 * kOne, 100 * kOne, 4094},
        {"on the far corner", 4 * kOne, 4 * kOne, 4094},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terrain.GetHeightFixed(CPoint2D(c.x, c.z)), c.expected);
    }
}

// Independent of the formula's rounding: on a quarter grid of positions in tile (1, 1) the
// products are exact, so the height equals the exact value in sixteenths of a cell.
TEST_F(HeightFixedTable, QuarterGridMatchesExactArithmetic)
{
    for (int qx = 0; qx < 4; ++qx) {
        for (int qz = 0; qz < 4; ++qz) {
            SCOPED_TRACE(testing::Message() << "fx = " << qx << "/4, fz = " << qz << "/4");
            // In sixteenths of a cell: fz (-1 + 6 fx) = qz (-4 + 6 qx) / 16, fx (2 + 3 fz) = qx (8 + 3 qz) / 16.
            const int sixteenths = qx < qz ? qz * (-4 + 6 * qx) : qx * (8 + 3 * qz);
            EXPECT_EQ(terrain.GetHeightFixed(CPoint2D(kOne + qx * 1024, kOne + qz * 1024)), sixteenths * 256);
        }
    }
}

TEST(TerrainHeight, FixedAndFloatHeightSplitTheTileOnDifferentDiagonals)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 2, kSize);
    SetHeights(terrain, {{{1, 1}, float(kSize)}});
    // Tile (0, 0): only its corner (1, 1) is up, by one cell.
    EXPECT_EQ(terrain.GetHeightFixed(CPoint2D(2048, 2048)), 1024);
    EXPECT_EQ(terrain.GetHeight(32.0f, 0.0f, 32.0f), 0.0f);
}

TEST(TerrainHeight, FloatHeightClampsFloorsAndFallsBackToTheWater)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, kSize);
    for (STerrainVertex& v : terrain.Vertices())
        v.m_Position.y = 12.3456f;
    EXPECT_EQ(terrain.GetHeight(100.0f, 0.0f, 100.0f), 12.345f);

    // A slope along x: the clamps land one unit inside the far edge and on 0.
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x)
            terrain.GetVertex(x, z)->m_Position.y = float(x * 10);
    const float far = 4.0f * kSize;
    EXPECT_EQ(terrain.GetHeight(-5.0f, 0.0f, 70.0f), terrain.GetHeight(0.0f, 0.0f, 70.0f));
    EXPECT_EQ(terrain.GetHeight(far + 100.0f, 0.0f, 70.0f), terrain.GetHeight(far - 1.0f, 0.0f, 70.0f));
    EXPECT_NE(terrain.GetHeight(far - 1.0f, 0.0f, 70.0f), terrain.GetHeight(0.0f, 0.0f, 70.0f));
    // The starting height of the line does not matter, above or below the ground.
    EXPECT_EQ(terrain.GetHeight(100.0f, -500.0f, 70.0f), terrain.GetHeight(100.0f, 500.0f, 70.0f));

    CTerrain empty(true);
    EXPECT_EQ(empty.GetHeight(10.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(empty.GetHeightFixed(CPoint2D(kOne, kOne)), 0);
}

TEST(TerrainHeight, InsideIsStrictAndVertexHeightsClamp)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, kSize);
    terrain.GetVertex(4, 0)->m_Position.y = 7.5f;
    const float far = 4.0f * kSize;
    struct InsideCase {
        const char* what;
        float x, z;
        bool inside;
    };
    const InsideCase cases[] = {
        {"on the edge x = 0", 0.0f, 10.0f, false}, {"just inside", 0.001f, 10.0f, true},
        {"on the far edge", far, 10.0f, false},    {"on the edge z = 0", 10.0f, 0.0f, false},
        {"middle", 128.0f, 128.0f, true},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terrain.IsInside(c.x, 999.0f, c.z), c.inside);
    }

    int32_t bits = 0;
    float expected = 7.5f;
    int32_t expectedBits;
    std::memcpy(&expectedBits, &expected, 4);
    ASSERT_TRUE(terrain.GetVertexHeight(9, -3, bits));
    EXPECT_EQ(bits, expectedBits);
    EXPECT_EQ(terrain.GetCellMinHeight(3, 0), 0.0f);
    EXPECT_EQ(terrain.GetCellMaxHeight(3, 0), 7.5f);
}

}  // namespace

namespace {

// Golden sums over a sweep of an uneven terrain, measured once and the same under GCC and
// Clang: a compiler or flag that contracts or reorders the float steps changes them.
TEST(TerrainHeight, SweepGivesTheSameBitsOnEveryBuild)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 16, 48);
    for (int z = 0; z <= 16; ++z)
        for (int x = 0; x <= 16; ++x)
            terrain.GetVertex(x, z)->m_Position.y = float((x * 7 + z * 13) % 11) * 6.37f - 20.1f;
    uint32_t fixedSum = 0, floatSum = 0;
    for (int j = 0; j < 97; ++j) {
        for (int i = 0; i < 97; ++i) {
            const Fixed px = Fixed(i * 677 - 300), pz = Fixed(j * 683 - 200);
            fixedSum = fixedSum * 31u + uint32_t(terrain.GetHeightFixed(CPoint2D(px, pz)));
            const float h = terrain.GetHeight(float(i) * 7.93f - 3.0f, 11.0f, float(j) * 8.11f - 5.0f);
            uint32_t bits;
            std::memcpy(&bits, &h, 4);
            floatSum = floatSum * 31u + bits;
        }
    }
    EXPECT_EQ(fixedSum, 728767574u);
    EXPECT_EQ(floatSum, 2275083373u);
}

}  // namespace
