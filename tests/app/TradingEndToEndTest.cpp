// The real program on the demo level with a market beside the west camp: at its interval it
// collects its rate of ten gold for every soldier and worker of its player, and the gold
// reaches the player's stock (the savegames, a tax's worth apart); selected, its toolbar shows
// the tax rate, which the player raises with the slider. A trader, its ware chosen, is offered
// the players with headquarters, and sent to one it loads the ware and walks off.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSavegame.h"
#include "game/Player.h"
#include "SavedObjects.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace trading_e2e {

constexpr int kMarketGuid = 1740;
constexpr int kTaxUpgrade = 9330;
// The tax slider at the bottom of the toolbar, its knob in the middle at 50 %.
constexpr const char* kKnobFrom = "115 587";
constexpr const char* kKnobMiddle = "170 587";
constexpr const char* kKnobTo = "216 587";
constexpr int kMarketX = 2624, kMarketZ = 7744;
// The west camp's five workers and ten soldiers at 50 % of 10 gold: 75 gold every 10 s.
constexpr long kTaxPerInterval = 75;
constexpr long kFixedOne = 4096;

void WriteMarketLevel(const fs::path& folder)
{
    WriteDemoLevelWithObjects(folder, LevelObject(kMarketGuid, kMarketX, kMarketZ, 0, 0));
}

// Player 0's stock of a resource in a savegame text, -1 when it cannot be read.
long SavedResource(const std::string& saved, int resource)
{
    const size_t player = saved.find("<m_PlayerID>0</>");
    const size_t resources = player == std::string::npos ? player : saved.find("<m_Resource>", player);
    if (resources == std::string::npos)
        return -1;
    // "fixedsize", then the items by position.
    char key[16];
    std::snprintf(key, sizeof key, "<i%04d>", resource);
    const size_t item = saved.find(key, resources);
    if (item == std::string::npos)
        return -1;
    return std::strtol(saved.c_str() + item + 7, nullptr, 10) / kFixedOne;
}

long SavedGold(const std::string& saved) { return SavedResource(saved, 0); }

// Ground distance between two saved objects (their m_Pos), -1 when one has none.
double SavedDistance(const std::string& a, const std::string& b)
{
    auto ground = [](const std::string& object, double& x, double& z) {
        const size_t at = object.find("<m_Pos>");
        if (at == std::string::npos)
            return false;
        const size_t xs = object.find("<m_x>", at), zs = object.find("<m_z>", at);
        if (xs == std::string::npos || zs == std::string::npos)
            return false;
        x = std::strtod(object.c_str() + xs + 5, nullptr);
        z = std::strtod(object.c_str() + zs + 5, nullptr);
        return true;
    };
    double ax = 0, az = 0, bx = 0, bz = 0;
    if (!ground(a, ax, az) || !ground(b, bx, bz))
        return -1.0;
    return std::hypot(ax - bx, az - bz);
}

TEST(TradingEndToEnd, TheMarketsTaxesReachTheStock)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("tradinge2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteMarketLevel(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    std::string script = kWaitForLevelStart;
    int p = 60;
    auto save = [&](const std::string& name) {
        script += std::to_string(p) + " key F12\n";
        int pass = p + 6;
        script += TypedLine("serialize(\"" + name + "\",1)", pass);
        script += std::to_string(pass + 5) + " key F12\n";
    };
    save("tax0.sav");
    // 35 s of game time later: three or four collections.
    p += 35000 / kPacedPassMs;
    save("tax1.sav");
    script += std::to_string(p + 60) + " quit\n";
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);
    const std::string log = RealGameLog(dir);
    std::string first, second;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "tax0.sav").string(), first)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "tax1.sav").string(), second)) << log;
    const std::string market = SavedObjectOf(second, kMarketGuid, 0);
    ASSERT_FALSE(market.empty()) << "the market stands in the level";
    EXPECT_EQ(SavedInt(market, "m_TaxLevel"), 50) << market;
    EXPECT_EQ(SavedInt(market, "m_TaxInterval"), 10000);
    const long before = SavedGold(first), after = SavedGold(second);
    ASSERT_GE(before, 0);
    const long gained = after - before;
    EXPECT_GE(gained, 3 * kTaxPerInterval) << before << " -> " << after << "\n" << log;
    EXPECT_LE(gained, 4 * kTaxPerInterval) << before << " -> " << after;
    EXPECT_EQ(gained % kTaxPerInterval, 0) << "whole taxes only: " << before << " -> " << after;
}

// Drawn, as a player sees it: the market selected, its toolbar shows the tax slider at 50 %;
// the player drags it up and the market's rate follows.
TEST(TradingEndToEnd, ThePlayerRaisesTheMarketsRateWithTheSlider)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("tradingshowne2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteMarketLevel(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The tax slider shows once the player knows taxes.
    steps.Console("game/hm/AddUpgrade(0," + std::to_string(kTaxUpgrade) + ")");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kMarketGuid) + ")");
    steps.After(20, "screenshot market.bmp");
    // The player drags the slider's knob from the middle to the right end.
    steps.After(1, std::string("mousemove ") + kKnobFrom);
    steps.After(1, std::string("buttondown left ") + kKnobFrom);
    steps.After(1, std::string("mousemove ") + kKnobMiddle);
    steps.After(1, std::string("mousemove ") + kKnobTo);
    steps.After(1, std::string("buttonup left ") + kKnobTo);
    steps.After(1, "waitlog 120 Steuerschraube von 50 auf");
    steps.After(10, "screenshot raised.bmp");
    steps.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_TRADING_SHOTS", "trading_");
    const std::string log = RealGameLog(dir);
    // The slider reports while it moves: the last rate set is the one at its end.
    const size_t at = log.rfind("Steuerschraube von ");
    const size_t to = at == std::string::npos ? at : log.find(" auf ", at);
    ASSERT_NE(to, std::string::npos) << log;
    EXPECT_GT(std::atoi(log.c_str() + to + 5), 80) << "the rate went up to the slider's end\n" << log.substr(at, 80);
    EXPECT_TRUE(fs::exists(dir / "raised.bmp"));
}

constexpr int kTraderGuid = 5124;
constexpr int kHeadquartersGuid = 1500;
// The west's headquarters where the market stands in the tests above, its trader beside it; the
// east's away from both camps.
constexpr int kTraderX = 2944, kTraderZ = 7744;
constexpr int kPartnerX = 3488, kPartnerZ = 6208;
// The trader's first command button (the ore) and, once the partners are offered, the first
// partner there too.
constexpr const char* kFirstButton = "246 515";

// Drawn, as a player sees it: the trader selected shows its wares; the ore chosen, the toolbar
// offers the east (the one other player with headquarters) and a back button; the east chosen,
// the trader takes the ore from the stock and walks off with it.
TEST(TradingEndToEnd, AChosenPartnerSendsTheTraderOffWithTheWare)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("tradingpartnere2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kHeadquartersGuid, kMarketX, kMarketZ, 0, 0) +
                                       LevelObject(kTraderGuid, kTraderX, kTraderZ, 0, 0) +
                                       LevelObject(kHeadquartersGuid, kPartnerX, kPartnerZ, 0, 1));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kTraderGuid) + ")");
    steps.After(20, "screenshot wares.bmp");
    steps.After(1, std::string("mousemove ") + kFirstButton);
    steps.After(1, std::string("click left ") + kFirstButton);
    steps.After(10, "screenshot partners.bmp");
    steps.Console("serialize(\"offered.sav\",1)");
    steps.After(10, std::string("mousemove ") + kFirstButton);
    steps.After(1, std::string("click left ") + kFirstButton);
    steps.After(10, "screenshot chosen.bmp");
    // Eight seconds of game time: home, loaded, on the way.
    steps.After(8000 / kDrawnPassMs, "screenshot walking.bmp");
    steps.Console("serialize(\"traded.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_TRADING_SHOTS", "trader_");
    const std::string log = RealGameLog(dir);
    std::string offered, traded;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "offered.sav").string(), offered)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "traded.sav").string(), traded)) << log;
    const std::string waiting = SavedObjectOf(offered, kTraderGuid, 0);
    ASSERT_FALSE(waiting.empty()) << "the trader stands in the level";
    EXPECT_NE(SavedInt(waiting, "m_TradeTarget"), 1) << "choosing the ware orders nothing yet";
    const std::string trader = SavedObjectOf(traded, kTraderGuid, 0);
    ASSERT_FALSE(trader.empty());
    EXPECT_EQ(SavedInt(trader, "m_TradeWare"), 0) << "the ore";
    EXPECT_EQ(SavedInt(trader, "m_TradeTarget"), 1) << "the east\n" << log;
    const int32_t load = SavedInt(trader, "m_Load");
    EXPECT_GT(load, 0) << trader;
    EXPECT_EQ(SavedInt(trader, "m_LoadType"), RESOURCE_ORE);
    const long before = SavedResource(offered, RESOURCE_ORE), after = SavedResource(traded, RESOURCE_ORE);
    ASSERT_GE(before, 0);
    EXPECT_EQ(before - after, load) << "the load comes from the stock";
    // On its way: nearer the east's headquarters than where it waited.
    const std::string partner = SavedObjectOf(traded, kHeadquartersGuid, 1);
    ASSERT_FALSE(partner.empty());
    const double was = SavedDistance(waiting, partner), now = SavedDistance(trader, partner);
    ASSERT_GT(was, 0.0);
    EXPECT_LT(now, was - 1.0) << "the trader walks off toward the partner";
    EXPECT_TRUE(fs::exists(dir / "walking.bmp"));
}

} // namespace trading_e2e
