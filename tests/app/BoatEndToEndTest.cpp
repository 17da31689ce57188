// The real program on the demo level with a ferryman of the west camp on the river's west bank
// and a boat in the water before him. The console selects him (the view centres on him), a
// right click on the boat sends him aboard; a right click on the far bank takes the boat
// across with him, and the toolbar's button puts him ashore. The savegame taken on the water
// has him in the boat.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace boat_e2e {

constexpr int kSettledPass = 150;
constexpr int kFerrymanGuid = 5110, kBoatGuid = 5503;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
// West of the river, north of the ford; the boat on the water three cells east of him, where
// it is shallow enough for him to reach it.
constexpr int kFerrymanX = 57 * kCellWorld + 64, kFerrymanZ = 50 * kCellWorld + 64;
constexpr int kBoatX = 59 * kCellWorld + 64, kBoatZ = 50 * kCellWorld + 64;
// The view centred on the ferryman (800 x 600), looking east across the river.
constexpr const char* kBoat = "430 312";
constexpr const char* kFarBank = "410 235";
const std::string kLeaveButton = HudSlots::Click(Hud().Command(0, 0));

TEST(BoatEndToEnd, AFerrymanBoardsTheBoatCrossesTheRiverAndLands)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("boat");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kFerrymanGuid, kFerrymanX, kFerrymanZ, 90, kWest) +
                                       LevelObject(kBoatGuid, kBoatX, kBoatZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "key F12");
    // The second selection of the same object carries the view to it.
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kFerrymanGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kFerrymanGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kBoat);
    s.After(3, std::string("click right ") + kBoat);
    s.After(1, "waitlog 120 Aufgesessen auf ");
    s.After(10, "screenshot aboard.bmp");
    s.After(1, std::string("mousemove ") + kFarBank);
    s.After(3, std::string("click right ") + kFarBank);
    s.After(40, "screenshot crossing.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"crossing.sav\",1)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    // On paced time: ten seconds of game time take the boat over the twelve cells.
    s.After(600, "screenshot far.bmp");
    s.After(1, std::string("click left ") + kLeaveButton);
    s.After(1, "waitlog 60 Abgesessen bei ");
    s.After(20, "screenshot landed.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"landed.sav\",1)");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_BOAT_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_BOAT_SHOTS", "boat_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t order = log.find("Habe Nachricht PMSG_RIDINGBOAT_MOUNT empfangen.");
    ASSERT_NE(order, std::string::npos) << "the right click reached the ferryman";
    const size_t aboard = log.find("Aufgesessen auf ", order);
    ASSERT_NE(aboard, std::string::npos) << "he went aboard";
    EXPECT_NE(log.find("Habe Nachricht PMSG_RIDINGBOAT_DISMOUNT empfangen.", aboard), std::string::npos);

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "crossing.sav").string(), text));
    const std::string man = SavedObjectOf(text, kFerrymanGuid, kWest), boat = SavedObjectOf(text, kBoatGuid, kWest);
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(boat.empty());
    EXPECT_TRUE(SavedStatus(man) & STATUS_ISMOUNTEDONBOAT) << "in the boat on the water";
    EXPECT_TRUE(SavedStatus(boat) & STATUS_CARRIING);

    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "landed.sav").string(), text));
    const std::string ashore = SavedObjectOf(text, kFerrymanGuid, kWest), moored = SavedObjectOf(text, kBoatGuid, kWest);
    EXPECT_FALSE(SavedStatus(ashore) & STATUS_ISMOUNTEDONBOAT);
    EXPECT_FALSE(SavedStatus(moored) & STATUS_CARRIING);
    // The river's far bank begins east of cell 68.
    EXPECT_GT(SavedCell(ashore, "m_x"), 68.0) << "he landed across the river";
    EXPECT_TRUE(ReadBmp(dir / "aboard.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "crossing.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "landed.bmp").Ok());
}

}  // namespace boat_e2e
