// The real program from its start page, driven through the menus as a player would with
// injected mouse clicks and keys: a profile is made, a skirmish on the demo map against one
// computer player is set up and started, saved from the in-game menu, left through the game
// end and statistics pages, loaded again from the start page, and the program is quit. A
// second pair of runs changes the resolution and a volume on the options pages and finds
// both again after a restart. Log, profiles, savegame, settings and the pictures of every
// page are checked.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;

// Share of pixels in a design-space rectangle whose colour is the menu frames' dark brown.
double FrameShare(const Picture& p, int left, int top, int right, int bottom)
{
    size_t frame = 0, all = 0;
    for (int y = top * p.height / 1024; y < bottom * p.height / 1024; ++y)
        for (int x = left * p.width / 1280; x < right * p.width / 1280; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            frame += c[0] > c[2] + 8 && c[0] < 110 && c[1] < 90 && c[2] < 70 ? 1 : 0;
        }
    return all ? double(frame) / double(all) : 0.0;
}

// The game from its start page, the script's screenshots drawn, on passes as long as the frame
// limiter's (the passes above were counted for them); the volumes are kept by the sound
// system, which needs a device, if only the null one. The limit only guards against a hung
// program: the longest run took 210 s on a loaded two-core machine with sanitizers and
// software drawing.
RealGameRun MenuRun(int frameLimit, std::vector<std::pair<std::string, std::optional<std::string>>> env)
{
    RealGameRun run = OnlyScreenshotsDrawn({{}, frameLimit, std::move(env)});
    run.passMs = kPacedPassMs;
    return run;
}
int RunMenus(const fs::path& folder, const std::string& script, int frameLimit)
{
    return RunRealGameScript(folder, script, MenuRun(frameLimit, {{"KORVANTH_AUDIO", "null"}}), std::chrono::seconds(540));
}

class MenuEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        LinkDemoData(m_Folder.Absolute());
        m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                         "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    }
    Picture Shot(const std::string& name) const { return ReadBmp(m_Folder.Absolute() / name); }
    std::string Log() const { return RealGameLog(m_Folder.Absolute()); }

    ScratchFolder m_Folder{"menus"};
};

TEST_F(MenuEndToEnd, ProfileSkirmishSaveLeaveLoadAndQuit)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    // Pages slide for 150 ms; a page change (slide out, then in) is over within 20 passes.
    s.At(p, "screenshot start.bmp").Click(p + 5, 640, 384);              // single player: no profile yet
    s.Type(p + 40, "ANNA").Click(p + 46, 640, 326);                       // name, create
    s.At(p + 60, "screenshot profile.bmp").Click(p + 62, 533, 664);      // ok
    s.At(p + 100, "screenshot singleplayer.bmp").Click(p + 102, 640, 364); // new skirmish
    s.At(p + 140, "screenshot setup.bmp").Click(p + 142, 800, 214);      // the demo map
    s.Click(p + 146, 215, 834);                                           // next
    s.At(p + 186, "screenshot slots.bmp").Click(p + 188, 218, 498);      // the second slot's list
    s.Click(p + 200, 218, 562);                                           // a computer player
    s.At(p + 214, "screenshot slots2.bmp").Click(p + 216, 220, 834);     // start
    // The start view's fog lifts in the game's first seconds.
    s.At(p + 460, "screenshot game.bmp").At(p + 462, "key Escape");      // the in-game menu
    s.At(p + 490, "screenshot ingame.bmp").Click(p + 492, 640, 350);     // save
    s.At(p + 530, "screenshot save.bmp").Type(p + 532, "MILL").Click(p + 538, 506, 694);
    s.At(p + 570, "screenshot saved.bmp").At(p + 572, "key Escape");
    s.Click(p + 600, 640, 578);                                           // leave the game
    s.At(p + 630, "screenshot question.bmp").Click(p + 632, 526, 594);   // yes
    s.At(p + 670, "screenshot defeat.bmp").Click(p + 672, 640, 624);     // end
    s.At(p + 720, "screenshot statistics.bmp").Click(p + 722, 1096, 104); // main menu
    s.At(p + 760, "screenshot start2.bmp").Click(p + 762, 640, 384);     // single player
    s.Click(p + 800, 640, 444);                                           // load game
    s.At(p + 840, "screenshot load.bmp").Click(p + 842, 506, 694);       // load the first
    s.At(p + 890, "screenshot loaded.bmp").At(p + 892, "key Escape");
    s.Click(p + 920, 640, 654);                                           // quit the program
    s.Click(p + 950, 526, 594);                                           // yes
    const int exit = RunMenus(m_Folder.Absolute(), s.Text(), p + 1100);
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_MENU_SHOTS", "skirmish_");
    ASSERT_EQ(exit, 0);

    const std::string log = Log();
    ASSERT_FALSE(log.empty()) << "no log file written";
    // The program ended through the quit question, not the frame limit.
    EXPECT_EQ(log.find("Durchl\xC3\xA4ufe") == std::string::npos, false);
    EXPECT_NE(log.find("try to load DATA/MEN\xC3\x9C/START.DLG"), std::string::npos) << log;
    EXPECT_EQ(log.find("sorry no Dialog loaded"), std::string::npos);
    EXPECT_EQ(log.find("Fehler so um Zeile"), std::string::npos);
    EXPECT_NE(log.find("Level gew\xC3\xA4hlt: data/levels/multiplayer/riverford.lvl"), std::string::npos);
    EXPECT_NE(log.find("Spielstand savegame/mill.000 geschrieben"), std::string::npos) << log;
    // The slots of the set-up page are the game's players: the second one is run by the computer.
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Gesamt Ladezeit"), std::string::npos) << "the savegame was not loaded";

    // The profile: its name, written character by character, and its id in the savegame's name.
    const std::string profiles = m_Folder.Read("profiles.ini");
    EXPECT_NE(profiles.find("<m_CurProfileID>0</>"), std::string::npos) << profiles.substr(0, 400);
    EXPECT_NE(profiles.find("<i0000>97</><i0001>110</><i0002>110</><i0003>97</><i0004>0</>"), std::string::npos)
        << profiles.substr(0, 600);
    EXPECT_TRUE(fs::file_size(m_Folder.Absolute() / "savegame" / "mill.000") > 1000);

    // Each page is seen where its dialog file puts it.
    struct PageShot {
        const char* file;
        int left, top, right, bottom; // a part of the page's frame, design units
    };
    const PageShot pages[] = {
        {"start.bmp", 460, 320, 820, 700},           {"profile.bmp", 400, 700, 880, 740},
        {"singleplayer.bmp", 460, 660, 820, 700},    {"setup.bmp", 80, 720, 600, 780},
        {"slots.bmp", 80, 720, 1200, 780},           {"ingame.bmp", 460, 680, 820, 700},
        {"save.bmp", 360, 640, 920, 660},            {"question.bmp", 410, 400, 870, 420},
        {"defeat.bmp", 460, 660, 820, 700},          {"statistics.bmp", 80, 340, 1200, 400},
        {"start2.bmp", 460, 320, 820, 700},          {"load.bmp", 360, 640, 920, 660},
    };
    for (const PageShot& page : pages) {
        SCOPED_TRACE(page.file);
        const Picture shot = Shot(page.file);
        ASSERT_TRUE(shot.Ok());
        EXPECT_GT(FrameShare(shot, page.left, page.top, page.right, page.bottom), 0.5);
    }
    // The game itself: the demo map's ground before saving and after loading, no page over it.
    for (const char* file : {"game.bmp", "saved.bmp", "loaded.bmp"}) {
        SCOPED_TRACE(file);
        const Picture shot = Shot(file);
        ASSERT_TRUE(shot.Ok());
        EXPECT_GT(GroundShare(shot), 0.3);
        EXPECT_LT(FrameShare(shot, 460, 320, 820, 700), 0.2);
    }
}

TEST_F(MenuEndToEnd, ResolutionAndVolumeHoldAfterARestart)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 544);                                  // options
    s.Click(p + 45, 260, 324);                                 // sound
    s.Click(p + 85, 1170, 318);                                // music far right
    s.At(p + 100, "screenshot sound.bmp").Click(p + 102, 260, 404); // video
    s.Click(p + 142, 981, 308);                                // the resolution list
    // The list: the screen's 1280 x 1024 at 32 and 16 bits, then the window sizes.
    s.At(p + 156, "screenshot modes.bmp").Click(p + 158, 981, 399); // 800 x 600
    s.Click(p + 166, 876, 650);                                // accept: the window is 800 x 600 now
    s.At(p + 190, "screenshot video.bmp").Click(p + 192, 260, 644, 800, 600); // ok: saves, back to start
    s.At(p + 240, "quit");
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), s.Text(), p + 300), 0);
    std::string settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find("<ScreenXSize>800</>"), std::string::npos) << settings.substr(0, 2000);
    EXPECT_NE(settings.find("<ScreenYSize>600</>"), std::string::npos);
    const size_t volumes = settings.find("<m_Volumes>");
    ASSERT_NE(volumes, std::string::npos);
    const std::string music = settings.substr(volumes, 80);
    EXPECT_EQ(music.find("<i0000>349</>"), std::string::npos) << music;

    // Again: the window opens at the new size and the volume stays.
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), std::to_string(p) + " screenshot again.bmp\n" + std::to_string(p + 2) +
                                               " quit\n",
                      p + 100),
              0);
    const Picture again = Shot("again.bmp");
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.width, 800);
    EXPECT_EQ(again.height, 600);
    settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find(music), std::string::npos) << "the music volume changed on the way";
}

// The sound page's driver list shows the null output's one driver; the 3D switch brings the
// output up anew (the null output has no hardware channels, so 3D sound stays off); swapped
// channels are saved and shown checked after a restart.
TEST_F(MenuEndToEnd, TheSoundPageSwapsChannelsRestartsTheOutputAndListsTheDriver)
{
    const int p = kStartPage;
    const fs::path audioLog = m_Folder.Absolute() / "audio.log";
    const auto run = [&](const std::string& script, int frames) {
        return RunRealGameScript(m_Folder.Absolute(), script,
                                 MenuRun(frames, {{"KORVANTH_AUDIO", "null"}, {"KORVANTH_AUDIO_LOG", audioLog.string()}}),
                                 std::chrono::seconds(540));
    };
    const auto outputStarts = [&] {
        std::ifstream in(audioLog);
        int starts = 0;
        for (std::string line; std::getline(in, line);)
            starts += line.rfind("Init ", 0) == 0 ? 1 : 0;
        return starts;
    };
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 544);                                          // options
    s.Click(p + 45, 260, 324);                                         // sound
    s.At(p + 85, "screenshot sound.bmp").Click(p + 87, 955, 542);      // the driver list
    s.At(p + 100, "screenshot drivers.bmp").Click(p + 102, 955, 578);  // its one row: the driver in use
    s.Click(p + 110, 772, 686);                                        // swap channels
    s.Click(p + 118, 772, 622);                                        // 3D sound
    s.At(p + 140, "screenshot swapped.bmp").Click(p + 142, 260, 644);  // ok: saves, back to start
    s.At(p + 190, "quit");
    ASSERT_EQ(run(s.Text(), p + 250), 0);
    const std::string log = Log();
    // The program's start and the 3D switch; choosing the driver in use kept the output.
    EXPECT_EQ(outputStarts(), 2) << log.substr(0, 3000);
    std::string settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find("<m_RevertChannels>1</>"), std::string::npos) << settings.substr(0, 3000);
    EXPECT_NE(settings.find("<m_IsHardwareOn>0</>"), std::string::npos);
    EXPECT_NE(settings.find("<m_DriverID>0</>"), std::string::npos);

    // Again: the page shows the swap checked.
    MenuInputScript again(kWidth, kHeight);
    again.Click(p + 5, 640, 544);
    again.Click(p + 45, 260, 324);
    again.At(p + 85, "screenshot again.bmp").At(p + 87, "quit");
    ASSERT_EQ(run(again.Text(), p + 150), 0);
    settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find("<m_RevertChannels>1</>"), std::string::npos);
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_MENU_SHOTS", "sound_");
    const Picture sound = Shot("sound.bmp");
    const Picture drivers = Shot("drivers.bmp");
    const Picture swapped = Shot("swapped.bmp");
    const Picture later = Shot("again.bmp");
    ASSERT_TRUE(sound.Ok());
    ASSERT_TRUE(drivers.Ok());
    ASSERT_TRUE(swapped.Ok());
    ASSERT_TRUE(later.Ok());
    // In window pixels: the swap's check box, the 3D one, and the list below the driver box.
    const auto box = [](int left, int top, int right, int bottom) {
        return std::array<int, 4>{left * kWidth / 1280, top * kHeight / 1024, right * kWidth / 1280,
                                  bottom * kHeight / 1024};
    };
    const auto changed = [](const Picture& a, const Picture& b, const std::array<int, 4>& r) {
        return ChangedShare(a, b, r[0], r[1], r[2], r[3]);
    };
    const auto swapBox = box(750, 664, 794, 708);
    const auto threeD = box(750, 600, 794, 644);
    const auto list = box(750, 566, 1160, 600);
    EXPECT_GT(changed(sound, drivers, list), 0.05) << "the driver list opened";
    EXPECT_GT(changed(sound, swapped, swapBox), 0.02) << "the swap was checked";
    EXPECT_LT(changed(sound, swapped, threeD), 0.01) << "3D sound stays off without hardware channels";
    EXPECT_LT(changed(swapped, later, swapBox), 0.01) << "the swap is still checked";
    // The box shows the chosen driver as it did before its list opened.
    EXPECT_LT(changed(sound, swapped, box(750, 520, 1160, 564)), 0.01) << "the driver's name";
}

TEST_F(MenuEndToEnd, AKeyBoundOnTheControlsPageIsSavedWithTheSettings)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 544);                                      // options
    s.Click(p + 45, 260, 564);                                     // controls
    s.At(p + 85, "screenshot controls.bmp").Click(p + 87, 700, 306); // the first function
    s.Click(p + 95, 860, 668);                                     // the key field
    s.At(p + 100, "key 5");                                        // a digit: kept
    s.At(p + 104, "key F7");
    s.At(p + 110, "screenshot bound.bmp").Click(p + 112, 260, 644); // ok: saves, back to start
    s.At(p + 150, "quit");
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), s.Text(), p + 200), 0);
    const Picture controls = Shot("controls.bmp");
    const Picture bound = Shot("bound.bmp");
    ASSERT_TRUE(controls.Ok());
    ASSERT_TRUE(bound.Ok());
    // The page's frame stands right of the options.
    EXPECT_GT(FrameShare(controls, 900, 700, 1180, 790), 0.5);
    // Selecting a function fills its name label (picture pixels; the label was empty).
    EXPECT_GT(ChangedShare(controls, bound, 270, 280, 460, 298), 0.01);
    // The digit was kept for the game; F7 now selects group 1.
    const std::string settings = m_Folder.Read("Engine.ini");
    EXPECT_TRUE(std::regex_search(settings, std::regex("<k[0-9]+>1</><v[0-9]+>F7</>"))) << settings.substr(0, 3000);
    EXPECT_TRUE(std::regex_search(settings, std::regex("<k[0-9]+>5</><v[0-9]+>5</>")));
}

TEST_F(MenuEndToEnd, TheGameSpeedSetOnTheGameplayPageHoldsAfterARestart)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 544);                                        // options
    s.Click(p + 45, 260, 470);                                       // gameplay
    s.At(p + 85, "screenshot gameplay.bmp").Click(p + 87, 1125, 462); // the game speed, near its right end
    s.At(p + 100, "screenshot faster.bmp").Click(p + 102, 260, 644); // ok: saves, back to start
    s.At(p + 150, "quit");
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), s.Text(), p + 200), 0);
    std::string settings = m_Folder.Read("Engine.ini");
    std::smatch speed;
    ASSERT_TRUE(std::regex_search(settings, speed, std::regex("<GameSpeed>([0-9]+)</>"))) << settings.substr(0, 2000);
    const int chosen = std::stoi(speed[1]);
    EXPECT_GT(chosen, 14) << "the default";
    EXPECT_LT(chosen, 20) << "the slider has 20 positions";

    // Again: the page shows the speed where it was left, and the settings keep it.
    MenuInputScript again(kWidth, kHeight);
    again.Click(p + 5, 640, 544);
    again.Click(p + 45, 260, 470);
    again.At(p + 85, "screenshot again.bmp").At(p + 87, "quit");
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), again.Text(), p + 150), 0);
    settings = m_Folder.Read("Engine.ini");
    EXPECT_NE(settings.find("<GameSpeed>" + std::to_string(chosen) + "</>"), std::string::npos);
    const Picture before = Shot("gameplay.bmp");
    const Picture faster = Shot("faster.bmp");
    const Picture later = Shot("again.bmp");
    ASSERT_TRUE(before.Ok());
    ASSERT_TRUE(faster.Ok());
    ASSERT_TRUE(later.Ok());
    // The page's frame stands right of the options.
    EXPECT_GT(FrameShare(before, 900, 700, 1180, 790), 0.5);
    // The game speed's slider, in window pixels: its knob moved, and came back where it was left.
    const int box[4] = {770 * kWidth / 1280, 440 * kHeight / 1024, 1160 * kWidth / 1280, 484 * kHeight / 1024};
    const double moved = ChangedShare(before, faster, box);
    EXPECT_GT(moved, 0.004);
    EXPECT_LT(ChangedShare(faster, later, box), moved / 2);
    // The sliders above it stayed.
    const int above[4] = {770 * kWidth / 1280, 280 * kHeight / 1024, 1160 * kWidth / 1280, 404 * kHeight / 1024};
    EXPECT_LT(ChangedShare(before, faster, above), 0.01);
}

TEST_F(MenuEndToEnd, AProfileDeletedAfterItsQuestionLeavesTheListEmptyAndTheCreditsShow)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 384);                                          // single player: no profile yet
    s.Type(p + 40, "ANNA").Click(p + 46, 640, 326);                     // name, create
    s.At(p + 60, "screenshot created.bmp").Click(p + 62, 731, 648);    // delete
    s.At(p + 100, "screenshot question.bmp").Click(p + 102, 510, 578); // yes
    s.At(p + 140, "screenshot deleted.bmp").Click(p + 142, 624, 768);  // cancel: no profile, so the start
    s.Click(p + 180, 640, 608);                                         // credits
    s.At(p + 200, "screenshot credits_early.bmp");
    s.At(p + 220, "screenshot credits.bmp").Click(p + 222, 624, 768);  // ok
    s.At(p + 260, "screenshot start.bmp").Click(p + 262, 640, 688);    // quit
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), s.Text(), p + 400), 0);

    const std::string log = Log();
    EXPECT_NE(log.find("deleting all savegames width 000"), std::string::npos) << log;
    EXPECT_NE(log.find("try to load DATA/MEN\xC3\x9C/CREDITS.DLG"), std::string::npos);
    const std::string profiles = m_Folder.Read("profiles.ini");
    EXPECT_NE(profiles.find("<m_CurProfileID>-1</>"), std::string::npos) << profiles.substr(0, 400);
    EXPECT_EQ(profiles.find("<i0000>97</><i0001>110</>"), std::string::npos) << "Anna is gone";
    // The credits are the credits file scrolling up, not a fixed text.
    EXPECT_EQ(log.find("sorry konnte credits"), std::string::npos) << log;
    const Picture creditsEarly = Shot("credits_early.bmp");
    const Picture creditsLater = Shot("credits.bmp");
    ASSERT_TRUE(creditsEarly.Ok() && creditsLater.Ok());
    const int creditsText[4] = {370 * kWidth / 1280, 190 * kHeight / 1024, 880 * kWidth / 1280, 700 * kHeight / 1024};
    EXPECT_GT(ChangedShare(creditsEarly, creditsLater, creditsText), 0.002) << "the credits scroll";

    const Picture created = Shot("created.bmp");
    const Picture deleted = Shot("deleted.bmp");
    ASSERT_TRUE(created.Ok());
    ASSERT_TRUE(deleted.Ok());
    // Each page where its dialog file puts it: the question over the profile page, the credits.
    struct PageShot {
        const char* file;
        int left, top, right, bottom; // a part of the page's frame, design units
    };
    const PageShot pages[] = {
        {"created.bmp", 400, 700, 880, 740}, {"question.bmp", 410, 400, 870, 420},
        {"deleted.bmp", 400, 700, 880, 740}, {"credits.bmp", 360, 705, 920, 735},
        {"start.bmp", 460, 320, 820, 700},
    };
    for (const PageShot& page : pages) {
        SCOPED_TRACE(page.file);
        const Picture shot = Shot(page.file);
        ASSERT_TRUE(shot.Ok());
        EXPECT_GT(FrameShare(shot, page.left, page.top, page.right, page.bottom), 0.5);
    }
    // With the list empty the ok and delete buttons are hidden: the frame shows where they were.
    const auto toWindow = [](int x, int y) { return std::pair{x * kWidth / 1280, y * kHeight / 1024}; };
    const auto [x0, y0] = toWindow(420, 620);
    const auto [x1, y1] = toWindow(828, 676);
    EXPECT_GT(ChangedShare(created, deleted, x0, y0, x1, y1), 0.1);
    EXPECT_GT(FrameShare(deleted, 420, 625, 828, 671), 0.5);
}

TEST_F(MenuEndToEnd, ASkirmishSetUpToSaveItsReplayIsPlayedBackFromTheRecordedGamesPage)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 384);                                             // single player: no profile yet
    s.Type(p + 40, "ANNA").Click(p + 46, 640, 326);                        // name, create
    s.Click(p + 62, 533, 664);                                            // ok
    s.Click(p + 102, 640, 364);                                           // new skirmish
    s.Click(p + 142, 800, 214);                                           // the demo map
    s.Click(p + 146, 200, 470);                                           // save the replay
    s.At(p + 150, "screenshot setup.bmp").Click(p + 152, 215, 834);      // next
    s.Click(p + 192, 218, 498);                                           // the second slot's list
    s.Click(p + 204, 218, 562);                                           // a computer player
    s.Click(p + 220, 220, 834);                                           // start
    // The start view's fog lifts in the game's first seconds.
    s.At(p + 500, "screenshot game.bmp").At(p + 502, "key Escape");      // the in-game menu
    s.Click(p + 532, 640, 578);                                           // leave the game
    s.Click(p + 562, 526, 594);                                           // yes
    s.Click(p + 602, 640, 624);                                           // end
    s.Click(p + 652, 1096, 104);                                          // main menu
    s.Click(p + 692, 640, 384);                                           // single player
    s.At(p + 730, "screenshot singleplayer.bmp").Click(p + 732, 640, 508); // recorded games
    s.At(p + 772, "screenshot recorded.bmp").Click(p + 774, 600, 266);   // the recording
    s.At(p + 790, "screenshot chosen.bmp").Click(p + 792, 490, 678);     // play
    s.At(p + 880, "screenshot playback.bmp").At(p + 882, "quit");
    const int exit = RunMenus(m_Folder.Absolute(), s.Text(), p + 1000);
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_MENU_SHOTS", "replay_");
    ASSERT_EQ(exit, 0);

    const std::string log = Log();
    std::smatch recorded;
    ASSERT_TRUE(std::regex_search(log, recorded, std::regex("Aufnahme nach (savegame/autoplay/[0-9]{6}-[0-9]{4})")))
        << log;
    const std::string recording = recorded[1];
    EXPECT_TRUE(fs::is_regular_file(m_Folder.Absolute() / recording)) << recording;
    EXPECT_NE(log.find("Autoplayfile: " + recording), std::string::npos) << log;
    EXPECT_EQ(log.find("Recordfile"), std::string::npos) << "the recording plays";
    EXPECT_EQ(log.find("Aufzeichnung"), std::string::npos) << "the recording was written whole";
    // Only the skirmish recorded itself, not its playback.
    EXPECT_EQ(log.find("Aufnahme nach", log.find("Aufnahme nach") + 1), std::string::npos);
    // The replay is the recorded skirmish: its computer player starts again with it.
    const size_t replayed = log.find("Autoplayfile: " + recording);
    ASSERT_NE(replayed, std::string::npos);
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1", replayed), std::string::npos)
        << log.substr(replayed);

    struct PageShot {
        const char* file;
        int left, top, right, bottom; // a part of the page's frame, design units
    };
    const PageShot pages[] = {
        {"setup.bmp", 80, 720, 600, 780},
        {"singleplayer.bmp", 460, 660, 820, 700},
        {"recorded.bmp", 360, 640, 920, 660},
    };
    for (const PageShot& page : pages) {
        SCOPED_TRACE(page.file);
        const Picture shot = Shot(page.file);
        ASSERT_TRUE(shot.Ok());
        EXPECT_GT(FrameShare(shot, page.left, page.top, page.right, page.bottom), 0.5);
    }
    // The play button shows once a recording is chosen.
    const Picture recordedPage = Shot("recorded.bmp");
    const Picture chosen = Shot("chosen.bmp");
    EXPECT_GT(ChangedShare(recordedPage, chosen, 370 * kWidth / 1280, 650 * kHeight / 1024, 610 * kWidth / 1280,
                           706 * kHeight / 1024),
              0.1);
    // The played-back game shows the demo map, with no page over it.
    for (const char* file : {"game.bmp", "playback.bmp"}) {
        SCOPED_TRACE(file);
        const Picture shot = Shot(file);
        ASSERT_TRUE(shot.Ok());
        EXPECT_GT(GroundShare(shot), 0.3);
        EXPECT_LT(FrameShare(shot, 460, 320, 820, 700), 0.2);
    }
}

} // namespace
