// The real program on the demo level with reeds that are a plague source beside the west camp's
// soldiers: the reeds let a cloud go, the soldiers fall sick under a cloud of their own, and the
// savegame holds the clouds with the sick one's HID.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace plague_e2e {

constexpr int kSettledPass = 150;
// Beside the west camp's three soldiers (3264, 8000 ... 8256).
constexpr int kReedsX = 3392, kReedsZ = 8128;

// The demo level with one more reed, whose type is made a plague source.
bool WritePlagueLevel(const fs::path& folder)
{
    WriteDemoLevelWithObjects(folder, "[OBJECT]\n{\nOBJ_GUID 5603\nOBJ_POSITION " + std::to_string(kReedsX) + ".0 560.0 " +
                                          std::to_string(kReedsZ) + ".0\nOBJ_YROT 0.0\n}\n");
    return WriteDemoTypesReplacing(folder, "GUID 5603", "VALUEID 60002 0 0 0", "VALUEID 60002 0 0 2048");
}

TEST(PlagueEndToEnd, SoldiersBesideAPlagueSourceFallSickUnderItsClouds)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("plaguee2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WritePlagueLevel(dir)) << "the reeds' type lost its match value";
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    // The first cloud goes after five seconds of play and a sick soldier's cloud lasts ten; a
    // pass is 1/60 s of game time on a quick machine and up to two steps on a loaded one, so
    // savegames at four passes cover that window on either.
    const int saves[] = {120, 200, 300, 420};
    for (size_t i = 0; i < std::size(saves); ++i) {
        if (i == 0)
            at(p + saves[i] - 1, "screenshot sick.bmp");
        at(p + saves[i], "key F12");
        int pass = p + saves[i] + 6;
        script += TypedLine("serialize(\"plague" + std::to_string(i) + ".sav\",1)", pass);
        at(pass + 5, "key F12");
    }
    at(p + 480, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    // KORVANTH_PLAGUE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_PLAGUE_SHOTS", "plague_");
    const std::string log = RealGameLog(dir);

    size_t free = 0, onUnit = 0;
    for (size_t i = 0; i < std::size(saves); ++i) {
        std::string saved;
        const fs::path file = dir / "savegame" / ("plague" + std::to_string(i) + ".sav");
        ASSERT_TRUE(CGameSavegame::ReadText(file.string(), saved)) << file << "\n" << log;
        size_t freeHere = 0, onUnitHere = 0;
        for (size_t at14 = saved.find("<ParticleID>14</>"); at14 != std::string::npos;
             at14 = saved.find("<ParticleID>14</>", at14 + 1)) {
            const std::string record = saved.substr(at14, 400);
            if (record.find("<m_Type>1</>") != std::string::npos)
                ++freeHere;
            if (record.find("<m_Type>2</>") != std::string::npos && record.find("<m_InfectedHID>0</>") == std::string::npos)
                ++onUnitHere;
        }
        free = std::max(free, freeHere);
        onUnit = std::max(onUnit, onUnitHere);
    }
    EXPECT_GE(free, 1u) << "the reeds let a cloud go";
    EXPECT_GE(onUnit, 1u) << "a soldier fell sick";
}

// The shipped castle level has a fever swamp's reeds beside the east camp: as it stands, the
// reeds let clouds go and the east's soldiers fall sick.
TEST(PlagueEndToEnd, TheCastleLevelsSwampMakesTheEastsSoldiersSick)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("plaguelevele2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The first cloud goes after five seconds of play; a sick soldier's cloud lasts ten.
    for (int i = 0; i < 4; ++i) {
        steps.After(3000 / kPacedPassMs, "mousemove 400 300");
        steps.Console("serialize(\"swamp" + std::to_string(i) + ".sav\",1)");
    }
    steps.After(10, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/burgtal"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(dir);
    size_t free = 0, onUnit = 0;
    for (int i = 0; i < 4; ++i) {
        std::string saved;
        const fs::path file = dir / "savegame" / ("swamp" + std::to_string(i) + ".sav");
        ASSERT_TRUE(CGameSavegame::ReadText(file.string(), saved)) << file << "\n" << log;
        for (size_t at = saved.find("<ParticleID>14</>"); at != std::string::npos;
             at = saved.find("<ParticleID>14</>", at + 1)) {
            const std::string record = saved.substr(at, 400);
            free += record.find("<m_Type>1</>") != std::string::npos ? 1 : 0;
            onUnit += record.find("<m_Type>2</>") != std::string::npos &&
                              record.find("<m_InfectedHID>0</>") == std::string::npos
                          ? 1
                          : 0;
        }
    }
    EXPECT_GE(free, 1u) << "the swamp lets a cloud go";
    EXPECT_GE(onUnit, 1u) << "a soldier fell sick";
}

} // namespace plague_e2e
