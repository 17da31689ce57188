// A skirmish on a random map as the real program records it (AUTORECORD) and saves it from the
// console. The savegame and the record carry the map's description, not its files: with the
// generated files gone, the program loads the savegame on the same map made again, and
// korvanth-simrun plays the record back on it to the savegame's step, to the same world.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RandomMapMenuClicks.h"
#include "SavedElements.h"
#include "SavedObjects.h"
#include "game/GameEngine.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/SimRunTool.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace random_map_replay_e2e {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;
constexpr const char* kSeedText = "44";

// The generated level named in the log ("savegame/zufallskarte_<hash>.lvl"), empty when none.
std::string GeneratedLevel(const std::string& log, size_t from = 0)
{
    const std::string marker = "Zufallskarte erzeugt: ";
    const size_t at = log.find(marker, from);
    if (at == std::string::npos)
        return {};
    return log.substr(at + marker.size(), std::string("savegame/zufallskarte_0123456789abcdef.lvl").size());
}

// Shares of grass-like pixels in the middle of the view.
double GreenShare(const Picture& shot)
{
    size_t green = 0, all = 0;
    for (int y = shot.height / 6; y < shot.height * 4 / 6; ++y)
        for (int x = shot.width / 8; x < shot.width * 7 / 8; ++x, ++all) {
            const uint8_t* p = shot.At(x, y);
            green += p[1] > p[0] + 10 && p[1] > p[2] + 10 ? 1 : 0;
        }
    return all ? double(green) / double(all) : 0.0;
}

} // namespace random_map_replay_e2e

TEST(RandomMapReplayEndToEnd, ASavedAndARecordedRandomMapGameComeBackOnTheSameMap)
{
    using namespace random_map_replay_e2e;
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("random_map_replay");
    LinkDemoData(folder.Absolute());
    fs::create_directories(folder.Absolute() / "savegame");
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " +
                                   std::to_string(kWidth) + "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    MenuInputScript s(kWidth, kHeight);
    ChooseRandomMapAgainstTheComputer(s, kStartPage, "RUTH", 0, kSeedText, kWidth, kHeight);
    int p = kStartPage + 340;
    s.At(p, "waitlog 240 Starte Multiplayer KI");
    s.At(p += 300, "key F12");
    int typed = p + 6;
    std::string script = s.Text() + TypedLine("serialize(\"mid.sav\",1)", typed);
    p = typed + 5;
    script += std::to_string(p) + " key F12\n" + std::to_string(p + 120) + " quit\n";
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, Undrawn({{}, p + 400, {{"KORVANTH_AUDIO", "null"}}}),
                                std::chrono::seconds(600)),
              0);
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;
    const std::string level = GeneratedLevel(log);
    ASSERT_FALSE(level.empty()) << log;

    std::string game;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "mid.sav").string(), game)) << log;
    const std::string elapsed = SavedElement(game, "m_TimeElapsed");
    ASSERT_FALSE(elapsed.empty());
    const int step = std::atoi(elapsed.c_str() + std::string("<m_TimeElapsed>").size()) / GAME_STEP_MS;
    ASSERT_GT(step, 100);
    // Each player's start marker gave it the skirmish's start objects: the keep, the house beside it.
    for (int player = 0; player < 2; ++player) {
        EXPECT_FALSE(SavedObjectOf(game, 5202, player).empty()) << "keep of player " << player;
        EXPECT_FALSE(SavedObjectOf(game, 5201, player).empty()) << "house of player " << player;
    }
    // The second run records a game of its own.
    fs::rename(folder.Absolute() / "autoplay.rec", folder.Absolute() / "randommap.rec");
    // Nothing of the map's files is left: what comes back is made from the description alone.
    for (const auto& entry : fs::directory_iterator(folder.Absolute() / "savegame"))
        if (entry.path().filename().string().rfind("zufallskarte_", 0) == 0)
            fs::remove(entry.path());

    // The program loads the savegame over the demo level and shows the map's green valley.
    std::string load = kWaitForLevelStart + "2 key F12\n";
    int loadTyped = 8;
    load += TypedLine("serialize(\"mid.sav\",0)", loadTyped);
    load += std::to_string(loadTyped + 2) + " waitlog 240 Gesamt Ladezeit\n";
    load += std::to_string(loadTyped + 4) + " key F12\n";
    load += std::to_string(loadTyped + 60) + " screenshot loaded.bmp\n" + std::to_string(loadTyped + 62) + " quit\n";
    // The second run's log is the only one then.
    for (const auto& entry : fs::directory_iterator(folder.Absolute()))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), load,
                                OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit,
                                                      {{"KORVANTH_AUDIO", "null"}}}),
                                std::chrono::seconds(600)),
              0);
    const std::string loadLog = RealGameLog(folder.Absolute());
    EXPECT_NE(loadLog.find("Seed f\xC3\xBCr RandomMap: " + std::to_string('4' * 1 + '4' * 2)), std::string::npos)
        << loadLog;
    EXPECT_EQ(GeneratedLevel(loadLog), level) << "the same map, by its hash";
    EXPECT_NE(loadLog.find("Gesamt Ladezeit"), std::string::npos) << loadLog;
    const Picture loaded = ReadBmp(folder.Absolute() / "loaded.bmp");
    ASSERT_TRUE(loaded.Ok()) << loadLog;
    KeepShotsForALook(folder.Absolute(), "KORVANTH_KEEP_SHOTS", "randommap_loaded_");
    EXPECT_GT(GreenShare(loaded), 0.2);

    // The tool plays the record back from its header alone and saves at the game's step.
    const std::string command = "cd '" + folder.Absolute().string() + "' && '" + SimRunTool() +
                                "' --record randommap.rec --steps " + std::to_string(step) + " --save-at " +
                                std::to_string(step) + " savegame/replay.sav --log-stderr > tool.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.Read("tool.txt");
    const std::string tool = folder.Read("tool.txt");
    EXPECT_EQ(tool.find("Aufzeichnung"), std::string::npos) << "a checksum mark went astray\n" << tool;
    EXPECT_NE(tool.find(level), std::string::npos) << tool;
    std::string replay;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "replay.sav").string(), replay)) << tool;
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
