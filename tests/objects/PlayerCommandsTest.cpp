// Player commands: what each command group hands the objects, what it changes of players and
// the economy, and what it refuses.
#include "objects/CommandTestWorld.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "support/NullObjectEffects.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The sender in most tests; feedback such as unit voices is expected for this player's units only.
constexpr int32_t kMe = 0;
constexpr int32_t kOther = 1;

// Two own units with a deleted one created between them, and one unit of another player. Lists
// that mix them show whether a command skips, stops or reaches too far.
struct UnitsWorld : CommandWorld {
    UnitsWorld()
    {
        a = world.Create(GUID_SOLDIER, kMe, 3, 4);
        gone = world.Create(GUID_SOLDIER, kMe, 4, 4);
        b = world.Create(GUID_SOLDIER, kMe, 5, 4);
        foreign = world.Create(GUID_SOLDIER, kOther, 6, 4);
        // The HID is read before the deletion. Afterwards it names no object, and the pointer gone
        // must not be used any more.
        goneHid = gone->GetHID();
        hm().DeleteHandle(goneHid);
        // Each unit holds one deferred command that a direct order replaces.
        for (CHandle* h : {a, b, foreign})
            h->AddToMsgQueue(CMessageBlock(PCMD_MSGQUEUE, {PCMD_STOP, 1, 0}));
    }
    CHandle* a = nullptr;
    CHandle* gone = nullptr;
    CHandle* b = nullptr;
    CHandle* foreign = nullptr;
    HID goneHid = 0;
};
} // namespace

// Commands of this group share one shape: leading words, a count, that many HIDs and optional
// trailing words. The test builds the words in that order for each row.
TEST(PlayerCommandUnitOrders, EachRowReachesTheSendersExistingUnits)
{
    struct Case {
        const char* name;
        std::vector<int32_t> before; // words before "n, HIDs"
        std::vector<int32_t> after;  // words after the HIDs
        std::string expected;        // what each addressed unit has queued
        bool ack;
        bool clears;
    };
    // In the expected texts message ids are hexadecimal and parameters decimal. The trailing word
    // of an attack arrives shifted by 8 bits, so 5 becomes 5 * 256 = 1280 and 1 becomes 256. Rows
    // with clears false leave the deferred commands in place, so a direct order does not empty the
    // queue in every case.
    const Case cases[] = {
        {"mine gold", {PCMD_MINE_GOLD, 777}, {}, "msg 107 777", true, true},
        {"harvest", {PCMD_HARVEST, 778}, {}, "msg 10c 778", true, true},
        {"dismount", {PCMD_DISMOUNT}, {}, "msg 20d", false, true},
        {"dive", {PCMD_DIVE}, {}, "msg 118", false, true},
        {"healing order", {PCMD_HEALING_ORDER, 5}, {}, "msg 81d 5", false, true},
        {"riding order", {PCMD_RIDING_ORDER, 6}, {}, "msg c0d 6", false, false},
        {"trade", {PCMD_TRADE, 7, 8}, {}, "msg 12b 7 8", false, false},
        {"siege mode 2 (quiet)", {PCMD_SIEGE_MODE_2}, {}, "msg e2e 2", false, false},
        {"attack", {PCMD_ATTACK, 999}, {5}, "msg 111 999 1280", true, true},
        {"attack2", {PCMD_ATTACK2, 999, 10, 11, 12}, {1}, "msg 111 999 256 10 11 12", true, true},
        {"construct", {PCMD_CONSTRUCT, 4242}, {}, "order 101 4242 ok 87f fail 87f", true, true},
        {"siege order A with flag", {PCMD_SIEGE_ORDER_A}, {1}, "msg 242e", false, false},
        {"siege order B without flag", {PCMD_SIEGE_ORDER_B}, {}, "msg 142e", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitsWorld w;
        std::vector<int32_t> words = c.before;
        // The deleted and the foreign unit stand between the two own ones. The second own unit is
        // therefore reached only if both are skipped and do not end the list.
        const std::vector<HID> listed = {w.a->GetHID(), w.goneHid, w.foreign->GetHID(), w.b->GetHID()};
        // The count covers all listed HIDs, including those that will be skipped.
        words.push_back(static_cast<int32_t>(listed.size()));
        words.insert(words.end(), listed.begin(), listed.end());
        words.insert(words.end(), c.after.begin(), c.after.end());
        EXPECT_TRUE(w.Run(kMe, words));
        for (CHandle* unit : {w.a, w.b}) {
            EXPECT_EQ(Queued(*unit), std::vector<std::string>{c.expected});
            // Each unit starts with one deferred command, so an empty queue means that this order
            // removed it.
            EXPECT_EQ(unit->GetMsgQueue().empty(), c.clears);
        }
        // Another player's unit is never ordered by this sender, nor its queue touched.
        EXPECT_TRUE(Queued(*w.foreign).empty());
        EXPECT_EQ(w.foreign->GetMsgQueue().size(), 1u);
        // The acknowledgement is played once, for the first listed unit (a local unit).
        EXPECT_EQ(w.feedback.CountPrefix("sound"), c.ack ? 1u : 0u);
    }
}

// The switch replaces the check of ownership, but a network game overrides it.
TEST(PlayerCommandUnitOrders, ControlOtherUnitsOrdersForeignUnitsOnlyOutsideNetworkGames)
{
    const struct {
        const char* name;
        bool control;
        bool network;
        bool ordered;
    } cases[] = {
        {"switch off", false, false, false},
        {"switch on, single player", true, false, true},
        {"switch on, network game", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnitsWorld w;
        // Both settings have to be in place before the command runs, since ownership is decided
        // when it is carried out.
        w.hm().GetGameEngine()->SetControlOtherUnits(c.control);
        w.hm().GetEconomy().Settings().m_IsNetworkGame = c.network;
        const int32_t foreign = static_cast<int32_t>(w.foreign->GetHID());
        w.Run(kMe, {PCMD_MINE_GOLD, 777, 1, foreign});
        EXPECT_EQ(Queued(*w.foreign), c.ordered ? std::vector<std::string>{"msg 107 777"} : std::vector<std::string>{});
        // An accepted order treats the foreign unit like an own one and also drops its deferred
        // command.
        EXPECT_EQ(w.foreign->GetMsgQueue().empty(), c.ordered);
    }
}

// Queued commands are run through the same code with the last argument false. Clearing the queue
// then would throw away the commands still waiting behind the current one.
TEST(PlayerCommandUnitOrders, DeferredExecutionKeepsQueuesAndIsSilent)
{
    UnitsWorld w;
    // The same words as in the direct case, only marked as not direct; the unit gets the same
    // message.
    EXPECT_TRUE(w.Run(kMe, {PCMD_MINE_GOLD, 777, 1, static_cast<int32_t>(w.a->GetHID())}, false));
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"msg 107 777"});
    EXPECT_EQ(w.a->GetMsgQueue().size(), 1u);
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 0u);
}

// Silent cases come first, so the sound counter stays at 0 until the last command, and its final
// value of 1 belongs to that command alone.
TEST(PlayerCommandUnitOrders, VoiceOnlyForLocalUnitsWithTheSettingOn)
{
    UnitsWorld w;
    w.hm().GetEconomy().Settings().m_UnitResponse = false;
    w.Run(kMe, {PCMD_MINE_GOLD, 777, 1, static_cast<int32_t>(w.a->GetHID())});
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 0u);
    w.hm().GetEconomy().Settings().m_UnitResponse = true;
    // Sent by the game, as a player's order for this unit would be refused and prove nothing about
    // the sound.
    w.Run(COMMAND_SENDER_GAME, {PCMD_MINE_GOLD, 777, 1, static_cast<int32_t>(w.foreign->GetHID())});
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 0u) << "player 1 is not the local player";
    EXPECT_EQ(Queued(*w.foreign), std::vector<std::string>{"msg 107 777"}) << "the game may order every player's units";
    CGameEngine& game = *w.hm().GetGameEngine();
    game.SetCinemaScope(true);
    w.Run(kMe, {PCMD_MINE_GOLD, 777, 1, static_cast<int32_t>(w.a->GetHID())});
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 0u) << "silent in a cinema scene";
    // Back to normal play with the setting still on, which leaves nothing to suppress the voice.
    game.SetCinemaScope(false);
    w.Run(kMe, {PCMD_MINE_GOLD, 777, 1, static_cast<int32_t>(w.a->GetHID())});
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 1u);
}

// A unit whose banner leader is another unit gets no attack order of its own. The leader names
// itself as leader and must not be taken for a follower.
TEST(PlayerCommandUnitOrders, AttackSkipsBannerFollowersButAddressesTheLeader)
{
    UnitsWorld w;
    CHandle* leader = w.a;
    leader->SetBannerLeaderHID(leader->GetHID());
    w.b->SetBannerLeaderHID(leader->GetHID());
    // The closing 0 is the attack's trailing word; it arrives as 0 after the shift.
    w.Run(kMe, {PCMD_ATTACK, 999, 2, static_cast<int32_t>(leader->GetHID()), static_cast<int32_t>(w.b->GetHID()), 0});
    EXPECT_EQ(Queued(*leader), std::vector<std::string>{"msg 111 999 0"});
    EXPECT_TRUE(Queued(*w.b).empty());
}

// Two rules that differ from the common list handling: this command does not skip a missing unit
// but ends there, and a spell is refused unless all its words are present.
TEST(PlayerCommandUnitOrders, HealingEndsAtTheFirstMissingUnitAndSpellNeedsFiveWords)
{
    UnitsWorld w;
    // The order in the list is what matters: the first unit comes before the missing HID and gets
    // its message, the second comes after it and gets none.
    w.Run(kMe, {PCMD_START_HEALING, 3, static_cast<int32_t>(w.a->GetHID()), static_cast<int32_t>(w.goneHid),
                static_cast<int32_t>(w.b->GetHID())});
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"msg 11d"});
    EXPECT_TRUE(Queued(*w.b).empty());

    // The unit's HID and three more words make four, one too few. The next call adds the fifth and
    // is accepted.
    w.Run(kMe, {PCMD_CAST_SPELL, static_cast<int32_t>(w.b->GetHID()), 1, 2, 3});
    EXPECT_TRUE(Queued(*w.b).empty());
    w.Run(kMe, {PCMD_CAST_SPELL, static_cast<int32_t>(w.b->GetHID()), 1, 2, 3, 4});
    EXPECT_EQ(Queued(*w.b), std::vector<std::string>{"msg 126 1 2 3 4"});
}

// A mixed list must not fail because of one empty unit; that unit is passed over and the loaded
// one is sent.
TEST(PlayerCommandUnitOrders, DeliverSkipsUnitsThatCarryNothing)
{
    UnitsWorld w;
    // Only this unit gets a load; the other stays as created.
    w.a->SetLoad(5, 1);
    w.Run(kMe, {PCMD_DELIVER, 4242, 2, static_cast<int32_t>(w.a->GetHID()), static_cast<int32_t>(w.b->GetHID())});
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"order 608 4242 1"});
    EXPECT_TRUE(Queued(*w.b).empty());
}

// A deferred command wraps another: its id, the number of its words, then the words. For several
// units it is split so that each one stores a copy naming only itself.
TEST(PlayerCommandDeferredStorage, SupportedOrdersAreStoredPerUnitOthersRunAtOnce)
{
    UnitsWorld w;
    const int32_t a = w.a->GetHID(), b = w.b->GetHID();
    // The inner count 4 covers 55, the unit count 2 and two HIDs. Each stored copy has a unit
    // count of 1 and one HID, so its inner count drops to 3.
    w.Run(kMe, {PCMD_MSGQUEUE, PCMD_CUT_WOOD, 4, 55, 2, a, b});
    // Storing sends nothing to the unit yet.
    EXPECT_TRUE(Queued(*w.a).empty());
    ASSERT_EQ(w.a->GetMsgQueue().size(), 2u) << "stored behind what was queued";
    EXPECT_EQ(Words(w.a->GetMsgQueue().back()), Words(CMessageBlock(PCMD_MSGQUEUE, {PCMD_CUT_WOOD, 3, 55, 1, a})));
    EXPECT_EQ(Words(w.b->GetMsgQueue().back()), Words(CMessageBlock(PCMD_MSGQUEUE, {PCMD_CUT_WOOD, 3, 55, 1, b})));

    LogCapture log;
    // Attack cannot be stored. It is reported as an error and carried out at once, but as a
    // deferred command: the queue stays at 2 and no voice is played.
    w.Run(kMe, {PCMD_MSGQUEUE, PCMD_ATTACK, 4, 999, 1, a, 0});
    EXPECT_EQ(log.Count(LOG_ERROR), 1u);
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"msg 111 999 0"});
    EXPECT_EQ(w.a->GetMsgQueue().size(), 2u) << "run at once without clearing";
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 0u);
}

// Each row is a command whose sender has no right to it or whose words do not hold together. Such
// a command has to be dropped whole, before it changes anything, as a partial effect would already
// alter the state text.
TEST(PlayerCommandForgeries, LeaveTheGameUnchanged)
{
    struct Case {
        const char* name;
        int32_t sender;
        std::vector<int32_t> words; // {0} stands for the foreign unit, {1} for an own unit
    };
    // Real HIDs exist only after a case's world is built, so these two numbers are written into
    // the rows and replaced later. They must not equal a word that a row uses in earnest.
    const int32_t F = -7001, O = -7002; // placeholders
    // Counts are tested against the words really sent: a count of 3 with one HID, a count of -1, a
    // group of 4 with one unit, an inner count of 9 with three words. Ids are tried below and
    // outside the known range. The rest name a foreign player or unit while the sender is someone
    // else.
    const Case cases[] = {
        {"order another player's unit", kMe, {PCMD_STOP, 1, F}},
        {"kill another player's unit", kMe, {PCMD_KILL_UNITS, 1, F}},
        {"count longer than the block", kMe, {PCMD_MINE_GOLD, 5, 3, O}},
        {"negative count", kMe, {PCMD_DIVE, -1, O}},
        {"unknown id", kMe, {0x50000094, 1, O}},
        {"id below the range", kMe, {0x50000000, 1, O}},
        {"resources for another player", kMe, {PCMD_ADD_RESOURCE, kOther, RESOURCE_GOLD, 500}},
        {"resources for itself in a network game", kOther, {PCMD_ADD_RESOURCE, kOther, RESOURCE_GOLD, 500}},
        {"upgrade another player", kMe, {PCMD_APPLY_UPGRADE, kOther, 9101}},
        {"diplomacy of another player", kMe, {PCMD_SET_DIPLOMACY, kOther, kMe, 1}},
        {"tribute from another player's stock", kMe, {PCMD_SEND_TRIBUTE, kOther, 1, RESOURCE_GOLD, 10}},
        {"market trade for another player", kMe, {PCMD_MARKET_TRADE, kOther, 0}},
        {"production for another player", kMe, {PCMD_PRODUCE, 0, GUID_SOLDIER, kOther}},
        {"place a building for another player", kMe,
         {PCMD_PLACE_BUILDING, GUID_HOUSE, 0, FloatBits(640), 0, FloatBits(640), 1, F}},
        {"building position that is no number", kMe,
         {PCMD_PLACE_BUILDING, GUID_HOUSE, 0, 0x7FC00000, 0, FloatBits(640), 1, O}},
        {"group order longer than the block", kMe, {PCMD_GROUP_ORDER, 0, 0, 0, 0, 0, 0, 0, 4, O}},
        {"deferred inner count longer than the block", kMe, {PCMD_MSGQUEUE, PCMD_CUT_WOOD, 9, 55, 1, O}},
        {"worker rates of another player", kMe, {PCMD_SET_WORKER_RATES, 50, 50, 0, kOther}},
        {"mount another player's unit", kMe, {PCMD_MOUNT, O, 1, F}},
        {"reconnoitre with another player's scout", kMe, {PCMD_RECONNOITRE, F, 1, 1, kOther, 5, 0, 1}},
        {"animate another player's unit", kMe, {PCMD_PLAY_ANIMATION, F, 3, 2}},
        {"model state of another player's object", kMe, {PCMD_SET_MODEL_STATE_A, 0, F}},
        {"elite unit at another player's building", kMe, {PCMD_BUY_ELITE_UNIT, F, 0}},
        {"free elite unit at another player's building", kMe, {PCMD_TAKE_ELITE_UNIT, F}},
        {"walk another player's unit on a wall", kMe, {PCMD_GROUP_WALL_WALK, 0, 0, 0, 0, 0, 0, 0, 3, 0, O, F}},
        {"wall walk count longer than the block", kMe, {PCMD_GROUP_WALL_WALK, 0, 0, 0, 0, 0, 0, 0, 6, 0, O, O}},
        {"castle plan of another player", kMe, {PCMD_BUILD_CASTLE_PLAN, kOther}},
        {"tower on a pattern for another player", kMe, {PCMD_BUILD_ON_PATTERN, kOther, GUID_HOUSE, 1, 0}},
        {"building click for another player", kMe, {PCMD_SET_BUILDING_CLICK, kOther, 3, 4, GUID_HOUSE, 0, 0, 0, 0, 0, 0, 0}},
        {"planned removal for another player", kMe, {PCMD_TOGGLE_PLANNED_REMOVAL, 0, 0, F, kOther}},
        {"rebuild another player's wall piece", kMe, {PCMD_REPLACE_PATTERN, F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Network rules with player 5 as host: neither sender in the table is the host, so no row
        // could pass through the host's rights or the looser rules of a single-player game.
        w.hm().GetEconomy().Settings().m_IsNetworkGame = true;
        w.hm().GetEconomy().Settings().m_HostPlayer = 5;
        CHandle* foreign = w.world.Create(GUID_SOLDIER, kOther, 6, 4);
        CHandle* own = w.world.Create(GUID_SOLDIER, kMe, 3, 4);
        // Gives the other player something to lose; without gold a forged tribute would change
        // nothing and the row would pass for the wrong reason.
        w.player(kOther).AddResource(RESOURCE_GOLD, 100);
        std::vector<int32_t> words = c.words;
        // Taken by reference, since the words are changed in place.
        for (int32_t& word : words)
            word = word == F ? foreign->GetHID() : word == O ? own->GetHID() : word;
        // Taken after the setup, so the comparison covers only what the command does.
        const std::string before = w.StateText();
        w.Run(c.sender, words);
        EXPECT_EQ(w.StateText(), before);
        // Messages waiting at the units are checked apart from the state text, as an order might
        // change nothing else at first.
        EXPECT_TRUE(Queued(*foreign).empty());
        EXPECT_TRUE(Queued(*own).empty());
    }
}

// The game may always give. A player may give only to itself, and in a network game only with
// cheats allowed.
TEST(PlayerCommandEconomy, AddResourceByWhomAndWhere)
{
    struct Case {
        const char* name;
        int32_t sender;
        bool network;
        bool cheats;
        int32_t player;
        int32_t expected;
    };
    // The stock starts at 0, so the result is either the full 250 or nothing.
    const Case cases[] = {
        {"the game", COMMAND_SENDER_GAME, true, false, 1, 250},
        {"a player for itself, single player", 1, false, false, 1, 250},
        {"a player for itself, network game", 1, true, false, 1, 0},
        {"a player for itself, network game with cheats", 1, true, true, 1, 250},
        {"a player for another", 2, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Both switches are set in each row, so no row depends on a default.
        w.hm().GetEconomy().Settings().m_IsNetworkGame = c.network;
        w.hm().GetEconomy().Settings().m_CheatsInNetworkGame = c.cheats;
        w.Run(c.sender, {PCMD_ADD_RESOURCE, c.player, RESOURCE_WOOD, 250});
        EXPECT_EQ(w.player(c.player).GetResource(RESOURCE_WOOD), c.expected);
    }
}

// Too large a sum stops at the limit instead of wrapping round to the other sign. A stock may also
// go below zero: 100 - 250 gives -150.
TEST(PlayerCommandEconomy, AddedResourcesStopAtTheLimitsOfTheStock)
{
    // The stock is 20.12 fixed point: its limits are INT32_MAX / 4096 = 524287 (and a fraction)
    // and INT32_MIN / 4096 = -524288 units.
    struct Case {
        // The stock before and the amount are whole units, while expected is the raw value with
        // 4096 steps per unit.
        const char* name;
        int32_t before;
        int32_t amount;
        Fixed expected;
    };
    // 524287 * 4096 = 2147479552 still fits into 32 bits. One unit more would be 2147483648, one
    // above INT32_MAX, so the full stock ends at INT32_MAX. The amounts INT32_MAX and INT32_MIN
    // would already overflow when multiplied by 4096, so clamping must not come after a 32-bit
    // multiplication.
    const Case cases[] = {
        {"a plain gift", 100, 250, 350 * 4096},
        {"a loss", 100, -250, -150 * 4096},
        {"the largest amount", 100, INT32_MAX, INT32_MAX},
        {"the smallest amount", 100, INT32_MIN, INT32_MIN},
        {"an amount past the stock's limit", 100, 600000, INT32_MAX},
        {"a gift that just fits", 0, 524287, 524287 * 4096},
        {"a full stock", 524287, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        w.player(kMe).SetResource(RESOURCE_GOLD, c.before);
        w.Run(COMMAND_SENDER_GAME, {PCMD_ADD_RESOURCE, kMe, RESOURCE_GOLD, c.amount});
        // Compared as the raw value, because whole units would hide the fraction at the upper
        // limit.
        EXPECT_EQ(w.player(kMe).GetResourceFixed(RESOURCE_GOLD), c.expected);
    }
}

// Receivers are paid in the order of their numbers and the first one that cannot be paid in full
// ends the command. Nobody gets a partial amount.
TEST(PlayerCommandEconomy, TributeStopsAtTheFirstReceiverItCannotPay)
{
    CommandWorld w;
    w.player(0).AddResource(RESOURCE_GOLD, 250);
    // The mask 0b1110 means players 1, 2 and 3. Of 250 gold, 100 each goes to players 1 and 2,
    // which leaves 50, too little for player 3.
    w.Run(0, {PCMD_SEND_TRIBUTE, 0, 0b1110, RESOURCE_GOLD, 100});
    EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), 50);
    EXPECT_EQ(w.player(1).GetResource(RESOURCE_GOLD), 100);
    EXPECT_EQ(w.player(2).GetResource(RESOURCE_GOLD), 100);
    EXPECT_EQ(w.player(3).GetResource(RESOURCE_GOLD), 0);
    // One notice per payment made, then one for the payment that failed. The middle number packs
    // receiver and sender: for player 1 it is 0x101 << 8 = 65792 with sender 0 in the low byte.
    const std::vector<std::string> expected = {"info 230 " + std::to_string(((0x100 | 1) << 8) | 0) + " 0",
                                               "info 230 " + std::to_string(((0x100 | 2) << 8) | 0) + " 0",
                                               "info 4 -1 65536"};
    EXPECT_EQ(w.feedback.calls, expected);
}

// The price changes only when the trade goes through, and the trade itself uses the price from
// before the change.
TEST(PlayerCommandEconomy, MarketTrades)
{
    // Buying 100 at price p costs trunc(100 * p * 1.25); the price then moves by that / 5 in
    // 1/4096 steps, within 0.5 .. 1.5.
    struct Case {
        // Prices count 4096 as 1.0, so 2048 and 6144 are the lower and upper bound.
        const char* name;
        int32_t kind;
        Fixed price;
        int32_t gold, wood;
        int32_t goldAfter, woodAfter;
        Fixed priceAfter;
    };
    // At 1.5 the wood costs trunc(187.5) = 187, so 500 gold becomes 313, and the price is already
    // at its upper bound. Selling at 0.5 takes 100 / 0.5 * 1.25 = 250 wood, so 300 becomes 50. At
    // 1.0 both directions move 125 units and the price shifts by 125 / 5 = 25 steps. Trades one
    // unit short leave stock and price untouched.
    const Case cases[] = {
        {"buy wood with exactly the price", 0, 4096, 125, 0, 0, 100, 4096 + 25},
        {"buy wood one short", 0, 4096, 124, 0, 124, 0, 4096},
        {"buy wood at 1.5 stays at 1.5", 0, 6144, 500, 0, 313, 100, 6144},
        // Selling: 100 gold for trunc(100 / p * 1.25) wood.
        {"sell wood", 3, 4096, 0, 125, 100, 0, 4096 - 25},
        {"sell wood at 0.5 stays at 0.5", 3, 2048, 0, 300, 100, 50, 2048},
        {"sell wood one short", 3, 4096, 0, 124, 0, 124, 4096},
        {"unknown kind", 6, 4096, 500, 500, 500, 500, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Set directly, so each row starts from its own price whatever the economy begins with.
        w.hm().GetEconomy().SetMarketPrice(MARKET_WOOD, c.price);
        w.player(0).AddResource(RESOURCE_GOLD, c.gold);
        w.player(0).AddResource(RESOURCE_WOOD, c.wood);
        w.Run(0, {PCMD_MARKET_TRADE, 0, c.kind});
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), c.goldAfter);
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_WOOD), c.woodAfter);
        EXPECT_EQ(w.hm().GetEconomy().GetMarketPrice(MARKET_WOOD), c.priceAfter);
    }
}

namespace {
// Counts the blood cheat's switches; in place while it lives.
class BloodSwitches : public CNullObjectEffects {
public:
    // Overrides the effect call so that the test can count it.
    void ToggleBloodMode() override { ++toggles; }
    size_t toggles = 0;
};
} // namespace

// A line is compared with the cheat codes exactly, including case. A recognised code is normally
// swallowed, while the weather code takes effect and still appears as chat. In a network game
// without cheats the code is ordinary chat.
TEST(PlayerCommandChat, CheatCodesAndChatLines)
{
    struct Case {
        const char* name;
        bool network;
        bool cheats;
        std::string text;
        int32_t goldAfter;
        size_t chatLines;
        size_t weather;
        // Has a default so that rows without the blood switch need not name it.
        size_t blood = 0;
    };
    const Case cases[] = {
        {"cheat in a local game", false, false, "taxhaven", 1000, 0, 0},
        {"cheat in a network game is chat", true, false, "taxhaven", 0, 1, 0},
        {"cheat in a network game with cheats on", true, true, "taxhaven", 1000, 0, 0},
        {"codes are case-sensitive", false, false, "TaxHaven", 0, 1, 0},
        {"weather code is also chat", false, false, "copperwindmill", 0, 1, 1},
        {"plain chat", false, false, "hallo", 0, 1, 0},
        {"blood switch", false, false, "rivermud", 0, 0, 0, 1},
        {"blood switch in a network game is chat", true, false, "rivermud", 0, 1, 0, 0},
        {"blood switch is case-sensitive", false, false, "Rivermud", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Created after the world and so destroyed before it; a new object per case starts the
        // count at 0.
        BloodSwitches effects;
        w.hm().GetEconomy().Settings().m_IsNetworkGame = c.network;
        w.hm().GetEconomy().Settings().m_CheatsInNetworkGame = c.cheats;
        // The text follows its length with one character per word.
        std::vector<int32_t> words = {PCMD_CHAT, 0, 1, static_cast<int32_t>(c.text.size())};
        for (char ch : c.text)
            words.push_back(static_cast<unsigned char>(ch));
        w.Run(0, words);
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), c.goldAfter);
        // Counts lines with exactly this sender and text at their start, so a line shown under
        // another player's name would not be found.
        EXPECT_EQ(w.feedback.CountPrefix("chat 0 " + c.text), c.chatLines);
        EXPECT_EQ(w.feedback.CountPrefix("weather"), c.weather);
        EXPECT_EQ(effects.toggles, c.blood);
    }
}

// The same code switches both ways: display mode 0 becomes 7 and then 0 again. The spelling with
// capitals is chat and leaves the mode alone.
TEST(PlayerCommandChat, RevealWorldTogglesTheFogDisplay)
{
    CommandWorld w;
    // Builds the chat command as player 0; the calls share one world, as a switch can only be
    // followed across several commands.
    const auto say = [&](const std::string& text) {
        std::vector<int32_t> words = {PCMD_CHAT, 0, 1, static_cast<int32_t>(text.size())};
        for (char ch : text)
            words.push_back(static_cast<unsigned char>(ch));
        w.Run(0, words);
    };
    // An ASSERT, because the later checks rely on starting from mode 0.
    ASSERT_EQ(w.hm().GetFog().GetShowMode(), 0);
    say("revealworld");
    EXPECT_EQ(w.hm().GetFog().GetShowMode(), 7) << "everything cleared up";
    EXPECT_EQ(w.feedback.CountPrefix("chat"), 0u) << "a cheat is not shown as chat";
    say("revealworld");
    EXPECT_EQ(w.hm().GetFog().GetShowMode(), 0);
    say("RevealWorld");
    EXPECT_EQ(w.hm().GetFog().GetShowMode(), 0);
    EXPECT_EQ(w.feedback.CountPrefix("chat"), 1u);
}

// The sender is player 1 but the command names player 0 as speaker. No feedback of any kind may
// follow, not even a notice.
TEST(PlayerCommandChat, ChatInAnotherPlayersNameIsRefused)
{
    CommandWorld w;
    w.Run(1, {PCMD_CHAT, 0, 1, 2, 'h', 'i'});
    EXPECT_TRUE(w.feedback.calls.empty());
}

// A name is accepted only if it cannot lead out of the folder: separators, drive colons, control
// characters and a name without characters are refused. A dot alone is no reason, as a.b passes.
// The sender must be the game or the host.
TEST(PlayerCommandSaving, NamesStayInTheirFolder)
{
    struct Case {
        const char* name;
        std::string file;
        int32_t sender;
        bool saved;
    };
    const Case cases[] = {
        {"bare name", "spiel1", COMMAND_SENDER_GAME, true},
        {"dots inside", "a.b", COMMAND_SENDER_GAME, true},
        {"parent folder", "../evil", COMMAND_SENDER_GAME, false},
        {"slash", "x/y", COMMAND_SENDER_GAME, false},
        {"backslash", "x\\y", COMMAND_SENDER_GAME, false},
        {"drive", "c:boot", COMMAND_SENDER_GAME, false},
        {"control character", std::string("a\nb"), COMMAND_SENDER_GAME, false},
        {"empty", "", COMMAND_SENDER_GAME, false},
        {"from the host", "spiel1", 5, true},
        {"from another player", "spiel1", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Makes player 5 the host, which separates the last two rows: same name, different sender.
        w.hm().GetEconomy().Settings().m_HostPlayer = 5;
        std::vector<int32_t> words = {PCMD_SAVE_GAME, static_cast<int32_t>(c.file.size())};
        for (char ch : c.file)
            words.push_back(static_cast<unsigned char>(ch));
        w.Run(c.sender, words);
        // A save makes two application calls in this order, both with the bare name. A refused one
        // makes neither.
        const std::vector<std::string> expected = {"app 6 " + c.file, "app 11 " + c.file};
        EXPECT_EQ(w.feedback.calls, c.saved ? expected : std::vector<std::string>{});
    }
}

// Relation 1 makes an enemy, 2 ends that and 0 makes a friend. Each command sets only the sender's
// view of the other, so the two sides can differ.
TEST(PlayerCommandDiplomacy, RelationsMessagesAndSenders)
{
    CommandWorld w;
    w.Run(2, {PCMD_SET_DIPLOMACY, 2, 4, 1});
    EXPECT_TRUE(w.hm().GetFog().IsEnemy(2, 4));
    // Player 4 ends the enmity from its side, which must leave player 2's view of player 4
    // unchanged.
    w.Run(4, {PCMD_SET_DIPLOMACY, 4, 2, 2});
    EXPECT_FALSE(w.hm().GetFog().IsEnemy(4, 2));
    EXPECT_TRUE(w.hm().GetFog().IsEnemy(2, 4)) << "each side decides for itself";
    w.Run(2, {PCMD_SET_DIPLOMACY, 2, 4, 0});
    EXPECT_FALSE(w.hm().GetFog().IsEnemy(2, 4));
    EXPECT_TRUE(w.hm().GetFog().IsFriend(2, 4));
    // The earlier friendship has to survive, and no fourth notice may appear in the list checked
    // at the end.
    w.Run(2, {PCMD_SET_DIPLOMACY, 2, 4, 7});
    EXPECT_TRUE(w.hm().GetFog().IsFriend(2, 4)) << "unknown relations change nothing";
    // Other player in the second byte, sender in the lowest: (0x104 << 8) | 2 = 66562. With the
    // roles swapped it is (0x102 << 8) | 4 = 66052.
    const int32_t word = ((0x100 | 4) << 8) | 2;
    const int32_t back = ((0x100 | 2) << 8) | 4;
    EXPECT_EQ(w.feedback.calls, (std::vector<std::string>{"info 232 " + std::to_string(word) + " 0",
                                                          "info 233 " + std::to_string(back) + " 0",
                                                          "info 231 " + std::to_string(word) + " 0"}));
}

// A raw message passes three checks here: the object must exist for the sender, belong to it, and
// the id must not be one that carries a record.
TEST(PlayerCommandMisc, SendMessageRefusesAddressCarryingIdsAndForeignObjects)
{
    UnitsWorld w;
    w.world.Record(w.a, PROPERTY_ATTACK);
    w.world.Record(w.foreign, PROPERTY_ATTACK);
    // Recorded so that the refused walking id, sent last, would show up in the journal if it got
    // through.
    w.world.Record(w.a, PROPERTY_WALKING);
    w.Run(kMe, {PCMD_SEND_MESSAGE, static_cast<int32_t>(w.a->GetHID()), 0x1511});
    w.Run(kMe, {PCMD_SEND_MESSAGE, static_cast<int32_t>(w.foreign->GetHID()), 0x1511});
    w.Run(kMe, {PCMD_SEND_MESSAGE, static_cast<int32_t>(w.a->GetHID()), PMSG_PTTOPT_RESOLVE_COLL});
    // Three commands, one entry: the allowed id at the own unit.
    const Journal expected = {{w.a->GetHID(), PROPERTY_ATTACK, "msg", 0x1511}};
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
}

// The distant tree is created first, so taking the first tree found instead of the nearest would
// send the worker to the wrong one.
TEST(PlayerCommandMisc, CutNearestTreeSendsTheWorkerToTheNearestTree)
{
    UnitsWorld w;
    w.world.Create(GUID_TREE, HANDLE_LIST_TREES, 20, 20);
    CHandle* near = w.world.Create(GUID_TREE, HANDLE_LIST_TREES, 9, 9);
    // The command gives the place as two words and then the worker.
    w.Run(kMe, {PCMD_CUT_NEAREST_TREE, 8, 8, static_cast<int32_t>(w.a->GetHID())});
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"msg 108 " + std::to_string(near->GetHID())});
}

// A tree whose work positions are all taken is left out of the search, even when it is the
// nearest; the worker goes to the next one instead of waiting.
TEST(PlayerCommandMisc, CutNearestTreeSkipsTreesWithoutAFreeWorkPosition)
{
    UnitsWorld w;
    CHandle* far = w.world.Create(GUID_TREE, HANDLE_LIST_TREES, 20, 20);
    CHandle* near = w.world.Create(GUID_TREE, HANDLE_LIST_TREES, 9, 9);
    // Two cutters hold both work positions of the near tree.
    near->SendMessage(CMessageBlock(PMSG_TREE_REGPOS, {0, 901}));
    // The second registration fills the tree; with one position left it would still be chosen.
    near->SendMessage(CMessageBlock(PMSG_TREE_REGPOS, {0, 902}));
    w.Run(kMe, {PCMD_CUT_NEAREST_TREE, 8, 8, static_cast<int32_t>(w.a->GetHID())});
    EXPECT_EQ(Queued(*w.a), std::vector<std::string>{"msg 108 " + std::to_string(far->GetHID())});
}

// Hiring needs a hunter registered under the number in the command and a headquarters that belongs
// to the sender.
TEST(PlayerCommandMisc, HeadHunterIsHiredOnlyWithEnoughSilver)
{
    UnitsWorld w;
    CHandle* hunter = w.world.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 30, 30);
    w.world.Record(hunter, PROPERTY_HEAD_HUNTER);
    // Registers the soldier as hunter 1, the number the command passes as its first word.
    w.hm().Guids().SetHeadHunter(1, hunter);
    CHandle* hq = w.world.Create(GUID_HOUSE, kMe, 12, 12);
    // The recording behaviour answers the price question with 1 and leaves the price at 0.
    w.Run(kMe, {PCMD_HEADHUNTER, 1, 77, 88, static_cast<int32_t>(hq->GetHID())});
    EXPECT_EQ(Queued(*hunter), std::vector<std::string>{"msg 122 77 88 0"});
    EXPECT_EQ(w.feedback.CountPrefix("event SFX_HEADHUNTERSTART"), 1u);
    // Named for the player by the colour name of his colour and for the hunter by its type.
    const std::string hired = "composed 1 10010 " + std::to_string(15150 + w.hm().Services().GetPlayerColor(kMe)) + " " +
                              std::to_string(GUID_SOLDIER) + " " + std::to_string(0x00FF00) + " 6000";
    EXPECT_EQ(w.feedback.CountPrefix(hired), 1u) << (w.feedback.calls.empty() ? "" : w.feedback.calls.back());
    // Another player's headquarters hires nothing for this sender.
    CHandle* otherHq = w.world.Create(GUID_HOUSE, kOther, 14, 12);
    // The same command with a foreign headquarters; the hunter's count of messages stays at the
    // one from before.
    w.Run(kMe, {PCMD_HEADHUNTER, 1, 77, 88, static_cast<int32_t>(otherHq->GetHID())});
    EXPECT_EQ(Queued(*hunter).size(), 1u);
}

// Speed belongs to the host or the game. An end status may also be set by a player, but only its
// own.
TEST(PlayerCommandGame, GameWideValuesOnlyFromTheHostOrTheGame)
{
    struct Case {
        const char* name;
        int32_t sender;
        std::vector<int32_t> words;
        int32_t speed;
        int32_t endStatusOf3; // -1: unchanged
    };
    // Player 5 is the host. A speed of 99 is not refused but brought down to the maximum, and
    // refused rows leave the speed at normal.
    const Case cases[] = {
        {"the host slows the game", 5, {PCMD_SET_GAME_SPEED, 4}, 4, -1},
        {"another player may not", 2, {PCMD_SET_GAME_SPEED, 4}, GAME_SPEED_NORMAL, -1},
        {"speed is clamped", COMMAND_SENDER_GAME, {PCMD_SET_GAME_SPEED, 99}, GAME_SPEED_MAX, -1},
        {"a player gives up for itself", 3, {PCMD_SET_GAME_END_STATUS, 3, 1}, GAME_SPEED_NORMAL, 1},
        {"a player may not end another's game", 2, {PCMD_SET_GAME_END_STATUS, 3, 1}, GAME_SPEED_NORMAL, -1},
        {"the host may", 5, {PCMD_SET_GAME_END_STATUS, 3, 2}, GAME_SPEED_NORMAL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        w.hm().GetEconomy().Settings().m_HostPlayer = 5;
        // Player 3 plays: a finished player's status is never changed again.
        w.player(3).SetGameEndStatus(GAMEEND_PLAYING);
        const int32_t before = w.player(3).GetGameEndStatus();
        w.Run(c.sender, c.words);
        EXPECT_EQ(w.world.engine.GetGameSpeed(), c.speed);
        // A value below 0 in the table stands for the status read before the command.
        EXPECT_EQ(w.player(3).GetGameEndStatus(), c.endStatusOf3 < 0 ? before : c.endStatusOf3);
    }
}

// Raising the speed gives notice 9, lowering it gives notice 10. The third command sets the speed
// already in force and must stay silent.
TEST(PlayerCommandGame, SpeedChangesAreAnnounced)
{
    CommandWorld w;
    w.Run(COMMAND_SENDER_GAME, {PCMD_SET_GAME_SPEED, 12});
    w.Run(COMMAND_SENDER_GAME, {PCMD_SET_GAME_SPEED, 3});
    w.Run(COMMAND_SENDER_GAME, {PCMD_SET_GAME_SPEED, 3});
    EXPECT_EQ(w.feedback.calls, (std::vector<std::string>{"info 9 -1 50397184", "info 10 -1 50397184"}));
}

// The command addresses computer players. For a human it is refused with an error and the
// soldier's attack behaviour hears nothing.
TEST(PlayerCommandGame, FightModeCommandsLeaveHumanPlayersAlone)
{
    for (int32_t type : {PLAYER_TYPE_HUMAN, PLAYER_TYPE_COMPUTER}) {
        SCOPED_TRACE(type);
        CommandWorld w;
        // The only difference between the two runs; the same soldier and command must give
        // opposite results.
        w.player(1).SetType(type);
        CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
        w.world.Record(soldier, PROPERTY_ATTACK);
        LogCapture log;
        w.Run(COMMAND_SENDER_GAME, {PCMD_SET_PLAYER_ATTACK_MODE, 1, 2, 0});
        EXPECT_EQ(w.world.journal.size(), type == PLAYER_TYPE_HUMAN ? 0u : 1u);
        EXPECT_EQ(log.Count(LOG_ERROR), type == PLAYER_TYPE_HUMAN ? 1u : 0u);
    }
}

// Coordinates arrive as the bits of a float, so any value can turn up, including ones no map
// position could have. They must be refused before they are used as tile numbers, because
// converting a float outside the integer range is undefined in C++.
TEST(PlayerCommandFloats, PositionsOffTheMapAreRefusedWithALogLine)
{
    // The first coordinate beyond the map. The valid range excludes it: kEdge - 1 is accepted,
    // kEdge itself is refused, and so is -1.
    const float kEdge = static_cast<float>(kTestMapSize * kTestTile);
    const int32_t O = -7002; // placeholder for an own unit
    struct Case {
        const char* name;
        std::vector<int32_t> words;
        bool runs;
        // Separates a command that runs from one that can be seen in the state text; for the row
        // with parts the missing log line is the proof.
        bool changesState = true; // the demo house's parts cost nothing here
    };
    // Direction, x, height and z are passed as float bits, then the count and HID of the builder.
    const auto place = [&](float direction, float x, float y, float z) {
        return std::vector<int32_t>{PCMD_PLACE_BUILDING, GUID_HOUSE, FloatBits(direction), FloatBits(x), FloatBits(y),
                                    FloatBits(z), 1, O};
    };
    // The same building as a list of one part; only x varies, while direction and height are 0.
    const auto parts = [&](float x) {
        return std::vector<int32_t>{PCMD_PLACE_BUILDING_PARTS, 1, GUID_HOUSE, 0, FloatBits(x), 0, FloatBits(640), 1, O};
    };
    const Case cases[] = {
        {"on the map", place(0, 640, 0, 640), true},
        {"just inside the far edge", place(0, kEdge - 1, 0, kEdge - 1), true},
        {"x far below the map", place(0, -1.8e38f, 0, 640), false},
        {"z far beyond the map", place(0, 640, 0, 3e9f), false},
        {"x just off the map", place(0, -1, 0, 640), false},
        {"z on the far edge", place(0, 640, 0, kEdge), false},
        {"a height of 1e30", place(0, 640, 1e30f, 640), false},
        {"a direction of 1e30", place(1e30f, 640, 0, 640), false},
        {"x not a number", place(0, std::nanf(""), 0, 640), false},
        {"parts on the map", parts(640), true, false},
        {"a part far off the map", parts(-1.8e38f), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Ample stock of each resource, so a building cannot fail for lack of means and be
        // mistaken for a refused position.
        for (int32_t r = 0; r < PLAYER_RESOURCE_COUNT; ++r)
            w.player(kMe).SetResource(r, 100000);
        CHandle* own = w.world.Create(GUID_SOLDIER, kMe, 3, 4);
        std::vector<int32_t> words = c.words;
        for (int32_t& word : words)
            word = word == O ? own->GetHID() : word;
        const std::string before = w.StateText();
        LogCapture log;
        w.Run(kMe, words);
        EXPECT_EQ(w.StateText() != before, c.runs && c.changesState);
        bool logged = false;
        // The German text is matched in Latin-1. The string is split after \xdf because the
        // following e is a hexadecimal digit and would otherwise be read as part of the escape.
        for (const std::string& line : log.Texts())
            logged |= line.find("abgewiesen: Position au\xdf" "erhalb der Karte") != std::string::npos;
        // The line must appear exactly when the command is refused, so an accepted position may
        // not log it either.
        EXPECT_EQ(logged, !c.runs);
    }
}

// The camera obeys the same rule even when the game itself is the sender; being trusted with all
// players does not lift the check of the position.
TEST(PlayerCommandFloats, ACameraFarOffTheMapIsRefused)
{
    // The first two values exceed the 32-bit integer range, while 1e9 would still fit into it and
    // is refused only because it lies off the map.
    for (const float far : {-1.8e38f, 1e30f, 1e9f}) {
        SCOPED_TRACE(far);
        CommandWorld w;
        LogCapture log;
        // Only the second word is out of range; the others are small, so the single warning comes
        // from that coordinate.
        w.Run(COMMAND_SENDER_GAME, {PCMD_CAMERA, FloatBits(1), FloatBits(far), FloatBits(3), FloatBits(4), FloatBits(5),
                                    FloatBits(6)});
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    }
}
