// The real program runs the demo level with a level script beside it: the script starts its
// count-down and shows it, the clock over the game turns red below ten seconds, and the script
// hides it once it has run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "game/GameSavegame.h"
#include "script/Campaign.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

// The level clock at 800 x 600: centred, 50 of 1024 design rows from the top.
constexpr int kClockLeft = 360, kClockRight = 440, kClockTop = 22, kClockBottom = 56;

// Written last, runs first: starts twelve seconds and shows them; the others wait for them.
constexpr const char* kClockScript = "{\n[BESCHREIBUNG]=ausgeblendet\n"
                                     "[BEDINGUNG=&4;0:abgelaufen]\n"
                                     "[AKTION=x16:Uhr weg]\n[AKTION=x360;uhrweg;1:melden]\n}\n"
                                     "{\n[BESCHREIBUNG]=rot\n"
                                     "[BEDINGUNG=&4;9:unter zehn Sekunden]\n"
                                     "[AKTION=x360;uhrrot;1:melden]\n}\n"
                                     "{\n[BESCHREIBUNG]=Start\n"
                                     "[AKTION=x11;12:zwoelf Sekunden]\n[AKTION=x15:Uhr zeigen]\n"
                                     "[AKTION=x360;uhran;1:melden]\n}\n";

// Two game seconds in: three soldiers of the player's at the ford, the camera there and a
// message; four seconds later the script lets the player win.
constexpr const char* kReinforcementScript = "{\n[BESCHREIBUNG]=Verstaerkung\n"
                                             "[AKTION=x40;2000:zwei Sekunden]\n"
                                             "[AKTION=x396;0;3;5101;AREA Furt;verstaerkung:drei Soldaten]\n"
                                             "[AKTION=x2;0;AREA Furt:Kamera zur Furt]\n"
                                             "[AKTION=x5;16001;0;8:Meldung]\n"
                                             "[AKTION=x40;4000:vier Sekunden]\n"
                                             "[AKTION=x13;0:gewonnen]\n}\n";

// Windowed: a full-screen game pauses when another window takes the focus, as the windows of
// the real-program tests running beside this one do on the shared display.
constexpr const char* kWindowedIni = "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

// The demo level with a level script and, when given, stored camera moves beside it.
void WriteScriptedLevel(const ScratchFolder& folder, const char* script, const char* cameras = nullptr)
{
    LinkDemoData(folder.Absolute());
    WriteDemoLevelWithObjects(folder.Absolute(), "");
    const fs::path level = folder.Absolute() / "data" / "levels" / "multiplayer";
    std::ofstream(level / "riverford.abl") << script;
    if (cameras)
        std::ofstream(level / "riverford.cmm") << cameras;
    std::ofstream(folder.Absolute() / "Engine.ini") << kWindowedIni;
}

// Plays the steps on the scripted level in a window; false, with the log, when the game failed
// or one of the steps' waits ran out.
bool PlayScriptedLevel(const ScratchFolder& folder, const StepScript& steps, std::string& log, int passMs = kPacedPassMs)
{
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = passMs;
    const int exit = RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(900));
    log = RealGameLog(folder.Absolute());
    if (exit != 0) {
        ADD_FAILURE() << "the game ended with " << exit << "\n" << log;
        return false;
    }
    if (log.find("nicht mehr gewartet") != std::string::npos) {
        ADD_FAILURE() << "a wait ran out\n" << log;
        return false;
    }
    return true;
}

struct ClockPixels {
    int light = 0, red = 0;
};

// The clock is drawn at 200 of 255 over the game: white text stays light, red text keeps
// little green and blue.
ClockPixels CountClockPixels(const Picture& p)
{
    ClockPixels n;
    for (int y = kClockTop; y < kClockBottom; ++y)
        for (int x = kClockLeft; x < kClockRight; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200)
                ++n.light;
            if (c[0] > 180 && c[1] < 70 && c[2] < 70)
                ++n.red;
        }
    return n;
}

TEST(LevelScriptEndToEnd, TheLevelsScriptStartsAClockThatTurnsRedAndIsHiddenWhenItRunsOut)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript");
    WriteScriptedLevel(folder, kClockScript);

    StepScript steps;
    steps.After(0, "waitlog 180 Set Var uhran mit 1");
    steps.After(10, "screenshot white.bmp");
    // Twelve seconds of game time take minutes on a loaded machine with sanitizers, where a
    // frame lasts longer than the two steps it may catch up: the player holds the speed-up key.
    steps.After(1, "keydown Tab");
    steps.After(0, "waitlog 300 Set Var uhrrot mit 1");
    steps.After(5, "screenshot red.bmp");
    steps.After(1, "waitlog 300 Set Var uhrweg mit 1");
    steps.After(5, "screenshot gone.bmp");
    steps.After(1, "keyup Tab");
    steps.After(1, "quit");
    std::string log;
    // On paced time: a quick machine's first passes after the level's load may catch up enough
    // of the wall clock to count the white seconds away before the first screenshot.
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    // KORVANTH_LEVELSCRIPT_SHOTS=<folder> keeps the screenshots for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture white = ReadBmp(folder.Absolute() / "white.bmp");
    const Picture red = ReadBmp(folder.Absolute() / "red.bmp");
    const Picture gone = ReadBmp(folder.Absolute() / "gone.bmp");
    ASSERT_TRUE(white.Ok() && red.Ok() && gone.Ok());
    const ClockPixels w = CountClockPixels(white), r = CountClockPixels(red), g = CountClockPixels(gone);
    EXPECT_GT(w.light, 40) << "the white clock";
    EXPECT_GT(r.red, 40) << "the red clock below ten seconds";
    EXPECT_LT(r.light, w.light / 4);
    EXPECT_LT(g.light, w.light / 4) << "hidden once run out";
    EXPECT_LT(g.red, r.red / 4);
}

// Pixels of the demo soldiers' yellow in the middle of the picture, where the ford is.
int CountYellowAtTheFord(const Picture& p)
{
    int n = 0;
    for (int y = p.height / 4; y < p.height * 3 / 4; ++y)
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 150 && c[1] > 130 && c[2] < 80)
                ++n;
        }
    return n;
}

TEST(LevelScriptEndToEnd, TheLevelsScriptSendsReinforcementsToTheFordAndLetsThePlayerWin)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_reinforcement");
    WriteScriptedLevel(folder, kReinforcementScript);
    // A player whose campaign stands at the last level of the demo's first campaign.
    {
        CCampaign campaign;
        campaign.SelectProfile(campaign.AddProfile(u"Anna"));
        campaign.SelectCampaign(0);
        campaign.SetCurLevel(4);
        ASSERT_TRUE(campaign.SaveProfiles((folder.Absolute() / "profiles.ini").string()));
    }

    StepScript steps;
    steps.After(0, "waitlog 300 Text 16001 gezeigt");
    // Time for the fog to lift round the new soldiers: ground and figures fade in together.
    steps.After(40, "screenshot given.bmp");
    steps.After(1, "keydown Tab");
    steps.After(0, "waitlog 300 GetDialog: GAMEEND_VICTORY");
    steps.After(10, "screenshot won.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture given = ReadBmp(folder.Absolute() / "given.bmp");
    const Picture won = ReadBmp(folder.Absolute() / "won.bmp");
    ASSERT_TRUE(given.Ok() && won.Ok());
    EXPECT_GT(CountYellowAtTheFord(given), 20) << "the player's new soldiers at the ford";

    // The won level moved the player's campaign on to the next one's first entry.
    CCampaign campaign;
    ASSERT_TRUE(campaign.LoadProfiles((folder.Absolute() / "profiles.ini").string()));
    EXPECT_EQ(campaign.GetCurrentName(), u"Anna");
    EXPECT_EQ(campaign.GetCurCampaignID(), 1);
    EXPECT_EQ(campaign.GetCurLevelID(), 0);
}

// The level's stored camera move from the west camp over the ford to the east camp, flown by
// the script in cinema mode (everything shown) after five game seconds.
constexpr const char* kFlightCameras =
    "Name Furtflug\nAccTime 0\nBreakTime 0\nDuration 4000\nMoveType 2\nCameraCount 3\n"
    "CameraName west\nCameraFrom 2880 2600 5856\nCameraAt 2880 0 8256\nCameraRoll 0\nCameraFOV 0.75\n"
    "CameraName furt\nCameraFrom 8192 2600 5800\nCameraAt 8192 0 8200\nCameraRoll 0\nCameraFOV 0.75\n"
    "CameraName ost\nCameraFrom 13632 2600 5856\nCameraAt 13632 0 8256\nCameraRoll 0\nCameraFOV 0.75\n";
constexpr const char* kFlightScript = "{\n[BESCHREIBUNG]=Flug\n"
                                      "[AKTION=x147:Kino]\n[AKTION=x360;vorflug;1:melden]\n"
                                      "[AKTION=x40;5000:fuenf Sekunden]\n"
                                      "[AKTION=w406;Furtflug:Flug]\n[AKTION=x360;nachflug;1:melden]\n"
                                      "[AKTION=x40;5000:fuenf Sekunden]\n[AKTION=x148:Kino aus]\n}\n";

TEST(LevelScriptEndToEnd, TheLevelsScriptFliesTheCameraAlongAStoredMove)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_flight");
    WriteScriptedLevel(folder, kFlightScript, kFlightCameras);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var vorflug mit 1");
    steps.After(2, "screenshot before.bmp");
    steps.After(1, "waitlog 300 Kamerafahrt Furtflug: 3 Positionen in 4000 ms");
    steps.After(1, "keydown Tab");
    steps.After(0, "waitlog 300 Set Var nachflug mit 1");
    steps.After(1, "keyup Tab");
    steps.After(2, "screenshot after.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "after.bmp");
    ASSERT_TRUE(before.Ok() && after.Ok());
    // The west camp with the player's yellow soldiers before; the east camp's ground after.
    EXPECT_GT(CountYellowAtTheFord(before), 20) << "the player's soldiers in the west camp";
    EXPECT_LT(CountYellowAtTheFord(after), CountYellowAtTheFord(before) / 4);
    EXPECT_GT(ChangedShare(before, after, 0, before.height / 6, before.width, before.height * 5 / 6), 0.3);
}


// Two stored views of the west camp from the same eye, a narrow and a wide one; the script jumps
// to each and then lays a thick red fog over the distance.
constexpr const char* kViewCameras =
    "Name Blicke\nAccTime 0\nBreakTime 0\nDuration 1000\nMoveType 1\nCameraCount 2\n"
    "CameraName eng\nCameraFrom 2880 2600 5856\nCameraAt 2880 0 8256\nCameraRoll 0\nCameraFOV 0.5\n"
    "CameraName weit\nCameraFrom 2880 2600 5856\nCameraAt 2880 0 8256\nCameraRoll 0\nCameraFOV 1.5\n";
constexpr const char* kViewScript = "{\n[BESCHREIBUNG]=Blicke\n"
                                    "[AKTION=x147:Kino]\n"
                                    "[AKTION=x141;0;eng:eng]\n[AKTION=x40;1000:eine Sekunde]\n"
                                    "[AKTION=x360;eng;1:melden]\n[AKTION=x40;2000:zwei Sekunden]\n"
                                    "[AKTION=x141;0;weit:weit]\n[AKTION=x40;1000:eine Sekunde]\n"
                                    "[AKTION=x360;weit;1:melden]\n[AKTION=x40;2000:zwei Sekunden]\n"
                                    "[AKTION=x501:Nebel an]\n[AKTION=x505;16711680;0;1500:roter Nebel]\n"
                                    "[AKTION=x40;1000:eine Sekunde]\n[AKTION=x360;nebel;1:melden]\n}\n";

// Yellow of the demo soldiers anywhere in the picture.
int CountYellow(const Picture& p)
{
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 150 && c[1] > 130 && c[2] < 80)
                ++n;
        }
    return n;
}

// Red with little green and blue: the fog's colour.
int CountFogRed(const Picture& p, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 150 && c[1] < 90 && c[2] < 90)
                ++n;
        }
    return n;
}

TEST(LevelScriptEndToEnd, AStoredViewBringsItsFieldOfViewAndTheScriptFogsTheDistanceRed)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_views");
    WriteScriptedLevel(folder, kViewScript, kViewCameras);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var eng mit 1");
    steps.After(2, "screenshot narrow.bmp");
    steps.After(1, "waitlog 300 Set Var weit mit 1");
    steps.After(2, "screenshot wide.bmp");
    steps.After(1, "waitlog 300 Set Var nebel mit 1");
    steps.After(2, "screenshot fog.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture narrow = ReadBmp(folder.Absolute() / "narrow.bmp");
    const Picture wide = ReadBmp(folder.Absolute() / "wide.bmp");
    const Picture fog = ReadBmp(folder.Absolute() / "fog.bmp");
    ASSERT_TRUE(narrow.Ok() && wide.Ok() && fog.Ok());
    // From the same eye a three times wider view shows the soldiers far smaller.
    const int near = CountYellow(narrow), far = CountYellow(wide);
    EXPECT_GT(near, 100) << "the west camp's soldiers close up";
    EXPECT_LT(far, near / 3);
    // The distance, in the upper part of the view between the letterbox bars, goes red.
    const int top = fog.height / 6, middle = fog.height / 2;
    EXPECT_GT(CountFogRed(fog, top, middle), fog.width * (middle - top) / 4);
    EXPECT_LT(CountFogRed(wide, top, middle), fog.width * (middle - top) / 50);
}

} // namespace

namespace {
// The toolbar at 800 x 600: its build-menu tabs at its left end and the economy section (worker
// numbers, the share triangle, the gatherers' buttons) in its middle.
const HudBox kTabsBox = HudSlots::ToScreen(HudRect{Hud().Tab(0).left, Hud().Tab(0).top, Hud().Tab(2).right, Hud().Tab(2).bottom}).Box();
const HudBox kEconomyBox = HudSlots::ToScreen(Hud().OnPanel(HudSlots::ECONOMY)).Box();

// The tabs' brown faces, counted: the gaps between the tabs show the panel.
int CountTabFaces(const Picture& p)
{
    int n = 0;
    for (int y = kTabsBox.v[1]; y < kTabsBox.v[3]; ++y)
        for (int x = kTabsBox.v[0]; x < kTabsBox.v[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] >= 70 && c[0] < 112 && c[1] >= 55 && c[1] < 96 && c[2] < 70 && c[0] - c[2] > 25)
                ++n;
        }
    return n;
}

// Three seconds in the script hides the toolbar's slots and its minimap, one later shows them
// again.
constexpr const char* kToolbarScript = "{\n[BESCHREIBUNG]=Leiste\n"
                                       "[AKTION=x40;3000:drei Sekunden]\n[AKTION=x360;zeigen;1:melden]\n"
                                       "[AKTION=x40;1000:eine Sekunde]\n"
                                       "[AKTION=x468:Leiste weg]\n[AKTION=x466:Karte weg]\n"
                                       "[AKTION=x360;weg;1:melden]\n[AKTION=x40;1000:eine Sekunde]\n"
                                       "[AKTION=x467:Leiste da]\n[AKTION=x465:Karte da]\n"
                                       "[AKTION=x360;zurueck;1:melden]\n}\n";
} // namespace

TEST(LevelScriptEndToEnd, TheLevelsScriptHidesTheToolbarsSlotsAndShowsThemAgain)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_toolbar");
    WriteScriptedLevel(folder, kToolbarScript);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var zeigen mit 1");
    steps.After(5, "screenshot shown.bmp");
    steps.After(1, "waitlog 300 Set Var weg mit 1");
    steps.After(5, "screenshot hidden.bmp");
    steps.After(1, "waitlog 300 Set Var zurueck mit 1");
    steps.After(5, "screenshot back.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture shown = ReadBmp(folder.Absolute() / "shown.bmp");
    const Picture hidden = ReadBmp(folder.Absolute() / "hidden.bmp");
    const Picture back = ReadBmp(folder.Absolute() / "back.bmp");
    ASSERT_TRUE(shown.Ok() && hidden.Ok() && back.Ok());
    const int tabs = CountTabFaces(shown);
    const int area = (kTabsBox.v[2] - kTabsBox.v[0]) * (kTabsBox.v[3] - kTabsBox.v[1]);
    ASSERT_GT(tabs, area / 3) << "the tabs show before the script hides them";
    EXPECT_LT(CountTabFaces(hidden), tabs / 10) << "the build menu's tabs are gone";
    EXPECT_GT(CountTabFaces(back), tabs * 3 / 5) << "the tabs are back";
    EXPECT_GT(ChangedShare(shown, hidden, kEconomyBox.v), 0.05) << "the economy section is gone";
    EXPECT_LT(ChangedShare(shown, back, kEconomyBox.v), 0.02) << "the economy section is back";
}

namespace {
// A soldier of each camp set down at the ford: the guard's sight question finds the enemy in
// its cone, and nobody of the empty third list.
constexpr const char* kSightScript = "{\n[BESCHREIBUNG]=Niemand\n"
                                     "[BEDINGUNG=&56;wache;1;2;360:Liste zwei]\n"
                                     "[AKTION=x360;falsch;1:melden]\n}\n"
                                     "{\n[BESCHREIBUNG]=Sicht\n"
                                     "[BEDINGUNG=&56;wache;1;1;360:sieht Feind]\n"
                                     "[AKTION=x360;gesehen;1:melden]\n}\n"
                                     "{\n[BESCHREIBUNG]=Aufstellen\n"
                                     "[AKTION=x396;0;1;5101;AREA Furt;wache:Wache]\n"
                                     "[AKTION=x396;1;1;5101;AREA Furt;feind:Feind]\n"
                                     "[AKTION=x360;aufgestellt;1:melden]\n}\n";
} // namespace

TEST(LevelScriptEndToEnd, TheLevelsScriptSeesAnEnemyComeIntoItsGuardsView)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_sight");
    WriteScriptedLevel(folder, kSightScript);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var aufgestellt mit 1");
    steps.After(1, "waitlog 300 Set Var gesehen mit 1");
    steps.After(20, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));
    EXPECT_EQ(log.find("Set Var falsch"), std::string::npos) << "nobody of list 2 is at the ford";
}

namespace {

// A stored move whose curves lie in the standard view over the map's middle: the eye's low
// across the ford, the look-at point's higher up beyond it.
constexpr const char* kCurveCameras =
    "Name Kurven\nAccTime 0\nBreakTime 0\nDuration 1500\nMoveType 2\nCameraCount 3\n"
    "CameraName west\nCameraFrom 6400 1200 7000\nCameraAt 6400 400 9600\nCameraRoll 0\nCameraFOV 0.75\n"
    "CameraName mitte\nCameraFrom 8192 1500 7200\nCameraAt 8192 600 9800\nCameraRoll 0\nCameraFOV 0.75\n"
    "CameraName ost\nCameraFrom 10000 1200 7000\nCameraAt 10000 400 9600\nCameraRoll 0\nCameraFOV 0.75\n";
constexpr const char* kCurveScript = "{\n[BESCHREIBUNG]=Flug\n"
                                     "[AKTION=w406;Kurven:Flug]\n[AKTION=x360;nachflug;1:melden]\n}\n";

// Pixels of the curves' pure colours: the eye's yellow, the look-at point's cyan.
struct CurvePixels {
    int yellow = 0, cyan = 0;
};
CurvePixels CountCurvePixels(const Picture& p)
{
    CurvePixels n;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            n.yellow += c[0] > 220 && c[1] > 220 && c[2] < 60 ? 1 : 0;
            n.cyan += c[0] < 60 && c[1] > 220 && c[2] > 220 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(LevelScriptEndToEnd, TheConsoleShowsTheLastCameraFlightsCurves)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_curves");
    WriteScriptedLevel(folder, kCurveScript, kCurveCameras);

    // Each group of console lines is typed into the opened console, which then folds away (over
    // many frames) before the picture.
    StepScript steps;
    steps.After(0, "waitlog 300 Set Var nachflug mit 1");
    auto typedThenShot = [&steps](std::initializer_list<const char*> lines, const char* picture) {
        steps.After(2, "key F12");
        int wait = 5;
        for (const char* line : lines) {
            steps.Typed(wait, line);
            wait = 0;
        }
        steps.After(0, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
        steps.After(80, std::string("screenshot ") + picture);
    };
    // The standard view over the middle of the map, with the land shown (the fog of war lifted):
    // the curves are drawn with the depth test on, above the ground.
    typedThenShot({"resetcamera", "game/togglefog"}, "plain.bmp");
    typedThenShot({"game/togglefromprojection", "game/toggleatprojection"}, "shown.bmp");
    typedThenShot({"game/togglefromprojection", "game/toggleatprojection", "writelog(\"answers.txt\")"}, "hidden.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    std::ifstream in(folder.Absolute() / "savegame/answers.txt");
    const std::string answers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* answer : {"/>game/togglefromprojection\nok\n", "/>game/toggleatprojection\nok\n"})
        EXPECT_NE(answers.find(answer), std::string::npos) << answer << " in\n" << answers;

    const Picture plain = ReadBmp(folder.Absolute() / "plain.bmp");
    const Picture shown = ReadBmp(folder.Absolute() / "shown.bmp");
    const Picture hidden = ReadBmp(folder.Absolute() / "hidden.bmp");
    ASSERT_TRUE(plain.Ok() && shown.Ok() && hidden.Ok());
    const CurvePixels p = CountCurvePixels(plain), s = CountCurvePixels(shown), h = CountCurvePixels(hidden);
    EXPECT_GT(s.yellow, p.yellow + 150) << "the eye's curve in yellow";
    EXPECT_GT(s.cyan, p.cyan + 150) << "the look-at point's curve in cyan";
    EXPECT_LT(h.yellow, p.yellow + 30) << "switched off again";
    EXPECT_LT(h.cyan, p.cyan + 30);
}

namespace {
// A soldier set down at the ford carries a fire the script lights on him, until the script
// takes his effects away again.
constexpr const char* kTorchScript = "{\n[BESCHREIBUNG]=Fackel\n"
                                     "[AKTION=x396;0;1;5101;AREA Furt;fackeltraeger:Soldat]\n"
                                     "[AKTION=x2;0;AREA Furt:Kamera zur Furt]\n"
                                     "[AKTION=x40;3000:drei Sekunden]\n"
                                     "[AKTION=x360;davor;1:melden]\n"
                                     "[AKTION=x40;2000:zwei Sekunden]\n"
                                     "[AKTION=x460;feuer.pef;fackeltraeger;0;60;0:Feuer]\n"
                                     "[AKTION=x360;brennt;1:melden]\n"
                                     "[AKTION=x40;1500:anderthalb Sekunden]\n"
                                     "[AKTION=x360;hoch;1:melden]\n"
                                     "[AKTION=x40;4000:vier Sekunden]\n"
                                     "[AKTION=x462;fackeltraeger:aus]\n"
                                     "[AKTION=x360;aus;1:melden]\n}\n";

// Warm bright colours in the middle of the view, where the camera shows the ford: the fire's,
// and a little of the player's yellow on the soldier, which stays the same.
int CountFireAtTheFord(const Picture& p)
{
    int n = 0;
    for (int y = p.height / 4; y < p.height * 3 / 4; ++y)
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 200 && c[2] < 150 && c[0] - c[2] > 80)
                ++n;
        }
    return n;
}
} // namespace

TEST(LevelScriptEndToEnd, TheLevelsScriptLightsAFireOnANamedSoldierAndTakesItAway)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_effects");
    WriteScriptedLevel(folder, kTorchScript);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var davor mit 1");
    steps.After(5, "screenshot before.bmp");
    // The fire has grown to its full height when the script reports it after a second and a half
    // of game time. Its flames flicker: the brightest of three pictures counts. A loaded machine
    // catches up two steps a frame, so the pictures lie within a second of that report, long
    // before the script puts the fire out.
    steps.After(1, "waitlog 300 Set Var hoch mit 1");
    steps.After(2, "screenshot burning1.bmp");
    steps.After(4, "screenshot burning2.bmp");
    steps.After(4, "screenshot burning3.bmp");
    steps.After(1, "waitlog 300 Set Var aus mit 1");
    // What it emitted lives a little more than a second after the emission stopped.
    steps.After(120, "screenshot out.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture out = ReadBmp(folder.Absolute() / "out.bmp");
    ASSERT_TRUE(before.Ok() && out.Ok());
    int fireBurning = 0;
    for (const char* name : {"burning1.bmp", "burning2.bmp", "burning3.bmp"}) {
        const Picture burning = ReadBmp(folder.Absolute() / name);
        ASSERT_TRUE(burning.Ok()) << name;
        fireBurning = std::max(fireBurning, CountFireAtTheFord(burning));
    }
    const int fireBefore = CountFireAtTheFord(before);
    EXPECT_GT(fireBurning, fireBefore + 150) << "the fire burns on the soldier";
    EXPECT_LT(CountFireAtTheFord(out), fireBefore + 20) << "the fire is out";
    EXPECT_EQ(log.find("nicht im Effektordner"), std::string::npos);
}

namespace {
// A soldier set down in the west camp watches a sector of 120 degrees the script gives him, until the
// script takes it away again; the player selects him meanwhile.
constexpr const char* kConeScript = "{\n[BESCHREIBUNG]=Kegel\n"
                                    "[AKTION=x396;0;1;5101;AREA Westlager;posten:Soldat]\n"
                                    "[AKTION=x2;0;AREA Westlager:Kamera zum Lager]\n"
                                    "[AKTION=x40;3000:drei Sekunden]\n"
                                    "[AKTION=x360;davor;1:melden]\n"
                                    "[AKTION=x40;2000:zwei Sekunden]\n"
                                    "[AKTION=x543;posten;120:Kegel]\n"
                                    "[AKTION=x360;kegel;1:melden]\n"
                                    "[AKTION=x40;8000:acht Sekunden]\n"
                                    "[AKTION=x544;posten:Kegel weg]\n"
                                    "[AKTION=x360;weg;1:melden]\n}\n";

// Where the camera over the camp shows the new soldier at 800 x 600.
constexpr const char* kConeSoldier = "521 455";

// Pixels the translucent green of the sector lies on: green up, red down against the picture
// without it.
int CountGreenedPixels(const Picture& with, const Picture& without)
{
    int n = 0;
    if (with.width != without.width || with.height != without.height)
        return n;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const uint8_t* a = with.At(x, y);
            const uint8_t* b = without.At(x, y);
            if (int(a[1]) - int(b[1]) >= 8 && int(b[0]) - int(a[0]) >= 4)
                ++n;
        }
    return n;
}
} // namespace

TEST(LevelScriptEndToEnd, TheLevelsScriptGivesANamedSoldierAViewSectorOnTheGroundAndTakesItAway)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_cone");
    WriteScriptedLevel(folder, kConeScript);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var davor mit 1");
    steps.After(5, "screenshot before.bmp");
    steps.After(1, "waitlog 300 Set Var kegel mit 1");
    steps.After(5, "screenshot cone.bmp");
    steps.After(1, std::string("click left ") + kConeSoldier);
    steps.After(5, "screenshot chosen.bmp");
    steps.After(1, "waitlog 300 Set Var weg mit 1");
    steps.After(5, "screenshot gone.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture cone = ReadBmp(folder.Absolute() / "cone.bmp");
    const Picture chosen = ReadBmp(folder.Absolute() / "chosen.bmp");
    const Picture gone = ReadBmp(folder.Absolute() / "gone.bmp");
    ASSERT_TRUE(before.Ok() && cone.Ok() && chosen.Ok() && gone.Ok());
    const int shown = CountGreenedPixels(cone, before);
    EXPECT_GT(shown, 2000) << "the sector lies green on the ground round the soldier";
    // Selected, the HUD lays his range over it once more.
    EXPECT_GT(CountGreenedPixels(chosen, cone), shown / 2) << "the selected soldier's range";
    EXPECT_LT(CountGreenedPixels(gone, before), shown / 10) << "and is gone again";
}

namespace {
// A hero set down at the ford by the script, frozen there while he is ordered to the west
// camp, then let go: he stays put until released and then walks off.
constexpr const char* kFreezeScript = "{\n[BESCHREIBUNG]=Halt\n"
                                      "[AKTION=x504:kein Nebel, die Furt im gleichen Licht]\n"
                                      "[AKTION=x2;0;AREA Furt:Kamera zur Furt]\n"
                                      "[AKTION=x40;3000:drei Sekunden]\n"
                                      "[AKTION=x360;leer;1:melden]\n"
                                      "[AKTION=x40;1000:eine Sekunde]\n"
                                      "[AKTION=x151;0;5120;held;AREA Furt:der Held]\n"
                                      "[AKTION=x162;held:er steht still]\n"
                                      "[AKTION=x40;1500:anderthalb Sekunden]\n"
                                      "[AKTION=x360;da;1:melden]\n"
                                      "[AKTION=x153;held;AREA Westlager;AREA Westlager:ins Lager]\n"
                                      "[AKTION=x40;3000:drei Sekunden]\n"
                                      "[AKTION=x360;steht;1:melden]\n"
                                      "[AKTION=x40;1000:eine Sekunde]\n"
                                      "[AKTION=x161;held:er darf gehen]\n"
                                      "[AKTION=x40;6000:sechs Sekunden]\n"
                                      "[AKTION=x360;fort;1:melden]\n}\n";
// The middle of the view, where the camera shows the ford's centre and the hero stands.
constexpr int kFordMiddle[4] = {350, 245, 440, 335};
} // namespace

TEST(LevelScriptEndToEnd, TheLevelsScriptSetsAHeroDownHoldsHimFrozenAndLetsHimGo)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_freeze");
    WriteScriptedLevel(folder, kFreezeScript);

    StepScript steps;
    steps.After(0, "waitlog 300 Set Var leer mit 1");
    steps.After(5, "screenshot empty.bmp");
    steps.After(1, "waitlog 300 Set Var da mit 1");
    steps.After(5, "screenshot here.bmp");
    steps.After(1, "waitlog 300 Set Var steht mit 1");
    steps.After(5, "screenshot frozen.bmp");
    steps.After(1, "waitlog 300 Set Var fort mit 1");
    steps.After(5, "screenshot gone.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));

    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS");

    const Picture empty = ReadBmp(folder.Absolute() / "empty.bmp");
    const Picture here = ReadBmp(folder.Absolute() / "here.bmp");
    const Picture frozen = ReadBmp(folder.Absolute() / "frozen.bmp");
    const Picture gone = ReadBmp(folder.Absolute() / "gone.bmp");
    ASSERT_TRUE(empty.Ok() && here.Ok() && frozen.Ok() && gone.Ok());
    const double appeared = ChangedShare(empty, here, kFordMiddle);
    EXPECT_GT(appeared, 0.03) << "the hero stands at the ford";
    EXPECT_LT(ChangedShare(here, frozen, kFordMiddle), appeared / 3) << "frozen, he does not follow his order";
    EXPECT_LT(ChangedShare(empty, gone, kFordMiddle), appeared / 3) << "let go, he has walked off";
    EXPECT_EQ(log.find("nicht erstellt"), std::string::npos) << log;
}

// The level's script hands the handle manager its two settings and an entry of its table; a
// game saved from the console afterwards holds them.
TEST(LevelScriptEndToEnd, TheLevelsScriptSetsTheHandleManagersSettingsAndTheSavegameKeepsThem)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_settings");
    WriteScriptedLevel(folder, "{\n[BESCHREIBUNG]=Einstellungen\n"
                               "[AKTION=x530;13:erste]\n[AKTION=x531;-7:zweite]\n"
                               "[AKTION=x430;2;11;22;33;44;55:Eintrag]\n"
                               "[AKTION=x360;gesetzt;1:melden]\n}\n");
    StepScript steps;
    steps.After(0, "waitlog 180 Set Var gesetzt mit 1");
    steps.Console("serialize(\"settings.sav\",1)");
    steps.After(5, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "settings.sav").string(), saved)) << log;
    // The text after a member's name, up to its next member.
    auto After = [&saved](const std::string& name, size_t length) {
        const size_t at = saved.find(name);
        return at == std::string::npos ? std::string() : saved.substr(at + name.size(), length);
    };
    EXPECT_NE(After("m_TriggerSetting1", 8).find("13"), std::string::npos) << After("m_TriggerSetting1", 40);
    EXPECT_NE(After("m_TriggerSetting2", 8).find("-7"), std::string::npos) << After("m_TriggerSetting2", 40);
    const std::string table = After("m_HandleTable", 600);
    for (const char* value : {"11", "22", "33", "44", "55"}) {
        EXPECT_NE(table.find(value), std::string::npos) << table;
    }
}

// The developer overlay counts the effects linked to objects: its "LinkedParticles" row (the
// fourth line, eleven pixels a line from y = 20) changes when the script lights a fire on a
// soldier and again when it takes it away, while the trees' row two lines lower stays.
TEST(LevelScriptEndToEnd, TheOverlayCountsTheFireTheScriptLinksToASoldier)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("levelscript_linked");
    WriteScriptedLevel(folder, "{\n[BESCHREIBUNG]=Fackel\n"
                               "[AKTION=x396;0;1;5101;AREA Furt;fackeltraeger:Soldat]\n"
                               "[AKTION=x40;3000:drei Sekunden]\n[AKTION=x360;davor;1:melden]\n"
                               "[AKTION=x40;1000:eine Sekunde]\n"
                               "[AKTION=x460;feuer.pef;fackeltraeger;0;60;0:Feuer]\n"
                               "[AKTION=x360;brennt;1:melden]\n"
                               "[AKTION=x40;2000:zwei Sekunden]\n[AKTION=x462;fackeltraeger:aus]\n"
                               "[AKTION=x360;aus;1:melden]\n}\n");
    StepScript steps;
    steps.Console("showinfos");
    steps.After(0, "waitlog 300 Set Var davor mit 1");
    steps.After(3, "screenshot before.bmp");
    steps.After(1, "waitlog 300 Set Var brennt mit 1");
    steps.After(3, "screenshot lit.bmp");
    steps.After(1, "waitlog 300 Set Var aus mit 1");
    steps.After(3, "screenshot out.bmp");
    steps.After(1, "quit");
    std::string log;
    ASSERT_TRUE(PlayScriptedLevel(folder, steps, log));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_LEVELSCRIPT_SHOTS", "linked_");
    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture lit = ReadBmp(folder.Absolute() / "lit.bmp");
    const Picture out = ReadBmp(folder.Absolute() / "out.bmp");
    ASSERT_TRUE(before.Ok() && lit.Ok() && out.Ok());
    const int left = 800 * 260 / 1280;
    const int linked[4] = {left, 54, left + 220, 63};
    const int trees[4] = {left, 76, left + 220, 85};
    EXPECT_GT(ChangedShare(before, lit, linked), 0.005) << "one linked effect more";
    EXPECT_GT(ChangedShare(lit, out, linked), 0.005) << "and gone again";
    EXPECT_LT(ChangedShare(before, lit, trees), 0.001) << "the trees' count stays";
}
