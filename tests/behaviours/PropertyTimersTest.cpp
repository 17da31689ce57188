/*
 * Checks the timed and comparing events a property keeps, measured in event passes instead of real
 * time. A probe property inside a test world's object notes the pass number with each message it
 * receives; the tests add timers or events, run passes of a fixed tick and compare the notes. An
 * added timer is taken up by one pass and starts to count in the next, so the expected numbers
 * depend on whether it was added before or after a RunPass call.
 */
#include "objects/ObjectTestWorld.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kTickMs = 100;
constexpr int32_t kProbeSlot = PROPERTY_ARMING;
// The slot is part of each id, and ProbeWorld installs the probe under that same slot, so change
// both through kProbeSlot.
constexpr int32_t kMsgA = 1 * 256 + kProbeSlot;
constexpr int32_t kMsgB = 2 * 256 + kProbeSlot;
constexpr int32_t kMsgClear = 3 * 256 + kProbeSlot;

// Notes in which event pass each message arrives; kMsgClear clears the order's timers.
class CTimerProbe : public CProperty {
public:
    explicit CTimerProbe(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // Noted before the clear and in order of arrival, which the newest-first test compares
        // directly.
        fired.push_back({pass, msg.Id()});
        if (msg.Id() == kMsgClear)
            ClearEvents(EVENT_GROUP_ORDER);
        return 1;
    }
    void RunPass()
    {
        // Raised before the events run, so messages sent by the first ProcessEvents carry pass 1,
        // not 0.
        ++pass;
        ProcessEvents(kTickMs);
    }
    std::vector<std::pair<int, int32_t>> fired;
    int pass = 0;
};

struct ProbeWorld {
    ProbeWorld()
    {
        handle = world.Create(GUID_SOLDIER, 1);
        auto owned = std::make_unique<CTimerProbe>(handle);
        // Has to be taken before the move below, which leaves owned empty.
        probe = owned.get();
        handle->SetProperty(kProbeSlot, std::move(owned));
    }
    // A message that arrived twice in one pass yields that pass twice, so comparing the result
    // also catches double firing.
    std::vector<int> PassesOf(int32_t id) const
    {
        std::vector<int> passes;
        for (const auto& [pass, msg] : probe->fired)
            if (msg == id)
                passes.push_back(pass);
        return passes;
    }
    ObjectTestWorld world;
    CHandle* handle = nullptr;
    CTimerProbe* probe = nullptr;
};
} // namespace

// Timers are added during the first tick, before its event pass.
TEST(BehaviourTimers, FiringPasses)
{
    struct Case {
        const char* name;
        int32_t delay;
        bool repeat;
        std::vector<int> passes;
    };
    // A timer fires when its sum is greater than the delay, not when it equals it. For the
    // repeating 150, pass 3 reaches 200, fires and carries 50; pass 4 reaches exactly 150 and
    // stays quiet; pass 5 reaches 250, fires and carries 100; pass 6 fires at 200.
    const Case cases[] = {
        {"delay 0 fires once in the next pass", 0, false, {2}},
        {"delay 100 fires on its second advance", 100, false, {3}},
        {"repeating 100 fires from its second advance on", 100, true, {3, 4, 5, 6, 7, 8, 9}},
        {"repeating 150 carries its overshoot", 150, true, {3, 5, 6, 8, 9}},
        {"delay 250 fires once the sum exceeds it", 250, false, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWorld w;
        w.probe->AddTimer(c.delay, CMessageBlock(kMsgA, {}), c.repeat, EVENT_GROUP_ORDER);
        for (int i = 0; i < 9; ++i)
            w.probe->RunPass();
        EXPECT_EQ(w.PassesOf(kMsgA), c.passes);
        // The value is the sum at the latest firing, before the delay is taken off. The repeating
        // 150 last fires in pass 9 at 100 + 100 = 200; stopping after pass 8 would give 250, so
        // this depends on the nine passes above.
        EXPECT_EQ(w.probe->GetCurPropTime(), c.delay == 150 ? 200 : (c.delay == 250 ? 300 : c.delay + kTickMs));
    }
}

TEST(BehaviourTimers, TimersOfOneTickFireNewestFirst)
{
    ProbeWorld w;
    w.probe->AddTimer(100, CMessageBlock(kMsgA, {}), false, EVENT_GROUP_ORDER);
    w.probe->AddTimer(100, CMessageBlock(kMsgB, {}), false, EVENT_GROUP_ORDER);
    for (int i = 0; i < 3; ++i)
        w.probe->RunPass();
    const std::vector<std::pair<int, int32_t>> expected = {{3, kMsgB}, {3, kMsgA}};
    EXPECT_EQ(w.probe->fired, expected);
}

TEST(BehaviourTimers, ClearingInsideAFiredMessageWaitsForTheEndOfThePass)
{
    ProbeWorld w;
    w.probe->AddTimer(0, CMessageBlock(kMsgA, {}), true, EVENT_GROUP_ORDER);
    w.probe->AddTimer(0, CMessageBlock(kMsgB, {}), true, EVENT_GROUP_KEEP);
    // Takes up A and B first, so the clear timer lags one pass behind them and meets them already
    // running.
    w.probe->RunPass();
    // Added later, so it fires before the two above in the pass it shares with them.
    w.probe->AddTimer(0, CMessageBlock(kMsgClear, {}), false, EVENT_GROUP_KEEP);
    w.probe->RunPass(); // A, B
    w.probe->RunPass(); // clear, then A still (behind it), then B
    w.probe->RunPass(); // B only
    EXPECT_EQ(w.PassesOf(kMsgA), (std::vector<int>{2, 3}));
    EXPECT_EQ(w.PassesOf(kMsgB), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(w.PassesOf(kMsgClear), (std::vector<int>{3}));
}

TEST(BehaviourTimers, ClearEventsDropsPendingTimersAtOnce)
{
    ProbeWorld w;
    w.probe->AddTimer(0, CMessageBlock(kMsgA, {}), false, EVENT_GROUP_ORDER);
    w.probe->AddTimer(0, CMessageBlock(kMsgB, {}), false, EVENT_GROUP_KEEP);
    // Called outside a pass, so nothing is put off; the timer of the other group stays.
    w.probe->ClearEvents(EVENT_GROUP_ORDER);
    for (int i = 0; i < 3; ++i)
        w.probe->RunPass();
    EXPECT_TRUE(w.PassesOf(kMsgA).empty());
    EXPECT_EQ(w.PassesOf(kMsgB), (std::vector<int>{2}));
}

TEST(BehaviourTimers, CompareEvents)
{
    struct Case {
        const char* name;
        int32_t flags;
        std::vector<int32_t> counters; // per pass
        std::vector<int> passes;
    };
    // The counters are compared with 0, the third argument of AddEvent. Without EVENT_REPEAT the
    // event is spent after its first hit, so the 5 in pass 4 sends nothing; with it, a failing
    // pass is merely silent.
    const Case cases[] = {
        {"greater than 0 fires once", EVENT_COMPARE | EVENT_GREATER, {0, 0, 3, 5}, {3}},
        {"repeating fires while it holds", EVENT_COMPARE | EVENT_GREATER | EVENT_REPEAT, {0, 1, 2, 0, 1}, {2, 3, 5}},
        {"less or equal", EVENT_COMPARE | EVENT_LESS | EVENT_EQUAL | EVENT_REPEAT, {2, 0, 0, 1}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWorld w;
        // The counter is the number of workers in an area over the whole map.
        MatchRule workers;
        workers.m_Mode = MM_CHECKGUID | MM_ANDALL;
        workers.m_MatchGUID = GUID_WORKER;
        CSectorGrid& grid = *w.world.hm().GetSectorGrid();
        const int32_t key =
            grid.RegisterArea(std::make_unique<CArea>(CellRect{0, 0, kTestMapSize - 1, kTestMapSize - 1}, workers, 1));
        std::vector<HID> placed;
        EXPECT_EQ(w.probe->AddEvent(c.flags, key, 0, CMessageBlock(kMsgA, {}), EVENT_GROUP_ORDER), 1);
        for (int32_t counter : c.counters) {
            while (static_cast<int32_t>(placed.size()) < counter)
                placed.push_back(w.world.Create(GUID_WORKER, 1, 5 + static_cast<int32_t>(placed.size()), 5)->GetHID());
            // Removing from the back keeps placed.size() pointing at the next free column for new
            // workers.
            while (static_cast<int32_t>(placed.size()) > counter) {
                w.world.hm().DeleteHandle(placed.back());
                placed.pop_back();
            }
            ASSERT_EQ(grid.GetAreaCount(key), counter);
            w.probe->RunPass();
        }
        EXPECT_EQ(w.PassesOf(kMsgA), c.passes);
    }
}

TEST(BehaviourTimers, SavedEventsCarryingAddressesAreDropped)
{
    ProbeWorld w;
    w.probe->AddTimer(100, CMessageBlock(kMsgA, {}), true, EVENT_GROUP_ORDER);
    w.probe->AddTimer(100, CMessageBlock(PMSG_PTTOPT_RESOLVE_COLL, {1234}), true, EVENT_GROUP_ORDER);
    // Takes both timers up with a sum of 0. The loaded one therefore counts from its first pass
    // and fires in pass 2, one earlier than a freshly added timer of 100.
    w.probe->RunPass();
    LogCapture log;
    ProbeWorld other;
    LoadObject(SaveObject(*w.probe), *other.probe);
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    for (int i = 0; i < 3; ++i)
        other.probe->RunPass();
    EXPECT_EQ(other.PassesOf(kMsgA), (std::vector<int>{2, 3}));
    EXPECT_TRUE(other.PassesOf(PMSG_PTTOPT_RESOLVE_COLL).empty());
}

TEST(BehaviourTimers, EventListsSaveAndLoad)
{
    ProbeWorld w;
    w.probe->AddTimer(250, CMessageBlock(kMsgA, {4, 5}), true, EVENT_GROUP_ORDER);
    w.probe->RunPass();
    w.probe->RunPass();
    // Not yet taken up when saved, which is why m_Events is expected to hold one entry.
    w.probe->AddTimer(50, CMessageBlock(kMsgB, {}), false, EVENT_GROUP_KEEP);
    const std::string text = SaveObject(*w.probe);
    EXPECT_NE(text.find("<m_Events><listsize>1</><i0000><eventparm1>100</><eventparm2>250</><flags>-2147483641</>"),
              std::string::npos)
        << text;

    ProbeWorld other;
    ASSERT_TRUE(LoadObject(text, *other.probe));
    EXPECT_EQ(SaveObject(*other.probe), text);
    for (int i = 0; i < 3; ++i)
        other.probe->RunPass();
    // A resumes at 100 and reaches 300 in pass 2, above 250; the 50 carried over makes just 150 in
    // pass 3. B is taken up in pass 1 and fires at 100 in pass 2.
    EXPECT_EQ(other.PassesOf(kMsgA), (std::vector<int>{2}));
    EXPECT_EQ(other.PassesOf(kMsgB), (std::vector<int>{2}));
}
