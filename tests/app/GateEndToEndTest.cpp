// The real program on a copy of the demo level with a wall beside the west camp and a gate in it.
// The player selects the gate and shuts it, opens it again with its toolbar buttons, sends a
// soldier through to the far side of the wall and shuts the gate behind him.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGateWallPiece = 5204, kGateType = 5205, kGateSoldier = 5101;
// A wall along the x axis, the gate in its middle; the soldier stands on the camera's side.
constexpr int kWallZ = 54, kWallFrom = 19, kWallTo = 31, kGateX = 22;
constexpr int kSoldierZ = kWallZ + 3;
constexpr int kGateCellSize = 128;

int CellCentre(int cell)
{
    return cell * kGateCellSize + kGateCellSize / 2;
}

// The wall pieces first: the gate replaces the three beneath it.
std::string WallObjects()
{
    std::string objects;
    for (int x = kWallFrom; x <= kWallTo; ++x)
        objects += LevelObject(kGateWallPiece, CellCentre(x), CellCentre(kWallZ), 0, 0);
    objects += LevelObject(kGateSoldier, CellCentre(kGateX), CellCentre(kSoldierZ), 0, 0);
    objects += LevelObject(kGateType, CellCentre(kGateX), CellCentre(kWallZ), 0, 0);
    return objects;
}

}  // namespace

// The last value of a "Pos.x/z" line of an object dump in the log (Fixed, 4096 a cell), or -1.
long LastDumpedCell(const std::string& log, const std::string& axis, size_t from)
{
    const std::string key = "Pos." + axis + "              ";
    long value = -1;
    for (size_t at = log.find(key, from); at != std::string::npos; at = log.find(key, at + 1))
        value = std::strtol(log.c_str() + at + key.size(), nullptr, 10) / 4096;
    return value;
}

size_t GateLogCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(GateEndToEnd, TheOwnerShutsAndOpensTheGateSendsASoldierThroughAndShutsItBehindHim)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("gate");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, WallObjects());
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    // The start view (800 x 600): the wall runs away from the camera, the soldier stands on its
    // left, the gate is the fourth piece from the near end.
    const std::string gate = "684 340", soldier = "533 395", beyondTheWall = "760 450";
    const std::string openButton = HudSlots::Click(Hud().Command(0, 0)), shutButton = HudSlots::Click(Hud().Command(1, 0));
    StepScript steps;
    auto console = [&](const std::string& line) {
        steps.After(2, "key F12");
        steps.Typed(1, line);
        steps.After(2, "key F12");
    };
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot start.bmp");
    steps.After(2, "click left " + gate);
    steps.After(10, "click left " + shutButton);
    steps.After(1, "waitlog 60 Tor zu");
    steps.After(20, "screenshot shut.bmp");
    steps.After(2, "click left " + openButton);
    steps.After(1, "waitlog 60 Tor offen");
    steps.After(20, "screenshot open.bmp");
    steps.After(2, "click left " + soldier);
    steps.After(10, "click right " + beyondTheWall);
    // Passes only make the walk more certain: a slow pass carries more game time.
    steps.After(300, "screenshot through.bmp");
    console("game/hm/showselectedhandleinfo");
    steps.After(1, "waitlog 60 GUID               5101");
    steps.After(5, "click left " + gate);
    steps.After(10, "click left " + shutButton);
    console("game/hm/showselectedhandleinfo");
    steps.After(1, "waitlog 60 GUID               5205");
    steps.After(20, "screenshot behind.bmp");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);

    // KORVANTH_GATE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_GATE_SHOTS", "gate_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("Tor ersetzt 3 Mauerteile"), std::string::npos) << "the level's gate took its place in the wall";
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    const size_t shut = log.find("Tor zu"), opened = log.find("Tor offen");
    ASSERT_NE(shut, std::string::npos) << "the shut button reached the gate";
    ASSERT_NE(opened, std::string::npos) << "the open button reached the gate";
    EXPECT_LT(shut, opened);
    // The soldier, dumped after his walk, stands beyond the wall.
    const size_t soldierDump = log.find("GUID               5101", opened);
    ASSERT_NE(soldierDump, std::string::npos);
    const long soldierZ = LastDumpedCell(log.substr(0, log.find("GUID               5205", soldierDump)), "z", soldierDump);
    EXPECT_GE(soldierZ, 0);
    EXPECT_LT(soldierZ, kWallZ) << "the soldier went through to the far side of the wall";
    // Shut behind him.
    EXPECT_EQ(GateLogCount(log, "Tor zu"), 2u);
    EXPECT_NE(log.find("Tor zu", soldierDump), std::string::npos);
    for (const char* shot : {"start.bmp", "shut.bmp", "open.bmp", "through.bmp", "behind.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}
