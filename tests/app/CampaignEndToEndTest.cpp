// The demo campaign as a new player meets it: from the start page a profile, the single-player
// menu's campaign button, the campaign menu with the first campaign's entries and its first
// level; in the level the captain's portrait and words in cinema mode, the camera's flight from
// the robbers' camp to the village, the quests on the quest page; the won level leads through
// the statistics straight into the next level, and the profile keeps the campaign's progress.
// The later levels lead from the ford to the siege of the robbers' castle, the campaign's end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/Campaign.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace campaign_e2e {
namespace fs = std::filesystem;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;

int ToX(int x) { return x * kWidth / 1280; }
int ToY(int y) { return y * kHeight / 1024; }
double Share(const Picture& p, int x0, int y0, int x1, int y1, bool (*test)(int, int, int))
{
    const int box[4] = {ToX(x0), ToY(y0), ToX(x1), ToY(y1)};
    return BoxShare(p, box, test);
}
// The page captions' and the level title's pale gold (FFF0D890).
bool Gold(int r, int g, int b) { return r > 170 && g > 150 && b < g - 30 && r > b + 60; }
bool Light(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool Black(int r, int g, int b) { return r < 12 && g < 12 && b < 12; }

TEST(CampaignEndToEnd, ANewPlayerPlaysTheFirstCampaignLevelAndGoesOnToTheNext)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("campaign");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                   "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 384);                     // single player: no profile yet
    s.Type(p + 40, "ANNA").Click(p + 46, 640, 326); // name, create
    s.Click(p + 62, 533, 664);                    // ok
    s.Click(p + 102, 624, 748);                   // campaign
    s.At(p + 103, "waitlog 60 GetDialog: KAMPAGNE0");
    // A new profile stands at the campaign's headline: the player picks the first level.
    s.Click(p + 140, 536, 304);
    s.At(p + 141, "waitlog 60 GetDialog: CAMPAIGNLEVEL");
    s.At(p + 180, "screenshot menu.bmp");
    s.Click(p + 181, 1050, 708);                  // start the level
    // The introduction: portrait and words, then the flight (the script says where it stands).
    s.At(p + 182, "waitlog 180 Set Var einleitung mit 1");
    s.At(p + 240, "screenshot dialogue.bmp");
    s.At(p + 241, "waitlog 120 Set Var gesprochen mit 1");
    s.At(p + 290, "screenshot flight.bmp");
    s.At(p + 291, "waitlog 120 Set Var geflogen mit 1");
    s.At(p + 292, "screenshot village.bmp");
    s.At(p + 293, "waitlog 120 Set Var aufgaben mit 1");
    // The quest page from the in-game options, and back to the game.
    s.At(p + 300, "key Escape");
    s.At(p + 301, "waitlog 30 GetDialog: INGAMEOPTIONS");
    s.Click(p + 340, 624, 714);                   // quests
    s.At(p + 341, "waitlog 30 GetDialog: QUESTMENU2");
    s.At(p + 380, "screenshot quests.bmp");
    s.Click(p + 381, 640, 788);                   // ok
    s.Click(p + 420, 624, 258);                   // back to the game
    // The player holds the speed-up key until the village has held out.
    s.At(p + 440, "keydown Tab");
    s.At(p + 441, "waitlog 600 GetDialog: GAMEEND_VICTORY");
    s.At(p + 442, "keyup Tab");
    s.At(p + 480, "screenshot won.bmp");
    s.Click(p + 481, 624, 608);                   // "End" on the victory page
    s.At(p + 482, "waitlog 60 GetDialog: ACCOUNTING");
    s.Click(p + 520, 1080, 158);                  // on with the campaign
    s.At(p + 521, "waitlog 180 Versuche, LevelScript data/levels/kampagne/grenzmark2.ini");
    s.At(p + 600, "screenshot next.bmp");
    s.At(p + 601, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(900));
    // KORVANTH_CAMPAIGN_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CAMPAIGN_SHOTS", "campaign_");
    ASSERT_EQ(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time\n" << log;
    EXPECT_NE(log.find("Kamerafahrt Anflug: 3 Positionen"), std::string::npos) << "the flight flew";
    EXPECT_NE(log.find("Set Var sieg mit 1"), std::string::npos) << "the village held out";
    EXPECT_EQ(log.find("gibt es nicht, sie wird"), std::string::npos) << "the level's script is carried out whole";

    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    const Picture dialogue = ReadBmp(folder.Absolute() / "dialogue.bmp");
    const Picture flight = ReadBmp(folder.Absolute() / "flight.bmp");
    const Picture village = ReadBmp(folder.Absolute() / "village.bmp");
    const Picture quests = ReadBmp(folder.Absolute() / "quests.bmp");
    const Picture next = ReadBmp(folder.Absolute() / "next.bmp");
    ASSERT_TRUE(menu.Ok() && dialogue.Ok() && flight.Ok() && village.Ok() && quests.Ok() && next.Ok());
    // The campaign menu's caption, the entry list and the level page's title side by side.
    EXPECT_GT(Share(menu, 70, 220, 370, 260, Gold), 0.02) << "the campaign menu's caption";
    EXPECT_GT(Share(menu, 884, 220, 1216, 270, Gold), 0.02) << "the level's title";
    EXPECT_GT(Share(menu, 460, 240, 800, 320, Light), 0.005) << "the reached entries";
    // Cinema mode: black bars above and below while the captain speaks and the camera flies.
    EXPECT_GT(Share(dialogue, 0, 0, 1280, 60, Black), 0.9) << "the upper bar";
    EXPECT_GT(Share(flight, 150, 910, 1280, 960, Black), 0.9) << "the lower bar";
    EXPECT_GT(ChangedShare(flight, village, 0, kHeight / 5, kWidth, kHeight * 4 / 5), 0.2)
        << "the camera flew on from where it was";
    // The quest page lists the two quests in its text.
    EXPECT_GT(Share(quests, 270, 220, 1010, 300, Light), 0.01) << "the quests' lines";
    EXPECT_LT(Share(quests, 270, 400, 1010, 700, Light), 0.01) << "no more than the two quests";

    // The profile: the first level won, the next one reached and current.
    // The campaign file as the game reads it, from the game's folder.
    CCampaign campaign;
    const fs::path here = fs::current_path();
    fs::current_path(folder.Absolute());
    const bool read = campaign.Load("data/gifcon/campaign.ini") && campaign.LoadProfiles("profiles.ini");
    fs::current_path(here);
    ASSERT_TRUE(read);
    EXPECT_EQ(campaign.GetCurrentName(), u"anna") << "typed without Shift";
    EXPECT_EQ(campaign.GetCurCampaignID(), 0);
    EXPECT_EQ(campaign.GetCurLevelID(), 3);
    std::vector<int32_t> names;
    campaign.GetLevelNames(names);
    EXPECT_EQ(names, (std::vector<int32_t>{16010, 17615, 17610, 19400})) << "the next level is listed";
}


// The player's deeds in a level, handed to the game through the console as a script of the
// player's orders: the captain led to the ford and its guard beaten; the robbers' keep brought
// down behind its wall.
constexpr const char* kFordDeeds = "{\n[BESCHREIBUNG]=Taten\n"
                                   "[AKTION=x153;hauptmann;AREA Furt;AREA Furt:zur Furt]\n"
                                   "[AKTION=x193;furtwache:geschlagen]\n}\n";
constexpr const char* kSiegeDeeds = "{\n[BESCHREIBUNG]=Taten\n[AKTION=x384;14;raeuberburg;0:gefallen]\n}\n";

void ConsoleLine(StepScript& s, const std::string& line)
{
    s.After(2, "key F12");
    s.Typed(5, line);
    s.After(0, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
}

TEST(CampaignEndToEnd, TheFordLeadsToTheSiegeOfTheRobbersCastleAndTheCampaignsEnd)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("campaign_flow");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\n" + std::string(kWindowedSettings));
    folder.Write("taten2.abl", kFordDeeds);
    folder.Write("taten3.abl", kSiegeDeeds);
    // A player whose campaign stands at its second level, the first one won.
    {
        CCampaign campaign;
        const fs::path here = fs::current_path();
        fs::current_path(folder.Absolute());
        ASSERT_TRUE(campaign.Load("data/gifcon/campaign.ini"));
        fs::current_path(here);
        campaign.SelectProfile(campaign.AddProfile(u"Anna"));
        campaign.SelectCampaign(0);
        campaign.SetCurLevel(2);
        campaign.OnLevelFinished(true);
        ASSERT_EQ(campaign.GetCurLevelID(), 3);
        ASSERT_TRUE(campaign.SaveProfiles((folder.Absolute() / "profiles.ini").string()));
    }

    // Waits hold for a log line written since the start, so each waits for a line of its own
    // level; a wait starts a pass after the click or key it waits for.
    StepScript s;
    // The ford: the captain's words and the flight over the ford to the camp, then the player's
    // deeds and the speed-up key.
    s.After(0, "waitlog 300 Text 19407 gezeigt");
    ConsoleLine(s, "game/addflowcontrol(\"taten2.abl\")");
    s.After(2, "keydown Tab");
    s.After(1, "waitlog 600 GetDialog: GAMEEND_VICTORY");
    s.After(1, "keyup Tab");
    s.After(40, "screenshot fordwon.bmp");
    s.After(1, "click left 400 365");          // "End" on the victory page
    s.After(1, "waitlog 60 GetDialog: ACCOUNTING");
    s.After(40, "click left 686 104");         // on with the campaign
    // The siege: the flight from the robbers' keep along their wall to the camp.
    s.After(1, "waitlog 180 Versuche, LevelScript data/levels/kampagne/grenzmark3.ini");
    s.After(0, "waitlog 300 Kamerafahrt Burgflug");
    s.After(0, "waitlog 300 Text 19427 gezeigt");
    ConsoleLine(s, "game/addflowcontrol(\"taten3.abl\")");
    s.After(2, "keydown Tab");
    // The keep has fallen; three seconds on the victory page comes.
    s.After(1, "waitlog 600 Text 19431 gezeigt");
    s.After(1, "keyup Tab");
    s.After(200, "screenshot siegewon.bmp");
    s.After(1, "click left 400 365");
    s.After(80, "screenshot accounting.bmp");
    s.After(1, "click left 686 104");
    s.After(120, "screenshot end.bmp");
    s.After(1, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "kampagne/grenzmark2"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(), run, std::chrono::seconds(900));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CAMPAIGN_SHOTS", "flow_");
    ASSERT_EQ(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time\n" << log;
    for (const char* line : {"Kamerafahrt Furtflug: 3 Positionen", "Kamerafahrt Burgflug: 3 Positionen",
                             "Set Var furt mit 1", "Set Var wache mit 1", "Set Var sieg mit 1"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("Set Var niederlage"), std::string::npos) << "the captain lived";
    EXPECT_EQ(log.find("gibt es nicht, sie wird"), std::string::npos) << "the levels' scripts are carried out whole";
    EXPECT_EQ(log.find("hat keinen Bauplatz"), std::string::npos) << "the robbers' wall stands";
    EXPECT_NE(log.find("Muster 6070 steht auf Burgfeld"), std::string::npos) << "with its gate";
    EXPECT_EQ(log.find("Versuche, LevelScript data/levels/multiplayer"), std::string::npos)
        << "no level follows the campaign's last";

    const Picture fordWon = ReadBmp(folder.Absolute() / "fordwon.bmp");
    const Picture siegeWon = ReadBmp(folder.Absolute() / "siegewon.bmp");
    const Picture end = ReadBmp(folder.Absolute() / "end.bmp");
    ASSERT_TRUE(fordWon.Ok() && siegeWon.Ok() && end.Ok());
    // Each level is won over the land round the player's camp, where the flight ended: left of
    // the victory page it is uncovered, not the fog's black.
    EXPECT_LT(Share(fordWon, 0, 200, 400, 800, Black), 0.3) << "the ford level's camp";
    EXPECT_LT(Share(siegeWon, 0, 200, 400, 800, Black), 0.3) << "the siege level's camp";
    EXPECT_GT(ChangedShare(fordWon, siegeWon, 0, kHeight / 5, kWidth / 3, kHeight * 4 / 5), 0.1) << "another land";
    // After the campaign's last level the campaign menu, at the next campaign.
    EXPECT_GT(Share(end, 70, 220, 370, 260, Gold), 0.02) << "the campaign menu's caption";

    // The profile: both levels won, the demo's first campaign behind the player.
    CCampaign campaign;
    const fs::path here = fs::current_path();
    fs::current_path(folder.Absolute());
    const bool read = campaign.Load("data/gifcon/campaign.ini") && campaign.LoadProfiles("profiles.ini");
    fs::current_path(here);
    ASSERT_TRUE(read);
    EXPECT_EQ(campaign.GetCurCampaignID(), 1) << "the next campaign";
    std::vector<int32_t> names;
    campaign.SelectCampaign(0);
    campaign.GetLevelNames(names);
    EXPECT_EQ(names, (std::vector<int32_t>{16010, 17615, 17610, 19400, 19420})) << "every level reached";
}

} // namespace campaign_e2e
