// Player upgrades, upgrade bits, counter upgrades and temporary-upgrade definitions.
#include "objects/CommandTestWorld.h"

#include "core/DataLines.h"
#include "objects/CounterUpgrades.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/PlayerUpgrades.h"
#include "objects/TargetDefinitions.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/UpgradeBits.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

namespace {
// Both ids are repeated as plain numbers in the catalog text of UpgradeWorld, so a change here has
// to be made there too.
constexpr GUID kForge = 9101;
constexpr GUID kCurse = 9150;

std::vector<GUID> Applied(std::initializer_list<GUID> g) { return std::vector<GUID>(g); }
} // namespace

// Each case loads a rule text of the form "bit N = conditions" and compares the whole mask, so a
// stray extra bit fails as well. A positive condition asks for an applied upgrade, a negative one
// for its absence, and 0 and 1 act as constants.
TEST(UpgradeBits, RulesAndMasks)
{
    struct Case {
        const char* name;
        std::string rules;
        std::vector<GUID> applied;
        uint32_t mask;
    };
    // Conditions are evaluated from left to right: in "1000 0 1" the missing upgrade and the 0
    // make the result false, and the closing 1 makes it true again. Several rules for one bit are
    // ORed, so "bit 0 = 0" does not clear the bit that "bit 32 = 1" has set.
    const Case cases[] = {
        {"condition 1 sets the value back to true", "bit 5 = 1000 0 1", {}, 1u << 5},
        {"an applied upgrade", "bit 3 = 9100", Applied({9100}), 1u << 3},
        {"an upgrade that is missing", "bit 3 = 9100", {}, 0},
        {"an upgrade that must be absent", "bit 3 = -9100", {}, 1u << 3},
        {"missing target definition: never", "bit 2 = 5", {}, 0},
        {"missing target definition, negated: always", "bit 2 = -5", {}, 1u << 2},
        {"bit 32 is bit 0", "bit 32 = 1\nbit 0 = 0", {}, 1u},
        {"rules of one bit are alternatives", "bit 7 = 9100\nbit 7 = 9200", Applied({9200}), 1u << 7},
        {"comments, blanks, negative bits and rules without conditions", "# bit 1 = 1\n\nbit -1 = 1\nbit 4 =\nbit 6 1", {}, 0},
        {"upper case, tabs and runs of blanks", "BIT 9 =\t9100   9200", Applied({9100, 9200}), 1u << 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUpgradeBits bits;
        bits.LoadText(c.rules);
        // The callback answers for small condition numbers that name a target definition; -1 means
        // that no such definition exists. A plain condition then fails and a negated one holds.
        EXPECT_EQ(bits.ComputeMask(c.applied, [](int32_t) { return -1; }), c.mask);
    }
}

// With an existing definition the callback answers 1 for passed and 0 for failed. The two rules
// are opposites, so exactly one bit is set each time: mask 2 when message 7 passes, mask 4 when it
// fails.
TEST(UpgradeBits, TargetDefinitionChains)
{
    CUpgradeBits bits;
    bits.LoadText("bit 1 = 7\nbit 2 = -7");
    EXPECT_EQ(bits.ComputeMask({}, [](int32_t msg) { return msg == 7 ? 1 : -1; }), 1u << 1);
    EXPECT_EQ(bits.ComputeMask({}, [](int32_t msg) { return msg == 7 ? 0 : -1; }), 1u << 2);
}

// A command world with a constant rule for bit 0 and a catalog that says which objects each
// upgrade affects: the soldier takes both upgrades, the house only the forge. An upgrade's
// percents reach an object type through this catalog, so the hit point sums below depend on it.
struct UpgradeWorld : CommandWorld {
    UpgradeWorld()
    {
        hm().GetUpgrades().UpgradeBits().LoadText("bit 0 = 1");
        world.engine.GetProjectCatalog().LoadText("OBJ_NAME \"Soldat\"\nOBJ_GUID 5101\nOBJ_UPGRADES\n{\nUPG_GUID 9101\n"
                                                  "UPG_GUID 9150\n}\nOBJ_NAME \"Haus\"\nOBJ_GUID 5201\nOBJ_UPGRADES\n{\n"
                                                  "UPG_GUID 9101\n}\n");
        // The forge: +50 % attack (value 19) and +10 % hit points; housing 2, living space 5.
        world.SetDefaults(kForge, {{119, 50}, {114, 10}, {22, 2}, {27, 5}, {34, 100}});
        // Keys above 100 are percents for the value 100 lower, so 114 changes value 14, the hit
        // points, by -20 %. Value 34 is the price in gold and value 13 the duration in seconds.
        world.SetDefaults(kCurse, {{114, -20}, {34, 40}, {13, 2}});
    }
};

// Applying has two kinds of effect. The list entry, the GUID count and the resources add up with
// each call, while the percent per value is held once: two forges still give 10 %, not 20 %.
TEST(PlayerUpgrades, ApplyingTwiceCountsTwiceButStoresThePercentOnce)
{
    UpgradeWorld w;
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(soldier, nullptr);
    const int32_t hp = soldier->GetValues().GetMax(VALUE_HITPOINTS);
    w.hm().GetUpgrades().ApplyUpgrade(1, kForge, false);
    w.hm().GetUpgrades().ApplyUpgrade(1, kForge, false);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeList(1), (std::list<int32_t>{kForge, kForge}));
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(1, kForge), 2);
    // Two applications book the forge's housing of 2 twice, which gives 4, and its living space of
    // 5 twice, which gives 10.
    EXPECT_EQ(w.player(1).GetResource(RESOURCE_LIVINGSPACE_USED), 4 + soldier->GetValues().GetCurrent(VALUE_HOUSING) * 0);
    EXPECT_EQ(w.player(1).GetResource(RESOURCE_LIVINGSPACE), 10);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(1, GUID_SOLDIER, VALUE_HITPOINTS), 10);
    EXPECT_EQ(soldier->GetValues().GetMax(VALUE_HITPOINTS), hp + hp / 10);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(2, GUID_SOLDIER, VALUE_HITPOINTS), 0) << "other players are untouched";

    // Removal is not the mirror image of applying twice: one list entry and 5 living space remain,
    // yet the percent is already gone.
    w.hm().GetUpgrades().RemoveUpgrade(1, kForge);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeList(1), (std::list<int32_t>{kForge}));
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(1, kForge), 1);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(1, GUID_SOLDIER, VALUE_HITPOINTS), 0) << "one removal clears the percents";
    EXPECT_EQ(w.player(1).GetResource(RESOURCE_LIVINGSPACE), 5);
}

// The table for the soldier is created on the neutral list, but the sum is still 0 because reading
// that list gives no bonus.
TEST(PlayerUpgrades, NeutralListStoresButReadsNothing)
{
    UpgradeWorld w;
    w.hm().GetUpgrades().ApplyUpgrade(HANDLE_LIST_NEUTRAL, kForge, false);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(HANDLE_LIST_NEUTRAL, GUID_SOLDIER, VALUE_HITPOINTS), 0);
    EXPECT_TRUE(w.hm().GetUpgrades().HasUpgradeTable(HANDLE_LIST_NEUTRAL, GUID_SOLDIER));
}

// Queued changes wait on a stack and are worked off together, in the order they were queued. Forge
// on, curse on, forge off leaves only the curse; if the removal ran before its apply, the forge
// would stay in the list.
TEST(PlayerUpgrades, StackRunsInOrderInTheSecondHalfOfTheTick)
{
    UpgradeWorld w;
    w.hm().GetEconomy().QueueApplyUpgrade(2, kForge);
    w.hm().GetEconomy().QueueApplyUpgrade(2, kCurse);
    w.hm().GetEconomy().QueueRemoveUpgrade(2, kForge);
    // The first call covers only the first half of the cycle, so the queue is still untouched
    // after it.
    w.hm().DoGameTick(100);
    EXPECT_TRUE(w.hm().GetUpgrades().GetUpgradeList(2).empty()) << "the stack runs in the second half of the cycle";
    w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeList(2), (std::list<int32_t>{kCurse}));
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeStackSize(), 0u);
}

// Player 0 sends a command that names player 1 and is refused. The same command with the game as
// sender goes through, both for applying and for removing.
TEST(PlayerUpgrades, ApplyUpgradeCommandAllowsTheGameAndRefusesOtherPlayers)
{
    UpgradeWorld w;
    w.hm().GetEconomy().Settings().m_IsNetworkGame = true;
    w.Run(0, {PCMD_APPLY_UPGRADE, 1, kForge});
    EXPECT_TRUE(w.hm().GetUpgrades().GetUpgradeList(1).empty());
    w.Run(COMMAND_SENDER_GAME, {PCMD_APPLY_UPGRADE, 1, kForge});
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeList(1), (std::list<int32_t>{kForge}));
    w.Run(COMMAND_SENDER_GAME, {PCMD_REMOVE_UPGRADE, 1, kForge});
    EXPECT_TRUE(w.hm().GetUpgrades().GetUpgradeList(1).empty());
}

// A counter upgrade is paid by its starter and hits the enemies' objects for a limited time. The
// case follows one from start to expiry and checks that the percent and the display flag both go
// away again.
TEST(CounterUpgrades, DurationPaymentAndEnemies)
{
    struct Case {
        const char* name;
        int32_t value13;
        int32_t time;
    };
    // Value 13 counts seconds and is stored in milliseconds: 2 becomes 2000. A value of 0 does not
    // mean endless or instant but the default of 10000.
    for (const Case& c : {Case{"value 13 of 0 gives 10 s", 0, 10000}, Case{"value 13 of 2 gives 2 s", 2, 2000}}) {
        SCOPED_TRACE(c.name);
        UpgradeWorld w;
        // Replaces the curse's defaults from the world, so that only the duration differs between
        // the two cases.
        w.world.SetDefaults(kCurse, {{114, -20}, {34, 40}, {13, c.value13}});
        CHandle* house = w.world.Create(GUID_HOUSE, 0);
        CHandle* enemySoldier = w.world.Create(GUID_SOLDIER, 3, 10, 10);
        CHandle* friendSoldier = w.world.Create(GUID_SOLDIER, 2, 12, 10);
        // Diplomacy 1 makes player 3 an enemy of player 0, and 0 leaves player 2 a friend. It has
        // to be set before the command, since the effect is checked right after it.
        w.hm().GetEconomy().SetDiplomacy(0, 3, 1);
        w.hm().GetEconomy().SetDiplomacy(0, 2, 0);
        // The price is 40, so 10 of the 50 gold must be left.
        w.player(0).AddResource(RESOURCE_GOLD, 50);
        w.Run(0, {PCMD_START_COUNTER_UPGRADE, kCurse, static_cast<int32_t>(house->GetHID())});
        ASSERT_EQ(w.hm().GetUpgrades().CounterUpgrades().GetEntries().size(), 1u);
        EXPECT_EQ(w.hm().GetUpgrades().CounterUpgrades().GetEntries().front().Time, c.time);
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), 10);
        EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(3, GUID_SOLDIER, VALUE_HITPOINTS), -20);
        EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(2, GUID_SOLDIER, VALUE_HITPOINTS), 0);
        EXPECT_EQ(HandleProbe(*enemySoldier).m_ShowCounterUpgrade, 1);
        EXPECT_EQ(HandleProbe(*friendSoldier).m_ShowCounterUpgrade, 0);
        EXPECT_TRUE(w.hm().GetUpgrades().GetUpgradeList(3).empty()) << "a timed upgrade is not an applied one";

        // A second one of the same player is refused while the first runs.
        w.Run(0, {PCMD_START_COUNTER_UPGRADE, kForge, static_cast<int32_t>(house->GetHID())});
        EXPECT_EQ(w.hm().GetUpgrades().CounterUpgrades().GetEntries().size(), 1u);

        // An economy tick takes off 100 ms, so 10000 ms need 100 ticks and 2000 ms need 20. The
        // entry must be gone after exactly that many.
        for (int32_t t = 0; t < c.time / 100; ++t)
            w.hm().GetEconomy().DoEconomyTick();
        EXPECT_TRUE(w.hm().GetUpgrades().CounterUpgrades().GetEntries().empty());
        EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeSum(3, GUID_SOLDIER, VALUE_HITPOINTS), 0);
        EXPECT_EQ(HandleProbe(*enemySoldier).m_ShowCounterUpgrade, 0);
    }
}

// Tick returns the first argument of the entry that ended, or 0 if none did. Entries 1 and 2 have
// both run out after the first tick, but only 1 is reported then and 2 follows on the next call. A
// caller must therefore undo one upgrade per tick.
TEST(CounterUpgrades, AtMostOneEndsPerTick)
{
    CCounterUpgrades counters;
    EXPECT_TRUE(counters.Add(1, 100, 11));
    EXPECT_TRUE(counters.Add(2, 50, 12));
    // The key 1 is still in use, so the second entry is refused whatever its time and initiator.
    EXPECT_FALSE(counters.Add(1, 500, 13));
    EXPECT_TRUE(counters.Add(3, 1000, 11));
    EXPECT_EQ(counters.Tick(), 1);
    EXPECT_EQ(counters.Tick(), 2);
    EXPECT_EQ(counters.Tick(), 0);
    // Ending by initiator does not remove the entry at once. It lets the next Tick report it, so
    // that entry 3 takes the same path as one that ran out, long before its 1000 ms are over.
    counters.EndByInitiator(11);
    EXPECT_EQ(counters.Tick(), 3);
    EXPECT_TRUE(counters.GetEntries().empty());
}

// A definition runs from its TEMPUPGRADE line to END and is stored only at END. Each keyword sets
// its flag, and message numbers are read as hexadecimal while the offset and the time are decimal.
TEST(TempUpgradeDefinitions, Grammar)
{
    CTempUpgradeDefs defs;
    // Definition 9201 has a tick and an end message, which share one storage place. Definition
    // 9202 is cut off by the next TEMPUPGRADE line, and 9203 has one keyword in lower case, which
    // is ignored without spoiling the rest.
    defs.ReadText("TEMPUPGRADE 9201\nTAKEUPGRADEVALUES\nMSGTICK 1D11 1 1\nMSGEND 2D11 2 7 8\nEFFECT 40 data/effects/x.pef\n"
                  "UPGRADETIME 5000\nUPGRADETEMPORARY\nENEMYUPGRADE\nEND\n"
                  "TEMPUPGRADE 9202\nTEMPRADIUSUPGRADE\n"
                  "UPGRADETIME 100\n"
                  "TEMPUPGRADE 9203\ntakeupgradevalues\nMSGSTART 12C 1 9\nEND\n");
    TempUpgradeDef d;
    ASSERT_TRUE(defs.Get(9201, d));
    EXPECT_EQ(d.Flags, TEMPUPGRADE_TAKEUPGRADEVALUES | TEMPUPGRADE_MSGTICK | TEMPUPGRADE_MSGEND | TEMPUPGRADE_EFFECTOFFSET |
                           TEMPUPGRADE_TIME | TEMPUPGRADE_TEMPORARY | TEMPUPGRADE_ENEMY);
    EXPECT_EQ(d.EndMsg[0], 0x2D11) << "the later message line is used for both";
    EXPECT_EQ(d.EndMsg[1], 2);
    EXPECT_EQ(d.EndMsg[3], 8);
    EXPECT_EQ(d.EffectOffset, 40);
    EXPECT_EQ(d.EffectName, "data/effects/x.pef");
    EXPECT_EQ(d.Time, 5000);
    EXPECT_FALSE(defs.Get(9202, d)) << "a definition without END is never stored";
    ASSERT_TRUE(defs.Get(9203, d));
    EXPECT_EQ(d.Flags, TEMPUPGRADE_MSGSTART) << "keywords are case-sensitive";
    EXPECT_EQ(d.StartMsg[0], 0x12C);
    EXPECT_EQ(d.StartMsg[2], 9);
}

// Runs one temporary upgrade on a soldier through its whole life. Only a definition with
// UPGRADETEMPORARY can run out; a time alone does not end it.
TEST(TempUpgrades, DurationValuesAndMessages)
{
    struct Case {
        const char* name;
        std::string definition;
        // Counts the updates that the entry survives, and the update after them must end it. With
        // 300 ms and 100 ms per update, two updates leave 100 ms and the third ends it.
        int32_t ticksRunning; // -1: never ends
    };
    const Case cases[] = {
        {"value 13 of 0 and temporary: ends on the first tick", "TEMPUPGRADE 9300\nTAKEUPGRADEVALUES\nUPGRADETEMPORARY\nEND\n", 0},
        {"value 13 of 0, not temporary: never ends", "TEMPUPGRADE 9300\nTAKEUPGRADEVALUES\nEND\n", -1},
        {"a time without temporary: never ends", "TEMPUPGRADE 9300\nTAKEUPGRADEVALUES\nUPGRADETIME 300\nEND\n", -1},
        {"300 ms: runs two ticks", "TEMPUPGRADE 9300\nTAKEUPGRADEVALUES\nUPGRADETIME 300\nUPGRADETEMPORARY\nEND\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Value 13 is not set here, so it counts as 0. Unlike for counter upgrades, that gives no
        // 10 seconds: a temporary entry ends on its first update.
        w.world.SetDefaults(9300, {{114, 50}});
        CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
        const int32_t hp = soldier->GetValues().GetMax(VALUE_HITPOINTS);
        w.hm().GetUpgrades().TempUpgrades().ReadText(c.definition);
        TempUpgradeDef def;
        ASSERT_TRUE(w.hm().GetUpgrades().GetTempUpgrade(9300, def));
        EXPECT_TRUE(soldier->AddTempUpgrade(def));
        // The refused second call must not add its percent either, so the maximum below is raised
        // by half once and not twice.
        EXPECT_FALSE(soldier->AddTempUpgrade(def)) << "one entry per upgrade";
        EXPECT_EQ(soldier->GetValues().GetMax(VALUE_HITPOINTS), hp + hp / 2);
        // For entries that never end, 50 updates are tried, far more than the 300 ms of the third
        // case would need.
        const int32_t ticks = c.ticksRunning < 0 ? 50 : c.ticksRunning;
        for (int32_t t = 0; t < ticks; ++t)
            soldier->UpdateTempUpgrades();
        EXPECT_TRUE(soldier->HasTempUpgrade(9300));
        soldier->UpdateTempUpgrades();
        EXPECT_EQ(soldier->HasTempUpgrade(9300), c.ticksRunning < 0);
        if (c.ticksRunning >= 0) {
            EXPECT_EQ(soldier->GetValues().GetMax(VALUE_HITPOINTS), hp);
            EXPECT_TRUE(soldier->AddTempUpgrade(def)) << "starts again once ended";
        }
    }
}

// The definition has neither a time nor UPGRADETEMPORARY, so only the soldier's death can end it.
// The start message goes out when the entry is added, the end message when the update finds the
// object dying, and the linked effect lives exactly between the two.
TEST(TempUpgrades, StartTickAndEndMessagesAndDeath)
{
    CommandWorld w;
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
    // Recording has to start before the upgrade is added, or the start message would be missing
    // from the journal.
    w.world.Record(soldier, PROPERTY_ATTACK);
    w.hm().GetUpgrades().TempUpgrades().ReadText("TEMPUPGRADE 9301\nMSGSTART 111 1 5\nMSGEND 211 0\nEFFECT 30 a.pef\nEND\n");
    TempUpgradeDef def;
    ASSERT_TRUE(w.hm().GetUpgrades().GetTempUpgrade(9301, def));
    ASSERT_TRUE(soldier->AddTempUpgrade(def));
    EXPECT_EQ(HandleProbe(*soldier).m_LinkedEffects.size(), 1u);
    soldier->SetStatus(STATUS_DIED, true);
    soldier->UpdateTempUpgrades();
    EXPECT_FALSE(soldier->HasTempUpgrade(9301)) << "a dying object's entries end";
    EXPECT_TRUE(HandleProbe(*soldier).m_LinkedEffects.empty());
    // The journal is compared as a whole, so order matters and no further message may appear.
    const Journal expected = {{soldier->GetHID(), PROPERTY_ATTACK, "msg", 0x111}, {soldier->GetHID(), PROPERTY_ATTACK, "msg", 0x211}};
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
}

// Modifiers are kept once per value and upgrade: adding the 20 % twice raises the maximum by a
// fifth, not by two fifths. A single removal therefore restores the old maximum in full.
TEST(TempUpgrades, UpgradeModifiersTwiceKeepOnePerValue)
{
    CommandWorld w;
    w.world.SetDefaults(9302, {{114, 20}, {138, 3}});
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
    const int32_t hp = soldier->GetValues().GetMax(VALUE_HITPOINTS);
    soldier->AddUpgradeModifiers(9302);
    soldier->AddUpgradeModifiers(9302);
    EXPECT_EQ(soldier->GetValues().GetMax(VALUE_HITPOINTS), hp + hp / 5);
    soldier->RemoveUpgradeModifiers(9302);
    EXPECT_EQ(soldier->GetValues().GetMax(VALUE_HITPOINTS), hp);
}

namespace {

// Applying one of the three training upgrades sets the player's efficiency to 1. The neighbouring
// id 9391 and the forge leave it alone.
TEST(PlayerUpgrades, FireguardTrainingSetsTheEfficiencyOfItsPlayer)
{
    constexpr int32_t kEfficiency = 1;
    struct Case {
        GUID upgrade;
        bool sets;
    };
    const Case cases[] = {{9390, true}, {9790, true}, {10190, true}, {9391, false}, {kForge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upgrade);
        UpgradeWorld w;
        // Starts each player at 7, a value the training does not write, so an unchanged setting
        // can be told from one set to 1.
        for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
            w.hm().Fire().SetFireSetting(p, kEfficiency, 7);
        w.hm().GetUpgrades().ApplyUpgrade(2, c.upgrade, false);
        EXPECT_EQ(w.hm().Fire().GetFireSetting(2, kEfficiency), c.sets ? 1 : 7);
        EXPECT_EQ(w.hm().Fire().GetFireSetting(3, kEfficiency), 7);
        // A timed upgrade is no training.
        w.hm().Fire().SetFireSetting(4, kEfficiency, 7);
        w.hm().GetUpgrades().ApplyUpgrade(4, c.upgrade, true);
        EXPECT_EQ(w.hm().Fire().GetFireSetting(4, kEfficiency), 7);
    }
}

// A terrain id stands for three upgrades, 19500, 19510 and 19520 plus the id, so id 1 gives 19501,
// 19511 and 19521. A change of id takes the old three from the players and applies the new three.
TEST(PlayerUpgrades, TerrainUpgradesFollowTheTerrainId)
{
    UpgradeWorld w;
    CHandleManager& hm = w.hm();
    // Collects the GUID counts of the player lists only; the neutral list is checked separately
    // through its upgrade list.
    const auto counts = [&](GUID upgrade) {
        std::vector<int32_t> out;
        for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
            out.push_back(hm.GetGuidGroups().GetGuidCount(list, upgrade));
        return out;
    };
    const auto applied = [&](int32_t list, GUID upgrade) {
        const std::list<int32_t>& upgrades = hm.GetUpgrades().GetUpgradeList(list);
        return std::count(upgrades.begin(), upgrades.end(), upgrade);
    };
    const std::vector<int32_t> everyPlayer(HANDLE_LIST_PLAYER_COUNT, 1);
    const std::vector<int32_t> none(HANDLE_LIST_PLAYER_COUNT, 0);
    // Starts from -1 so that the id 1 that follows is surely a change, because setting the current
    // id again does nothing.
    hm.LevelData().SetTerrainUpgradeID(-1);
    hm.LevelData().SetTerrainUpgradeID(1);
    EXPECT_EQ(hm.LevelData().GetTerrainUpgradeID(), 1);
    for (GUID g : {19501, 19511, 19521}) {
        EXPECT_EQ(counts(g), everyPlayer) << g;
        EXPECT_EQ(applied(HANDLE_LIST_NEUTRAL, g), 1) << "the neutral list too, " << g;
    }
    // The same id again changes nothing.
    hm.LevelData().SetTerrainUpgradeID(1);
    EXPECT_EQ(counts(19501), everyPlayer);
    EXPECT_EQ(applied(0, 19501), 1);
    // A new id: the old upgrades leave the players (the neutral list keeps what it had).
    hm.LevelData().SetTerrainUpgradeID(2);
    for (GUID g : {19501, 19511, 19521}) {
        EXPECT_EQ(counts(g), none) << g;
        EXPECT_EQ(applied(0, g), 0) << g;
        EXPECT_EQ(applied(HANDLE_LIST_NEUTRAL, g), 1) << g;
    }
    for (GUID g : {19502, 19512, 19522})
        EXPECT_EQ(counts(g), everyPlayer) << g;
    // Ids beyond 3 are applied, but never removed again.
    hm.LevelData().SetTerrainUpgradeID(7);
    // Leaving id 7 removes nothing, so 19507 stays beside the newly applied 19500. Id 0 is a real
    // id with upgrades of its own, not a switch for none.
    hm.LevelData().SetTerrainUpgradeID(0);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(0, 19507), 1);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(0, 19500), 1);
}

} // namespace

namespace {

// Connects the rules with real target definitions instead of a callback: the mask now depends on
// the object asked about, although both belong to player 1.
TEST(PlayerUpgrades, UpgradeBitConditionsAskTheTargetDefinitions)
{
    UpgradeWorld w;
    // The chain for button 5 consists of one GUID check for 5101, which the soldier passes and the
    // worker does not.
    CDataLines lines("BEGIN\nBUTTONMSG 5\nMY_MM\nMM_MODE MM_ANDALL\nMM_MODE MM_CHECKGUID\nMM_GUID 5101\nMM_END\nEND\n");
    w.hm().GetTargets().ReadDefinitionLines(lines, "rules", w.hm().GetTargets().GetTargetDefinitions());
    // LoadText adds to the rules already loaded, so the rule from the world's constructor still
    // counts. The soldier gets 1 + 4 + 32 = 37 and the worker 1 + 8 + 32 = 41.
    w.hm().GetUpgrades().UpgradeBits().LoadText("bit 2 = 5\nbit 3 = -5\nbit 4 = 6\nbit 5 = -6");
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 1);
    CHandle* worker = w.world.Create(GUID_WORKER, 1);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(worker, nullptr);
    // Button 5 exists: bit 2 for those that pass its chain, bit 3 for the others; button 6 does
    // not: never bit 4, always bit 5.
    // Bit 0 is the world's own rule "bit 0 = 1".
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeBits(soldier->GetHID()), 1u | (1u << 2) | (1u << 5));
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeBits(worker->GetHID()), 1u | (1u << 3) | (1u << 5));
}

} // namespace
