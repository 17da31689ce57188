// A wall the player plans on its castle lot of the demo level: the line tool's commands plan a
// line, the build command pays the plan and gives each cell its wall object, which rises out of
// the ground; its wall row blocks the paths from the start and, once it stands, the height map
// holds it at the height of its walk.
#include "LevelTestSupport.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/walls/PropertyPattern.h"
#include "game/HeadlessWorldView.h"
#include "game/Player.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "game/WorkerPool.h"
#include "objects/PropertyIds.h"
#include "support/HeadlessModels.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/WallLineTools.h"
#include "world/HeightMap.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "path/PathPlanner.h"
#include "objects/HandleManagerWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace demo_castle_wall_test {

constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0;
// Bound for the loops that wait for a piece to rise, so one that never gets up ends the wait
// instead of hanging the test. Twenty steps make a second of game time, as objects are ticked with
// 100 ms at every second step, so 12000 steps are ten minutes.
constexpr int32_t kTickLimit = 12000;
// A straight wall cell of the demo costs stone.
constexpr uint32_t kStoneCost = 10;
// Price of one straight cell, so the three-cell line below must cost 3 * 15 = 45.
constexpr int32_t kCellStone = 15;

// The first word is the command's id and the others are its parameters, so the block holds one
// parameter fewer than there are words and words must not be empty. For {PCMD_BUILD_CASTLE_PLAN,
// kWestmark} that is one parameter, at index 0. The command is issued in kWestmark's name.
bool RunCommand(CHandleManager& hm, const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, kWestmark, true, true);
}

TEST(DemoLevelCastleWall, APlannedWallRisesAndThenStandsInThePathsAndTheHeightMap)
{
    GameFolder folder("demo_castle_wall");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    // Must come before the lot's planner is used: the reads and clicks below all go through it.
    hm.Castle().InitPlanners();
    const CastleLot* lot = hm.Castle().Lots().GetLot(0);
    ASSERT_TRUE(lot && lot->planner);
    ASSERT_EQ(lot->owner, kWestmark);
    CPlayer& west = *engine.GetPlayer(kWestmark);
    // Kept from before the build, so the payment is checked as a difference and the level's
    // starting stock does not matter.
    const int32_t stone = west.GetResource(RESOURCE_STONE);

    // A line along the lot's top row, three cells long.
    const CCastlePlanner& planner = *lot->planner;
    const int32_t wallZ = planner.GetBuildingArea().bottom - 2; // the middle map row of castle row 0
    // Second map column of a castle cell, counted from the building area's left edge: column 2
    // gives left + 2 * CASTLE_CELL_SIDE + 1.
    const auto midX = [&](int32_t column) { return planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1; };
    const auto step = [&](int32_t column) {
        const int32_t x = midX(column);
        // The click is passed twice over, as a map cell and as the same cell multiplied by the
        // tile sizes; the two have to agree.
        RunCommand(hm, {PCMD_LINE_TOOL, 0, x, wallZ, WALL_TOOL_LINE, x * hm.GetTileSize(0), wallZ * hm.GetTileSize(2)});
    };
    // One click at column 1 and two on the same spot at column 3 plan the whole line; column 2 is
    // filled in without a click of its own.
    step(1);
    step(3);
    step(3);
    ASSERT_TRUE(planner.IsPlanned(0, 1) && planner.IsPlanned(0, 2) && planner.IsPlanned(0, 3));
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(kWestmark, CASTLE_PLAN_GUID, kStoneCost), 3 * kCellStone) << "the plan's price";
    ASSERT_TRUE(RunCommand(hm, {PCMD_BUILD_CASTLE_PLAN, kWestmark}));
    EXPECT_EQ(west.GetResource(RESOURCE_STONE), stone - 3 * kCellStone) << "paid in one go";

    std::vector<HID> walls;
    for (int32_t column = 1; column <= 3; ++column) {
        // The matrix cell holds the pattern's id, and the pattern's m_HID leads on to the wall
        // object. A pattern that is only planned has 0 there, so this lookup makes sense only
        // after the build command.
        const CPattern* pattern = hm.Castle().PatternEngine().FindPattern(planner.GetMatrixCell(0, column));
        ASSERT_NE(pattern, nullptr) << column;
        CHandle* wall = hm.GetHandle(HID(pattern->m_HID), false);
        ASSERT_NE(wall, nullptr) << column;
        EXPECT_EQ(wall->GetTypeGUID(), 6000);
        EXPECT_GT(wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})), 0) << "it starts in the ground";
        // Ids are kept rather than pointers, so each check looks the object up again and notices
        // one that is gone. walls[0] belongs to column 1, hence walls[1] to column 2.
        walls.push_back(wall->GetHID());
    }
    const PathPlanner& paths = *engine.GetPathPlanner();
    const CHeightMap& heights = *hm.World().GetHeightMap();
    // Column 2 is the middle of the line, so all the cell checks below concern walls[1].
    const int32_t x = midX(2);
    // Giving the same corner twice asks about a single map cell.
    EXPECT_FALSE(paths.IsAreaFree(0, x, wallZ, x, wallZ)) << "no unit walks through a wall being built";
    EXPECT_TRUE(paths.IsAreaFree(0, x, wallZ + 1, x, wallZ + 1)) << "the rows beside it stay free";
    EXPECT_NE(heights.GetHID(x, wallZ), walls[1]) << "not in the height map while it rises";

    int32_t ticks = 0;
    // The rise message answers above 0 while a piece is still coming up and 0 once it is up. A
    // wall that has disappeared counts as not risen, so the loop then runs into its limit and the
    // assertion fails.
    const auto risen = [&] {
        for (HID hid : walls)
            if (CHandle* h = hm.GetHandle(hid, false); !h || h->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0)
                return false;
        return true;
    };
    while (!risen() && ticks < kTickLimit) {
        hm.DoGameTick(100);
        ++ticks;
    }
    ASSERT_TRUE(risen()) << ticks << " ticks";
    // Asked again after the rise, since the change from building site to finished wall must not
    // open the row.
    EXPECT_FALSE(paths.IsAreaFree(0, x, wallZ, x, wallZ));
    EXPECT_EQ(heights.GetHID(x, wallZ), walls[1]) << "the wall's row in the height map";
    EXPECT_GT(heights.GetHeight(x, wallZ), heights.GetTerrainHeight(x, wallZ)) << "as high as its walk";
    EXPECT_EQ(heights.GetHID(x, wallZ + 1), HID_NONE) << "the ground beside it stays low";
}

// The gate is shut, opened and shut again, so the height map has to both drop the gate and take it
// back. Closing it first means the test does not depend on how a freshly risen gate stands.
TEST(DemoLevelCastleWall, AGateStandsInTheHeightMapOnlyWhileItIsShut)
{
    GameFolder folder("demo_castle_gate");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    const CCastlePlanner& planner = *hm.Castle().Lots().GetLot(0)->planner;
    const int32_t wallZ = planner.GetBuildingArea().bottom - 2;
    const auto midX = [&](int32_t column) { return planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1; };
    const auto step = [&](int32_t column, int32_t tool) {
        const int32_t x = midX(column);
        RunCommand(hm, {PCMD_LINE_TOOL, 0, x, wallZ, tool, x * hm.GetTileSize(0), wallZ * hm.GetTileSize(2)});
    };
    // Only the first click carries the gate tool; the two at column 3 draw on with the line tool.
    step(1, WALL_TOOL_GATE);
    step(3, WALL_TOOL_LINE);
    step(3, WALL_TOOL_LINE);
    ASSERT_TRUE(planner.IsGate(0, 1));
    ASSERT_TRUE(RunCommand(hm, {PCMD_BUILD_CASTLE_PLAN, kWestmark}));
    const CPattern* pattern = hm.Castle().PatternEngine().FindPattern(planner.GetMatrixCell(0, 1));
    ASSERT_NE(pattern, nullptr);
    CHandle* gate = hm.GetHandle(HID(pattern->m_HID), false);
    ASSERT_NE(gate, nullptr);
    // A piece is not in the height map while it rises, so the gate has to be up before its open
    // and shut states can be told apart there.
    for (int32_t t = 0; t < kTickLimit && gate->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0; ++t)
        hm.DoGameTick(100);
    const CHeightMap& heights = *hm.World().GetHeightMap();
    const int32_t x = midX(1);
    // Sends the message, lets a second of game time pass (20 steps) and reads the passage cell.
    // True needs both the gate's own id there and a height above the terrain, so false is the
    // answer expected for an open gate.
    const auto shutAfter = [&](int32_t message) {
        gate->SendMessage(CMessageBlock(message, {-1}));
        for (int32_t t = 0; t < 20; ++t)
            hm.DoGameTick(100);
        return heights.GetHID(x, wallZ) == gate->GetHID() && heights.GetHeight(x, wallZ) > heights.GetTerrainHeight(x, wallZ);
    };
    EXPECT_TRUE(shutAfter(PMSG_PATTERN_GATE_CLOSE)) << "a shut gate stands in its passage";
    EXPECT_FALSE(shutAfter(PMSG_PATTERN_GATE_OPEN)) << "an open one leaves it free";
    EXPECT_TRUE(shutAfter(PMSG_PATTERN_GATE_CLOSE));
}

// Map cells of a castle cell that a standing piece keeps from the paths.
std::vector<std::pair<int32_t, int32_t>> BlockedCells(const PathPlanner& paths, const CCastlePlanner& planner, int32_t row,
                                                      int32_t column)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    const int32_t left = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column;
    // Castle rows count towards smaller z: row 0 starts at the area's last map row, bottom - 1,
    // and each further row starts CASTLE_CELL_SIDE lower.
    const int32_t top = planner.GetBuildingArea().bottom - 1 - CASTLE_CELL_SIDE * row;
    // The cells are visited in a fixed order, so two results for the same castle cell can be
    // compared directly with ==.
    for (int32_t i = 0; i < CASTLE_CELL_SIDE; ++i)
        for (int32_t j = 0; j < CASTLE_CELL_SIDE; ++j)
            if (!paths.IsAreaFree(0, left + i, top - j, left + i, top - j))
                cells.emplace_back(left + i, top - j);
    return cells;
}

// The gate has a broken stage: brought down it shows it, opens and leaves its posts' cells to the
// paths. The corner's pieces have no stages: they block until their hit points are gone.
TEST(DemoLevelCastleWall, ABrokenGateShowsItsRubbleAndAStagelessCornerBlocksUntilItsHitpointsAreGone)
{
    GameFolder folder("demo_castle_broken_gate");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    const CCastlePlanner& planner = *hm.Castle().Lots().GetLot(0)->planner;
    const int32_t wallZ = planner.GetBuildingArea().bottom - 2;
    const auto midX = [&](int32_t column) { return planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1; };
    const auto click = [&](int32_t row, int32_t column, int32_t tool) {
        // As rows count towards smaller z, a click on row 2 lies 2 * CASTLE_CELL_SIDE below wallZ.
        const int32_t x = midX(column), z = wallZ - CASTLE_CELL_SIDE * row;
        RunCommand(hm, {PCMD_LINE_TOOL, 0, x, z, tool, x * hm.GetTileSize(0), z * hm.GetTileSize(2)});
    };
    // The line runs along row 0 from the gate to column 3 and from there to row 2 of the same
    // column. It bends at cell (0, 3), which is where the corner piece comes from.
    click(0, 1, WALL_TOOL_GATE);
    click(0, 3, WALL_TOOL_LINE);
    click(2, 3, WALL_TOOL_LINE);
    click(2, 3, WALL_TOOL_LINE);
    ASSERT_TRUE(planner.IsGate(0, 1));
    ASSERT_TRUE(RunCommand(hm, {PCMD_BUILD_CASTLE_PLAN, kWestmark}));
    // Gives null when the cell holds no pattern, which the assertion on gate and corner catches.
    const auto objectAt = [&](int32_t row, int32_t column) -> CHandle* {
        const CPattern* pattern = hm.Castle().PatternEngine().FindPattern(planner.GetMatrixCell(row, column));
        return pattern ? hm.GetHandle(HID(pattern->m_HID), false) : nullptr;
    };
    CHandle* gate = objectAt(0, 1);
    CHandle* corner = objectAt(0, 3);
    ASSERT_TRUE(gate && corner);
    // These lookups repeat the ones objectAt made for the same cells, so both patterns exist once
    // gate and corner have been found.
    CPattern* gatePattern = hm.Castle().PatternEngine().FindPattern(planner.GetMatrixCell(0, 1));
    CPattern* cornerPattern = hm.Castle().PatternEngine().FindPattern(planner.GetMatrixCell(0, 3));
    // The gate is a single piece, so index 0 stands for all of it in the stage checks below; the
    // corner has to be handled piece by piece.
    ASSERT_EQ(gatePattern->m_NumSubTiles, 1);
    ASSERT_EQ(gatePattern->GetPieceDemolitionStageCount(0), 1) << "the gate's rubble";
    ASSERT_GT(cornerPattern->m_NumSubTiles, 0);
    for (int32_t i = 0; i < cornerPattern->m_NumSubTiles; ++i)
        ASSERT_EQ(cornerPattern->GetPieceDemolitionStageCount(i), 0) << "the corner's arms have no stages";
    const auto ticks = [&](int32_t n) {
        for (int32_t t = 0; t < n; ++t)
            hm.DoGameTick(100);
    };
    // Waits for both, as they need not be up at the same step.
    for (int32_t t = 0; t < kTickLimit && (gate->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0 ||
                                           corner->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0);
         ++t)
        hm.DoGameTick(100);
    const PathPlanner& paths = *engine.GetPathPlanner();
    // Recorded while both pieces stand undamaged; the checks after the damage go over exactly
    // these cells.
    const auto gatePosts = BlockedCells(paths, planner, 0, 1);
    const auto cornerCells = BlockedCells(paths, planner, 0, 3);
    EXPECT_FALSE(gatePosts.empty()) << "the standing gate's posts block";
    ASSERT_FALSE(cornerCells.empty()) << "the standing corner blocks";

    // Hit for most of their hit points: the corner still stands in the paths.
    const int32_t cornerHitpoints = corner->GetValues().GetCurrent(VALUE_HITPOINTS);
    // Makes sure that the 0 read after the razing is a real change.
    ASSERT_GT(cornerHitpoints, 0);
    // The pieces' hit points are set directly, and the hit of 0 that follows takes nothing away
    // itself. It makes the object take note of its pieces: with all of them at 0, its own hit
    // points are expected to be 0 too.
    for (int32_t i = 0; i < cornerPattern->m_NumSubTiles; ++i)
        cornerPattern->GetPieceState(i)->m_Hitpoints = 1;
    corner->SendMessage(CMessageBlock(PMSG_PATTERN_HIT, {0}));
    ticks(20);
    EXPECT_EQ(BlockedCells(paths, planner, 0, 3), cornerCells) << "a battered corner still blocks";
    for (int32_t i = 0; i < cornerPattern->m_NumSubTiles; ++i)
        cornerPattern->GetPieceState(i)->m_Hitpoints = 0;
    corner->SendMessage(CMessageBlock(PMSG_PATTERN_HIT, {0}));
    ticks(20);
    EXPECT_EQ(corner->GetValues().GetCurrent(VALUE_HITPOINTS), 0);
    for (const auto& [x, z] : cornerCells)
        EXPECT_TRUE(paths.IsAreaFree(0, x, z, x, z)) << "razed, the corner frees " << x << "/" << z;

    const auto* gateBehaviour = dynamic_cast<CPropertyPattern*>(gate->GetProperty(PROPERTY_PATTERN));
    ASSERT_NE(gateBehaviour, nullptr);
    // Shut first, so that standing open at the end can only come from being broken.
    gate->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_CLOSE, {-1}));
    ticks(20);
    ASSERT_TRUE(gateBehaviour->IsClosed());
    // Damage is a negative amount, so the negated current value takes exactly what is left: a gate
    // with 300 hit points is sent -300.
    gate->SendMessage(CMessageBlock(PMSG_PATTERN_HIT, {-gate->GetValues().GetCurrent(VALUE_HITPOINTS)}));
    // The message already answers with stage 0, while the pattern, which holds the stage on show,
    // still has -1 for none because no step has run since the hit.
    EXPECT_EQ(gate->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PIECE_STAGE, {0})), 0) << "broken";
    EXPECT_EQ(gatePattern->GetPieceDemolitionStage(0), -1) << "shown a second later";
    // Two seconds of game time, enough to cover the one-second delay before the rubble shows.
    ticks(40);
    EXPECT_EQ(gatePattern->GetPieceDemolitionStage(0), 0) << "the broken gate shows its rubble";
    EXPECT_FALSE(gateBehaviour->IsClosed()) << "and stands open";
    for (const auto& [x, z] : gatePosts)
        EXPECT_TRUE(paths.IsAreaFree(0, x, z, x, z)) << "its posts' cell " << x << "/" << z;
}

} // namespace demo_castle_wall_test
