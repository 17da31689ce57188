// The real program on the demo level with a rider of the west camp and a horse in front of him.
// A click selects the rider, a right click on the horse sends him to mount it; then he rides
// off (the horse carries him, faster than he walks) and the dismount button puts him down on
// foot beside the horse. The savegames of the mounted and the dismounted rider tell the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace riding_e2e {

constexpr int kSettledPass = 150;
// The start view (800 x 600): the rider where the hunting test's hunter stands, the horse where
// its deer does.
constexpr const char* kRider = "494 395";
constexpr const char* kHorse = "614 380";
constexpr int kRiderX = 2880, kRiderZ = 7488;
constexpr int kHorseX = 3264, kHorseZ = 7232;
// Grass south-east of them, where the right click sends the mounted rider.
constexpr const char* kGround = "680 470";
constexpr int kRiderGuid = 5108, kHorseGuid = 5502;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
const std::string kDismountButton = HudSlots::Click(Hud().Command(5, 0));

TEST(RidingEndToEnd, ARiderRightClickedAtAHorseMountsRidesAndGetsOffAgain)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("riding");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kRiderGuid, kRiderX, kRiderZ, 0, kWest) +
                                       LevelObject(kHorseGuid, kHorseX, kHorseZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.After(1, std::string("click left ") + kRider);
    s.After(3, std::string("mousemove ") + kHorse);
    s.After(3, std::string("click right ") + kHorse);
    s.After(1, "waitlog 120 Aufgesessen auf ");
    s.After(10, "screenshot mounted.bmp");
    s.After(1, std::string("mousemove ") + kGround);
    s.After(3, std::string("click right ") + kGround);
    s.After(60, "screenshot riding.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"mounted.sav\",1)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(5, std::string("click left ") + kDismountButton);
    s.After(1, "waitlog 60 Abgesessen bei ");
    s.After(20, "screenshot dismounted.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"onfoot.sav\",1)");
    s.After(5, "quit");
    const RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 6000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_RIDING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_RIDING_SHOTS", "riding_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t order = log.find("Habe Nachricht PMSG_RIDING_MOUNT empfangen.");
    ASSERT_NE(order, std::string::npos) << "the right click reached the rider";
    const size_t mounted = log.find("Aufgesessen auf ", order);
    ASSERT_NE(mounted, std::string::npos) << "he mounted";
    EXPECT_NE(log.find("Habe Nachricht PMSG_RIDING_DISMOUNT empfangen.", mounted), std::string::npos)
        << "the button reached him";

    // Mounted: linked both ways, the rider on the horse's cell, both carried off south-east.
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "mounted.sav").string(), text));
    const std::string rider = SavedObjectOf(text, kRiderGuid, kWest), horse = SavedObjectOf(text, kHorseGuid, kWest);
    ASSERT_FALSE(rider.empty());
    ASSERT_FALSE(horse.empty());
    EXPECT_TRUE(SavedStatus(rider) & STATUS_ISMOUNTED) << "the saved rider is mounted";
    EXPECT_TRUE(SavedStatus(horse) & STATUS_CARRIING);
    EXPECT_NEAR(SavedCell(rider, "m_x"), SavedCell(horse, "m_x"), 0.01);
    EXPECT_NEAR(SavedCell(rider, "m_z"), SavedCell(horse, "m_z"), 0.01);
    const double startX = double(kHorseX) / kCellWorld, startZ = double(kHorseZ) / kCellWorld;
    EXPECT_GT(std::hypot(SavedCell(horse, "m_x") - startX, SavedCell(horse, "m_z") - startZ), 1.0)
        << "the horse carried him off";

    // On foot again beside the horse, neither carrying the other.
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "onfoot.sav").string(), text));
    const std::string walker = SavedObjectOf(text, kRiderGuid, kWest), free = SavedObjectOf(text, kHorseGuid, kWest);
    EXPECT_FALSE(SavedStatus(walker) & STATUS_ISMOUNTED);
    EXPECT_FALSE(SavedStatus(free) & STATUS_CARRIING);
    EXPECT_GT(std::hypot(SavedCell(walker, "m_x") - SavedCell(free, "m_x"), SavedCell(walker, "m_z") - SavedCell(free, "m_z")),
              0.5)
        << "beside the horse";
    EXPECT_TRUE(ReadBmp(dir / "mounted.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "riding.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "dismounted.bmp").Ok());
}

}  // namespace riding_e2e
