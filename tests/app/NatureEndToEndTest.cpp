// The real program on the demo level: the level's rocks, boulders, reeds and pebbles and each
// camp's gold mine stand as objects of the world. A savegame taken once the level runs names
// every one of them with its own record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace nature_e2e {

// Windowed: a full-screen game pauses when another window takes the focus.
constexpr const char* kWindowedIni = "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";
constexpr int32_t kGoldMine = 5207;

// The objects of the savegame text, each from its GUID to the next object's.
std::vector<std::string> SavedObjects(const std::string& text, int32_t guid)
{
    std::vector<std::string> objects;
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t next = text.find("<m_GUID>", at + key.size());
        objects.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    }
    return objects;
}

TEST(NatureEndToEnd, TheLevelsRocksReedsAndGoldMinesStandInTheRunningGame)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("naturee2e");
    LinkDemoData(folder.Absolute());
    fs::create_directories(folder.Absolute() / "savegame");
    std::ofstream(folder.Absolute() / "Engine.ini") << kWindowedIni;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot start.bmp");
    steps.After(1, "key F12");
    steps.Typed(6, "serialize(\"nature.sav\",1)");
    steps.After(5, "key F12");
    steps.After(5, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(300)), 0);
    const std::string log = RealGameLog(folder.Absolute());

    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "nature.sav").string(), saved)) << log;
    // The decorations the level places, as many as it names, each with a decoration's record.
    const std::map<int32_t, size_t> decorations = {{5601, 3}, {5602, 3}, {5603, 5}, {5604, 2}};
    for (const auto& [guid, count] : decorations) {
        SCOPED_TRACE(guid);
        const std::vector<std::string> objects = SavedObjects(saved, guid);
        EXPECT_EQ(objects.size(), count);
        for (const std::string& object : objects) {
            EXPECT_NE(object.find("m_NaturSize"), std::string::npos) << "a decoration's own record";
            EXPECT_NE(object.find("<m_ObjectBlockPath>"), std::string::npos);
        }
    }
    // One gold mine for each camp.
    const std::vector<std::string> mines = SavedObjects(saved, kGoldMine);
    ASSERT_EQ(mines.size(), 2u);
    EXPECT_NE(mines[0].find("<m_ColorID>0</>"), std::string::npos);
    EXPECT_NE(mines[1].find("<m_ColorID>1</>"), std::string::npos);
}

} // namespace nature_e2e
