/*
 * Sends an object the messages it answers itself rather than through one of its behaviours, and
 * checks what comes of them. The main table builds a fresh small world per case, lets the case
 * prepare it, sends one message and then compares the return value, the hit points and the
 * journal, in which recording behaviours note what the object passed on to them. The other tests
 * follow effects the journal does not show: the share of a hit that a mount takes, pending changes
 * of owner, trigger flags, player stocks, exchanged values, timed upgrades and the requested
 * animation. Preparation has to come before the message, because hits and transfers read status,
 * links and values at the moment they arrive.
 */
#include "ObjectTestWorld.h"
#include "game/Player.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"
#include "objects/ScriptedRenderHandle.h"
#include "support/HandleProbe.h"

#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {
constexpr int32_t kOwnPlayer = 1;
// The pair sent with this index leaves the checked stocks as they are and does not disturb the
// pairs before it.
constexpr int32_t kResourceIndexOutside = 9;
// Set by the mark message on the object and also on the object it is linked to.
constexpr int32_t kTriggerFlagMarked = 1;
// Set on the object that was hit, not on the one that hit it.
constexpr int32_t kTriggerFlagAttacked = 7;
constexpr int32_t kTriggerBit = 4;
constexpr int32_t kNewList = 3;
// Built like the other ids here, message number times 256 plus the property it is for. The tests
// only store and compare it; it is never sent.
constexpr int32_t kNoticeMsg = 5 * 256 + PROPERTY_ATTACK;

// Negative points are damage. An attackerStatus of 0 means a hit from the ground, which matters
// when the target stands on a wall.
CMessageBlock Hit(int32_t points, HID attacker, uint32_t attackerStatus = 0, bool pest = false)
{
    // The block gets its full word count first and the words are then set by index. The count
    // matters by itself: the table's short record with one word is refused with -1.
    CMessageBlock block = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, COwnMessages::HIT_RECORD_SIZE);
    block.SetParam(COwnMessages::HIT_ATTACKPOINTS, points);
    block.SetParam(COwnMessages::HIT_ATTACKER_HID, attacker);
    block.SetParam(COwnMessages::HIT_ATTACKER_STATUS, static_cast<int32_t>(attackerStatus));
    block.SetParam(COwnMessages::HIT_PEST, pest ? 1 : 0);
    return block;
}

// A soldier at 60 of 120 hit points with recording walking, dying and attack behaviours, a
// second soldier and a house.
struct OwnWorld {
    // The three recorded behaviours are those the object notifies while it handles its own
    // messages. The second soldier gets none, so messages passed to it leave no trace in the
    // journal.
    OwnWorld()
    {
        self = world.Create(GUID_SOLDIER, kOwnPlayer);
        other = world.Create(GUID_SOLDIER, kOwnPlayer);
        for (int32_t id : {PROPERTY_WALKING, PROPERTY_DYING, PROPERTY_ATTACK})
            world.Record(self, id);
        // Whatever creating and recording may have written is dropped, so a case compares only
        // what its own message caused.
        world.journal.clear();
        // Half of the maximum of 120 leaves room both ways: 25 percent is 30 points, which gives
        // 90 when healing and 30 when taken away, without touching either limit.
        self->GetValues().SetCurrent(VALUE_HITPOINTS, 60);
    }
    int32_t Hp() { return self->GetValues().GetCurrent(VALUE_HITPOINTS); }
    ObjectTestWorld world;
    // Both pointers belong to objects made by world and are not deleted here; they hold only as
    // long as it does.
    CHandle* self = nullptr;
    CHandle* other = nullptr;
};

// Setup, message and expected journal are functions because they need HIDs, and those exist only
// once the case's own world has been built.
struct OwnCase {
    const char* name;
    std::function<void(OwnWorld&)> setup;
    std::function<CMessageBlock(OwnWorld&)> message;
    int32_t result;
    int32_t hp;
    std::function<Journal(OwnWorld&)> received;
};

// Builds the expected journal for one receiver. The order of the pairs counts, since the journals
// are compared entry by entry.
Journal Received(HID hid, std::initializer_list<std::pair<int32_t, int32_t>> messages)
{
    Journal journal;
    for (const auto& [property, id] : messages)
        journal.push_back({hid, property, "msg", id});
    return journal;
}
} // namespace

// Percentages return the points they changed (30 or -30), a hit returns 0, and a message that is
// refused or has nothing to do returns -1. A hit from the ground on a wall loses 30 percent: 30
// points become 21 and 60 falls to 39.
TEST(ObjectOwnMessages, Table)
{
    const auto none = [](OwnWorld&) {};
    const OwnCase cases[] = {
        {"heal by percent", none, [](OwnWorld&) { return CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {25}); }, 30, 90,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"heal by percent with a source", none,
         [](OwnWorld& w) { return CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {-25, w.other->GetHID()}); }, -30, 30,
         [](OwnWorld& w) {
             // Healing tells walking first and attack second; a hit record does it the other way
             // round. Swapping the calls in either path fails its case.
             return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP},
                                                {PROPERTY_ATTACK, PMSG_ATTACK_ATTACKHANDLE}});
         }},
        {"heal by 0 percent", none, [](OwnWorld&) { return CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {0}); }, -1,
         60, [](OwnWorld&) { return Journal{}; }},
        {"heal with a maximum of 0", [](OwnWorld& w) { w.self->GetValues().AddModifier(VALUE_HITPOINTS, 0, false, 0); },
         [](OwnWorld&) { return CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {50}); }, -1, 0,
         [](OwnWorld&) { return Journal{}; }},
        {"a hit by another object", none, [](OwnWorld& w) { return Hit(-30, w.other->GetHID()); }, 0, 30,
         [](OwnWorld& w) {
             // The attack behaviour hears of the hit only when it names another object. The cases
             // with HID_NONE or the object's own HID expect no such entry.
             return Received(w.self->GetHID(), {{PROPERTY_ATTACK, PMSG_ATTACK_ATTACKHANDLE},
                                                {PROPERTY_WALKING, PMSG_PTTOPT_NOP}});
         }},
        {"a hit of 0 points", none, [](OwnWorld& w) { return Hit(0, w.other->GetHID()); }, -1, 60,
         [](OwnWorld&) { return Journal{}; }},
        {"a hit by the object itself counts thousandths", none, [](OwnWorld& w) { return Hit(-30000, w.self->GetHID()); },
         0, 30, [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"a hit from the ground on a wall", [](OwnWorld& w) { w.self->SetStatus(STATUS_ONWALL, true); },
         [](OwnWorld&) { return Hit(-30, HID_NONE); }, 0, 39,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"a hit from a wall on a wall", [](OwnWorld& w) { w.self->SetStatus(STATUS_ONWALL, true); },
         [](OwnWorld&) { return Hit(-30, HID_NONE, STATUS_ONWALL); }, 0, 30,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"a rider keeps 30 percent",
         [](OwnWorld& w) {
             // Status and link belong together. The rider keeps 9 of the 30 points, so 60 becomes
             // 51; the rest goes to the linked object, which has no recording behaviour and so
             // adds nothing to the journal.
             w.self->SetStatus(STATUS_ISMOUNTED, true);
             w.self->SetLinkedHID(w.other->GetHID());
         },
         [](OwnWorld&) { return Hit(-30, HID_NONE); }, 0, 51,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"an invulnerable object", [](OwnWorld& w) { HandleProbe(*w.self).m_IsInvulnerable = true; },
         [](OwnWorld&) { return Hit(-30, HID_NONE); }, 0, 60,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_NOP}}); }},
        {"a pest hit infects", none, [](OwnWorld&) { return Hit(-10, HID_NONE, 0, true); }, 0, 50,
         [](OwnWorld& w) {
             // The infection is passed on before the walking notice. No attack entry appears
             // because the hit carries no HID.
             return Received(w.self->GetHID(), {{PROPERTY_DYING, PMSG_DIE_INFECT},
                                                {PROPERTY_WALKING, PMSG_PTTOPT_NOP}});
         }},
        {"a passenger hands the hit to its boat",
         [](OwnWorld& w) {
             // Unlike a rider, a passenger keeps no share at all: its hit points stay at 60 and
             // none of its own behaviours is told, yet the message still returns 0.
             w.self->SetStatus(STATUS_ISMOUNTEDONBOAT, true);
             w.self->SetLinkedHID(w.other->GetHID());
         },
         [](OwnWorld&) { return Hit(-30, HID_NONE); }, 0, 60, [](OwnWorld&) { return Journal{}; }},
        {"a short hit record", none, [](OwnWorld&) { return CMessageBlock(PMSG_ENERGY_ADDHITPOINTS, {-30}); }, -1, 60,
         [](OwnWorld&) { return Journal{}; }},
        {"take extra energy",
         [](OwnWorld& w) {
             // The modifier raises the maximum to 10 and Fill brings the current value up to it,
             // so there are 10 points to take and 60 becomes 70.
             w.other->GetValues().AddModifier(VALUE_EXTRAENERGY, 10, false, 0);
             w.other->GetValues().Fill(VALUE_EXTRAENERGY);
         },
         [](OwnWorld& w) { return CMessageBlock(PMSG_HANDLE_TAKEEXTRAENERGY, {w.other->GetHID()}); }, 0, 70,
         [](OwnWorld&) { return Journal{}; }},
        {"order animation stops walking", none, [](OwnWorld&) { return CMessageBlock(PMSG_HANDLE_ORDERANIM, {}); }, 0, 60,
         [](OwnWorld& w) { return Received(w.self->GetHID(), {{PROPERTY_WALKING, PMSG_PTTOPT_ABORT}}); }},
        {"an unknown id", none, [](OwnWorld&) { return CMessageBlock(20 * 256 + PROPERTY_HANDLE, {}); }, -1, 60,
         [](OwnWorld&) { return Journal{}; }},
    };
    // A new world per case keeps status, links and hit points of one case out of the next.
    for (const OwnCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnWorld w;
        // Setup runs before the message is built and sent, so the message finds the prepared
        // state.
        c.setup(w);
        CMessageBlock msg = c.message(w);
        EXPECT_EQ(w.self->SendMessage(msg), c.result);
        EXPECT_EQ(w.Hp(), c.hp);
        EXPECT_EQ(w.world.journal, c.received(w)) << Describe(w.world.journal);
    }
}

// The mounted pair shares one hit of 30: the mount takes 21 and falls from 100 to 79, the rider
// takes 9 and falls from 60 to 51.
TEST(ObjectOwnMessages, HitsRecordTheAttackerAndSplitWithTheMount)
{
    OwnWorld w;
    w.world.Record(w.other, PROPERTY_WALKING);
    w.other->GetValues().SetCurrent(VALUE_HITPOINTS, 100);
    w.self->SetStatus(STATUS_ISMOUNTED, true);
    w.self->SetLinkedHID(w.other->GetHID());
    CHandle* attacker = w.world.Create(GUID_SOLDIER, 2);
    EXPECT_EQ(w.self->SendMessage(Hit(-30, attacker->GetHID())), 0);
    EXPECT_EQ(w.other->GetValues().GetCurrent(VALUE_HITPOINTS), 79);
    EXPECT_EQ(w.Hp(), 51);
    // The rider remembers who hit it even though most of the damage went to the mount.
    EXPECT_EQ(HandleProbe(*w.self).m_LastAttackerHID, attacker->GetHID());
    EXPECT_EQ(HandleProbe(*w.self).m_NumTicksSinceLastAttack, 0);
    EXPECT_TRUE(w.world.hm().Players().HasTriggerFlag(w.self->GetHID(), kTriggerFlagAttacked));
    w.self->DoGameTick(100);
    // The counter goes up by one for the call, not by the 100 passed to it.
    EXPECT_EQ(HandleProbe(*w.self).m_NumTicksSinceLastAttack, 1);
}

// Several messages run on one world in sequence, so later checks build on the state the earlier
// ones left, such as the link set before the mark message.
TEST(ObjectOwnMessages, OwnerTriggerResourceAndValueMessages)
{
    OwnWorld w;
    // Change of owner: one parameter clears the notice, three set it, two do nothing.
    EXPECT_EQ(w.self->SendMessage(CMessageBlock(PMSG_HANDLE_CHANGEOWNER, {kNewList, w.other->GetHID(), kNoticeMsg})), 0);
    EXPECT_EQ(HandleProbe(*w.self).m_MoveMsgHID, w.other->GetHID());
    EXPECT_EQ(HandleProbe(*w.self).m_MoveMsg, kNoticeMsg);
    // With two words the stored notice survives, so a partial message cannot leave an HID without
    // its message.
    EXPECT_EQ(w.self->SendMessage(CMessageBlock(PMSG_HANDLE_CHANGEOWNER, {kNewList, 1})), 0);
    EXPECT_EQ(HandleProbe(*w.self).m_MoveMsg, kNoticeMsg);
    EXPECT_EQ(w.self->SendMessage(CMessageBlock(PMSG_HANDLE_CHANGEOWNER, {kNewList})), 0);
    EXPECT_EQ(HandleProbe(*w.self).m_MoveMsg, 0);
    // Three messages leave two moves, as the one with two words queued nothing. The moves wait in
    // the registry, and equal entries are not merged.
    const std::vector<std::pair<HID, int32_t>> moves = {{w.self->GetHID(), kNewList}, {w.self->GetHID(), kNewList}};
    EXPECT_EQ(w.world.hm().Registry().GetPendingMoves(), moves);

    w.self->SetLinkedHID(w.other->GetHID());
    w.self->SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {}));
    EXPECT_TRUE(w.world.hm().Players().HasTriggerFlag(w.self->GetHID(), kTriggerFlagMarked));
    EXPECT_TRUE(w.world.hm().Players().HasTriggerFlag(w.other->GetHID(), kTriggerFlagMarked));
    // Sent to one object, but the flag lands on the object named by the first word.
    w.self->SendMessage(CMessageBlock(PMSG_HANDLE_SETTRIGGERFLAG, {w.other->GetHID(), kTriggerBit}));
    EXPECT_TRUE(w.world.hm().Players().HasTriggerFlag(w.other->GetHID(), kTriggerBit));

    CPlayer* player = w.world.engine.GetPlayer(kOwnPlayer);
    // The amounts before the message are read first, so the checks hold whatever stock a player
    // starts with.
    const int32_t gold = player->GetResource(RESOURCE_GOLD);
    const int32_t wood = player->GetResource(RESOURCE_WOOD);
    const int32_t stone = player->GetResource(RESOURCE_STONE);
    // Seven words make three pairs and a rest: 100 gold, 50 wood, the outside index with 5, and a
    // stone index without an amount, which must not add anything.
    w.self->SendMessage(
        CMessageBlock(PMSG_HANDLE_ADDPLAYERRESOURCES, {RESOURCE_GOLD, 100, RESOURCE_WOOD, 50, kResourceIndexOutside, 5, RESOURCE_STONE}));
    EXPECT_EQ(player->GetResource(RESOURCE_GOLD), gold + 100);
    EXPECT_EQ(player->GetResource(RESOURCE_WOOD), wood + 50);
    EXPECT_EQ(player->GetResource(RESOURCE_STONE), stone);

    w.self->SendMessage(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {w.other->GetHID()}));
    EXPECT_EQ(HandleProbe(*w.self).m_QuarterParent, w.other->GetHID());

    // After the transfer the receiver has the other's 30000 and the other object has 100000. The
    // two upgrade words are 0, so no timed upgrade is asked for.
    w.other->GetValues().SetFraction(VALUE_ENDURANCE, 30000);
    w.self->SendMessage(CMessageBlock(PMSG_HANDLE_TRANSFERVALUE, {w.other->GetHID(), VALUE_ENDURANCE, 0, 0}));
    EXPECT_EQ(w.self->GetValues().GetFraction(VALUE_ENDURANCE), 30000);
    EXPECT_EQ(w.other->GetValues().GetFraction(VALUE_ENDURANCE), 100000);
}

namespace {

// The third word is the upgrade for the object that gets the message, the fourth the one for the
// object it names. Either may be missing without stopping the other.
TEST(ObjectOwnMessages, TransferValueStartsTheTwoTimedUpgrades)
{
    struct Case {
        const char* name;
        GUID own, others;
        bool ownRuns, otherRuns;
    };
    const Case cases[] = {
        {"both defined", 9401, 9402, true, true},
        {"only the own one defined", 9401, 9499, true, false},
        {"only the other's defined", 0, 9402, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnWorld w;
        // Only 9401 and 9402 are defined, which makes 9499 an id without a definition. The texts
        // must be read before the message, which looks the upgrades up.
        w.world.hm().GetUpgrades().TempUpgrades().ReadText(
            "TEMPUPGRADE 9401\nUPGRADETIME 3000\nUPGRADETEMPORARY\nEND\n"
            "TEMPUPGRADE 9402\nUPGRADETIME 3000\nUPGRADETEMPORARY\nEND\n");
        w.self->SendMessage(CMessageBlock(PMSG_HANDLE_TRANSFERVALUE, {w.other->GetHID(), VALUE_ENDURANCE, c.own, c.others}));
        EXPECT_EQ(w.self->HasTempUpgrade(9401), c.ownRuns);
        EXPECT_EQ(w.other->HasTempUpgrade(9402), c.otherRuns);
        // The cross checks would catch the two upgrade words being handed to the wrong objects.
        EXPECT_FALSE(w.self->HasTempUpgrade(9402));
        EXPECT_FALSE(w.other->HasTempUpgrade(9401));
    }
}

// Expects animation 6000 at speed 128 as a request: the new-animation flag ends up false and the
// object is barred from changing its animation meanwhile.
TEST(ObjectOwnMessages, OrderAnimationRequestsItsAnimationWithoutForcing)
{
    OwnWorld w;
    std::vector<AnimationStart> calls;
    w.self->SetRenderHandle(std::make_unique<CScriptedRenderHandle>(w.self, std::vector<int32_t>{1}, calls, 1300));
    // The next three fields start with values that differ from the expected ones, so the checks
    // prove that the message writes them.
    HandleProbe(*w.self).m_NewAnimFlag = true;
    HandleProbe(*w.self).m_NewAnimTimeIndex = 77;
    HandleProbe(*w.self).m_OrderAnimCount = 500;
    EXPECT_EQ(w.self->SendMessage(CMessageBlock(PMSG_HANDLE_ORDERANIM, {})), 0);
    EXPECT_TRUE(w.self->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_EQ(HandleProbe(*w.self).m_newAnimNr, 6000);
    EXPECT_FLOAT_EQ(HandleProbe(*w.self).m_newAnimSpeed, 128.0f);
    EXPECT_FALSE(HandleProbe(*w.self).m_NewAnimFlag);
    EXPECT_EQ(HandleProbe(*w.self).m_NewAnimTimeIndex, 0);
    // The count is the animation's label-1 time, as the object's render handle reports it.
    EXPECT_EQ(HandleProbe(*w.self).m_OrderAnimCount, 1300);
}

} // namespace
