// The real program's skirmish against a computer player, started from the start menu as a
// player starts it: the human player stays passive, the computer player (player 1) sends its
// workers to gold and to the trees and places a building site. Its orders run at once and are
// not recorded (a replay's AI gives them again), so the gatherers' and the site's own log lines
// show them: the passive player's workers get no orders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace skirmish_ai_e2e {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;
// Game passes after the start click: the level loads, then some seconds of game time.
constexpr int kPlayPasses = 900;

} // namespace skirmish_ai_e2e

TEST(SkirmishEndToEnd, TheComputerPlayerSendsItsWorkersToGoldAndWood)
{
    using namespace skirmish_ai_e2e;
    ASSERT_TRUE(fs::exists(RealGameProgram())) << "build the korvanth target first";
    const std::string cannot = RealGameCannotShow();
    if (!cannot.empty())
        GTEST_SKIP() << cannot;
    ScratchFolder folder("skirmish_ai");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE " +
                                   std::to_string(kWidth) + "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 384);                          // single player: no profile yet
    s.Type(p + 40, "BEA").Click(p + 46, 640, 326);      // name, create
    s.Click(p + 62, 533, 664);                         // ok
    s.Click(p + 102, 640, 364);                        // new skirmish
    s.Click(p + 142, 800, 214);                        // the demo map
    s.Click(p + 146, 215, 834);                        // next
    s.Click(p + 188, 218, 498);                        // the second slot's list
    s.Click(p + 200, 218, 562);                        // a computer player
    s.Click(p + 216, 220, 834);                        // start
    s.At(p + 216 + kPlayPasses, "screenshot skirmish.bmp");
    s.At(p + 216 + kPlayPasses + 2, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     {{}, p + 216 + kPlayPasses + 200, {{"KORVANTH_AUDIO", "null"}}},
                                     std::chrono::seconds(400));
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;

    // The gatherers' lines: a miner ordered to the vein, a cutter ordered to a tree.
    for (const char* line : {"Befehl zum Mining erhalten.", "Auf zur Mine....!", "Nachricht PMSG_LUMBERING empfangen"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos);
    }
    // Its first site (the barracks) is placed within the first seconds, paid and standing.
    EXPECT_NE(log.find("HandleManager::SetBuildingClick PlayerID 1 "), std::string::npos);
    EXPECT_EQ(log.find("HandleManager::SetBuildingClick PlayerID 0 "), std::string::npos);
    EXPECT_TRUE(ReadBmp(folder.Absolute() / "skirmish.bmp").Ok());
}
