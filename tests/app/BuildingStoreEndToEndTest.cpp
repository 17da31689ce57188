// The real program on the demo level with a stable of the west and a rider on foot beside it:
// the stable, selected, breeds a horse into its store (its toolbar counts it); the rider,
// sent to the stable with his button, walks there and rides off on that horse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSavegame.h"
#include "HudSlots.h"
#include "SavedObjects.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace building_store_e2e {

constexpr int kStableGuid = 5530;
constexpr int kStoredHorseGuid = 4000;
constexpr int kRiderGuid = 5108;
constexpr int kStableX = 2944, kStableZ = 7360;
constexpr int kRiderX = 2752, kRiderZ = 6976;
// The stable's breeding button and the rider's fetch button; the stable as the start view shows it.
const std::string kBreedButton = HudSlots::Click(Hud().Command(0, 0));
const std::string kFetchButton = HudSlots::Click(Hud().Command(0, 1));
constexpr const char* kStableOnScreen = "540 390";

// What a saved building keeps in store: its "m_ObjectStore" element's text.
std::string SavedStore(const std::string& building)
{
    const std::string key = "<m_ObjectStore>";
    const size_t at = building.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size(), to = building.find("<m_", from);
    std::string store = building.substr(from, to == std::string::npos ? std::string::npos : to - from);
    // Without the element's own closing mark.
    return store.size() >= 3 ? store.substr(0, store.size() - 3) : store;
}

TEST(BuildingStoreEndToEnd, ARiderSentToTheStableRidesOffOnTheHorseItKeeps)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("buildingstoree2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kStableGuid, kStableX, kStableZ, 0, 0) +
                                       LevelObject(kRiderGuid, kRiderX, kRiderZ, 0, 0));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kStableGuid) + ")");
    steps.After(20, "screenshot stable.bmp");
    steps.After(1, "mousemove " + kBreedButton);
    steps.After(1, "click left " + kBreedButton);
    // The horse takes ten seconds of game time.
    steps.After(15000 / kDrawnPassMs, "screenshot stored.bmp");
    steps.Console("serialize(\"stored.sav\",1)");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kRiderGuid) + ")");
    steps.After(20, "mousemove " + kFetchButton);
    steps.After(1, "click left " + kFetchButton);
    steps.After(5, std::string("mousemove ") + kStableOnScreen);
    steps.After(5, std::string("click left ") + kStableOnScreen);
    steps.After(15000 / kDrawnPassMs, "screenshot released.bmp");
    steps.Console("serialize(\"released.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_STORE_SHOTS", "store_");
    const std::string log = RealGameLog(dir);
    std::string stored, released;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "stored.sav").string(), stored)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "released.sav").string(), released)) << log;
    const std::string stable = SavedObjectOf(stored, kStableGuid, 0);
    ASSERT_FALSE(stable.empty()) << "the stable stands in the level";
    EXPECT_EQ(SavedStore(stable), "<arraysize>1</><i0000>4000</>") << "one horse kept";
    EXPECT_EQ(stored.find("<m_GUID>4000</>"), std::string::npos) << "kept inside, not out in the world";
    EXPECT_EQ(SavedStore(SavedObjectOf(released, kStableGuid, 0)), "<arraysize>0</>") << "taken out";
    const std::string horse = SavedObjectOf(released, kStoredHorseGuid, 0);
    ASSERT_FALSE(horse.empty()) << "the horse is out, the rider's\n" << log;
    const std::string rider = SavedObjectOf(released, kRiderGuid, 0);
    EXPECT_NE(SavedStatus(rider) & STATUS_ISMOUNTED, 0u) << "in the saddle";
    EXPECT_TRUE(fs::exists(dir / "released.bmp"));
}

} // namespace building_store_e2e
