// The real program on the demo level with a smith of the west player amid three workers of the
// east, away from both camps: the player selects the smith and has it sweep with its toolbar
// button; the savegame shows each of the three struck once, for 60 % of its hit points, and the
// east's other workers untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace smith_sweep_e2e {

constexpr int kSmithGuid = 5123;
// Workers: they neither fight back nor heal each other.
constexpr int kVictimGuid = 5102;
constexpr int kSmithX = 3392, kSmithZ = 6208;
// A cell and a half around it.
constexpr int kVictims[][2] = {{3584, 6208}, {3296, 6374}, {3296, 6042}};
// The smith's first command button in the toolbar: the sweep.
constexpr const char* kSweepButton = "246 515";
constexpr long kFull = 100000;

// The hit-point fill (of 100000) of every saved object of that type and colour.
std::vector<long> SavedFills(const std::string& saved, int guid, int colour)
{
    std::vector<long> fills;
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    for (size_t at = saved.find(key); at != std::string::npos; at = saved.find(key, at + 1)) {
        const size_t next = saved.find("<m_GUID>", at + key.size());
        const std::string object = saved.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (object.find("<m_ColorID>" + std::to_string(colour) + "</>") == std::string::npos)
            continue;
        // The current fills, by value slot: slot 1 holds the hit points.
        const size_t cur = object.find("<m_Cur>");
        const size_t slot = cur == std::string::npos ? cur : object.find("<i0001>", cur);
        if (slot != std::string::npos)
            fills.push_back(std::strtol(object.c_str() + slot + 7, nullptr, 10));
    }
    return fills;
}

TEST(SmithSweepEndToEnd, TheSmithsSweepStrikesEachEnemyAroundOnce)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("smithsweepe2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::string objects = LevelObject(kSmithGuid, kSmithX, kSmithZ, 0, 0);
    for (const auto& v : kVictims)
        objects += LevelObject(kVictimGuid, v[0], v[1], 0, 1);
    WriteDemoLevelWithObjects(dir, objects);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    steps.After(10, "screenshot selected.bmp");
    steps.After(1, std::string("mousemove ") + kSweepButton);
    steps.After(1, std::string("click left ") + kSweepButton);
    // The sweep lasts 36 frames of its clip; the savegame follows well after.
    steps.After(80, "screenshot after.bmp");
    steps.Console("serialize(\"sweep.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_SMITH_SWEEP_SHOTS", "smithsweep_");
    const std::string log = RealGameLog(dir);
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "sweep.sav").string(), saved)) << log;
    const std::vector<long> fills = SavedFills(saved, kVictimGuid, 1);
    ASSERT_GT(fills.size(), std::size(kVictims)) << log;
    size_t struck = 0;
    for (long fill : fills) {
        if (fill == kFull)
            continue;
        ++struck;
        EXPECT_EQ(fill, kFull * 40 / 100) << "struck once for 60 %";
    }
    EXPECT_EQ(struck, std::size(kVictims)) << "the three beside the smith, no other";
    const std::string smith = SavedObjectOf(saved, kSmithGuid, 0);
    EXPECT_EQ(SavedInt(smith, "m_IsTurnAround"), 0) << "the sweep ended";
}

} // namespace smith_sweep_e2e
