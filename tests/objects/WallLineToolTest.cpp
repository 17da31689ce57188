// The wall line tool through the player's commands: clicks plan castle cells along the line,
// building the plan commits it as the lot's walls, paid, each cell a wall object of its pattern
// (a gate where the gate tool started the line) that rises to its height and blocks the ground
// its pattern does not leave passable; a discarded plan, a lot of another player and the lot's
// edge change nothing.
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
#include "objects/MessageIds.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/WallLineTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <tuple>

namespace {
// The same number serves as player, object list and lot, since the world sets up lot n for player
// n.
constexpr int32_t kBuilder = 0;
constexpr int32_t kNeighbour = 1;
// An index into an object type's default values under which its gold price is stored, not an
// amount. The amounts are the two constants below.
constexpr int32_t kGoldCost = 34;
constexpr int32_t kCellGold = 30;
// Differs from the price of a plain cell, so a total shows whether a gate was built: two cells and
// a gate cost 150, three plain cells 90.
constexpr int32_t kGateGold = 90;
constexpr GUID kStraight = 6000, kCorner = 6010, kTee = 6060, kGate = 6070;
// Lot of player 0: 4 x 3 castle cells from map column 12, rows 30..38 (castle row 0 at the top,
// z 36..38); player 1's lot lies east of it.
constexpr int32_t kLotX = 12, kLotZ = 39, kRows = 3, kColumns = 4;
// The builder's lot covers four cells of three map columns, 12 to 23, so a lot starting at 30 does
// not touch it.
constexpr int32_t kOtherLotX = 30;

// The map cell in the middle of a castle cell of the builder's lot.
int32_t MidX(int32_t column) { return kLotX + 3 * column + 1; }
// Castle rows count down from the top edge while z grows upwards: row 0 has its middle at 37, row
// 1 at 34 and row 2 at 31.
int32_t MidZ(int32_t row) { return kLotZ - 3 * row - 2; }

// A command world with two lots, their templates and prices, and 1000 gold for the builder.
// Helpers send clicks as player commands and read the result back from the planner, the pattern
// engine and the object registry.
struct WallWorld : CommandWorld {
    GameFolder game{"wall-line-tool"};
    // Relative file names such as towers.ini now end up in the scratch folder. It is declared
    // after the folder object so that the folder exists first and the working folder is restored
    // before it goes.
    ScopedWorkingFolder inside{game.Scratch().Absolute()};

    WallWorld()
    {
        for (int32_t slot : {kBuilder, kNeighbour}) {
            hm().Castle().Lots().SetupLot(slot, slot, slot == kBuilder ? kLotX : kOtherLotX, kLotZ, kRows, kColumns);
            CCastlePlanner& planner = *hm().Castle().Lots().GetLot(slot)->planner;
            // The planner and the templates added below have to use the manager's one pattern
            // engine, because the helpers look up there the ids they read from the planner.
            planner.SetEngine(&hm().Castle().PatternEngine());
            AddNationTemplates(planner, hm().Castle().PatternEngine(), 0);
        }
        for (int32_t k = 0; k < CASTLE_TEMPLATE_NAMES; ++k)
            world.SetDefaults(CastleTemplateId(0, k), {{kGoldCost, kCellGold}});
        // Set after the loop so that the gate keeps its own price even if the loop has already
        // priced it as a common template.
        world.SetDefaults(kGate, {{kGoldCost, kGateGold}});
        player(kBuilder).AddResource(RESOURCE_GOLD, 1000);
    }
    // The builder is the sender whatever lot is named, which is how a test clicks on a lot of
    // another player. A column of -1 gives map column 10, left of the lot.
    void Click(int32_t row, int32_t column, int32_t tool = WALL_TOOL_LINE, int32_t slot = kBuilder)
    {
        const int32_t x = MidX(column), z = MidZ(row);
        Run(kBuilder, {PCMD_LINE_TOOL, slot, x, z, tool, x * kTestTile, z * kTestTile});
    }
    const CCastlePlanner& planner() { return *hm().Castle().Lots().GetLot(kBuilder)->planner; }
    // Cells that are already built count as planned too, so after a build the set holds the
    // standing walls and, with a new line, both.
    std::set<std::pair<int32_t, int32_t>> Planned()
    {
        std::set<std::pair<int32_t, int32_t>> cells;
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c)
                if (planner().IsPlanned(r, c))
                    cells.insert({r, c});
        return cells;
    }
    // (GUID, row, column) of the builder's wall objects, by the cells of their patterns.
    std::set<std::tuple<GUID, int32_t, int32_t>> Walls()
    {
        // Finds each object's pattern by its id and leaves out objects without one. A replaced
        // wall whose object still lingers in the registry is thus not counted as a second wall in
        // its cell.
        std::set<std::tuple<GUID, int32_t, int32_t>> walls;
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(kBuilder); ++slot)
            if (const CHandle* h = hm().Registry().InSlot(kBuilder, slot))
                if (const CPattern* p = hm().Castle().PatternEngine().FindPatternOfHandle(int32_t(h->GetHID())))
                    walls.insert({h->GetTypeGUID(), p->m_row, p->m_col});
        return walls;
    }
    // Goes from the cell to its pattern id, then to the pattern and its object. A cell without a
    // pattern gives null, so callers check the result before reading from it.
    CHandle* WallAt(int32_t row, int32_t column)
    {
        const CPattern* p = hm().Castle().PatternEngine().FindPattern(planner().GetMatrixCell(row, column));
        return p ? hm().GetHandle(HID(p->m_HID), false) : nullptr;
    }
    // How far the wall still has to rise: 0 once it stands, -1 if the cell has no wall object.
    int32_t RiseLeft(int32_t row, int32_t column)
    {
        CHandle* wall = WallAt(row, column);
        return wall ? wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) : -1;
    }
    // One tick is 100 ms of game time, so Ticks(10) is one second.
    void Ticks(int32_t n)
    {
        for (int32_t t = 0; t < n; ++t)
            hm().DoGameTick(100);
    }
    // Game time until the wall of the cell stands, at most a minute.
    void UntilStanding(int32_t row, int32_t column)
    {
        // Also ends at once for a cell without a wall, because RiseLeft then gives -1. Returning
        // is therefore no proof that a wall stands; callers check that themselves.
        for (int32_t t = 0; t < 600 && RiseLeft(row, column) > 0; ++t)
            hm().DoGameTick(100);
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
    // The diagonal from (0, 1) to (2, 3) takes a row step, then a column step, and so on: (1, 1),
    // (1, 2), (2, 2), (2, 3). In the row that ends its line, the fourth click starts a new one and
    // so plans nothing. In the row beside the lot, the first click does not count, which makes the
    // second a mere start.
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
        // Plans and the open line live in the world, so each case needs a new one; an open line
        // would make the next case's first click draw.
        WallWorld w;
        for (const Step& s : c.clicks)
            w.Click(s.row, s.column, s.tool, s.slot);
        EXPECT_EQ(w.Planned(), c.planned);
        EXPECT_TRUE(w.Walls().empty()) << "planning builds nothing";
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000);
    }
}

TEST(WallLineTool, BuildingThePlanRaisesAPaidWallObjectPerCellThatJoinsAtCorners)
{
    WallWorld w;
    // Three clicks draw two joined lines: (0, 0) to (0, 2), then on from there to (1, 2).
    w.Click(0, 0);
    w.Click(0, 2);
    w.Click(1, 2);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // Row 0 runs along x; the corner cell (0, 2) turns south into (1, 2), which ends the line.
    const std::set<std::tuple<GUID, int32_t, int32_t>> expected{
        {kStraight, 0, 0}, {kStraight, 0, 1}, {kCorner, 0, 2}, {kStraight, 1, 2}};
    EXPECT_EQ(w.Walls(), expected);
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 4 * kCellGold);
    // The pattern is kept to watch its height change from the first tick until the wall stands.
    const CPattern* straight = w.hm().Castle().PatternEngine().FindPattern(w.planner().GetMatrixCell(0, 1));
    ASSERT_NE(straight, nullptr);
    const int32_t rise = WallRiseHeight(*straight);
    EXPECT_EQ(rise, 300) << "the walk on top of the straight wall";
    EXPECT_EQ(w.RiseLeft(0, 1), rise) << "a new wall starts in the ground";
    // The pattern starts lower than the planner's base height by the whole rise, 300, and reaches
    // that height when nothing is left to rise.
    EXPECT_FLOAT_EQ(straight->m_Pos.y, w.planner().GetHeight0() - static_cast<float>(rise));
    // Its middle map row is wall, the rows beside it stay free.
    EXPECT_TRUE(w.hm().Costs().GetBuildingGridCell(MidX(1), MidZ(0)));
    // The cell's middle is map cell (16, 37) and blocked; (16, 38), one map row above it, belongs
    // to the same castle cell but stays passable.
    EXPECT_FALSE(w.hm().Costs().GetBuildingGridCell(MidX(1), MidZ(0) + 1));
    w.Ticks(10);
    EXPECT_GT(w.RiseLeft(0, 1), 0) << "rising takes time";
    EXPECT_LT(w.RiseLeft(0, 1), rise);
    // Waiting for one cell is enough, because the four walls began to rise with the same build;
    // the loop checks that the others stand too.
    w.UntilStanding(0, 1);
    for (const auto& [guid, row, column] : expected)
        EXPECT_EQ(w.RiseLeft(row, column), 0) << row << "/" << column << " stands";
    EXPECT_FLOAT_EQ(straight->m_Pos.y, w.planner().GetHeight0());

    // Building again makes only what is new: the end of the row turns into a T with a new cell.
    const HID oldCorner = w.WallAt(0, 2)->GetHID();
    w.Click(0, 2);
    w.Click(0, 3);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(w.Walls().size(), expected.size() + 1);
    EXPECT_TRUE(w.Walls().count({kTee, 0, 2}));
    EXPECT_TRUE(w.Walls().count({kStraight, 0, 3}));
    // Six paid cells in all: four from the first build, then the new end and the T that took the
    // corner's place. The three walls that did not change are not charged again.
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 6 * kCellGold);
    EXPECT_NE(w.WallAt(0, 2)->GetHID(), oldCorner);
    // The old object may outlive its pattern for a while, so the loop allows up to a minute of
    // game time before the check.
    for (int32_t t = 0; t < 600 && w.hm().GetHandle(oldCorner, true); ++t)
        w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().GetHandle(oldCorner, true), nullptr) << "the corner's wall object went with its pattern";
    EXPECT_GT(w.RiseLeft(0, 2), 0) << "the T rises anew";
    EXPECT_EQ(w.RiseLeft(0, 1), 0) << "the untouched wall stands";
}

TEST(WallLineTool, AGateStartsALineThatAWallPassesStraightAndAPoorPlayersPlanStaysAPlan)
{
    {
        // The first gate click starts a line at (1, 1), which runs to (1, 2) and ends there with
        // the repeated click. The second line starts on the gate, and its gate click at (1, 2)
        // counts as an ordinary step. The click at (1, 0) then leads back through the gate, which
        // has to stay a gate.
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
        EXPECT_EQ(w.Walls(), (std::set<std::tuple<GUID, int32_t, int32_t>>{{kStraight, 1, 0}, {kGate, 1, 1}, {kStraight, 1, 2}}));
        // Two plain cells and one gate: 1000 - 60 - 90 = 850.
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 2 * kCellGold - kGateGold);
    }
    {
        // The plan is paid whole or not at all: four cells cost more than two cells' gold.
        WallWorld w;
        // 60 gold would pay for two of the four cells, which cost 120. Nothing may be built or
        // taken, not even the two that could be paid.
        w.player(kBuilder).SetResource(RESOURCE_GOLD, 2 * kCellGold);
        w.Click(0, 0);
        w.Click(0, 3);
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        EXPECT_TRUE(w.Walls().empty());
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 2 * kCellGold);
        EXPECT_FALSE(w.planner().IsBuilt(0, 0));
        EXPECT_TRUE(w.planner().IsPlanned(0, 3)) << "the plan stays for later";
    }
}

TEST(WallLineTool, ThePlansPriceFollowsThePlanAndTheToolbarShowsIt)
{
    WallWorld w;
    // The price is kept as a value of the lot owner's configuration, under the plan's own type id
    // and the index used for gold costs.
    const auto price = [&] { return w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost); };
    // Counts the toolbar updates that carry the plan's price. It rises by one with each change of
    // the plan and has to stay put for clicks that plan nothing.
    const auto shown = [&] { return w.feedback.CountPrefix("toolbar 200 2 6800 33554432"); };
    w.Click(0, 0);
    EXPECT_EQ(price(), 0) << "one click plans nothing";
    EXPECT_EQ(shown(), 0u);
    w.Click(0, 1);
    EXPECT_EQ(price(), 2 * kCellGold) << "two straight cells";
    EXPECT_EQ(shown(), 1u) << "the local player sees the price";
    w.Click(0, 3);
    EXPECT_EQ(price(), 4 * kCellGold);
    EXPECT_EQ(shown(), 2u);

    // Built, the plan costs nothing more until it grows; what stands is not paid again.
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(price(), 0);
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), 1000 - 4 * kCellGold);
    // Starts at the built end (0, 3) and turns down to (1, 3). The end changes from a straight
    // piece to a corner and is priced like a new one, which makes two cells or 60 gold.
    w.Click(0, 3);
    w.Click(1, 3);
    EXPECT_EQ(price(), 2 * kCellGold) << "the new cell and the built end that now turns a corner";
    w.Run(kBuilder, {PCMD_CANCEL_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(price(), 0) << "a discarded plan costs nothing";

    // The other player's clicks on its own lot show nothing here.
    const size_t before = shown();
    // Sent by the neighbour itself on its own lot: map columns 31 and 37 are the middles of its
    // castle columns 0 and 2. The plan gets a price there, but no toolbar update for the local
    // player.
    w.Run(kNeighbour, {PCMD_LINE_TOOL, kNeighbour, kOtherLotX + 1, MidZ(0), WALL_TOOL_LINE, 0, 0});
    w.Run(kNeighbour, {PCMD_LINE_TOOL, kNeighbour, kOtherLotX + 7, MidZ(0), WALL_TOOL_LINE, 0, 0});
    EXPECT_GT(w.hm().GetConfigStore().GetConfigValue(kNeighbour, CASTLE_PLAN_GUID, kGoldCost), 0);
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
    // Discarding takes away row 2 alone; the cells of row 0 are built and no longer part of what
    // can be thrown away.
    w.Run(kBuilder, {PCMD_CANCEL_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}})) << "built walls stay";

    // A right click takes the open line back; without one the local player's tool is left.
    w.Click(1, 0);
    // The pair holds row first, then column. It is the last click of the open line, and (-1, -1)
    // means that no line is open.
    EXPECT_EQ(w.hm().Castle().Lots().LineToolLastClicks()[kBuilder], (IntXY{1, 0}));
    // Emptied so that the counts below cover the two cancel commands and nothing from the clicks
    // before.
    w.feedback.calls.clear();
    w.Run(kBuilder, {PCMD_LINE_TOOL_CANCEL, kBuilder, 0, 0});
    EXPECT_EQ(w.hm().Castle().Lots().LineToolLastClicks()[kBuilder], (IntXY{-1, -1}));
    EXPECT_EQ(w.feedback.CountPrefix("toolbar 240"), 0u);
    // The first cancel used up the open line and left the toolbar alone. This one finds no line,
    // and so it is the one that reaches the local player's toolbar.
    w.Run(kBuilder, {PCMD_LINE_TOOL_CANCEL, kBuilder, 0, 0});
    EXPECT_EQ(w.feedback.CountPrefix("toolbar 240"), 1u);
}

TEST(WallLineTool, LinesKeepOffGroundTakenByBuildings)
{
    WallWorld w;
    // A straight wall leaves the corners of its cells free, not the middle row.
    w.hm().Costs().SetBuildingGridCell(MidX(1) + 1, MidZ(0) - 1, true, true);
    w.Click(0, 0);
    w.Click(0, 2);
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}}));
    w.Click(0, 2); // ends that line
    // Blocks (17, 31), which lies in the middle map row of cell (2, 1), where the wall itself
    // would run. The line is refused as a whole: (2, 2) stays unplanned although its own ground is
    // free.
    w.hm().Costs().SetBuildingGridCell(MidX(1) + 1, MidZ(2), true, true);
    w.Click(2, 0);
    w.Click(2, 2);
    EXPECT_FALSE(w.planner().IsPlanned(2, 1)) << "a line over ground its wall must leave free is refused";
    EXPECT_FALSE(w.planner().IsPlanned(2, 2));
}

TEST(WallLineTool, AMarkedWallGoesWithItsCellWhenThePlanIsBuiltAndGivesBackHalfItsPrice)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 2);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // The wall should stand before it is marked, and the gold is read after the build so that the
    // refund can be measured by itself.
    w.UntilStanding(0, 1);
    const int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
    CHandle* middle = w.WallAt(0, 1);
    ASSERT_NE(middle, nullptr);
    ASSERT_TRUE(w.hm().Costs().GetBuildingGridCell(MidX(1), MidZ(0)));
    // Whole, the piece gives back half its price; the price of the plan goes below nothing.
    middle->GetValues().SetFraction(VALUE_HITPOINTS, VALUE_FRACTION_FULL);
    const HID hid = middle->GetHID();
    // The command names a place, the object at that place and the lot. It marks the wall but
    // removes nothing; the plan's price drops to -15 while the wall still stands.
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});
    EXPECT_EQ(w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), -kCellGold / 2);
    // Marked twice is unmarked; a third time marks it again.
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});
    EXPECT_EQ(w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), 0);
    // The third toggle leaves the wall marked, which the build below needs in order to remove it.
    w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(1) * kTestTile, MidZ(0) * kTestTile, int32_t(hid), kBuilder});

    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // The removal is not expected within the build command itself, so the object gets up to a
    // minute of game time to go.
    for (int32_t t = 0; t < 600 && w.hm().GetHandle(hid, true); ++t)
        w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().GetHandle(hid, true), nullptr) << "the wall is gone";
    EXPECT_FALSE(w.planner().IsPlanned(0, 1)) << "its cell left the plan";
    EXPECT_EQ(w.planner().GetMatrixCell(0, 1), 0);
    EXPECT_FALSE(w.hm().Costs().GetBuildingGridCell(MidX(1), MidZ(0))) << "its ground is free again";
    EXPECT_EQ(w.Walls().size(), 2u);
    EXPECT_TRUE(w.planner().IsPlanned(0, 0) && w.planner().IsPlanned(0, 2));
    EXPECT_TRUE(w.hm().Castle().Lots().PlannedRemoveLists()[kBuilder].empty());
    // Building a plan of negative price pays out: the gold grows by the 15 that the plan showed.
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold + kCellGold / 2);
}

TEST(WallLineTool, ARemovalClickOnAPlannedCellTakesItOutOfThePlanButNotABuiltOne)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 1);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // Starts on the built wall at (0, 1), so the line to (0, 3) adds (0, 2) and (0, 3) to the
    // plan.
    w.Click(0, 1);
    w.Click(0, 3);
    const auto removeAt = [&](int32_t row, int32_t column) {
        // Sends -1 in place of an object, as for a click on ground without a wall. The 5 added to
        // each coordinate puts the click off the exact position that Click uses, so it has to be
        // mapped to its cell.
        w.Run(kBuilder, {PCMD_TOGGLE_PLANNED_REMOVAL, MidX(column) * kTestTile + 5, MidZ(row) * kTestTile + 5, -1, kBuilder});
    };
    w.Click(0, 3);
    w.Click(1, 0);
    w.Click(2, 0);
    // Taking out (0, 3) also takes out (0, 2), because both came from the same line. The click on
    // (0, 0) below changes nothing, since that cell is built.
    removeAt(0, 3);
    removeAt(0, 0);
    EXPECT_EQ(w.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}))
        << "the line through the cell left the plan, the other line and the built wall stay";
    // The price covers (1, 0) and (2, 0), 60 gold in all. The line taken out is no longer in it,
    // and neither is the built wall beside the remaining one.
    EXPECT_EQ(w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), 2 * kCellGold);
}

TEST(WallLineTool, AGameSavedWithAWallHalfBuiltAndALineHalfDrawnGoesOnAsIfNeverSaved)
{
    // Saves the whole handle manager as text, so comparing two saves compares everything that the
    // manager writes, not just the cells and walls.
    const auto save = [](CHandleManager& hm) {
        return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); });
    };
    WallWorld played;
    played.Click(0, 0);
    played.Click(0, 2);
    played.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    // Two seconds of game time: the walls have begun to rise but do not stand yet, so the save
    // catches them on their way.
    for (int32_t t = 0; t < 20; ++t)
        played.hm().DoGameTick(100);
    played.Click(0, 2);
    played.Click(2, 3); // a line from the wall, still open
    const std::string text = save(played.hm());

    WallWorld loaded;
    LogCapture log;
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", loaded.hm(), 0); }))
        << log.All();
    // Saving straight after loading has to give the same text again; anything lost or changed by
    // the load would show here.
    EXPECT_EQ(save(loaded.hm()), text);
    for (WallWorld* w : {&played, &loaded}) {
        // Repeating the last click ends the line, but only if the loaded world still knows that
        // click. Otherwise the same click would start a new line there, and the worlds would drift
        // apart.
        w->Click(2, 3); // ends the line
        w->Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    }
    EXPECT_EQ(loaded.Planned(), played.Planned());
    EXPECT_EQ(loaded.Walls(), played.Walls());
    EXPECT_EQ(loaded.RiseLeft(0, 0), played.RiseLeft(0, 0));
    // Checked against a fixed set as well, because two equal worlds could both be wrong. From (0,
    // 2) the open line ran over (1, 2) and (1, 3) to (2, 3).
    EXPECT_EQ(played.Planned(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
    const CPatternEngine& engine = loaded.hm().Castle().PatternEngine();
    const CPattern* corner = engine.FindPattern(loaded.planner().GetMatrixCell(0, 2));
    ASSERT_NE(corner, nullptr);
    // The corner was loaded and the cell below it built afterwards, so this link shows that new
    // patterns join loaded ones.
    EXPECT_EQ(corner->GetNeighbourPID(PATTERN_DOWN), loaded.planner().GetMatrixCell(1, 2)) << "the loaded wall links on";
    EXPECT_EQ(save(loaded.hm()), save(played.hm()));
}

TEST(WallLineTool, AWallIsBuiltAnewFromItsTemplateInItsCellForItsPrice)
{
    struct Case {
        const char* name;
        int32_t sender;
        int32_t gold;
        bool rebuilt;
    };
    // The second row has 29 gold for a wall of 30. In the third the gold would suffice, but the
    // sender does not own the wall.
    const Case cases[] = {
        {"the owner's wall, paid", kBuilder, 100, true},
        {"too dear", kBuilder, kCellGold - 1, false},
        {"another player's command", kNeighbour, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        w.Click(1, 0);
        w.Click(1, 2);
        // Ends the line, so that no open line is left when the wall is replaced.
        w.Click(1, 2);
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        w.UntilStanding(1, 1);
        CHandle* old = w.WallAt(1, 1);
        ASSERT_NE(old, nullptr);
        const HID oldHid = old->GetHID();
        const int32_t oldPid = w.planner().GetMatrixCell(1, 1);
        // A quarter of the hit points makes it a damaged wall, the kind a player would want built
        // anew.
        old->GetValues().SetFraction(VALUE_HITPOINTS, VALUE_FRACTION_FULL / 4);
        w.player(kBuilder).SetResource(RESOURCE_GOLD, c.gold);

        // Object and pattern ids were read before this command, because a rebuild gives the cell a
        // new pattern and a new object.
        w.Run(c.sender, {PCMD_REPLACE_PATTERN, int32_t(oldHid)});
        const int32_t pid = w.planner().GetMatrixCell(1, 1);
        CHandle* now = w.WallAt(1, 1);
        ASSERT_NE(now, nullptr);
        if (!c.rebuilt) {
            EXPECT_EQ(pid, oldPid);
            EXPECT_EQ(now->GetHID(), oldHid);
            EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), c.gold);
            EXPECT_EQ(w.RiseLeft(1, 1), 0);
            continue;
        }
        EXPECT_NE(pid, oldPid);
        EXPECT_EQ(w.hm().Castle().PatternEngine().FindPattern(oldPid), nullptr) << "the old pattern went";
        EXPECT_NE(now->GetHID(), oldHid);
        EXPECT_EQ(now->GetTypeGUID(), kStraight);
        // The full price of the cell is taken, 100 - 30 = 70, with nothing given back for the old
        // wall.
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), c.gold - kCellGold);
        EXPECT_GT(w.RiseLeft(1, 1), 0) << "the new wall rises";
        EXPECT_TRUE(w.hm().Costs().GetBuildingGridCell(MidX(1), MidZ(1))) << "its ground stays wall";
        // Linked both ways to the cells beside it.
        const CPatternEngine& engine = w.hm().Castle().PatternEngine();
        const CPattern* fresh = engine.FindPattern(pid);
        ASSERT_NE(fresh, nullptr);
        // The new pattern has a new id, so the neighbours' links must be changed as well; the
        // check from (1, 0) back to this cell would otherwise still find the old id.
        EXPECT_EQ(fresh->GetNeighbourPID(PATTERN_LEFT), w.planner().GetMatrixCell(1, 0));
        EXPECT_EQ(fresh->GetNeighbourPID(PATTERN_RIGHT), w.planner().GetMatrixCell(1, 2));
        EXPECT_EQ(engine.FindPattern(w.planner().GetMatrixCell(1, 0))->GetNeighbourPID(PATTERN_RIGHT), pid);
        w.UntilStanding(1, 1);
        EXPECT_EQ(w.RiseLeft(1, 1), 0);
        EXPECT_EQ(w.Walls().size(), 3u);
    }
}

TEST(WallLineTool, ATowerIsBuiltOnAStandingWallOfItsOwner)
{
    constexpr GUID kSmallTower = 1790, kGreatTower = 1780;
    struct Case {
        const char* name;
        GUID guid;
        bool standing;
        bool towerBeside;
        int32_t sender;
        bool built;
    };
    // The first two rows succeed; each of the others changes one condition and must leave the wall
    // without a tower.
    const Case cases[] = {
        {"a small tower on a standing wall", kSmallTower, true, false, kBuilder, true},
        {"a great tower", kGreatTower, true, false, kBuilder, true},
        {"a wall still rising", kSmallTower, false, false, kBuilder, false},
        {"a tower beside it already", kSmallTower, true, true, kBuilder, false},
        {"no tower type", kStraight, true, false, kBuilder, false},
        {"another player's wall", kSmallTower, true, false, kNeighbour, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        // The towers are buildable: the wall's toolbar offers them.
        {
            // The stream is a temporary and closes at the end of this statement, so the text is
            // complete in the file before the toolbar reads it.
            std::ofstream("towers.ini") << "GUID 6000\nBUTTONID 1\nBUTTONMSG 1790\nBUILD_MSG\nBUTTONID 2\nBUTTONMSG 1780\n"
                                           "BUILD_MSG\nENDGUID\n";
        }
        ASSERT_TRUE(w.hm().GetEconomy().Toolbar().Read("towers.ini"));
        w.Click(1, 0);
        w.Click(1, 3);
        w.Click(1, 3);
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        // Without the wait the wall is still rising when the tower is ordered, which is the case
        // that has to be refused.
        if (c.standing)
            w.UntilStanding(1, 1);
        const auto build = [&](int32_t column, int32_t sender) {
            // The pattern id always comes from the builder's lot, so in the neighbour's case a
            // stranger names the builder's wall. The last value, -1, asks for no stairs.
            w.Run(sender, {PCMD_BUILD_ON_PATTERN, sender, int32_t(c.guid), w.planner().GetMatrixCell(1, column), -1});
        };
        if (c.towerBeside) {
            build(2, kBuilder);
            // If the first tower had not been built, the refusal of the second would say nothing
            // about towers side by side.
            ASSERT_NE(w.hm().Castle().PatternEngine().FindPattern(w.planner().GetMatrixCell(1, 2))->m_TID, 0);
        }
        // Counts the builder's objects of the case's type. For the row with the straight wall's
        // type this counts the walls themselves, so the tests compare before and after, not with
        // zero.
        const auto towers = [&] {
            int32_t n = 0;
            for (int32_t slot = 0; slot < w.hm().Registry().GetCapacity(kBuilder); ++slot)
                if (const CHandle* h = w.hm().Registry().InSlot(kBuilder, slot); h && h->GetTypeGUID() == c.guid)
                    ++n;
            return n;
        };
        const int32_t towersBefore = towers();
        build(1, c.sender);
        // Looked up after the command, so that the pattern and its tower record are read in their
        // final state.
        const CPattern* wall = w.hm().Castle().PatternEngine().FindPattern(w.planner().GetMatrixCell(1, 1));
        ASSERT_NE(wall, nullptr);
        if (!c.built) {
            EXPECT_EQ(wall->m_TID, 0);
            EXPECT_EQ(towers(), towersBefore);
            continue;
        }
        const CPatternEntrance* record = wall->GetTowerPattern();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_Type, CHandleManagerGuids::GetPatternVariant(c.guid));
        CHandle* tower = w.hm().GetHandle(HID(record->m_HID), false);
        ASSERT_NE(tower, nullptr);
        EXPECT_EQ(tower->GetTypeGUID(), c.guid);
        EXPECT_EQ(tower->GetHandleList(), kBuilder);
        EXPECT_EQ(tower->SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {})), wall->m_PID) << "it stands on the wall";
        EXPECT_EQ(towers(), towersBefore + 1);
    }
}

namespace {
// A tower and its stairs cost 50 and 5, different enough that each total shows which of them was
// paid.
constexpr GUID kSmallTower = 1790, kGreatTower = 1780;
constexpr int32_t kTowerGold = 50;
constexpr int32_t kStairsGold = 5;

// A wall along row 1 standing, its towers buildable (the wall's toolbar offers them) and priced.
struct TowerWorld : WallWorld {
    // Without the wall for a savegame to load into.
    explicit TowerWorld(bool wall = true)
    {
        {
            std::ofstream("towers.ini") << "GUID 6000\nBUTTONID 1\nBUTTONMSG 1790\nBUILD_MSG\nBUTTONID 2\nBUTTONMSG 1780\n"
                                           "BUILD_MSG\nENDGUID\n";
        }
        // A constructor cannot use ASSERT_TRUE, because that macro returns from a void function.
        // The result is kept in ready, and each test asserts it first.
        ready = hm().GetEconomy().Toolbar().Read("towers.ini");
        world.SetDefaults(kSmallTower, {{kGoldCost, kTowerGold}, {14, 400}});
        world.SetDefaults(kGreatTower, {{kGoldCost, kTowerGold}, {14, 400}});
        world.SetDefaults(WALL_ENTRANCE_GUID, {{kGoldCost, kStairsGold}, {14, 200}});
        // Toolbar and prices are already set at this point, so a world made to receive a savegame
        // has them as well and lacks only the wall.
        if (!wall)
            return;
        Click(1, 0);
        Click(1, 3);
        Click(1, 3);
        Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        // Every cell has to stand before the tests begin, because a tower is refused on a wall
        // that is still rising.
        for (int32_t column = 0; column <= 3; ++column)
            UntilStanding(1, column);
    }
    const CPattern* PatternAt(int32_t row, int32_t column)
    {
        return hm().Castle().PatternEngine().FindPattern(planner().GetMatrixCell(row, column));
    }
    // Null if the cell has no pattern, the pattern has no tower or the tower's object cannot be
    // found. A tower that is merely planned also gives null.
    CHandle* TowerAt(int32_t row, int32_t column)
    {
        const CPattern* p = PatternAt(row, column);
        const CPatternEntrance* record = p ? p->GetTowerPattern() : nullptr;
        return record ? hm().GetHandle(HID(record->m_HID), false) : nullptr;
    }
    bool ready = false;
};
} // namespace

TEST(WallLineTool, TheTowerToolsPlanATowerWithItsEntranceOnAStandingWallBuiltForItsPriceWithThePlan)
{
    struct Case {
        const char* name;
        int32_t tool;
        int32_t column;
        int32_t gold;
        GUID built; // 0: none
    };
    // The third row has 54 gold for a tower with stairs at 55. A column of -1 stands for a cell
    // without a wall, which the loop turns into (2, 1).
    const Case cases[] = {
        {"the small tower's tool", WALL_TOOL_TOWER0, 1, 1000, kSmallTower},
        {"the great tower's tool", WALL_TOOL_TOWER1, 2, 1000, kGreatTower},
        {"too dear", WALL_TOOL_TOWER0, 1, kTowerGold + kStairsGold - 1, 0},
        {"no wall in the cell", WALL_TOOL_TOWER0, -1, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TowerWorld w;
        ASSERT_TRUE(w.ready);
        w.player(kBuilder).SetResource(RESOURCE_GOLD, c.gold);
        const int32_t row = c.column < 0 ? 2 : 1, column = c.column < 0 ? 1 : c.column;
        int32_t x = MidX(column) * kTestTile, z = MidZ(row) * kTestTile;
        // The preview is asked for with build mode switched on; it answers whether the tool may be
        // used at this place, without planning anything.
        w.hm().Castle().SetBuildMode(kBuilder, true);
        EXPECT_EQ(w.hm().Castle().TrackTool(kBuilder, x, z, c.tool), c.column >= 0) << "the preview: a standing wall";
        w.Click(row, column, c.tool);
        // A reference to the live list, not a copy: the later checks see what further clicks and
        // the build do to it.
        const std::vector<AddTowerRequest>& plans = w.hm().Castle().Lots().AddTowerLists()[kBuilder];
        EXPECT_EQ(w.TowerAt(row, column), nullptr) << "the click plans, the plan builds";
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), c.gold) << "nothing paid yet";
        if (c.column < 0) {
            EXPECT_TRUE(plans.empty());
            continue;
        }
        // The tower and, on the side of the castle's middle (row 1 of 3), its stairs.
        ASSERT_EQ(plans.size(), 2u);
        EXPECT_EQ(plans[0].TowerType, c.tool == WALL_TOOL_TOWER1 ? 1 : 0);
        EXPECT_EQ(plans[0].guid, c.tool == WALL_TOOL_TOWER1 ? kGreatTower : kSmallTower);
        EXPECT_EQ(plans[1].TowerType, TOWER_PLAN_ENTRANCE);
        EXPECT_EQ(plans[1].guid, WALL_ENTRANCE_GUID);
        // The shared id ties the stairs to their tower while neither exists as an object yet.
        EXPECT_EQ(plans[1].TowerID, plans[0].TowerID);
        EXPECT_EQ(w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), kTowerGold + kStairsGold);
        // No second tower beside it, planned or standing.
        w.Click(1, column + 1, c.tool);
        EXPECT_EQ(plans.size(), 2u) << "a tower beside the planned one is refused";
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        CHandle* tower = w.TowerAt(row, column);
        if (!c.built) {
            EXPECT_EQ(tower, nullptr);
            EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), c.gold);
            EXPECT_EQ(plans.size(), 2u) << "the plan stays for later";
            continue;
        }
        ASSERT_NE(tower, nullptr);
        EXPECT_EQ(tower->GetTypeGUID(), c.built);
        // Tower and stairs are paid together when the plan is built: 1000 - 50 - 5 = 945.
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), c.gold - kTowerGold - kStairsGold);
        EXPECT_TRUE(plans.empty());
        const CPatternEntrance* record = w.PatternAt(row, column)->GetTowerPattern();
        ASSERT_NE(record, nullptr);
        CHandle* stairs = w.hm().GetHandle(HID(record->m_EntranceHID), false);
        ASSERT_NE(stairs, nullptr) << "the tower's entrance stands";
        EXPECT_EQ(stairs->GetTypeGUID(), WALL_ENTRANCE_GUID);
        EXPECT_EQ(stairs->SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {})), w.PatternAt(row, column)->m_PID);
        // The castle's middle is the north-west corner of its centre cell (1, 2), north of the
        // wall's middle line: the stairs stand on its north side.
        EXPECT_EQ(record->m_EntranceIndex, 1);
        // A greater z lies further north, because row 0 with the highest z is the top of the lot.
        EXPECT_GT(FixedToInt(stairs->GetPosZ()), MidZ(1));
        w.Click(1, column + 1, c.tool);
        EXPECT_TRUE(plans.empty()) << "nor beside the standing one";
    }
}

TEST(WallLineTool, ATowerIsRebuiltOnItsWallAndAWallRebuiltTakesItsTowerAlong)
{
    TowerWorld w;
    ASSERT_TRUE(w.ready);
    w.Click(1, 1, WALL_TOOL_TOWER0);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    CHandle* tower = w.TowerAt(1, 1);
    ASSERT_NE(tower, nullptr);
    // Gives the tower a minute of game time to be finished before it is replaced.
    for (int32_t t = 0; t < 600; ++t)
        w.hm().DoGameTick(100);
    const HID first = tower->GetHID();
    int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
    w.Run(kBuilder, {PCMD_REPLACE_PATTERN, int32_t(first)});
    // Two ticks for the replacement to settle before the new tower is looked up.
    w.Ticks(2);
    CHandle* rebuilt = w.TowerAt(1, 1);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->GetHID(), first) << "a new tower object";
    EXPECT_EQ(rebuilt->GetTypeGUID(), kSmallTower);
    EXPECT_EQ(rebuilt->SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {})), w.PatternAt(1, 1)->m_PID);
    // Rebuilding the tower costs 50; the stairs are not charged again.
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold - kTowerGold);

    // The wall under it rebuilt: a new wall and a new tower, both paid.
    for (int32_t t = 0; t < 600; ++t)
        w.hm().DoGameTick(100);
    // Both ids are read before the wall is replaced, because afterwards the cell leads to the new
    // wall and the new tower.
    const HID second = rebuilt->GetHID();
    const HID wall = HID(w.PatternAt(1, 1)->m_HID);
    gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
    w.Run(kBuilder, {PCMD_REPLACE_PATTERN, int32_t(wall)});
    w.Ticks(2);
    ASSERT_NE(w.PatternAt(1, 1), nullptr);
    EXPECT_NE(HID(w.PatternAt(1, 1)->m_HID), wall);
    CHandle* third = w.TowerAt(1, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->GetHID(), second);
    // One command, two prices: 30 for the wall and 50 for the tower that comes with it.
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold - kCellGold - kTowerGold);
    EXPECT_EQ(w.hm().GetHandle(second, false), nullptr) << "the old tower is gone";
}

TEST(WallLineTool, TheCornerToolsPlanAStandingCornerAnewInTheVariantChosenAndTheBuildReplacesIt)
{
    WallWorld w;
    w.Click(0, 0);
    w.Click(0, 2);
    w.Click(1, 2);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    w.UntilStanding(0, 2);
    const HID oldCorner = w.WallAt(0, 2)->GetHID();
    const int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
    CCastleLots& lots = w.hm().Castle().Lots();
    // In this test each corner type goes with a tool number that is 600 higher: 6690 for the
    // curve, 6700 for the flattened corner and 6610 for the first one, 6010.
    constexpr GUID kCurve = 6090, kFlattened = 6100;

    // The curve's button switches the lot's corner template, its click plans the corner anew.
    w.Run(kBuilder, {PCMD_LOAD_CASTLE_TEMPLATE, kBuilder, 6690});
    EXPECT_NE(w.planner().FindTemplateOfGuid(kCurve), nullptr);
    EXPECT_EQ(w.planner().FindTemplateOfGuid(kCorner), nullptr);
    w.Click(0, 1, 6690);
    EXPECT_TRUE(lots.AddPatternLists()[kBuilder].empty()) << "a straight wall does not become a corner";
    w.Click(0, 2, 6690);
    ASSERT_EQ(lots.AddPatternLists()[kBuilder].size(), 1u);
    const CPattern* planned = w.hm().Castle().PatternEngine().FindPattern(lots.AddPatternLists()[kBuilder][0]);
    ASSERT_NE(planned, nullptr);
    EXPECT_EQ(planned->m_GUID, kCurve);
    // The standing corner is noted for removal while the curve waits in the other list; the build
    // works off both.
    EXPECT_EQ(lots.RemovePatternLists()[kBuilder].size(), 1u);
    EXPECT_NE(w.hm().GetHandle(oldCorner, false), nullptr) << "the old corner stands until the plan is built";
    EXPECT_EQ(w.hm().GetConfigStore().GetConfigValue(kBuilder, CASTLE_PLAN_GUID, kGoldCost), kCellGold);

    // Another variant clicked on the planned corner takes its place in the plan.
    w.Run(kBuilder, {PCMD_LOAD_CASTLE_TEMPLATE, kBuilder, 6700});
    w.Click(0, 2, 6700);
    // Still one planned pattern and one removal: the second variant replaces the first in the
    // plan, and the old corner is not noted twice.
    ASSERT_EQ(lots.AddPatternLists()[kBuilder].size(), 1u);
    EXPECT_EQ(w.hm().Castle().PatternEngine().FindPattern(lots.AddPatternLists()[kBuilder][0])->m_GUID, kFlattened);
    EXPECT_EQ(lots.RemovePatternLists()[kBuilder].size(), 1u);

    // Discarded, the standing corner is the cell's again; planned anew and built, it goes.
    w.Run(kBuilder, {PCMD_CANCEL_CASTLE_PLAN, kBuilder});
    EXPECT_TRUE(lots.AddPatternLists()[kBuilder].empty());
    EXPECT_TRUE(lots.RemovePatternLists()[kBuilder].empty());
    ASSERT_NE(w.WallAt(0, 2), nullptr);
    EXPECT_EQ(w.WallAt(0, 2)->GetHID(), oldCorner);
    // No template is loaded again here, so the flattened corner chosen before must have outlived
    // the discarded plan.
    w.Click(0, 2, 6700);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_TRUE(w.Walls().count({kFlattened, 0, 2}));
    EXPECT_FALSE(w.Walls().count({kCorner, 0, 2}));
    // Three variants were clicked in all, one was discarded and one replaced, so a single cell is
    // paid.
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold - kCellGold);
    EXPECT_GT(w.RiseLeft(0, 2), 0) << "the new corner rises";
    for (int32_t t = 0; t < 600 && w.hm().GetHandle(oldCorner, true); ++t)
        w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().GetHandle(oldCorner, true), nullptr);
    w.UntilStanding(0, 2);
    const CPattern* corner = w.hm().Castle().PatternEngine().FindPattern(w.planner().GetMatrixCell(0, 2));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetNeighbourPID(PATTERN_LEFT), w.planner().GetMatrixCell(0, 1)) << "linked to the wall";
    EXPECT_EQ(corner->GetNeighbourPID(PATTERN_DOWN), w.planner().GetMatrixCell(1, 2));

    // The corner's own button switches back; a wall still rising takes no corner tool.
    w.Run(kBuilder, {PCMD_LOAD_CASTLE_TEMPLATE, kBuilder, 6610});
    EXPECT_NE(w.planner().FindTemplateOfGuid(kCorner), nullptr);
    EXPECT_EQ(w.planner().FindTemplateOfGuid(kFlattened), nullptr);
    // A line from the built end (1, 2) to (1, 3) makes a new corner at (1, 2), which is still
    // rising when the corner tool clicks on it.
    w.Click(1, 2);
    w.Click(1, 3);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    ASSERT_GT(w.RiseLeft(1, 2), 0);
    w.Click(1, 2, 6610);
    EXPECT_TRUE(lots.AddPatternLists()[kBuilder].empty());
}

TEST(WallLineTool, TheEntranceToolPlansTheStairsOfAStandingTowerOnTheSideClicked)
{
    TowerWorld w;
    ASSERT_TRUE(w.ready);
    CCastleLots& lots = w.hm().Castle().Lots();
    const std::vector<AddTowerRequest>& plans = lots.AddTowerLists()[kBuilder];
    const auto southClick = [&](int32_t column) {
        // One map row below the wall's middle: z is 33 where the middle of castle row 1 is 34.
        // Click cannot be used, since it always hits the middle.
        const int32_t x = MidX(column), z = MidZ(1) - 1;
        w.Run(kBuilder, {PCMD_LINE_TOOL, kBuilder, x, z, WALL_TOOL_ENTRANCE, x * kTestTile, z * kTestTile});
    };
    southClick(1);
    EXPECT_TRUE(plans.empty()) << "no tower, no entrance";
    w.Click(1, 1, WALL_TOOL_TOWER0);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    for (int32_t t = 0; t < 600; ++t)
        w.hm().DoGameTick(100);
    // The record is read again after the build below, with the stairs changed in place: the tower
    // and its record stay while one entrance takes over from the other.
    const CPatternEntrance* record = w.PatternAt(1, 1)->GetTowerPattern();
    ASSERT_NE(record, nullptr);
    const HID north = HID(record->m_EntranceHID);
    ASSERT_NE(w.hm().GetHandle(north, false), nullptr);
    const int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);

    // A click south of the wall's middle: the southern stairs, for their price, in place of
    // the northern ones, which stand until the plan is built.
    southClick(1);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].TowerType, TOWER_PLAN_ENTRANCE);
    EXPECT_EQ(plans[0].EntranceIndex, 0);
    // The northern stairs are only noted for removal at this point, and their id was kept so that
    // their end can be checked later.
    EXPECT_EQ(lots.RemoveTowerLists()[kBuilder], std::vector<HID>{north});
    southClick(1);
    EXPECT_EQ(plans.size(), 1u) << "a second click replaces the first";
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    w.Ticks(2);
    EXPECT_EQ(w.hm().GetHandle(north, false), nullptr);
    CHandle* south = w.hm().GetHandle(HID(record->m_EntranceHID), false);
    ASSERT_NE(south, nullptr);
    EXPECT_EQ(record->m_EntranceIndex, 0);
    EXPECT_LT(FixedToInt(south->GetPosZ()), MidZ(1));
    // Half the old stairs' price comes back (they had all their hit points).
    EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold - kStairsGold + kStairsGold / 2);
}

TEST(WallLineTool, AGameSavedWithTowersAndACornerPlannedBuildsThemAsIfNeverSaved)
{
    const auto save = [](CHandleManager& hm) {
        return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); });
    };
    // Draws from the west end (1, 0) up to (0, 0), ends the line, builds it and waits until the
    // corner stands, because a rising one takes no corner tool.
    const auto plan = [](TowerWorld& w) {
        // Row 1's west end turns north: a corner.
        w.Click(1, 0);
        w.Click(0, 0);
        w.Click(0, 0);
        w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
        w.UntilStanding(1, 0);
    };
    TowerWorld played;
    ASSERT_TRUE(played.ready);
    plan(played);
    played.Run(kBuilder, {PCMD_LOAD_CASTLE_TEMPLATE, kBuilder, 6690});
    played.Click(1, 0, 6690);
    played.Click(1, 2, WALL_TOOL_TOWER1);
    // Both kinds of plan have to be pending when the game is saved: the tower with its stairs, and
    // the corner's new variant.
    ASSERT_EQ(played.hm().Castle().Lots().AddTowerLists()[kBuilder].size(), 2u);
    ASSERT_EQ(played.hm().Castle().Lots().AddPatternLists()[kBuilder].size(), 1u);
    const std::string text = save(played.hm());

    // Made without its own wall, so the walls found after loading must come from the savegame.
    TowerWorld loaded(false);
    ASSERT_TRUE(loaded.ready);
    LogCapture log;
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", loaded.hm(), 0); }))
        << log.All();
    EXPECT_EQ(save(loaded.hm()), text);
    // The players are not the handle manager's: the loaded one gets the gold the played one has.
    loaded.player(kBuilder).SetResource(RESOURCE_GOLD, played.player(kBuilder).GetResource(RESOURCE_GOLD));
    // Both worlds get the same command, so any difference afterwards comes from something that the
    // save did not carry over.
    for (TowerWorld* w : {&played, &loaded})
        w->Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_EQ(loaded.Walls(), played.Walls());
    EXPECT_TRUE(loaded.Walls().count({6090, 1, 0}));
    ASSERT_NE(loaded.TowerAt(1, 2), nullptr);
    EXPECT_EQ(loaded.TowerAt(1, 2)->GetTypeGUID(), kGreatTower);
    EXPECT_EQ(loaded.player(kBuilder).GetResource(RESOURCE_GOLD), played.player(kBuilder).GetResource(RESOURCE_GOLD));
    EXPECT_EQ(save(loaded.hm()), save(played.hm()));

    // A plan record whose tower record is missing fails the load, naming it.
    std::string broken = text;
    const size_t at = broken.find("<TowerID>");
    ASSERT_NE(at, std::string::npos);
    // Overwrites the first character of the first tower id with 9. The plan then points to a tower
    // record that is not in the text, and the load has to refuse it.
    broken.replace(broken.find('>', at) + 1, 1, "9");
    TowerWorld refused(false);
    LogCapture refusal;
    EXPECT_FALSE(LoadArchiveText(broken, [&](CTextArchive& a) { a.Member("m_HandleManager", refused.hm(), 0); }));
    EXPECT_TRUE(refusal.Contains("Turmplan")) << refusal.All();
}

TEST(WallLineTool, ATowerBuiltOnAPatternGetsTheStairsNamedWhereThePlayerMayBuildThem)
{
    struct Case {
        const char* name;
        int32_t entrance;
        bool stairsBuildable;
        bool computer;
        int32_t stairsIndex; // -1: none
    };
    // Without a toolbar that offers the stairs, the tower is still built and the stairs are left
    // out. The computer's row differs from the first in its price alone.
    const Case cases[] = {
        {"the stairs named", 1, true, false, 1},
        {"the other stairs", 0, true, false, 0},
        {"none named", -1, true, false, -1},
        {"stairs the player may not build", 1, false, false, -1},
        {"a computer player pays its stairs", 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TowerWorld w;
        ASSERT_TRUE(w.ready);
        if (c.stairsBuildable) {
            std::ofstream("stairs.ini") << "GUID 6800\nBUTTONID 1\nBUTTONMSG 1810\nBUILD_MSG\nENDGUID\n";
            ASSERT_TRUE(w.hm().GetEconomy().Toolbar().Read("stairs.ini"));
        }
        if (c.computer)
            w.player(kBuilder).SetType(PLAYER_TYPE_COMPUTER);
        // Read after the world is set up, because raising the wall has already cost gold.
        const int32_t gold = w.player(kBuilder).GetResource(RESOURCE_GOLD);
        w.Run(kBuilder, {PCMD_BUILD_ON_PATTERN, kBuilder, int32_t(kSmallTower), w.planner().GetMatrixCell(1, 1), c.entrance});
        ASSERT_NE(w.TowerAt(1, 1), nullptr);
        const CPatternEntrance* record = w.PatternAt(1, 1)->GetTowerPattern();
        CHandle* stairs = record->m_EntranceHID > 0 ? w.hm().GetHandle(HID(record->m_EntranceHID), false) : nullptr;
        // A human player pays 50 for the tower and gets the named stairs with it; a computer
        // player pays 50 + 5.
        const int32_t paid = kTowerGold + (c.computer && c.stairsIndex >= 0 ? kStairsGold : 0);
        EXPECT_EQ(w.player(kBuilder).GetResource(RESOURCE_GOLD), gold - paid);
        if (c.stairsIndex < 0) {
            EXPECT_EQ(stairs, nullptr);
            continue;
        }
        ASSERT_NE(stairs, nullptr);
        EXPECT_EQ(stairs->GetTypeGUID(), WALL_ENTRANCE_GUID);
        EXPECT_EQ(record->m_EntranceIndex, c.stairsIndex);
    }
}

TEST(WallLineTool, APlannedTowerGoesOverToItsWallMadeAnewByALineOfTheSamePlan)
{
    TowerWorld w;
    ASSERT_TRUE(w.ready);
    // The tower is planned on the present straight end of the row, before the line that will
    // replace that wall.
    w.Click(1, 3, WALL_TOOL_TOWER1);
    ASSERT_EQ(w.hm().Castle().Lots().AddTowerLists()[kBuilder].size(), 2u);
    // A line from the row's east end southwards: the end becomes a corner when the plan is built.
    w.Click(1, 3);
    w.Click(2, 3);
    w.Click(2, 3);
    // The build replaces the wall at (1, 3) by a corner and raises the tower in the same step. The
    // planned tower has to follow the cell to its new pattern, or it would be lost with the old
    // one.
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    EXPECT_TRUE(w.Walls().count({kCorner, 1, 3}));
    CHandle* tower = w.TowerAt(1, 3);
    ASSERT_NE(tower, nullptr) << "the tower stands on the new corner";
    EXPECT_EQ(tower->GetTypeGUID(), kGreatTower);
    EXPECT_EQ(tower->SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {})), w.PatternAt(1, 3)->m_PID);
    const CPatternEntrance* record = w.PatternAt(1, 3)->GetTowerPattern();
    ASSERT_NE(record, nullptr);
    EXPECT_NE(w.hm().GetHandle(HID(record->m_EntranceHID), false), nullptr) << "and its stairs";
    EXPECT_TRUE(w.hm().Castle().Lots().AddTowerLists()[kBuilder].empty());
}

TEST(WallLineTool, TheCornerAndEntranceToolsShowWhereTheyMayBePlaced)
{
    TowerWorld w;
    ASSERT_TRUE(w.ready);
    // Row 1's west end turned north: a corner at (1, 0), standing.
    w.Click(1, 0);
    w.Click(0, 0);
    w.Click(0, 0);
    w.Run(kBuilder, {PCMD_BUILD_CASTLE_PLAN, kBuilder});
    w.UntilStanding(1, 0);
    w.UntilStanding(0, 0);
    // This tower stays a plan on purpose: the last rows ask for its stairs and for a second tower
    // next to it.
    w.Click(1, 2, WALL_TOOL_TOWER0);
    w.hm().Castle().SetBuildMode(kBuilder, true);
    const auto shows = [&](int32_t row, int32_t column, int32_t tool) {
        // Copies that TrackTool may work on; they are made anew for each question, so one answer
        // cannot influence the next.
        int32_t x = MidX(column) * kTestTile, z = MidZ(row) * kTestTile;
        return w.hm().Castle().TrackTool(kBuilder, x, z, tool);
    };
    struct Case {
        const char* name;
        int32_t row, column, tool;
        bool shown;
    };
    const Case cases[] = {
        {"a corner for the curve", 1, 0, 6690, true},
        {"a straight wall for no corner tool", 1, 1, 6700, false},
        {"free ground for no corner tool", 2, 1, 6610, false},
        {"a planned tower's stairs", 1, 2, WALL_TOOL_ENTRANCE, true},
        {"stairs of no tower", 1, 1, WALL_TOOL_ENTRANCE, false},
        {"a tower beside the planned one", 1, 3, WALL_TOOL_TOWER1, false},
    };
    // The rows can share one world because they ask for previews and send no clicks, which leaves
    // the corner and the planned tower as they were.
    for (const Case& c : cases)
        EXPECT_EQ(shows(c.row, c.column, c.tool), c.shown) << c.name;
}
