// The developer console in the real program on the demo level, driven by injected keys: F12
// opens it over the upper half, a typed command runs and its answer shows; a level whose
// console script tries commands a level may not use still starts, with those lines refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The toolbar panel's right edge at this size.
constexpr int kSettled = 60;

// Share of pixels of the rows [top, bottom) that differ between the pictures.
double ChangedRowShare(const Picture& a, const Picture& b, int top, int bottom)
{
    size_t changed = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.width; ++x, ++all) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24 ? 1 : 0;
        }
    return all ? double(changed) / double(all) : 0.0;
}

// Pixels of the console's white text in rows [top, bottom).
// right < 0: the whole width.
size_t WhitePixels(const Picture& p, int top, int bottom, int left = 0)
{
    size_t white = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            white += c[0] > 240 && c[1] > 240 && c[2] > 240 ? 1 : 0;
        }
    return white;
}

// White written over the game: the minimap's white outline of the view shows before as after.
size_t WhiteAdded(const Picture& before, const Picture& after, int top, int bottom)
{
    const size_t was = WhitePixels(before, top, bottom), is = WhitePixels(after, top, bottom);
    return is > was ? is - was : 0;
}

class ConsoleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                         "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    }
    // The script's passes count from the level's start.
    int Run(const std::string& script)
    {
        const RealGameRun run =
            OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        return RunRealGameScript(m_Folder.Absolute(), kWaitForLevelStart + script, run, std::chrono::seconds(600));
    }
    Picture Shot(const std::string& name) const { return ReadBmp(m_Folder.Absolute() / name); }

    ScratchFolder m_Folder{"console_game"};
};

}  // namespace

TEST_F(ConsoleEndToEnd, F12OpensTheConsoleAndATypedCommandAnswers)
{
    LinkDemoData(m_Folder.Absolute());
    std::string script = std::to_string(kSettled) + " screenshot before.bmp\n" + std::to_string(kSettled + 5) +
                         " key F12\n";
    int pass = kSettled + 10;
    for (char c : std::string("showbinds"))
        script += std::to_string(pass++) + " key " + c + "\n";
    script += std::to_string(pass++) + " key Return\n";
    script += std::to_string(pass + 40) + " screenshot console.bmp\n";
    script += std::to_string(pass + 45) + " keydown Left Ctrl\n" + std::to_string(pass + 46) + " key F12\n" +
              std::to_string(pass + 47) + " keyup Left Ctrl\n";
    script += std::to_string(pass + 120) + " screenshot closed.bmp\n" + std::to_string(pass + 125) + " quit\n";
    ASSERT_EQ(Run(script), 0);
    const Picture before = Shot("before.bmp"), open = Shot("console.bmp"), closed = Shot("closed.bmp");
    ASSERT_TRUE(before.Ok() && open.Ok() && closed.Ok());
    // The see-through panel covers the upper half and its lines are written in white; the
    // lower half is the game as before.
    EXPECT_GT(ChangedRowShare(before, open, 0, kHeight / 2 - 10), 0.6);
    EXPECT_LT(ChangedRowShare(before, open, kHeight / 2 + 20, kHeight), 0.1);
    EXPECT_GT(WhiteAdded(before, open, 0, kHeight / 2), 500u);
    // Above the toolbar panel (and its minimap, whose outline of the view is white) the game
    // shows no white of its own.
    EXPECT_LT(WhitePixels(before, 0, kHeight / 2), 50u);
    // The answer to showbinds: the two start-up bindings, in the rows above the prompt.
    EXPECT_GT(WhiteAdded(before, open, kHeight / 2 - 60, kHeight / 2 - 12), 60u);
    // Control+F12 closed it again.
    EXPECT_LT(ChangedRowShare(before, closed, 0, kHeight / 2 - 10), 0.2);
}

TEST_F(ConsoleEndToEnd, ALevelScriptIsRefusedWhatALevelMayNotRunAndTheLevelStarts)
{
    // The demo data with one more file beside the level: its console script.
    LinkDemoData(m_Folder.Absolute());
    const fs::path data = m_Folder.Absolute() / "data";
    fs::remove(data);
    fs::create_directories(data / "levels" / "multiplayer");
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), data / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(source / "levels" / "multiplayer"))
        fs::create_symlink(entry.path(), data / "levels" / "multiplayer" / entry.path().filename());
    ASSERT_TRUE(m_Folder.Write("data/levels/multiplayer/riverford.ini",
                               "dir(\"\", \"*\")\nExit\nbind(\"F1\", \"Exit\")\nx/Exit\nshowinfos\n"));
    ASSERT_EQ(Run(std::to_string(kSettled) + " screenshot level.bmp\n" + std::to_string(kSettled + 5) + " quit\n"), 0);
    const std::string log = RealGameLog(m_Folder.Absolute());
    EXPECT_NE(log.find("LevelScript data/levels/multiplayer/riverford.ini"), std::string::npos) << log;
    // "x/Exit" would end the program through the root's Exit if only the line were read.
    for (const char* refused :
         {R"x("dir("", "*")")x", R"x("Exit")x", R"x("bind("F1", "Exit")")x", R"x("x/Exit")x"}) {
        SCOPED_TRACE(refused);
        EXPECT_NE(log.find(std::string("Konsole: ") + refused + " ist in einem Levelskript nicht erlaubt"),
                  std::string::npos);
    }
    EXPECT_TRUE(Shot("level.bmp").Ok()) << "the level did not run on";
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_CONSOLE_SHOTS", "level_script_");
}
