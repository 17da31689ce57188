// The real program on the demo level: the minimap keeps an enemy house the player's worker saw
// once and lost sight of, but gives away nothing of an enemy house nobody saw; the camp's own
// house, selected, shows its meeting point as a white dot on the minimap and as the rally flag
// in the world, and a right click on the ground moves the flag there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleMoves.h"
#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRallyCell = 128;
constexpr int kRallyFixedCell = 4096;
// The enemy house the worker stands beside at the start, the worker, and his place back at the
// camp out of its sight; a second enemy house far from every unit of the player.
constexpr int kSeenHouseX = 40, kSeenHouseZ = 58;
constexpr int kRallyWorkerX = 38, kRallyWorkerZ = 56;
constexpr int kRallyBackX = 25, kRallyBackZ = 59;
constexpr int kUnseenHouseX = 52, kUnseenHouseZ = 20;
// The start view (800 x 600): the worker, the camp's house, and open ground for its flag.
constexpr const char* kRallyWorker = "712 262";
constexpr const char* kOwnHouseRoof = "285 292";
constexpr const char* kFlagGround = "520 420";
constexpr int kFlagBox[4] = {470, 330, 580, 440};
// The minimap of the toolbar panel around its centre, unexplored there; a right click there puts
// the meeting point in the dark.
const HudBox kMapBox = Hud().MapSquare(45).Box();
const std::string kMapCentre = Hud().MapSquare(0).Centre();
const HudBox kMapCentreBox = Hud().MapSquare(6).Box();

int RallyCellCentre(int cell)
{
    return cell * kRallyCell + kRallyCell / 2;
}

int RallyFixedCentre(int cell)
{
    return cell * kRallyFixedCell + kRallyFixedCell / 2;
}

int CountColour(const Picture& p, const int (&box)[4], const uint8_t (&rgb)[3], int tolerance)
{
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            if (std::abs(c[0] - rgb[0]) <= tolerance && std::abs(c[1] - rgb[1]) <= tolerance &&
                std::abs(c[2] - rgb[2]) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace

TEST(HudEndToEnd, TheMinimapKeepsWhatWasSeenAndASelectedHouseShowsItsRallyFlag)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hud_rally");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(5201, RallyCellCentre(kSeenHouseX), RallyCellCentre(kSeenHouseZ), 0, 1) +
                                       LevelObject(5201, RallyCellCentre(kUnseenHouseX), RallyCellCentre(kUnseenHouseZ), 0, 1) +
                                       LevelObject(5102, RallyCellCentre(kRallyWorkerX), RallyCellCentre(kRallyWorkerZ), 0, 0));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\n"
                                         "SCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(90, "screenshot seen.bmp");
    steps.After(2, std::string("click left ") + kRallyWorker);
    MoveSelectedWithConsole(steps, RallyFixedCentre(kRallyBackX), RallyFixedCentre(kRallyBackZ));
    // Out of the worker's sight within about half a second of game time.
    steps.After(120, "screenshot remembered.bmp");
    steps.After(2, std::string("click left ") + kOwnHouseRoof);
    steps.After(10, "screenshot house.bmp");
    steps.After(2, std::string("mousemove ") + kFlagGround);
    steps.After(3, std::string("click right ") + kFlagGround);
    // The order marker on the ground has faded by then.
    steps.After(60, "screenshot flag.bmp");
    steps.After(2, std::string("mousemove ") + kMapCentre);
    steps.After(3, std::string("click right ") + kMapCentre);
    steps.After(20, "screenshot mapflag.bmp");
    steps.After(2, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(400)), 0);

    // KORVANTH_RALLY_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_RALLY_SHOTS", "rally_");
    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";

    const Picture seen = ReadBmp(dir / "seen.bmp");
    const Picture remembered = ReadBmp(dir / "remembered.bmp");
    const Picture house = ReadBmp(dir / "house.bmp");
    const Picture flag = ReadBmp(dir / "flag.bmp");
    const Picture mapFlag = ReadBmp(dir / "mapflag.bmp");
    ASSERT_TRUE(seen.Ok() && remembered.Ok() && house.Ok() && flag.Ok() && mapFlag.Ok());

    // The enemy's colour on the minimap: the one house the worker saw, in sight and then
    // remembered; the other house stays off the map (one dot's worth of pixels, not two).
    const uint8_t enemy[3] = {0, 115, 230};
    const int seenDot = CountColour(seen, kMapBox.v, enemy, 30);
    const int rememberedDot = CountColour(remembered, kMapBox.v, enemy, 30);
    EXPECT_GE(seenDot, 2) << "the house in sight";
    EXPECT_GE(rememberedDot, 2) << "the house remembered under the fog";
    EXPECT_LE(rememberedDot, 6) << "only the house that was seen";

    // The right click on the ground put the meeting point there, and the flag stands on it.
    std::vector<CMessageBlock> meeting;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_SET_MEETING_POINT)
            meeting.push_back(command);
    });
    ASSERT_EQ(meeting.size(), 2u) << log;
    EXPECT_NE(meeting[0].Param(0), -1) << "a point on the ground, not an object";
    EXPECT_GT(ChangedShare(house, flag, kFlagBox), 0.01) << "the flag at the new meeting point";
    // The right click on the map moved the meeting point into the unexplored middle of the map,
    // where its white dot stands out on the black.
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_EQ(CountColour(flag, kMapCentreBox.v, white, 10), 0);
    EXPECT_GE(CountColour(mapFlag, kMapCentreBox.v, white, 10), 2) << "the meeting point's dot";
}
