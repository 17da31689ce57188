// Fights a player sees in the real program on the demo level. The player orders the fire arrows
// at his house's toolbar, and archers at the enemy's house set it alight; an archer sent into
// the keep shoots from its battlements. The developer's console sets the scene (the player's
// own units take no damage, so that the shooting is what is looked at, and puts units where a
// walk would take long); everything else is the game's own doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace combat_e2e {

constexpr int kArcher = 5105;
constexpr int kHouse = 5201;
constexpr int32_t kFireArrows = 9101;
// The start view (800 x 600): the player's house, and the first button of the toolbar's second
// row, the house's seventh (the fire arrows).
constexpr const char* kHouseRoof = "285 292";
const std::string kFireArrowsButton = HudSlots::Click(Hud().Command(0, 1));
// The enemy house's roof once the view is centred on the archer east of it.
constexpr const char* kHouseInCentredView = "290 300";

const char* const kEngineIni = "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

// Script steps: the console opened, the lines typed, and closed again.
void Console(StepScript& steps, const std::vector<std::string>& lines)
{
    steps.After(2, "key F12");
    for (const std::string& line : lines)
        steps.Typed(1, line);
    steps.After(2, "keydown Left Ctrl");
    steps.After(1, "key F12");
    steps.After(1, "keyup Left Ctrl");
}

// Pixels of the box in the glare of a flame: bright, yellow to white; the demo level's roofs,
// walls, grass and sky have none.
size_t FlamePixels(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[0] > 230 && c[1] > 190 ? 1 : 0;
        }
    return n;
}

// Pixels of the box in the fire arrows' orange: strong red, half the green, little blue.
size_t OrangePixels(const Picture& p, const int box[4])
{
    size_t n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[0] > 180 && c[1] > 70 && c[1] < 160 && c[2] < 80 ? 1 : 0;
        }
    return n;
}

}  // namespace combat_e2e

using namespace combat_e2e;

// An archer of the player stands east of the enemy's house and shoots at it from the start;
// his plain arrows do not set it alight. The player selects his own house and orders the
// fire arrows from its toolbar; once the upgrade is done the archer shoots fire arrows and the
// enemy's house burns.
TEST(CombatEndToEnd, TheFireArrowsOrderedAtTheHouseSetTheEnemysHouseAlight)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder scratch("combate2e_fire");
    const fs::path folder = scratch.Absolute();
    LinkDemoData(folder);
    // Six cells east of the enemy's house, which stands at (13760, 8256).
    WriteDemoLevelWithObjects(folder, LevelObject(kArcher, 14528, 8256, 270, 0));
    fs::create_directories(folder / "savegame");
    scratch.Write("Engine.ini", kEngineIni);

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    Console(steps, {"game/hm/sethitfaktor(0,0)"});
    // Plain arrows have flown a while.
    steps.After(1, "waitlog 120 Pfeil++ gestartet");
    steps.After(150, "key F12");
    steps.Typed(2, "serialize(\"plain.sav\",1)");
    steps.After(2, "keydown Left Ctrl");
    steps.After(1, "key F12");
    steps.After(1, "keyup Left Ctrl");
    steps.After(5, std::string("click left ") + kHouseRoof);
    steps.After(10, std::string("mousemove ") + kFireArrowsButton);
    steps.After(10, "screenshot button.bmp");
    steps.After(2, std::string("click left ") + kFireArrowsButton);
    steps.After(1, "waitlog 120 Upgrade GUID 9101 wird");
    // The camera goes to the archer (the second call centres it).
    Console(steps, {"game/hm/selectnextguid(5105)", "game/hm/selectnextguid(5105)", "game/hm/showselectedhandleinfo"});
    steps.After(1, "waitlog 60 schie\xDFt mit Feuerpfeilen");
    // The enemy's soldiers come at the archer and his search may take them instead; the player
    // orders him at the house, which stands left of him in the centred view.
    steps.After(1, std::string("mousemove ") + kHouseInCentredView);
    steps.After(2, std::string("click right ") + kHouseInCentredView);
    // The fire blazes some 10 s of game time after the order and the house falls after some
    // 24 s. A pass lasts 1/30 s of game time on an idle machine and up to two steps (0.1 s) on a
    // loaded one, so no one count of passes meets both: three pictures and savegames, 150, 280
    // and 410 passes after the order, and the house is seen ablaze in at least one of them.
    for (int shot = 1; shot <= 3; ++shot) {
        const std::string n = std::to_string(shot);
        steps.After(shot == 1 ? 150 : 120, "screenshot burning" + n + ".bmp");
        Console(steps, {"serialize(\"fire" + n + ".sav\",1)"});
    }
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder, steps.Text(), run, std::chrono::seconds(600)), 0) << RealGameLog(folder);
    const std::string log = RealGameLog(folder);

    // KORVANTH_COMBAT_SHOTS=<folder> keeps the screenshots for a look.
    KeepShotsForALook(folder, "KORVANTH_COMBAT_SHOTS", "fire_");

    // One order from the button: the upgrade at the house, carried out.
    int32_t orders = 0;
    ForEachRecordedCommand(folder / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_PRODUCE && command.Count() >= 2 && command.Param(1) == kFireArrows)
            ++orders;
    });
    EXPECT_EQ(orders, 1);
    EXPECT_NE(log.find("Upgrade GUID 9101 wird ausgef"), std::string::npos) << log;

    // Before: the house was shot at and does not burn; after: it burns.
    std::string plain;
    ASSERT_TRUE(CGameSavegame::ReadText((folder / "savegame" / "plain.sav").string(), plain)) << log;
    const std::string housePlain = SavedObjectOf(plain, kHouse, 1);
    ASSERT_FALSE(housePlain.empty());
    EXPECT_GE(LogLinesWith(log.substr(0, log.find("Upgrade GUID 9101 wird")), "Pfeil++ gestartet"), 3u);
    EXPECT_EQ(SavedInt(housePlain, "m_FireStatus"), 0) << "plain arrows set it alight";
    int32_t fireStatus = 0;
    for (const char* name : {"fire1.sav", "fire2.sav", "fire3.sav"}) {
        std::string fire;
        ASSERT_TRUE(CGameSavegame::ReadText((folder / "savegame" / name).string(), fire)) << log;
        fireStatus = std::max(fireStatus, SavedInt(SavedObjectOf(fire, kHouse, 1), "m_FireStatus"));
    }
    EXPECT_GT(fireStatus, 0) << "the fire arrows did not set it alight";

    // The button shows the burning arrow; the house is seen in flames.
    const Picture button = ReadBmp(folder / "button.bmp");
    ASSERT_TRUE(button.Ok());
    // Above the toolbar: the start view has some 340 such pixels (flowers, the text of a
    // message), a burning house thousands.
    size_t flames = 0;
    for (const char* name : {"burning1.bmp", "burning2.bmp", "burning3.bmp"}) {
        const Picture burning = ReadBmp(folder / name);
        ASSERT_TRUE(burning.Ok()) << name;
        flames = std::max(flames, FlamePixels(burning, 0, 20, burning.width, 318));
    }
    const HudRect r = HudSlots::ToScreen(Hud().Command(0, 1));
    const int fireArrowsButtonBox[4] = {r.left, r.top, r.right, r.bottom};
    EXPECT_GT(OrangePixels(button, fireArrowsButtonBox), 20u) << "the button has no picture";
    EXPECT_GT(flames, 2000u) << "no flames in sight";
}
