// The real program on the demo level, a building's whole rise as a player makes it: a worker is
// selected, the barracks' button of the build menu starts the placement, a click where the
// preview is green places the site (paid at once), a right click on the site sends the worker,
// the site grows through its stages into the barracks, and the finished barracks, selected,
// trains pikemen from its button. The level has neither barracks nor pikemen of its own, so
// every one in the savegame at the end was built or trained here. The script waits for the
// game's log lines of each step, never for a count of passes, so a loaded machine only makes
// it slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace building_e2e {

// The start view (800 x 600).
constexpr const char* kWorker = "351 345";
const std::string kBuildingTab = HudSlots::Click(Hud().Tab(2));
const std::string kBarracksButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
// Green for the barracks: east of the house, clear of the build menu's frame.
constexpr const char* kSite = "520 440";
// On the site's wall as it stands east of that point.
constexpr const char* kOnSite = "600 440";
// The finished barracks' roof, and the pikeman's button of its toolbar.
constexpr const char* kBarracksRoof = "620 330";
const std::string kPikemanButton = HudSlots::Click(Hud().Command(0, 1));
constexpr int32_t kBarracks = 5203;
constexpr int32_t kPikeman = 5104;
// The barracks on the screen above the toolbar, and where a trained unit stands beside its
// exit (below the tooltip of the toolbar's button).
constexpr int kBarracksBox[4] = {440, 220, 720, 496};
constexpr int kBesideExitBox[4] = {700, 452, 730, 496};

std::vector<std::vector<int32_t>> Recorded(const fs::path& file, int32_t id)
{
    std::vector<std::vector<int32_t>> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == id) {
            std::vector<int32_t> words;
            for (int32_t i = 0; i < command.Count(); ++i)
                words.push_back(command.Param(i));
            out.push_back(words);
        }
    });
    return out;
}

// The player's saved objects of a type: the text from each one's GUID to the next object's.
// The computer player of the other camp builds and trains too.
std::vector<std::string> SavedObjects(const std::string& text, int32_t guid, int32_t colour = 0)
{
    std::vector<std::string> out;
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    const std::string owner = "<m_ColorID>" + std::to_string(colour) + "</>";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t next = text.find("<m_GUID>", at + key.size());
        std::string object = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (object.find(owner) != std::string::npos)
            out.push_back(std::move(object));
    }
    return out;
}

TEST(BuildingEndToEnd, AWorkerRaisesABarracksThatTrainsPikemen)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("buildinge2e");
    LinkDemoData(folder.Absolute());
    fs::create_directories(folder.Absolute() / "savegame");
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    // The level runs; the passes after it let the fog lift from the start view.
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot start.bmp");
    steps.After(2, std::string("click left ") + kWorker);
    steps.After(10, std::string("click left ") + kBuildingTab);
    steps.After(10, std::string("click left ") + kBarracksButton);
    steps.After(10, std::string("mousemove ") + kSite);
    steps.After(10, std::string("click left ") + kSite);
    steps.After(1, "waitlog 60 SetBuildingClick PlayerID 0");
    steps.After(10, "screenshot site.bmp");
    steps.After(1, std::string("mousemove ") + kOnSite);
    steps.After(10, std::string("click right ") + kOnSite);
    steps.After(1, "waitlog 60 PMSG_CONSTRUCT_BUILDING empfangen");
    steps.After(1, "waitlog 300 5203 fertig gebaut (Spieler 0)");
    steps.After(20, "screenshot built.bmp");
    steps.After(2, std::string("click left ") + kBarracksRoof);
    steps.After(10, std::string("click left ") + kPikemanButton);
    steps.After(10, std::string("click left ") + kPikemanButton);
    steps.After(1, "waitlog 180 Einheit 5104 hergestellt");
    // The pikeman steps out and walks on to the meeting point: a few looks while he does (a
    // pass is more game time on a loaded machine).
    constexpr int kTrainedLooks = 4;
    for (int look = 0; look < kTrainedLooks; ++look)
        steps.After(look == 0 ? 3 : 9, "screenshot trained" + std::to_string(look) + ".bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"end.sav\",1)");
    // The console writes the file in the pass that reads the Return.
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(900)), 0);
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << log;

    // What the player sent: the site, the worker to it, and the pikemen.
    const fs::path record = folder.Absolute() / "autoplay.rec";
    const auto clicks = Recorded(record, PCMD_SET_BUILDING_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0][0], 0);
    EXPECT_EQ(clicks[0][3], kBarracks);
    EXPECT_EQ(Recorded(record, PCMD_CONSTRUCT).size(), 1u);
    EXPECT_GE(Recorded(record, PCMD_PRODUCE).size(), 2u);

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "end.sav").string(), text)) << log;
    const std::vector<std::string> barracks = SavedObjects(text, kBarracks);
    ASSERT_EQ(barracks.size(), 1u);
    EXPECT_NE(barracks[0].find("<m_BuildCounter>0</>"), std::string::npos) << "built to the end";
    // The first is out when the script goes on; the second may still be in training.
    EXPECT_GE(SavedObjects(text, kPikeman).size(), 1u) << "a pikeman trained";
    EXPECT_LE(SavedObjects(text, kPikeman).size(), 2u);

    // The site's stage, the finished barracks and the trained pikemen are seen.
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture site = ReadBmp(folder.Absolute() / "site.bmp");
    const Picture done = ReadBmp(folder.Absolute() / "built.bmp");
    ASSERT_TRUE(start.Ok() && site.Ok() && done.Ok());
    EXPECT_GT(ChangedShare(start, done, kBarracksBox), 0.3) << "the barracks stands where grass was";
    EXPECT_GT(ChangedShare(site, done, kBarracksBox), 0.2) << "the early site is not yet the barracks";
    double beside = 0.0;
    for (int look = 0; look < kTrainedLooks; ++look) {
        const Picture trained = ReadBmp(folder.Absolute() / ("trained" + std::to_string(look) + ".bmp"));
        ASSERT_TRUE(trained.Ok());
        beside = std::max(beside, ChangedShare(done, trained, kBesideExitBox));
    }
    EXPECT_GT(beside, 0.08) << "the pikeman beside the barracks";
}

// The house's meeting point set on a tree with its toolbar button: the worker it makes next is
// ordered at the tree as the player's own right click would order him, and fells it.
constexpr const char* kHouseRoof = "285 292";
const std::string kMeetingPointButton = HudSlots::Click(Hud().Command(2, 2));
const std::string kWorkerButton = HudSlots::Click(Hud().Command(3, 0));
// A tree right of the camp's workers, in the start view.
constexpr const char* kMeetingTree = "640 290";
constexpr const char* kMeetingTreeObject = "[OBJECT]\n{\nOBJ_GUID 5301\nOBJ_POSITION 3008.0 560.0 7104.0\n}\n";
constexpr int32_t kHouse = 5201;
constexpr int32_t kWorkerType = 5102;
constexpr int32_t kNoPoint = -1;

TEST(BuildingEndToEnd, ANewWorkerGoesToFellTheTreeTheHousesMeetingPointIsOn)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("meetinge2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, kMeetingTreeObject);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot start.bmp");
    steps.After(2, std::string("click left ") + kHouseRoof);
    steps.After(10, "screenshot house.bmp");
    steps.After(2, std::string("click left ") + kMeetingPointButton);
    steps.After(5, std::string("mousemove ") + kMeetingTree);
    steps.After(10, "screenshot pointing.bmp");
    steps.After(2, std::string("click left ") + kMeetingTree);
    steps.After(10, std::string("click left ") + kWorkerButton);
    // The computer's camp makes workers too, and the camp's own go to other trees: waited for
    // is a worker going to this tree's cell.
    steps.After(1, "keydown Tab");
    steps.After(1, "waitlog 300 Gehe zu Baum TreePos: 23 55");
    // Smoothed, the way is short: the picture is taken while he walks it, at the game's own speed.
    steps.After(1, "keyup Tab");
    steps.After(25, "screenshot felling.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"end.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(dir);
    // KORVANTH_BUILDING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_BUILDING_SHOTS", "meeting_");

    // The meeting point went out on the tree for the house, and the one order the game's GUI
    // gave afterwards is the fell order for the tree and the new worker alone.
    const fs::path record = dir / "autoplay.rec";
    const auto meeting = Recorded(record, PCMD_SET_MEETING_POINT);
    ASSERT_EQ(meeting.size(), 1u) << log;
    ASSERT_EQ(meeting[0].size(), 4u);
    EXPECT_EQ(meeting[0][0], kNoPoint);
    const int32_t tree = meeting[0][1];
    EXPECT_EQ(meeting[0][2], 1);
    const auto fell = Recorded(record, PCMD_CUT_WOOD);
    ASSERT_EQ(fell.size(), 1u) << log;
    ASSERT_GE(fell[0].size(), 3u);
    EXPECT_EQ(fell[0][0], tree) << "felling the meeting point's tree";
    EXPECT_EQ(fell[0][1], 1) << "one unit";
    const int32_t worker = fell[0][2];
    EXPECT_EQ(Recorded(record, PCMD_PRODUCE).size(), 1u);

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text)) << log;
    const std::vector<std::string> houses = SavedObjects(text, kHouse);
    ASSERT_FALSE(houses.empty());
    EXPECT_NE(houses[0].find("<m_MeetingTarget>" + std::to_string(tree) + "</>"), std::string::npos)
        << "the house keeps the tree as its meeting point";
    EXPECT_NE(log.find("Gehe zu Baum TreePos: 23 55"), std::string::npos);
    // The level's five workers of the camp and the new one.
    EXPECT_EQ(SavedObjects(text, kWorkerType).size(), 6u);
    EXPECT_GT(worker, 0);

    // What the player saw: the house's toolbar, the pointer over the tree, the worker there.
    const Picture start = ReadBmp(dir / "start.bmp");
    const Picture house = ReadBmp(dir / "house.bmp");
    const Picture felling = ReadBmp(dir / "felling.bmp");
    ASSERT_TRUE(start.Ok() && house.Ok() && felling.Ok());
    const HudRect toolbar = HudSlots::ToScreen(Hud().PanelClient());
    EXPECT_GT(ChangedShare(start, house, toolbar.left, toolbar.top, toolbar.right, toolbar.bottom), 0.1) << "the house's toolbar";
    // The new worker's way from the house to the tree.
    constexpr int kWayToTreeBox[4] = {420, 340, 640, 440};
    EXPECT_GT(ChangedShare(house, felling, kWayToTreeBox), 0.01) << "the worker on his way to the tree";
}

} // namespace building_e2e
