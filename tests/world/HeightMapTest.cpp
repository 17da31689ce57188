// The height map: ground from the terrain, obstacle footprints and their owners, shots over
// the obstacles, and saved sizes.
#include "support/HandleProbe.h"
#include "WorldTestLevel.h"

#include "core/Common.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "core/WorldCellSizes.h"
#include "support/LogCapture.h"
#include "world/HeightMap.h"
#include "world/TerrainHeights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace world_test;

namespace {

// Vertex heights h(x, z) = 8x + 32z world units (exact in float), water at 40.
class SlopeTerrain : public ITerrainHeights {
public:
    // A side of n cells has n + 1 vertices: 4 cells give indices 0 to 4.
    SlopeTerrain(int32_t cells, float water) : m_Vertices(cells + 1), m_Water(water) {}
    int32_t GetVertexCountX() const override { return m_Vertices; }
    int32_t GetVertexCountZ() const override { return m_Vertices; }
    // There is no clamping here: vertex 5 of a 4-cell side would give 40 instead of repeating the
    // 32 of vertex 4, so a read past the edge shows up as a wrong height.
    float GetVertexHeight(int32_t x, int32_t z) const override { return 8.0f * x + 32.0f * z; }
    float GetWaterHeight() const override { return m_Water; }

private:
    int32_t m_Vertices;
    float m_Water;
};

// A straight shot at a fixed height.
class LevelShot : public ITrajectoryHeights {
public:
    // Start and target carry the same height that GetHeightOver reports for every position, so the
    // whole path is level.
    LevelShot(CPoint2D from, CPoint2D to, Fixed height) : m_Start(from, height), m_Target(to, height), m_Height(height) {}
    const CPoint3D& GetStart() const override { return m_Start; }
    const CPoint3D& GetTarget() const override { return m_Target; }
    Fixed GetHeightOver(Fixed, Fixed) const override { return m_Height; }

private:
    CPoint3D m_Start, m_Target;
    Fixed m_Height;
};

// Half a unit is added on each axis: cell (4, 4) gives the point (4.5, 4.5).
CPoint2D CellCentre(int32_t x, int32_t z) { return CPoint2D(IntToFixed(x) + FIXED_ONE / 2, IntToFixed(z) + FIXED_ONE / 2); }

class HeightMapFixture : public ::testing::Test {
protected:
    // Without a terrain the ground is 0, so the tests read plain obstacle heights. A failed Init
    // here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(map.Init(32, 32, nullptr)); }
    CHeightMap map;
};

TEST(HeightMapInit, SizesAndGroundFromTheTerrain)
{
    struct Case {
        int32_t x, z;
        bool ok;
    };
    // 1024 is the largest side accepted and 0 is refused; a refused Init must leave the size at 0.
    for (const Case& c : {Case{1024, 1024, true}, Case{1, 1, true}, Case{1025, 4, false}, Case{4, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.z));
        CHeightMap map;
        EXPECT_EQ(map.Init(c.x, c.z, nullptr), c.ok);
        EXPECT_EQ(map.GetXSize(), c.ok ? c.x : 0);
    }

    // The cell sizes are shared by the whole process, so they are kept here and put back after
    // Init. The heights are compared after that, which means they must be settled during Init.
    const WorldCellSizes saved = GetWorldCellSizes();
    SetWorldCellSizes(128, 64, 128);
    SlopeTerrain terrain(4, 40.0f);
    CHeightMap map;
    ASSERT_TRUE(map.Init(6, 4, &terrain)); // wider than the terrain: its last vertices repeat
    SetWorldCellSizes(saved.x, saved.y, saved.z);
    // Mean of the four corners in vertical units (world / 64), never below the water (40 / 64).
    const auto vertical = [](float h) { return FloatToFixed(h) / 64; };
    const auto expected = [&](int32_t i, int32_t j) {
        // Vertices past index 4 repeat the last one, so column 5 of the map, between vertices 5
        // and 6, is flat along x.
        const auto v = [&](int32_t x, int32_t z) { return vertical(8.0f * std::min(x, 4) + 32.0f * std::min(z, 4)); };
        // Cell (3, 2) has corners 88, 96, 120 and 128, with mean 108, or 1.6875 vertical units.
        // Cell (0, 0) has 0, 8, 32 and 40, with mean 20, so the water at 40 wins.
        return std::max((v(i, j) + v(i + 1, j) + v(i, j + 1) + v(i + 1, j + 1)) / 4, vertical(40.0f));
    };
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            EXPECT_EQ(map.GetHeight(i, j), expected(i, j));
        }
    EXPECT_EQ(map.GetHeight(0, 0), vertical(40.0f)) << "below the water the water level counts";
    // On a plane the mean of the corners equals the height at the centre, (3.5, 2.5), which checks
    // the result without the lambda above.
    EXPECT_EQ(map.GetHeight(3, 2), vertical(8.0f * 3.5f + 32.0f * 2.5f));
}

TEST_F(HeightMapFixture, ObstacleOwnership)
{
    const HID a = MakeHID(1, 0, 1), b = MakeHID(2, 1, 1);
    struct Step {
        const char* name;
        HID hid;
        Fixed height;
        bool force;
        HID owner;
        Fixed result;
    };
    // The steps run in order on one cell and each expects the state the previous one left, so they
    // cannot be reordered or run alone. The first and the last both set height 0: an empty cell
    // stays without owner, while a cell already owned keeps its owner.
    const Step steps[] = {
        {"height 0 never claims an empty cell", a, 0, false, 0, 0},
        {"a claims", a, 2 * FIXED_ONE, false, a, 2 * FIXED_ONE},
        {"equal height: the first stays", b, 2 * FIXED_ONE, false, a, 2 * FIXED_ONE},
        {"taller replaces", b, 3 * FIXED_ONE, false, b, 3 * FIXED_ONE},
        {"lower of another owner does nothing", a, FIXED_ONE, false, b, 3 * FIXED_ONE},
        {"an owner lowers its own cell", b, FIXED_ONE, false, b, FIXED_ONE},
        {"force overwrites a taller one", a, FIXED_ONE / 2, true, a, FIXED_ONE / 2},
        {"an owner may free its cell", a, 0, false, a, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        map.SetHeight(5, 6, s.height, s.hid, s.force);
        EXPECT_EQ(map.GetHID(5, 6), s.owner);
        EXPECT_EQ(map.GetHeight(5, 6), s.result);
    }
}

TEST_F(HeightMapFixture, RectangleFootprintFollowsTheHeading)
{
    // Half-size 1.5 x 1.0 at (10.5, 20.0): turned on its side the box covers 2 columns x 3 rows.
    const CPoint3D half(CPoint2D(FIXED_ONE * 3 / 2, FIXED_ONE), FIXED_ONE);
    struct Case {
        const char* name;
        int32_t heading;
        int32_t columns, rows;
    };
    // The limits are uneven, between 25 and 26 on one side and between -45 and -46 on the other,
    // so both neighbours of each are listed.
    const Case cases[] = {
        {"0 turns it", 0, 2, 3},     {"25 turns it", 25, 2, 3},    {"26 does not", 26, 3, 2},
        {"90 does not", 90, 3, 2},   {"-45 turns it", -45, 2, 3},  {"-46 does not", -46, 3, 2},
        {"-180 turns it", -180, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto footprint =
            CHeightMap::RectangleFootprint(CPoint2D(FIXED_ONE * 21 / 2, 20 * FIXED_ONE), IntToFixed(c.heading), half, false);
        // This must hold before begin() is read below, since an empty footprint has no first
        // entry.
        ASSERT_EQ(static_cast<int32_t>(footprint.size()), c.columns * c.rows);
        const auto first = footprint.begin()->first;
        // Turned, the box spans x 9.5 to 11.5 and takes columns 10 and 11; otherwise it spans 9 to
        // 12 and takes 9 to 11. Along z the first row is 19 in both cases, from an edge at 18.5 or
        // 19.
        EXPECT_EQ(first.first, c.columns == 2 ? 10 : 9);
        EXPECT_EQ(first.second, 19);
        // The height is twice the half-height of 1.
        EXPECT_EQ(footprint.begin()->second, 2 * FIXED_ONE);
    }
    EXPECT_EQ(CHeightMap::RectangleFootprint(CPoint2D(FIXED_ONE * 21 / 2, 20 * FIXED_ONE), 0, half, true).begin()->second, 0)
        << "a dying object has no height";
}

TEST_F(HeightMapFixture, ObjectsEnterAndLeaveTheirCells)
{
    WorldTestLevel level(32, 20);
    CHandle* house = level.CreateInCell(GUID_HOUSE, 1, 4, 4);
    house->StorePos(CPoint3D(CellCentre(4, 4), 0));
    // The half-size is equal on both axes, so the heading does not change which cells are covered.
    HandleProbe(*house).m_Direction = IntToFixed(90);
    const CPoint3D half(CPoint2D(FIXED_ONE, FIXED_ONE), FIXED_ONE); // cells 4..5 x 4..5, 2 high
    // A door dummy in cell (5, 4) stays free while the door is open.
    map.RegisterHandleBox(*house, half, true, {CellCentre(5, 4), CellCentre(9, 9)});
    EXPECT_EQ(map.GetHeight(4, 5), 2 * FIXED_ONE);
    EXPECT_EQ(map.GetHID(4, 5), house->GetHID());
    EXPECT_EQ(map.GetHeight(5, 4), 0);
    EXPECT_EQ(map.GetHID(5, 4), 0) << "height 0 never claims an empty cell";
    EXPECT_EQ(map.GetHID(3, 4), 0);
    EXPECT_EQ(map.GetHID(9, 9), 0) << "a dummy outside the footprint frees nothing";
    // The same dummy is passed with the door flag off, and the cell left free before is now filled
    // like the rest.
    map.RegisterHandleBox(*house, half, false, {CellCentre(5, 4)}); // door shut
    EXPECT_EQ(map.GetHeight(5, 4), 2 * FIXED_ONE);

    // Dying: the cells stay the house's, at height 0; no new cells are claimed.
    house->SetStatus(STATUS_DIED, true);
    // The dying house still owns its four cells, so it may lower them to 0 without force.
    map.RegisterHandleBox(*house, half, true, {});
    // The box now covers columns 5 and 6. Column 6 is empty and height 0 claims nothing, while
    // column 4 keeps the house as owner because registering at a new place does not release the
    // old cells.
    house->StorePos(CPoint3D(CellCentre(5, 4), 0));
    map.RegisterHandleBox(*house, half, true, {});
    EXPECT_EQ(map.GetHeight(4, 4), 0);
    EXPECT_EQ(map.GetHID(4, 4), house->GetHID());
    EXPECT_EQ(map.GetHID(6, 4), 0);

    // ReplaceHID must pass the cell on to the new owner, and RemoveHID must then leave it with
    // none.
    const HID moved = MakeHID(7, 2, 3);
    map.ReplaceHID(house->GetHID(), moved);
    EXPECT_EQ(map.GetHID(5, 5), moved);
    map.RemoveHID(moved);
    EXPECT_EQ(map.GetHID(5, 5), 0);

    // Over the map's edge: one warning per outside cell, the inside cells are taken.
    LogCapture log;
    // No longer dying, the house has a height again and can claim empty cells. At (0, 0.5) its box
    // takes columns -1 and 0 and rows 0 and 1: the two cells in column -1 give the two warnings.
    house->SetStatus(STATUS_DIED, false);
    house->StorePos(CPoint3D(CPoint2D(0, FIXED_ONE / 2), 0));
    map.RegisterHandleBox(*house, half, false, {});
    EXPECT_EQ(log.Count(LOG_WARNING), 2u);
    // The literal is split after \xfc because a hex escape takes in every hex digit that follows,
    // and the b and e of the next word would count as such.
    EXPECT_TRUE(log.Contains("CHeightMap::SetHeight nicht initialisiert oder Bereichs\xfc" "berschreitung festgestellt.\n"));
    EXPECT_EQ(map.GetHID(0, 0), house->GetHID());
}

TEST_F(HeightMapFixture, ShotsPassTheirOwnEndsButNotWhatStandsBetween)
{
    std::vector<QuarterPoint> line;
    // From (0, 0) to (5, -3) takes 5 + 3 steps, which makes 9 points with the start.
    CHeightMap::StepLine({0, 0}, {5, -3}, line);
    ASSERT_EQ(line.size(), 9u) << "|dx| + |dz| + 1 points, one axis per step";
    // One unit on one axis per step means the line cannot slip diagonally between two blocked
    // cells.
    for (size_t i = 1; i < line.size(); ++i)
        EXPECT_EQ(std::abs(line[i].x - line[i - 1].x) + std::abs(line[i].z - line[i - 1].z), 1);

    const HID tower = MakeHID(1, 0, 1), building = MakeHID(2, 1, 1), wall = MakeHID(3, 1, 1);
    for (int32_t x = 2; x <= 3; ++x)
        map.SetHeight(x, 10, 6 * FIXED_ONE, tower, false);
    map.SetHeight(12, 10, 5 * FIXED_ONE, building, false);
    map.SetHeight(13, 10, 5 * FIXED_ONE, building, false);
    // The shot flies at 3, below the tower at 6 and the building at 5. It starts in the tower's
    // cell 2 and ends in the building's cell 13, so only the exemption for the owners at both ends
    // lets it through.
    const LevelShot shot(CellCentre(2, 10), CellCentre(13, 10), 3 * FIXED_ONE);
    EXPECT_TRUE(map.IsTrajectoryFree(shot)) << "the tower's and the building's own cells do not block";
    // Eleven cells at four points each, plus the starting point, make 45.
    EXPECT_EQ(map.GetLastTrajectory().size(), 45u);

    map.SetHeight(8, 10, 4 * FIXED_ONE, wall, false);
    EXPECT_FALSE(map.IsTrajectoryFree(shot));
    // The wall may be lowered without force because its own HID does it.
    map.SetHeight(8, 10, 3 * FIXED_ONE, wall, false);
    EXPECT_TRUE(map.IsTrajectoryFree(shot)) << "an obstacle as high as the shot does not block";

    // Only the very end point passes whatever stands there when it has no owner.
    CHeightMap bare;
    bare.Init(32, 32, nullptr);
    bare.SetHeight(13, 10, 5 * FIXED_ONE, HID_NONE, true);
    EXPECT_TRUE(bare.IsTrajectoryFree(LevelShot(CellCentre(2, 10), CellCentre(13, 10), 0)));
}

TEST_F(HeightMapFixture, SavedMapMustHaveTheLevelsSize)
{
    // The far corner is used so that a map saved or loaded only in part would lose this entry.
    map.SetHeight(31, 31, 7 * FIXED_ONE, MakeHID(4, 0, 1), false);
    CMemFile out;
    CTextArchive writer;
    writer.Attach(&out, false);
    writer.MemberObject("map", map, 0);
    const std::string text(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetLength()));

    // The assertion inside leaves only this lambda when it fails, not the test. The reader works
    // directly on the text's bytes, which outlive the call.
    const auto load = [&](CHeightMap& target) {
        CMemFile in(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
        CTextArchive reader;
        ASSERT_TRUE(reader.Attach(&in, true));
        reader.MemberObject("map", target, 0);
    };
    CHeightMap same;
    same.Init(32, 32, nullptr);
    load(same);
    EXPECT_EQ(same.GetHeight(31, 31), 7 * FIXED_ONE);
    EXPECT_EQ(same.GetHID(31, 31), MakeHID(4, 0, 1));

    LogCapture log;
    CHeightMap smaller;
    // A 16 x 16 map must refuse the 32 x 32 record as a whole: one warning, its own size kept and
    // its heights still 0.
    smaller.Init(16, 16, nullptr);
    load(smaller);
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    EXPECT_EQ(smaller.GetXSize(), 16);
    EXPECT_EQ(smaller.GetHeight(15, 15), 0);
    // A map without Init does not take its size from the record; it stays at 0.
    CHeightMap uninitialised;
    load(uninitialised);
    EXPECT_EQ(uninitialised.GetXSize(), 0);
}

}  // namespace
