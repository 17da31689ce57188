// The real program on the demo level, workers commanded with the mouse as a player commands
// them: a click selects one, a right click on a gold vein sends him mining; a second one is sent
// to a tree the same way. The orders go the whole way (window, HUD, command, behaviour): the
// miner walks to the vein and mines, the wood cutter walks to the tree and chops. The vein holds
// less than a load: the miner takes it all, carries it home and finds the vein spent.
// The test level is the demo level with a vein, a tree and a keep beside the west camp, and
// workers who work fast enough for a short run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "QuickGatherers.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Passes from the level's start until the first sight of the units has lifted the fog.
constexpr int kSettledPass = 150;
// Passes the workers get before the second look: the walk to the vein and the tree takes a few
// seconds.
constexpr int kWorkPasses = 500;
// Paced time, two game steps a pass (the most a frame runs): the passes above are the same game
// on any machine, and the waits for the log are bounded in game time (seconds of it).
constexpr int kPassMs = 100;
constexpr int kWorkWaitSeconds = 300;
// The start view (800 x 600): the west camp's workers left of the soldiers, the vein in front
// of them, the tree to the right.
constexpr const char* kWorker = "379 350";
constexpr const char* kSecondWorker = "351 342";
constexpr const char* kVein = "415 405";
constexpr const char* kTree = "640 290";
// Logged by the miner who comes back to the vein he emptied (the log is UTF-8).
constexpr const char* kVeinSpent = "Mine ist ersch\xc3\xb6pft.";

// The extra objects: a vein of four gold in front of the workers, a tree right of them, and a keep of the
// west player out of view to the right, nearer than the level's own.
constexpr const char* kExtraObjects = R"([OBJECT]
{
OBJ_GUID 5401
OBJ_POSITION 2624.0 560.0 7616.0
[CONFIG]
{
CONFIG_GUID 26
{
CONFIG_ENABLE TRUE
CONFIG_VALUE "4"
}
}
}
[OBJECT]
{
OBJ_GUID 5301
OBJ_POSITION 3008.0 560.0 7104.0
}
[OBJECT]
{
OBJ_GUID 5202
OBJ_POSITION 2624.0 560.0 6336.0
OBJ_COLOR 0
}
)";


}  // namespace

TEST(GatheringEndToEnd, RightClickedWorkersGoMiningAndFelling)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("gathering");
    LinkDemoData(folder.Absolute());
    ASSERT_TRUE(WriteDemoLevelWithConfig(folder.Absolute(), kWestConfigFrom, kWestConfigTo, kExtraObjects)) << "the level's west player block changed";
    // The log with the gatherers' debug lines.
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kWorker);
    at(p + 3, std::string("mousemove ") + kVein);
    at(p + 5, std::string("click right ") + kVein);
    at(p + 7, std::string("click left ") + kSecondWorker);
    at(p + 9, std::string("mousemove ") + kTree);
    at(p + 11, std::string("click right ") + kTree);
    at(p + kWorkPasses, "screenshot working.bmp");
    // The miner's delivery, then his return to the spent vein; the second wait matches the
    // line's ASCII start: the script sees the log before it is made UTF-8.
    at(p + kWorkPasses + 1, "waitlog " + std::to_string(kWorkWaitSeconds) + " Liefere Ladung ab");
    at(p + kWorkPasses + 2, "waitlog " + std::to_string(kWorkWaitSeconds) + " Mine ist ersch");
    at(p + kWorkPasses + 3, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPassMs;
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    // KORVANTH_GATHERING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_GATHERING_SHOTS", "gathering_");
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty());
    // The right clicks reached the two behaviours, and each worker set off and worked.
    for (const char* line : {"Befehl zum Mining erhalten.", "Auf zur Mine....!", "Nachricht PMSG_LUMBERING empfangen",
                             "Gehe zu Baum TreePos"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos);
    }
    EXPECT_EQ(log.find("Mine ist ung"), std::string::npos) << "the vein was not taken for the mine";
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t mining = log.find("Auf zur Mine....!");
    const size_t delivered = log.find("Liefere Ladung ab", mining);
    EXPECT_NE(delivered, std::string::npos) << "the vein's gold was carried home";
    EXPECT_NE(log.find(kVeinSpent, delivered == std::string::npos ? 0 : delivered), std::string::npos)
        << "the miner found the vein spent after carrying its gold home";
    EXPECT_EQ(log.find("Keinen Baum gefunden."), std::string::npos);

    // What the player saw: the two workers left their place in the camp.
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture working = ReadBmp(folder.Absolute() / "working.bmp");
    ASSERT_TRUE(start.Ok() && working.Ok());
    size_t changed = 0;
    for (int y = 320; y < 370; ++y)
        for (int x = 330; x < 400; ++x) {
            const uint8_t* a = start.At(x, y);
            const uint8_t* b = working.At(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24 ? 1 : 0;
        }
    EXPECT_GT(changed, 100u) << "the workers still stand where they stood";

    // The neutral tree and vein in sight are lit as the fog display fades them in, not black.
    struct Area {
        const char* what;
        int x0, y0, x1, y1;
    };
    for (const Area& a : {Area{"tree crown", 585, 240, 635, 290}, Area{"vein rock", 390, 385, 450, 415}}) {
        size_t lit = 0, all = 0;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x, ++all) {
                const uint8_t* c = start.At(x, y);
                lit += std::max({c[0], c[1], c[2]}) > 40 ? 1 : 0;
            }
        EXPECT_GT(double(lit) / double(all), 0.5) << a.what;
    }
}

namespace {

// The booking of the west camp's delivered wood (accounting kind 9).
constexpr const char* kWestWood = "Accounting Event for 0: 9 ";

// Pixels of the delivery number's green (0x00FF00, fading) over the game view: green well
// over two and a half times red and blue, which no grass is.
size_t DeliveryGreen(const Picture& p)
{
    size_t n = 0;
    for (int y = 20; y < 490; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[1] > 80 && 2 * c[1] > 5 * std::max(c[0], c[2]) ? 1 : 0;
        }
    return n;
}

}  // namespace

// The wood cutter's delivery at the camp's keep shows the player the wood booked: a green
// number rising over the cutter, gone a few seconds later. The view is jumped to the keep
// (from the console) while the cutter chops.
TEST(GatheringEndToEnd, TheWoodDeliveredRisesAsAGreenNumberOverTheCutter)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("gathering_number");
    LinkDemoData(folder.Absolute());
    // Only the tree beside the camp: the wood goes to the level's own keep.
    const std::string tree = LevelObject(5301, 3008, 7104, 0, 0);
    ASSERT_TRUE(WriteDemoLevelWithConfig(folder.Absolute(), kWestConfigFrom, kWestConfigTo, tree))
        << "the level's west player block changed";
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.After(1, std::string("click left ") + kWorker);
    s.After(2, std::string("mousemove ") + kTree);
    s.After(2, std::string("click right ") + kTree);
    s.After(2, "key F12");
    // The first selects the keep, the second brings the view to the one selected.
    s.Typed(5, "game/hm/selectnextguid(5202)");
    s.Typed(2, "game/hm/selectnextguid(5202)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(2, "mousemove 400 60");
    s.After(20, "screenshot keep.bmp");
    s.After(1, "waitlog 300 " + std::string(kWestWood));
    s.After(1, "screenshot booked1.bmp");
    s.After(1, "screenshot booked2.bmp");
    s.After(2, "screenshot booked3.bmp");
    s.After(10, "screenshot booked4.bmp");
    s.After(400, "screenshot later.bmp");
    s.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), kWaitForLevelStart + s.Text(), run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_GATHERING_SHOTS", "number_");

    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_NE(log.find(kWestWood), std::string::npos) << "the wood was booked";
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const Picture keep = ReadBmp(folder.Absolute() / "keep.bmp");
    ASSERT_TRUE(keep.Ok());
    const size_t before = DeliveryGreen(keep);
    size_t shown = 0;
    for (const char* shot : {"booked1.bmp", "booked2.bmp", "booked3.bmp", "booked4.bmp"}) {
        const Picture picture = ReadBmp(folder.Absolute() / shot);
        ASSERT_TRUE(picture.Ok()) << shot;
        shown = std::max(shown, DeliveryGreen(picture));
    }
    const Picture later = ReadBmp(folder.Absolute() / "later.bmp");
    ASSERT_TRUE(later.Ok());
    // The number lives two seconds of the GUI's real clock: frames as slow as the sanitizers
    // make them on a loaded machine show it faded or gone, and the pictures cannot tell. The
    // shots' write times measure the frames.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(
        fs::last_write_time(folder.Absolute() / "booked4.bmp") - fs::last_write_time(folder.Absolute() / "booked1.bmp"));
    const long long frameMs = span.count() / 13;
    if (shown < before + 8 && frameMs > 100)
        GTEST_SKIP() << "frames of " << frameMs << " ms outlast the number's two seconds (green " << shown << ")";
    // Looked at: a green "10" over the cutter beside the keep's wall, rising and fading.
    EXPECT_GE(shown, before + 8) << "the number rose over the cutter (frames of " << frameMs << " ms)";
    EXPECT_LE(DeliveryGreen(later), before + 2) << "and went";
}
