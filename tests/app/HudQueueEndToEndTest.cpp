// The real program on the demo level: a soldier walking far away is given two more walks with
// Shift held; while he is selected a flag in his player's colour stands at each queued target,
// and once he is no longer selected the flags are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

// The start view (800 x 600): a soldier of the west camp; a spot of the minimap (at the right end
// of the toolbar panel) left of the camera's view, far behind the house, for his first walk; two
// spots of open ground right of the camp, away from that walk, for the queued ones; a spot of
// ground for the click that leaves him unselected.
constexpr const char* kQueueSoldier = "430 318";
const std::string kQueueFarAway =
    std::to_string(Hud().MapSquare(0).left - 34) + " " + std::to_string(Hud().MapSquare(0).top + 9);
constexpr const char* kQueueFirst = "560 470";
constexpr const char* kQueueSecond = "690 400";
// Each flag stands about 120 pixels tall above its target, its cloth at the top.
constexpr int kFirstBox[4] = {540, 330, 600, 480};
constexpr int kSecondBox[4] = {670, 280, 730, 410};
constexpr const char* kQueueElsewhere = "300 470";

int CountYellow(const Picture& p, const int (&box)[4])
{
    // The flag's cloth in the first player's colour, mostly in shade: green six to ten tenths
    // of red, hardly any blue (grass is greener than red, the pole's wood bluer).
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] >= 30 && c[1] * 10 >= c[0] * 6 && c[1] < c[0] && c[2] * 10 <= c[0] * 3)
                ++n;
        }
    return n;
}

}  // namespace

TEST(HudEndToEnd, ShiftQueuedWalksShowAFlagAtEachTargetWhileTheSoldierIsSelected)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hud_queue");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\n"
                                         "SCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(90, std::string("click left ") + kQueueSoldier);
    steps.After(5, "screenshot before.bmp");
    steps.After(1, std::string("mousemove ") + kQueueFarAway);
    steps.After(2, std::string("click right ") + kQueueFarAway);
    // Right clicks closer together than the double-click time (a pass lasts at least 1/60 s)
    // would make the later one a double click, which gives a second, direct order.
    steps.After(60, "keydown Left Shift");
    steps.After(1, std::string("mousemove ") + kQueueFirst);
    steps.After(2, std::string("click right ") + kQueueFirst);
    steps.After(60, std::string("mousemove ") + kQueueSecond);
    steps.After(2, std::string("click right ") + kQueueSecond);
    steps.After(2, "keyup Left Shift");
    // The rings of the order markers have faded by then; the soldier is still on his first walk.
    steps.After(60, "screenshot queued.bmp");
    steps.After(1, std::string("mousemove ") + kQueueElsewhere);
    steps.After(2, std::string("click left ") + kQueueElsewhere);
    steps.After(10, "screenshot unselected.bmp");
    steps.After(2, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(300)), 0);

    // KORVANTH_QUEUE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_QUEUE_SHOTS", "queue_");
    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";

    // The two walks went into the soldier's queue, each a group order of its own.
    int queuedWalks = 0;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_MSGQUEUE && command.Param(0) == PCMD_GROUP_ORDER)
            ++queuedWalks;
    });
    EXPECT_EQ(queuedWalks, 2) << log;

    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture queued = ReadBmp(dir / "queued.bmp");
    const Picture unselected = ReadBmp(dir / "unselected.bmp");
    ASSERT_TRUE(before.Ok() && queued.Ok() && unselected.Ok());
    for (const auto* box : {&kFirstBox, &kSecondBox}) {
        SCOPED_TRACE((*box)[0]);
        EXPECT_EQ(CountYellow(before, *box), 0) << "open ground before";
        EXPECT_GE(CountYellow(queued, *box), 40) << "the flag at the queued target";
        EXPECT_GT(ChangedShare(before, queued, *box), 0.02);
        EXPECT_EQ(CountYellow(unselected, *box), 0) << "no flag once the soldier is not selected";
    }
}
