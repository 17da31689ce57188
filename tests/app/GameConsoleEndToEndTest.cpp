// The console's game commands in the real program: in a running game the player calls the
// "game" group by its path, pauses the game and its computer players, asks the handle manager's
// group and saves into the savegame folder, and the console's own log file (written by the
// root's writelog) holds the answers the console showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGameSettled = 60;

class GameConsoleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(RealGameProgram())) << "build the korvanth target first";
        const std::string cannot = RealGameCannotShow();
        if (!cannot.empty())
            GTEST_SKIP() << cannot;
        m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");
        LinkDemoData(m_Folder.Absolute());
    }
    ScratchFolder m_Folder{"game_console"};
};

}  // namespace

TEST_F(GameConsoleEndToEnd, GameAndKICommandsAnswerInTheRunningGame)
{
    int pass = kGameSettled;
    std::string script = std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/pause", pass);
    script += TypedLine("/game/ki/pauseki(2)", pass);
    script += TypedLine("game/listplayers", pass);
    script += TypedLine("game/freefly(1)", pass);
    script += TypedLine("game/freefly(0)", pass);
    script += TypedLine("game/igmsg(0,40,40,0)", pass);
    // The handle manager's group, and files saved into the savegame folder that a fresh game
    // folder does not have yet.
    script += TypedLine("game/hm/showinfos", pass);
    script += TypedLine("game/hm/serialize(\"handles.txt\",1)", pass);
    script += TypedLine("serialize(\"whole.sav\",1)", pass);
    script += TypedLine("writelog(\"answers.txt\")", pass);
    script += std::to_string(pass + 20) + " screenshot console.bmp\n";
    script += std::to_string(pass + 25) + " quit\n";
    const RealGameRun run{{"-level", "multiplayer/riverford"}, pass + 300, {{"KORVANTH_AUDIO", "null"}}};
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(240)), 0);

    std::ifstream in(m_Folder.Absolute() / "answers.txt");
    ASSERT_TRUE(in) << RealGameLog(m_Folder.Absolute());
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    // Each answer follows its command, with the group path in front of the command.
    for (const char* expected : {"/>game/pause\nSpiel angehalten\n", "/>/game/ki/pauseki(2)\nOk\n",
                                 "/>game/listplayers\nSpieler 0: ", "/>game/freefly(1)\nFreefly on.\n",
                                 "/>game/freefly(0)\nFreefly off\n", "/>game/igmsg(0,40,40,0)\nOk\n",
                                 "/>game/hm/showinfos\nDiscoveredHandles: ",
                                 "/>game/hm/serialize(\"handles.txt\",1)\nok\n", "/>serialize(\"whole.sav\",1)\nok\n"}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n---\n" << lines;
    }
    EXPECT_GT(fs::file_size(m_Folder.Absolute() / "savegame" / "handles.txt"), 0u);
    EXPECT_GT(fs::file_size(m_Folder.Absolute() / "savegame" / "whole.sav"), 0u);
    EXPECT_TRUE(ReadBmp(m_Folder.Absolute() / "console.bmp").Ok());
}

// The thunderbolt flashes the world white for a few seconds: the console's command starts it
// in the running game, and frames taken while it runs are brighter below the console than the
// frame before it.
TEST_F(GameConsoleEndToEnd, TheThunderboltFlashesTheWorldWhite)
{
    int pass = kGameSettled;
    std::string script = std::to_string(pass) + " screenshot before.bmp\n";
    pass += 2;
    script += std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/startthunderbolt", pass);
    script += TypedLine("writelog(\"answers.txt\")", pass);
    constexpr int kShots = 30;
    for (int i = 0; i < kShots; ++i)
        script += std::to_string(pass + i) + " screenshot flash" + std::to_string(i) + ".bmp\n";
    script += std::to_string(pass + kShots + 5) + " quit\n";
    const RealGameRun run{{"-level", "multiplayer/riverford"}, pass + 300, {{"KORVANTH_AUDIO", "null"}}};
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(240)), 0);

    std::ifstream in(m_Folder.Absolute() / "answers.txt");
    ASSERT_TRUE(in) << RealGameLog(m_Folder.Absolute());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("/>game/startthunderbolt\nok\n"), std::string::npos) << text.str();

    // The lower half of the window, below the console: its darkest channel on average.
    auto whiteness = [](const Picture& p) {
        uint64_t sum = 0, count = 0;
        for (int y = p.height / 2; y < p.height; y += 4)
            for (int x = 0; x < p.width; x += 4) {
                const uint8_t* c = p.At(x, y);
                sum += std::min({c[0], c[1], c[2]});
                ++count;
            }
        return count ? int(sum / count) : 0;
    };
    const Picture before = ReadBmp(m_Folder.Absolute() / "before.bmp");
    ASSERT_TRUE(before.Ok());
    int brightest = 0;
    for (int i = 0; i < kShots; ++i) {
        const fs::path shot = m_Folder.Absolute() / ("flash" + std::to_string(i) + ".bmp");
        const Picture flash = ReadBmp(shot);
        if (flash.Ok() && whiteness(flash) > brightest) {
            brightest = whiteness(flash);
            // Kept beside the tests for a look.
            fs::copy_file(shot, fs::path(KORVANTH_BINARY_DIR) / "thunderbolt_flash.bmp", fs::copy_options::overwrite_existing);
        }
    }
    // The frames catch the white overlay at some opacity of its fades, never the same one.
    EXPECT_GT(brightest, whiteness(before) + 15) << "a frame of the flash is whiter than the world before";
}
