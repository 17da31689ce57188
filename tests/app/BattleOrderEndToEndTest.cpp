// A fight the player orders in the real program: the demo level with an enemy troop a few cells
// up the path from the western camp, out of reach. The player frames the camp's soldiers and
// right-clicks an enemy; the soldiers march and fight, the enemy is drawn as the player sees it
// (lit, not as dark as unknown ground) and the log counts a kill for the player. Left alone the
// two sides stand out of each other's reach: a kill needs the order.
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;

// Passes from the level's start until the first sight of the units has lifted the fog.
constexpr int kOrderSettled = 150;
// The start view (800 x 600): the camp's soldiers right of the house; the enemy troop stands
// up the path beyond them.
constexpr const char* kOrderFrameFrom = "320 275";
constexpr const char* kOrderFrameOver = "380 320";
constexpr const char* kOrderFrameTo = "445 375";
// The legs of the soldier at the left end of the troop's line, where the ten find room round
// him: sent at one in the middle, they crowd in front of the line, one or two strike, and the
// archers behind it shoot the others down first.
constexpr const char* kOrderEnemy = "431 266";
// Where the enemy troop stands in the start view.
constexpr int kEnemyLeft = 415, kEnemyTop = 225, kEnemyRight = 530, kEnemyBottom = 300;

// The source tree's data, but the demo level's objects with an enemy troop of five soldiers
// seven cells east of the western camp's soldiers (x 3264 and 3392), beyond the reach of either
// side. Without archers behind it the camp's ten win the fight they are sent to: with them the
// outcome turned on who struck first.
void WriteOrderLevel(const fs::path& folder)
{
    constexpr int kSoldier = 5101;
    std::string troop;
    for (int z = 8000; z <= 8512; z += 128)
        troop += LevelObject(kSoldier, 4288, z, 270, 1);
    WriteDemoLevelWithObjects(folder, troop);
}

// Pixels in the rectangle in the enemy's blue, his figures' team colour as it shows lit; under
// unknown fog they are drawn black.
size_t EnemyBluePixels(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[2] > 90 && c[2] > c[1] + 30 && c[0] + 60 < c[2] ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(BattleOrderEndToEnd, SoldiersOrderedAtTheEnemyFightAndKill)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("battle_order");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteOrderLevel(dir);
    // Windowed at the size its clicks are placed for: a full-screen game pauses when another window takes the focus.
    folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");

    const int p = kOrderSettled;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("buttondown left ") + kOrderFrameFrom);
    at(p + 2, std::string("mousemove ") + kOrderFrameOver);
    at(p + 3, std::string("mousemove ") + kOrderFrameTo);
    at(p + 4, std::string("buttonup left ") + kOrderFrameTo);
    at(p + 7, std::string("mousemove ") + kOrderEnemy);
    at(p + 8, std::string("click right ") + kOrderEnemy);
    at(p + 100, "screenshot fight.bmp");
    // A fast machine runs many passes in a second of game time: the first dead is waited for in
    // the game's log, not counted in passes.
    at(p + 101, "waitlog 150 Accounting Event for 1: 6 ");
    at(p + 103, "quit");
    // Paced time: the order goes out and the fight runs at the same game time however busy the
    // machine, so the computer player's own moves meet the troop where they met it here.
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0) << RealGameLog(dir);

    // KORVANTH_BATTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_BATTLE_SHOTS", "order_");

    // The enemy troop stands in the camp's sight: drawn lit, in its colour. Under unknown fog its
    // figures would be black silhouettes (the ground behind them is black all the same).
    const Picture start = ReadBmp(dir / "start.bmp");
    ASSERT_TRUE(start.Ok());
    ASSERT_EQ(start.width, 800);
    EXPECT_GT(EnemyBluePixels(start, kEnemyLeft, kEnemyTop, kEnemyRight, kEnemyBottom), 40u);
    EXPECT_TRUE(ReadBmp(dir / "fight.bmp").Ok());

    // A kill for the player, which only the order brings about: the dead one's list (1) loses a unit, the killer's (0) counts it.
    const std::string log = RealGameLog(dir);
    EXPECT_NE(log.find("Accounting Event for 1: 6 "), std::string::npos) << "an enemy fell";
    EXPECT_NE(log.find("Accounting Event for 0: 4 "), std::string::npos) << "the player's side killed it";
}
