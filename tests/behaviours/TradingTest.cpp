// Trading and taxes: a trader goes to its own headquarters, unloads what it brings, loads the
// ware up to its capacity from the stock and goes to the partner's headquarters; a market
// collects its rate of the payers' tax at its interval, an unfinished one nothing; the state
// is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyTrading.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace trading_test {

// Sends trading messages to single behaviours and reads the results from the players' resources,
// the trader's load and a journal of walk orders. A trade order stores ware and partner and starts
// the walk home; the load message then unloads, loads and starts the walk to the partner. The
// tests send that second message themselves, since the walk is only recorded. Markets share the
// same behaviour but earn gold from a timer or a direct tax message.
constexpr GUID kTrader = 5961;
constexpr GUID kMarket = 5962;
constexpr GUID kIdleMarket = 5963;
// The match bits that the tax test clears and sets on the building behaviour to make the market
// count as unfinished or finished.
constexpr int32_t kFinishedCode = 0x0403;

// The numbers here come back in the expectations: 440001 is the tax interval in seconds (30 gives
// 30000 ms), 440003 the highest tax for one payer. The idle market has an interval of 0. Types
// 1500 and 2500 are the headquarters of nations 0 and 1.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5961\nNAME Haendler\nVALUEID 100 0 0 196608\nPROPID 43\n"
           "\nGUID 5962\nNAME Markt\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 0\nPROPID 43\n"
           "VALUEID 440001 0 0 30\nVALUEID 440002 0 0 5102 5101\nVALUEID 440003 0 0 10\n"
           "\nGUID 5963\nNAME Markt ohne Steuern\nVALUEID 100 0 0 2621440\nPROPID 43\nVALUEID 440001 0 0 0\n"
           "VALUEID 440003 0 0 10\n"
           "\nGUID 1500\nNAME Haupthaus\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 0\n"
           "\nGUID 2500\nNAME Haupthaus zwei\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 0\n";
}

// Gives null both for a missing object and for one without the behaviour, so a test needs just one
// check before using it.
CPropertyTrading* Trading(CHandle* h) { return h ? dynamic_cast<CPropertyTrading*>(h->GetProperty(PROPERTY_TRADING)) : nullptr; }

// Taking the message by value gives HandleMessage a copy of its own, so temporaries and the
// constant rows of a table can both be sent.
int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

// Holds the object world as a member and gives players 0 and 1 the nations 0 and 1, so that each
// one's headquarters can be found by its nation.
struct TradingWorld {
    TradingWorld() : world(TypesText())
    {
        // The 40 of value 17 is the carrying capacity that the loading test reckons with.
        world.SetDefaults(kTrader, {{14, 60}, {17, 40}});
        world.SetDefaults(1500, {{14, 800}});
        world.SetDefaults(2500, {{14, 800}});
        world.engine.GetPlayer(0)->SetNationID(0);
        world.engine.GetPlayer(1)->SetNationID(1);
    }
    CPlayer& Player(int32_t i) { return *world.engine.GetPlayer(i); }
    // The trader with a recording walk that notes the orders given to it.
    CHandle* Trader(int32_t cx, int32_t cz)
    {
        CHandle* h = world.Create(kTrader, 0, cx, cz);
        world.Record(h, PROPERTY_WALKING);
        return h;
    }
    // Counts all walk orders since the world was made, so the tests compare running totals. The
    // condition binds before the ?:, so an entry adds 1 only if both parts hold.
    int32_t Walks() const
    {
        int32_t n = 0;
        for (const JournalEntry& e : world.journal)
            n += e.what == "order" && e.id == PMSG_PTTOPT_FINDTO ? 1 : 0;
        return n;
    }
    ObjectTestWorld world;
};

TEST(Trading, MessagesAndTheirAnswers)
{
    // The rows share one behaviour and run in order: the rate is read as 50, set to 70 and read
    // again, and the text at the end shows 70. The world has no headquarters, which is why a
    // complete trade order is answered with 0.
    TradingWorld w;
    CHandle* market = w.world.Create(kIdleMarket, 0, 20, 20);
    CPropertyTrading* t = Trading(market);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->toString(), "CPropertyTrading: alle 0 Sekunden, 10 * 50% Steuern");
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"arrived: it trades", CMessageBlock(PMSG_TRADING_ARRIVED, {}), 1},
        {"the walk to the target failed", CMessageBlock(PMSG_TRADING_TARGET_FAILED, {}), 0},
        {"the walk home failed", CMessageBlock(PMSG_TRADING_HOME_FAILED, {}), 0},
        {"the rate at creation", CMessageBlock(PMSG_TRADING_GET_TAXLEVEL, {}), 50},
        {"a new rate", CMessageBlock(PMSG_TRADING_SET_TAXLEVEL, {70}), 1},
        {"the new rate", CMessageBlock(PMSG_TRADING_GET_TAXLEVEL, {}), 70},
        {"no headquarters of its nation", CMessageBlock(PMSG_TRADING_TRADE, {2, 1}), 0},
        {"a trade without its target", CMessageBlock(PMSG_TRADING_TRADE, {2}), 0},
        {"an id of no trader", CMessageBlock(0x0925, {}), -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Send(*t, r.msg), r.answer) << r.name;
    EXPECT_EQ(t->toString(), "CPropertyTrading: alle 0 Sekunden, 10 * 70% Steuern");
}

TEST(Trading, WaresComeFromTheirResources)
{
    // Wares 0 and 1 both draw on ore, so a resource does not lead back to a single ware. Numbers
    // outside 0 to 3 give -1.
    const int32_t expected[] = {RESOURCE_ORE, RESOURCE_ORE, RESOURCE_WOOD, RESOURCE_STONE, -1, -1};
    const int32_t wares[] = {0, 1, 2, 3, 4, -1};
    for (size_t i = 0; i < std::size(wares); ++i)
        EXPECT_EQ(CPropertyTrading::ResourceOfWare(wares[i]), expected[i]) << "ware " << wares[i];
}

TEST(Trading, ATraderUnloadsAtHomeLoadsTheWareAndGoesToThePartner)
{
    TradingWorld w;
    CHandle* homeHq = w.world.Create(1500, 0, 5, 5);
    CHandle* farHq = w.world.Create(1500, 0, 40, 40);
    CHandle* partnerHq = w.world.Create(2500, 1, 30, 30);
    CHandle* trader = w.Trader(8, 8);
    CPropertyTrading* t = Trading(trader);
    ASSERT_TRUE(t && homeHq && farHq && partnerHq);
    // From (8, 8) the headquarters at (5, 5) is 3 cells away on each axis, the one at (40, 40) is
    // 32.
    EXPECT_EQ(t->FindHeadquarters(0, 0), homeHq) << "the nearest of its nation";
    EXPECT_EQ(t->FindHeadquarters(1, 1), partnerHq);
    EXPECT_EQ(t->FindHeadquarters(1, 0), nullptr) << "the partner's nation in its own list: none";
    // The order is ware first, then partner: stone for player 1. It is answered with 1 because a
    // headquarters to walk to was found.
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_TRADE, {3, 1})), 1);
    EXPECT_EQ(w.Walks(), 1) << Describe(w.world.journal);
    EXPECT_EQ(t->GetTradeWare(), 3);
    EXPECT_EQ(t->GetTradeTarget(), 1);

    // Home with 7 wood from the last trip; 25 stone in stock, capacity 40: all 25 go.
    CPlayer& player = w.Player(0);
    const int32_t wood = player.GetResource(RESOURCE_WOOD);
    // Adds the difference, which may be negative, to bring the stock to exactly 25 whatever the
    // player started with.
    player.AddResource(RESOURCE_STONE, 25 - player.GetResource(RESOURCE_STONE));
    trader->SetLoad(7, RESOURCE_WOOD);
    // The 7 wood go into the stock first, then the smaller of stock and capacity is loaded: 25 of
    // a possible 40, leaving 0 stone.
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_LOAD, {})), 1);
    EXPECT_EQ(player.GetResource(RESOURCE_WOOD), wood + 7);
    EXPECT_EQ(player.GetResource(RESOURCE_STONE), 0);
    int32_t amount = 0, kind = -1;
    trader->GetLoad(amount, kind);
    EXPECT_EQ(amount, 25);
    EXPECT_EQ(kind, RESOURCE_STONE);
    EXPECT_EQ(w.Walks(), 2) << "off to the partner";

    // A full stock: only the capacity; the load carried over is unloaded first.
    player.AddResource(RESOURCE_STONE, 100);
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_LOAD, {})), 1);
    trader->GetLoad(amount, kind);
    EXPECT_EQ(amount, 40);
    // The 25 carried go back before loading, so 40 are taken from 125 and 85 remain. Without the
    // unloading only 60 would be left.
    EXPECT_EQ(player.GetResource(RESOURCE_STONE), 25 + 100 - 40);
}

TEST(Trading, ThePlayersTradeCommandReachesEachListedTrader)
{
    TradingWorld w;
    w.world.Create(1500, 0, 5, 5);
    CHandle* trader = w.Trader(8, 8);
    CHandle* foreign = w.world.Create(kTrader, 1, 30, 8);
    CPropertyTrading* t = Trading(trader);
    CPropertyTrading* other = Trading(foreign);
    ASSERT_TRUE(t && other);
    // Ware 2 with player 1, for the two listed units: only the player's own trader takes it.
    ASSERT_TRUE(w.world.hm().Commands().ExecuteCommandFrom(
        CMessageBlock(PCMD_TRADE, {2, 1, 2, trader->GetHID(), foreign->GetHID()}), 0, true, false));
    // Both traders get a tick before the check, so the foreign one has had the same chance to act
    // on the command.
    trader->DoGameTick(100);
    foreign->DoGameTick(100);
    EXPECT_EQ(t->GetTradeWare(), 2);
    EXPECT_EQ(t->GetTradeTarget(), 1);
    EXPECT_EQ(w.Walks(), 1) << "off home";
    EXPECT_EQ(other->GetTradeTarget(), 0) << "another player's trader is not ordered";
}

TEST(Trading, AFaultyWareOrAMissingPartnerLoadsNothingMore)
{
    TradingWorld w;
    w.world.Create(1500, 0, 5, 5);
    CHandle* trader = w.Trader(8, 8);
    CPropertyTrading* t = Trading(trader);
    ASSERT_NE(t, nullptr);
    CPlayer& player = w.Player(0);
    const int32_t ore = player.GetResource(RESOURCE_ORE);
    // Ware 4 (from outside): the load is still unloaded, nothing loaded, no walk.
    Send(*t, CMessageBlock(PMSG_TRADING_TRADE, {4, 1}));
    // The faulty ware did not stop the walk home; it shows at loading, where ware 4 has no
    // resource. The 5 ore are still credited, so a bad order does not cost the player the load.
    trader->SetLoad(5, RESOURCE_ORE);
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_LOAD, {})), 0);
    EXPECT_EQ(player.GetResource(RESOURCE_ORE), ore + 5);
    int32_t amount = -1, kind = -1;
    trader->GetLoad(amount, kind);
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(w.Walks(), 1) << "only the walk home";
    // A partner without headquarters: loaded, but it stays.
    Send(*t, CMessageBlock(PMSG_TRADING_TRADE, {0, 1}));
    // Player 1 has no headquarters here, so the answer is 0 although ore was loaded. The 5 ore
    // just unloaded make sure there is some in stock.
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_LOAD, {})), 0);
    trader->GetLoad(amount, kind);
    EXPECT_EQ(kind, RESOURCE_ORE);
    EXPECT_GT(amount, 0) << "it keeps its load";
    // The second walk is the one home from the second order, not one to the partner.
    EXPECT_EQ(w.Walks(), 2);
}

TEST(Trading, TheTaxIsTheRateOfTheMaximumPerPayer)
{
    const struct {
        int32_t level, maxTax, payers, tax;
    } rows[] = {{50, 10, 7, 35}, {50, 10, 3, 15}, {33, 10, 1, 3}, {0, 10, 9, 0}, {100, 1000000, 100000, INT32_MAX}};
    for (const auto& r : rows)
        EXPECT_EQ(CPropertyTrading::TaxFor(r.level, r.maxTax, r.payers), r.tax) << r.level << " " << r.maxTax << " " << r.payers;
}

TEST(Trading, AMarketCollectsAtItsIntervalOnceFinished)
{
    TradingWorld w;
    CHandle* market = w.world.Create(kMarket, 0, 20, 20);
    CPropertyTrading* t = Trading(market);
    CProperty* building = market ? market->GetProperty(PROPERTY_BUILDING) : nullptr;
    // Four workers and three soldiers make the 7 payers; at 50 % of 10 each pays 5, which gives
    // the 35 expected below.
    ASSERT_TRUE(t && building);
    // Objects count for their player as the level's and the made ones do.
    for (int i = 0; i < 4; ++i)
        w.world.Create(GUID_WORKER, 0, 2 + i, 30, CREATE_COUNTS_FOR_PLAYER);
    for (int i = 0; i < 3; ++i)
        w.world.Create(GUID_SOLDIER, 0, 2 + i, 32, CREATE_COUNTS_FOR_PLAYER);
    w.world.Create(GUID_WORKER, 1, 50, 50, CREATE_COUNTS_FOR_PLAYER); // another player's: pays nothing here
    CPlayer& player = w.Player(0);
    const int32_t gold = player.GetResource(RESOURCE_GOLD);
    EXPECT_EQ(t->GetTaxInterval(), 30000);

    building->ClearMatchBits(kFinishedCode);
    // An unfinished market refuses even the direct tax message, so the check does not sit in the
    // timer alone.
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_TAX, {})), -1) << "unfinished";
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), gold);
    building->SetMatchBits(kFinishedCode);

    // The timer fires once more than the interval has passed (the first tick takes it over).
    for (int ms = 0; ms < 30000; ms += 100)
        t->DoGameTick(100);
    // 300 ticks of 100 ms make up the whole 30000 ms, and still nothing has been paid; the two
    // further ticks bring the first collection.
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), gold);
    t->DoGameTick(100);
    t->DoGameTick(100);
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), gold + 35) << "7 payers at 50 % of 10";
    // The direct message collects at once without waiting for the interval, so the gold rises by a
    // second 35.
    EXPECT_EQ(Send(*t, CMessageBlock(PMSG_TRADING_TAX, {})), 1);
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), gold + 70);
}

TEST(Trading, AnIntervalOfNoneStartsNoCollection)
{
    TradingWorld w;
    CHandle* market = w.world.Create(kIdleMarket, 0, 20, 20);
    w.world.Create(GUID_WORKER, 0, 2, 30, CREATE_COUNTS_FOR_PLAYER);
    CPropertyTrading* t = Trading(market);
    ASSERT_NE(t, nullptr);
    const int32_t gold = w.Player(0).GetResource(RESOURCE_GOLD);
    // 100 ticks of 1000 ms are 100 seconds, more than three intervals of the other market.
    for (int ms = 0; ms < 100000; ms += 1000)
        t->DoGameTick(1000);
    EXPECT_EQ(w.Player(0).GetResource(RESOURCE_GOLD), gold);
}

TEST(Trading, TheStateComesBackFromTheSavegame)
{
    TradingWorld w;
    CHandle* market = w.world.Create(kMarket, 0, 20, 20);
    CPropertyTrading* t = Trading(market);
    ASSERT_NE(t, nullptr);
    Send(*t, CMessageBlock(PMSG_TRADING_SET_TAXLEVEL, {80}));
    // No headquarters exists here, so no walk can start, yet ware and partner are stored; the
    // target 3 is read back below. Both 80 and 3 differ from the starting values, so they must
    // have come from the saved text.
    Send(*t, CMessageBlock(PMSG_TRADING_TRADE, {2, 3}));
    const std::string text = SaveArchiveText([&](CTextArchive& a) { t->SerializeMembers(a); });
    CPropertyTrading loaded(market);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    // Saving the loaded copy again must give the same text, which also covers saved members
    // without a getter here.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_EQ(loaded.GetTaxLevel(), 80);
    EXPECT_EQ(loaded.GetTradeTarget(), 3);
    EXPECT_EQ(loaded.GetTaxInterval(), 30000);
    EXPECT_NE(text.find("<m_PayerGUIDs>"), std::string::npos) << text;
}

} // namespace trading_test
