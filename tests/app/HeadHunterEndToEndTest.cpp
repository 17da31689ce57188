// The real program on the demo level with a headquarters of the west away from both camps and
// one of the east's woodcutters beside it: the player selects the headquarters, presses its
// head-hunter button, the east's colour and the woodcutters; the headquarters takes the price
// in silver and sends out a head hunter, who walks to that woodcutter, kills it and is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSavegame.h"
#include "SavedObjects.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace head_hunter_e2e {

constexpr int kHeadquartersGuid = 1500;
constexpr int kHunterGuid = 4100;
constexpr int kWoodcutterGuid = 5102;
constexpr int kHeadquartersX = 3488, kHeadquartersZ = 6208;
constexpr int kVictimX = 4128, kVictimZ = 6208;
// The demo's price of the head hunter (value 12 of its level defaults), paid in ore, the silver.
constexpr long kPrice = 80;
constexpr int kSilver = 3;
constexpr long kFixedOne = 4096;
// The first command button: the head hunter, then the first player offered, then his first type.
constexpr const char* kFirstButton = "246 515";

// Player 0's stock of a resource in a savegame text, -1 when it cannot be read.
long SavedStock(const std::string& saved, int resource)
{
    const size_t player = saved.find("<m_PlayerID>0</>");
    const size_t resources = player == std::string::npos ? player : saved.find("<m_Resource>", player);
    if (resources == std::string::npos)
        return -1;
    char key[16];
    std::snprintf(key, sizeof key, "<i%04d>", resource);
    const size_t item = saved.find(key, resources);
    return item == std::string::npos ? -1 : std::strtol(saved.c_str() + item + 7, nullptr, 10) / kFixedOne;
}

// The colour of the first saved object of a type, -1 without one.
int SavedColour(const std::string& saved, int guid)
{
    const size_t at = saved.find("<m_GUID>" + std::to_string(guid) + "</>");
    const size_t colour = at == std::string::npos ? at : saved.find("<m_ColorID>", at);
    return colour == std::string::npos ? -1 : std::atoi(saved.c_str() + colour + 11);
}

// How many of a type a player's side has killed: the list's map of "m_BODYCounter".
int SavedBodyCount(const std::string& saved, int list, int guid)
{
    const size_t counters = saved.find("<m_BODYCounter>");
    char key[16];
    std::snprintf(key, sizeof key, "<i%04d>", list);
    const size_t from = counters == std::string::npos ? counters : saved.find(key, counters);
    if (from == std::string::npos)
        return -1;
    std::snprintf(key, sizeof key, "<i%04d>", list + 1);
    const size_t to = saved.find(key, from);
    const std::string map = saved.substr(from, to == std::string::npos ? std::string::npos : to - from);
    for (size_t k = map.find("<k"); k != std::string::npos; k = map.find("<k", k + 1)) {
        const size_t value = map.find('>', k) + 1;
        if (std::atoi(map.c_str() + value) == guid) {
            const size_t v = map.find("<v", value);
            return v == std::string::npos ? -1 : std::atoi(map.c_str() + map.find('>', v) + 1);
        }
    }
    return 0;
}

TEST(HeadHunterEndToEnd, AHiredHeadHunterKillsTheChosenTypeAndLeaves)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("headhuntere2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kHeadquartersGuid, kHeadquartersX, kHeadquartersZ, 0, 0) +
                                       LevelObject(kWoodcutterGuid, kVictimX, kVictimZ, 0, 1));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("serialize(\"before.sav\",1)");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kHeadquartersGuid) + ")");
    steps.After(20, "screenshot headquarters.bmp");
    for (const char* shot : {"players.bmp", "types.bmp", "hired.bmp"}) {
        steps.After(1, std::string("mousemove ") + kFirstButton);
        steps.After(1, std::string("click left ") + kFirstButton);
        steps.After(10, std::string("screenshot ") + shot);
    }
    steps.Console("serialize(\"hired.sav\",1)");
    // He finds the woodcutter wherever it went (it may walk off to work), kills it and says so.
    steps.After(1, "waitlog 1200 Text 10011 gezeigt");
    steps.Console("serialize(\"success.sav\",1)");
    // Then he walks into the nearest building and is gone.
    steps.After(1, "waitlog 600 Kopfjaeger verschwindet");
    steps.After(10, "screenshot done.bmp");
    steps.Console("serialize(\"done.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_HEADHUNTER_SHOTS", "headhunter_");
    const std::string log = RealGameLog(dir);
    std::string before, hired, success, done;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "before.sav").string(), before)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "hired.sav").string(), hired)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "success.sav").string(), success)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "done.sav").string(), done)) << log;
    const std::string hunter = SavedObjectOf(hired, kHunterGuid, SavedColour(hired, kHunterGuid));
    ASSERT_FALSE(hunter.empty()) << "the headquarters sent a head hunter out\n" << log;
    EXPECT_EQ(SavedInt(hunter, "m_TargetGUID"), kWoodcutterGuid);
    EXPECT_EQ(SavedInt(hunter, "m_TargetPlayerID"), 1) << "the east";
    EXPECT_EQ(SavedInt(hunter, "m_CustomerHL"), 0) << "hired by the west";
    EXPECT_EQ(SavedStock(before, kSilver) - SavedStock(hired, kSilver), kPrice) << "the price in silver";
    EXPECT_EQ(SavedBodyCount(before, 0, kWoodcutterGuid), 0);
    EXPECT_GE(SavedBodyCount(success, 0, kWoodcutterGuid), 1) << "the kill counts for the customer";
    EXPECT_EQ(done.find("<m_GUID>4100</>"), std::string::npos) << "the head hunter has left";
    EXPECT_TRUE(fs::exists(dir / "done.bmp"));
    // The hire names the employer by his colour and the hunter by his type; so does the success.
    EXPECT_NE(log.find("Text 10010 gezeigt: Gelb hat einen Kopfj"), std::string::npos) << log;
    EXPECT_NE(log.find("Text 10011 gezeigt: Der Kopfj"), std::string::npos) << log;
}

TEST(HeadHunterEndToEnd, TheCastleLevelsHeadquartersHiresAHunterAgainstTheEast)
{
    // The shipped castle level as it stands: the west's headquarters beside its camp hires a
    // head hunter against the east's first type, and the game says who hired whom.
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("headhunterburgtal");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("serialize(\"before.sav\",1)");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kHeadquartersGuid) + ")");
    steps.After(20, "screenshot headquarters.bmp");
    for (const char* shot : {"players.bmp", "types.bmp", "hired.bmp"}) {
        steps.After(1, std::string("mousemove ") + kFirstButton);
        steps.After(1, std::string("click left ") + kFirstButton);
        steps.After(10, std::string("screenshot ") + shot);
    }
    steps.After(1, "waitlog 60 Text 10010 gezeigt");
    steps.Console("serialize(\"hired.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_HEADHUNTER_SHOTS", "burgtal_");
    const std::string log = RealGameLog(dir);
    std::string before, hired;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "before.sav").string(), before)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "hired.sav").string(), hired)) << log;
    EXPECT_FALSE(SavedObjectOf(before, kHeadquartersGuid, 0).empty()) << "the level's own headquarters";
    EXPECT_FALSE(SavedObjectOf(before, 5532, 0).empty()) << "and the west's medicine man";
    const std::string hunter = SavedObjectOf(hired, kHunterGuid, SavedColour(hired, kHunterGuid));
    ASSERT_FALSE(hunter.empty()) << "the headquarters sent a head hunter out\n" << log;
    EXPECT_EQ(SavedInt(hunter, "m_TargetPlayerID"), 1) << "the east";
    EXPECT_EQ(SavedInt(hunter, "m_CustomerHL"), 0) << "hired by the west";
    EXPECT_GT(SavedInt(hunter, "m_TargetGUID"), 0);
    EXPECT_EQ(SavedStock(before, kSilver) - SavedStock(hired, kSilver), kPrice) << "the price in silver";
    EXPECT_NE(log.find("Text 10010 gezeigt: Gelb hat einen Kopfj"), std::string::npos) << log;
}

} // namespace head_hunter_e2e
