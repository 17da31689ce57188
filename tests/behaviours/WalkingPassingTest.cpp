// Walkers and the units in their way: friends standing on a walker's line are passed, members
// of one group pass through each other by the group's kind, and a target that a standing unit
// holds ends the walk with the fault reply instead of a success short of the target.
#include "WalkingTestWorld.h"

#include "objects/GroupCommandMsg.h"
#include "path/CollisionPairs.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"
#include "support/LogCapture.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

#include "objects/HandleManager.h"

#include <string>
#include <vector>

using namespace walk_test;
using namespace walking;

namespace {

constexpr int32_t kPassRoundLimit = 300;

// Standing friends on the walker's straight line: the search keeps off them, so a search
// towards a coarse point one of them holds would end at its edge again and again.
TEST(WalkingPassing, AWalkerGetsPastFriendsStandingOnItsLine)
{
    struct Case {
        const char* name;
        int32_t first, count;
    };
    const Case cases[] = {
        {"one friend on the next cell", 11, 1},
        {"a row of three", 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* walker = t.Soldier(10, 20);
        std::vector<CHandle*> friends;
        for (int32_t i = 0; i < c.count; ++i)
            friends.push_back(t.Soldier(c.first + i, 20));
        const Fixed tx = Cells(24.5), tz = Cells(20.5);
        ASSERT_TRUE(walker->IssueOrder(t.Order(CMessageBlock(PMSG_PTTOPT_FINDTO, {tx, tz, 0, NO_DIRECTION, -1, 0}))));
        int32_t rounds = 0;
        for (; rounds < kPassRoundLimit && t.Count(kArrived) == 0 && t.Count(kGaveUp) == 0; ++rounds)
            t.Round();
        EXPECT_EQ(t.Count(kArrived), 1) << "still walking after " << rounds << " rounds at ("
                                        << walker->GetPosX() / 4096.0 << ", " << walker->GetPosZ() / 4096.0 << ")";
        EXPECT_LE(PointDistance(CPoint2D(walker->GetPos()), CPoint2D(tx, tz)), Cells(0.5));
        for (CHandle* f : friends)
            EXPECT_GE(PointDistance(CPoint2D(walker->GetPos()), CPoint2D(f->GetPos())),
                      WrapAdd(walker->GetColRadius(), f->GetColRadius()))
                << "the walker ended clear of the friends";
    }
}

class WalkingGroupPassing : public ::testing::Test {
protected:
    ~WalkingGroupPassing() override { t.hm().GetGroupManager().Clear(); }
    CUnitGroup* Make(const std::vector<CHandle*>& units, int32_t type)
    {
        CGroupCommandMsg msg;
        msg.Create(static_cast<int32_t>(units.size()), Cells(40), Cells(40), -1, type, -200 * kDeg, -1, 0);
        for (auto it = units.rbegin(); it != units.rend(); ++it)
            msg.AddUnit((*it)->GetHID());
        return t.hm().GetGroupManager().CreateGroup(&t.hm(), *msg.GetBlock());
    }
    WalkingTestWorld t;
};

// Group order types: 1 line, 2 ring (fighting kinds 1..3), 4 move (kind 0).
TEST_F(WalkingGroupPassing, MembersPassEachOtherByTheGroupsKind)
{
    struct Case {
        const char* name;
        int32_t type;       // -1: no group
        int32_t apart;      // cells between the two units
        bool otherFighting;
        bool groupTest;
        int32_t answer;
    };
    const Case cases[] = {
        {"no group", -1, 1, false, true, 0},
        {"line, member not fighting", 1, 1, false, true, 1},
        {"line, member fighting", 1, 1, true, true, 0},
        {"ring, member not fighting", 2, 1, false, true, 1},
        {"line, without the group test", 1, 1, false, false, 0},
        {"move, next points apart", 4, 3, false, true, 1},
        {"move, next points on one spot", 4, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
        CHandle* me = t.Soldier(30, 8 + 6 * static_cast<int32_t>(&c - cases));
        CHandle* other = t.Soldier(30 + c.apart, 8 + 6 * static_cast<int32_t>(&c - cases));
        if (c.type >= 0) {
            CUnitGroup* group = Make({me, other}, c.type);
            ASSERT_NE(group, nullptr);
            ASSERT_TRUE(group->AllowsPassThrough());
            // The group's order has set the members walking; this rule reads where they stand.
            for (CHandle* u : {me, other})
                u->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
        }
        other->SetStatus(STATUS_FIGHTING, c.otherFighting);
        EXPECT_EQ(me->SendMessage(CMessageBlock(PMSG_PTTOPT_MAYPASSUNIT,
                                                {static_cast<int32_t>(other->GetHID()), c.groupTest ? 1 : 0})),
                  c.answer);
    }
}

// The walk's target lies on a unit that stands at the end of its own path: asked where its
// path ends, that unit answers with its own place, so the walker sees that it cannot get
// within its goal radius and gives up; a target clear of it is reached.
TEST(WalkingPassing, ATargetHeldByAStandingUnitEndsTheWalkAsAFault)
{
    struct Case {
        const char* name;
        double targetX;
        bool arrives;
    };
    const Case cases[] = {
        {"target on the standing unit", 20.5, false},
        {"target two cells short of it", 18.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* walker = t.Soldier(10, 20);
        CHandle* stander = t.world.Create(GUID_SOLDIER, 2, 20, 20);
        const CPoint2D standing(stander->GetPos());
        LogCapture log;
        t.hm().SetDebugMessages(true);
        const Fixed tx = Cells(c.targetX), tz = Cells(20.5);
        ASSERT_TRUE(walker->IssueOrder(
            t.Order(CMessageBlock(PMSG_PTTOPT_FINDTO, {tx, tz, Cells(0.25), NO_DIRECTION, -1, 0}))));
        int32_t rounds = 0;
        for (; rounds < kPassRoundLimit && t.Count(kArrived) == 0 && t.Count(kGaveUp) == 0; ++rounds)
            t.Round();
        EXPECT_EQ(t.Count(kArrived), c.arrives ? 1 : 0);
        EXPECT_EQ(t.Count(kGaveUp), c.arrives ? 0 : 1);
        EXPECT_EQ(log.All().find("MoveStand giving up") != std::string::npos, !c.arrives);
        if (c.arrives) {
            EXPECT_LE(PointDistance(CPoint2D(walker->GetPos()), CPoint2D(tx, tz)), Cells(0.25));
        }
        EXPECT_EQ(CPoint2D(stander->GetPos()), standing) << "the unit of another player was not pushed";
    }
}

// A walk in plain sight has no waypoint and a walker steps further in one tick than the band
// of the outer radii is wide: the pair with a unit standing on its line must still be found
// while they do not touch yet, so that the walker can stop short or plan round it.
TEST(WalkingPassing, AStandingUnitIsMetBeforeTheWalkerTouchesIt)
{
    struct Case {
        const char* name;
        double targetX;
    };
    const Case cases[] = {
        {"target on the standing unit", 20.5},
        {"target behind it", 24.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* walker = t.Soldier(10, 20);
        CHandle* stander = t.world.Create(GUID_SOLDIER, 2, 20, 20);
        ASSERT_TRUE(walker->IssueOrder(
            t.Order(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(c.targetX), Cells(20.5), Cells(0.25), NO_DIRECTION, -1, 0}))));
        const CCollisionPairs& pairs = *t.hm().GetCollisionPairs();
        const auto met = [&] {
            for (const auto* list : {&pairs.GetSoftList(), &pairs.GetHardList()})
                for (const CCollisionPair& p : *list)
                    if ((p.m_LowHID == walker->GetHID() || p.m_HighHID == walker->GetHID()) &&
                        (p.m_LowHID == stander->GetHID() || p.m_HighHID == stander->GetHID()))
                        return &p;
            return static_cast<const CCollisionPair*>(nullptr);
        };
        const CCollisionPair* first = nullptr;
        for (int32_t rounds = 0; rounds < kPassRoundLimit && !first && t.Count(kArrived) == 0 && t.Count(kGaveUp) == 0;
             ++rounds) {
            t.Round();
            first = met();
        }
        ASSERT_NE(first, nullptr) << "the walker never came near the standing unit";
        EXPECT_FALSE(first->m_IsHard) << "first met in full overlap";
        const Fixed touching = WrapAdd(walker->GetColRadius(), stander->GetColRadius());
        for (int32_t rounds = 0; rounds < kPassRoundLimit && t.Count(kArrived) == 0 && t.Count(kGaveUp) == 0; ++rounds) {
            EXPECT_GE(PointDistance(CPoint2D(walker->GetPos()), CPoint2D(stander->GetPos())), touching / 2)
                << "walked into the unit";
            t.Round();
        }
    }
}

// The console's collision switch off: the pairs are no longer looked for, and the walker goes
// its way without ever being paired with the unit on its line.
TEST(WalkingPassing, WithTheCollisionSwitchOffNoPairIsMade)
{
    WalkingTestWorld t;
    t.hm().GetConsoleSwitches().m_IsCollisionManager = false;
    CHandle* walker = t.Soldier(10, 20);
    t.world.Create(GUID_SOLDIER, 2, 20, 20);
    ASSERT_TRUE(walker->IssueOrder(
        t.Order(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(24.5), Cells(20.5), Cells(0.25), NO_DIRECTION, -1, 0}))));
    const CCollisionPairs& pairs = *t.hm().GetCollisionPairs();
    int32_t rounds = 0;
    for (; rounds < kPassRoundLimit && t.Count(kArrived) == 0 && t.Count(kGaveUp) == 0; ++rounds) {
        t.Round();
        ASSERT_TRUE(pairs.GetSoftList().empty() && pairs.GetHardList().empty()) << "round " << rounds;
    }
    EXPECT_GT(rounds, 10) << "the walk went past the unit";
    EXPECT_EQ(pairs.GetLastTestCount(), 0);
}

// The pair itself: a walker whose step of this tick ends on a unit standing still gets a soft
// pair with it although the two share no map cell yet; a walker that waits, or two walkers,
// get none from the step alone.
TEST(WalkingPassing, AStepEndingOnAStillUnitMakesASoftPair)
{
    struct Case {
        const char* name;
        double stepEnd;  // x of the walker's step end; the walker stands at 10.5, the other at 11.5
        uint32_t walkerStatus, otherStatus;
        bool paired;
    };
    const Case cases[] = {
        {"step ends half a cell from it", 11.0, STATUS_MOVE, 0, true},
        {"step ends on it", 11.5, STATUS_MOVE, 0, true},
        {"step ends short of both radii", 10.5, STATUS_MOVE, 0, false},
        {"the walker waits", 11.0, STATUS_MOVE | STATUS_WALK_WAITING, 0, false},
        {"the other walks too", 11.0, STATUS_MOVE, STATUS_MOVE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* walker = t.Soldier(10, 20);
        CHandle* other = t.world.Create(GUID_SOLDIER, 2, 11, 20);
        // Apart by at least both outer radii: nothing pairs them where they stand.
        ASSERT_GE(IntToFixed(1), WrapAdd(walker->GetColWarnRadius(), other->GetColWarnRadius()));
        walker->SetStatus(c.walkerStatus, true);
        other->SetStatus(c.otherStatus, true);
        BStarStep step;
        step.m_pos = CPoint2D(Cells(c.stepEnd), Cells(20.5));
        WalkingProbe(WalkingTestWorld::Walk(walker)).m_Trajectory.clear();
        WalkingProbe(WalkingTestWorld::Walk(walker)).m_Trajectory.push_back(step);
        CCollisionPairs pairs(t.hm().GetSectorGrid(), nullptr);
        pairs.Update();
        const CCollisionPair* record = pairs.Find(walker->GetHID(), other->GetHID());
        EXPECT_EQ(record != nullptr, c.paired);
        if (record) {
            EXPECT_FALSE(record->m_IsHard) << "they do not touch yet";
        }
    }
}

} // namespace
