// A skirmish against the computer as the real program records it (AUTORECORD), saved from the
// console some seconds into the game: korvanth-simrun plays the record back to the savegame's
// step and saves there too. The replay is the same game: its world equals the game's own
// savegame member for member, and the record's checksum marks never go astray.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "game/GameEngine.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/SimRunTool.h"
#include "support/TestPaths.h"
#include "SavedElements.h"
#include "SkirmishMenuClicks.h"

namespace fs = std::filesystem;

namespace skirmish_replay_e2e {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;
constexpr int kStartClick = kStartPage + 216;
// The start view at 800 x 600: a frame around the camp's soldiers, and meadow beyond them.
constexpr const char* kFrameFrom = "392 280";
constexpr const char* kFrameTo = "448 350";
constexpr const char* kMeadow = "560 400";

} // namespace skirmish_replay_e2e

TEST(SkirmishReplayEndToEnd, TheRecordOfASkirmishAgainstTheComputerReplaysToTheGamesOwnSavegame)
{
    using skirmish_replay_e2e::kHeight, skirmish_replay_e2e::kStartClick, skirmish_replay_e2e::kStartPage,
        skirmish_replay_e2e::kWidth, skirmish_replay_e2e::kFrameFrom,
        skirmish_replay_e2e::kFrameTo, skirmish_replay_e2e::kMeadow;
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("skirmish_replay");
    LinkDemoData(folder.Absolute());
    fs::create_directories(folder.Absolute() / "savegame");
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " +
                                   std::to_string(kWidth) + "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    MenuInputScript s(kWidth, kHeight);
    ChooseSkirmishAgainstTheComputer(s, kStartPage, "CARL");
    s.Click(kStartClick, 220, 834); // start
    // The player's own orders go into the record beside the computer's game: the camp's
    // soldiers framed and sent across the meadow.
    int p = kStartClick + 2;
    s.At(p, "waitlog 240 Starte Multiplayer KI");
    s.At(p += 120, std::string("buttondown left ") + kFrameFrom);
    s.At(p += 2, std::string("mousemove ") + kFrameTo);
    s.At(p += 2, std::string("buttonup left ") + kFrameTo);
    s.At(p += 5, std::string("click right ") + kMeadow);
    s.At(p += 300, "key F12");
    int typed = p + 6;
    std::string script = s.Text() + TypedLine("serialize(\"mid.sav\",1)", typed);
    p = typed + 5;
    script += std::to_string(p) + " key F12\n" + std::to_string(p + 120) + " quit\n";
    RealGameRun run = Undrawn({{}, p + 400, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;

    std::string game;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "mid.sav").string(), game)) << log;
    const std::string elapsed = SavedElement(game, "m_TimeElapsed");
    ASSERT_FALSE(elapsed.empty());
    const int step = std::atoi(elapsed.c_str() + std::string("<m_TimeElapsed>").size()) / GAME_STEP_MS;
    ASSERT_GT(step, 100) << "saved after the orders";
    ASSERT_TRUE(fs::is_regular_file(folder.Absolute() / "autoplay.rec"));

    // The tool plays the record back in the same folder, with its computer player from the
    // record's lobby, and saves at the game's step.
    const std::string command = "cd '" + folder.Absolute().string() + "' && '" + SimRunTool() +
                                "' --level riverford --record autoplay.rec --steps " + std::to_string(step) +
                                " --save-at " + std::to_string(step) + " savegame/replay.sav --log-stderr > tool.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.Read("tool.txt");
    const std::string tool = folder.Read("tool.txt");
    EXPECT_EQ(tool.find("Aufzeichnung"), std::string::npos) << "a checksum mark went astray\n" << tool;
    std::string replay;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "replay.sav").string(), replay)) << tool;

    // The world and the computer player's mind, member for member. Not compared: the players'
    // names, which the program gives the computer players from its text table (the tool has
    // none), the frame clock's time since the last step and the objects' display state.
    for (const char* member : {"m_TimeElapsed", "m_RandomIndex", "m_Player", "m_KIEngine", "m_HandleManager"}) {
        SCOPED_TRACE(member);
        const auto compared = [&](const std::string& text) {
            std::string element = SavedElement(text, member);
            for (const char* shown : {"m_Name", "m_SinceLastGameTick", "m_IsVisible"})
                element = Without(element, shown);
            return element;
        };
        const std::string a = compared(game), b = compared(replay);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << FirstDifference(a, b);
    }
}
