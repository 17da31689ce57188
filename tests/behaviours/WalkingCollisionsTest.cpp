// Walkers that meet: two units on one spot part, a friend steps aside when asked, a quarry
// walled in counts as surrounded, and a trajectory found at crawl speed is thinned out for a
// faster unit.
#include "WalkingTestWorld.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

using namespace walk_test;
using namespace walking;

namespace {

// The rounds run to this fixed count with no early exit, so a unit that has to stay gets just as
// long to move wrongly as the other gets to settle.
constexpr int32_t kSettleTicks = 60;

TEST(WalkingCollisions, TwoUnitsOnOneSpotPartAndOnlyTheSmallerHidMoves)
{
    WalkingTestWorld t;
    // Both soldiers are created in the same cell, so they overlap fully before the first round.
    CHandle* first = t.Soldier(20, 20);
    CHandle* second = t.Soldier(20, 20);
    // Creation order should give the first soldier the smaller HID. The expectations below depend
    // on that order, so the test stops here if it does not hold.
    ASSERT_LT(first->GetHID(), second->GetHID());
    const CPoint2D spot(second->GetPos());
    for (int32_t i = 0; i < kSettleTicks; ++i)
        t.Round();
    // Touching is enough: a distance equal to the sum of both collision radii counts as parted.
    EXPECT_GE(first->GetDistanceToPos(CPoint2D(second->GetPos())), WrapAdd(first->GetColRadius(), second->GetColRadius()))
        << "the standing collision is settled";
    EXPECT_EQ(CPoint2D(second->GetPos()), spot) << "the unit that has the right of way stays";
    EXPECT_FALSE(first->HasStatus(STATUS_MOVE)) << "the other stands again once it is out";
}

TEST(WalkingCollisions, AFriendStepsAsideAnEnemyOrAPinnedUnitDoesNot)
{
    struct Case {
        const char* name;
        // List 1 makes the asker a friend of the standing soldier, list 2 a unit of another
        // player.
        int32_t askerList;
        bool canMove;
        int32_t answer;
    };
    const Case cases[] = {
        {"friend", 1, true, 1},
        {"another player", 2, true, 0},
        {"unit that may not move", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* standing = t.Soldier(30, 30);
        CHandle* asker = t.world.Create(GUID_SOLDIER, c.askerList, 29, 30);
        // This must be set before the message goes out, because the standing unit decides while it
        // handles the message and its answer is the return value.
        WalkingProbe(t.Walk(standing)).m_CanMove = c.canMove;
        const CPoint2D before(standing->GetPos());
        EXPECT_EQ(standing->SendMessage(CMessageBlock(PMSG_PTTOPT_MAKEWAY, {static_cast<int32_t>(asker->GetHID())})),
                  c.answer);
        // The rounds also run after a refusal, so a unit that answers 0 and walks off all the same
        // is caught.
        for (int32_t i = 0; i < kSettleTicks; ++i)
            t.Round();
        const Fixed moved = PointDistance(before, CPoint2D(standing->GetPos()));
        if (c.answer == 1) {
            // The band fits a step into a neighbouring cell, straight (1.0 cells) or diagonal
            // (about 1.41), but not a walk of two cells.
            EXPECT_GE(moved, Cells(0.9)) << "one cell aside";
            EXPECT_LE(moved, Cells(1.5));
        } else {
            EXPECT_EQ(moved, 0);
        }
    }
}

TEST(WalkingCollisions, AQuarryWalledInIsSurroundedOneInTheOpenIsNot)
{
    struct Case {
        const char* name;
        bool walled;
        int32_t answer;
    };
    const Case cases[] = {{"open ground", false, 0}, {"walled in", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        if (c.walled) {
            // Every cell around the quarry's own.
            t.BlockRect(39, 39, 41, 39);
            // Together with the row above and the two single cells below, this closes all eight
            // neighbours (3 + 3 + 2), while the quarry's own cell stays free.
            t.BlockRect(39, 41, 41, 41);
            t.Block(39, 40);
            t.Block(41, 40);
        }
        CHandle* quarry = t.Soldier(40, 40);
        // The attacker stands 20 cells off on both axes, so it takes up no place beside the quarry
        // itself.
        CHandle* attacker = t.Soldier(20, 20);
        EXPECT_EQ(quarry->SendMessage(CMessageBlock(PMSG_PTTOPT_ISSURROUNDED, {static_cast<int32_t>(attacker->GetHID())})),
                  c.answer);
    }
    // This world has no walls. The same open ground gave 0 for a living attacker, so the 1
    // expected here can only come from the HID that belongs to no unit.
    WalkingTestWorld t;
    CHandle* quarry = t.Soldier(40, 40);
    EXPECT_EQ(quarry->SendMessage(CMessageBlock(PMSG_PTTOPT_ISSURROUNDED, {0x7FFF0001})), 1)
        << "an attacker that is gone finds no place";
}

TEST(WalkingTrajectory, ACrawlSpeedPathKeepsEveryNthStepAndTheLast)
{
    struct Case {
        Fixed cruising;
        // The first kept step is 1, not 0. Later ones follow at the stride, and the last step is
        // added when the stride jumps over it: stride 2 gives 1, 3, 5 and then 6.
        std::vector<int32_t> kept;  // x of the kept steps
        // The speed after thinning is the stride times the crawl speed, not the cruising speed.
        // The rows fit a crawl speed of 10: cruising at 25 gives stride 2 and therefore 20, while
        // 30 and 60 divide evenly.
        Fixed speed;
    };
    const Case cases[] = {
        {25, {1, 3, 5, 6}, 20},
        {30, {1, 4, 6}, 30},
        {60, {1, 6}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cruising);
        WalkingTestWorld t;
        CPropPtToPtWalking& w = t.Walk(t.Soldier(5, 5));
        WalkingProbe(w).m_SpeedInfo.m_CruisingSpeed = c.cruising;
        // Thinning takes the current speed as the one the path was found at, so it has to start at
        // the floor for the strides above to come out.
        WalkingProbe(w).m_SpeedInfo.m_CurSpeed = CSpeedInfo::SPEED_FLOOR;
        WalkingProbe(w).m_Trajectory.clear();
        // Each step's x equals its index, so the numbers read back below name the steps that
        // survived.
        for (int32_t x = 0; x < 7; ++x) {
            BStarStep s;
            s.m_pos = CPoint2D(IntToFixed(x), 0);
            WalkingProbe(w).m_Trajectory.push_back(s);
        }
        w.ThinTrajectory();
        std::vector<int32_t> kept;
        for (const BStarStep& s : WalkingProbe(w).m_Trajectory)
            kept.push_back(FixedToInt(s.m_pos.m_x));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CurSpeed, c.speed);
    }
}

} // namespace

namespace {

// Whether two soldiers will meet at their next points: the first pending step of each, or
// where a unit stands; a unit still searching its path has none yet.
TEST(WalkingCollisions, TwoUnitsWillCollideWhenTheirNextPointsOverlap)
{
    struct Case {
        const char* name;
        double walkerStep;      // x of the walker's next step (z 20.5); < 0: none
        double otherStep;       // x of the other's next step; < 0: none
        bool walkerSearching;
        // When set, the other unit is judged by where it stands, even if it has a pending step.
        bool ignoreOtherPath;
        bool collide;
    };
    // The walker stands at (20.5, 20.5), the other at (23.5, 20.5).
    const Case cases[] = {
        {"both standing apart", -1, -1, false, false, false},
        {"the walker's step ends on the other", 23.4, -1, false, false, true},
        {"the walker's step leads away", 19.5, -1, false, false, false},
        {"the walker still searches its path", 23.4, -1, true, false, false},
        {"the other's step comes onto the walker", -1, 20.6, false, false, true},
        {"that step ignored: the other where it stands", -1, 20.6, false, true, false},
        {"both step to the same point", 22.0, 22.0, false, false, true},
        {"both step, apart", 19.5, 24.5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* walker = t.Soldier(20, 20);
        CHandle* other = t.world.Create(GUID_SOLDIER, 2, 23, 20);
        // With a radius of zero the rows that expect no collision would pass without testing
        // anything.
        ASSERT_GT(walker->GetColRadius(), 0);
        const auto step = [](double x) {
            BStarStep s;
            s.m_pos = CPoint2D(Cells(x), Cells(20.5));
            return s;
        };
        // A negative value leaves the trajectory alone, so the unit is judged by its standing
        // place.
        if (c.walkerStep >= 0)
            WalkingProbe(t.Walk(walker)).m_Trajectory = {step(c.walkerStep)};
        if (c.otherStep >= 0)
            WalkingProbe(t.Walk(other)).m_Trajectory = {step(c.otherStep)};
        // The searching row keeps its step to 23.4, only 0.1 cells from the other unit. It still
        // expects no collision, because during the search the walker counts as standing at 20.5,
        // three cells away.
        WalkingProbe(t.Walk(walker)).m_IsFollowingBStar = c.walkerSearching;
        EXPECT_EQ(walker->WillCollide(*other, c.ignoreOtherPath), c.collide);
    }
}

} // namespace
