// The object tick: timers that hold the behaviours, the fire of burnable objects with its
// backdraft, linked effect times and links to partners that are gone (the camera shake is
// tested with the game camera, tests/input/HandleCameraShakeTest.cpp).
#include "objects/ObjectTestWorld.h"

#include "objects/HandleManager.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kTickPlayer = 1;
constexpr int32_t kRecordSlot = 20;
// The tests read both bits from word 0 of GetMatchInt. A house and a tree carry the first and a
// soldier does not, while the second comes and goes with the fire as DoFireTick runs.
constexpr uint32_t kBurnable = 0x200000;
constexpr uint32_t kBurning = 0x400000;
// Indices for SetFireSetting, which keeps one set of settings for each player list. The two
// backdraft times are given in units of ten ticks, so a setting of 3 means 30 ticks.
enum : int32_t {
    kMaxDamage = 0,
    kDynamicIncrease = 3,
    kStaticIncrease = 4,
    kSelfExtinguish = 5,
    kTickThreshold = 6,
    kTickMinBackdraft = 7,
    kTickMaxBackdraft = 8,
};

// Counts over the whole journal, which is not cleared between ticks here, so the result is the
// total since the object was recorded and not that of the last tick.
int32_t Ticks(const Journal& journal, HID hid)
{
    return static_cast<int32_t>(std::count_if(journal.begin(), journal.end(), [&](const JournalEntry& e) {
        return e.hid == hid && e.what == "tick";
    }));
}

TEST(HandleTick, OrderAnimationHoldsTheBehavioursAndTheQueue)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kTickPlayer);
    world.Record(soldier, kRecordSlot);
    // The probe writes the field directly, so the countdown starts at exactly 250 without an order
    // animation having to run.
    HandleProbe(*soldier).m_OrderAnimCount = 250;
    soldier->SetStatus(STATUS_DONTCHANGEANIM, true);
    // The message number is 256 + 20, with the recording slot in its low byte. It has to wait in
    // the queue for as long as the animation holds the object.
    ASSERT_TRUE(soldier->PostMessage(CMessageBlock((1 << 8) | kRecordSlot, {}), false));
    struct Step {
        int32_t count;
        bool dontChange;
    };
    // Steps of 100 from 250 leave 150, 50 and then 0, since the last step stops at zero instead of
    // going to -50. The status is dropped one tick before that, with 50 still left.
    const Step steps[] = {{150, true}, {50, false}, {0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        soldier->DoGameTick(100);
        EXPECT_EQ(HandleProbe(*soldier).m_OrderAnimCount, s.count);
        EXPECT_EQ(soldier->HasStatus(STATUS_DONTCHANGEANIM), s.dontChange);
        EXPECT_EQ(Ticks(world.journal, soldier->GetHID()), 0);
        EXPECT_FALSE(soldier->GetMessageQueue().IsEmpty());
    }
    // The tick that brings the count to zero still holds everything back. Only the one after it
    // runs the behaviour and empties the queue, so the journal shows one tick after four calls.
    soldier->DoGameTick(100);
    EXPECT_EQ(Ticks(world.journal, soldier->GetHID()), 1);
    EXPECT_TRUE(soldier->GetMessageQueue().IsEmpty());
}

TEST(HandleTick, SetFireStatusOnlyForBurnableObjects)
{
    ObjectTestWorld world;
    CHandle* house = world.Create(GUID_HOUSE, kTickPlayer, 10, 10);
    CHandle* soldier = world.Create(GUID_SOLDIER, kTickPlayer);
    ASSERT_TRUE(house->GetMatchInt(0) & kBurnable);
    ASSERT_FALSE(soldier->GetMatchInt(0) & kBurnable);
    struct Case {
        int32_t percent;
        int32_t stored;
    };
    // The percentage is clamped to 0..100 and stored in hundredths: 37 becomes 3700, 150 becomes
    // 10000 and -5 becomes 0. The getter divides by 100 again, so finer steps of a running fire
    // are not visible through it.
    const Case cases[] = {{150, 10000}, {-5, 0}, {37, 3700}, {100, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        house->SetFireStatus(c.percent);
        EXPECT_EQ(HandleProbe(*house).m_FireStatus, c.stored);
        EXPECT_EQ(house->GetFireStatus(), c.stored / 100);
    }
    // Without the burnable bit the call leaves the status at 0, even for a valid percentage.
    soldier->SetFireStatus(50);
    EXPECT_EQ(HandleProbe(*soldier).m_FireStatus, 0);
}

TEST(HandleTick, BuildingFireSpreadsAndDamagesByTheSettings)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p) {
        hm.Fire().SetFireSetting(p, kSelfExtinguish, 100);
        hm.Fire().SetFireSetting(p, kDynamicIncrease, 10);
        hm.Fire().SetFireSetting(p, kStaticIncrease, 0);
        hm.Fire().SetFireSetting(p, kMaxDamage, 20);
    }
    // A standing house: a construction site has one hit point.
    CHandle* house = world.Create(GUID_HOUSE, kTickPlayer, 10, 10, CREATE_COUNTS_FOR_PLAYER);
    // A direct write of 5000 is 50 %. The status must be set before DoFireTick, which works out
    // growth, damage and the burning bit from it.
    HandleProbe(*house).m_FireStatus = 5000;
    const int32_t hit = house->GetValues().GetCurrent(VALUE_HITPOINTS);
    ASSERT_EQ(hit, house->GetValues().GetMax(VALUE_HITPOINTS));
    // Full health: d = 10 * ((1000000 - 500000) / 10000) / 100 = 5, status (5 + 50000) * 100 / 1000.
    house->DoFireTick();
    // The growth of 5 is too small to show: 50005 * 100 / 1000 is 5000.5, and integer division
    // cuts it back to 5000.
    EXPECT_EQ(HandleProbe(*house).m_FireStatus, 5000);
    EXPECT_TRUE(house->GetMatchInt(0) & kBurning);
    EXPECT_EQ(house->GetLastFireStatus(), 5000);
    // 5000 * 20 * 100 / 10000 = 1000 thousandths: one hit point a tick, nothing carried.
    EXPECT_EQ(house->GetValues().GetCurrent(VALUE_HITPOINTS), hit - 1);
    EXPECT_EQ(house->GetCumulatedFireHitValue(), 0);
    // Below the threshold (70 %) no backdraft is timed.
    EXPECT_EQ(house->GetBackDraftTimeout(), -1);

    // A smaller fire deals fractions that add up over the ticks.
    HandleProbe(*house).m_FireStatus = 1000; // 1000 * 20 * 100 / 10000 = 200 thousandths a tick
    // With growth and extinguishing both at 0 the status stays at 1000, so each of the five ticks
    // below deals the same 200 thousandths. Changing the settings of the owner is enough, as the
    // house burns by those of its own player.
    hm.Fire().SetFireSetting(kTickPlayer, kDynamicIncrease, 0);
    hm.Fire().SetFireSetting(kTickPlayer, kSelfExtinguish, 0);
    const int32_t before = house->GetValues().GetCurrent(VALUE_HITPOINTS);
    for (int i = 0; i < 4; ++i)
        house->DoFireTick();
    // Four ticks collect 4 * 200 = 800 thousandths, which is less than a whole hit point, so the
    // health must not move yet.
    EXPECT_EQ(house->GetValues().GetCurrent(VALUE_HITPOINTS), before);
    EXPECT_EQ(house->GetCumulatedFireHitValue(), 800);
    // The fifth tick reaches 1000, which is paid out as one hit point and taken off the carried
    // sum, leaving 0.
    house->DoFireTick();
    EXPECT_EQ(house->GetValues().GetCurrent(VALUE_HITPOINTS), before - 1);
    EXPECT_EQ(house->GetCumulatedFireHitValue(), 0);

    // Out: the burning bit goes.
    HandleProbe(*house).m_FireStatus = 0;
    house->DoFireTick();
    EXPECT_FALSE(house->GetMatchInt(0) & kBurning);
    EXPECT_EQ(house->GetLastFireStatus(), 0);
}

TEST(HandleTick, BackdraftDrawsFromTheGameAndSetsNeighboursAlight)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p) {
        hm.Fire().SetFireSetting(p, kTickMinBackdraft, 1); // 10 ticks
        hm.Fire().SetFireSetting(p, kTickMaxBackdraft, 2); // 20 ticks
        // No damage, so that the fire cannot use up the hit points of a house before the countdown
        // has ended.
        hm.Fire().SetFireSetting(p, kMaxDamage, 0);
    }
    CHandle* house = world.Create(GUID_HOUSE, kTickPlayer, 20, 20);
    // The neighbours stand 3 and 4 fields away on different axes, the far house 20 fields away.
    // Only the first two are within reach of the backdraft.
    CHandle* near = world.Create(GUID_HOUSE, kTickPlayer, 23, 20);
    CHandle* far = world.Create(GUID_HOUSE, kTickPlayer, 40, 20);
    CHandle* tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, 20, 24);
    ASSERT_TRUE(tree->GetMatchInt(0) & kBurnable);
    // The tree drew its sway from the game's sequence; the fire takes the next number.
    const int32_t start = world.engine.GetRandomIndex();
    // The index moves on first and the number is read at its new place, hence start + 1. The draw
    // is taken modulo the range 20 - 10 and added to the minimum, so the time lies between 10 and
    // 19 ticks.
    const int32_t timeout = 10 + CGameEngine::GetRandomTable()[static_cast<size_t>(start + 1)] % 10;
    house->SetFireStatus(100);
    house->DoFireTick();
    EXPECT_EQ(world.engine.GetRandomIndex(), start + 1);
    EXPECT_EQ(house->GetBackDraftTimeout(), timeout);
    // The first tick only sets the time, and each later one takes 1 off. After timeout - 1 more
    // ticks the count stands at 1 and the neighbours are still untouched.
    for (int i = 0; i < timeout - 1; ++i)
        house->DoFireTick();
    EXPECT_EQ(house->GetBackDraftTimeout(), 1);
    EXPECT_EQ(near->GetFireStatus(), 0);
    // The count runs out here: the neighbours go from 0 to 5 % and the time returns to -1, which
    // means that none is running.
    house->DoFireTick();
    EXPECT_EQ(house->GetBackDraftTimeout(), -1);
    EXPECT_EQ(near->GetFireStatus(), 5);
    EXPECT_EQ(tree->GetFireStatus(), 5);
    EXPECT_EQ(far->GetFireStatus(), 0);
    // The burning house itself lies within the radius and was already at 100 %.
    EXPECT_EQ(house->GetFireStatus(), 100);
    // Neither the countdown nor the outbreak draws a number, and the outbreak does not time the
    // next backdraft in the same tick. The following tick does, with exactly one draw. An extra
    // draw would shift the game's shared sequence for whatever reads it next.
    EXPECT_EQ(world.engine.GetRandomIndex(), start + 1);
    house->DoFireTick();
    EXPECT_EQ(world.engine.GetRandomIndex(), start + 2);
}

TEST(HandleTick, BrokenBackdraftRangeDoesNotDivideByZero)
{
    ObjectTestWorld world;
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p) {
        world.hm().Fire().SetFireSetting(p, kTickMinBackdraft, 3);
        world.hm().Fire().SetFireSetting(p, kTickMaxBackdraft, 3);
    }
    CHandle* house = world.Create(GUID_HOUSE, kTickPlayer, 20, 20);
    house->SetFireStatus(100);
    house->DoFireTick();
    // With equal limits the range is 0 and cannot serve as a divisor, so the time is the minimum
    // itself: 3 * 10 = 30 ticks.
    EXPECT_EQ(house->GetBackDraftTimeout(), 30);
}

TEST(HandleTick, LinkedEffectTimesAndLostPartners)
{
    ObjectTestWorld world;
    CHandle* rider = world.Create(GUID_SOLDIER, kTickPlayer, 3, 3);
    CHandle* mount = world.Create(GUID_SOLDIER, kTickPlayer, 4, 3);
    // Effect number and remaining time. An entry at -1 is left alone, 150 goes to 50 and then to
    // -1 instead of -50, and 0 already turns to -1 in the first tick. Run-out entries stay in the
    // map.
    HandleProbe(*rider).m_LinkedEffects = {{1, -1}, {2, 150}, {3, 0}};
    rider->AddShowStatus(8);
    rider->SetLinkedHID(mount->GetHID());
    rider->SetStatus(STATUS_ISMOUNTED, true);
    rider->DoGameTick(100);
    EXPECT_EQ(HandleProbe(*rider).m_LinkedEffects, (std::map<int32_t, int32_t>{{1, -1}, {2, 50}, {3, -1}}));
    EXPECT_TRUE(rider->HasStatus(STATUS_ISMOUNTED));
    rider->DoGameTick(100);
    EXPECT_EQ(HandleProbe(*rider).m_LinkedEffects, (std::map<int32_t, int32_t>{{1, -1}, {2, -1}, {3, -1}}));
    // Bit 8 is still set although all three times have run out, because the entries themselves are
    // still there. It goes in the tick after the map has been emptied.
    EXPECT_EQ(rider->GetShowStatusWord() & 8u, 8u);

    // The kill list must be processed before the rider ticks, so that the linked HID no longer
    // leads to an object and the tick ends the mounted state.
    world.hm().KillHandle(mount->GetHID());
    world.hm().ProcessKillList();
    rider->DoGameTick(100);
    EXPECT_FALSE(rider->HasStatus(STATUS_ISMOUNTED));
    HandleProbe(*rider).m_LinkedEffects.clear();
    rider->DoGameTick(100);
    EXPECT_EQ(rider->GetShowStatusWord() & 8u, 0u);
}

} // namespace

namespace {
// A recording behaviour that, in the tick it is told, switches behaviours of its object.
class CSwitchingProperty : public CRecordingProperty {
public:
    using CRecordingProperty::CRecordingProperty;
    // The base class writes the tick to the journal before any switch is requested, so the
    // switcher's own tick entry comes first. The counter lets only the first tick make requests.
    void DoGameTick(int32_t ms) override
    {
        CRecordingProperty::DoGameTick(ms);
        if (m_Ticks++ != 0)
            return;
        for (const auto& [slot, on] : m_Switches)
            GetHandle()->RequestPropertyEnable(slot, on);
    }
    // Slot and wanted state, requested in this order. The same slot may occur twice, and both
    // switches are then carried out.
    std::vector<std::pair<int32_t, bool>> m_Switches;
    int32_t m_Ticks = 0;
};
} // namespace

// Behaviours switched on or off during the tick: the switch waits for the end of the loop, so
// the tick runs the list as it stood at its start, and a behaviour switched on joins the end of
// the list for the next tick.
TEST(HandleTick, BehavioursSwitchedDuringTheTickWaitForTheLoopsEnd)
{
    constexpr int32_t kA = 40, kB = 41, kC = 42;
    struct Case {
        const char* name;
        int32_t switcher;                                // kA or kB
        std::vector<std::pair<int32_t, bool>> switches;  // in the switcher's first tick
        std::vector<std::string> first;                  // journal of the first tick
        std::vector<std::string> second;                 // of the second tick
    };
    // Off and on again moves a behaviour to the end of the list. For B, which was last already,
    // nothing changes, but A ends up behind B, and the second tick runs 41 before 40.
    const Case cases[] = {
        {"A switches B off", kA, {{kB, false}}, {"40 tick", "41 tick", "41 off"}, {"40 tick"}},
        {"B switches A off", kB, {{kA, false}}, {"40 tick", "41 tick", "40 off"}, {"41 tick"}},
        {"A switches C on", kA, {{kC, true}}, {"40 tick", "41 tick", "42 on"}, {"40 tick", "41 tick", "42 tick"}},
        {"A switches itself off", kA, {{kA, false}}, {"40 tick", "41 tick", "40 off"}, {"41 tick"}},
        {"A switches B off and on", kA, {{kB, false}, {kB, true}},
         {"40 tick", "41 tick", "41 off", "41 on"}, {"40 tick", "41 tick"}},
        {"A switches A off and C on", kA, {{kA, false}, {kC, true}},
         {"40 tick", "41 tick", "40 off", "42 on"}, {"41 tick", "42 tick"}},
        {"B switches A off and on", kB, {{kA, false}, {kA, true}},
         {"40 tick", "41 tick", "40 off", "40 on"}, {"41 tick", "40 tick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        ASSERT_TRUE(world.ready);
        CHandle* h = world.Create(GUID_TREE, HANDLE_LIST_TREES, 5, 5);
        ASSERT_NE(h, nullptr);
        // All three start as disabled, and A and B are then requested in slot order, which gives
        // the order 40, 41 that the expected journals rely on. The switches must be filled in
        // before the property is moved into the object.
        for (int32_t slot : {kA, kB, kC}) {
            auto property = std::make_unique<CSwitchingProperty>(h, world.journal);
            if (slot == c.switcher)
                property->m_Switches = c.switches;
            property->StoreEnabled(false);
            h->SetProperty(slot, std::move(property));
            if (slot != kC)
                h->RequestPropertyEnable(slot, true);
        }
        // Outside a tick the requests have to be applied by hand. The "on" entries this writes are
        // gone again when the first run clears the journal.
        h->ApplyPropertyRequests();
        const auto run = [&] {
            world.journal.clear();
            h->DoGameTick(100);
            std::vector<std::string> seen;
            // The filter keeps entries of other objects and of the tree's other slots out of the
            // comparison.
            for (const JournalEntry& e : world.journal)
                if (e.hid == h->GetHID() && (e.property == kA || e.property == kB || e.property == kC))
                    seen.push_back(std::to_string(e.property) + " " + e.what);
            return seen;
        };
        EXPECT_EQ(run(), c.first);
        EXPECT_EQ(run(), c.second);
    }
}
