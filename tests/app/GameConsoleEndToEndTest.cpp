// The console's game commands in the real program: in a running game the player calls the
// "game" group by its path, pauses the game and its computer players, asks the handle manager's
// group and saves into the savegame folder, and the console's own log file (written by the
// root's writelog) holds the answers the console showed; a recorded game is played back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/File.h"
#include "game/LevelInfo.h"
#include "objects/CommandRecordHeader.h"
#include "support/RealGame.h"
#include "support/TestPaths.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

// Paced passes after the level's start until the fog of war has lifted around the camp.
constexpr int kFogLifted = 180;

// Console lines typed into the console opened at pass, which is then folded away (over a second
// of real time) before anything is looked at; pass ends after the fold.
std::string TypedAndFolded(const std::vector<std::string>& lines, int& pass)
{
    std::string script = std::to_string(pass++) + " key F12\n";
    pass += 5;
    for (const std::string& line : lines)
        script += TypedLine(line, pass);
    script += std::to_string(pass) + " keydown Left Ctrl\n" + std::to_string(pass + 1) + " key F12\n" +
              std::to_string(pass + 2) + " keyup Left Ctrl\n";
    pass += 73;
    return script;
}
// The passes count from the level's start (kWaitForLevelStart): a slow build spends many on the
// loading screen, and a key pressed there is lost and leaves the console's toggles out of step.

class GameConsoleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");
        LinkDemoData(m_Folder.Absolute());
    }
    ScratchFolder m_Folder{"game_console"};
};

}  // namespace

TEST_F(GameConsoleEndToEnd, GameAndKICommandsAnswerInTheRunningGame)
{
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " key F12\n";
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
    script += TypedLine("game/hm/testline(-1,0,5,5)", pass);
    script += TypedLine("game/showareas", pass);
    script += TypedLine("game/hm/serialize(\"handles.txt\",1)", pass);
    script += TypedLine("serialize(\"whole.sav\",1)", pass);
    script += TypedLine("writelog(\"answers.txt\")", pass);
    script += std::to_string(pass + 20) + " screenshot console.bmp\n";
    script += std::to_string(pass + 25) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    std::ifstream in(m_Folder.Absolute() / "savegame/answers.txt");
    ASSERT_TRUE(in) << RealGameLog(m_Folder.Absolute());
    std::stringstream text;
    text << in.rdbuf();
    // The console's lines without the log lines other threads (sound, loaders) may write between
    // a command and its answer.
    std::string lines;
    auto isLogLine = [](const std::string& line) {
        for (const char* level : {"[", "INFO", "WARNING", "ERROR", "DEBUG"})
            if (line.rfind(level, 0) == 0)
                return true;
        return false;
    };
    for (std::string line; std::getline(text, line);)
        if (!isLogLine(line))
            lines += line + "\n";
    // Each answer follows its command, with the group path in front of the command.
    for (const char* expected : {"/>game/pause\nSpiel angehalten\n", "/>/game/ki/pauseki(2)\nOk\n",
                                 "/>game/listplayers\nSpieler 0: ", "/>game/freefly(1)\nFreefly on.\n",
                                 "/>game/freefly(0)\nFreefly off\n", "/>game/igmsg(0,40,40,0)\nOk\n",
                                 "/>game/hm/showinfos\nDiscoveredHandles: ",
                                 "/>game/hm/testline(-1,0,5,5)\nNot clear\n", "/>game/showareas\nok\n",
                                 "/>game/hm/serialize(\"handles.txt\",1)\nok\n", "/>serialize(\"whole.sav\",1)\nok\n"}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n---\n" << lines;
    }
    EXPECT_GT(fs::file_size(m_Folder.Absolute() / "savegame" / "handles.txt"), 0u);
    EXPECT_GT(fs::file_size(m_Folder.Absolute() / "savegame" / "whole.sav"), 0u);
    EXPECT_TRUE(ReadBmp(m_Folder.Absolute() / "console.bmp").Ok());
}

namespace {

// Mean red, green and blue of the camp's meadow in the start view (above the toolbar, below the
// unseen land).
struct MeanColour {
    double r = 0, g = 0, b = 0;
};
// Frames of a 16-bit mono WAV file the sound generator wrote.
size_t WavFrames(const fs::path& wav)
{
    std::ifstream in(wav, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 12; i + 8 <= b.size();) {
        const uint32_t chunk = uint8_t(b[i + 4]) | uint8_t(b[i + 5]) << 8 | uint8_t(b[i + 6]) << 16 | uint32_t(uint8_t(b[i + 7])) << 24;
        if (b.compare(i, 4, "data") == 0)
            return chunk / 2;
        i += 8 + chunk + (chunk & 1);
    }
    return 0;
}

MeanColour MeadowMean(const Picture& p)
{
    MeanColour m;
    size_t n = 0;
    const int bottom = HudSlots::ToScreen(Hud().Panel(), p.width, p.height).top;
    for (int y = p.height * 2 / 3; y < bottom; ++y)
        for (int x = p.width * 3 / 8; x < p.width - 10; ++x, ++n) {
            m.r += p.At(x, y)[0];
            m.g += p.At(x, y)[1];
            m.b += p.At(x, y)[2];
        }
    if (n) {
        m.r /= double(n);
        m.g /= double(n);
        m.b /= double(n);
    }
    return m;
}

}  // namespace

TEST_F(GameConsoleEndToEnd, ANightLightDarkensTheWorldAndRainIsSeenAndHeard)
{
    const fs::path audio = m_Folder.Absolute() / "audio.log";
    // The day's picture once the fog has lifted off the meadow: the lifting brightens it too.
    int pass = kFogLifted;
    auto at = [&](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    // One command with the console open, then the console folded away (over a second of real
    // time; passes last at least 1/60 s) and the world's picture taken.
    auto command = [&](const std::string& line, const std::string& shot) {
        std::string s = at(pass++, "key F12");
        pass += 5;
        s += TypedLine(line, pass);
        s += at(pass, "keydown Left Ctrl") + at(pass + 1, "key F12") + at(pass + 2, "keyup Left Ctrl");
        pass += 73;
        s += at(pass++, "screenshot " + shot);
        return s;
    };
    std::string script = kWaitForLevelStart + at(pass++, "screenshot day.bmp");
    script += command("game/setlight(\"night\")", "night.bmp");
    script += command("game/setweather(1)", "rain.bmp");
    // The sound runs on its own thread: a moment for the rain to be played.
    script += at(pass + 60, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"},
                    kRunUntilQuit,
                    {{"KORVANTH_AUDIO", "null"}, {"KORVANTH_AUDIO_LOG", audio.string()}}});
    // Paced: the day's picture is taken as far into the game on a quick build as on a slow one.
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_CONSOLE_SHOTS", "light_");

    const Picture day = ReadBmp(m_Folder.Absolute() / "day.bmp");
    const Picture night = ReadBmp(m_Folder.Absolute() / "night.bmp");
    const Picture rain = ReadBmp(m_Folder.Absolute() / "rain.bmp");
    ASSERT_TRUE(day.Ok() && night.Ok() && rain.Ok()) << RealGameLog(m_Folder.Absolute());
    const MeanColour before = MeadowMean(day), after = MeadowMean(night);
    // The night light is dim and blue: the world darkens and turns from warm to cool.
    EXPECT_LT(after.r + after.g + after.b, 0.8 * (before.r + before.g + before.b))
        << before.r << " " << before.g << " " << before.b << " -> " << after.r << " " << after.g << " " << after.b;
    EXPECT_GT(after.b - after.g, before.b - before.g);
    EXPECT_EQ(RealGameLog(m_Folder.Absolute()).find("gibt es nicht"), std::string::npos);
    // Streaks of rain over the world, and its sound.
    EXPECT_GT(ChangedShare(night, rain, 0, 0, night.width, night.height * 3 / 4), 0.05);
    const std::string frames = "frames=" + std::to_string(WavFrames(fs::path(KORVANTH_BINARY_DIR) / "data-gen/data/sfx/rain_loop.wav"));
    std::ifstream in(audio);
    // The rain's sample loaded (by its length) and then played by its id.
    int rainId = -1;
    bool played = false;
    for (std::string line; std::getline(in, line);) {
        int id = 0;
        if (std::sscanf(line.c_str(), "LoadSample %d", &id) == 1 && line.find(frames + " ") != std::string::npos)
            rainId = id;
        else if (rainId >= 0 && line.rfind("PlaySample", 0) == 0 &&
                 line.find(" id=" + std::to_string(rainId) + " ") != std::string::npos)
            played = true;
    }
    EXPECT_TRUE(played) << "the rain was never heard (" << frames << ")";
}

// The thunderbolt flashes the world white for a few seconds: the console's command starts it
// in the running game, and frames taken while it runs are brighter below the console than the
// frame before it.
TEST_F(GameConsoleEndToEnd, TheThunderboltFlashesTheWorldWhite)
{
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass) + " screenshot before.bmp\n";
    pass += 2;
    script += std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/startthunderbolt", pass);
    // The flash lasts about five seconds of game time: the frames right after the command, before
    // anything else is typed (a slow build takes many seconds to type a line).
    constexpr int kShots = 30;
    for (int i = 0; i < kShots; ++i)
        script += std::to_string(pass++) + " screenshot flash" + std::to_string(i) + ".bmp\n";
    script += TypedLine("writelog(\"answers.txt\")", pass);
    script += std::to_string(pass + 5) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    std::ifstream in(m_Folder.Absolute() / "savegame/answers.txt");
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

// A speed change typed in the running game is what the settings keep: saved, the settings file
// holds it (the level runs at normal speed 10, the settings' default is 14).
TEST_F(GameConsoleEndToEnd, AGameSpeedChangedInTheGameIsKeptInTheSettings)
{
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/changegamespeed(3)", pass);
    script += TypedLine("saveinifile", pass);
    script += std::to_string(pass + 20) + " quit\n";
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(m_Folder.Absolute());
    EXPECT_NE(log.find("new GameSpeed is 10"), std::string::npos) << log;
    const std::string settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find("<GameSpeed>13</>"), std::string::npos) << settings.substr(0, 2000);
}

// The console hands the machine to the other camp and back to the host: the view shows the
// other camp's sight (the host's camp unseen, black), then the host's again, and no switch is
// refused on the way back.
TEST_F(GameConsoleEndToEnd, SetplayerHandsTheViewToTheOtherCampAndBackToTheHost)
{
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += std::to_string(pass++) + " screenshot host.bmp\n";
    script += TypedLine("game/setplayer(1)", pass);
    pass += 30;
    script += std::to_string(pass++) + " screenshot other.bmp\n";
    script += TypedLine("game/setplayer(0)", pass);
    pass += 30;
    script += std::to_string(pass++) + " screenshot back.bmp\n";
    script += std::to_string(pass + 5) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(m_Folder.Absolute());
    EXPECT_EQ(log.find("abgewiesen"), std::string::npos) << log;

    // The lower half of the window, below the console: its share of black pixels.
    auto unseen = [](const Picture& p) {
        size_t black = 0, all = 0;
        for (int y = p.height / 2; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x, ++all) {
                const uint8_t* c = p.At(x, y);
                black += (c[0] | c[1] | c[2]) == 0 ? 1 : 0;
            }
        return all ? double(black) / double(all) : 1.0;
    };
    const Picture host = ReadBmp(m_Folder.Absolute() / "host.bmp");
    const Picture other = ReadBmp(m_Folder.Absolute() / "other.bmp");
    const Picture back = ReadBmp(m_Folder.Absolute() / "back.bmp");
    ASSERT_TRUE(host.Ok() && other.Ok() && back.Ok());
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_CONSOLE_SHOTS", "setplayer_");
    EXPECT_GT(unseen(other), unseen(host) + 0.2) << "the other camp does not see the host's";
    EXPECT_LT(unseen(back), unseen(host) + 0.05) << "the host's sight is not back";
}

// Share of the pixels turned yellow from `b` to `c` that lie more than a few pixels away from
// any pixel changed from `a` to `b`: recoloured figures that moved between the later pictures.
static double ChangedOutside(const Picture& a, const Picture& b, const Picture& c, const int (&box)[4])
{
    constexpr int kNear = 4;
    auto changed = [](const Picture& p, const Picture& q, int x, int y) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(p.At(x, y)[i]) - int(q.At(x, y)[i])) > 24)
                return true;
        return false;
    };
    const int w = box[2] - box[0], h = box[3] - box[1];
    std::vector<uint8_t> near(size_t(w) * size_t(h), 0);
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            if (changed(a, b, x, y))
                for (int v = std::max(box[1], y - kNear); v < std::min(box[3], y + kNear + 1); ++v)
                    for (int u = std::max(box[0], x - kNear); u < std::min(box[2], x + kNear + 1); ++u)
                        near[size_t(v - box[1]) * size_t(w) + size_t(u - box[0])] = 1;
    // Only what turned into the player's yellow counts: the river's waves move between any two
    // pictures, the more the longer a loaded machine takes between them.
    const auto yellow = [](const uint8_t* px) { return px[0] > 150 && px[1] > 120 && px[2] < 60; };
    size_t moved = 0, outside = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            if (changed(b, c, x, y) && yellow(c.At(x, y))) {
                ++moved;
                outside += near[size_t(y - box[1]) * size_t(w) + size_t(x - box[0])] ? 0 : 1;
            }
    return moved ? double(outside) / double(moved) : 0.0;
}

// A level script's staging from the console: soldiers of the other player are set into the
// ford's area, stand there in a row in their blue, and take the player's yellow when the
// area's soldiers are recoloured. The game is paused, so nobody walks off between the frames.
TEST_F(GameConsoleEndToEnd, UnitsSetIntoTheFordStandThereAndTakeTheirNewColour)
{
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/pause", pass);
    script += TypedLine("game/togglefog", pass);
    script += TypedLine("game/centercameraonarea(0,\"furt\")", pass);
    auto closeAndShoot = [&](const char* picture) {
        for (const char* step : {"keydown Left Ctrl", "key F12", "keyup Left Ctrl"})
            script += std::to_string(pass++) + " " + step + "\n";
        // The console folds away over many frames.
        pass += 80;
        script += std::to_string(pass++) + " screenshot " + picture + "\n";
        script += std::to_string(pass++) + " key F12\n";
        pass += 5;
    };
    closeAndShoot("before.bmp");
    script += TypedLine("game/setunitstoarea(1,6,5101,\"furt\")", pass);
    closeAndShoot("blue.bmp");
    script += TypedLine("game/recolorhandles(5101,0,\"furt\")", pass);
    closeAndShoot("yellow.bmp");
    script += TypedLine("writelog(\"answers.txt\")", pass);
    script += std::to_string(pass + 5) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(300)), 0);

    std::ifstream in(m_Folder.Absolute() / "savegame/answers.txt");
    ASSERT_TRUE(in) << RealGameLog(m_Folder.Absolute());
    std::stringstream text;
    text << in.rdbuf();
    for (const char* answer : {"/>game/setunitstoarea(1,6,5101,\"furt\")\nok\n", "/>game/recolorhandles(5101,0,\"furt\")\nok\n"})
        EXPECT_NE(text.str().find(answer), std::string::npos) << answer << " in\n" << text.str();

    const Picture before = ReadBmp(m_Folder.Absolute() / "before.bmp");
    const Picture blue = ReadBmp(m_Folder.Absolute() / "blue.bmp");
    const Picture yellow = ReadBmp(m_Folder.Absolute() / "yellow.bmp");
    ASSERT_TRUE(before.Ok() && blue.Ok() && yellow.Ok());
    for (const char* picture : {"before.bmp", "blue.bmp", "yellow.bmp"})
        fs::copy_file(m_Folder.Absolute() / picture, fs::path(KORVANTH_BINARY_DIR) / (std::string("ford_") + picture),
                      fs::copy_options::overwrite_existing);
    // The ford lies in the middle of the view: the row of soldiers across the water.
    const int ford[4] = {before.width / 4, before.height / 3, before.width * 3 / 4, before.height * 5 / 6};
    auto yellowPixels = [&ford](const Picture& p) {
        int n = 0;
        for (int y = ford[1]; y < ford[3]; ++y)
            for (int x = ford[0]; x < ford[2]; ++x) {
                const uint8_t* c = p.At(x, y);
                n += c[0] > 150 && c[1] > 120 && c[2] < 60 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(ChangedShare(before, blue, ford), 0.005) << "the soldiers stand at the ford";
    EXPECT_LT(yellowPixels(blue), 20) << "they arrive in the other player's blue";
    EXPECT_GT(yellowPixels(yellow), 100) << "and wear the player's yellow after the recolouring";
    // Blue soldiers on blue water change less than their recolouring does, so the shares cannot
    // be compared: the recoloured pixels must lie where the soldiers appeared.
    EXPECT_LT(ChangedOutside(before, blue, yellow, ford), 0.2) << "nobody walked off";
}

// The chat window from the console: the player types a line into it and sends it with Return;
// the line comes back as the player's chat line on the screen, in the player's colour.
TEST_F(GameConsoleEndToEnd, AChatWindowOpenedFromTheConsoleSendsTheTypedLine)
{
    int pass = kGameSettled;
    auto at = [&](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart + at(pass++, "key F12");
    pass += 5;
    script += TypedLine("game/showchatwindow(1)", pass);
    script += at(pass, "keydown Left Ctrl") + at(pass + 1, "key F12") + at(pass + 2, "keyup Left Ctrl");
    pass += 73;
    for (char c : std::string("hallo"))
        script += at(pass++, std::string("key ") + c);
    script += at(pass + 5, "screenshot window.bmp");
    pass += 10;
    script += at(pass++, "key Return");
    script += at(pass++, "waitlog 30 : hallo");
    // Soon after it is sent: the line stays eight seconds, and a loaded machine's passes are slow.
    script += at(pass + 5, "screenshot line.bmp");
    script += at(pass + 7, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(m_Folder.Absolute());
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out";
    // "Chat AARRGGBB: <name>: hallo", once: the window sends the line once and empties it (the
    // level's computer player greets with a line of its own).
    std::vector<std::string> sentLines;
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        const size_t chat = l.find("Chat ");
        if (chat != std::string::npos && l.size() > chat + 14 && l.compare(l.size() - 7, 7, ": hallo") == 0)
            sentLines.push_back(l.substr(chat));
    }
    ASSERT_EQ(sentLines.size(), 1u) << log;
    const std::string line = sentLines.front();
    // Started from the command line with no name set and no profile: the level's name for the
    // player, not an empty one.
    EXPECT_EQ(line.substr(13), ": Westmark: hallo") << line;
    const Picture open = ReadBmp(m_Folder.Absolute() / "window.bmp");
    const Picture sent = ReadBmp(m_Folder.Absolute() / "line.bmp");
    ASSERT_TRUE(open.Ok() && sent.Ok());
    fs::copy_file(m_Folder.Absolute() / "line.bmp", fs::path(KORVANTH_BINARY_DIR) / "chat_line.bmp",
                  fs::copy_options::overwrite_existing);
    // The window stands in the middle of the screen while open and is gone once sent.
    EXPECT_GT(ChangedShare(open, sent, open.width * 3 / 10, open.height * 2 / 5, open.width * 7 / 10,
                           open.height / 2),
              0.3);
    const uint32_t colour = static_cast<uint32_t>(std::stoul(line.substr(5, 8), nullptr, 16));
    const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
    auto near = [](int x, int y) { return std::abs(x - y) < 40; };
    int inColour = 0;
    for (int y = sent.height / 3; y < sent.height * 3 / 4; ++y)
        for (int x = 0; x < sent.width / 2; ++x) {
            const uint8_t* c = sent.At(x, y);
            inColour += near(c[0], r) && near(c[1], g) && near(c[2], b) ? 1 : 0;
        }
    EXPECT_GT(inColour, 10) << "no letters of colour " << line.substr(5, 8);
}

// The blood cheat typed into the chat window twice: it is never a chat line, and each time it
// switches what strikes leave on living things, on and then off again.
TEST_F(GameConsoleEndToEnd, TheBloodCheatTypedAsChatSwitchesBloodOnAndOff)
{
    int pass = kGameSettled;
    auto at = [&](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart;
    auto typeIntoChat = [&](const std::string& text, const std::string& shot) {
        script += at(pass++, "key F12");
        pass += 5;
        script += TypedLine("game/showchatwindow(1)", pass);
        script += at(pass, "keydown Left Ctrl") + at(pass + 1, "key F12") + at(pass + 2, "keyup Left Ctrl");
        pass += 73;
        for (char c : text)
            script += at(pass++, std::string("key ") + c);
        script += at(pass + 5, "screenshot " + shot);
        pass += 10;
        script += at(pass++, "key Return");
    };
    typeIntoChat("rivermud", "first.bmp");
    script += at(pass++, "waitlog 60 Blutmodus an");
    typeIntoChat("rivermud", "second.bmp");
    script += at(pass++, "waitlog 60 Blutmodus aus");
    script += at(pass + 5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(m_Folder.Absolute());
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_CONSOLE_SHOTS", "blood_");
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out\n" << log;
    const size_t on = log.find("Blutmodus an");
    ASSERT_NE(on, std::string::npos) << log;
    EXPECT_NE(log.find("Blutmodus aus", on), std::string::npos) << log;
    EXPECT_EQ(log.find(": rivermud"), std::string::npos) << "the cheat was shown as chat";
    const Picture typed = ReadBmp(m_Folder.Absolute() / "first.bmp");
    ASSERT_TRUE(typed.Ok());
}

// The developer displays a level designer switches on from the console: the level script's
// state in columns at the top of the screen, and the named areas' names where they lie; then
// the game paused, with its text.
TEST_F(GameConsoleEndToEnd, TheScriptStateAndTheAreaNamesAreWrittenOverTheWorld)
{
    // The demo level with a script of its own that leaves a switch, a timer and a variable.
    WriteDemoLevelWithObjects(m_Folder.Absolute(), "");
    std::ofstream(m_Folder.Absolute() / "data" / "levels" / "multiplayer" / "riverford.abl")
        << "{\n[BESCHREIBUNG]=Zustand\n[AKTION=x137;tor:auf]\n[AKTION=x25;welle;120000:setzen]\n"
           "[AKTION=x360;gold;7:x]\n}\n";
    int pass = kGameSettled;
    auto at = [](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart + at(pass, "screenshot plain.bmp");
    pass += 2;
    script += TypedAndFolded({"game/ToogleTriggerEngine", "game/RenderAreas(1)"}, pass);
    script += at(pass++, "screenshot shown.bmp");
    // Paused from the console: the paused text across the middle of the screen.
    script += TypedAndFolded({"game/pause"}, pass);
    script += at(pass++, "screenshot paused.bmp");
    script += at(pass + 5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const Picture plain = ReadBmp(m_Folder.Absolute() / "plain.bmp");
    const Picture shown = ReadBmp(m_Folder.Absolute() / "shown.bmp");
    const Picture paused = ReadBmp(m_Folder.Absolute() / "paused.bmp");
    ASSERT_TRUE(plain.Ok() && shown.Ok() && paused.Ok()) << RealGameLog(m_Folder.Absolute());
    fs::copy_file(m_Folder.Absolute() / "paused.bmp", fs::path(KORVANTH_BINARY_DIR) / "paused_game.bmp",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(m_Folder.Absolute() / "shown.bmp", fs::path(KORVANTH_BINARY_DIR) / "developer_displays.bmp",
                  fs::copy_options::overwrite_existing);
    // White text pixels that were not white before, in a box of the picture.
    auto whiteBetween = [](const Picture& before, const Picture& after, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* c = after.At(x, y);
                const uint8_t* d = before.At(x, y);
                if (std::min({c[0], c[1], c[2]}) > 230 && std::min({d[0], d[1], d[2]}) < 200)
                    ++count;
            }
        return count;
    };
    auto newWhite = [&](int x0, int y0, int x1, int y1) { return whiteBetween(plain, shown, x0, y0, x1, y1); };
    // The script's file name at the left and its three column headings from x 300 on.
    EXPECT_GT(newWhite(0, 40, 280, 58), 20) << "the script's name";
    EXPECT_GT(newWhite(300, 40, 700, 58), 60) << "Schalter:, ActionTimer:, Variablen:";
    // The west camp's area name over the meadow of the start view, below the overlay.
    EXPECT_GT(newWhite(0, 120, plain.width, plain.height * 3 / 4), 20) << "an area's name";
    // The paused text, centred just below the middle of the screen; a little see-through, so
    // counted by how much brighter it made the world.
    int brightened = 0;
    for (int y = plain.height / 2; y < plain.height / 2 + 50; ++y)
        for (int x = plain.width / 4; x < plain.width * 3 / 4; ++x) {
            const uint8_t* c = paused.At(x, y);
            const uint8_t* d = shown.At(x, y);
            if (std::min({c[0], c[1], c[2]}) > std::min({d[0], d[1], d[2]}) + 80)
                ++brightened;
        }
    EXPECT_GT(brightened, 60) << "the paused text";
}

// The objects' own debug texts, switched on from the console: the AI's selection flags (eight
// digits) at every object and, with the attack display, each unit's attack state at its cell.
TEST_F(GameConsoleEndToEnd, TheObjectsDebugTextsAreWrittenOverThem)
{
    WriteDemoLevelWithObjects(m_Folder.Absolute(), "");
    int pass = kGameSettled;
    auto at = [](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart + at(pass, "screenshot plain.bmp");
    pass += 2;
    script += TypedAndFolded({"game/ToggleShowKISelection", "game/hm/ToggleShowAttackStatus"}, pass);
    script += at(pass++, "screenshot texts.bmp");
    script += at(pass + 5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const std::string log = RealGameLog(m_Folder.Absolute());
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out\n" << log;
    const Picture plain = ReadBmp(m_Folder.Absolute() / "plain.bmp");
    const Picture texts = ReadBmp(m_Folder.Absolute() / "texts.bmp");
    ASSERT_TRUE(plain.Ok() && texts.Ok()) << log;
    fs::copy_file(m_Folder.Absolute() / "texts.bmp", fs::path(KORVANTH_BINARY_DIR) / "object_debug_texts.bmp",
                  fs::copy_options::overwrite_existing);
    // The texts are a little see-through white: pale pixels where the world was darker, in the
    // world's part of the picture (above the toolbar).
    int pale = 0;
    for (int y = 60; y < plain.height * 3 / 4; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const uint8_t* c = texts.At(x, y);
            const uint8_t* d = plain.At(x, y);
            if (std::min({c[0], c[1], c[2]}) > 190 && std::min({d[0], d[1], d[2]}) < 150)
                ++pale;
        }
    EXPECT_GT(pale, 200) << "the objects' flags and attack states";
}

// A recorded game played back from the console: in the running game the player lists the
// levels of a game type and plays a record of the autoplay folder, and the level starts again
// as the record describes it, with the whole map shown.
TEST_F(GameConsoleEndToEnd, AutoplayStartsTheRecordedGameAndGetlevelsAnswers)
{
    {
        LevelInfo level;
        level.SetPath("data/levels/multiplayer/riverford.lvl");
        level.LevelType = LEVELTYPE_FILE;
        fs::create_directories(m_Folder.Absolute() / "savegame" / "autoplay");
        CFile out;
        ASSERT_TRUE(out.Open((m_Folder.Absolute() / "savegame" / "autoplay" / "demo.rec").string(),
                             CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        ASSERT_TRUE(MakeCommandRecordHeader(level).Write(out));
    }
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot before.bmp\n";
    script += std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("getlevels(0)", pass);
    script += TypedLine("writelog(\"answers.txt\")", pass);
    script += TypedLine("autoplay(\"demo.rec\")", pass);
    script += std::to_string(pass++) + " waitlog 180 Autoplayfile: savegame/autoplay/demo.rec\n";
    // The console folded away over the replayed game.
    script += std::to_string(pass + 30) + " keydown Left Ctrl\n" + std::to_string(pass + 31) + " key F12\n" +
              std::to_string(pass + 32) + " keyup Left Ctrl\n";
    pass += 120;
    script += std::to_string(pass) + " screenshot playback.bmp\n" + std::to_string(pass + 5) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const std::string log = RealGameLog(m_Folder.Absolute());
    std::ifstream in(m_Folder.Absolute() / "savegame/answers.txt");
    const std::string answers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(answers.find("/>getlevels(0)\nOk\n"), std::string::npos) << answers;
    EXPECT_NE(log.find("Autoplayfile: savegame/autoplay/demo.rec"), std::string::npos) << log;
    EXPECT_EQ(log.find("Recordfile"), std::string::npos) << log;
    // The level started twice: at the program's start and, after the record was named, for the
    // replay.
    const std::string started = "Versuche, LevelScript data/levels/multiplayer/riverford";
    const size_t named = log.find("Autoplayfile: ");
    EXPECT_NE(log.find(started), std::string::npos);
    EXPECT_NE(log.find(started, named), std::string::npos) << log;
    constexpr int kWidthShown = 800;
    const Picture before = ReadBmp(m_Folder.Absolute() / "before.bmp");
    const Picture playback = ReadBmp(m_Folder.Absolute() / "playback.bmp");
    ASSERT_TRUE(before.Ok() && playback.Ok());
    // The land the start view left unseen (black above the meadow) lies open in the replay.
    EXPECT_GT(ChangedShare(before, playback, 0, 160, kWidthShown, 235), 0.5);
}

// The height map's debug view switched on from the console: every map cell a box at the height
// the objects and the ground give it, bright green on top and dark green at the sides.
TEST_F(GameConsoleEndToEnd, TheHeightMapViewDrawsTheCellsAsGreenBoxes)
{
    int pass = kGameSettled;
    auto at = [](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart + at(pass, "screenshot plain.bmp");
    pass += 2;
    script += TypedAndFolded({"game/ShowHeightmap(1)"}, pass);
    script += at(pass++, "screenshot heights.bmp");
    script += at(pass + 5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const Picture plain = ReadBmp(m_Folder.Absolute() / "plain.bmp");
    const Picture heights = ReadBmp(m_Folder.Absolute() / "heights.bmp");
    ASSERT_TRUE(plain.Ok() && heights.Ok()) << RealGameLog(m_Folder.Absolute());
    fs::copy_file(m_Folder.Absolute() / "heights.bmp", fs::path(KORVANTH_BINARY_DIR) / "height_map_view.bmp",
                  fs::copy_options::overwrite_existing);
    // Green as the boxes are drawn (lit or not, the red and blue stay near 0) in the world's
    // part of the picture, above the toolbar panel.
    auto green = [](const Picture& p, int minGreen) {
        int count = 0;
        for (int y = 40; y < p.height * 3 / 4; ++y)
            for (int x = 200; x < p.width; ++x) {
                const uint8_t* c = p.At(x, y);
                if (c[1] >= minGreen && c[0] < 40 && c[2] < 40)
                    ++count;
            }
        return count;
    };
    EXPECT_LT(green(plain, 100), 200) << "no such green before";
    EXPECT_GT(green(heights, 200), 20000) << "the boxes' tops";
    EXPECT_GT(green(heights, 100) - green(heights, 200), 500) << "their darker sides";
}

// A scene of a single-player level hides the drawn pointer until it ends.
TEST(GameConsoleEndToEndPointer, ACinemaSceneHidesThePointerUntilItEnds)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("game_console_pointer");
    LinkDemoData(folder.Absolute());
    // The game draws the pointer itself (the system cursor is in no screenshot).
    std::ofstream(folder.Absolute() / "Engine.ini")
        << "<InitFile><HardwareCursor>0</><ScreenFormat>1</><ScreenXSize>800</><ScreenYSize>600</></>";
    int pass = kGameSettled;
    auto at = [](int p, const std::string& what) { return std::to_string(p) + " " + what + "\n"; };
    std::string script = kWaitForLevelStart + at(pass, "mousemove 700 300");
    pass += 2;
    script += at(pass++, "screenshot before.bmp");
    script += TypedAndFolded({"game/cinemascope(1)"}, pass);
    script += at(pass++, "screenshot scene.bmp");
    script += TypedAndFolded({"game/cinemascope(0)"}, pass);
    script += at(pass++, "screenshot after.bmp");
    script += at(pass + 5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture scene = ReadBmp(folder.Absolute() / "scene.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "after.bmp");
    ASSERT_TRUE(before.Ok() && scene.Ok() && after.Ok()) << RealGameLog(folder.Absolute());
    fs::copy_file(folder.Absolute() / "scene.bmp", fs::path(KORVANTH_BINARY_DIR) / "cinema_pointer.bmp",
                  fs::copy_options::overwrite_existing);
    // The standard pointer is white, with its point at the mouse.
    auto white = [](const Picture& p) {
        int n = 0;
        for (int y = 300; y < 340; ++y)
            for (int x = 700; x < 740; ++x) {
                const uint8_t* c = p.At(x, y);
                n += std::min({c[0], c[1], c[2]}) >= 220 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(white(before), 100) << "the pointer before the scene";
    EXPECT_LT(white(scene), 20) << "no pointer in the scene";
    EXPECT_GT(white(after), 100) << "the pointer after it";
}
