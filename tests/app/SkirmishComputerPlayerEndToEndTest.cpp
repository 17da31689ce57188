// The real program's skirmish against a computer player, started from the start menu as a
// player starts it: the human player stays passive, the computer player (player 1) sends its
// workers to gold and to the trees and places a building site; in a whole game it wins. Its orders run at once and are
// not recorded (a replay's AI gives them again), so the gatherers' and the site's own log lines
// show them: the passive player's workers get no orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "SkirmishMenuClicks.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace skirmish_ai_e2e {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;
// Game passes after the start click: the level loads, then some seconds of game time.
constexpr int kPlayPasses = 900;
// The pass of the start click.
constexpr int kStartClick = kStartPage + 216;

// From the start page to a skirmish on the demo map against one computer player, as a player
// clicks it: a profile, the skirmish set-up, the second slot a computer, start.
MenuInputScript SkirmishAgainstTheComputer(int width = kWidth, int height = kHeight)
{
    const int p = kStartPage;
    MenuInputScript s(width, height);
    ChooseSkirmishAgainstTheComputer(s, p, "BEA");
    s.Click(kStartClick, 220, 834); // start
    return s;
}

void WriteEngineIni(const ScratchFolder& folder, int width = kWidth, int height = kHeight)
{
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(width) +
                                   "\nSCREEN_YSIZE " + std::to_string(height) + "\n");
}

} // namespace skirmish_ai_e2e

TEST(SkirmishEndToEnd, TheComputerPlayerSendsItsWorkersToGoldAndWood)
{
    using namespace skirmish_ai_e2e;
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_ai");
    LinkDemoData(folder.Absolute());
    WriteEngineIni(folder);
    MenuInputScript s = SkirmishAgainstTheComputer();
    s.At(kStartClick + kPlayPasses, "screenshot skirmish.bmp");
    s.At(kStartClick + kPlayPasses + 2, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, kStartClick + kPlayPasses + 200, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(400));
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;

    // The gatherers' lines: a miner ordered to the vein, a cutter ordered to a tree.
    for (const char* line : {"Befehl zum Mining erhalten.", "Auf zur Mine....!", "Nachricht PMSG_LUMBERING empfangen"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos);
    }
    // Its first site (the barracks) is placed within the first seconds, paid and standing.
    EXPECT_NE(log.find("HandleManager::SetBuildingClick PlayerID 1 "), std::string::npos);
    EXPECT_EQ(log.find("HandleManager::SetBuildingClick PlayerID 0 "), std::string::npos);
    EXPECT_TRUE(ReadBmp(folder.Absolute() / "skirmish.bmp").Ok());
}

// The whole skirmish: the player stays passive and only holds Tab (the game runs five times as
// fast) while the computer player builds, trains, attacks, razes the keep and hunts down every
// unit; the game ends on the defeat page. Game state is waited for in the log, never counted in
// passes: the game lasts about 25 game minutes, a few minutes of a loaded machine.
KORVANTH_LONG_TEST(SkirmishEndToEnd, APassivePlayerLosesToTheComputerAndSeesTheDefeatPage);
TEST(SkirmishEndToEnd, APassivePlayerLosesToTheComputerAndSeesTheDefeatPage)
{
    using namespace skirmish_ai_e2e;
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_lost");
    LinkDemoData(folder.Absolute());
    WriteEngineIni(folder);
    MenuInputScript s = SkirmishAgainstTheComputer();
    const int p = kStartClick + 1;
    s.At(p, "waitlog 180 Starte Multiplayer KI");
    s.At(p + 1, "keydown Tab");
    // About twenty game minutes: 12 minutes of a loaded eight-core machine with sanitizers, twice
    // that on two cores.
    s.At(p + 2, "waitlog 2700 GetDialog: GAMEEND_DEFEAT");
    s.At(p + 3, "keyup Tab");
    s.At(p + 60, "screenshot defeat.bmp");
    s.At(p + 62, "quit");
    // No frame limit: the waits hold the script as long as the game needs, and it quits itself.
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, 100000000, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(3000));
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out";
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos);
    // The computer fought: its soldiers attacked, it trained more, and the player's keep fell.
    EXPECT_NE(log.find("Einheit 5104 hergestellt"), std::string::npos) << "no pikeman trained";
    EXPECT_NE(log.find("Attacking "), std::string::npos);
    EXPECT_NE(log.find("GetDialog: GAMEEND_DEFEAT"), std::string::npos) << "the game did not end in defeat";
    EXPECT_EQ(log.find("GetDialog: GAMEEND_VICTORY"), std::string::npos);
    const Picture shot = ReadBmp(folder.Absolute() / "defeat.bmp");
    ASSERT_GT(shot.width, 0);
    // The defeat page's frame (dark brown) stands around its button row.
    size_t frame = 0, all = 0;
    for (int y = 660 * shot.height / 1024; y < 700 * shot.height / 1024; ++y)
        for (int x = 460 * shot.width / 1280; x < 820 * shot.width / 1280; ++x, ++all) {
            const uint8_t* c = shot.At(x, y);
            frame += c[0] > c[2] + 8 && c[0] < 110 && c[1] < 90 && c[2] < 70 ? 1 : 0;
        }
    EXPECT_GT(all ? double(frame) / double(all) : 0.0, 0.5);
}

namespace skirmish_ai_e2e {

// The looks at the computer player's greeting while it rises, with the colour its log line
// names: "Chat AARRGGBB: <name>: <text>".
struct ChatLooks {
    std::string line;
    int r = 0, g = 0, b = 0;
    std::vector<Picture> shots;
};

// With a tab index, that tab of the build menu is clicked open once the level runs.
void LookAtTheGreeting(const ScratchFolder& folder, ChatLooks& looks, int width = kWidth, int height = kHeight,
                       int openTab = -1)
{
    LinkDemoData(folder.Absolute());
    WriteEngineIni(folder, width, height);
    MenuInputScript s = SkirmishAgainstTheComputer(width, height);
    int p = kStartClick + 1;
    s.At(p, "waitlog 180 Starte Multiplayer KI");
    if (openTab >= 0) {
        const HudRect tab = Hud().Tab(openTab);
        s.Click(++p, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    }
    s.At(p + 1, "waitlog 120 Chat ");
    // The line rises for eight seconds of the player's time: a few looks while it does.
    constexpr int kChatShots = 8;
    for (int i = 0; i < kChatShots; ++i)
        s.At(p + 3 + 3 * i, "screenshot chat" + std::to_string(i) + ".bmp");
    s.At(p + 5 + 3 * kChatShots, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, 100000000, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(400));
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out";
    const size_t at = log.find("Chat ");
    ASSERT_NE(at, std::string::npos) << log;
    looks.line = log.substr(at, log.find('\n', at) - at);
    ASSERT_GT(looks.line.size(), 13u) << looks.line;
    const uint32_t colour = static_cast<uint32_t>(std::stoul(looks.line.substr(5, 8), nullptr, 16));
    looks.r = int((colour >> 16) & 0xFF);
    looks.g = int((colour >> 8) & 0xFF);
    looks.b = int(colour & 0xFF);
    for (int i = 0; i < kChatShots; ++i) {
        looks.shots.push_back(ReadBmp(folder.Absolute() / ("chat" + std::to_string(i) + ".bmp")));
        ASSERT_TRUE(looks.shots.back().Ok());
    }
}

// Pixels of the box [x0, x1) x [y0, y1) in the line's colour, faded a little at most.
int LetterPixels(const ChatLooks& looks, const Picture& shot, int x0, int y0, int x1, int y1)
{
    auto near = [](int a, int b) { return std::abs(a - b) < 40; };
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = shot.At(x, y);
            n += near(c[0], looks.r) && near(c[1], looks.g) && near(c[2], looks.b) ? 1 : 0;
        }
    return n;
}

} // namespace skirmish_ai_e2e

// What the computer player says reaches the player's screen: its greeting comes as a chat line
// of its own player, logged with the line's colour and drawn in that colour near the bottom
// left of the screen while it rises and fades.
TEST(SkirmishEndToEnd, TheComputerPlayersChatLineShowsOnThePlayersScreen)
{
    using namespace skirmish_ai_e2e;
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_chat");
    ChatLooks looks;
    LookAtTheGreeting(folder, looks);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(looks.line.find(": Auf gute Nachbarschaft! Sie wird nicht lange halten."), std::string::npos) << looks.line;
    // Letters in the line's colour in the lower left, above the toolbar, in one of the looks;
    // the view of the meadow has nothing of that colour.
    int inColour = 0;
    for (const Picture& shot : looks.shots)
        inColour = std::max(inColour, LetterPixels(looks, shot, 0, shot.height / 3, shot.width / 2, shot.height * 3 / 4));
    EXPECT_GT(inColour, 40) << "no letters of colour " << looks.line.substr(5, 8);
}

// Chat lines start 200 pixels above the bottom of the screen and rise: the toolbar panel along
// the bottom stays under them, so no letter of the greeting is drawn over the panel in any look,
// while letters stand right above it. On a 1280 x 1024 screen the panel's top lies closest to
// where the line starts.
TEST(SkirmishEndToEnd, TheComputerPlayersChatLineStandsClearOfTheToolbarPanel)
{
    using namespace skirmish_ai_e2e;
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_chat_clear");
    constexpr int kFullWidth = 1280, kFullHeight = 1024;
    ChatLooks looks;
    LookAtTheGreeting(folder, looks, kFullWidth, kFullHeight);
    // KORVANTH_CHAT_SHOTS=<folder> keeps the looks and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CHAT_SHOTS", "chat_");
    ASSERT_FALSE(HasFatalFailure());
    // The panel left of the map's buttons: the minimap beyond them shows the computer's
    // people in its colour.
    const HudRect panel = HudSlots::ToScreen(Hud().Panel(), kFullWidth, kFullHeight);
    const int mapLeft = HudSlots::ToScreen(Hud().OnPanel(HudSlots::FIRST_MAP_BUTTON), kFullWidth, kFullHeight).left;
    // Where the line starts and the little it rises in the looks.
    const int band = 80;
    int over = 0, above = 0;
    for (const Picture& shot : looks.shots) {
        ASSERT_EQ(shot.height, kFullHeight);
        over = std::max(over, LetterPixels(looks, shot, 0, panel.top, mapLeft, panel.bottom));
        above = std::max(above, LetterPixels(looks, shot, 0, panel.top - band, mapLeft, panel.top));
    }
    EXPECT_EQ(over, 0) << "letters of colour " << looks.line.substr(5, 8) << " over the panel";
    EXPECT_GT(above, 40) << "no letters right above the panel";
}

// While the build menu is open above the bar's left end, chat lines start right of it: the
// greeting's letters stand right of the menu's frame, none over the frame or the panel.
TEST(SkirmishEndToEnd, TheComputerPlayersChatLineStandsRightOfTheOpenBuildMenu)
{
    using namespace skirmish_ai_e2e;
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_chat_menu");
    constexpr int kFullWidth = 1280, kFullHeight = 1024;
    // The houses tab: the castle's tab shows only with a building plot.
    constexpr int kHousesTab = 1;
    ChatLooks looks;
    LookAtTheGreeting(folder, looks, kFullWidth, kFullHeight, kHousesTab);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CHAT_SHOTS", "chatmenu_");
    ASSERT_FALSE(HasFatalFailure());
    const HudRect menu = HudSlots::ToScreen(Hud().BuildMenuFrame(), kFullWidth, kFullHeight);
    const HudRect panel = HudSlots::ToScreen(Hud().Panel(), kFullWidth, kFullHeight);
    const int mapLeft = HudSlots::ToScreen(Hud().OnPanel(HudSlots::FIRST_MAP_BUTTON), kFullWidth, kFullHeight).left;
    // The open page's dark brown skin (about 48, 38, 29) fills the frame in the first look.
    const Picture& first = looks.shots.front();
    int brown = 0;
    for (int y = menu.top + 10; y < menu.bottom - 10; y += 4)
        for (int x = menu.left + 10; x < menu.right - 10; x += 4) {
            const uint8_t* c = first.At(x, y);
            brown += c[0] > c[2] + 10 && c[0] > c[1] + 5 && c[0] < 90 ? 1 : 0;
        }
    EXPECT_GT(brown, 1500) << "the build menu is not open";
    int overMenu = 0, overPanel = 0, beside = 0;
    for (const Picture& shot : looks.shots) {
        overMenu = std::max(overMenu, LetterPixels(looks, shot, menu.left, menu.top, menu.right, menu.bottom));
        overPanel = std::max(overPanel, LetterPixels(looks, shot, 0, panel.top, mapLeft, panel.bottom));
        beside = std::max(beside, LetterPixels(looks, shot, menu.right, menu.top, mapLeft, panel.top));
    }
    EXPECT_EQ(overMenu, 0) << "letters of colour " << looks.line.substr(5, 8) << " over the build menu";
    EXPECT_EQ(overPanel, 0) << "letters over the panel";
    EXPECT_GT(beside, 40) << "no letters right of the build menu";
}
