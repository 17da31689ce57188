/*
 * Checks the values of an object: how base, modifiers and upgrades make up a maximum, and how the
 * current amount follows from it. The current part is kept as a fraction of the maximum, with
 * 100000 for full, so a change of the maximum moves the amount along with it. Further tests cover
 * bases taken from the configuration, rates that change the fraction on each tick, the saved text
 * and the debug output. Some build a values object without a handle; the upgrade examples need
 * one, because upgrade sums are stored by list, type and value.
 */
#include "ObjectTestWorld.h"
#include "objects/HandleValues.h"
#include "objects/PlayerUpgrades.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// A modifier added under a key that is in use replaces the earlier one.
constexpr int32_t kKey = 7;
// Modifiers under this key are appended and never replace each other. Removing it takes away only
// the first of them.
constexpr int32_t kAppendKey = -1;

struct ValueCase {
    const char* name;
    int32_t upgradeSum;
    std::function<void(CHandleValues&)> apply;
    int32_t max;
    int32_t current;
    // This is the limited reading, which does not go below 0, while the raw one beside it shows
    // what is really stored.
    int32_t fraction;
    int32_t rawFraction;
};
} // namespace

// The examples of the object values, each on the speed value (a percent-type value) unless it
// names another, on an object of player 2 whose upgrade sum the case sets.
TEST(ObjectValues, Examples)
{
    const int32_t id = VALUE_SPEED;
    const ValueCase cases[] = {
        {"base, percent modifier and upgrade", 25,
         [&](CHandleValues& v) {
             // Key 0 sets the base, and the flag marks a percentage. Percentages and upgrades are
             // both taken from the base and then added: 200 + 20 + 50 = 270, not 200 * 1.1 * 1.25
             // = 275. Half of that is 135.
             v.AddModifier(id, 200, false, 0);
             v.AddModifier(id, 10, true, kKey);
             v.SetFraction(id, 50000);
         },
         270, 135, 50000, 50000},
        {"removing the modifier keeps the fraction", 25,
         [&](CHandleValues& v) {
             v.AddModifier(id, 200, false, 0);
             v.AddModifier(id, 10, true, kKey);
             v.SetFraction(id, 50000);
             // The maximum falls to 200 + 50 = 250 and the stored half now gives 125. The amount
             // changes although nobody set it.
             v.RemoveModifier(id, kKey);
         },
         250, 125, 50000, 50000},
        {"percent above 100 is clamped", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 100, false, 0);
             // Only 100 of the 150 percent count, so the maximum is 100 + 100.
             v.AddModifier(id, 150, true, kKey);
             v.Fill(id);
         },
         200, 200, 100000, 100000},
        {"absolute under a percent key turns absolute", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 100, false, 0);
             v.AddModifier(id, 50, true, kKey);
             // The same key drops the 50 percent completely, so the result is 100 + 30 = 130 and
             // not 180.
             v.AddModifier(id, 30, false, kKey);
             v.Fill(id);
         },
         130, 130, 100000, 100000},
        {"two appended modifiers, removing the key removes the first", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 100, false, 0);
             v.AddModifier(id, 10, false, kAppendKey);
             v.AddModifier(id, 20, false, kAppendKey);
             v.RemoveModifier(id, kAppendKey);
             v.Fill(id);
         },
         120, 120, 100000, 100000},
        {"maximum 0 keeps the fraction on AddCurrent", 0,
         [&](CHandleValues& v) {
             v.SetFraction(id, 40000);
             // An amount has no meaning as a share of a maximum of 0, so adding leaves the
             // fraction alone, whereas setting an amount in the next case resets it to 0.
             v.AddCurrent(id, 5);
         },
         0, 0, 40000, 40000},
        {"maximum 0 clears the fraction on SetCurrent", 0,
         [&](CHandleValues& v) {
             v.SetFraction(id, 40000);
             v.SetCurrent(id, 5);
         },
         0, 0, 0, 0},
        {"maximum 3, half rounds up", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 3, false, 0);
             // 3 * 50000 / 100000 is 1.5 and is rounded to 2. With 16666 in the next case it is
             // 0.49998 and becomes 0.
             v.SetFraction(id, 50000);
         },
         3, 2, 50000, 50000},
        {"maximum 3, a sixth rounds down", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 3, false, 0);
             v.SetFraction(id, 16666);
         },
         3, 0, 16666, 16666},
        {"a large loss leaves the fraction below 0", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 100, false, 0);
             v.SetCurrent(id, 50);
             // A loss of 1000 at a maximum of 100 is ten times full: 50000 - 1000000 = -950000.
             // The stored fraction is not cut off at 0, only the readings are.
             v.AddCurrent(id, -1000);
         },
         100, 0, 0, -950000},
        {"without a current part the maximum is the current amount", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 80, false, 0);
             v.SetFraction(id, 10);
             // Without a current part GetCurrent returns the maximum. The stored fraction of 10 is
             // ignored but not lost.
             v.SetHasCur(id, false);
         },
         80, 80, 10, 10},
        // Beyond 21474 the 32-bit products overflowed; the results below are the exact ones.
        {"large maximum, full", 0,
         [&](CHandleValues& v) {
             // The product 30000 * 100000 is 3000000000, while a signed 32-bit number ends at
             // 2147483647, so the calculation needs a wider type.
             v.AddModifier(id, 30000, false, 0);
             v.Fill(id);
         },
         30000, 30000, 100000, 100000},
        {"large amount set", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 50000, false, 0);
             v.SetCurrent(id, 40000);
         },
         50000, 40000, 80000, 80000},
        {"large amount added", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 50000, false, 0);
             v.AddCurrent(id, 25000);
         },
         50000, 25000, 50000, 50000},
        {"large scaled amount", 0,
         [&](CHandleValues& v) {
             v.AddModifier(id, 40000, false, 0);
             // The second number is the scale of the first: 30000000 / 1000 = 30000, which is
             // 75000 of a maximum of 40000.
             v.AddScaled(id, 30000 * 1000, 1000);
         },
         40000, 30000, 75000, 75000},
        {"large percent of a large base with an upgrade", 50,
         [&](CHandleValues& v) {
             v.AddModifier(id, 100000, false, 0);
             // 100 percent and the upgrade of 50 percent both refer to the base: 100000 + 100000 +
             // 50000.
             v.AddModifier(id, 100, true, kKey);
             v.Fill(id);
         },
         250000, 250000, 100000, 100000},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        ASSERT_TRUE(world.ready);
        CHandle* handle = world.Create(GUID_SOLDIER, 2);
        ASSERT_NE(handle, nullptr);
        world.hm().GetUpgrades().SetUpgradeSum(handle->GetHandleList(), handle->GetTypeGUID(), id, c.upgradeSum);
        // A separate object that starts without modifiers. The handle only supplies the list and
        // type for the upgrade; its own values already hold the configured bases and would disturb
        // the sums.
        CHandleValues values(handle);
        c.apply(values);
        EXPECT_EQ(values.GetMax(id), c.max);
        EXPECT_EQ(values.GetCurrent(id), c.current);
        EXPECT_EQ(values.GetFraction(id), c.fraction);
        EXPECT_EQ(values.GetRawFraction(id), c.rawFraction);
    }
}

TEST(ObjectValues, ArmourUpgradesAreAbsoluteAndIdsOutsideTheRangeDoNothing)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(handle, nullptr);
    world.hm().GetUpgrades().SetUpgradeSum(1, GUID_SOLDIER, VALUE_ARMOUR, 3);
    CHandleValues values(handle);
    // The upgrade of 3 is added as points, 5 + 3 = 8. Taken as a percentage it would not show at
    // all.
    values.AddModifier(VALUE_ARMOUR, 5, false, 0);
    EXPECT_EQ(values.GetMax(VALUE_ARMOUR), 8);

    // The ids just below and above the range. Every writing call must be ignored and every query
    // answer 0 or false, without touching the neighbouring values.
    for (int32_t id : {VALUE_FIRST - 1, VALUE_LAST + 1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(values.AddModifier(id, 50, false, kKey), 0);
        values.SetCurrent(id, 5);
        values.Fill(id);
        values.SetUsed(id, true);
        EXPECT_EQ(values.GetMax(id), 0);
        EXPECT_EQ(values.GetCurrent(id), 0);
        EXPECT_FALSE(values.IsFull(id));
        EXPECT_FALSE(values.HasValue(id));
        EXPECT_FALSE(values.HasCur(id));
    }
}

TEST(ObjectValues, NewObjectsTakeTheirBasesFromTheConfiguration)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(soldier, nullptr);
    CHandleValues& v = soldier->GetValues();
    EXPECT_EQ(v.GetBase(VALUE_HITPOINTS), 120);
    EXPECT_TRUE(v.IsFull(VALUE_HITPOINTS));
    EXPECT_EQ(v.GetCurrent(VALUE_HITPOINTS), 120);
    // Build time keeps a current part and starts empty; speed has none and reads its maximum.
    EXPECT_EQ(v.GetCurrent(VALUE_BUILDTIME), 0);
    EXPECT_EQ(v.GetCurrent(VALUE_SPEED), 160);
    EXPECT_FALSE(v.HasValue(VALUE_SIGHT));

    // Extra energy regenerates a tenth of a unit per tick.
    v.AddModifier(VALUE_EXTRAENERGY, 10, false, 0);
    // A tenth of a unit at a maximum of 10 is 1000 in the fraction, so 20 ticks reach 20000, which
    // reads as 2. Single ticks do not show in the rounded amount, but they are not lost.
    v.SetCurrent(VALUE_EXTRAENERGY, 0);
    for (int tick = 0; tick < 20; ++tick)
        soldier->DoGameTick(100);
    EXPECT_EQ(v.GetCurrent(VALUE_EXTRAENERGY), 2);
}

TEST(ObjectValues, SaveAndLoadKeepEveryPart)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_HOUSE, 0);
    ASSERT_NE(handle, nullptr);
    CHandleValues& v = handle->GetValues();
    // A negative percentage is allowed: 20 percent of the house's 800 takes off 160, and the
    // absolute 15 comes on top.
    v.AddModifier(VALUE_HITPOINTS, -20, true, kKey);
    v.AddModifier(VALUE_HITPOINTS, 15, false, kAppendKey);
    v.SetCurrent(VALUE_HITPOINTS, 333);
    v.SetCurAdd(VALUE_MORALE, -3);
    v.SetUsed(VALUE_SIGHT, true);
    const std::string text = SaveObject(v);
    CHandleValues loaded(handle);
    ASSERT_TRUE(LoadObject(text, loaded));
    // Saving the loaded object again must give the same text, which also covers parts that the
    // getters below do not ask for, such as the rate and the used mark.
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(loaded.GetCurrent(VALUE_HITPOINTS), v.GetCurrent(VALUE_HITPOINTS));
    EXPECT_EQ(loaded.GetMax(VALUE_HITPOINTS), 800 - 160 + 15);
}

// Each value's modifiers are saved as a list of their own in the order they came, whichever
// values got modifiers in between and whatever was removed; they load back value by value.
TEST(ObjectValues, ModifiersAreSavedValueByValueInTheOrderTheyCame)
{
    CHandleValues v;
    v.AddModifier(VALUE_ARMOUR, 5, false, 1);
    v.AddModifier(VALUE_BUILDTIME, 10, true, 2);
    v.AddModifier(VALUE_SPEED, 20, true, 3);
    v.AddModifier(VALUE_BUILDTIME, 30, true, 4);
    v.AddModifier(VALUE_BUILDTIME, 40, false, 5);
    v.RemoveModifier(VALUE_BUILDTIME, 4);
    // Key 3 is in use already, so its 20 percent become 50 in place and the list for speed still
    // has one entry.
    v.AddModifier(VALUE_SPEED, 50, true, 3);
    // A percentage is saved as the factor and an absolute amount as the value, with 0 in the other
    // field.
    const auto item = [](int32_t id, int32_t factor, int32_t value) {
        return "<ID>" + std::to_string(id) + "</><Factor>" + std::to_string(factor) + "</><Value>" +
               std::to_string(value) + "</>";
    };
    // All 26 values are written, those without modifiers as empty lists, so that the position
    // alone tells which value a list belongs to. The position is the value's id minus VALUE_FIRST.
    std::string lists = "<m_MaxList><fixedsize>26</>";
    for (int32_t i = 0; i < VALUE_COUNT; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "i%04d", i);
        std::string body = "<listsize>0</>";
        if (i == VALUE_BUILDTIME - VALUE_FIRST)
            body = "<listsize>2</><i0000>" + item(2, 10, 0) + "</><i0001>" + item(5, 0, 40) + "</>";
        else if (i == VALUE_SPEED - VALUE_FIRST)
            body = "<listsize>1</><i0000>" + item(3, 50, 0) + "</>";
        else if (i == VALUE_ARMOUR - VALUE_FIRST)
            body = "<listsize>1</><i0000>" + item(1, 0, 5) + "</>";
        lists += std::string("<") + name + ">" + body + "</>";
    }
    lists += "</>";
    const std::string text = SaveObject(v);
    // The lists are only one part of the saved text, so it is searched for them and not compared
    // as a whole.
    EXPECT_NE(text.find(lists), std::string::npos) << text;
    CHandleValues loaded;
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(loaded.GetModifier(VALUE_BUILDTIME, 5), 40);
    EXPECT_EQ(loaded.GetModifier(VALUE_ARMOUR, 1), 5);
    // The removed key 4 must not come back on loading; an unknown key reads as 0.
    EXPECT_EQ(loaded.GetModifier(VALUE_BUILDTIME, 4), 0);
}

// The rates read from a savegame run on the next tick as they ran before it was saved.
TEST(ObjectValues, LoadedRatesRunOnTheNextTick)
{
    CHandleValues v;
    v.AddModifier(VALUE_MORALE, 1000, false, 0);
    v.SetFraction(VALUE_MORALE, 50000);
    v.SetCurAdd(VALUE_MORALE, -3);
    CHandleValues loaded;
    ASSERT_TRUE(LoadObject(SaveObject(v), loaded));
    loaded.ApplyCurAdd(100);
    // A rate of -3 is -0.3 units per tick, and at a maximum of 1000 that is 30 in the fraction.
    EXPECT_EQ(loaded.GetRawFraction(VALUE_MORALE), 50000 - 30);
}

TEST(ObjectValues, DebugDumpNamesEveryValue)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(handle, nullptr);
    // The capture starts after the world is built, so that only the lines of the dump are counted,
    // one for each value.
    LogCapture log;
    handle->GetValues().DumpDebug();
    const auto lines = log.Texts(LOG_INFO);
    ASSERT_EQ(lines.size(), static_cast<size_t>(VALUE_COUNT));
    EXPECT_EQ(lines[1], "           Hitpoints(14): 120 von 120 + 0\n");
}

// Each tick adds every value's rate (tenths per tick) to that value alone, wherever in the list
// it stands and however many run at once.
TEST(ObjectValues, EveryRateChangesItsOwnValueEachTick)
{
    struct Case {
        const char* name;
        std::vector<int32_t> ids;  // these run at 7 tenths a tick, the last value (if named) at -3
    };
    const Case cases[] = {
        {"none", {}},
        {"the first value", {VALUE_FIRST}},
        {"across the fourth and fifth", {VALUE_FIRST + 3, VALUE_FIRST + 4}},
        {"the last two", {VALUE_LAST - 1, VALUE_LAST}},
        {"scattered", {VALUE_FIRST + 1, VALUE_FIRST + 9, VALUE_FIRST + 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandleValues v;
        // Every value gets the same large maximum and starts at half, which leaves room in both
        // directions. A rate that landed on the wrong value would show in the raw fraction.
        for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id) {
            v.AddModifier(id, 1000, false, 0);
            v.SetFraction(id, 50000);
        }
        // A rate switched on and off again runs no more.
        v.SetCurAdd(VALUE_FIRST + 2, 7);
        v.SetCurAdd(VALUE_FIRST + 2, 0);
        for (int32_t id : c.ids)
            v.SetCurAdd(id, id == VALUE_LAST ? -3 : 7);
        v.ApplyCurAdd(100);
        v.ApplyCurAdd(100);
        for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id) {
            const bool runs = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            // Two ticks of rate / 10 units of a maximum of 1000: 2 * rate * 10 in fractions.
            const int32_t expected = 50000 + (runs ? 2 * 10 * (id == VALUE_LAST ? -3 : 7) : 0);
            EXPECT_EQ(v.GetRawFraction(id), expected) << "value " << id;
        }
    }
}
