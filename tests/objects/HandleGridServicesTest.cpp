// An object on the cell grid and the ground: snapping to a cell's corner or centre with the
// cells it marks, the cells its turned box covers, the ground's tilt along its facing and the
// top of its model.
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "engine/models/ModelGeometry.h"
#include "path/PathPlanner.h"
#include "world/TerrainGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using GridCell = std::pair<int32_t, int32_t>;

// Ground rising one cell's height per cell along x.
void PrepareGridServicesSlope(ObjectTestWorld& world)
{
    CTerrainGround& terrain = *world.engine.GetGround();
    ASSERT_TRUE(terrain.SetDimensions(kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestMapSize, 1));
    for (int z = 0; z <= kTestMapSize; ++z)
        for (int x = 0; x <= kTestMapSize; ++x)
            terrain.GetVertex(x, z)->m_Position.y = static_cast<float>(x * kTestTile);
    world.PrepareLevel();
}

// Cells blocked on the first plane or set in the building grid, around (0..8, 0..8).
std::set<GridCell> MarkedGridCells(ObjectTestWorld& world, bool buildingGrid)
{
    std::set<GridCell> marked;
    for (int32_t z = 0; z < 9; ++z)
        for (int32_t x = 0; x < 9; ++x) {
            const bool set = buildingGrid ? world.hm().Costs().GetBuildingGridCell(x, z)
                                          : world.hm().World().GetPathPlanner()->GetCellCost(x, z, 0) != 0;
            if (set)
                marked.insert({x, z});
        }
    return marked;
}

} // namespace

TEST(HandleGridServices, SnappingMovesToTheCellCornerOrCentreAndMarksTheCellsTheModeNames)
{
    struct Case {
        const char* name;
        int32_t mode;
        double x, z;  // where the object stands afterwards, in cells
        std::set<GridCell> marked;
    };
    // The object stands at (3.3, 4.7).
    const Case cases[] = {
        {"1000: the corner, nothing marked", 1000, 3.0, 4.0, {}},
        {"1001: the centre, nothing marked", 1001, 3.5, 4.5, {}},
        {"1: the centre and its cell", 1, 3.5, 4.5, {{3, 4}}},
        {"2: the corner and the four cells around it", 2, 3.0, 4.0, {{2, 3}, {3, 3}, {2, 4}, {3, 4}}},
        {"3: its own cell where it stands", 3, 3.3, 4.7, {{3, 4}}},
        {"5: neither moved nor marked", 5, 3.3, 4.7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* object = world.CreateAt(GUID_WORKER, 0, Vector3(3.3f * kTestTile, 0.0f, 4.7f * kTestTile));
        ASSERT_NE(object, nullptr);
        object->SnapToGrid(c.mode, -1, true, true, 1);
        EXPECT_NEAR(FixedToFloat(object->GetPosX()), c.x, 0.01);
        EXPECT_NEAR(FixedToFloat(object->GetPosZ()), c.z, 0.01);
        EXPECT_EQ(MarkedGridCells(world, false), c.marked) << "path cells";
        EXPECT_EQ(MarkedGridCells(world, true), c.marked) << "building grid";
    }
}

TEST(HandleGridServices, SnappingWithValueZeroFreesTheCellsAndEachGridOnlyWhenAsked)
{
    ObjectTestWorld world;
    CHandle* object = world.Create(GUID_WORKER, 0, 3, 4);
    object->SnapToGrid(1, -1, false, true, 1);
    EXPECT_EQ(MarkedGridCells(world, false), (std::set<GridCell>{{3, 4}}));
    EXPECT_TRUE(MarkedGridCells(world, true).empty()) << "the building grid was not asked for";
    object->SnapToGrid(1, -1, true, false, 1);
    EXPECT_EQ(MarkedGridCells(world, true), (std::set<GridCell>{{3, 4}}));
    object->SnapToGrid(3, -1, true, true, 0);
    EXPECT_TRUE(MarkedGridCells(world, false).empty());
    EXPECT_TRUE(MarkedGridCells(world, true).empty());
}

TEST(HandleGridServices, TheGroundTiltFollowsTheFacingOnASlope)
{
    ObjectTestWorld world;
    PrepareGridServicesSlope(world);
    CHandle* object = world.Create(GUID_WORKER, 0, 10, 10);
    const auto tiltFacing = [&](float facing) {
        object->SetDirection(FloatToFixed(facing));
        return FixedToFloat(object->GetGroundTilt());
    };
    // The samples lie (0.25, 0.25) turned by the facing ahead and behind; the ground rises one
    // cell per cell along x, and the two samples count as half a cell apart: facing along the
    // rise (0) the ground climbs 45 degrees, facing back down (180) it falls as much.
    EXPECT_NEAR(tiltFacing(0.0f), 45.0f, 0.1f);
    EXPECT_NEAR(tiltFacing(180.0f), -45.0f, 0.1f);
    // Facing more uphill (-45: both samples' offsets along x) the ground climbs more steeply,
    // facing across it (45) hardly at all, facing downhill (90) it falls.
    EXPECT_GT(tiltFacing(-45.0f), 50.0f);
    EXPECT_LT(std::abs(tiltFacing(45.0f)), 10.0f);
    EXPECT_LT(tiltFacing(90.0f), -40.0f);

    ObjectTestWorld flat;
    CHandle* standing = flat.Create(GUID_WORKER, 0, 10, 10);
    for (float facing : {0.0f, 45.0f, 90.0f, -135.0f}) {
        standing->SetDirection(FloatToFixed(facing));
        EXPECT_EQ(standing->GetGroundTilt(), 0) << "level ground, facing " << facing;
    }
}

TEST(HandleGridServices, TheFootprintIsTheCellsUnderTheTurnedBoxAndTheTopIsTheModelsHeight)
{
    ObjectTestWorld world;
    PrepareGridServicesSlope(world);
    ModelGeometry geometry;
    // Four cells along the model's x, two along its z, 60 units high.
    const float tile = static_cast<float>(kTestTile);
    geometry.m_Bounds.m_Corners[0] = Vector3(-2 * tile, 0.0f, -tile);
    geometry.m_Bounds.m_Corners[7] = Vector3(2 * tile, 60.0f, tile);
    CHandle* object = world.Create(GUID_WORKER, 0, 10, 10);
    object->SetGeometry(&geometry);
    const auto rect = [](int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
        std::vector<GridCell> cells;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z)
                cells.emplace_back(x, z);
        return cells;
    };
    struct Case {
        double direction;
        std::vector<GridCell> cells;
    };
    // Direction -90 draws the model unturned; 0 turns it a quarter.
    const Case cases[] = {{-90, rect(8, 9, 11, 10)}, {0, rect(9, 8, 10, 11)}, {90, rect(8, 9, 11, 10)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        std::vector<GridCell> cells;
        object->GetFootprintCells(cells, FloatToFixed(static_cast<float>(c.direction)), CPoint2D(IntToFixed(10), IntToFixed(10)));
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(cells, c.cells);
    }
    object->SetGeometry(nullptr);
    std::vector<GridCell> none{{1, 1}};
    object->GetFootprintCells(none, 0, CPoint2D(IntToFixed(10), IntToFixed(10)));
    EXPECT_TRUE(none.empty()) << "no model, no footprint";

    // On the slope at x = 10.5 the ground stands 10.5 cells high.
    object->SetGeometry(&geometry);
    EXPECT_NEAR(object->GetTopHeight(), 10.5f * tile + 60.0f, 0.5f);
    object->SetGeometry(nullptr);
}

TEST(HandleGridServices, TheHelperBoxModeMarksTheCellsUnderTheModelsBlockingBoxWhereItStands)
{
    const float tile = static_cast<float>(kTestTile);
    struct Case {
        const char* name;
        bool box;
        float boxOffsetX;  // the box's own place in the model, in cells
        float direction;
        std::set<GridCell> marked;
    };
    // The object stands at (5.5, 5.5); the box is two cells along the model's x and one along
    // its z. Direction -90 draws the model unturned, 0 turns it a quarter.
    const Case cases[] = {
        {"unturned", true, 0.0f, -90.0f, {{4, 5}, {5, 5}, {6, 5}}},
        {"turned a quarter", true, 0.0f, 0.0f, {{5, 4}, {5, 5}, {5, 6}}},
        {"the box two cells along the model's x", true, 2.0f, -90.0f, {{6, 5}, {7, 5}, {8, 5}}},
        {"no blocking box: nothing", false, 0.0f, -90.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        ModelGeometry geometry;
        geometry.m_Bounds.m_Corners[0] = Vector3(-3 * tile, 0.0f, -3 * tile);
        geometry.m_Bounds.m_Corners[7] = Vector3(3 * tile, 50.0f, 3 * tile);
        if (c.box) {
            SubObject box;
            box.m_Type = SUBOBJECT_DUMMY;
            box.m_Name = "blocking01";
            box.m_Position = CVector3{c.boxOffsetX * tile, 0.0f, 0.0f};
            box.m_Bounds.m_Corners[0] = Vector3(-tile, 0.0f, -tile / 2);
            box.m_Bounds.m_Corners[7] = Vector3(tile, 30.0f, tile / 2);
            for (int k = 1; k < 7; ++k)
                box.m_Bounds.m_Corners[k] = Vector3((k & 1) ? tile : -tile, (k & 2) ? 30.0f : 0.0f, (k & 4) ? tile / 2 : -tile / 2);
            geometry.m_SubObjects.push_back(std::move(box));
        }
        CHandle* object = world.Create(GUID_WORKER, 0, 5, 5);
        ASSERT_NE(object, nullptr);
        object->SetGeometry(&geometry);
        object->SetDirection(FloatToFixed(c.direction));
        object->SnapToGrid(10, -1, true, true, 1);
        EXPECT_NEAR(FixedToFloat(object->GetPosX()), 5.5, 0.01) << "the helper box mode does not move";
        EXPECT_EQ(MarkedGridCells(world, false), c.marked) << "path cells";
        EXPECT_EQ(MarkedGridCells(world, true), c.marked) << "building grid";
        object->SetGeometry(nullptr);
    }
}
