// The real program on the demo level shows what the player is told: a toolbar button's tooltip
// while the pointer rests on it, gone once it has left; and when an enemy troop attacks the
// camp's soldiers, the warning line over the game and its signal rings on the minimap.
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "HudSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

// The start view (800 x 600): a worker of the west camp, the building tab of its toolbar, the
// barracks' button of the build menu, and a place on the view away from the toolbar.
constexpr const char* kHudWorker = "351 345";
const std::string kHudBuildingTab = HudSlots::Click(Hud().Tab(2));
const HudRect kHudBarracksRect = HudSlots::ToScreen(Hud().BuildMenuButton(0, 0));
const std::string kHudBarracksButton = kHudBarracksRect.Centre();
constexpr const char* kHudAway = "560 160";
// The minimap's square around its centre, the middle of its section of the toolbar panel.
const HudBox kHudMapBox = Hud().MapSquare(45).Box();
constexpr int kHudMapShots = 8;
// The warning line: centred, 180 of 1024 design rows down.
constexpr int kHudWarningBox[4] = {200, 95, 600, 135};

int CountHudPixels(const Picture& p, const int (&box)[4], bool (*match)(const uint8_t*))
{
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            n += match(p.At(x, y)) ? 1 : 0;
    return n;
}

// The warning style's colour (FF4030) as drawn.
bool IsWarningRed(const uint8_t* c) { return c[0] > 120 && c[0] > 2 * c[1] && c[0] > 2 * c[2] && c[1] > c[2] / 2; }

int DifferingPixels(const Picture& a, const Picture& b, const int (&box)[4], int threshold)
{
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > threshold) {
                    ++n;
                    break;
                }
    return n;
}

void KeepHudShots(const fs::path& dir, const char* prefix)
{
    // KORVANTH_HUDMSG_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_HUDMSG_SHOTS", prefix);
}

} // namespace

// Runs alone. The tooltip's delay and fade run on the wall clock, which a busy machine stretches between the
// script's passes.
KORVANTH_RUNS_ALONE(HudMessagesEndToEnd, AToolbarButtonsTooltipShowsWhileThePointerRestsOnItAndGoesAfter);
TEST(HudMessagesEndToEnd, AToolbarButtonsTooltipShowsWhileThePointerRestsOnItAndGoesAfter)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud_tooltip");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, std::string("click left ") + kHudWorker);
    steps.After(10, std::string("click left ") + kHudBuildingTab);
    steps.After(10, std::string("mousemove ") + kHudAway);
    steps.After(30, "screenshot before.bmp");
    steps.After(1, std::string("mousemove ") + kHudBarracksButton);
    steps.After(5, "screenshot hover.bmp");
    steps.After(1, std::string("mousemove ") + kHudAway);
    steps.After(60, "screenshot left.bmp");
    steps.After(1, "quit");
    // The tooltip's delay and fade run on the wall clock: so does this run, alone (the test list).
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = 0;
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(300)), 0) << RealGameLog(dir);
    KeepHudShots(dir, "tooltip_");

    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture hover = ReadBmp(dir / "hover.bmp");
    const Picture left = ReadBmp(dir / "left.bmp");
    ASSERT_TRUE(before.Ok() && hover.Ok() && left.Ok());
    ASSERT_EQ(before.width, 800);
    // The tooltip's dark box hangs from the button's lower left corner over the build menu.
    const HudRect& b = kHudBarracksRect;
    const int box[4] = {b.left - 8, b.bottom - 4, b.left + 177, b.bottom + 30};
    constexpr int kBoxOverMenu = 25;
    EXPECT_GT(DifferingPixels(before, hover, box, kBoxOverMenu), 3000) << "the tooltip while the pointer rests";
    EXPECT_LT(DifferingPixels(before, left, box, kBoxOverMenu), 100) << "gone once the pointer left";
}

TEST(HudMessagesEndToEnd, AnAttackOnTheCampsSoldiersRaisesTheWarningAndItsMinimapSignal)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud_attack");
    const fs::path dir = folder.Absolute();
    // An enemy troop two cells east of the west camp's soldiers (x 3264 and 3392): in reach.
    constexpr int kHudSoldier = 5101;
    std::string troop;
    for (int z = 8000; z <= 8512; z += 128)
        troop += LevelObject(kHudSoldier, 3648, z, 270, 1);
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, troop);
    // Windowed: it runs beside other real-program tests, and a full-screen game pauses when
    // their windows take the focus.
    // The computer plays at its full strength, as a skirmish's hardest does: at the level's
    // default difficulty it holds back its first attack and sends no more soldiers than the camp has.
    std::ofstream(dir / "Engine.ini") << "<InitFile><IsLogFileOn>3</><ScreenXSize>800</><ScreenYSize>600</><ScreenFormat>1</>"
                                         "<CampaignDifficulty>2</></>";

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(1, "screenshot start.bmp");
    // The warning shows for a few seconds of the player's time from the first blow on.
    steps.After(1, "waitlog 240 Nachricht 100 gezeigt");
    steps.After(1, "screenshot attacked.bmp");
    // The camp's first kill: the fight is on (its soldiers may well win it without a loss).
    steps.After(1, "waitlog 240 Accounting Event for 0: 4 ");
    // A warning pings its cell with rings for ten seconds; a new one at a cell still ringing
    // adds none, so the minimap is looked at a few times while the fight goes on.
    for (int i = 0; i < kHudMapShots; ++i)
        steps.After(30, "screenshot map" + std::to_string(i) + ".bmp");
    steps.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(360)), 0) << RealGameLog(dir);
    KeepHudShots(dir, "attack_");

    const Picture start = ReadBmp(dir / "start.bmp");
    const Picture attacked = ReadBmp(dir / "attacked.bmp");
    ASSERT_TRUE(start.Ok() && attacked.Ok());
    EXPECT_GT(CountHudPixels(attacked, kHudWarningBox, IsWarningRed), 80) << "the warning line";
    EXPECT_LT(CountHudPixels(start, kHudWarningBox, IsWarningRed), 10);
    int ringPixels = 0;
    for (int i = 0; i < kHudMapShots; ++i)
        ringPixels = std::max(ringPixels, CountHudPixels(ReadBmp(dir / ("map" + std::to_string(i) + ".bmp")), kHudMapBox.v, IsWarningRed));
    EXPECT_GT(ringPixels, 6) << "the warning's signal rings on the minimap";
}

// A chat line sent while the build menu is open starts 250 of 1280 design columns further right
// than a closed menu's line (20): at 800 pixels from column 169 on instead of 12, right of the
// menu's frame above the bar's left end (to column 155).
TEST(HudMessagesEndToEnd, AChatLineSentWhileTheBuildMenuIsOpenStartsFurtherRight)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud_chatshift");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(90, std::string("click left ") + kHudWorker);
    steps.After(3, std::string("click left ") + kHudBuildingTab);
    steps.After(4, std::string("mousemove ") + kHudAway);
    steps.After(3, "screenshot menu.bmp");
    steps.After(1, "key F12");
    steps.Typed(6, "game/showchatwindow(1)");
    steps.After(1, "keydown Left Ctrl");
    steps.After(1, "key F12");
    steps.After(1, "keyup Left Ctrl");
    steps.After(70, "key h");
    for (char c : std::string("allo"))
        steps.After(1, std::string("key ") + c);
    steps.After(10, "key Return");
    steps.After(1, "waitlog 30 : hallo");
    steps.After(5, "screenshot line.bmp");
    steps.After(2, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);
    KeepHudShots(dir, "chatshift_");
    const std::string log = RealGameLog(dir);
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    // The line's colour from "Chat AARRGGBB: Westmark: hallo" (the computer player greets with
    // a line of its own first).
    const size_t chat = log.rfind("Chat ", log.find(": hallo"));
    ASSERT_NE(chat, std::string::npos) << log;
    const uint32_t colour = static_cast<uint32_t>(std::stoul(log.substr(chat + 5, 8), nullptr, 16));
    const int rgb[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    const Picture menu = ReadBmp(dir / "menu.bmp");
    const Picture line = ReadBmp(dir / "line.bmp");
    ASSERT_TRUE(menu.Ok() && line.Ok());
    // The line's letters: pixels of its colour that were not there before it came, in the rows
    // it rises through.
    auto letters = [&](int x0, int x1) {
        int n = 0;
        for (int y = 150; y < 420; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* now = line.At(x, y);
                const uint8_t* was = menu.At(x, y);
                bool near = true, same = true;
                for (int c = 0; c < 3; ++c) {
                    near = near && std::abs(int(now[c]) - rgb[c]) < 40;
                    same = same && std::abs(int(now[c]) - int(was[c])) < 30;
                }
                n += near && !same ? 1 : 0;
            }
        return n;
    };
    EXPECT_LT(letters(0, 150), 5) << "nothing where a closed menu's line starts";
    EXPECT_GT(letters(160, 400), 20) << "the line's letters from column 169 on";
}
