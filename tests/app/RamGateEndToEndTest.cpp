// The real program on the castle level with a gate in the middle of the east lot's wall and,
// outside it, a ram of the west camp with two pikemen beside it; the player's start view looks at
// them. The pikemen, framed and sent to the ram with a right click, man it; the ram, clicked,
// offers the enemy gate under the pointer as its target and, right-clicked at it, swings at it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace ram_gate_e2e {

constexpr int kSettledPass = 150;
constexpr int kRamGuid = 5504, kPikemanGuid = 5104;
constexpr int kWest = 0, kEast = 1;
constexpr int kGateGuid = 6070;
// The east wall runs along z at x 10560; its middle cell (z 10176) becomes the gate. The view and
// the objects are those of the siege engine test on riverford, moved by (6912, 2688).
constexpr int kShiftX = 6912, kShiftZ = 2688;
// The ram stands a cell and a half before the gate, within reach of its blows and with its crew's
// seats clear of the gate posts' cells: set up, it cannot move.
constexpr int kRamX = 3520 - 64 + kShiftX, kRamZ = 7488 + kShiftZ;
constexpr int kPikeX = 2880 + kShiftX, kPikeZ1 = 7488 + kShiftZ, kPikeZ2 = 7616 + kShiftZ;
constexpr const char* kFrameFrom = "435 350";
constexpr const char* kFrameTo = "515 425";
constexpr const char* kRam = "568 335";
constexpr const char* kGate = "600 280";

std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// The demo data with a castle level of our own: burgtal with the gate, the start view, the
// extra objects and the ram's model (burgtal's project has none).
bool WriteGateLevel(const fs::path& folder, const std::string& objects)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    LinkDemoDataWithoutLevelFiles(folder, {"burgtal.wld", "burgtal.prj"});
    const fs::path levels = folder / "data" / "levels";
    std::string wld = ReadSource(source / "levels" / "multiplayer" / "burgtal.wld");
    const bool gate = ReplaceOnce(wld, "PTN_GUID 6000\nPTN_POSITION 10560.0 560.0 10176.0",
                                  "PTN_GUID 6070\nPTN_POSITION 10560.0 560.0 10176.0");
    const bool view = ReplaceOnce(wld, "CAMERA_FROM 900.0 1600.0 6600.0\nCAMERA_AT 3800.0 560.0 8400.0",
                                  "CAMERA_FROM " + std::to_string(900 + kShiftX) + ".0 1600.0 " +
                                      std::to_string(6600 + kShiftZ) + ".0\nCAMERA_AT " + std::to_string(3800 + kShiftX) +
                                      ".0 560.0 " + std::to_string(8400 + kShiftZ) + ".0");
    std::ofstream(levels / "multiplayer" / "burgtal.wld", std::ios::binary) << wld << objects;
    const std::string riverford = ReadSource(source / "levels" / "multiplayer" / "riverford.prj");
    const size_t ram = riverford.find("OBJ_NAME \"Rammbock\"");
    const size_t ramEnd = riverford.find("\n\n", ram);
    if (ram == std::string::npos || ramEnd == std::string::npos)
        return false;
    std::ofstream(levels / "multiplayer" / "burgtal.prj", std::ios::binary)
        << ReadSource(source / "levels" / "multiplayer" / "burgtal.prj") << "\n" << riverford.substr(ram, ramEnd - ram + 1);
    return gate && view;
}

TEST(RamGateEndToEnd, TheMannedRamTakesTheEnemyGateForItsTargetAndStrikesIt)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("ramgate");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteGateLevel(dir, LevelObject(kPikemanGuid, kPikeX, kPikeZ1, 90, kWest) +
                                        LevelObject(kPikemanGuid, kPikeX, kPikeZ2, 90, kWest) +
                                        LevelObject(kRamGuid, kRamX, kRamZ, 90, kWest)));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kFrameFrom).After(1, std::string("buttondown left ") + kFrameFrom);
    s.After(2, std::string("mousemove ") + kFrameTo).After(2, std::string("buttonup left ") + kFrameTo);
    s.After(5, std::string("mousemove ") + kRam);
    s.After(3, std::string("click right ") + kRam);
    s.After(1, "waitlog 120 Belagerungsmaschine bemannt");
    s.After(30, "screenshot manned.bmp");
    s.After(5, std::string("click left ") + kRam);
    s.After(5, std::string("mousemove ") + kGate);
    s.After(3, "screenshot aimed.bmp");
    s.After(3, std::string("click right ") + kGate);
    s.After(1, "waitlog 60 Treffer: Entfernung");
    s.After(20, "screenshot hitting.bmp");
    // Blow after blow, about one a second, for 15 s of game time.
    s.After(900, "screenshot broken.bmp");
    s.Console("serialize(\"broken.sav\",1)");
    s.After(10, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);

    // KORVANTH_RAM_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_RAM_SHOTS", "ramgate_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("Muster 6070 steht auf Burgfeld"), std::string::npos) << "the east wall has its gate";
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t manned = log.find("Belagerungsmaschine bemannt");
    ASSERT_NE(manned, std::string::npos) << "the pikemen took their seats";
    // The ram alone selected, then the pointer over the gate: the attack pointer (3), not
    // the one for no target (7).
    const size_t picked = log.find("TestPic returned HID", manned);
    ASSERT_NE(picked, std::string::npos) << "the ram was clicked";
    const size_t aimed = log.find("Setze MausZeiger 3", picked);
    ASSERT_NE(aimed, std::string::npos) << "the gate is offered as the ram's target";
    const size_t attacking = log.find("PID 17: Attacking", aimed);
    ASSERT_NE(attacking, std::string::npos) << "the right click at the gate made the ram attack it";
    EXPECT_NE(log.find("PID 18: Treffer", attacking), std::string::npos) << "the ram's blow fell on the gate";
    EXPECT_NE(log.find("Mauerteil 0 zeigt Stufe 0", attacking), std::string::npos) << "the broken gate shows its rubble";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "broken.sav").string(), saved)) << log;
    const std::string gate = SavedObjectOf(saved, kGateGuid, kEast);
    ASSERT_FALSE(gate.empty()) << "the east lot's gate is saved";
    EXPECT_EQ(SavedInt(gate, "m_Hitpoints"), 0) << "the blows broke the gate";
    EXPECT_GT(SavedInt(SavedObjectOf(saved, kGateGuid, kWest), "m_Hitpoints"), 0) << "the own gate is whole";
    for (const char* shot : {"start.bmp", "manned.bmp", "aimed.bmp", "hitting.bmp", "broken.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

// The same ram four cells further from the gate, out of its reach: set up it cannot move. Taken
// apart with its toolbar (its crew steps down), it is sent on to the gate as a wagon, set up
// there and manned again, and its blows break the gate.
TEST(RamGateEndToEnd, ARamTakenApartIsPushedToTheGateSetUpThereAndBreaksIt)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("ramgate_far");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteGateLevel(dir, LevelObject(kPikemanGuid, kPikeX - 512, kPikeZ1 + 256, 90, kWest) +
                                        LevelObject(kPikemanGuid, kPikeX - 512, kPikeZ2 + 256, 90, kWest) +
                                        LevelObject(kRamGuid, kRamX - 512, kRamZ + 256, 90, kWest)));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    constexpr const char* kFarFrameFrom = "262 392";
    constexpr const char* kFarFrameTo = "352 478";
    constexpr const char* kFarRam = "430 362";
    // Before the gate, where the first test's ram stands.
    constexpr const char* kBeforeGate = "582 330";
    // Where the wagon stops and its crew stands after the push.
    constexpr const char* kNearRam = "565 333";
    constexpr const char* kNearFrameFrom = "372 352";
    constexpr const char* kNearFrameTo = "428 432";
    const std::string setUp = HudSlots::Click(Hud().Command(0, 0));
    const std::string takeApart = HudSlots::Click(Hud().Command(1, 0));
    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    const auto manRam = [&](const char* ram, const char* line) {
        s.After(1, std::string("mousemove ") + kFarFrameFrom).After(1, std::string("buttondown left ") + kFarFrameFrom);
        s.After(2, std::string("mousemove ") + kFarFrameTo).After(2, std::string("buttonup left ") + kFarFrameTo);
        s.After(5, std::string("mousemove ") + ram);
        s.After(3, std::string("click right ") + ram);
        s.After(1, std::string("waitlog 200 ") + line);
    };
    manRam(kFarRam, "Belagerungsmaschine bemannt");
    s.After(10, std::string("click left ") + kFarRam);
    s.After(5, std::string("click left ") + takeApart);
    s.After(1, "waitlog 100 Belagerungsmaschine abgebaut");
    s.After(10, "screenshot apart.bmp");
    s.After(5, std::string("click left ") + kFarRam);
    s.After(5, std::string("mousemove ") + kBeforeGate);
    s.After(3, std::string("click right ") + kBeforeGate);
    s.After(1500, "screenshot pushed.bmp");
    s.After(1, std::string("click left ") + setUp);
    s.After(1, "waitlog 100 Belagerungsmaschine aufgebaut");
    s.After(10, "screenshot set_up.bmp");
    // Taking it apart let its crew down: the pikemen man it again where it stands now.
    s.After(1, std::string("mousemove ") + kNearFrameFrom).After(1, std::string("buttondown left ") + kNearFrameFrom);
    s.After(2, std::string("mousemove ") + kNearFrameTo).After(2, std::string("buttonup left ") + kNearFrameTo);
    s.After(5, std::string("mousemove ") + kNearRam);
    s.After(3, std::string("click right ") + kNearRam);
    // (Their first manning logged the line a wait would look for: some seconds of game time.)
    s.After(400, "screenshot remanned.bmp");
    s.After(5, std::string("click left ") + kNearRam);
    s.After(5, std::string("mousemove ") + kGate);
    s.After(3, std::string("click right ") + kGate);
    s.After(1, "waitlog 100 Treffer: Entfernung");
    s.After(900, "screenshot broken.bmp");
    s.Console("serialize(\"broken.sav\",1)");
    s.After(10, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);
    KeepShotsForALook(dir, "KORVANTH_RAM_SHOTS", "ramfar_");
    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t apart = log.find("Belagerungsmaschine abgebaut");
    ASSERT_NE(apart, std::string::npos) << "the toolbar took the ram apart";
    const size_t setUpAgain = log.find("Belagerungsmaschine aufgebaut", apart);
    ASSERT_NE(setUpAgain, std::string::npos) << "and set it up before the gate";
    const size_t manned = log.find("Belagerungsmaschine bemannt", setUpAgain);
    ASSERT_NE(manned, std::string::npos) << "the pikemen manned it again";
    EXPECT_NE(log.find("Mauerteil 0 zeigt Stufe 0", manned), std::string::npos) << "its blows broke the gate";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "broken.sav").string(), saved)) << log;
    const std::string ram = SavedObjectOf(saved, kRamGuid, kWest);
    ASSERT_FALSE(ram.empty());
    EXPECT_EQ(SavedInt(ram, "m_AssembleStage"), 4);
    EXPECT_GT(SavedCell(ram, "m_x"), (kRamX - 512) / 128.0 + 3.0) << "pushed on towards the gate";
    EXPECT_EQ(SavedInt(SavedObjectOf(saved, kGateGuid, kEast), "m_Hitpoints"), 0) << "the gate is broken";
    for (const char* shot : {"start.bmp", "apart.bmp", "pushed.bmp", "set_up.bmp", "remanned.bmp", "broken.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace ram_gate_e2e
