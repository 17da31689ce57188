// Marks on the ground: the outline a decal draws around a footprint, and the tracks wheels leave.
#include <gtest/gtest.h>

#include "core/TextArchive.h"
#include "render/effects/GroundDecal.h"
#include "render/effects/TreadMarkParticle.h"
#include "render/terrain/Terrain.h"
#include "support/ArchiveText.h"

namespace {

// A flat ground of 8 x 8 cells of 100 units.
struct FlatGround {
    // The member is built before the constructor body runs, so the dimensions are set on a
    // finished terrain. The map then spans 0 to 800 units on both axes, which the off-map rows
    // below rely on.
    FlatGround() { terrain.SetDimensions(8, 8, 100, 100, 4, 4); }
    CTerrain terrain{true};
};

// A border three or more cells wide gives its first column u 0 to 0.5, its last 0.5 to 1 and those
// between 0.25 to 0.75. Rows follow the same rule in v, and a side one cell wide takes the full 0
// to 1.
TEST(GroundDecalOutline, CellsAndTextureRangesOfTheBorderLayout)
{
    FlatGround ground;
    CGroundDecal decal(&ground.terrain);
    struct Cell {
        float x, z;       // the cell's first corner
        float u0, u1, v0, v1;
    };
    // The footprint is given in world units and the cells in the order they are built: x runs
    // fastest, then z.
    struct Row {
        const char* what;
        float xmin, zmin, xmax, zmax;
        std::vector<Cell> cells;
    };
    // A footprint marks each cell it touches. 100 to 450 covers columns 1 to 4, so four cells
    // start at 100, 200, 300 and 400. The 0 to 250 block touches 3 x 3 cells but lists eight,
    // because the one at (100, 100) is inside the border.
    const Row rows[] = {
        {"one cell takes the whole texture", 150, 150, 160, 160, {{100, 100, 0, 1, 0, 1}}},
        {"a row: outer halves at the ends, the centre half between",
         100,
         150,
         450,
         160,
         {{100, 100, 0, 0.5f, 0, 1}, {200, 100, 0.25f, 0.75f, 0, 1}, {300, 100, 0.25f, 0.75f, 0, 1}, {400, 100, 0.5f, 1, 0, 1}}},
        {"a block is outlined, its inner cells stay bare",
         0,
         0,
         250,
         250,
         {{0, 0, 0, 0.5f, 0, 0.5f},
          {100, 0, 0.25f, 0.75f, 0, 0.5f},
          {200, 0, 0.5f, 1, 0, 0.5f},
          {0, 100, 0, 0.5f, 0.25f, 0.75f},
          {200, 100, 0.5f, 1, 0.25f, 0.75f},
          {0, 200, 0, 0.5f, 0.5f, 1},
          {100, 200, 0.25f, 0.75f, 0.5f, 1},
          {200, 200, 0.5f, 1, 0.5f, 1}}},
        // Columns count from the first one off the map: cell 0 is a middle column.
        {"cells off the map are left out", -150, 550, 150, 560, {{0, 500, 0.25f, 0.75f, 0, 1}, {100, 500, 0.5f, 1, 0, 1}}},
        {"wholly off the map: nothing", 900, 900, 1100, 1000, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One decal serves all rows, so each build must replace the last outline instead of adding
        // to it; the final row expects an empty result after one with two cells.
        const auto& v = decal.BuildOutline(row.xmin, row.zmin, row.xmax, row.zmax, 0x80FFFFFFu);
        // This has to stop the test on a mismatch, since the loop below indexes four vertices per
        // expected cell.
        ASSERT_EQ(v.size(), row.cells.size() * 4);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            const ColouredVertex* q = &v[c * 4];
            // Strip order: (0, 0), (0, 1), (1, 0), (1, 1) of the cell.
            EXPECT_FLOAT_EQ(q[0].x, cell.x);
            EXPECT_FLOAT_EQ(q[0].z, cell.z);
            EXPECT_FLOAT_EQ(q[3].x, cell.x + 100);
            EXPECT_FLOAT_EQ(q[3].z, cell.z + 100);
            EXPECT_FLOAT_EQ(q[0].u, cell.u0);
            EXPECT_FLOAT_EQ(q[0].v, cell.v0);
            EXPECT_FLOAT_EQ(q[1].v, cell.v1);
            EXPECT_FLOAT_EQ(q[2].u, cell.u1);
            EXPECT_FLOAT_EQ(q[3].u, cell.u1);
            EXPECT_FLOAT_EQ(q[3].v, cell.v1);
            EXPECT_EQ(q[0].diffuse, 0x80FFFFFFu);
        }
    }
}

TEST(TreadMarks, PointsGapsAndBounds)
{
    CTreadMarkParticle track(nullptr, nullptr, nullptr);
    EXPECT_EQ(track.GetType(), 15);
    EXPECT_EQ(track.GetRenderPasses(), 4);
    // A gap needs two points before it and none right before it.
    track.AddPoint(Vector3(100, 5, 200));
    // Refused: the list holds a single point, so its size stays 1.
    track.AddGap();
    EXPECT_EQ(track.GetPoints().size(), 1u);
    track.AddPoint(Vector3(50, 9, 260));
    // Two points are stored now, so this gap is kept. The next call finds a gap at the end and
    // adds nothing, which leaves 2 + 1 = 3 entries.
    track.AddGap();
    track.AddGap();
    ASSERT_EQ(track.GetPoints().size(), 3u);
    EXPECT_TRUE(track.GetPoints().back().IsGap);
    // The box widens in x and z only. Its height stays that of the first point, so the 9 of the
    // second point does not show in the maximum.
    EXPECT_EQ(track.GetMinVector(), Vector3(50, 5, 200));
    EXPECT_EQ(track.GetMaxVector(), Vector3(100, 5, 260));
    // The list holds the newest points only.
    CTreadMarkParticle full(nullptr, nullptr, nullptr);
    // The loop runs to the limit inclusive and so adds one point too many for the list. The point
    // at x = 0 drops out and x = 1 becomes the front.
    for (int i = 0; i <= full.GetMaxPoints(); ++i)
        full.AddPoint(Vector3(float(i), 0, 0));
    EXPECT_EQ(int(full.GetPoints().size()), full.GetMaxPoints());
    EXPECT_EQ(full.GetPoints().front().v.x, 1.0f);
}

TEST(TreadMarks, AlphaFadesWithIndexAndAge)
{
    CTreadMarkParticle track(nullptr, nullptr, nullptr);
    // The table below is worked out for these two values; a change to either needs new rows.
    ASSERT_EQ(track.GetMaxPoints(), 100);
    ASSERT_EQ(track.GetLifetime(), 20000);
    struct Row {
        int32_t k, age, alpha;
    };
    // The index rows fit 96 * (100 - k) / 70 rounded down and capped at 96: k = 31 gives 94. With
    // 1500 of the lifetime left, age alone gives 48. The last row shows that the smaller fade wins
    // and the two are not multiplied: index 60 alone would give 54, age gives 48.
    const Row rows[] = {
        {0, 0, 96},     {30, 0, 96},     {31, 0, 94},     {98, 0, 2},     {99, 0, 1},
        {0, 3000, 96},  {0, 18500, 48},  {0, 20000, 0},   {0, 25000, 0},  {60, 18500, 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "k " << row.k << " age " << row.age);
        EXPECT_EQ(track.EndAlpha(row.k, row.age), row.alpha);
    }
}

TEST(TreadMarks, BandBreaksAtGapsAndDropsOldPointsWhileDrawn)
{
    CTreadMarkParticle track(nullptr, nullptr, nullptr);
    track.AddPoint(Vector3(0, 7, 0));
    track.AddPoint(Vector3(100, 7, 0));
    track.AddGap();
    track.AddPoint(Vector3(200, 7, 0));
    track.AddPoint(Vector3(300, 7, 0));
    EXPECT_EQ(track.TickFlags(), WORLDEFFECT_DRAW);
    const auto& band = track.BuildBand();
    // Two quads: before the gap and after it.
    ASSERT_EQ(band.size(), 8u);
    // Half width 4 across the direction of travel, at the points' height without ground.
    EXPECT_FLOAT_EQ(band[0].x, 0);
    // Only the distance from the line of travel is fixed here. Which side comes first is left
    // open, and the next check asks for opposite sides.
    EXPECT_FLOAT_EQ(std::abs(band[0].z), 4);
    EXPECT_FLOAT_EQ(band[0].z, -band[1].z);
    EXPECT_FLOAT_EQ(band[2].x, 100);
    EXPECT_FLOAT_EQ(band[0].y, 7);
    EXPECT_FLOAT_EQ(band[4].x, 200);
    // The end alpha of 96, which is 0x60, stands in all four channels, so the colour fades along
    // with the alpha.
    EXPECT_EQ(band[0].diffuse, 0x60606060u);
    EXPECT_EQ(band[0].u, 0.0f);
    EXPECT_EQ(band[1].u, 1.0f);
    EXPECT_EQ(band[2].v, 1.0f);

    // Points past their life go, oldest first, when the track is drawn.
    track.SetNow(track.GetNow() + 25000);
    // Moving the clock removes nothing by itself: four points and one gap remain until BuildBand
    // drops them.
    EXPECT_EQ(track.GetPoints().size(), 5u);
    EXPECT_TRUE(track.BuildBand().empty());
    EXPECT_LT(track.GetPoints().size(), 2u);
    // A finished track ends once it has faded.
    EXPECT_EQ(track.TickFlags(), WORLDEFFECT_KEEP);
    // An emptied track is kept by default, as more points may still be added. This flag is what
    // turns the next tick's answer into removal.
    track.SetDeleteWhenEmpty(true);
    EXPECT_EQ(track.TickFlags(), WORLDEFFECT_REMOVE);
}

// Equal points give no direction of travel, so there is nothing to lay the band's width across.
TEST(TreadMarks, TwoPointsOnOneSpotDrawNothing)
{
    CTreadMarkParticle track(nullptr, nullptr, nullptr);
    track.AddPoint(Vector3(10, 0, 10));
    track.AddPoint(Vector3(10, 0, 10));
    EXPECT_FALSE(track.IsVisible());
    EXPECT_TRUE(track.BuildBand().empty());
}

TEST(TreadMarks, SavedMembersComeBack)
{
    CTreadMarkParticle track(nullptr, nullptr, nullptr);
    track.AddPoint(Vector3(1, 2, 3));
    // The tick moves the track's clock on by 100, so the two points get different birth times, 0
    // and 100, and the load check below can tell them apart.
    track.TickFlags();
    track.AddPoint(Vector3(4, 5, 6));
    track.AddGap();
    track.SetDeleteWhenEmpty(true);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { track.Serialize(a); });
    EXPECT_NE(text.find("<LIFETIME>20000</>"), std::string::npos) << text;
    // The gap is saved as an entry of the list, hence a size of 3 for two points.
    EXPECT_NE(text.find("<m_TreadMarkList><listsize>3</><i0000><birthtime>0</>"), std::string::npos) << text;

    CTreadMarkParticle loaded(nullptr, nullptr, nullptr);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.Serialize(a); }));
    ASSERT_EQ(loaded.GetPoints().size(), 3u);
    EXPECT_EQ(loaded.GetPoints().front().v, Vector3(1, 2, 3));
    EXPECT_EQ(std::next(loaded.GetPoints().begin())->birthtime, 100);
    EXPECT_TRUE(loaded.GetPoints().back().IsGap);
    // x and z come from the second point and the height from the first, as in the bounds test
    // above.
    EXPECT_EQ(loaded.GetMaxVector(), Vector3(4, 2, 6));
    EXPECT_EQ(loaded.TickFlags(), WORLDEFFECT_DRAW);
}

} // namespace
