// The real program on the demo level with a well and three fire guards beside the west house.
// The console sets the house alight; the guards are selected with a drag box and right-clicked
// onto the burning house: they fill their buckets at the well, throw the water and the fire falls
// until it is out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

// The passes count from the level's start (kWaitForLevelStart).
constexpr int kFireSettled = 60;
// Where the console's selection of the house puts the view (800 x 600): the house left of the
// middle, the well right of it and the three guards in a row before the well.
constexpr const char* kFireHouse = "285 385";
constexpr const char* kFireGuardsFrom = "440 330";
constexpr const char* kFireGuardsMiddle = "475 380";
constexpr const char* kFireGuardsTo = "510 425";
constexpr const char* kWell = "438 352";
// The selection panel's portrait.
const HudBox kPortraitBox = HudSlots::ToScreen(Hud().InSection(HudSlots::INFO, HudSlots::PORTRAIT)).Inset(3).Box();
// A bucket thrown, and a guard back from the well who finds no building of his burning (the
// script compares the game's own Latin-1 text, the log file holds UTF-8).
constexpr const char* kFireDoused = "Feuerwehr l\xf6scht ";
constexpr const char* kFireDousedLogged = "Feuerwehr l\xc3\xb6scht ";
constexpr const char* kFireNothingBurns = "Kein Haupthaus gefunden";
constexpr const char* kWaterThrown = "Wasserwurf....!";
constexpr int kThrowShots = 24;

std::string FireGuardLevelObjects()
{
    return LevelObject(5212, 3264, 7872, 0, 0) + LevelObject(5107, 2880, 7616, 0, 0) +
           LevelObject(5107, 3008, 7616, 0, 0) + LevelObject(5107, 3136, 7616, 0, 0);
}

// Around the burning house, where the guards stand to throw (800 x 600); the well's own water
// lies right of it.
constexpr int kSplashBox[4] = {140, 220, 460, 500};

// The splash's drops: blue-white, bluer than any sky or smoke of the level.
int SplashPixels(const Picture& p)
{
    if (!p.Ok())
        return 0;
    int n = 0;
    for (int y = kSplashBox[1]; y < kSplashBox[3]; ++y)
        for (int x = kSplashBox[0]; x < kSplashBox[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[2] > 170 && c[2] > c[0] + 45 && c[1] > c[0] + 10 ? 1 : 0;
        }
    return n;
}

// The value a "Feuerwehr löscht N%" line names.
int FireDousedPercent(const std::string& log, size_t at)
{
    return std::atoi(log.c_str() + at + std::char_traits<char>::length(kFireDousedLogged));
}

}  // namespace

TEST(FireGuardEndToEnd, GuardsRightClickedAtTheBurningHouseFetchWaterAndPutTheFireOut)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("fireguard");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, FireGuardLevelObjects());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");

    StepScript s;
    s.After(kFireSettled, "key F12");
    s.Typed(5, "game/hm/selectnextguid(5201)");
    s.Typed(2, "game/hm/burnbaby(60)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot burning.bmp");
    s.After(1, std::string("buttondown left ") + kFireGuardsFrom);
    s.After(1, std::string("mousemove ") + kFireGuardsMiddle);
    s.After(1, std::string("mousemove ") + kFireGuardsTo);
    s.After(1, std::string("buttonup left ") + kFireGuardsTo);
    s.After(3, std::string("mousemove ") + kFireHouse);
    s.After(3, std::string("click right ") + kFireHouse);
    s.After(60, "screenshot to_the_well.bmp");
    // From the first bucket on at the game's own pace: each splash is gone within a second, and a
    // guard may throw behind the house, so the shots follow the next buckets too.
    s.After(1, "waitlog 300 " + std::string(kWaterThrown));
    for (int i = 0; i < kThrowShots; ++i)
        s.After(i == 0 ? 1 : 2, "screenshot throwing" + std::to_string(i) + ".bmp");
    // The game runs fast while the guards work on.
    s.After(1, "keydown Tab");
    s.After(1, "waitlog 300 " + std::string(kFireDoused));
    s.After(1, "waitlog 400 " + std::string(kFireNothingBurns));
    s.After(1, "keyup Tab");
    s.After(20, "screenshot out.bmp");
    // The well clicked: the panel shows its portrait.
    s.After(1, std::string("click left ") + kWell);
    s.After(10, "screenshot well.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"end.sav\",1)");
    s.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 6000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_FIREGUARD_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_FIREGUARD_SHOTS", "fireguard_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t order = log.find("Befehl zum Feuerl\xc3\xb6schen erhalten.");
    ASSERT_NE(order, std::string::npos) << "the right click reached a guard";
    const size_t well = log.find("Auf zum Brunnen", order);
    ASSERT_NE(well, std::string::npos) << "the guard went for the well";
    const size_t doused = log.find(kFireDousedLogged, well);
    ASSERT_NE(doused, std::string::npos) << "water was thrown";
    EXPECT_GT(FireDousedPercent(log, doused), 0) << "the bucket lowered the fire";
    EXPECT_NE(log.find(kFireNothingBurns, doused), std::string::npos) << "nothing of the camp burns any more";
    // The west house (the level's first) stands, its fire out.
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text));
    const size_t house = text.find("<m_GUID>5201</>");
    ASSERT_NE(house, std::string::npos);
    const size_t fire = text.find("<m_FireStatus>", house);
    ASSERT_NE(fire, std::string::npos);
    EXPECT_EQ(text.compare(fire, 18, "<m_FireStatus>0</>"), 0) << text.substr(fire, 24);
    for (const char* shot : {"burning.bmp", "to_the_well.bmp", "out.bmp", "well.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
    // The first bucket's water flies before the house: bluer pixels than before any throw.
    const int before = SplashPixels(ReadBmp(dir / "burning.bmp"));
    int splash = 0;
    for (int i = 0; i < kThrowShots; ++i)
        splash = std::max(splash, SplashPixels(ReadBmp(dir / ("throwing" + std::to_string(i) + ".bmp"))));
    EXPECT_GT(splash, before + 40) << "splash " << splash << ", before the throw " << before;
    // The well's portrait in place of the guard's: its water blue in the middle.
    const Picture guards = ReadBmp(dir / "out.bmp"), wellShot = ReadBmp(dir / "well.bmp");
    EXPECT_GT(ChangedShare(guards, wellShot, kPortraitBox.v), 0.3);
    int water = 0;
    for (int y = kPortraitBox.v[1]; wellShot.Ok() && y < kPortraitBox.v[3]; ++y)
        for (int x = kPortraitBox.v[0]; x < kPortraitBox.v[2]; ++x) {
            const uint8_t* c = wellShot.At(x, y);
            water += c[2] > 130 && c[2] > c[0] + 80 && c[2] > c[1] + 45 ? 1 : 0;
        }
    EXPECT_GT(water, 60) << "the well's water in its portrait";
}
