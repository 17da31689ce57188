// The real program on the castle level: the computer player of the east lays the demo's castle
// template out on its lot, builds it, and its walls rise there: the savegame holds the
// template's gate, a wall object of the east's colour that the level itself never places.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace castle_template_e2e {

constexpr int kRunUntilQuit = 1000000;

TEST(CastleTemplateEndToEnd, TheComputerPlayerBuildsItsCastleTemplateOnItsLot)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castletemplate");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(1, "waitlog 120 Burgvorlage 0 auf Bauplatz 1");
    steps.After(1, "waitlog 120 Burg von Spieler 1: 4 Mauern im Bau");
    steps.After(20, "mousemove 700 100");
    // Twice: a loaded machine may drop a console line.
    steps.Console("serialize(\"castle.sav\",1)");
    steps.After(20, "mousemove 700 100");
    steps.Console("serialize(\"castle2.sav\",1)");
    steps.After(1, "waitfile 60 savegame/castle2.sav");
    steps.After(5, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/burgtal"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "castletemplate_");
    const std::string log = RealGameLog(dir);
    ASSERT_EQ(exit, 0) << log;
    EXPECT_NE(log.find("Burgvorlage 0 auf Bauplatz 1 (Drehung 0): 4 Muster geplant"), std::string::npos) << log;
    EXPECT_NE(log.find("Burg von Spieler 1: 4 Mauern im Bau"), std::string::npos);
    EXPECT_EQ(log.find("Burgvorlage 0 auf Bauplatz 0"), std::string::npos) << "the player's own lot is the player's";
    std::string save;
    if (!CGameSavegame::ReadText((dir / "savegame" / "castle.sav").string(), save))
        CGameSavegame::ReadText((dir / "savegame" / "castle2.sav").string(), save);
    ASSERT_FALSE(save.empty()) << log;
    const std::string gate = SavedObjectOf(save, 6070, 1);
    ASSERT_FALSE(gate.empty()) << "the template's gate stands on the east lot";
    EXPECT_TRUE(SavedAlive(gate));
}

} // namespace castle_template_e2e
