// The idle animation: which one a unit shows for what it carries, the random start after a
// change, the change to another when one has played, busy units, short animations, the
// played-once animation and the saved members.
#include "behaviours/locomotion/PropertyStand.h"
#include "core/ValueArray.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "objects/ScriptedRenderHandle.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Answers one stand question of a gathering behaviour with base + index.
class CStandQuestionDouble : public CProperty {
public:
    // The question is the one message id answered; base is the answer for index 0.
    CStandQuestionDouble(CHandle* owner, int32_t question, int32_t base)
        : CProperty(owner), m_Question(question), m_Base(base)
    {
    }
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // A message without parameters counts as index 0 and another id gets -1; base 40 with
        // index 1 yields 41.
        return msg.Id() == m_Question ? m_Base + (msg.Count() > 0 ? msg.Param(0) : 0) : -1;
    }

private:
    int32_t m_Question;
    int32_t m_Base;
};

// Tests with several rows call MakeStander for each one. It puts a new worker in the same world
// and points unit at it, so status and load of the row before do not carry over. The log in calls
// is shared and therefore emptied at the end of MakeStander.
class Standing : public ::testing::Test {
protected:
    // A worker whose stand behaviour has the given list and whose animations all last labelMs.
    CPropertyStand& MakeStander(const char* list, int32_t labelMs = 1000)
    {
        unit = world.Create(GUID_WORKER, 1);
        // The scripted handle logs started animations in calls and gives labelMs as their length.
        unit->SetRenderHandle(std::make_unique<CScriptedRenderHandle>(unit, std::vector<int32_t>{1}, calls, labelMs));
        CValueArray values;
        auto entry = std::make_unique<CValueEntry>();
        entry->SetString(list);
        // Init takes the list from this entry, a string of animation numbers parted by spaces.
        values.SetAt(30001, std::move(entry));
        auto stand = std::make_unique<CPropertyStand>(unit);
        // The pointer is taken before the unit becomes the owner; the returned reference holds as
        // long as the unit keeps this behaviour in its slot.
        CPropertyStand* raw = stand.get();
        unit->SetProperty(PROPERTY_STAND, std::move(stand));
        raw->Init(&values, 1, true);
        calls.clear();
        return *raw;
    }

    ObjectTestWorld world;
    CHandle* unit = nullptr;
    std::vector<AnimationStart> calls;
};

TEST_F(Standing, TheStandAnimationFollowsWhatTheUnitCarries)
{
    struct Row {
        const char* name;
        // The row names the kind before the amount, while SetLoad takes the amount first; kind 1
        // is wood, 2 food, 3 gold and 4 water.
        int32_t kind, load;
        int32_t slot, question, base; // slot -1: no gathering behaviour answers
        int32_t index, expected;
    };
    // The own list 6 8 9 wraps by its length: index 4 gives 4 % 3 = 1, so 8. An amount of zero
    // counts as nothing carried, which is why the empty load of wood gets 8 and not 41 though the
    // wood cutter's double is in place.
    const Row rows[] = {
        {"nothing carried: the own list, wrapped", -1, 0, -1, 0, 0, 4, 8},
        {"wood with a wood cutter's behaviour", 1, 3, PROPERTY_LUMBERING, PMSG_LUMBERING_GET_STAND_ANIM, 40, 1, 41},
        {"wood without one", 1, 3, -1, 0, 0, 1, 8},
        {"an empty load of wood", 1, 0, PROPERTY_LUMBERING, PMSG_LUMBERING_GET_STAND_ANIM, 40, 1, 8},
        {"food with a farmer's behaviour", 2, 2, PROPERTY_HARVESTING, PMSG_HARVESTING_GET_STAND_ANIM, 50, 2, 52},
        {"food, no farmer: the hunter answers", 2, 2, PROPERTY_HUNTING, PMSG_HUNTING_GETSTANDANIM, 60, 0, 60},
        {"gold with a miner's behaviour", 3, 5, PROPERTY_GOLD_MINING, PMSG_MINING_GET_STAND_ANIM, 70, 2, 72},
        {"water: the own list", 4, 5, -1, 0, 0, 2, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CPropertyStand& stand = MakeStander("6 8 9");
        unit->SetLoad(r.load, r.kind);
        // The worker's own gathering behaviours make way for the row's.
        for (int32_t slot : {PROPERTY_LUMBERING, PROPERTY_HARVESTING, PROPERTY_HUNTING, PROPERTY_GOLD_MINING})
            unit->SetProperty(slot, nullptr);
        if (r.slot >= 0)
            unit->SetProperty(r.slot, std::make_unique<CStandQuestionDouble>(unit, r.question, r.base));
        EXPECT_EQ(stand.GetStandAnim(r.index), r.expected);
        EXPECT_EQ(unit->SendMessage(CMessageBlock(PMSG_STAND_GET_ANIM, {r.index})), r.expected);
    }
}

TEST_F(Standing, AChangedUnitStartsAtARandomTimeAndChangesWhenItsAnimationHasPlayed)
{
    struct Row {
        const char* name;
        const char* list;
        bool changes;
    };
    for (const Row& r : {Row{"three animations", "6 8 9", true}, Row{"a single one", "6", false}}) {
        SCOPED_TRACE(r.name);
        CPropertyStand& stand = MakeStander(r.list);
        ASSERT_TRUE(HandleProbe(*unit).m_Changed) << "a new unit counts as changed";
        // Index 2 would pick 9, but a changed unit begins with 6 whatever index is asked.
        stand.ShowStandAnim(2, false, false, 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].animation, 6) << "a change starts with the first of the list";
        const int32_t start = calls[0].startTime;
        EXPECT_GE(start, 0);
        EXPECT_LT(start, 1000 - 200);
        EXPECT_FALSE(HandleProbe(*unit).m_Changed);
        if (!r.changes) {
            EXPECT_EQ(stand.GetIterator(), 0);
            continue;
        }
        // The iterator holds the milliseconds left: a start at 300 leaves 700.
        EXPECT_EQ(stand.GetIterator(), 1000 - start) << "the rest of the animation";
        // Nothing changed: showing again does nothing.
        stand.ShowStandAnim(1, false, false, 0);
        EXPECT_EQ(calls.size(), 1u);
        int32_t ticks = 0;
        // The loop waits for the iterator to be refilled to 1000, and the limit of 20 ends it if
        // that does not happen. With a start at 250, the 750 ms left take (750 + 99) / 100 = 8
        // ticks.
        for (; ticks < 20 && stand.GetIterator() != 1000; ++ticks)
            stand.DoGameTick(100);
        EXPECT_EQ(ticks, (1000 - start + 99) / 100) << "a new one once this one has played";
        EXPECT_EQ(stand.GetIterator(), 1000) << "the next one plays from its start";
    }
}

TEST_F(Standing, AnimationsOf200MsOrLessStartAtTheirBeginning)
{
    // A random start keeps 200 ms from the end; shorter animations have no room for one (the
    // draw would divide by zero or by a negative number).
    for (int32_t label : {200, 150, 201}) {
        // At 201 the draw has the single value 0, so the expected start is still certain.
        SCOPED_TRACE(label);
        CPropertyStand& stand = MakeStander("6 8", label);
        stand.ShowStandAnim(0, false, false, 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].startTime, 0);
        EXPECT_EQ(stand.GetIterator(), label);
    }
}

TEST_F(Standing, ABusyUnitKeepsItsAnimationUnlessTheStandIsRestarted)
{
    struct Row {
        const char* name;
        uint32_t status;
        int32_t restart;
        size_t starts;
    };
    // A restart gets past fighting but not past death. A walker waiting for another counts as
    // standing, though its move bit is set.
    const Row rows[] = {
        {"fighting", STATUS_FIGHTING, 0, 0},
        {"fighting, restarted", STATUS_FIGHTING, 1, 1},
        {"waiting for another walker", STATUS_MOVE | STATUS_WALK_WAITING, 0, 1},
        {"dead", STATUS_DIED, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MakeStander("6 8 9");
        unit->SetStatus(r.status, true);
        unit->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {r.restart}));
        EXPECT_EQ(calls.size(), r.starts);
    }
}

TEST_F(Standing, APlayedAnimationHoldsTheUnitUntilItsEnd)
{
    CPropertyStand& stand = MakeStander("6 8 9", 500);
    unit->SendMessage(CMessageBlock(CPropertyStand::kPlayAnimMsg, {12}));
    EXPECT_TRUE(unit->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_EQ(HandleProbe(*unit).m_newAnimNr, 12);
    // Four ticks make 400 of the 500 ms, so the unit must still be held; the release may then come
    // with the fifth to the seventh tick.
    for (int32_t i = 0; i < 4; ++i)
        stand.DoGameTick(100);
    EXPECT_TRUE(unit->HasStatus(STATUS_DONTCHANGEANIM));
    int32_t ticks = 4;
    for (; ticks < 10 && unit->HasStatus(STATUS_DONTCHANGEANIM); ++ticks)
        stand.DoGameTick(100);
    EXPECT_FALSE(unit->HasStatus(STATUS_DONTCHANGEANIM));
    // The timer runs out once more than its 500 ms have passed, counting the pass that took it up.
    EXPECT_LE(ticks, 7);
}

TEST_F(Standing, TheOnWaterBitIsSetAndCleared)
{
    MakeStander("6");
    unit->SendMessage(CMessageBlock(PMSG_STAND_SETONWATER, {}));
    EXPECT_TRUE(unit->CheckMatchBits(CPropertyStand::kOnWaterCode));
    unit->SendMessage(CMessageBlock(PMSG_STAND_UNSETONWATER, {}));
    EXPECT_FALSE(unit->CheckMatchBits(CPropertyStand::kOnWaterCode));
}

TEST_F(Standing, TheSavedMembersComeBackInTheirOrder)
{
    CPropertyStand& stand = MakeStander("6 8 9");
    unit->SetLoad(4, 1);
    stand.ShowStandAnim(0, false, false, 0);
    const std::string text = SaveObject(stand);
    size_t at = 0;
    for (const char* name : {"m_StandAnim", "m_LastLoadType", "m_LastLoad", "m_WasMounted", "m_Iterator"}) {
        const size_t next = text.find(name, at);
        ASSERT_NE(next, std::string::npos) << name << " in\n" << text;
        at = next;
    }
    CPropertyStand loaded(unit);
    ASSERT_TRUE(LoadObject(text, loaded));
    // Equal text on a second save also covers the members that are not compared one by one.
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(loaded.GetIterator(), stand.GetIterator());
    // The loaded behaviour never ran Init, so its three animations come from the text alone.
    EXPECT_EQ(loaded.GetAnimList().GetCount(), 3);
}

} // namespace
