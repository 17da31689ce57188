// The real program from its start page: a player makes a profile and loads, from the load page,
// a damaged savegame of the demo map: one whose handle manager is misnamed (it reads as a
// savegame and is listed as one; the load fails in its member check) and one cut off in the
// middle. The player sees the game's message box instead of an empty world or a silent return,
// and its OK leads back to the start page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;

// A savegame of the demo map a hundred steps in, as plain text, with one member of the game
// engine renamed.
std::string SavegameWithoutItsHandleManager()
{
    std::ifstream in(fs::path(KORVANTH_SOURCE_DIR) / "fuzz/corpus/savegame_load/riverford_step100_plain.sav",
                     std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("<m_HandleManager>");
    if (at == std::string::npos)
        return {};
    text.replace(at, 17, "<m_HandleManagerX>");
    return text;
}

// The compressed savegame of the same game cut off in the middle, as a killed copy leaves it.
std::string TruncatedSavegame()
{
    std::ifstream in(fs::path(KORVANTH_SOURCE_DIR) / "fuzz/corpus/savegame_load/riverford_step100.sav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, bytes.size() / 2);
}

// Share of the pixels of a design-space rectangle (1280 x 1024) that pass the test.
template <typename ColourTest>
double DesignShare(const Picture& p, int left, int top, int right, int bottom, ColourTest test)
{
    const int box[4] = {left * p.width / 1280, top * p.height / 1024, right * p.width / 1280, bottom * p.height / 1024};
    return BoxShare(p, box, test);
}

// The menu frames' dark brown.
bool IsFrame(int r, int g, int b)
{
    return r > b + 8 && r < 110 && g < 90 && b < 70;
}

// The message box's light text colour.
bool IsLightText(int r, int g, int b)
{
    return r > 170 && g > 150 && b > 110;
}

} // namespace

TEST(SavegameLoadEndToEnd, ASavegameThatFailsToLoadShowsTheMessageBoxAndItsOkLeadsToTheStartPage)
{
    REQUIRE_REAL_GAME();
    struct Case {
        const char* name;
        std::string savegame;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a member misnamed", SavegameWithoutItsHandleManager(),
         {"CGameEngine: gespeichertes Element \"m_HandleManager\" fehlt.",
          "Spielstand \"savegame/riverford.000\" konnte nicht vollst\xC3\xA4ndig geladen werden."}},
        {"cut off", TruncatedSavegame(),
         {"Spielstand \"savegame/riverford.000\" ist besch\xC3\xA4" "digt und wird nicht geladen."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("savegame_load_fails");
        LinkDemoData(folder.Absolute());
        folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                       "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
        ASSERT_GT(c.savegame.size(), 1000u);
        // The first profile's savegames end in ".000".
        folder.Write("savegame/riverford.000", c.savegame);

        MenuInputScript s(kWidth, kHeight);
        const int p = kStartPage;
        // Pages slide for 150 ms; a page change (slide out, then in) is over within 20 passes.
        s.Click(p + 5, 640, 384);                                      // single player: no profile yet
        s.Type(p + 40, "ANNA").Click(p + 46, 640, 326);                 // name, create
        s.Click(p + 62, 533, 664);                                     // ok
        s.Click(p + 102, 640, 444);                                    // load game
        s.At(p + 142, "screenshot load.bmp").Click(p + 144, 506, 694); // load the first (selected at once)
        s.At(p + 145, "waitlog 180 GetDialog: MSGBOX");
        s.At(p + 175, "screenshot msgbox.bmp").Click(p + 177, 624, 578); // the box's OK
        s.At(p + 215, "screenshot start.bmp");
        s.At(p + 217, "quit");
        const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                         OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}}),
                                         std::chrono::seconds(300));
        KeepShotsForALook(folder.Absolute(), "KORVANTH_KEEP_SHOTS", "savegame_load_fails_");
        ASSERT_EQ(rc, 0) << "the game hung or failed";

        const std::string log = RealGameLog(folder.Absolute());
        ASSERT_FALSE(log.empty()) << "no log file written";
        EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out";
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find("Gesamt Ladezeit"), std::string::npos) << "the savegame was taken as loaded";

        const Picture load = ReadBmp(folder.Absolute() / "load.bmp");
        ASSERT_TRUE(load.Ok());
        EXPECT_GT(DesignShare(load, 360, 640, 920, 660, IsFrame), 0.5);
        // The message box with its text over the menus' background, no world behind it.
        const Picture box = ReadBmp(folder.Absolute() / "msgbox.bmp");
        ASSERT_TRUE(box.Ok());
        EXPECT_GT(DesignShare(box, 390, 380, 890, 400, IsFrame), 0.5);
        EXPECT_GT(DesignShare(box, 410, 400, 838, 520, IsLightText), 0.01) << "no text in the box";
        EXPECT_LT(GroundShare(box), 0.1);
        // OK took the box away and brought back the start page.
        const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
        ASSERT_TRUE(start.Ok());
        EXPECT_GT(DesignShare(start, 460, 320, 820, 700, IsFrame), 0.5);
    }
}

// The same damaged savegame loaded from the in-game load page of a running skirmish: the box
// comes over the game, and its OK leaves the player in the game that was running, not on the
// start page nor in an empty world, with the in-game menu to be opened again.
TEST(SavegameLoadEndToEnd, ASavegameThatFailsToLoadDuringASkirmishShowsTheMessageBoxOverTheGameThatGoesOn)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("savegame_load_fails_ingame");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                   "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    const std::string savegame = SavegameWithoutItsHandleManager();
    ASSERT_GT(savegame.size(), 1000u);
    folder.Write("savegame/riverford.000", savegame);

    MenuInputScript s(kWidth, kHeight);
    const int p = kStartPage;
    s.Click(p + 5, 640, 384);                                          // single player: no profile yet
    s.Type(p + 40, "ANNA").Click(p + 46, 640, 326);                     // name, create
    s.Click(p + 62, 533, 664);                                         // ok
    s.Click(p + 102, 640, 364);                                        // new skirmish
    s.Click(p + 142, 800, 214);                                        // the demo map
    s.Click(p + 146, 215, 834);                                        // next
    s.Click(p + 188, 218, 498);                                        // the second slot's list
    s.Click(p + 200, 218, 562);                                        // a computer player
    s.Click(p + 216, 220, 834);                                        // start
    // The start view's fog lifts in the game's first seconds.
    s.At(p + 460, "screenshot game.bmp").At(p + 462, "key Escape");   // the in-game menu
    s.Click(p + 492, 640, 410);                                        // load
    s.Click(p + 530, 510, 264);                                        // the savegame
    s.At(p + 540, "screenshot load.bmp").Click(p + 542, 490, 678);    // load
    s.At(p + 543, "waitlog 180 GetDialog: MSGBOX");
    s.At(p + 563, "screenshot msgbox.bmp").Click(p + 565, 624, 578);  // the box's OK
    s.At(p + 605, "screenshot after.bmp").At(p + 640, "key Escape");   // the in-game menu again
    s.At(p + 670, "screenshot menu.bmp").Click(p + 672, 640, 350);      // save
    s.At(p + 710, "screenshot save.bmp").Type(p + 712, "AFTER").Click(p + 718, 506, 694);
    s.At(p + 719, "waitlog 180 geschrieben");
    s.At(p + 721, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(), run, std::chrono::seconds(300));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_KEEP_SHOTS", "savegame_load_fails_ingame_");
    ASSERT_EQ(rc, 0) << "the game hung or failed";

    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty()) << "no log file written";
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out";
    EXPECT_NE(log.find("Level gew\xC3\xA4hlt: data/levels/multiplayer/riverford.lvl"), std::string::npos) << log;
    const size_t failed = log.find("Spielstand \"savegame/riverford.000\" konnte nicht vollst\xC3\xA4ndig geladen werden.");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("CGameEngine: gespeichertes Element \"m_HandleManager\" fehlt."), std::string::npos) << log;
    EXPECT_EQ(log.find("Gesamt Ladezeit"), std::string::npos) << "the savegame was taken as loaded";
    // The box's OK leads nowhere else: the start page is not opened again.
    EXPECT_EQ(log.find("try to load DATA/MEN\xC3\x9C/START.DLG", failed), std::string::npos) << log.substr(failed);

    // The in-game menu opens again, and the game that went on is there to be saved (the page
    // offers the level's name, which the typed name follows).
    EXPECT_NE(log.find("Spielstand savegame/riverfordafter.000 geschrieben", failed), std::string::npos)
        << log.substr(failed);
    std::error_code error;
    EXPECT_GT(fs::file_size(folder.Absolute() / "savegame" / "riverfordafter.000", error), 1000u);

    // The game before, the box over it, and the same game after.
    const Picture game = ReadBmp(folder.Absolute() / "game.bmp");
    ASSERT_TRUE(game.Ok());
    EXPECT_GT(GroundShare(game), 0.3);
    const Picture load = ReadBmp(folder.Absolute() / "load.bmp");
    ASSERT_TRUE(load.Ok());
    const Picture box = ReadBmp(folder.Absolute() / "msgbox.bmp");
    ASSERT_TRUE(box.Ok());
    EXPECT_GT(DesignShare(box, 390, 380, 890, 400, IsFrame), 0.5);
    EXPECT_GT(DesignShare(box, 410, 400, 838, 520, IsLightText), 0.01) << "no text in the box";
    const Picture after = ReadBmp(folder.Absolute() / "after.bmp");
    ASSERT_TRUE(after.Ok());
    EXPECT_GT(GroundShare(after), 0.3) << "the running game is not seen again";
    EXPECT_LT(DesignShare(after, 390, 380, 890, 400, IsFrame), 0.5) << "the box stayed";
}
