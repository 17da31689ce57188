// The steps of the object tick that reach outside the behaviours: the requested animation on
// the render handle, timed upgrades, and the fire guards of a burning building.
#include "objects/ObjectTestWorld.h"

#include "game/WorkerPool.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ScriptedRenderHandle.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kStepsPlayer = 1;
// The recorded slot is also the low byte of the end messages below, which is how they reach the
// recorder and show up in the journal.
constexpr int32_t kStepsRecordSlot = 21;

TEST(ObjectTickSteps, RequestedAnimationStartsOnTheRenderHandle)
{
    struct Case {
        const char* name;
        // The render handle's answers in call order. A list may be shorter than the number of
        // calls: the single 0 serves three ticks.
        std::vector<int32_t> results;
        int32_t expectedCalls;   // over three ticks
        // Only the answer 1 clears the flag. After -1 it stays set, although the animation counts
        // as shown and is not asked for again.
        bool newFlagAfter;       // m_NewAnimFlag after them
        int32_t shownAfter;      // the animation the render handle took
    };
    // The saved m_lastAnimNr takes the request at the first tick whatever the render handle
    // answers (a headless game has none); the render handle is asked again until it takes it.
    const Case cases[] = {
        {"started", {1}, 1, false, 7},
        {"nothing to start", {-1}, 1, true, 7},
        {"not ready, asked again", {0}, 3, true, 2},
        {"ready on the second tick", {0, 1}, 2, false, 7},
    };
    // Traced for the answer 0: the first tick asks for 7 and sets m_lastAnimNr to 7, but
    // m_ShownAnimNr stays 2. Since 2 still differs from 7, the second and third ticks ask again,
    // which makes three calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* soldier = world.Create(GUID_SOLDIER, kStepsPlayer);
        ASSERT_NE(soldier, nullptr);
        std::vector<AnimationStart> calls;
        soldier->SetRenderHandle(std::make_unique<CScriptedRenderHandle>(soldier, c.results, calls));
        // Both numbers start at 2, so the request for 7 is a real change and the two can be seen
        // to part when the render handle is not ready.
        HandleProbe(*soldier).m_lastAnimNr = HandleProbe(*soldier).m_ShownAnimNr = 2;
        HandleProbe(*soldier).m_newAnimNr = 7;
        HandleProbe(*soldier).m_newAnimSpeed = 1.5f;
        HandleProbe(*soldier).m_NewAnimTimeIndex = 40;
        HandleProbe(*soldier).m_NewAnimFlag = true;
        // With the object's own blending off, the blend seen in the call can only come from the
        // request's flag. The next test covers the opposite pairing.
        HandleProbe(*soldier).m_BlendingEnabled = false;
        for (int i = 0; i < 3; ++i)
            soldier->DoGameTick(100);
        // An assert, because the lines below read the first call and would run past the end of an
        // empty list.
        ASSERT_EQ(static_cast<int32_t>(calls.size()), c.expectedCalls);
        EXPECT_EQ(calls[0].animation, 7);
        EXPECT_FLOAT_EQ(calls[0].speed, 1.5f);
        EXPECT_TRUE(calls[0].blend);
        EXPECT_EQ(calls[0].startTime, 40);
        EXPECT_EQ(HandleProbe(*soldier).m_lastAnimNr, 7);
        EXPECT_EQ(HandleProbe(*soldier).m_NewAnimFlag, c.newFlagAfter);
        EXPECT_EQ(HandleProbe(*soldier).m_ShownAnimNr, c.shownAfter);
    }
}

TEST(ObjectTickSteps, BlendFlagFollowsTheObjectWhenTheRequestHasNone)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kStepsPlayer);
    std::vector<AnimationStart> calls;
    soldier->SetRenderHandle(std::make_unique<CScriptedRenderHandle>(soldier, std::vector<int32_t>{1}, calls));
    HandleProbe(*soldier).m_newAnimNr = 3;
    // The request asks for no blending, so a blended start must come from the object's setting.
    HandleProbe(*soldier).m_NewAnimFlag = false;
    HandleProbe(*soldier).m_BlendingEnabled = true;
    soldier->DoGameTick(100);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].blend);
    // The same animation is not started again.
    soldier->DoGameTick(100);
    EXPECT_EQ(calls.size(), 1u);
}

TempUpgradeDef StepsTimedUpgrade(GUID upgrade, int32_t timeMs, int32_t endMsg)
{
    TempUpgradeDef def;
    // The tests below need both effects together: the upgrade ends once its time is up, and EndMsg
    // is sent as it ends.
    def.Flags = TEMPUPGRADE_TEMPORARY | TEMPUPGRADE_TIME | TEMPUPGRADE_MSGEND;
    def.UpgradeGUID = upgrade;
    def.Time = timeMs;
    def.EndMsg = {endMsg, 0};
    return def;
}

int32_t CountJournal(const Journal& journal, HID hid, const char* what, int32_t id)
{
    // All four fields must match, so the same message journaled for another object or slot is not
    // counted.
    return static_cast<int32_t>(std::count(journal.begin(), journal.end(), JournalEntry{hid, kStepsRecordSlot, what, id}));
}

TEST(ObjectTickSteps, TimedUpgradesRunOutInTheTick)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kStepsPlayer);
    world.Record(soldier, kStepsRecordSlot);
    // 3 * 256 + 21 = 789, with the recorded slot in the low byte.
    const int32_t endMsg = (3 << 8) | kStepsRecordSlot;
    ASSERT_TRUE(soldier->AddTempUpgrade(StepsTimedUpgrade(9100, 300, endMsg)));
    // Two ticks use up 200 of the 300, so the upgrade must still be there. The third brings the
    // rest to zero, and that already ends it.
    for (int i = 0; i < 2; ++i)
        soldier->DoGameTick(100);
    EXPECT_TRUE(soldier->HasTempUpgrade(9100));
    soldier->DoGameTick(100);
    EXPECT_FALSE(soldier->HasTempUpgrade(9100));
    EXPECT_EQ(CountJournal(world.journal, soldier->GetHID(), "msg", endMsg), 1) << Describe(world.journal);
}

TEST(ObjectTickSteps, DeletingAnObjectEndsItsTimedUpgrades)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kStepsPlayer);
    world.Record(soldier, kStepsRecordSlot);
    // Copied now, since the soldier must not be touched after the deletion.
    const HID hid = soldier->GetHID();
    const int32_t endMsg = (4 << 8) | kStepsRecordSlot;
    // No tick runs in this test and the time is far from over, so an end message can only come
    // from the deletion.
    ASSERT_TRUE(soldier->AddTempUpgrade(StepsTimedUpgrade(9101, 60000, endMsg)));
    world.hm().DeleteHandle(hid);
    EXPECT_EQ(world.hm().GetHandle(hid, false), nullptr);
    // The message has to arrive while the recorded slot still exists, and just once. The journal
    // belongs to the world and outlives the object.
    EXPECT_EQ(CountJournal(world.journal, hid, "msg", endMsg), 1) << Describe(world.journal);
}

TEST(ObjectTickSteps, BurningBuildingCallsTheFireGuardsAndWithdrawsWhenOut)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    // A standing house: the fire would destroy a construction site's one hit point at once.
    CHandle* house = world.Create(GUID_HOUSE, kStepsPlayer, 10, 10, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_NE(house, nullptr);
    const CWorkerPool& pool = hm.GetEconomy().WorkerPool();
    // Counts entries instead of looking for one, so that a duplicate order would show. The list is
    // fetched anew at each call.
    const auto listed = [&] {
        const auto& orders = pool.GetFireguardingOrders(kStepsPlayer);
        return std::count(orders.begin(), orders.end(), house->GetHID());
    };
    HandleProbe(*house).m_FireStatus = 3000;
    // The fire step is called directly, which keeps the rest of the object tick out of the result.
    house->DoFireTick();
    EXPECT_EQ(listed(), 1);
    house->DoFireTick();
    EXPECT_EQ(listed(), 1) << "the pool keeps one order per building";
    // Putting the fire out by hand does not touch the pool; the order is withdrawn by the next
    // fire step.
    HandleProbe(*house).m_FireStatus = 0;
    house->DoFireTick();
    EXPECT_EQ(listed(), 0);

    // A deleted burning building leaves no order behind.
    HandleProbe(*house).m_FireStatus = 3000;
    house->DoFireTick();
    ASSERT_EQ(listed(), 1);
    const HID hid = house->GetHID();
    hm.DeleteHandle(hid);
    // The lambda cannot be used here, as it reads the HID from the house, which is gone.
    const auto& orders = pool.GetFireguardingOrders(kStepsPlayer);
    EXPECT_EQ(std::count(orders.begin(), orders.end(), hid), 0);
}

} // namespace

namespace {

TEST(ObjectTickSteps, SetAnimationStartsAtOnceOrLeavesItToTheTick)
{
    struct Case {
        const char* name;
        int32_t running;
        bool forceRestart, startNow;
        int32_t result;          // of the render handle
        // The requested number 9, also when the start is left to the tick or not needed. It is 0
        // only when the render handle was asked and could not start.
        int32_t returned;
        int32_t calls;
        // Becomes 9 as soon as a start is tried, even one that fails, whereas shownAfter becomes 9
        // only if the render handle took it.
        int32_t lastAfter;
        int32_t shownAfter;
    };
    // A start the render handle could not make yet is the step's all the same (m_lastAnimNr,
    // saved); the tick asks the render handle again.
    const Case cases[] = {
        {"left to the tick", 1, false, false, 1, 9, 0, 1, 1},
        {"started at once", 1, false, true, 1, 9, 1, 9, 9},
        {"could not start yet", 1, false, true, 0, 0, 1, 9, 1},
        {"already running", 9, false, true, 1, 9, 0, 9, 9},
        {"running, but restarted", 9, true, true, 1, 9, 1, 9, 9},
    };
    // If 9 is already running, a request for 9 makes no call unless a restart is forced. Without
    // startNow no call is made either, and both numbers stay at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* soldier = world.Create(GUID_SOLDIER, kStepsPlayer);
        std::vector<AnimationStart> calls;
        soldier->SetRenderHandle(std::make_unique<CScriptedRenderHandle>(soldier, std::vector<int32_t>{c.result}, calls));
        HandleProbe(*soldier).m_lastAnimNr = HandleProbe(*soldier).m_ShownAnimNr = c.running;
        HandleProbe(*soldier).m_NewAnimFlag = false;
        EXPECT_EQ(soldier->SetAnimationAt(9, 250, 2.0f, c.forceRestart, c.startNow, true), c.returned);
        // The request is stored in every case, which is what lets the tick pick it up later.
        EXPECT_EQ(HandleProbe(*soldier).m_newAnimNr, 9);
        EXPECT_EQ(HandleProbe(*soldier).m_NewAnimTimeIndex, 250);
        ASSERT_EQ(static_cast<int32_t>(calls.size()), c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(calls[0].startTime, 250);
            EXPECT_TRUE(calls[0].blend);
        }
        EXPECT_EQ(HandleProbe(*soldier).m_lastAnimNr, c.lastAfter);
        EXPECT_EQ(HandleProbe(*soldier).m_ShownAnimNr, c.shownAfter);
        // The flag is also off when the start is left to the tick. The tick does not need it to
        // notice the request, because the shown 1 differs from the requested 9.
        EXPECT_EQ(HandleProbe(*soldier).m_NewAnimFlag, c.returned == 0) << "a failed start keeps the flag for the tick";
    }
}

// Lookups in a new world, where nothing has been discovered or upgraded: a miss must answer null
// or false, both for the special ids and for a well-formed one.
TEST(ObjectTickSteps, ManagerLookupsOfSnapshotsAndCounterUpgrades)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    EXPECT_EQ(hm.World().FindDiscoveredHandle(HID_NONE), nullptr);
    EXPECT_EQ(hm.World().FindDiscoveredHandle(HID_INVALID), nullptr);
    EXPECT_EQ(hm.World().FindDiscoveredHandle(MakeHID(1, 11, 1)), nullptr);
    EXPECT_FALSE(hm.Services().IsCounterUpgradeActive(9150));
    // Dumping an object that does not exist does nothing.
    hm.Services().DumpHandleDebugInfo(MakeHID(3, 1, 7), 1);
}

} // namespace
