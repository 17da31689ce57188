// The real program on the demo level, putting a tower on a wall as a player does: a line of
// wall is planned and built with the wall tool; once it stands (and the player has the right to
// build towers), the wall tool again, the pattern section's small-tower button and a click on the
// wall plan a tower on it, which the build button builds, rising there.
// The savegame holds the tower standing on that wall's pattern.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "game/GameSavegame.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace hud_tower_e2e {

const std::string kCastleTab = HudSlots::Click(Hud().Tab(0));
const std::string kWallButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
const std::string kBuildButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6801));
const std::string kSmallTowerButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6802));
// The line's two ends on the lot in the view the build mode moves to (as the wall tool's test).
constexpr const char* kLineStart = "330 320";
constexpr const char* kLineEnd = "480 330";
constexpr const char* kAside = "700 100";
constexpr int32_t kLocalPlayer = 0;
constexpr GUID kSmallTower = 1790;

TEST(HudTowerEndToEnd, TheSmallTowerButtonPutsATowerOnTheStandingWallClicked)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hudtower");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(150, std::string("click left ") + kCastleTab);
    steps.After(5, std::string("mousemove ") + kAside);
    steps.After(1, std::string("click left ") + kWallButton);
    steps.After(5, std::string("mousemove ") + kLineStart);
    steps.After(10, std::string("click left ") + kLineStart);
    steps.After(10, std::string("mousemove ") + kLineEnd);
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(1, "waitlog 60 Mauerlinie Bauplatz 0");
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(10, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
    steps.After(1, "waitlog 60 Burg von Spieler 0:");
    steps.After(1, "waitlog 600 fertig gebaut auf Burgfeld");
    // The wall tool again (the build menu stays open, its wall button still down: the first
    // click lets it up, the second starts the tool): the tower button, then the wall at the
    // line's start.
    steps.After(20, "screenshot built.bmp");
    // The tower buttons are the player's with the tower-building right (9180): the console grants
    // it here (the keep's button that teaches it is CastleToolsEndToEnd's).
    steps.Console("game/hm/AddUpgrade(0,9180)");
    steps.After(5, std::string("click left ") + kWallButton);
    steps.After(10, std::string("click left ") + kWallButton);
    steps.After(10, "screenshot mode.bmp");
    steps.After(1, std::string("mousemove ") + kSmallTowerButton);
    steps.After(2, std::string("click left ") + kSmallTowerButton);
    steps.After(10, std::string("mousemove ") + kLineStart);
    steps.After(10, "screenshot tool.bmp");
    steps.After(1, std::string("click left ") + kLineStart);
    // The click plans the tower; the build button builds the plan.
    steps.After(1, "waitlog 60 Turm 1790 geplant auf Burgfeld");
    steps.After(10, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
    steps.After(1, "waitlog 60 Turm 1790 im Bau auf Burgfeld");
    steps.After(20, "mousemove 700 100");
    steps.Console("serialize(\"end.sav\",1)");
    steps.After(1, "waitfile 60 savegame/end.sav");
    steps.After(5, "quit");
    const RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "hudtower_");
    const std::string log = RealGameLog(dir);
    ASSERT_EQ(exit, 0) << log;
    EXPECT_NE(log.find("INFO   :Turm 1790 im Bau auf Burgfeld"), std::string::npos) << log;

    // The record: the tower tool's click on the player's lot.
    std::vector<std::vector<int32_t>> towerClicks;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_LINE_TOOL && command.Count() >= 4 && command.Param(3) == 6802)
            towerClicks.push_back({command.Param(0), command.Param(3)});
    });
    ASSERT_EQ(towerClicks.size(), 1u);
    EXPECT_EQ(towerClicks[0][0], kLocalPlayer);

    // The savegame: the player's tower, alive, on a wall pattern.
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text)) << log;
    const std::string tower = SavedObjectOf(text, kSmallTower, 0);
    ASSERT_FALSE(tower.empty()) << "the tower in the savegame";
    EXPECT_TRUE(SavedAlive(tower));
}

}  // namespace hud_tower_e2e
