/*
 * Tests for how an object takes in messages and orders and switches its behaviours on and off.
 * Recording behaviours write each call into the world's journal, and the tests compare that
 * journal, the return values and the queue with what they expect. Messages go directly through
 * SendMessage and IssueOrder, or through the filtered queue that DoGameTick works off while no
 * behaviour is busy. Switch requests take effect in ApplyPropertyRequests, so the tests call it
 * between a request and the check.
 */
#include "ObjectTestWorld.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

namespace {
// Differs from both named filter modes, so it stands for any unlisted mode value.
constexpr int32_t kFilterRefuseAll = 2;
constexpr int32_t kAssassinGoUp = 0x21c;
// Message number 1 with the first property index past the slots, so no behaviour can own it.
constexpr int32_t kBeyondSlots = 1 * 256 + PROPERTY_SLOT_COUNT;

// A soldier whose walking and dying behaviours record their calls. The journal is cleared at the
// end of the constructor, so a test sees only what it causes itself.
struct DispatchWorld {
    DispatchWorld()
    {
        soldier = world.Create(GUID_SOLDIER, 1);
        walking = world.Record(soldier, PROPERTY_WALKING);
        dying = world.Record(soldier, PROPERTY_DYING);
        world.journal.clear();
    }
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* soldier = nullptr;
    CRecordingProperty* walking = nullptr;
    CRecordingProperty* dying = nullptr;
};
} // namespace

TEST(MessageDispatch, FilterAppliesToTheQueueOnly)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool dieQueued;
        bool findToQueued;
    };
    // The filter lists kAssassinGoUp and PMSG_DIE but not PMSG_PTTOPT_FINDTO. Each mode is thus
    // tried with one listed and one unlisted id.
    const Case cases[] = {
        {"only the listed pass", FILTER_ONLY_LISTED, true, false},
        {"the listed are refused", FILTER_REFUSE_LISTED, false, true},
        {"any other mode refuses all", kFilterRefuseAll, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchWorld w;
        CMsgFilter& filter = w.soldier->GetMessageFilter();
        filter.SetFilterMode(c.mode);
        filter.AddFilteredMsg(kAssassinGoUp);
        filter.AddFilteredMsg(PMSG_DIE);
        // A refused entry makes the call return false and is not stored, which the queue count
        // below confirms: in the first case 1 + 0 = 1.
        EXPECT_EQ(w.soldier->PostMessage(CMessageBlock(PMSG_DIE, {}), false), c.dieQueued);
        EXPECT_EQ(w.soldier->QueueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {})), false), c.findToQueued);
        EXPECT_EQ(w.soldier->GetMessageQueue().GetCount(), (c.dieQueued ? 1 : 0) + (c.findToQueued ? 1 : 0));
        // Direct sends pass whatever the filter says.
        EXPECT_EQ(w.soldier->SendMessage(CMessageBlock(PMSG_PTTOPT_FINDTO, {})), 1);
    }
}

TEST(MessageDispatch, SendReachesOnlyEnabledBehaviours)
{
    DispatchWorld w;
    struct Case {
        const char* name;
        int32_t id;
        int32_t result;
    };
    // A result of 1 means an enabled behaviour took the message, and -1 that nobody did. The
    // object's own index gives -1 here because message number 60 has no handler.
    const Case cases[] = {
        {"walking", PMSG_PTTOPT_ABORT, 1},
        {"index 60", kBeyondSlots, -1},
        {"an empty slot", PMSG_QUARTER_QUARTER, -1},
        {"the effect index has no class", PMSG_EFFECT_RENDEREFFECT, -1},
        {"the object itself, whatever the number", 60 * 256 + PROPERTY_HANDLE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w.soldier->SendMessage(CMessageBlock(c.id, {})), c.result);
    }
    // Switching off keeps the behaviour in its slot. Sends no longer reach it, and HasProperty
    // finds it only when the second argument is true.
    w.dying->SetEnabled(false);
    w.soldier->ApplyPropertyRequests();
    EXPECT_EQ(w.soldier->SendMessage(CMessageBlock(PMSG_DIE, {})), -1);
    EXPECT_FALSE(w.soldier->HasProperty(PROPERTY_DYING, false));
    EXPECT_TRUE(w.soldier->HasProperty(PROPERTY_DYING, true));
    // Indices outside the slots give false even when disabled behaviours count, and so does the
    // object's own index, which is not a slot.
    for (int32_t id : {-1, PROPERTY_SLOT_COUNT, PROPERTY_HANDLE})
        EXPECT_FALSE(w.soldier->HasProperty(id, true)) << id;
}

TEST(MessageDispatch, IssueOrder)
{
    DispatchWorld w;
    EXPECT_TRUE(w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {}))));
    // An index past the slots and a slot without a behaviour both fail with false, and neither
    // leaves a journal entry.
    EXPECT_FALSE(w.soldier->IssueOrder(COrder(CMessageBlock(kBeyondSlots, {}))));
    EXPECT_FALSE(w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_QUARTER_QUARTER, {}))));
    // Index 127 goes to the object's own handler.
    EXPECT_TRUE(w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {77}))));
    EXPECT_EQ(HandleProbe(*w.soldier).m_QuarterParent, 77);
    // Issued orders do not ask whether the behaviour is on.
    w.walking->SetEnabled(false);
    w.soldier->ApplyPropertyRequests();
    EXPECT_TRUE(w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_WALK_WAIT, {}))));
    // The order to the object itself is absent here because no recording behaviour received it;
    // its effect was checked through the probe.
    const Journal expected = {{w.soldier->GetHID(), PROPERTY_WALKING, "order", PMSG_PTTOPT_FINDTO},
                              {w.soldier->GetHID(), PROPERTY_WALKING, "off", 0},
                              {w.soldier->GetHID(), PROPERTY_WALKING, "order", PMSG_PTTOPT_WALK_WAIT}};
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
}

TEST(MessageDispatch, QueueRunsWhileNothingIsBusy)
{
    DispatchWorld w;
    const HID hid = w.soldier->GetHID();
    // Once it takes an order, the walking behaviour reports busy for two ticks, which holds back
    // the later entries.
    w.walking->m_OrderTicks = 2;
    // Entries run in the order they were queued, so the walking order goes first and the rest wait
    // behind it.
    w.soldier->QueueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {})), false);
    w.soldier->PostMessage(CMessageBlock(PMSG_DIE, {}), false);
    // Orders for a missing or switched-off behaviour, or for the object itself, vanish.
    w.soldier->QueueOrder(COrder(CMessageBlock(PMSG_QUARTER_QUARTER, {})), false);
    w.soldier->QueueOrder(COrder(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {5})), false);
    w.soldier->QueueOrder(COrder(CMessageBlock(PMSG_DIE_STARTROT, {})), false);
    // The dying behaviour goes off after its entries were queued, so they are dropped when their
    // turn comes and not when they are posted.
    w.dying->SetEnabled(false);
    w.soldier->ApplyPropertyRequests();
    // Removes the "off" entry that the switch has just written.
    w.world.journal.clear();

    w.soldier->DoGameTick(100); // order taken, walking busy for two ticks
    w.soldier->DoGameTick(100);
    w.soldier->DoGameTick(100); // idle again: the rest runs
    // The order comes before the first tick entry because the queue is worked off before the
    // behaviours are ticked. The third tick empties the queue without adding calls, since the
    // remaining entries have no one to receive them.
    const Journal expected = {
        {hid, PROPERTY_WALKING, "order", PMSG_PTTOPT_FINDTO},
        {hid, PROPERTY_WALKING, "tick", 100},
        {hid, PROPERTY_WALKING, "tick", 100},
        {hid, PROPERTY_WALKING, "tick", 100},
    };
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
    EXPECT_TRUE(w.soldier->GetMessageQueue().IsEmpty());
    // A queued order for the object itself is dropped, whereas the same id given to IssueOrder
    // sets the field.
    EXPECT_EQ(HandleProbe(*w.soldier).m_QuarterParent, HID_NONE);
}

TEST(MessageDispatch, InterruptingEntryWaitsWhenItsAbortLeavesABehaviourBusy)
{
    DispatchWorld w;
    const HID hid = w.soldier->GetHID();
    // The order is issued directly and keeps walking busy for two ticks, so the entry posted next
    // meets a busy object.
    w.walking->m_OrderTicks = 2;
    w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {})));
    w.world.journal.clear();
    // While a behaviour is busy even an interrupting entry waits.
    w.soldier->PostMessage(CMessageBlock(PMSG_PTTOPT_WALK_WAIT, {}), true);
    w.soldier->DoGameTick(100);
    // The first tick lowered the busy count from 2 to 1 and left the entry in place.
    ASSERT_EQ(w.soldier->GetMessageQueue().GetCount(), 1);
    w.soldier->DoGameTick(100); // the walk ends
    w.soldier->DoGameTick(100); // aborts all, then carried out
    ASSERT_TRUE(w.soldier->GetMessageQueue().IsEmpty());

    // An abort that leaves the walking busy keeps the entry first, without its interrupt bit.
    w.walking->m_BusyAfterAbort = 3;
    w.soldier->PostMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}), true);
    w.soldier->DoGameTick(100);
    ASSERT_EQ(w.soldier->GetMessageQueue().GetCount(), 1);
    // With the bit still set, the entry would abort again once idle, be busy for another three
    // ticks and never get carried out.
    EXPECT_FALSE(w.soldier->GetMessageQueue().GetEntries().front().IsInterrupting());
    w.soldier->DoGameTick(100);
    w.soldier->DoGameTick(100);
    // The busy count reached 0 only during the last tick, after the queue had been looked at, so
    // the entry is still there.
    ASSERT_EQ(w.soldier->GetMessageQueue().GetCount(), 1);
    w.soldier->DoGameTick(100); // idle now: carried out without a second abort
    EXPECT_TRUE(w.soldier->GetMessageQueue().IsEmpty());
    // Counts the calls to abort the behaviour. The PMSG_PTTOPT_ABORT message is journaled as "msg"
    // and does not add to them.
    int aborts = 0;
    for (const JournalEntry& e : w.world.journal)
        aborts += e.what == "abort" && e.property == PROPERTY_WALKING;
    // One abort for each of the two interrupting entries; the kept one did not cause another when
    // it finally ran.
    EXPECT_EQ(aborts, 2) << Describe(w.world.journal);
    const JournalEntry carried{hid, PROPERTY_WALKING, "msg", PMSG_PTTOPT_ABORT};
    EXPECT_EQ(std::count(w.world.journal.begin(), w.world.journal.end(), carried), 1);
}

TEST(MessageDispatch, OutsideInputCannotCarryAddresses)
{
    DispatchWorld w;
    LogCapture log;
    // A refused message returns false, logs one warning and stays out of the queue, so two
    // refusals give two warnings and the accepted message a count of 1.
    EXPECT_FALSE(w.soldier->PostOutsideMessage(CMessageBlock(PMSG_PTTOPT_RESOLVE_COLL, {1234}), false));
    EXPECT_FALSE(w.soldier->PostOutsideMessage(CMessageBlock(PMSG_PTTOPT_GETFINDTOGOAL, {1234}), false));
    EXPECT_TRUE(w.soldier->PostOutsideMessage(CMessageBlock(PMSG_PTTOPT_FINDTO, {}), false));
    EXPECT_EQ(w.soldier->GetMessageQueue().GetCount(), 1);
    EXPECT_EQ(log.Count(LOG_WARNING), 2u);
}

TEST(MessageDispatch, OrderTraceNamesTheMessage)
{
    DispatchWorld w;
    LogCapture log;
    w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {1, -2})));
    // Nothing is logged until debug messages are switched on, although the order is carried out.
    EXPECT_TRUE(log.Texts().empty());
    w.world.hm().SetDebugMessages(true);
    w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {1, -2})));
    w.soldier->IssueOrder(COrder(CMessageBlock(PMSG_HANDLE_ORDERANIM, {})));
    // Parameters are joined by a comma and a space, and none give empty brackets. The object's own
    // id has no name and prints as a number: 12 * 256 + 127 = 0x0c7f.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"PMSG_PTTOPT_FINDTO(1, -2)\n", "0x00000c7f()\n"}));
}

TEST(BehaviourRequests, SwitchingFollowsArrivalOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> requests;
        bool idle;
        std::vector<std::string> calls;
        bool listed;
    };
    // Requests are worked off one by one and not merged: on and then off makes both calls, though
    // the end state equals the start. A second "on" finds the behaviour active and makes no call.
    const Case cases[] = {
        {"on then off in one pass", {{PROPERTY_NATUR, true}, {PROPERTY_NATUR, false}}, false, {"on", "off"}, false},
        {"off while inactive does nothing", {{PROPERTY_NATUR, false}}, false, {}, false},
        {"on while idle is dropped", {{PROPERTY_NATUR, true}}, true, {}, false},
        {"on twice lists once", {{PROPERTY_NATUR, true}, {PROPERTY_NATUR, true}}, false, {"on"}, true},
        {"ids outside the slots are ignored", {{PROPERTY_SLOT_COUNT, true}, {-1, true}}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchWorld w;
        CRecordingProperty* natur = w.world.Record(w.soldier, PROPERTY_NATUR);
        // The behaviour has to start switched off, and the idle flag has to be set before the
        // requests are applied, because an idle behaviour refuses to go on.
        natur->SetEnabled(false);
        w.soldier->ApplyPropertyRequests();
        natur->StoreIdle(c.idle);
        w.world.journal.clear();
        for (const auto& [id, on] : c.requests)
            w.soldier->RequestPropertyEnable(id, on);
        w.soldier->ApplyPropertyRequests();
        std::vector<std::string> calls;
        for (const JournalEntry& e : w.world.journal)
            calls.push_back(e.what);
        EXPECT_EQ(calls, c.calls);
        // The list of enabled behaviours and the behaviour's own flag have to agree after each
        // pass.
        EXPECT_EQ(w.soldier->GetEnabledProperties().Contains(PROPERTY_NATUR), c.listed);
        EXPECT_EQ(natur->IsEnabled(), c.listed);
    }
}

TEST(BehaviourRequests, NewObjectsSwitchOnInIdOrderAndTickWalkingFirst)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* soldier = world.Create(GUID_SOLDIER, 1);
    // The list keeps the order of switching on, which for a new object is by rising id: 0, 16, 17,
    // 18.
    std::vector<int32_t> active(soldier->GetEnabledProperties().begin(), soldier->GetEnabledProperties().end());
    EXPECT_EQ(active, (std::vector<int32_t>{PROPERTY_WALKING, PROPERTY_DYING, PROPERTY_ATTACK, PROPERTY_FIGHT_NEAR}));

    // Switched on later, the dying behaviour ticks last; walking is ticked first whatever its place.
    soldier->GetProperty(PROPERTY_DYING)->SetEnabled(false);
    soldier->GetProperty(PROPERTY_WALKING)->SetEnabled(false);
    soldier->ApplyPropertyRequests();
    // Dying is put back before walking, so going by the list alone walking would tick last. Attack
    // was never switched off and keeps its place ahead of dying.
    world.Record(soldier, PROPERTY_DYING);
    world.Record(soldier, PROPERTY_WALKING);
    world.Record(soldier, PROPERTY_ATTACK);
    world.journal.clear();
    soldier->DoGameTick(100);
    const HID hid = soldier->GetHID();
    const Journal expected = {{hid, PROPERTY_WALKING, "tick", 100}, {hid, PROPERTY_ATTACK, "tick", 100},
                              {hid, PROPERTY_DYING, "tick", 100}};
    EXPECT_EQ(world.journal, expected) << Describe(world.journal);
}

TEST(BehaviourRequests, BusyCountsOnlyForActiveBehaviours)
{
    DispatchWorld w;
    w.dying->m_BusyTicks = 5;
    EXPECT_TRUE(w.soldier->IsAnyPropertyBusy());
    // A behaviour that is off no longer holds the object busy, so it cannot block the queue.
    w.dying->SetEnabled(false);
    w.soldier->ApplyPropertyRequests();
    EXPECT_FALSE(w.soldier->IsAnyPropertyBusy());
}

TEST(BehaviourRequests, UpgradeBitsChooseTheVariant)
{
    // Two variants of behaviour 18 and one walking entry without an upgrade number. The number
    // after the id picks a bit: 1 gives 0x2 and 2 gives 0x4.
    ObjectTestWorld world("GUID 600\n"
                          "PROPID 18 1\nVALUEID 190001 0 0 3\n"
                          "PROPID 18 2\nVALUEID 190001 0 0 5\n"
                          "PROPID 0\n");
    CHandle* unit = world.Create(600, 1);
    ASSERT_NE(unit, nullptr);
    CProperty* fight = unit->GetProperty(PROPERTY_FIGHT_NEAR);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->GetPropBits(), 0x2);

    struct Case {
        const char* name;
        uint32_t mask;
        int32_t bits;
        bool on;
    };
    // The cases build on each other and must stay in this order. Mask 0x3 contains 0x2, so the
    // first variant stays; 0x4 selects the second; 0x8 fits neither, so the behaviour goes off but
    // keeps bits 0x4 until 0x2 brings back the first.
    const Case cases[] = {
        {"keeps its variant", 0x3, 0x2, true},
        {"switches to the second", 0x4, 0x4, true},
        {"neither: off but kept", 0x8, 0x4, false},
        {"back to the first", 0x2, 0x2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit->ApplyUpgradeBits(c.mask);
        unit->ApplyPropertyRequests();
        // Changing the variant or switching off keeps the same object, so pointers to it stay
        // valid. Walking has no upgrade number and stays on under each mask.
        ASSERT_EQ(unit->GetProperty(PROPERTY_FIGHT_NEAR), fight);
        EXPECT_EQ(fight->GetPropBits(), c.bits);
        EXPECT_EQ(unit->HasProperty(PROPERTY_FIGHT_NEAR, false), c.on);
        EXPECT_TRUE(unit->HasProperty(PROPERTY_WALKING, false));
    }
}
