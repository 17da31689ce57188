// A game saved while two soldiers wait on the bank for the ship sailing to them, and one saved
// while the ship carries them across, load in a headless game and go on exactly as the game
// that was never saved, to the landing on the far bank.
#include "DemoDataFolder.h"
#include "DemoLevelScenario.h"
#include "SimRun.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ship_savegame {
// Plays one ferry scenario twice, once per save point, each time with two simulations: one plays
// on, the other starts from its savegame, and after each shared step their list checksums must
// agree. State is read by messages to handles, and units are found in the loaded game by the ids
// they have in the running one. An order given after the load has to go to both games at the same
// step, because the savegame can't contain it.
constexpr GUID kShip = 5506, kSmith = 5123, kTrader = 5124;
constexpr int32_t kWest = 0;
constexpr int32_t kStepLimit = 4000;

struct Voyage {
    HID ship = 0, a = 0, b = 0;
};

// Looks the ship up by id on each call. A ship that is gone gives -1, which matches neither the 0
// nor the 2 the test compares with.
int32_t Inside(CHandleManager& hm, HID ship)
{
    CHandle* h = hm.GetHandle(ship, false);
    return h ? h->SendMessage(CMessageBlock(PMSG_QUARTER_GETCOUNT, {})) : -1;
}

// The condition is tested before each step, so one already met costs no step. After kStepLimit
// steps it is tested once more, so one met by the very last step still counts.
bool StepUntil(CSimRun& run, const std::function<bool()>& done)
{
    for (int32_t n = 0; n < kStepLimit && !done(); ++n)
        run.Step();
    return done();
}

TEST(ShipSavegame, SavedWhileWaitingForTheShipOrOnBoardTheGameGoesOnIdentically)
{
    DemoDataFolder folder("ship_savegame");
    enum class SaveAt { Waiting, Aboard };
    for (SaveAt at : {SaveAt::Waiting, SaveAt::Aboard}) {
        SCOPED_TRACE(at == SaveAt::Waiting ? "waiting for the ship" : "on board");
        SimRunOptions options;
        options.level = "riverford";
        options.steps = 100000;
        CSimRun whole;
        ASSERT_TRUE(whole.Start(options));
        CHandleManager& hm = *whole.GetGame()->GetHandleManager();
        CHandle* ship = PutUnitAtCell(hm, kShip, kWest, 62, 50);
        CHandle* a = PutUnitAtCell(hm, kSmith, kWest, 56, 50);
        CHandle* b = PutUnitAtCell(hm, kTrader, kWest, 56, 51);
        ASSERT_TRUE(ship && a && b);
        const HID shipHid = ship->GetHID();
        whole.Step();
        hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_ENTER_BUILDING, {shipHid, 2, a->GetHID(), b->GetHID()}), kWest, true, false);
        if (at == SaveAt::Waiting) {
            whole.Step();
            whole.Step();
            ASSERT_TRUE(ship->HasStatus(STATUS_MOVE)) << "the ship is under way";
            ASSERT_EQ(Inside(hm, shipHid), 0);
        } else {
            // Both soldiers have to be inside before the ship is ordered off, or the save would
            // not hold a ship with its passengers aboard.
            ASSERT_TRUE(StepUntil(whole, [&] { return Inside(hm, shipHid) == 2; }));
            // The list at the end holds one unit, the ship itself. It was placed in column 62 and
            // is sent to column 73 in the same row, so 20 steps later it must still be moving.
            hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_GROUP_ORDER, {IntToFixed(73), IntToFixed(50), -1, 0, -1, 0, 0, 1, shipHid}),
                                  kWest, true, false);
            for (int32_t n = 0; n < 20; ++n)
                whole.Step();
            ASSERT_TRUE(ship->HasStatus(STATUS_MOVE)) << "the ship is crossing";
        }
        ASSERT_TRUE(whole.Save("ship.sav"));
        SimRunOptions loadOptions;
        loadOptions.load = "ship.sav";
        loadOptions.steps = 100000;
        CSimRun loaded;
        ASSERT_TRUE(loaded.Start(loadOptions));
        ASSERT_EQ(loaded.GetStep(), whole.GetStep());
        CHandleManager& lhm = *loaded.GetGame()->GetHandleManager();
        // Steps both games in turn and stops at the first mismatch, so neither runs on past the
        // step where they parted.
        const auto sameSteps = [&](int32_t steps) {
            for (int32_t n = 0; n < steps; ++n) {
                whole.Step();
                loaded.Step();
                if (loaded.ListChecksums() != whole.ListChecksums())
                    return false;
            }
            return true;
        };
        // The first step is checked by itself, so state restored wrongly is reported apart from a
        // drift that shows up later.
        ASSERT_TRUE(sameSteps(1)) << "at the load";
        if (at == SaveAt::Waiting) {
            ASSERT_TRUE(sameSteps(300)) << "boarding";
            EXPECT_EQ(Inside(hm, shipHid), 2);
            EXPECT_EQ(Inside(lhm, shipHid), 2);
        } else {
            ASSERT_TRUE(sameSteps(400)) << "crossing";
            hm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_EMPTY_BUILDING, {shipHid}), kWest, true, false);
            lhm.Commands().ExecuteCommandFrom(CMessageBlock(PCMD_EMPTY_BUILDING, {shipHid}), kWest, true, false);
            ASSERT_TRUE(sameSteps(20)) << "landing";
            EXPECT_EQ(Inside(lhm, shipHid), 0);
            CHandle* landed = lhm.GetHandle(a->GetHID(), false);
            ASSERT_TRUE(landed);
            EXPECT_GE(landed->GetPosX(), IntToFixed(69)) << "on the far bank";
        }
    }
}

} // namespace ship_savegame
