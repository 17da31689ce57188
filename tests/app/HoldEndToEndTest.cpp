// Holding ground in the real program: the demo level started alone holds the player's soldiers
// in place. Enemies put a cell from them are struck down; an enemy troop in sight but out of
// reach draws nobody away. A savegame taken at the end shows where everybody stands.
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int kBattleSoldier = 5101;
}  // namespace

namespace {
// The saved objects of a type and player colour that are alive: each from its GUID to the next
// object's.
std::vector<std::string> SavedLiving(const std::string& text, int guid, int colour)
{
    std::vector<std::string> objects;
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t next = text.find("<m_GUID>", at + key.size());
        std::string object = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (object.find("<m_ColorID>" + std::to_string(colour) + "</>") != std::string::npos && SavedAlive(object))
            objects.push_back(std::move(object));
    }
    return objects;
}

// The saved map position (cells) of an object's text.
bool SavedCell(const std::string& object, double& x, double& z)
{
    const size_t pos = object.find("<m_Pos>");
    if (pos == std::string::npos)
        return false;
    const size_t ax = object.find("<m_x>", pos), az = object.find("<m_z>", pos);
    if (ax == std::string::npos || az == std::string::npos)
        return false;
    x = std::atoi(object.c_str() + ax + 5) / 4096.0;
    z = std::atoi(object.c_str() + az + 5) / 4096.0;
    return true;
}
}  // namespace

// A single-player start holds the player's soldiers: enemies a cell from them are struck down
// where they stand, and a second enemy troop in sight but out of reach draws nobody away.
TEST(HoldEndToEnd, HeldSoldiersStayAndStrikeWhatComesIntoReach)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder scratch("hold_real");
    const fs::path folder = scratch.Absolute();
    LinkDemoData(folder);
    fs::create_directories(folder / "savegame");
    std::string fighters;
    for (int z = 8128; z <= 8384; z += 128) {
        fighters += LevelObject(kBattleSoldier, 3520, z, 270, 1);
        fighters += LevelObject(kBattleSoldier, 4544, z, 270, 1);
    }
    WriteDemoLevelWithObjects(folder, fighters);
    scratch.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(40, "keydown Tab");
    // A quick machine runs many passes in a second of game time: the first enemy's fall is
    // waited for in the log, then the fight goes on a while.
    steps.After(1, "waitlog 300 Accounting Event for 1: 6 ");
    steps.After(600, "keyup Tab");
    steps.After(1, "screenshot held.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"held.sav\",1)");
    steps.After(5, "quit");
    const std::string script = steps.Text();
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder, script, run, std::chrono::seconds(900)), 0) << RealGameLog(folder);
    KeepShotsForALook(folder, "KORVANTH_HOLD_SHOTS");
    const std::string log = RealGameLog(folder);

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((folder / "savegame" / "held.sav").string(), text)) << log;
    // The player's soldiers stood at cells 25.5 and 26.5, rows 62.5 to 66.5.
    const std::vector<std::string> own = SavedLiving(text, kBattleSoldier, 0);
    ASSERT_FALSE(own.empty()) << "the player's soldiers all fell";
    for (const std::string& soldier : own) {
        double x = 0, z = 0;
        ASSERT_TRUE(SavedCell(soldier, x, z));
        EXPECT_GT(x, 23.0);
        EXPECT_LT(x, 29.0) << "a held soldier went after the troop out of reach";
        EXPECT_GT(z, 60.0);
        EXPECT_LT(z, 69.0);
    }
    // Enemies that came into reach fell: the log names each enemy soldier lost. (Counting the
    // living enemies by place shows little: in a quick run more enemy soldiers than were placed
    // stood near the line at the end.)
    const std::string lost = "Accounting Event for 1: 6 ";
    size_t fallen = 0;
    for (size_t at = log.find(lost); at != std::string::npos; at = log.find(lost, at + 1)) {
        int32_t points = 0, guid = 0;
        fallen += std::sscanf(log.c_str() + at + lost.size(), "%d %d", &points, &guid) == 2 && guid == kBattleSoldier ? 1 : 0;
    }
    EXPECT_GE(fallen, 1u) << "the held soldiers struck nobody in reach";
}
