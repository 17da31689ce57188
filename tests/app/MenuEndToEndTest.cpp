// The real program from its start page, driven through the menus as a player would with
// injected mouse clicks and keys: a profile is made, a skirmish on the demo map against one
// computer player is set up and started, saved from the in-game menu, left through the game
// end and statistics pages, loaded again from the start page, and the program is quit. A
// second pair of runs changes the resolution and a volume on the options pages and finds
// both again after a restart. Log, profiles, savegame, settings and the pictures of every
// page are checked.
#include <gtest/gtest.h>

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

// The game from its start page; the volumes are kept by the sound system, which needs a
// device, if only the null one. The limit only guards against a hung program: the longest run
// took 210 s on a loaded two-core machine with sanitizers and software drawing.
int RunMenus(const fs::path& folder, const std::string& script, int frameLimit)
{
    return RunRealGameScript(folder, script, {{}, frameLimit, {{"KORVANTH_AUDIO", "null"}}}, std::chrono::seconds(540));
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
    s.At(p + 260, "screenshot game.bmp").At(p + 262, "key Escape");      // the in-game menu
    s.At(p + 290, "screenshot ingame.bmp").Click(p + 292, 640, 350);     // save
    s.At(p + 330, "screenshot save.bmp").Type(p + 332, "MILL").Click(p + 338, 506, 694);
    s.At(p + 370, "screenshot saved.bmp").At(p + 372, "key Escape");
    s.Click(p + 400, 640, 578);                                           // leave the game
    s.At(p + 430, "screenshot question.bmp").Click(p + 432, 526, 594);   // yes
    s.At(p + 470, "screenshot defeat.bmp").Click(p + 472, 640, 624);     // end
    s.At(p + 520, "screenshot statistics.bmp").Click(p + 522, 1096, 104); // main menu
    s.At(p + 560, "screenshot start2.bmp").Click(p + 562, 640, 384);     // single player
    s.Click(p + 600, 640, 444);                                           // load game
    s.At(p + 640, "screenshot load.bmp").Click(p + 642, 506, 694);       // load the first
    s.At(p + 690, "screenshot loaded.bmp").At(p + 692, "key Escape");
    s.Click(p + 720, 640, 654);                                           // quit the program
    s.Click(p + 750, 526, 594);                                           // yes
    ASSERT_EQ(RunMenus(m_Folder.Absolute(), s.Text(), p + 900), 0);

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
    s.Click(p + 5, 640, 464);                                  // options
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

TEST_F(MenuEndToEnd, AKeyBoundOnTheControlsPageIsSavedWithTheSettings)
{
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    s.Click(p + 5, 640, 464);                                      // options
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

} // namespace
