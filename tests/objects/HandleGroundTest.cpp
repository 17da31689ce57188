// Objects and the ground of the level: trees need free ground, the height map reads the level's
// terrain, new and moved objects stand on the terrain, buildings enter their footprints.
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"
#include "engine/models/ModelGeometry.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/TerrainGround.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/HeightMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int32_t kGroundPlayer = 0;
constexpr Fixed kHalfCell = IntToFixed(1) / 2;
constexpr char kGroundOccupied[] = "Konnte Handle nicht erstellen: Untergrund ist bebaut\n";

// Ground rising one vertical unit per cell along x (vertex height = x tiles), water at 5 units.
void PrepareSlope(ObjectTestWorld& world, float waterUnits = 0.0f)
{
    CTerrainGround& terrain = *world.engine.GetGround();
    // The vertex grid must exist before heights are written. It has one vertex more than cells
    // along each side, which is why both loops run up to and including kTestMapSize.
    ASSERT_TRUE(terrain.SetDimensions(kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestMapSize, 1));
    for (int z = 0; z <= kTestMapSize; ++z)
        for (int x = 0; x <= kTestMapSize; ++x)
            terrain.GetVertex(x, z)->m_Position.y = static_cast<float>(x * kTestTile);
    // The level is kept in world units like the vertex heights, so 2 units become 2 * kTestTile
    // and the height map reads them back as 2 cells.
    terrain.Water().m_Level = waterUnits * kTestTile;
    // Comes last, so that the level is prepared from the finished slope and water.
    world.PrepareLevel(DemoTypesWithoutStanding());
}

// A model box of 2 x 2 cells and 50 units high, with a door dummy one cell along the model's x.
std::unique_ptr<ModelGeometry> HouseGeometry()
{
    auto geometry = std::make_unique<ModelGeometry>();
    const float half = static_cast<float>(kTestTile);
    geometry->m_Bounds.m_Corners[0] = Vector3(-half, 0.0f, -half);
    geometry->m_Bounds.m_Corners[7] = Vector3(half, 50.0f, half);
    SubObject door;
    door.m_Type = SUBOBJECT_DUMMY;
    door.m_Name = "frei01";
    // Half a cell from the model's origin. For a house at (10.5, 20.5) with the model at rest the
    // door lies at (11.0, 20.5), so in cell (11, 20).
    door.m_Position = CVector3(half * 0.5f, 0.0f, 0.0f);
    geometry->m_SubObjects.push_back(door);
    return geometry;
}

CPoint3D At(Fixed x, Fixed z, Fixed y = 0)
{
    return CPoint3D(CPoint2D(x, z), y);
}
} // namespace

// Runs its rows in one world, so objects made by earlier rows remain. Counts are therefore
// compared with the value taken just before each creation.
TEST(HandleGround, TreesAreRefusedOnBlockedOrMissingGround)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandleManager& hm = world.hm();
    PathPlanner* planner = hm.World().GetPathPlanner();
    ASSERT_NE(planner, nullptr);
    planner->SetCell(1, 5, 6, true);
    planner->FlushDirtyRegion();
    const float cell = static_cast<float>(kTestTile);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        GUID guid;
        float x, z;
        bool created;
        bool warned;
    };
    // The position is cut down to its cell, not rounded: (5.9, 6.1) lies in cell (5, 6) and meets
    // the block. Cells run from 0 to kTestMapSize - 1, so x = kTestMapSize is the first one
    // outside. A huge float or a NaN has no defined integer value in C++, so those rows expect the
    // same refusal and warning as a point past the edge.
    const Case cases[] = {
        {"tree on free ground", GUID_TREE, 3.5f * cell, 4.5f * cell, true, false},
        {"tree on a blocked cell", GUID_TREE, 5.9f * cell, 6.1f * cell, false, true},
        {"tree past the map edge", GUID_TREE, kTestMapSize * cell, 4.5f * cell, false, true},
        {"tree at a position far off the map", GUID_TREE, -3.0e30f, 4.5f * cell, false, true},
        {"tree at no number", GUID_TREE, nan, 4.5f * cell, false, true},
        {"a soldier may stand on the blocked cell", GUID_SOLDIER, 5.5f * cell, 6.5f * cell, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const int32_t before = hm.Registry().GetCount(-1);
        CHandle* h = world.CreateAt(c.guid, kGroundPlayer, Vector3(c.x, 0.0f, c.z));
        EXPECT_EQ(h != nullptr, c.created);
        EXPECT_EQ(hm.Registry().GetCount(-1), before + (c.created ? 1 : 0));
        EXPECT_EQ(log.Contains(kGroundOccupied), c.warned) << ::testing::PrintToString(log.Texts());
    }
}

TEST(HandleGround, TheHeightMapReadsTheLevelTerrain)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    PrepareSlope(world, 2.0f);
    const CHeightMap* map = world.hm().World().GetHeightMap();
    ASSERT_NE(map, nullptr);
    // The mean of the cell's corners (x and x + 1), never below the water.
    EXPECT_EQ(map->GetTerrainHeight(7, 3), IntToFixed(7) + kHalfCell);
    // The corners 0 and 1 give a mean of 0.5, which lies under the water, so the water's 2 is
    // returned.
    EXPECT_EQ(map->GetTerrainHeight(0, 3), IntToFixed(2));
    EXPECT_EQ(map->GetWaterLevel(), IntToFixed(2));
}

TEST(HandleGround, NewObjectsStandOnTheTerrain)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    PrepareSlope(world);
    CHandle* soldier = world.Create(GUID_SOLDIER, kGroundPlayer, 3, 4);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetPos().m_y, IntToFixed(3) + kHalfCell);
    // GetPos counts in fixed-point cells, GetPosition in world units; both have to follow the
    // terrain, here 3.5 cells.
    EXPECT_FLOAT_EQ(soldier->GetPosition().y, 3.5f * kTestTile);
    EXPECT_FLOAT_EQ(soldier->GetPosition().x, 3.5f * kTestTile);
}

TEST(HandleGround, PlacingOnTheGroundForSwimmersWallWalkersAndBuildings)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    PrepareSlope(world, 5.0f);
    auto geometry = HouseGeometry();
    struct Case {
        const char* name;
        GUID guid;
        bool swims, onWall, model;
        Fixed x;
        Fixed expected;
    };
    // Since the slope rises one cell per cell, this value is both the x position and the ground
    // height there: 3.5, below the water at 5.
    const Fixed inWater = IntToFixed(3) + kHalfCell;
    // At x = 10.5 the house's box reaches from 9.5 to 11.5, and its lowest corner is the left one
    // of cell 9, at height 9. At x = 0.5 the box begins off the map; with column 0 left out, the
    // corner at 1 decides. The wall's answer is one raw step of the fixed-point number, not a
    // cell.
    const Case cases[] = {
        {"a walker takes the terrain, also under water", GUID_SOLDIER, false, false, false, inWater, inWater},
        {"a swimmer is raised to the water", GUID_SOLDIER, true, false, false, inWater, IntToFixed(5)},
        {"a swimmer above the water keeps the terrain", GUID_SOLDIER, true, false, false, IntToFixed(8),
         IntToFixed(8)},
        {"a wall walker adds the wall's answer", GUID_SOLDIER, false, true, false, inWater, inWater + 1},
        {"a building takes the lowest corner it covers", GUID_HOUSE, false, false, true, IntToFixed(10) + kHalfCell,
         IntToFixed(9)},
        {"the map's first column does not count", GUID_HOUSE, false, false, true, kHalfCell, IntToFixed(1)},
        {"a building without a model takes the terrain", GUID_HOUSE, false, false, false,
         IntToFixed(10) + kHalfCell, IntToFixed(10) + kHalfCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle* h = world.Create(c.guid, kGroundPlayer, 3, 20);
        ASSERT_NE(h, nullptr);
        if (c.swims) {
            world.Record(h, PROPERTY_STAND);
            h->SetMatchBits(0x102);
        }
        if (c.onWall) {
            world.Record(h, PROPERTY_PATTERN_WALKING);
            h->SetStatus(STATUS_ONWALL, true);
        }
        if (c.model)
            h->SetGeometry(geometry.get());
        // The height of 40 cells handed in lies above each expected result, so a row passes just
        // when the ground has replaced it.
        h->SetPosition(At(c.x, IntToFixed(20) + kHalfCell, IntToFixed(40)), true, false);
        EXPECT_EQ(h->GetPos().m_y, c.expected);
        EXPECT_FLOAT_EQ(h->GetPosition().y, FixedToFloat(c.expected) * kTestTile);
        // The geometry was declared after the world and is destroyed before it, so no object may
        // keep the model beyond the loop.
        h->SetGeometry(nullptr);
    }

    // Off the map nothing is read: the height stays.
    CHandle* h = world.Create(GUID_SOLDIER, kGroundPlayer, 3, 20);
    h->SetPosition(At(IntToFixed(6), IntToFixed(20), IntToFixed(40)), false, false);
    // Asks for the ground at x = -2 with a height of 0. Neither that 0 nor a terrain value is
    // taken; the earlier 40 stays.
    h->SetPosition(At(-IntToFixed(2), IntToFixed(20)), true, false);
    EXPECT_EQ(h->GetPos().m_y, IntToFixed(40));
}

TEST(HandleGround, ABuildingEntersItsBoxWithTheDoorLeftFree)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* house = world.Create(GUID_HOUSE, kGroundPlayer, 10, 20);
    ASSERT_NE(house, nullptr);
    auto geometry = HouseGeometry();
    house->SetGeometry(geometry.get());
    house->SetDirection(IntToFixed(-90)); // model at rest: the door lies along +x
    CHeightMap& map = *world.hm().World().GetHeightMap();
    // Two cells from the middle of cell 10: cells 10 and 11; 50 units high.
    const Fixed height = 2 * (FloatToFixed(25.0f) / kTestTile);
    struct Case {
        const char* name;
        bool freeCells;
        Fixed door;
    };
    const Case cases[] = {{"door open", true, 0}, {"door closed", false, height}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creation or the previous row may have entered the house already; its cells are cleared
        // so that the map shows this call alone.
        map.RemoveHID(house->GetHID());
        map.RegisterHandle(*house, c.freeCells);
        EXPECT_EQ(map.GetHeight(10, 20), height);
        EXPECT_EQ(map.GetHID(10, 21), house->GetHID());
        EXPECT_EQ(map.GetHeight(11, 20), c.door);
        EXPECT_EQ(map.GetHeight(11, 21), height);
        EXPECT_EQ(map.GetHeight(12, 20), 0);
        // The box begins at 9.5, yet column 9 stays empty, as the two columns are counted from the
        // middle cell 10 onward.
        EXPECT_EQ(map.GetHeight(9, 20), 0);
    }
}

// On the demo level the house has its model: creating it enters its box into the height map
// and sets it on the lowest ground under the box.
TEST(HandleGround, ACreatedBuildingStandsInTheHeightMap)
{
    GameFolder folder("handle_ground_demo");
    if (!folder.HasArchive())
        GTEST_SKIP() << "the demo archive is not built";
    HeadlessModels models;
    CGameEngine engine;
    AttachHeadlessWorldView(engine, models.service);
    ASSERT_TRUE(engine.StartLoadingLevel("data/levels/multiplayer/riverford.lvl", false));
    // A negative result ends the loading but does not say whether it succeeded, so HasLevelFailed
    // is asked afterwards.
    while (engine.LoadNextWldSection(false) >= 0) {
    }
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    // The loaded level brings its own tile size, so kTestTile does not apply. Index 0 is the size
    // on the ground, index 1 the vertical one used for the height below.
    const float tile = static_cast<float>(hm.GetTileSize(0));
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = GUID_HOUSE;
    request.handleList = kGroundPlayer;
    // On a slope west of the river: the ground under the middle lies higher than under the box.
    request.position = Vector3(10.5f * tile, 0.0f, 16.5f * tile);
    CHandle* house = hm.CreateHandle(request, "");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->GetGeometry(), nullptr);
    const CHeightMap& map = *hm.World().GetHeightMap();
    EXPECT_EQ(map.GetHID(10, 16), house->GetHID());
    EXPECT_GT(map.GetHeight(10, 16), map.GetTerrainHeight(10, 16));
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(house->GetCellRect(left, top, right, bottom));
    // Starts at the largest value so that the first point replaces it. The rectangle's right and
    // bottom cells belong to it, hence the inclusive loops.
    Fixed lowest = INT32_MAX;
    for (int32_t z = top; z <= bottom; ++z)
        for (int32_t x = left; x <= right; ++x)
            lowest = std::min(lowest, engine.GetTerrainHeightAt(At(IntToFixed(x), IntToFixed(z))));
    EXPECT_EQ(house->GetPos().m_y, lowest);
    // Tells the building rule from the one for walkers: on this slope the ground under the middle
    // is higher than the lowest point.
    EXPECT_LT(house->GetPos().m_y, engine.GetTerrainHeightAt(house->GetPos()));
    EXPECT_FLOAT_EQ(house->GetPosition().y, FixedToFloat(lowest) * static_cast<float>(hm.GetTileSize(1)));
}
