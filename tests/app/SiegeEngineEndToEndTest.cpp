// The real program on the demo level with a ram of the west camp and two pikemen beside it.
// The pikemen, framed with the mouse, are sent to the ram with a right click: they take their
// seats and the ram is manned. Selected, the ram is taken apart with its toolbar's second
// button (the crew steps down) and set up again with the first. The savegames show the crew
// aboard and the ram assembled again. A level script that asks after a ram of its own sees it
// assembled, and taken apart once the player has taken it apart.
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

namespace siege_e2e {

constexpr int kSettledPass = 150;
constexpr int kRamGuid = 5504, kPikemanGuid = 5104;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
constexpr int kPikeX = 22 * kCellWorld + 64, kPikeZ1 = 58 * kCellWorld + 64, kPikeZ2 = 59 * kCellWorld + 64;
constexpr int kRamX = 25 * kCellWorld + 64, kRamZ = 58 * kCellWorld + 64;
// The start view (800 x 600): the frame round the two pikemen, the ram beside them.
constexpr const char* kFrameFrom = "435 350";
constexpr const char* kFrameTo = "515 425";
constexpr const char* kRam = "545 350";
const std::string kSetUpButton = HudSlots::Click(Hud().Command(0, 0));
const std::string kTakeApartButton = HudSlots::Click(Hud().Command(1, 0));

// The pikemen of the west camp that sit in a siege engine (crew status bit).
int CrewedPikemen(const std::string& text)
{
    int n = 0;
    const std::string key = "<m_GUID>" + std::to_string(kPikemanGuid) + "</>";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t next = text.find("<m_GUID>", at + key.size());
        const std::string object = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const size_t list = object.find("<m_EnabledProperties>");
        if (list != std::string::npos && (uint32_t(SavedInt(object.substr(list), "m_Status")) & STATUS_CREW_A))
            ++n;
    }
    return n;
}

TEST(SiegeEngineEndToEnd, PikemenManTheRamWhichIsTakenApartAndSetUpAgain)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("siege");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kPikemanGuid, kPikeX, kPikeZ1, 90, kWest) +
                                       LevelObject(kPikemanGuid, kPikeX, kPikeZ2, 90, kWest) +
                                       LevelObject(kRamGuid, kRamX, kRamZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    // A frame drawn round the two pikemen selects them; a right click on the ram sends them.
    s.After(1, std::string("mousemove ") + kFrameFrom).After(1, std::string("buttondown left ") + kFrameFrom);
    s.After(2, std::string("mousemove ") + kFrameTo).After(2, std::string("buttonup left ") + kFrameTo);
    s.After(5, std::string("mousemove ") + kRam);
    s.After(3, std::string("click right ") + kRam);
    s.After(1, "waitlog 120 Belagerungsmaschine bemannt");
    s.After(30, "screenshot manned.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"manned.sav\",1)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    // The ram selected: its second button takes it apart, the first sets it up again.
    s.After(5, std::string("click left ") + kRam);
    s.After(10, "screenshot selected.bmp");
    s.After(1, std::string("click left ") + kTakeApartButton);
    s.After(1, "waitlog 60 Belagerungsmaschine abgebaut");
    s.After(10, "screenshot apart.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"apart.sav\",1)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(5, std::string("click left ") + kSetUpButton);
    s.After(1, "waitlog 60 Belagerungsmaschine aufgebaut");
    s.After(10, "screenshot set_up.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"set_up.sav\",1)");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_SIEGE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "siege_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t manned = log.find("Belagerungsmaschine bemannt");
    ASSERT_NE(manned, std::string::npos) << "the pikemen took their seats";
    const size_t apart = log.find("Belagerungsmaschine abgebaut", manned);
    ASSERT_NE(apart, std::string::npos) << "the second button took the ram apart";
    EXPECT_NE(log.find("Belagerungsmaschine aufgebaut", apart), std::string::npos) << "the first set it up";

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "manned.sav").string(), text));
    const std::string ram = SavedObjectOf(text, kRamGuid, kWest);
    ASSERT_FALSE(ram.empty());
    EXPECT_EQ(SavedInt(ram, "m_AssembleStage"), 4);
    EXPECT_EQ(CrewedPikemen(text), 2) << "both aboard";

    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "apart.sav").string(), text));
    const std::string wagon = SavedObjectOf(text, kRamGuid, kWest);
    EXPECT_EQ(SavedInt(wagon, "m_AssembleStage"), 0);
    EXPECT_EQ(CrewedPikemen(text), 0) << "the crew stepped down";
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "set_up.sav").string(), text));
    EXPECT_EQ(SavedInt(SavedObjectOf(text, kRamGuid, kWest), "m_AssembleStage"), 4);
    for (const char* shot : {"start.bmp", "manned.bmp", "selected.bmp", "apart.bmp", "set_up.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

// The script's ram in the west camp, named; its questions whether it stands assembled or taken apart
// each set a variable once they hold.
constexpr const char* kRamScript = "{\n[BESCHREIBUNG]=abgebaut\n[BEDINGUNG=&61;ramme:abgebaut]\n"
                                   "[AKTION=x360;rammeab;1:melden]\n}\n"
                                   "{\n[BESCHREIBUNG]=aufgebaut\n[BEDINGUNG=&60;ramme:aufgebaut]\n"
                                   "[AKTION=x360;rammeauf;1:melden]\n}\n"
                                   "{\n[BESCHREIBUNG]=Ramme\n[AKTION=x396;0;1;5504;AREA Westlager;ramme:eine Ramme]\n}\n";

TEST(SiegeEngineEndToEnd, TheLevelScriptSeesItsRamAssembledAndTakenApart)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("siege-script");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, "");
    std::ofstream(dir / "data" / "levels" / "multiplayer" / "riverford.abl") << kRamScript;
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(0, "waitlog 180 Set Var rammeauf mit 1");
    // The player finds the ram (the second selection carries the view to it) and takes it apart.
    s.After(kSettledPass, "key F12");
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kRamGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kRamGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot script_ram.bmp");
    s.After(1, std::string("click left ") + kTakeApartButton);
    s.After(1, "waitlog 60 Set Var rammeab mit 1");
    s.After(10, "screenshot script_apart.bmp");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "siege_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t assembled = log.find("Set Var rammeauf mit 1");
    ASSERT_NE(assembled, std::string::npos) << "the script saw its ram assembled";
    const size_t apart = log.find("Belagerungsmaschine abgebaut", assembled);
    ASSERT_NE(apart, std::string::npos) << "the player took it apart";
    EXPECT_NE(log.find("Set Var rammeab mit 1", apart), std::string::npos) << "and then the script saw it so";
    EXPECT_EQ(log.find("Set Var rammeab mit 1"), log.find("Set Var rammeab mit 1", apart)) << "not before";
    EXPECT_TRUE(ReadBmp(dir / "script_apart.bmp").Ok());
}

}  // namespace siege_e2e
