// The wall line tool through the player's commands: clicks plan castle cells along the line,
// building the plan commits it as the lot's walls and lays their pieces (and a gate the gate
// tool started the line with) as paid building sites for the workers; a discarded plan, a lot
// of another player and the lot's edge change nothing.
#include "objects/CommandTestWorld.h"

#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/CastleTemplates.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/WallLineTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace {
constexpr int32_t kBuilder = 0;
constexpr int32_t kNeighbour = 1;
constexpr int32_t kGoldCost = 34;
constexpr int32_t kPieceGold = 10;
// Lot of player 0: 4 x 3 castle cells from map column 12, rows 30..38 (castle row 0 at the top,
// z 36..38); player 1's lot lies east of it.
constexpr int32_t kLotX = 12, kLotZ = 39, kRows = 3, kColumns = 4;
constexpr int32_t kOtherLotX = 30;

// The map cell in the middle of a castle cell of the builder's lot.
int32_t MidX(int32_t column) { return kLotX + 3 * column + 1; }
int32_t MidZ(int32_t row) { return kLotZ - 3 * row - 2; }

struct WallWorld : CommandWorld {
    GameFolder game{"wall-line-tool"};
    ScopedWorkingFolder inside{game.Scratch().Absolute()};

    WallWorld()
    {
        for (int32_t slot : {kBuilder, kNeighbour}) {
            hm().Castle().Lots().SetupLot(slot, slot, slot == kBuilder ? kLotX : kOtherLotX, kLotZ, kRows, kColumns);
            CCastlePlanner& planner = *hm().Castle().Lots().GetLot(slot)->planner;
            planner.SetEngine(&hm().Castle().PatternEngine());
            AddNationTemplates(planner, hm().Castle().PatternEngine(), 0);
        }
        world.SetDefaults(WALL_PIECE_GUID, {{kGoldCost, kPieceGold}});
        world.SetDefaults(WALL_GATE_GUID, {{kGoldCost, 3 * kPieceGold}});
        player(kBuilder).AddResource(RESOURCE_GOLD, 1000);
    }
    void Click(int32_t row, int32_t column, int32_t tool = WALL_TOOL_LINE, int32_t slot = kBuilder)
    {
        const int32_t x = MidX(column), z = MidZ(row);
        Run(kBuilder, {PCMD_LINE_TOOL, slot, x, z, tool, x * kTestTile, z * kTestTile});
    }
    const CCastlePlanner& planner() { return *hm().Castle().Lots().GetLot(kBuilder)->planner; }
    std::set<std::pair<int32_t, int32_t>> Planned()
    {
        std::set<std::pair<int32_t, int32_t>> cells;
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c)
                if (planner().IsPlanned(r, c))
                    cells.insert({r, c});
        return cells;
    }
    // (GUID, x, z) of the builder's buildings.
    std::set<std::tuple<GUID, int32_t, int32_t>> Sites()
    {
        std::set<std::tuple<GUID, int32_t, int32_t>> sites;
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(kBuilder); ++slot)
            if (const CHandle* h = hm().Registry().InSlot(kBuilder, slot); h && h->GetTypeGUID() / 100 == 52)
                sites.insert({h->GetTypeGUID(), FixedToInt(h->GetPosX()), FixedToInt(h->GetPosZ())});
        return sites;
    }
};
} // namespace

TEST(WallLineTool, ClicksPlanTheCellsAlongTheLine)
{
    using Cells = std::set<std::pair<int32_t, int32_t>>;
    struct Step {
        int32_t row, column, tool, slot;
    };
    struct Case {
        const char* name;
        std::vector<Step> clicks;
        Cells planned;
    };
    const Case cases[] = {
        {"one click starts a line and plans nothing", {{0, 0, -1, 0}}, {}},
        {"a second click plans the row between", {{0, 0, -1, 0}, {0, 3, -1, 0}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"a line off a row and a column runs diagonally, rows first", {{0, 1, -1, 0}, {2, 3, -1, 0}},
         {{0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}}},
        {"lines go on from their last click", {{2, 0, -1, 0}, {0, 0, -1, 0}, {0, 2, -1, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}},
        {"the same cell twice ends the line", {{1, 0, -1, 0}, {1, 2, -1, 0}, {1, 2, -1, 0}, {0, 3, -1, 0}},
         {{1, 0}, {1, 1}, {1, 2}}},
        {"a click beside the lot is no click", {{0, -1, -1, 0}, {0, 2, -1, 0}}, {}},
        {"another player's lot is not planned", {{0, 0, -1, kNeighbour}, {0, 2, -1, kNeighbour}}, {}},
        {"a tool this game does not have changes nothing", {{0, 0, 6802, 0}, {0, 2, 6802, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        for (const Step& s : c.clicks)
            w.Click(s.row, s.column, s.tool, s.slot);
        EXPECT_EQ(w.Planned(), c.planned);
        EXPECT_TRUE(w.Sites().empty()) << "planning builds nothing";
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000);
    }
}

TEST(WallLineTool, BuildingThePlanLaysPaidPiecesThatJoinAtCorners)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 2);
    w.Click(1, 2);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    const int32_t z0 = MidZ(0), x2 = MidX(2);
    // Row 0 runs along x; the corner cell (0, 2) turns south into (1, 2), which ends the line.
    const std::set<std::tuple<GUID, int32_t, int32_t>> expected{
        {WALL_PIECE_GUID, MidX(0) - 1, z0}, {WALL_PIECE_GUID, MidX(0), z0},   {WALL_PIECE_GUID, MidX(0) + 1, z0},
        {WALL_PIECE_GUID, MidX(1) - 1, z0}, {WALL_PIECE_GUID, MidX(1), z0},   {WALL_PIECE_GUID, MidX(1) + 1, z0},
        {WALL_PIECE_GUID, x2 - 1, z0},      {WALL_PIECE_GUID, x2, z0},        {WALL_PIECE_GUID, x2, z0 - 1},
        {WALL_PIECE_GUID, x2, MidZ(1) + 1}, {WALL_PIECE_GUID, x2, MidZ(1)},   {WALL_PIECE_GUID, x2, MidZ(1) - 1},
    };
    EXPECT_EQ(w.Sites(), expected);
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 12 * kPieceGold);
    const auto& orders = w.hm().GetEconomy().WorkerPool().GetConstructingOrders(kBuilder);
    for (int32_t slot = 0; slot < w.hm().Registry().GetCapacity(kBuilder); ++slot)
        if (const CHandle* h = w.hm().Registry().InSlot(kBuilder, slot); h && h->GetTypeGUID() == WALL_PIECE_GUID) {
            EXPECT_NE(std::find(orders.begin(), orders.end(), int32_t(h->GetHID())), orders.end()) << "the workers build it";
        }

    // Building again lays only what is missing: the arm of a built cell towards a new one.
    w.Click(0, 2);
    w.Click(0, 3);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(w.Sites().size(), expected.size() + 4);
    EXPECT_TRUE(w.Sites().count({WALL_PIECE_GUID, x2 + 1, z0}));
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 16 * kPieceGold);

    // A wall end that turns a corner loses its far arm: the straight end of (1, 2) turns east.
    w.Click(1, 2);
    w.Click(1, 3);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    for (int32_t t = 0; t < 600 && w.Sites().count({WALL_PIECE_GUID, x2, MidZ(1) - 1}); ++t)
        w.hm().DoGameTick(100);
    EXPECT_FALSE(w.Sites().count({WALL_PIECE_GUID, x2, MidZ(1) - 1})) << "the arm south of the new corner went";
    EXPECT_TRUE(w.Sites().count({WALL_PIECE_GUID, x2 + 1, MidZ(1)})) << "its arm east";
}

TEST(WallLineTool, AGateStartsALineThatAWallPassesStraightAndAPoorPlayersPlanStaysAPlan)
{
    {
        WallWorld w;
        // The gate tool's line starts with a gate; a line from the gate passes it straight.
        w.Click(1, 1, WALL_TOOL_GATE);
        w.Click(1, 2);
        w.Click(1, 2);
        w.Click(1, 1);
        w.Click(1, 2, WALL_TOOL_GATE); // no gate in the middle of a drawing
        w.Click(1, 0);
        EXPECT_TRUE(w.planner().IsGate(1, 1));
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        const auto sites = w.Sites();
        EXPECT_TRUE(sites.count({WALL_GATE_GUID, MidX(1), MidZ(1)}));
        EXPECT_FALSE(sites.count({WALL_PIECE_GUID, MidX(1), MidZ(1)}));
        EXPECT_EQ(sites.size(), 7u) << "three pieces each side and the gate";
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 6 * kPieceGold - 3 * kPieceGold);
    }
    {
        // The plan is paid whole or not at all: twelve pieces cost more than four pieces' gold.
        WallWorld w;
        w.player(kBuilder).SetResource(RESOURCE_GOLD, 4 * kPieceGold);
        w.Click(0, 0);
        w.Click(0, 3);
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        EXPECT_TRUE(w.Sites().empty());
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 4 * kPieceGold);
        EXPECT_FALSE(w.planner().IsBuilt(0, 0));
        EXPECT_TRUE(w.planner().IsPlanned(0, 3)) << "the plan stays for later";
    }
}

TEST(WallLineTool, ThePlansPriceFollowsThePlanAndTheToolbarShowsIt)
{
    WallWorld w;
    const auto price = [&] { return w.hm().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost); };
    const auto shown = [&] { return w.feedback.CountPrefix("toolbar 200 2 6800 33554432"); };
    w.Click(0, 0);
    EXPECT_EQ(price(), 0) << "one click plans nothing";
    EXPECT_EQ(shown(), 0u);
    w.Click(0, 1);
    EXPECT_EQ(price(), 6 * kPieceGold) << "two straight cells";
    EXPECT_EQ(shown(), 1u) << "the local player sees the price";
    w.Click(0, 3);
    EXPECT_EQ(price(), 12 * kPieceGold);
    EXPECT_EQ(shown(), 2u);

    // Built, the plan costs nothing more until it grows; what stands is not paid again.
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(price(), 0);
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 12 * kPieceGold);
    w.Click(0, 3);
    w.Click(1, 3);
    EXPECT_EQ(price(), 4 * kPieceGold) << "the new cell and the arm of the built one towards it";
    w.Run(kBuilder, {PCMD_CANCEL_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(price(), 0) << "a discarded plan costs nothing";

    // The other player's clicks on its own lot show nothing here.
    const size_t before = shown();
    w.Run(kNeighbour, {PCMD_LINE_TOOL, kNeighbour, kOtherLotX + 1, MidZ(0), WALL_TOOL_LINE, 0, 0});
    w.Run(kNeighbour, {PCMD_LINE_TOOL, kNeighbour, kOtherLotX + 7, MidZ(0), WALL_TOOL_LINE, 0, 0});
    EXPECT_GT(w.hm().GetConfigValue(kNeighbour, CASTLE_PLAN_GUID, kGoldCost), 0);
    EXPECT_EQ(shown(), before);
}

TEST(WallLineTool, DiscardingAndCancellingTheLine)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 1);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    w.Click(2, 0);
    w.Click(2, 3);
    w.Run(kBuilder, {PCMD_CANCEL_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}})) << "built walls stay";

    // A right click takes the open line back; without one the local player's tool is left.
    w.Click(1, 0);
    EXPECT_EQ(w.hm().Castle().Lots().LineToolLastClicks()[kBuilder], (IntXY{1, 0}));
    w.feedback.calls.clear();
    w.Run(kBuilder, {PCMD_LINE_TOOL_CANCEL, kBuilder, 0, 0});
    EXPECT_EQ(w.hm().Castle().Lots().LineToolLastClicks()[kBuilder], (IntXY{-1, -1}));
    EXPECT_EQ(w.feedback.CountPrefix("toolbar 240"), 0u);
    w.Run(kBuilder, {PCMD_LINE_TOOL_CANCEL, kBuilder, 0, 0});
    EXPECT_EQ(w.feedback.CountPrefix("toolbar 240"), 1u);
}

TEST(WallLineTool, LinesKeepOffGroundTakenByBuildings)
{
    WallWorld w;
    // A straight wall leaves the corners of its cells free, not the middle row.
    w.hm().SetBuildingGridCell(MidX(1) + 1, MidZ(0) - 1, true, true);
    w.Click(0, 0);
    w.Click(0, 2);
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}}));
    w.Click(0, 2); // ends that line
    w.hm().SetBuildingGridCell(MidX(1) + 1, MidZ(2), true, true);
    w.Click(2, 0);
    w.Click(2, 2);
    EXPECT_FALSE(w.planner().IsPlanned(2, 1)) << "a line over ground its wall must leave free is refused";
    EXPECT_FALSE(w.planner().IsPlanned(2, 2));
}

TEST(WallLineTool, AMarkedPieceGoesWithItsCellWhenThePlanIsBuiltAndGivesBackHalfItsPrice)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 2);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    const int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
    CHandle* middle = nullptr;
    for (int32_t slot = 0; slot < w.hm().Registry().GetCapacity(kBuilder); ++slot)
        if (CHandle* h = w.hm().Registry().InSlot(kBuilder, slot);
            h && FixedToInt(h->GetPosX()) == MidX(1) && FixedToInt(h->GetPosZ()) == MidZ(0))
            middle = h;
    ASSERT_NE(middle, nullptr);
    // Whole, the piece gives back half its price; the price of the plan goes below nothing.
    middle->GetValues().SetFraction(VALUE_HITPOINTS, VALUE_FRACTION_FULL);
    const HID hid = middle->GetHID();
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});
    EXPECT_EQ(w.hm().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), -kPieceGold / 2);
    // Marked twice is unmarked; a third time marks it again.
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});
    EXPECT_EQ(w.hm().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), 0);
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});

    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // The piece falls as a building does, and is gone.
    for (int32_t t = 0; t < 600 && w.hm().GetHandle(hid, true); ++t)
        w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().GetHandle(hid, true), nullptr) << "the piece is gone";
    EXPECT_FALSE(w.planner().IsPlanned(0, 1)) << "its cell left the plan";
    EXPECT_TRUE(w.planner().IsPlanned(0, 0) && w.planner().IsPlanned(0, 2));
    EXPECT_TRUE(w.hm().Castle().Lots().PlannedRemoveLists()[kBuilder].empty());
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold + kPieceGold / 2);
}

TEST(WallLineTool, ARemovalClickOnAPlannedCellTakesItOutOfThePlanButNotABuiltOne)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 1);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    w.Click(0, 1);
    w.Click(0, 3);
    const auto removeAt = [&](int32_t row, int32_t column) {
        w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(column) * kTestTile + 5, MidZ(row) * kTestTile + 5, -1, kBuilder});
    };
    w.Click(0, 3);
    w.Click(1, 0);
    w.Click(2, 0);
    removeAt(0, 3);
    removeAt(0, 0);
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}))
        << "the line through the cell left the plan, the other line and the built wall stay";
    EXPECT_EQ(w.hm().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), 6 * kPieceGold);
}

TEST(WallLineTool, AGameSavedWithAWallHalfBuiltAndALineHalfDrawnGoesOnAsIfNeverSaved)
{
    const auto save = [](CHandleManager& hm) {
        return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); });
    };
    WallWorld played;
    played.Click(0, 0);
    played.Click(0, 2);
    played.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    for (int32_t t = 0; t < 20; ++t)
        played.hm().DoGameTick(100);
    played.Click(0, 2);
    played.Click(2, 3); // a line from the wall, still open
    const std::string text = save(played.hm());

    WallWorld loaded;
    LogCapture log;
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", loaded.hm(), 0); }))
        << log.All();
    EXPECT_EQ(save(loaded.hm()), text);
    for (WallWorld* w : {&played, &loaded}) {
        w->Click(2, 3); // ends the line
        w->Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    }
    EXPECT_EQ(loaded.Planned(), played.Planned());
    EXPECT_EQ(loaded.Sites(), played.Sites());
    EXPECT_EQ(played.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
    const CPatternEngine& engine = loaded.hm().Castle().PatternEngine();
    const CPattern* corner = engine.FindPattern(loaded.planner().GetMatrixCell(0, 2));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetNeighbourPID(PATTERN_DOWN), loaded.planner().GetMatrixCell(1, 2)) << "the loaded wall links on";
    EXPECT_EQ(save(loaded.hm()), save(played.hm()));
}
