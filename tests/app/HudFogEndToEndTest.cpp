// The real program on the demo level with an enemy house beyond the west camp's sight and a
// worker of the player's beside it. The worker sees the house; moved back to the camp he loses
// sight of it, and the player still sees the house as he remembers it under the fog. A soldier
// of the camp, right-clicked at that remembered house, is ordered to attack it: the recorded
// order is the one a remembered target gives (the house and the place it was seen at).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleMoves.h"
#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFogCell = 128;
// Cells: the house beyond the camp's sight (the camp's soldiers see ten cells, up to x 36),
// the worker two cells before it, and the worker's place back at the camp, out of its sight.
constexpr int kFogHouseX = 40, kFogHouseZ = 58;
constexpr int kFogWorkerX = 38, kFogWorkerZ = 56;
constexpr int kFogBackX = 25, kFogBackZ = 59;
constexpr int kFogFixedCell = 4096;

int FogCellCentre(int cell)
{
    return cell * kFogCell + kFogCell / 2;
}

int FogFixedCentre(int cell)
{
    return cell * kFogFixedCell + kFogFixedCell / 2;
}

}  // namespace

TEST(HudEndToEnd, ARightClickOnARememberedEnemyHouseUnderTheFogOrdersAnAttack)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hud_fog");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(5201, FogCellCentre(kFogHouseX), FogCellCentre(kFogHouseZ), 0, 1) +
                                       LevelObject(5102, FogCellCentre(kFogWorkerX), FogCellCentre(kFogWorkerZ), 0, 0));
    // The game records every command it runs.
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    // The start view (800 x 600): the house and the worker right of the wood, a soldier of the
    // camp in front of it.
    const std::string worker = "712 262", house = "672 240", soldier = "415 325";
    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot seen.bmp");
    steps.After(2, "click left " + worker);
    MoveSelectedWithConsole(steps, FogFixedCentre(kFogBackX), FogFixedCentre(kFogBackZ));
    steps.After(2, "click left " + soldier);
    // The sight of every unit is stamped anew within about half a second of game time: well
    // before this the place of the house is out of the worker's sight.
    steps.After(120, "screenshot remembered.bmp");
    steps.After(2, "mousemove " + house);
    steps.After(5, "click right " + house);
    steps.After(20, "screenshot ordered.bmp");
    steps.After(2, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(400)), 0);

    // KORVANTH_FOG_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_FOG_SHOTS", "fog_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    // The attack orders recorded: on a house in sight the plain one, on the remembered house
    // the one with the place it was seen at {target, x, y, z, count, units..., flags}.
    int plain = 0;
    std::vector<CMessageBlock> remembered;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        plain += command.Id() == PCMD_ATTACK ? 1 : 0;
        if (command.Id() == PCMD_ATTACK2)
            remembered.push_back(command);
    });
    EXPECT_EQ(plain, 0);
    ASSERT_EQ(remembered.size(), 1u) << "the right click ordered an attack at the remembered house";
    const CMessageBlock& order = remembered.front();
    ASSERT_EQ(order.Count(), 7);
    EXPECT_EQ((order.Param(0) >> 11) & 31, 1) << "the target is the enemy's (list 1)";
    EXPECT_EQ(order.Param(4), 1) << "one soldier";
    EXPECT_EQ((order.Param(5) >> 11) & 31, 0) << "the player's soldier";
    // The place it was seen at: the house's cell, in world units as 20.12 numbers.
    EXPECT_EQ(order.Param(1) / kFogFixedCell / kFogCell, kFogHouseX);
    EXPECT_EQ(order.Param(3) / kFogFixedCell / kFogCell, kFogHouseZ);
    EXPECT_TRUE(ReadBmp(dir / "remembered.bmp").Ok());
}
