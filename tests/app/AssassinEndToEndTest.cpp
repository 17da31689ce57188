// The real program on the demo level with an assassin of the west player and, beside it, a
// healer of the east: the player selects the assassin and has it dig in with its toolbar
// button; underground and unseen it kills the healer; the savegame shows it still dug in and
// hidden, its victim dead.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "objects/HandleStatus.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace assassin_e2e {

constexpr int kAssassinGuid = 5121;
constexpr int kVictimGuid = 5120;
// Away from both camps, whose soldiers would fight the east's healer.
constexpr int kAssassinX = 3392, kAssassinZ = 6208;
constexpr int kVictimX = 3488, kVictimZ = 6208;
// The assassin's first command button in the toolbar: dig in.
constexpr const char* kDigInButton = "246 515";

TEST(AssassinEndToEnd, DugInTheAssassinKillsUnseen)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("assassine2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kAssassinGuid, kAssassinX, kAssassinZ, 0, 0) +
                                       LevelObject(kVictimGuid, kVictimX, kVictimZ, 180, 1));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kAssassinGuid) + ")");
    steps.After(10, "screenshot selected.bmp");
    steps.After(1, std::string("mousemove ") + kDigInButton);
    steps.After(1, std::string("click left ") + kDigInButton);
    // Digging in takes its animation, the first look half a second more, the stab about a second.
    for (int i = 0; i < 6; ++i)
        steps.After(10, "screenshot dig" + std::to_string(i) + ".bmp");
    steps.After(60, "screenshot after.bmp");
    steps.Console("serialize(\"assassin.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_ASSASSIN_SHOTS", "assassin_");
    const std::string log = RealGameLog(dir);
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "assassin.sav").string(), saved)) << log;
    const std::string assassin = SavedObjectOf(saved, kAssassinGuid, 0);
    ASSERT_FALSE(assassin.empty()) << log;
    EXPECT_EQ(SavedInt(assassin, "m_IsDown"), 1) << "still dug in\n" << assassin;
    EXPECT_GT(SavedInt(assassin, "m_TargetHID"), 0) << "it struck";
    const size_t list = assassin.find("<m_EnabledProperties>");
    const size_t status = list == std::string::npos ? list : assassin.find("<m_Status>", list);
    ASSERT_NE(status, std::string::npos);
    EXPECT_NE(uint32_t(std::atoi(assassin.c_str() + status + 10)) & STATUS_MASKED, 0u) << "hidden again after the blow";
    const std::string victim = SavedObjectOf(saved, kVictimGuid, 1);
    EXPECT_TRUE(victim.empty() || !SavedAlive(victim)) << "the healer was killed\n" << log;
}

} // namespace assassin_e2e
