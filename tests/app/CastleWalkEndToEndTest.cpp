// The real program on the castle level: the west's pikeman, north of the west's standing wall,
// is sent to a place south of it that the straight way reaches through a wall piece. Savegames
// taken every second of its walk never find it on a wall piece's cells (the gate's may be
// passed), and the last finds it at its goal: it walked round the wall, not through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace castle_walk_e2e {

constexpr int kRunUntilQuit = 1000000;
constexpr GUID kPikeman = 5104;
constexpr int kSaves = 30;
// The west wall: castle row 1 of the lot from map column 30, z 45..47; its gate in columns 36..38.
constexpr int kWallLeft = 30, kWallRight = 47, kWallTop = 45, kWallBottom = 47;
constexpr int kGateLeft = 36, kGateRight = 38;
// The goal area "mauerziel".
constexpr int kGoal[4] = {33, 39, 35, 41};

struct Cell {
    int x = -1;
    int z = -1;
};

// The map cell of the saved pikeman of the west, (-1, -1) when there is none.
Cell PikemanCell(const std::string& save)
{
    const std::string object = SavedObjectOf(save, kPikeman, 0);
    const size_t at = object.find("<m_RasterPos>");
    if (at == std::string::npos)
        return {};
    static const std::regex number("-?[0-9]+");
    std::vector<int> values;
    const std::string rest = object.substr(at + 13, 80);
    for (std::sregex_iterator it(rest.begin(), rest.end(), number), end; it != end && values.size() < 2; ++it)
        values.push_back(std::stoi(it->str()));
    return values.size() == 2 ? Cell{values[0], values[1]} : Cell{};
}

TEST(CastleWalkEndToEnd, APikemanSentPastTheWallWalksRoundItToItsGoal)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castlewalk");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/moveUnit(\"mauergaenger\",\"mauerziel\",\"mauerziel\")");
    for (int i = 0; i < kSaves; ++i) {
        steps.After(50, "mousemove 700 100");
        steps.Console("serialize(\"walk" + std::to_string(i) + ".sav\",1)");
    }
    steps.After(1, "waitfile 60 savegame/walk" + std::to_string(kSaves - 1) + ".sav");
    steps.After(5, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/burgtal"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    const std::string log = RealGameLog(dir);
    ASSERT_EQ(exit, 0) << log;

    // A console line a loaded machine drops now and then costs one sample, not the test.
    std::vector<Cell> walk;
    int lastSave = -1;
    for (int i = 0; i < kSaves; ++i) {
        std::string save;
        if (!CGameSavegame::ReadText((dir / "savegame" / ("walk" + std::to_string(i) + ".sav")).string(), save))
            continue;
        const Cell c = PikemanCell(save);
        ASSERT_GE(c.x, 0) << "savegame " << i << " holds the pikeman";
        walk.push_back(c);
        lastSave = i;
    }
    ASSERT_GE(walk.size(), size_t(kSaves * 2 / 3)) << log;
    EXPECT_GE(lastSave, kSaves - 5) << "a sample at the walk's end";
    ASSERT_GE(walk.front().z, kWallBottom + 2) << "it starts north of the wall";
    for (size_t i = 0; i < walk.size(); ++i) {
        const Cell c = walk[i];
        const bool onWall = c.x >= kWallLeft && c.x <= kWallRight && c.z >= kWallTop && c.z <= kWallBottom &&
                            !(c.x >= kGateLeft && c.x <= kGateRight);
        EXPECT_FALSE(onWall) << "savegame " << i << ": on a wall piece at " << c.x << "/" << c.z;
    }
    // It crossed the wall's rows, beside the wall or through its gate.
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [](const Cell& c) { return c.z >= kWallTop && c.z <= kWallBottom; }));
    const Cell last = walk.back();
    EXPECT_TRUE(last.x >= kGoal[0] - 1 && last.x <= kGoal[2] + 1 && last.z >= kGoal[1] - 1 && last.z <= kGoal[3] + 1)
        << "at its goal south of the wall, not at " << last.x << "/" << last.z;
}

} // namespace castle_walk_e2e
