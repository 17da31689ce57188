// A ship on the demo river: two soldiers of Westmark on the west bank sent into it board where
// ship and bank meet, ride across and are let out on the east bank.
#include "LevelTestSupport.h"

#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <gtest/gtest.h>

namespace demo_ship_test {
// Places a ship in the river and two passengers on the bank, then sends three commands in turn:
// board, move, unload. Between commands the test ticks the game until the awaited state appears or
// a limit is reached, and then checks positions and status flags. Each stage needs the one before
// it, since only passengers who are aboard can be carried over and let out.
constexpr const char* kRiverfordLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kShip = 5506, kSmith = 5123, kTrader = 5124;
constexpr int32_t kWestPlayer = 0;
constexpr int32_t kHalfTickMs = 50;
// The river's far bank begins east of cell 68.
constexpr int32_t kFarBank = 69;

CHandle* PlaceAtCell(CHandleManager& hm, GUID guid, int32_t list, int32_t x, int32_t z)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_COUNTS_FOR_PLAYER;
    request.guid = guid;
    request.handleList = list;
    request.position = Vector3((static_cast<float>(x) + 0.5f) * static_cast<float>(hm.GetTileSize(0)), 0.0f,
                               (static_cast<float>(z) + 0.5f) * static_cast<float>(hm.GetTileSize(2)));
    return hm.CreateHandle(request, "");
}

// One round is two game ticks of 50 ms, so n rounds advance the game by n * 100 ms.
void Ticks(CHandleManager& hm, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        hm.DoGameTick(kHalfTickMs);
        hm.DoGameTick(kHalfTickMs);
    }
}
} // namespace demo_ship_test

using namespace demo_ship_test;

TEST(DemoLevelShip, SoldiersBoardTheShipOnTheWestBankRideAcrossAndLandOnTheEastBank)
{
    GameFolder folder("demo_ship");
    if (!folder.HasArchive())
        GTEST_SKIP() << "the demo archive is not built";
    CGameEngine engine;
    LoadWholeLevel(engine, kRiverfordLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* ship = PlaceAtCell(hm, kShip, kWestPlayer, 62, 50);
    CHandle* a = PlaceAtCell(hm, kSmith, kWestPlayer, 56, 50);
    CHandle* b = PlaceAtCell(hm, kTrader, kWestPlayer, 56, 51);
    ASSERT_TRUE(ship && a && b);
    Ticks(hm, 5);
    // Asks the ship anew on each call, so the same lambda serves as loop condition and as check.
    const auto inside = [&] { return ship->SendMessage(CMessageBlock(PMSG_QUARTER_GETCOUNT, {})); };
    // The parameters are the target, the number of passengers and then their handle IDs.
    hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_ENTER_BUILDING, {ship->GetHID(), 2, a->GetHID(), b->GetHID()}), kWestPlayer, true, false);
    // Gives up after 600 rounds, one minute of game time, so a failed boarding ends in the
    // assertion below and not in an endless loop.
    for (int32_t i = 0; i < 600 && inside() < 2; ++i)
        Ticks(hm, 1);
    ASSERT_EQ(inside(), 2) << "both went aboard";
    // The ship started at 62.5, so it must have moved more than half a cell west.
    EXPECT_LT(ship->GetPosX(), IntToFixed(62)) << "the ship came over to them";

    // Across: the ship stops where the water ends on the far side.
    hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_GROUP_ORDER, {IntToFixed(kFarBank + 4), IntToFixed(57), -1, 0, -1, 0, 0, 1,
                                                           ship->GetHID()}),
                          kWestPlayer, true, false);
    // The order needs some ticks to set the ship moving; without them the loop below could see no
    // STATUS_MOVE and end before departure.
    Ticks(hm, 5);
    for (int32_t i = 0; i < 600 && ship->HasStatus(STATUS_MOVE); ++i)
        Ticks(hm, 1);
    // The loop also ends at its limit, so the stop itself has to be checked.
    EXPECT_FALSE(ship->HasStatus(STATUS_MOVE));
    // The target cell, 69 + 4 = 73, lies on land. The ship halts short of it, hence the lower
    // bound of 64.
    EXPECT_GT(ship->GetPosX(), IntToFixed(64)) << "the ship crossed";
    EXPECT_EQ(inside(), 2);
    EXPECT_TRUE(a->HasStatus(STATUS_QUARTERED));

    hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_EMPTY_BUILDING, {ship->GetHID()}), kWestPlayer, true, false);
    // No tick runs in between: the command itself lets the passengers out.
    EXPECT_EQ(inside(), 0);
    PathPlanner& planner = *hm.World().GetPathPlanner();
    for (CHandle* u : {a, b}) {
        EXPECT_FALSE(u->HasStatus(STATUS_QUARTERED));
        EXPECT_GE(u->GetPosX(), IntToFixed(kFarBank)) << "on the east bank";
        EXPECT_EQ(planner.GetCellCost(FixedToInt(u->GetPosX()), FixedToInt(u->GetPosZ()), 0), 0) << "on open ground";
    }
}
