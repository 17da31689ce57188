// The real program on the demo level with a smith and a trader of the west camp on the river's west
// bank and a ship out on the water. The two, framed with the mouse, are sent aboard by a right
// click on the ship: they walk to the water's edge, the ship comes to them and takes them in. A
// right click on the far bank takes the ship across, and its toolbar's button lets them out
// there. The savegame taken on the water has them inside the ship.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace ship_e2e {

constexpr int kSettledPass = 150;
constexpr int kSmithGuid = 5123, kTraderGuid = 5124, kShipGuid = 5506;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
// The two side by side west of the river, the ship in the river's middle east of them.
constexpr int kSmithX = 56 * kCellWorld + 64, kSmithZ = 50 * kCellWorld + 64;
constexpr int kShipX = 62 * kCellWorld + 64, kShipZ = 50 * kCellWorld + 64;
// The view centred on the smith (800 x 600), looking east across the river.
constexpr const char* kFrameFrom = "360 270";
constexpr const char* kFrameTo = "440 330";
constexpr const char* kShip = "472 298";
constexpr const char* kFarBank = "410 235";
const std::string kLetOutButton = HudSlots::Click(Hud().Command(0, 2));

TEST(ShipEndToEnd, ASmithAndATraderBoardTheShipAtTheShoreCrossTheRiverAndLand)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("ship");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kSmithGuid, kSmithX, kSmithZ, 90, kWest) +
                                       LevelObject(kTraderGuid, kSmithX, kSmithZ + kCellWorld, 90, kWest) +
                                       LevelObject(kShipGuid, kShipX, kShipZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "key F12");
    // The second selection of the same object carries the view to it.
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot start.bmp");
    s.After(1, std::string("buttondown left ") + kFrameFrom);
    s.After(1, "mousemove 400 300");
    s.After(1, std::string("mousemove ") + kFrameTo);
    s.After(1, std::string("buttonup left ") + kFrameTo);
    s.After(3, std::string("mousemove ") + kShip);
    s.After(3, std::string("click right ") + kShip);
    s.After(1, "waitlog 120 einquartiert (2 von 4)");
    s.After(10, "screenshot aboard.bmp");
    s.Console("game/hm/selectnextguid(" + std::to_string(kShipGuid) + ")");
    s.Console("game/hm/selectnextguid(" + std::to_string(kShipGuid) + ")");
    s.After(10, std::string("mousemove ") + kFarBank);
    s.After(3, std::string("click right ") + kFarBank);
    s.After(40, "screenshot crossing.bmp");
    s.Console("serialize(\"crossing.sav\",1)");
    // On paced time: ten seconds of game time take the ship over the river.
    s.After(600, "screenshot far.bmp");
    s.After(1, std::string("click left ") + kLetOutButton);
    s.After(1, "waitlog 60 ausquartiert, 0 bleiben drin");
    s.After(20, "screenshot landed.bmp");
    s.Console("serialize(\"landed.sav\",1)");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_SHIP_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SHIP_SHOTS", "ship_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t first = log.find("einquartiert (1 von 4)");
    ASSERT_NE(first, std::string::npos) << "the first went aboard";
    EXPECT_NE(log.find("einquartiert (2 von 4)", first), std::string::npos) << "and the second";

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "crossing.sav").string(), text));
    const std::vector<std::string> men{SavedObjectOf(text, kSmithGuid, kWest), SavedObjectOf(text, kTraderGuid, kWest)};
    for (const std::string& man : men)
        EXPECT_TRUE(SavedStatus(man) & STATUS_QUARTERED) << "inside the ship on the water";
    const std::string ship = SavedObjectOf(text, kShipGuid, kWest);
    EXPECT_EQ(SavedInt(ship, "m_CurQuarterCount"), 2);

    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "landed.sav").string(), text));
    const std::vector<std::string> landed{SavedObjectOf(text, kSmithGuid, kWest), SavedObjectOf(text, kTraderGuid, kWest)};
    for (const std::string& man : landed) {
        EXPECT_FALSE(SavedStatus(man) & STATUS_QUARTERED);
        // The river's far bank begins east of cell 68.
        EXPECT_GT(SavedCell(man, "m_x"), 68.0) << "landed across the river";
    }
    EXPECT_EQ(SavedInt(SavedObjectOf(text, kShipGuid, kWest), "m_CurQuarterCount"), 0);
    EXPECT_TRUE(ReadBmp(dir / "aboard.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "landed.bmp").Ok());
}

}  // namespace ship_e2e
