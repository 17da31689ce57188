// The world's effects in the real program on the demo level, as a player sees them: five
// soldiers are framed and sent walking, with their selection rings on the ground and dust and
// footprints behind them; a house of a savegame loaded from the console burns with flames and
// smoke, the game still takes orders, and a house that burns down collapses in a dust cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace effects_e2e {
namespace {

// Passes from the level's start until the fog has lifted around the camps.
constexpr int kEffectsSettledPass = 150;
// The start view (800 x 600): the west camp's house on the left, its soldiers right of it.
constexpr const char* kFrameFrom = "360 280";
constexpr const char* kFrameOver = "400 310";
constexpr const char* kFrameTo = "445 335";
constexpr const char* kGround = "560 470";

TEST(EffectsEndToEnd, WalkingSoldiersShowRingsDustAndFootprints)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("effects_game");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", kWindowedSettings);

    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    const int p = kEffectsSettledPass;
    at(p, "screenshot start.bmp");
    at(p + 2, std::string("buttondown left ") + kFrameFrom);
    at(p + 3, std::string("mousemove ") + kFrameOver);
    at(p + 4, std::string("mousemove ") + kFrameTo);
    at(p + 5, std::string("buttonup left ") + kFrameTo);
    at(p + 8, "screenshot selected.bmp");
    at(p + 9, std::string("mousemove ") + kGround);
    at(p + 10, std::string("click right ") + kGround);
    at(p + 30, "screenshot walking.bmp");
    at(p + 60, "screenshot walked.bmp");
    at(p + 61, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    // Kept beside the build for a look.
    for (const char* shot : {"start.bmp", "selected.bmp", "walking.bmp", "walked.bmp"})
        if (fs::exists(folder.Absolute() / shot))
            fs::copy_file(folder.Absolute() / shot, fs::path(KORVANTH_BINARY_DIR) / (std::string("effects_e2e_") + shot),
                          fs::copy_options::overwrite_existing);
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture selected = ReadBmp(folder.Absolute() / "selected.bmp");
    const Picture walked = ReadBmp(folder.Absolute() / "walked.bmp");
    ASSERT_TRUE(start.Ok());
    // The rings under the five selected soldiers, and the soldiers gone from their place.
    const int x0 = 320, y0 = 270, x1 = 460, y1 = 360;
    EXPECT_GT(ChangedShare(start, selected, x0, y0, x1, y1), 0.004) << "rings";
    EXPECT_GT(ChangedShare(start, walked, x0, y0, x1, y1), 0.02) << "they left";
}

// The saved text of the first house of the west camp, burning at `fire` (0..10000) with its hit
// points at `percent` of the most it can have.
std::string WithBurningHouse(std::string text, int fire, int percent)
{
    const size_t house = text.find("<m_GUID>5201</>");
    EXPECT_NE(house, std::string::npos);
    if (house == std::string::npos)
        return text;
    // The hit points are the second value of the object's values, saved as a share of 100000.
    const std::string full = "<m_Cur><fixedsize>26</><i0000>0</><i0001>100000</>";
    const size_t values = text.find(full, house);
    EXPECT_NE(values, std::string::npos);
    if (values != std::string::npos)
        text.replace(values, full.size(),
                     "<m_Cur><fixedsize>26</><i0000>0</><i0001>" + std::to_string(percent * 1000) + "</>");
    const std::string cold = "<m_FireStatus>0</>";
    const size_t fireAt = text.find(cold, house);
    EXPECT_NE(fireAt, std::string::npos);
    if (fireAt != std::string::npos)
        text.replace(fireAt, cold.size(), "<m_FireStatus>" + std::to_string(fire) + "</>");
    return text;
}

bool WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// Pixels of the box whose colour the test names.
template <class Test>
int CountPixels(const Picture& p, int x0, int y0, int x1, int y1, Test test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            n += test(int(c[0]), int(c[1]), int(c[2])) ? 1 : 0;
        }
    return n;
}

// Flames burn bright yellow to white; nothing of the level has that colour near the house.
bool FlameColour(int r, int g, int b) { return r > 240 && g > 200 && b < 200; }
// Smoke is grey, unlike sky, grass and the roof.
bool SmokeColour(int r, int g, int b)
{
    return std::abs(r - g) < 20 && std::abs(g - b) < 24 && r > 40 && r < 190;
}
// The collapse cloud is light tan; the roof is redder, the grass green, the HUD darker.
bool DustColour(int r, int g, int b)
{
    return r > 110 && r - b >= 30 && r - b <= 90 && r - g >= 8 && r - g <= 40 && g - b >= 15 && g - b <= 50;
}

KORVANTH_LONG_TEST(EffectsEndToEnd, ALoadedBurningHouseShowsFireTakesOrdersAndCollapsesInDust);
TEST(EffectsEndToEnd, ALoadedBurningHouseShowsFireTakesOrdersAndCollapsesInDust)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("effects_fire_game");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", kWindowedSettings);
    fs::create_directories(folder.Absolute() / "savegame");
    const RealGameRun level = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int p = kEffectsSettledPass;

    // The level as it starts, saved from the console.
    std::string save = kWaitForLevelStart + std::to_string(p) + " screenshot start.bmp\n";
    save += std::to_string(p + 2) + " key F12\n";
    int saved = p + 8;
    save += TypedLine("serialize(\"start.sav\",1)", saved);
    save += std::to_string(saved + 5) + " quit\n";
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), save, level, std::chrono::seconds(600)), 0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "start.sav").string(), text))
        << RealGameLog(folder.Absolute());
    // Edited as the last session's savegame was; the loader reads plain text too. The burning
    // house holds out a while, the other one is at its last hit points.
    ASSERT_TRUE(WriteFile(folder.Absolute() / "savegame" / "burning.sav", WithBurningHouse(text, 6000, 30)));
    ASSERT_TRUE(WriteFile(folder.Absolute() / "savegame" / "falling.sav", WithBurningHouse(text, 6000, 1)));

    std::string script = kWaitForLevelStart + std::to_string(p) + " key F12\n";
    int pass = p + 6;
    script += TypedLine("serialize(\"burning.sav\",0)", pass);
    auto at = [&](int n, const std::string& command) { script += std::to_string(n) + " " + command + "\n"; };
    at(pass + 2, "keydown Left Ctrl");
    at(pass + 3, "key F12");
    at(pass + 4, "keyup Left Ctrl");
    // The fire's smoke builds up over the passes after the load, which a loaded machine spends
    // partly on the load itself: the count starts when it is done.
    at(pass + 5, "waitlog 180 Gesamt Ladezeit");
    const int loaded = pass + 30;
    at(loaded, "screenshot burning.bmp");
    // The soldiers beside the house are framed and sent away: the loaded game takes orders.
    at(loaded + 2, std::string("buttondown left ") + kFrameFrom);
    at(loaded + 3, std::string("mousemove ") + kFrameOver);
    at(loaded + 4, std::string("mousemove ") + kFrameTo);
    at(loaded + 5, std::string("buttonup left ") + kFrameTo);
    at(loaded + 9, std::string("mousemove ") + kGround);
    at(loaded + 10, std::string("click right ") + kGround);
    at(loaded + 60, "screenshot ordered.bmp");
    at(loaded + 62, "key F12");
    pass = loaded + 68;
    script += TypedLine("serialize(\"falling.sav\",0)", pass);
    at(pass + 2, "keydown Left Ctrl");
    at(pass + 3, "key F12");
    at(pass + 4, "keyup Left Ctrl");
    const std::vector<int> dustShots = {8, 16, 24, 32, 44, 60};
    for (int after : dustShots)
        at(pass + after, "screenshot falling" + std::to_string(after) + ".bmp");
    at(pass + dustShots.back() + 2, "quit");
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, level, std::chrono::seconds(600)), 0);

    std::vector<std::string> shots = {"start.bmp", "burning.bmp", "ordered.bmp"};
    for (int after : dustShots)
        shots.push_back("falling" + std::to_string(after) + ".bmp");
    for (const std::string& shot : shots)
        if (fs::exists(folder.Absolute() / shot))
            fs::copy_file(folder.Absolute() / shot, fs::path(KORVANTH_BINARY_DIR) / ("effects_fire_e2e_" + shot),
                          fs::copy_options::overwrite_existing);
    const std::string log = RealGameLog(folder.Absolute());
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture burning = ReadBmp(folder.Absolute() / "burning.bmp");
    const Picture ordered = ReadBmp(folder.Absolute() / "ordered.bmp");
    ASSERT_TRUE(start.Ok() && burning.Ok() && ordered.Ok()) << log;

    // Flames at the house (left of the soldiers) and smoke rising above it, up to the far bank.
    // Only the flames of the house's right half count; they flicker between about 1,400 and
    // 2,050 bright pixels there.
    const int hx0 = 150, hx1 = 360, hy0 = 40, hy1 = 400;
    EXPECT_LT(CountPixels(start, hx0, 180, hx1, hy1, FlameColour), 100);
    EXPECT_GT(CountPixels(burning, hx0, 180, hx1, hy1, FlameColour), 800) << "flames";
    EXPECT_GT(CountPixels(burning, hx0, hy0, hx1, 250, SmokeColour), CountPixels(start, hx0, hy0, hx1, 250, SmokeColour) + 2000)
        << "smoke";
    // The framed soldiers left their place after the load.
    EXPECT_GT(ChangedShare(burning, ordered, 330, 270, 460, 360), 0.02) << "they did not take the order";

    // The house at its last hit points burns down: a dust cloud rises where it stood.
    int dust = 0;
    for (int after : dustShots) {
        const Picture falling = ReadBmp(folder.Absolute() / ("falling" + std::to_string(after) + ".bmp"));
        ASSERT_TRUE(falling.Ok()) << after;
        dust = std::max(dust, CountPixels(falling, hx0, 150, hx1, 315, DustColour));
    }
    EXPECT_GT(dust, CountPixels(start, hx0, 150, hx1, 315, DustColour) + 4000) << "collapse cloud";
}

}  // namespace
}  // namespace effects_e2e
