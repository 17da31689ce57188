// The real program on a copy of the demo level with a wall beside the west camp. The level is
// saved, its wall pieces are struck down to a twentieth of their hit points in the saved text, and
// the loaded game runs on (held Tab): the wall mends itself. The hit points are read from the
// game's own value lines in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace regeneration_e2e {

constexpr int kWallPiece = 5204;
constexpr int kWallHitPoints = 600;
// A twentieth, saved as a share of 100000.
constexpr int kStruckShare = 5000;
constexpr int kStruckTo = kWallHitPoints * kStruckShare / 100000;
constexpr int kWallZ = 54, kWallFrom = 19, kWallTo = 25;
constexpr int kCellSize = 128;
// The wall in the start view (800 x 600), above the toolbar panel.
constexpr int kWallBox[4] = {595, 300, 730, 496};

std::string WallObjects()
{
    std::string objects;
    for (int x = kWallFrom; x <= kWallTo; ++x)
        objects += LevelObject(kWallPiece, x * kCellSize + kCellSize / 2, kWallZ * kCellSize + kCellSize / 2, 0, 0);
    return objects;
}

// The saved text with every wall piece at kStruckShare of its hit points (the second of the
// object's values); how many were struck.
int StrikeWallPieces(std::string& text)
{
    const std::string full = "<m_Cur><fixedsize>26</><i0000>0</><i0001>100000</>";
    const std::string struck = "<m_Cur><fixedsize>26</><i0000>0</><i0001>" + std::to_string(kStruckShare) + "</>";
    int count = 0;
    for (size_t at = text.find("<m_GUID>" + std::to_string(kWallPiece) + "</>"); at != std::string::npos;
         at = text.find("<m_GUID>" + std::to_string(kWallPiece) + "</>", at + 1)) {
        const size_t values = text.find(full, at);
        if (values == std::string::npos)
            break;
        text.replace(values, full.size(), struck);
        ++count;
    }
    return count;
}

// Every "Hitpoints(14): current von 600" value line of the log from 'from' on: current values.
std::vector<long> WallHitPointLines(const std::string& log, size_t from)
{
    const std::string key = "Hitpoints(14): ";
    std::vector<long> values;
    for (size_t at = log.find(key, from); at != std::string::npos; at = log.find(key, at + 1)) {
        char* end = nullptr;
        const long current = std::strtol(log.c_str() + at + key.size(), &end, 10);
        if (std::string(end).rfind(" von " + std::to_string(kWallHitPoints), 0) == 0)
            values.push_back(current);
    }
    return values;
}

TEST(RegenerationEndToEnd, AStruckWallMendsItselfWhileTheGameRuns)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("regeneratione2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, WallObjects());
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});

    // The level as it starts, saved from the console.
    StepScript save;
    save.After(0, "waitlog 180 Versuche, LevelScript");
    save.After(20, "key F12");
    save.Typed(1, "serialize(\"wall.sav\",1)");
    save.After(30, "quit");
    ASSERT_EQ(RunRealGameScript(dir, save.Text(), run, std::chrono::seconds(300)), 0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "wall.sav").string(), text)) << RealGameLog(dir);
    ASSERT_EQ(StrikeWallPieces(text), kWallTo - kWallFrom + 1);
    {
        std::ofstream out(dir / "savegame" / "struck.sav", std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out));
    }
    // The second run's log is the one read below.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());

    StepScript steps;
    // The console opens with F12 and closes with Ctrl+F12, so that the shots show the wall
    // piece's hit points in its info frame.
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(20, "key F12");
    steps.Typed(1, "serialize(\"struck.sav\",0)");
    steps.After(2, "keydown Left Ctrl");
    steps.After(1, "key F12");
    steps.After(1, "keyup Left Ctrl");
    steps.After(40, "screenshot loaded.bmp");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kWallPiece) + ")");
    steps.Console("game/hm/PrintValues");
    steps.After(1, "waitlog 60 Hitpoints(14):");
    steps.After(10, "screenshot struck.bmp");
    steps.After(1, "keydown Tab");
    steps.After(300, "keyup Tab");
    steps.Console("game/hm/PrintValues");
    steps.After(1, "waitlog 60 Hitpoints(14):");
    steps.After(10, "screenshot mended.bmp");
    steps.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);

    // KORVANTH_REGENERATION_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_REGENERATION_SHOTS", "regeneration_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    const std::vector<long> values = WallHitPointLines(log, 0);
    ASSERT_EQ(values.size(), 2u) << "one value line of a wall piece before and one after the wait";
    // The loaded game ran a few seconds before the first line (more on a slow build): mending,
    // far from whole.
    EXPECT_GE(values[0], kStruckTo);
    EXPECT_LT(values[0], kWallHitPoints * 3 / 4);
    EXPECT_GT(values[1], values[0] + 100) << "the wall piece mended itself while the game ran";
    EXPECT_LE(values[1], kWallHitPoints);
    EXPECT_TRUE(ReadBmp(dir / "loaded.bmp").Ok());
    // The struck wall shows its damage, the mended one stands whole again.
    const Picture struck = ReadBmp(dir / "struck.bmp");
    const Picture mended = ReadBmp(dir / "mended.bmp");
    ASSERT_TRUE(struck.Ok() && mended.Ok());
    EXPECT_GT(ChangedShare(struck, mended, kWallBox), 0.1) << "the wall looks whole again";
}

}  // namespace regeneration_e2e
