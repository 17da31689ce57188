// Castle planning commands: which slot, sender and costs reach the castle tools, what is paid,
// the planned removals; and the placement rules of castle lots and enemy siege engines.
#include "objects/CommandTestWorld.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastleTools.h"

#include <gtest/gtest.h>

namespace {
// The same numbers serve as player and as slot, since SetupLot below gets each of them twice. A
// case can therefore name a foreign slot simply by passing kPlanRival.
constexpr int32_t kPlanOwner = 0;
constexpr int32_t kPlanRival = 1;
// The plan command never names this id, yet its price of 300 is what the plan case is charged:
// 1000 gold falls to 700.
constexpr GUID kPlanGuid = 6800;
constexpr GUID kTowerGuid = 7000;
constexpr int32_t kGoldCostId = 34;
// Lot of player 0: map columns 10..21, rows 28..39; lot of player 1: columns 30..41.
constexpr int32_t kLotX = 10, kOtherLotX = 30, kLotZ = 40, kLotCells = 4;

// Turns a call into one comparable text, so Line("cancel", {0, 5, 6}) gives "cancel 0 5 6". The
// expected strings in the tests depend on this exact spacing and argument order.
std::string Line(const char* what, std::initializer_list<int32_t> values)
{
    std::string s = what;
    for (int32_t v : values)
        s += " " + std::to_string(v);
    return s;
}

class RecordingCastleTools : public ICastleTools {
public:
    void LineToolStep(int32_t slot, int32_t x, int32_t z, int32_t button, const Vector3& w) override
    {
        // World coordinates are cut to whole numbers to keep the text stable. The command carries
        // only two of them, so y is expected as 0 between x and z.
        calls.push_back(Line("line", {slot, x, z, button, static_cast<int32_t>(w.x), static_cast<int32_t>(w.y),
                                      static_cast<int32_t>(w.z)}));
    }
    bool CancelLine(int32_t slot, int32_t x, int32_t z) override
    {
        calls.push_back(Line("cancel", {slot, x, z}));
        return answer;
    }
    void LoadTemplate(int32_t slot, int32_t id) override { calls.push_back(Line("template", {slot, id})); }
    bool BuildCastle(int32_t player) override
    {
        calls.push_back(Line("castle", {player}));
        return answer;
    }
    // The flag is written as a number, which is why the discard case expects "discard 0 1": slot
    // 0, reopen true.
    void DiscardPlan(int32_t slot, bool reopen) override { calls.push_back(Line("discard", {slot, reopen})); }
    void PatternCommand(int32_t slot, int32_t a, int32_t b) override { calls.push_back(Line("pattern", {slot, a, b})); }
    bool BuildOnPattern(int32_t player, GUID guid, int32_t pattern, int32_t value) override
    {
        calls.push_back(Line("onpattern", {player, guid, pattern, value}));
        return answer;
    }
    bool SetBuildingClick(const BuildingClick& c) override
    {
        // Of view only the third element enters the text; the other fields follow in the order
        // written here.
        calls.push_back(Line("click", {c.player, c.mapX, c.mapZ, c.guid, c.position.m_x, c.position.m_z,
                                       static_cast<int32_t>(c.view[2]), c.direction, c.extra}));
        return answer;
    }
    bool RebuildCastlePart(HID hid) override
    {
        calls.push_back(Line("rebuild", {hid}));
        return answer;
    }
    bool ConvertToGatehouse(HID hid) override
    {
        calls.push_back(Line("gatehouse", {hid}));
        return answer;
    }
    void DropPlannedAt(int32_t player, int32_t x, int32_t z) override { calls.push_back(Line("drop", {player, x, z})); }
    void RefreshPlanning(int32_t player) override { calls.push_back(Line("refresh", {player})); }

    std::vector<std::string> calls;
    // Must be set before the command runs, because it is read during the call. False lets a test
    // see what happens to the gold when the tools were asked but started nothing.
    bool answer = true;
};

// Command world with two castle lots, priced defaults and the recording tools hooked in. Tests
// build a new one per case, so neither calls nor gold carry over.
struct CastleWorld : CommandWorld {
    CastleWorld()
    {
        // Four castle cells span twelve map cells, three per castle cell. Columns run up from
        // kLotX, 10 to 21, while rows run down from kLotZ, which itself lies outside: 39 to 28.
        hm().Castle().Lots().SetupLot(kPlanOwner, kPlanOwner, kLotX, kLotZ, kLotCells, kLotCells);
        hm().Castle().Lots().SetupLot(kPlanRival, kPlanRival, kOtherLotX, kLotZ, kLotCells, kLotCells);
        // The address of a member is handed over, so this world has to stay where it is while the
        // manager uses the tools.
        hm().Castle().SetTools(&tools);
        world.SetDefaults(kPlanGuid, {{kGoldCostId, 300}});
        world.SetDefaults(kTowerGuid, {{kGoldCostId, 50}});
    }
    // The destructor body runs before tools is destroyed, and the base with its manager goes last.
    // Without the reset the manager would hold a dangling pointer during its own teardown.
    ~CastleWorld() { hm().Castle().SetTools(nullptr); }
    RecordingCastleTools tools;
};
} // namespace

// Each case sends one command and checks the calls that reached the tools and the gold left.
// Commands for a foreign or missing slot must reach no tool, while the game as sender may plan on
// any lot.
TEST(CastlePlanningCommands, SlotsSendersAndCosts)
{
    struct Case {
        const char* name;
        int32_t sender;
        // The command id comes first, then its parameters. The cut block case stops after four
        // words where the full line tool command has seven.
        std::vector<int32_t> words;
        bool toolsAnswer;
        int32_t gold; // the sender's gold before
        // Empty means the command was turned down before the tools were asked. That differs from a
        // tool that was asked and answered false, where the call is listed but nothing is paid.
        std::vector<std::string> calls;
        int32_t goldAfter;
    };
    const Case cases[] = {
        {"line tool on the own lot", kPlanOwner, {PCMD_LINE_TOOL, kPlanOwner, 12, 38, 1, 1600, 4900}, true, 1000,
         {"line 0 12 38 1 1600 0 4900"}, 1000},
        {"line tool on another player's lot", kPlanOwner, {PCMD_LINE_TOOL, kPlanRival, 32, 38, 1, 4000, 4900}, true, 1000, {}, 1000},
        {"line tool on a slot that does not exist", kPlanOwner, {PCMD_LINE_TOOL, 9, 12, 38, 1, 0, 0}, true, 1000, {}, 1000},
        {"line tool with a cut block", kPlanOwner, {PCMD_LINE_TOOL, kPlanOwner, 12, 38}, true, 1000, {}, 1000},
        {"the game plans on any lot", COMMAND_SENDER_GAME, {PCMD_LINE_TOOL, kPlanRival, 32, 38, 0, 4000, 4900}, true, 1000,
         {"line 1 32 38 0 4000 0 4900"}, 1000},
        {"line tool cancelled", kPlanOwner, {PCMD_LINE_TOOL_CANCEL, kPlanOwner, 5, 6}, false, 1000, {"cancel 0 5 6"}, 1000},
        {"castle template", kPlanOwner, {PCMD_LOAD_CASTLE_TEMPLATE, kPlanOwner, 6010}, true, 1000, {"template 0 6010"}, 1000},
        {"plan discarded", kPlanOwner, {PCMD_CANCEL_CASTLE_PLAN, kPlanOwner}, true, 1000, {"discard 0 1"}, 1000},
        {"another player's plan is not discarded", kPlanOwner, {PCMD_CANCEL_CASTLE_PLAN, kPlanRival}, true, 1000, {}, 1000},
        {"pattern operation", kPlanOwner, {PCMD_PATTERN_COMMAND, kPlanOwner, 3, 1}, true, 1000, {"pattern 0 3 1"}, 1000},
        {"plan paid once started", kPlanOwner, {PCMD_BUILD_CASTLE_PLAN, kPlanOwner}, true, 1000, {"castle 0"}, 700},
        {"plan that starts nothing costs nothing", kPlanOwner, {PCMD_BUILD_CASTLE_PLAN, kPlanOwner}, false, 1000, {"castle 0"}, 1000},
        {"plan too dear", kPlanOwner, {PCMD_BUILD_CASTLE_PLAN, kPlanOwner}, true, 299, {}, 299},
        {"another player's plan", kPlanOwner, {PCMD_BUILD_CASTLE_PLAN, kPlanRival}, true, 1000, {}, 1000},
        {"tower on a pattern", kPlanOwner, {PCMD_BUILD_ON_PATTERN, kPlanOwner, kTowerGuid, 44, 2}, true, 1000,
         {"onpattern 0 7000 44 2"}, 950},
        {"tower that was not built", kPlanOwner, {PCMD_BUILD_ON_PATTERN, kPlanOwner, kTowerGuid, 44, 2}, false, 1000,
         {"onpattern 0 7000 44 2"}, 1000},
        {"tower for another player", kPlanOwner, {PCMD_BUILD_ON_PATTERN, kPlanRival, kTowerGuid, 44, 2}, true, 1000, {}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CastleWorld w;
        w.tools.answer = c.toolsAnswer;
        // A new world starts without gold, so adding sets the amount exactly. With 299 against a
        // price of 300 the tools are not even called.
        w.player(kPlanOwner).AddResource(RESOURCE_GOLD, c.gold);
        // Run returns true for refused commands too, so its result says nothing about refusal;
        // only the calls and the gold do.
        EXPECT_TRUE(w.Run(c.sender, c.words));
        EXPECT_EQ(w.tools.calls, c.calls);
        // Payment follows the tools' answer: the tower leaves 1000 - 50 = 950 when it was built
        // and 1000 when it was not. The gold read is player 0's, also in the case sent by the
        // game.
        EXPECT_EQ(w.player(kPlanOwner).GetResource(RESOURCE_GOLD), c.goldAfter);
    }
}

// Uses the plain CommandWorld, where no castle tools are set. Both build commands are affordable,
// so gold staying at 1000 shows that a missing tool prevents the charge and not a lack of funds.
TEST(CastlePlanningCommands, WithoutCastleToolsNothingIsPaid)
{
    CommandWorld w;
    w.hm().Castle().Lots().SetupLot(kPlanOwner, kPlanOwner, kLotX, kLotZ, kLotCells, kLotCells);
    w.world.SetDefaults(kPlanGuid, {{kGoldCostId, 300}});
    w.player(kPlanOwner).AddResource(RESOURCE_GOLD, 1000);
    w.Run(kPlanOwner, {PCMD_BUILD_CASTLE_PLAN, kPlanOwner});
    // Builds the id priced at 300, the only one given defaults in this world, so a wrong charge
    // would show in the gold.
    w.Run(kPlanOwner, {PCMD_BUILD_ON_PATTERN, kPlanOwner, kPlanGuid, 1, 0});
    EXPECT_EQ(w.player(kPlanOwner).GetResource(RESOURCE_GOLD), 1000);
}

// These commands name an object instead of a slot, so the right to use them comes from the
// object's owner. The rebuild also requires that the sender can pay the price of the piece.
TEST(CastlePlanningCommands, HandleCommandsNeedTheSendersObject)
{
    CastleWorld w;
    w.world.SetDefaults(GUID_HOUSE, {{kGoldCostId, 100}});
    CHandle* own = w.world.Create(GUID_HOUSE, kPlanOwner, 12, 30);
    CHandle* foreign = w.world.Create(GUID_HOUSE, kPlanRival, 32, 30);
    const int32_t o = own->GetHID(), f = foreign->GetHID();
    // Exactly the price of the house, the smallest amount with which the rebuild goes through; 99
    // further down is the first that fails.
    w.player(kPlanOwner).AddResource(RESOURCE_GOLD, 100);

    w.Run(kPlanOwner, {PCMD_REPLACE_PATTERN, o});
    w.Run(kPlanOwner, {PCMD_UPGRADE_PATTERN, 0, o});
    w.Run(kPlanOwner, {PCMD_REPLACE_PATTERN, f});
    w.Run(kPlanOwner, {PCMD_UPGRADE_PATTERN, 0, f});
    // Four commands were sent but only two calls are expected. The two naming the rival's house
    // leave no trace, and the order of the remaining ones is checked as well.
    EXPECT_EQ(w.tools.calls, (std::vector<std::string>{Line("rebuild", {o}), Line("gatehouse", {o})}));

    // A wall piece its owner cannot pay for is not rebuilt.
    w.tools.calls.clear();
    // SetResource replaces the amount, so the result does not depend on what the commands above
    // may have cost.
    w.player(kPlanOwner).SetResource(RESOURCE_GOLD, 99);
    w.Run(kPlanOwner, {PCMD_REPLACE_PATTERN, o});
    EXPECT_TRUE(w.tools.calls.empty());
}

// The same command marks a building for removal and, sent again, unmarks it. It also drops planned
// pieces at the clicked cell, and this part happens even when the building named belongs to
// someone else.
TEST(CastlePlanningCommands, PlannedRemovalToggles)
{
    CastleWorld w;
    CHandle* house = w.world.Create(GUID_HOUSE, kPlanOwner, 12, 30);
    CHandle* foreign = w.world.Create(GUID_HOUSE, kPlanRival, 32, 30);
    w.world.Record(house, PROPERTY_BUILDING);
    w.world.Record(foreign, PROPERTY_BUILDING);
    // Held by reference, so the checks after each command see the current list of player 0 without
    // fetching it again.
    const std::vector<HID>& planned = w.hm().Castle().Lots().PlannedRemoveLists()[kPlanOwner];
    // A point ten units inside cell 12, 30. The command takes world coordinates, and the expected
    // "drop 0 12 30" shows that they are brought back to cells.
    const int32_t x = 12 * kTestTile + 10, z = 30 * kTestTile + 10;

    w.Run(kPlanOwner, {PCMD_TOGGLE_PLANNED_REMOVAL, x, z, static_cast<int32_t>(house->GetHID()), kPlanOwner});
    EXPECT_EQ(planned, std::vector<HID>{house->GetHID()});
    w.Run(kPlanOwner, {PCMD_TOGGLE_PLANNED_REMOVAL, x, z, static_cast<int32_t>(house->GetHID()), kPlanOwner});
    EXPECT_TRUE(planned.empty());
    // Marking and unmarking both drop the planned pieces first and refresh afterwards, so two
    // commands give two equal pairs.
    EXPECT_EQ(w.tools.calls, (std::vector<std::string>{"drop 0 12 30", "refresh 0", "drop 0 12 30", "refresh 0"}));

    // Another player's building is never marked: only the planned pieces at the click go.
    w.tools.calls.clear();
    // The click is one row away from the rival's house, which stands at 32, 30. The expected row
    // 31 proves that the drop follows the click and not the building's position.
    w.Run(kPlanOwner, {PCMD_TOGGLE_PLANNED_REMOVAL, 32 * kTestTile, 31 * kTestTile, static_cast<int32_t>(foreign->GetHID()), kPlanOwner});
    EXPECT_TRUE(planned.empty());
    EXPECT_TRUE(w.hm().Castle().Lots().PlannedRemoveLists()[kPlanRival].empty());
    // No refresh is expected here, because no mark was changed.
    EXPECT_EQ(w.tools.calls, std::vector<std::string>{"drop 0 32 31"});

    // Nor for another player by this sender.
    w.tools.calls.clear();
    // The last word names the player whose list is meant. As it differs from the sender, the
    // command ends before even the drop at the click.
    w.Run(kPlanOwner, {PCMD_TOGGLE_PLANNED_REMOVAL, x, z, static_cast<int32_t>(foreign->GetHID()), kPlanRival});
    EXPECT_TRUE(w.tools.calls.empty());
    EXPECT_TRUE(w.hm().Castle().Lots().PlannedRemoveLists()[kPlanRival].empty());
}

// Checks where a building of player 0 may stand. Castle buildings need the player's own lot and a
// cell without a planned wall, other buildings must keep out of lots, and an enemy siege engine
// nearby forbids both.
TEST(CastlePlacement, LotsAndEnemySiegeEngines)
{
    constexpr int32_t kNoNearness = 0x8000;
    constexpr int32_t kCastleBuilding = 0x10000003;
    struct Case {
        const char* name;
        int32_t x, z;
        int32_t matchBits;
        int32_t engineOwner; // -1: no siege engine
        // Only the column is given, as the engine stands in the building's row. The distance is
        // then the difference of the columns: 7 - 5 = 2 is too near, 10 - 5 = 5 is far enough.
        int32_t engineX;
        bool plannedWallHere;
        bool allowed;
    };
    // The cells sit on the borders of the lot of columns 10 to 21 and rows 28 to 39: 21, 28 is its
    // last corner, while column 9 and row 40 are the first cells outside it.
    const Case cases[] = {
        {"castle building in the own lot", 12, 38, kCastleBuilding, -1, 0, false, true},
        {"castle building on its last castle cell", 21, 28, kCastleBuilding, -1, 0, false, true},
        {"castle building in another player's lot", 32, 38, kCastleBuilding, -1, 0, false, false},
        {"castle building outside every lot", 5, 20, kCastleBuilding, -1, 0, false, false},
        {"castle building on a planned wall", 12, 38, kCastleBuilding, -1, 0, true, false},
        {"other building inside a lot", 15, 35, kNoNearness, -1, 0, false, false},
        {"other building in the column left of a lot", 9, 35, kNoNearness, -1, 0, false, true},
        {"other building in the row above a lot", 15, 40, kNoNearness, -1, 0, false, true},
        {"enemy siege engine two cells away", 5, 20, kNoNearness, kPlanRival, 7, false, false},
        {"enemy siege engine five cells away", 5, 20, kNoNearness, kPlanRival, 10, false, true},
        {"own siege engine two cells away", 5, 20, kNoNearness, kPlanOwner, 7, false, true},
        {"enemy siege engine beside the own lot", 12, 38, kCastleBuilding, kPlanRival, 14, false, false},
    };
    const float t = static_cast<float>(kTestTile);
    // Corners of a footprint half a cell wide around its centre. Placed in the middle of a cell it
    // reaches from 0.25 to 0.75 of it, so no neighbouring cell is touched.
    const Vector3 c1(-t / 4, 0, -t / 4), c2(t / 4, 0, t / 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CastleWorld w;
        // Set in both directions, since each call covers only one side's stance towards the other.
        w.hm().GetEconomy().SetDiplomacy(kPlanOwner, kPlanRival, 1);
        w.hm().GetEconomy().SetDiplomacy(kPlanRival, kPlanOwner, 1);
        if (c.engineOwner >= 0) {
            // A soldier plays the siege engine: recording it under PROPERTY_SIEGE_ENGINE and
            // setting its match bits takes the place of creating a real one.
            CHandle* engine = w.world.Create(GUID_SOLDIER, c.engineOwner, c.engineX, c.z);
            w.world.Record(engine, PROPERTY_SIEGE_ENGINE);
            engine->SetMatchBits(0x80002e);
        }
        if (c.plannedWallHere) {
            CCastlePlanner* planner = w.hm().Castle().Lots().GetLot(kPlanOwner)->planner.get();
            int32_t row = 0, column = 0;
            // The result comes back as row before column, the reverse of the x, z order of the
            // input. SetPlanned takes the same row, column order.
            planner->MapCellToCastleCell(c.x, c.z, row, column);
            planner->SetPlanned(row, column, true);
        }
        // Half a cell is added to reach the middle: column 12 becomes 12.5 cells in world units.
        const Vector3 at((static_cast<float>(c.x) + 0.5f) * t, 0, (static_cast<float>(c.z) + 0.5f) * t);
        EXPECT_EQ(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, at, 0.0f, c.matchBits, kPlanOwner, -1, 0), c.allowed);
    }
}

// The last argument of SetBuildingGridCell decides whether the lot's planner is told, the one
// before it whether the cell is set or cleared. The planner is asked in map cells, not castle
// cells.
TEST(CastlePlacement, BuildingGridMarksTheLotPlanners)
{
    CastleWorld w;
    CCastlePlanner* planner = w.hm().Castle().Lots().GetLot(kPlanOwner)->planner.get();
    w.hm().Costs().SetBuildingGridCell(12, 38, true, true);
    w.hm().Costs().SetBuildingGridCell(13, 38, true, false);
    EXPECT_TRUE(planner->IsMapCellMarked(12, 38));
    EXPECT_FALSE(planner->IsMapCellMarked(13, 38)) << "only when asked to";
    w.hm().Costs().SetBuildingGridCell(12, 38, false, true);
    EXPECT_FALSE(planner->IsMapCellMarked(12, 38));
    // Cells outside the lot change nothing of its plan.
    w.hm().Costs().SetBuildingGridCell(9, 38, true, true);
    // Column 9 is just left of the lot. Asking the planner about a cell outside answers false, so
    // callers need no range check of their own.
    EXPECT_FALSE(planner->IsMapCellMarked(9, 38));
}
