// Rules of the walking behaviour one at a time: facing, tolerance, goal radius, the step
// window, the position between ticks, path orders, the final turn, projection around
// obstacles, settings and the small messages.
#include "WalkingTestWorld.h"

#include "objects/HandleValues.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

using namespace walk_test;
using namespace walking;

namespace {
// Sets the position and heading alone; the step's status and speed keep whatever a default
// BStarStep holds, so tests that need those values must set them themselves.
BStarStep Step(Fixed x, Fixed z, Fixed dir)
{
    BStarStep s;
    s.m_pos = CPoint2D(x, z);
    s.m_dir = dir;
    return s;
}
} // namespace

// The facing test measures the short way round the circle and counts the tolerance's edge as
// inside. Target 178 and direction -178 are 4 degrees apart, not 356, so a tolerance of 5 accepts
// them; 95 degrees against 90 passes, and one raw unit more fails.
TEST(WalkingFacing, ToleranceAndWrapAround)
{
    WalkingTestWorld t;
    CPropPtToPtWalking& w = t.Walk(t.Soldier(5, 5));
    struct Case {
        const char* name;
        Fixed target;
        int32_t tolerance;
        Fixed direction;
        bool facing;
    };
    // The last two rows use the largest possible difference, 180 degrees: a tolerance of 179
    // refuses it and 180 accepts it, which is why 180 must stay a valid argument.
    const Case cases[] = {
        {"exact", 90 * kDeg, 0, 90 * kDeg, true},
        {"inside the tolerance", 90 * kDeg, 5, 95 * kDeg, true},
        {"just outside", 90 * kDeg, 5, 95 * kDeg + 1, false},
        {"across the wrap at 180", 178 * kDeg, 5, -178 * kDeg, true},
        {"opposite", 0, 179, -180 * kDeg, false},
        {"tolerance 180 accepts anything", 0, 180, -180 * kDeg, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target goes in through the probe, without an order, so no planning can change it
        // before the check. The tolerance takes the real setter, which converts whole degrees to
        // fixed point.
        WalkingProbe(w).m_targetDir = c.target;
        w.SetTargetDirTolerance(c.tolerance);
        EXPECT_EQ(w.IsFacing(c.direction), c.facing);
    }
}

// Both ends of 0 to 180 are valid, and 181 and -1 are the first values outside on either side.
TEST(WalkingFacing, ToleranceArgumentsOutsideTheRangeMeanFiveDegrees)
{
    WalkingTestWorld t;
    CPropPtToPtWalking& w = t.Walk(t.Soldier(5, 5));
    const std::pair<int32_t, Fixed> cases[] = {{0, 0}, {180, 180 * kDeg}, {181, 5 * kDeg}, {-1, 5 * kDeg}, {45, 45 * kDeg}};
    // One unit serves the rows in turn. Before 181 is tried the tolerance stands at 180 degrees,
    // so a setter that merely ignored the bad value would leave 180 and fail the row. The closing
    // 45 shows that a valid value still gets through after the fallback.
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        w.SetTargetDirTolerance(given);
        EXPECT_EQ(WalkingProbe(w).m_targetDirTolerance, expected);
    }
}

// A requested radius is kept from half the distance walked per tick upwards. A smaller one could
// be stepped over between two ticks, so the unit's collision radius takes its place, with a
// quarter cell (1024) as the floor.
TEST(WalkingArrival, GoalRadiusBelowHalfTheSpeedBecomesTheUnitsSize)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    // The expected numbers below rest on these two values: the speed sets the threshold, and 1229
    // is 0.3 of a cell in 4096ths.
    ASSERT_EQ(WalkingProbe(w).m_SpeedInfo.m_DefaultSpeed, kSoldierSpeed);
    ASSERT_EQ(soldier->GetColRadius(), 1229);
    EXPECT_EQ(w.GetEffectiveGoalRadius(kSoldierSpeed / 2), kSoldierSpeed / 2);
    EXPECT_EQ(w.GetEffectiveGoalRadius(kSoldierSpeed / 2 - 1), 1229) << "the collision radius, above a quarter cell";
    EXPECT_EQ(w.GetEffectiveGoalRadius(-4096), 1229);
    // A radius of 100 lies under the quarter cell, so the floor decides the next result instead of
    // the unit's size.
    soldier->SetColRadius(100);
    EXPECT_EQ(w.GetEffectiveGoalRadius(0), 1024) << "never below a quarter cell";
}

// Checks what the walking behaviour derives from the type's values before an order has been given.
// Other tests in this file build on these numbers, so a change here tends to show up in them as
// well.
TEST(WalkingTypeValues, DemoSoldierWalksOnItsPlaneAtItsSpeed)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    EXPECT_EQ(WalkingProbe(w).m_Status, WALK_STANDING);
    EXPECT_EQ(WalkingProbe(w).m_PPHandleNxN, 0);
    EXPECT_EQ(WalkingProbe(w).m_PPHandle1x1, 0);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CruisingSpeed, kSoldierSpeed);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CurSpeed, kSoldierSpeed);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_MinSpeed, 0) << "the soldier can stand and turn on the spot";
    // 12800 is 3.125 in 4096ths, so the turn speed comes to 94 / 3.125, about 30.08 in fixed
    // point.
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_TurnSpeed, FixedDiv(IntToFixed(94), 12800));
    EXPECT_TRUE(WalkingProbe(w).m_SpeedInfo.m_InstantTurn);
    EXPECT_EQ(soldier->GetColWarnRadius(), 2048);
    // Integer division drops the remainder: 1229 * 4 = 4916, and 4916 / 512 gives 9.
    EXPECT_EQ(WalkingProbe(w).m_HowManyAttackersBeforeSurrounded, 1229 * 4 / 512);
    EXPECT_EQ(WalkingProbe(w).m_RunAnim, 2);
    CMessageBlock speed(PMSG_PTTOPT_GETCURSPEED, {});
    // 1280 is 0.3125 in 4096ths, so the reply is 5/16 of the distance per tick that the behaviour
    // stores.
    EXPECT_EQ(soldier->SendMessage(speed), FixedMul(kSoldierSpeed, 1280)) << "back in the units of the type value";
}

// The soldier is created in the middle of the blocked square, so none of the eight neighbours is
// free and the search has to look beyond the first ring.
TEST(WalkingCreation, UnitOnABlockedCellMovesToTheNearestFreeCell)
{
    WalkingTestWorld t;
    t.BlockRect(9, 9, 11, 11);
    CHandle* inside = t.Soldier(10, 10);
    EXPECT_FALSE(t.IsBlocked(inside->GetPosX(), inside->GetPosZ()));
    const int32_t dx = FixedToInt(inside->GetPosX()) - 10, dz = FixedToInt(inside->GetPosZ()) - 10;
    // The sum of both offsets is 2 for (8, 10), (12, 10), (10, 8) and (10, 12) alone among the
    // free cells; a corner such as (8, 8) would give 4. The test leaves open which of the four is
    // taken.
    EXPECT_EQ((dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz), 2) << "two cells out of the 3 x 3 block";
    // The low 12 bits are the fraction of a cell, so this compares the place inside the cell
    // whichever cell was chosen.
    EXPECT_EQ(inside->GetPosX() & 0xFFF, FIXED_HALF) << "at a cell centre";
}

// Interpolation starts from the handle's own place at 0 ms and reaches one trajectory step per 100
// ms. Past the last step it holds that step instead of running on.
TEST(WalkingWindow, InterpolatedPositionBetweenTicks)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    soldier->SetDirection(170 * kDeg);
    const Fixed x0 = soldier->GetPosX(), z0 = soldier->GetPosZ();
    // The headings go from 170 over 180 to -170, a turn of 20 degrees. Plain averaging of 170 and
    // -170 would give 0 and swing the unit round the long way.
    WalkingProbe(w).m_Trajectory = {Step(x0 + Cells(1), z0, -170 * kDeg), Step(x0 + Cells(2), z0 + Cells(1), -150 * kDeg)};
    struct Case {
        int32_t ms;
        Fixed x;
        Fixed z;
        Fixed dir;
    };
    // At 75 ms the heading is 170 + 0.75 * 20 = 185, which wraps to -175. At 150 ms the unit is
    // halfway between the two steps: x0 + 1.5, z0 + 0.5 and -160 degrees. At 50 ms the heading is
    // exactly half a circle and comes out as -180, not 180.
    const Case cases[] = {
        {0, x0, z0, 170 * kDeg},
        {50, x0 + Cells(0.5), z0, -180 * kDeg},
        {75, x0 + Cells(0.75), z0, -175 * kDeg},
        {150, x0 + Cells(1.5), z0 + Cells(0.5), -160 * kDeg},
        {250, x0 + Cells(2), z0 + Cells(1), -150 * kDeg},
        {1000, x0 + Cells(2), z0 + Cells(1), -150 * kDeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        Fixed x, z, dir;
        w.GetInterpolatedPosition(c.ms, x, z, dir);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(z, c.z);
        EXPECT_EQ(dir, c.dir) << "the short way across 180 degrees";
    }
}

TEST(WalkingWindow, OneStepPerTickAndNeverMoreThanAHundredAhead)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    // A long straight path: the window fills to 100 steps after the first is walked.
    CMessageBlock path(PMSG_PTTOPT_PATH, {Cells(60.5), Cells(5.5), 0, 0, 0, NO_DIRECTION, 5});
    ASSERT_TRUE(soldier->IssueOrder(t.Order(path)));
    EXPECT_EQ(WalkingProbe(w).m_Trajectory.size(), 100u) << "101 planned, the first (the unit itself) dropped";
    // Copied before the walk, because DoWalk takes the front step off the list and a reference to
    // it would not outlive that.
    const BStarStep first = WalkingProbe(w).m_Trajectory.front();
    w.DoWalk();
    EXPECT_EQ(soldier->GetPosX(), first.m_pos.m_x);
    EXPECT_EQ(WalkingProbe(w).m_Trajectory.size(), 100u) << "99 left after the step: one more appended";
    // Repeating the last step makes the list 101 long. The walk removes one and 100 are left, so
    // the refill, which works only below 100, has nothing to do.
    WalkingProbe(w).m_Trajectory.push_back(WalkingProbe(w).m_Trajectory.back());
    w.DoWalk();
    EXPECT_EQ(WalkingProbe(w).m_Trajectory.size(), 100u) << "100 left after the step: none appended";

    // A list of exactly one step: the next one is computed from a copy of the step walked.
    const BStarStep last = WalkingProbe(w).m_Trajectory.back();
    WalkingProbe(w).m_Trajectory = {last};
    // PLAN_GO_ON tells the walk that the path has not been planned to its end. With a finished
    // state there would be no reason to append a step after the single one is used up.
    WalkingProbe(w).m_EndeErreicht = PLAN_GO_ON;
    w.DoWalk();
    ASSERT_EQ(WalkingProbe(w).m_Trajectory.size(), 1u);
    // The path runs straight along x, so the appended step lies exactly one tick's distance beyond
    // the step just walked. It shows that the copy was taken before the list became empty.
    EXPECT_EQ(WalkingProbe(w).m_Trajectory.front().m_pos.m_x, last.m_pos.m_x + kSoldierSpeed);
}

// No path is set, so ExtendTrajectory goes straight to the turn on the spot that ends a walk. Even
// when the heading already matches, it produces a spinning step whose heading differs from the
// previous one.
TEST(WalkingWindow, RequiredFacingEqualToTheLastStepStillTurnsOnce)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    WalkingProbe(w).m_targetDir = 30 * kDeg;
    w.SetTargetDirTolerance(0);
    const BStarStep previous = Step(soldier->GetPosX(), soldier->GetPosZ(), 30 * kDeg);
    BStarStep next;
    EXPECT_EQ(w.ExtendTrajectory(previous, next), PLAN_DONE);
    EXPECT_EQ(next.m_dir, 30 * kDeg + 1) << "one raw unit";
    EXPECT_EQ(next.m_status, STEP_SPINNING);
    EXPECT_EQ(next.m_pos, previous.m_pos);

    // From 30 to -90 degrees is a turn of 120 the negative way, so the heading drops by one spin
    // step. The call starts from the same previous step as before, not from the heading nudged by
    // one raw unit.
    WalkingProbe(w).m_targetDir = -90 * kDeg;
    EXPECT_EQ(w.ExtendTrajectory(previous, next), PLAN_GO_ON) << "more than one spin of turning is left";
    EXPECT_EQ(next.m_dir, 30 * kDeg - WalkingProbe(w).m_SpeedInfo.m_SpinSpeed);
}

// The order names its goal in the first two words and the waypoints after the fixed words, yet the
// path ends with the goal. Waypoints come in pairs, so the word count tells the two layouts apart:
// 11 words are 7 and two pairs, 10 words are 8 and one pair.
TEST(WalkingPathOrder, FixedWordsAndWaypoints)
{
    struct Case {
        const char* name;
        std::vector<int32_t> params;
        std::vector<std::pair<double, double>> points;
        Fixed targetDir;  // a face point has become the direction towards it once the steps are planned
    };
    // The face point (20.5, 30.5) shares its x with the goal (20.5, 8.5), so the direction from
    // goal to point runs straight along growing z, which is exactly 90 degrees.
    const Fixed face = Cells(20.5);
    // In the last row four points are given: 10.5, 6.5 twice, then 20.5, 8.5 as a waypoint and
    // again as the goal. Both repeats collapse and two points remain.
    const Case cases[] = {
        {"seven words and two waypoints",
         {Cells(20.5), Cells(8.5), 0, 0, 0, 90 * kDeg, 5, Cells(10.5), Cells(6.5), Cells(15.5), Cells(8.5)},
         {{10.5, 6.5}, {15.5, 8.5}, {20.5, 8.5}},
         90 * kDeg},
        {"eight words: the last fixed one is the tolerance",
         {Cells(20.5), Cells(8.5), 0, 0, 0, face, Cells(30.5), 5, Cells(10.5), Cells(6.5)},
         {{10.5, 6.5}, {20.5, 8.5}},
         90 * kDeg},
        {"equal neighbours give one point",
         {Cells(20.5), Cells(8.5), 0, 0, 0, NO_DIRECTION, 5, Cells(10.5), Cells(6.5), Cells(10.5), Cells(6.5),
          Cells(20.5), Cells(8.5)},
         {{10.5, 6.5}, {20.5, 8.5}},
         NO_DIRECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* soldier = t.Soldier(5, 5);
        CPropPtToPtWalking& w = t.Walk(soldier);
        CMessageBlock msg = CMessageBlock::WithCount(PMSG_PTTOPT_PATH, static_cast<int32_t>(c.params.size()));
        for (size_t i = 0; i < c.params.size(); ++i)
            msg.SetParam(static_cast<int32_t>(i), c.params[i]);
        ASSERT_TRUE(soldier->IssueOrder(t.Order(msg)));
        std::vector<std::pair<double, double>> got;
        // Dividing by 4096 is exact in a double, and so are the halves in the table, so the lists
        // can be compared without a margin.
        for (const CPoint3D& p : WalkingProbe(w).m_HighPath)
            got.emplace_back(p.m_x / 4096.0, p.m_z / 4096.0);
        EXPECT_EQ(got, c.points);
        EXPECT_EQ(WalkingProbe(w).m_targetDir, c.targetDir);
        // The face point has to be unset after its conversion, also in the rows that gave a
        // direction instead of a point.
        EXPECT_FALSE(IsPointSet(WalkingProbe(w).m_faceThisPoint.m_x));
        EXPECT_EQ(WalkingProbe(w).m_targetDirTolerance, 5 * kDeg);
        EXPECT_EQ(WalkingProbe(w).m_Status, WALK_WALKING);
        EXPECT_TRUE(soldier->HasStatus(STATUS_MOVE));
    }
}

// Place and heading both match the order already, so the success reply comes from within
// IssueOrder; no round is run here. The order must also leave no path and no moving status behind.
TEST(WalkingOrders, FindToTheUnitsOwnPlaceSucceedsAtOnce)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    soldier->SetDirection(45 * kDeg);
    CMessageBlock msg(PMSG_PTTOPT_FINDTO, {soldier->GetPosX(), soldier->GetPosZ(), 0, 45 * kDeg, 5, 0});
    EXPECT_TRUE(soldier->IssueOrder(t.Order(msg)));
    EXPECT_EQ(t.Count(kArrived), 1);
    EXPECT_EQ(t.Count(kGaveUp), 0);
    EXPECT_EQ(WalkingProbe(w).m_Status, WALK_STANDING);
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE));
    EXPECT_TRUE(WalkingProbe(w).m_HighPath.empty());
}

// Once the unit has died a query is answered with -1 and a new walk is refused, but the abort
// still gets through, as the walk under way would otherwise never send its reply.
TEST(WalkingOrders, DyingUnitTakesOnlyTheAbort)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CMessageBlock path(PMSG_PTTOPT_PATH, {Cells(20.5), Cells(5.5), 0, 0, 0, NO_DIRECTION, 5});
    ASSERT_TRUE(soldier->IssueOrder(t.Order(path)));
    soldier->SetStatus(STATUS_DIED, true);
    CMessageBlock speed(PMSG_PTTOPT_GETSPEED, {});
    EXPECT_EQ(soldier->SendMessage(speed), -1);
    EXPECT_FALSE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(9), Cells(9), 0, NO_DIRECTION, 5, 0}))));
    // The refused order must not end the running walk, so no fault message has been sent yet; the
    // abort below then brings the count to exactly one.
    EXPECT_EQ(t.Count(kGaveUp), 0);
    EXPECT_TRUE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_ABORT, {}))));
    EXPECT_EQ(t.Count(kGaveUp), 1) << "the abort sends the walk's fault message";
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE));
}

TEST(WalkingOrders, MalformedWalkOrdersAreRefused)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    // The well-formed order in the tests above has six words. The counts 3, 6 and 7 are left out,
    // so this test says nothing about them.
    for (int32_t count : {0, 1, 2, 4, 5, 8}) {
        SCOPED_TRACE(count);
        CMessageBlock msg = CMessageBlock::WithCount(PMSG_PTTOPT_FINDTO, count);
        EXPECT_FALSE(soldier->IssueOrder(t.Order(msg)));
    }
    EXPECT_EQ(t.Count(kArrived), 0) << "a walk order without a goal never reports arrival";
    // Six words are one short of the seven-word layout: the tolerance is missing.
    CMessageBlock shortPath(PMSG_PTTOPT_PATH, {Cells(9), Cells(9), 0, 0, 0, NO_DIRECTION});
    EXPECT_FALSE(soldier->IssueOrder(t.Order(shortPath)));
}

TEST(WalkingMessages, SmallAnswers)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    struct Case {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    };
    // 60 differs from the 90 degrees that the type values give, so a refused message that reset
    // the angle would be noticed as well as one that stored its argument.
    WalkingProbe(w).m_SpeedInfo.m_MaxWalkTurnAngle = 60 * kDeg;
    // The rows run in order on one unit, and the last depends on the one before it: the unit is
    // held because it was just told to hold. The 0 for set running is the soldier's plane number
    // and not a refusal, which is why the running flag is checked separately at the end.
    const Case cases[] = {
        {"max walk turn 0 refused", CMessageBlock(PMSG_PTTOPT_SETMAXWALKTURN, {0}), 0},
        {"max walk turn 181 refused", CMessageBlock(PMSG_PTTOPT_SETMAXWALKTURN, {181}), 0},
        {"special plane", CMessageBlock(PMSG_PTTOPT_ISSPECIALPLANE, {}), 0},
        {"path end without a point", CMessageBlock(PMSG_PTTOPT_ISHIGHPATHEND, {1}), 0},
        {"path end at the unit", CMessageBlock(PMSG_PTTOPT_ISHIGHPATHEND, {soldier->GetPosX(), soldier->GetPosZ()}), 1},
        {"an id neither table knows", CMessageBlock(0x7F00, {}), 0},
        {"set running answers the 1x1 plane", CMessageBlock(PMSG_PTTOPT_SETRUNNING, {1}), 0},
        {"hold from standing", CMessageBlock(PMSG_PTTOPT_HOLD, {}), 1},
        {"held", CMessageBlock(PMSG_PTTOPT_ISHELD, {}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBlock msg = c.msg;
        EXPECT_EQ(soldier->SendMessage(msg), c.answer);
    }
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_MaxWalkTurnAngle, 60 * kDeg) << "refused values keep the old angle";
    EXPECT_TRUE(WalkingProbe(w).m_SpeedInfo.m_IsRunning);
}

// The current morale is kept in hundredths of a point and the level in whole points. Below 50 each
// missing point costs one percent of speed here, so morale 40 walks 10 percent slower.
TEST(WalkingMorale, RecoveryRecomputesTheSpeedOnceItsHundredsChange)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    CMessageBlock low(PMSG_PTTOPT_SETMORALE, {40, 1});
    soldier->SendMessage(low);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CruisingSpeed, kSoldierSpeed - kSoldierSpeed * 10 / 100) << "10 points below 50";
    WalkingProbe(w).m_Morale = 50;
    // 4999 is 49.99 points, just under the level of 50. One tick adds 5 and gives 5004: the whole
    // points go from 49 to 50, and that change triggers the new speed.
    WalkingProbe(w).m_CurMorale = 4999;
    w.DoGameTick(100);
    EXPECT_EQ(WalkingProbe(w).m_CurMorale, 5004);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CruisingSpeed, kSoldierSpeed);
    w.DoGameTick(100);
    // 5004 is already over 5000, so nothing is added. The overshoot of 4 stays and is not cut back
    // to the level.
    EXPECT_EQ(WalkingProbe(w).m_CurMorale, 5004) << "recovery stops above the level";
}

// Negative lengths select presets and other lengths are taken as fixed-point distances. The rows
// share one unit, so the disabling row also has to replace the three cells set just before it.
TEST(WalkingSettings, TetherPresets)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    struct Case {
        const char* name;
        int32_t flag;
        int32_t length;
        Fixed expected;
    };
    // Read from the unit's own values, so the expectation follows the type data instead of
    // repeating a number from it.
    const Fixed sight = IntToFixed10(soldier->GetValues().GetCurrent(18));
    const Case cases[] = {
        {"preset -3 is eight cells", 1, -3, 8 * 4096},
        {"preset -2 is the sight range", 1, -2, sight},
        {"a given length", 1, 3 * 4096, 3 * 4096},
        {"flag other than 1 disables", 2, 3 * 4096, NO_TETHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBlock msg(PMSG_PTTOPT_BEHAVIOURSETTINGS, {1, c.flag, c.length, 0, 0});
        // 0 is the normal answer to this message and not a refusal; the checks below show that the
        // settings were taken.
        EXPECT_EQ(soldier->SendMessage(msg), 0);
        EXPECT_EQ(WalkingProbe(w).m_BehaviourSettings.m_TetherLength, c.expected);
        EXPECT_EQ(CPoint2D(WalkingProbe(w).m_BehaviourSettings.m_HomePosition), CPoint2D(soldier->GetPos())) << "home is here";
    }
}

// A soldier stuck at P with its next coarse point W; the blocked cells around decide where W goes.
TEST(WalkingProjection, PushesTheNextPointAwayFromBlockedNeighbours)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> blocked;
        double radius;  // of the unit
        double px, pz;  // the stuck place, inside cell (10, 10)
        double wx, wz;  // the next coarse point
        bool result;
        double ex, ez;  // where the point ends up
    };
    // In the first row the unit at 10.1 with radius 0.3 reaches to 9.8, into the blocked cell 9,
    // so the point moves a quarter cell east to 10.75. In the second, 10.9 is already past 10.75
    // and stays. In the third, radius 0.6 around 10.5 touches blocked cells at 9.9 and 11.1: west
    // and east cancel, and the northern one pushes z from 14.5 back to 14.25.
    const Case cases[] = {
        {"west blocked, point further north", {{9, 10}}, 0.3, 10.1, 10.5, 10.5, 14.5, true, 10.75, 14.75},
        {"point already past the centre is not moved back", {{9, 10}}, 0.3, 10.1, 10.5, 10.9, 14.5, true, 10.9, 14.75},
        {"west and east blocked cancel along x", {{9, 10}, {11, 10}, {10, 11}}, 0.6, 10.5, 10.5, 10.5, 14.5, true, 10.5, 14.25},
        {"the destination itself stays where it was ordered", {{9, 10}}, 0.3, 10.1, 10.5, 10.5, 14.5, true, 10.5, 14.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        CHandle* soldier = t.Soldier(2, 2);
        CPropPtToPtWalking& w = t.Walk(soldier);
        // The radius decides which neighbouring cells the unit touches at the stuck place, and
        // with that which of them push.
        soldier->SetColRadius(Cells(c.radius));
        for (const auto& [x, z] : c.blocked)
            t.Block(x, z);
        // Every row but the last has a destination beyond the next point.
        const bool destination = &c == &cases[std::size(cases) - 1];
        // With one point in the path that point is the destination. The rows that may move it get
        // a second point ten cells further on, which turns the first into a mere waypoint.
        WalkingProbe(w).m_HighPath = {CPoint3D(CPoint2D(Cells(c.wx), Cells(c.wz)), 0)};
        if (!destination)
            WalkingProbe(w).m_HighPath.push_back(CPoint3D(CPoint2D(Cells(c.wx), Cells(c.wz + 10)), 0));
        // Set after the path is filled, because an iterator taken earlier would refer to the
        // replaced contents.
        WalkingProbe(w).m_NextTargetHighPathPos = WalkingProbe(w).m_HighPath.begin();
        WalkingProbe(w).m_EndeErreicht = PLAN_BLOCKED;
        const CPoint3D before = WalkingProbe(w).m_HighPath.front();
        w.ProjectPath(CPoint2D(Cells(c.px), Cells(c.pz)));
        // The point may have been moved and the path re-planned from where the unit stands.
        bool found = false;
        for (const CPoint3D& p : WalkingProbe(w).m_HighPath)
            found = found || (p.m_x == Cells(c.ex) && p.m_z == Cells(c.ez));
        EXPECT_TRUE(found) << "before (" << before.m_x / 4096.0 << ", " << before.m_z / 4096.0 << ")";
        if (destination) {
            EXPECT_EQ(CPoint2D(WalkingProbe(w).m_HighPath.back()), CPoint2D(Cells(c.ex), Cells(c.ez))) << "the walk still ends there";
        }
    }
}

// Two cases give up for good: the stuck place lies in a blocked cell itself, or no blocked cell is
// near enough to push. Both return false and turn PLAN_BLOCKED into PLAN_BLOCKED_FINAL.
TEST(WalkingProjection, StuckInsideABlockedCellGivesUp)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(2, 2);
    CPropPtToPtWalking& w = t.Walk(soldier);
    t.Block(10, 10);
    WalkingProbe(w).m_HighPath = {CPoint3D(CPoint2D(Cells(14.5), Cells(14.5)), 0)};
    WalkingProbe(w).m_NextTargetHighPathPos = WalkingProbe(w).m_HighPath.begin();
    WalkingProbe(w).m_EndeErreicht = PLAN_BLOCKED;
    EXPECT_FALSE(w.ProjectPath(CPoint2D(Cells(10.5), Cells(10.5))));
    EXPECT_EQ(WalkingProbe(w).m_EndeErreicht, PLAN_BLOCKED_FINAL);
    EXPECT_EQ(WalkingProbe(w).m_HighPath.front().m_x, Cells(14.5)) << "the path is untouched";

    // Nothing blocked around: nothing to push away from.
    WalkingProbe(w).m_EndeErreicht = PLAN_BLOCKED;
    // The state was put back to PLAN_BLOCKED first; the value left by the call above would
    // otherwise satisfy the next check by itself.
    EXPECT_FALSE(w.ProjectPath(CPoint2D(Cells(20.5), Cells(20.5))));
    EXPECT_EQ(WalkingProbe(w).m_EndeErreicht, PLAN_BLOCKED_FINAL);
}

// Saves a walk after a few rounds and loads it into a different unit that has no walk, so matching
// values can only have come from the text.
TEST(WalkingSaving, AWalkInProgressIsSavedAndReadBack)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    CMessageBlock path(PMSG_PTTOPT_PATH, {Cells(30.5), Cells(20.5), 0, 0, 0, 45 * kDeg, 5, Cells(10.5), Cells(15.5),
                                          Cells(20.5), Cells(15.5)});
    ASSERT_TRUE(soldier->IssueOrder(t.Order(path)));
    for (int i = 0; i < 3; ++i)
        t.Round();
    ASSERT_EQ(WalkingProbe(w).m_HighPath.size(), 3u);
    WalkingProbe(w).m_NextTargetHighPathPos = std::next(WalkingProbe(w).m_HighPath.begin());  // not the first: its index is kept
    const std::string text = SaveObject(w);
    // The position in the path is an iterator and cannot be written as such, so its distance from
    // the start is saved: 1 for the second point.
    EXPECT_NE(text.find("<m_NextTargetHighPathPos__Index>1</>"), std::string::npos);
    // These two checks pin the order of the fields in the record, not just their presence.
    EXPECT_LT(text.find("<m_EndeErreicht>"), text.find("<m_SpeedInfo>"));
    EXPECT_LT(text.find("<m_Destination>"), text.find("<m_CurMorale>"));

    CHandle* other = t.Soldier(40, 40);
    CPropPtToPtWalking& back = t.Walk(other);
    ASSERT_TRUE(LoadObject(text, back));
    EXPECT_EQ(WalkingProbe(back).m_Status, WALK_WALKING);
    EXPECT_EQ(WalkingProbe(back).m_targetDir, 45 * kDeg);
    ASSERT_EQ(WalkingProbe(back).m_HighPath.size(), 3u);
    // Compares x and z and leaves the height out. The size checks above make sure both paths have
    // three points, which std::equal needs as it is given no end for the second one.
    EXPECT_TRUE(std::equal(back.GetHighPath().begin(), back.GetHighPath().end(), w.GetHighPath().begin(),
                           [](const CPoint3D& a, const CPoint3D& b) { return CPoint2D(a) == CPoint2D(b); }));
    EXPECT_EQ(std::distance(WalkingProbe(back).m_HighPath.begin(), WalkingProbe(back).m_NextTargetHighPathPos), 1);
    // Must be an ASSERT: with lists of different length the loop below would index past the end of
    // the loaded one.
    ASSERT_EQ(WalkingProbe(back).m_Trajectory.size(), WalkingProbe(w).m_Trajectory.size());
    for (size_t i = 0; i < WalkingProbe(w).m_Trajectory.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WalkingProbe(back).m_Trajectory[i].m_pos, WalkingProbe(w).m_Trajectory[i].m_pos);
        EXPECT_EQ(WalkingProbe(back).m_Trajectory[i].m_dir, WalkingProbe(w).m_Trajectory[i].m_dir);
        EXPECT_EQ(WalkingProbe(back).m_Trajectory[i].m_status, WalkingProbe(w).m_Trajectory[i].m_status);
        EXPECT_EQ(WalkingProbe(back).m_Trajectory[i].m_speed, WalkingProbe(w).m_Trajectory[i].m_speed);
    }
    EXPECT_EQ(WalkingProbe(back).m_SpeedInfo.m_CurSpeed, WalkingProbe(w).m_SpeedInfo.m_CurSpeed);
    EXPECT_EQ(WalkingProbe(back).m_FindToMsg.has_value(), WalkingProbe(w).m_FindToMsg.has_value());
}

TEST(WalkingSaving, DamagedListsAreRefused)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    std::string text = SaveObject(w);
    // The soldier stands, so its saved trajectory is empty, and this exact text can be swapped for
    // a damaged count.
    const std::string empty = "<m_Trajectory><listsize>0</>";
    const size_t at = text.find(empty);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    text.replace(at, empty.size(), "<m_Trajectory><listsize>100000000</>");
    CPropPtToPtWalking& back = t.Walk(t.Soldier(8, 8));
    // The result is left unchecked here; what counts is that the list stays empty whatever count
    // the text claims. The table below checks the result.
    LoadObject(text, back);
    EXPECT_TRUE(WalkingProbe(back).m_Trajectory.empty()) << "no room made for a count the file cannot hold";

    // A unit without its saved steps walks another way: the load is refused, with a log line.
    struct Case {
        const char* name;
        const char* trajectory;
        bool loads;
        const char* log;
    };
    // The first row puts back the text that was there and must load, which shows that the editing
    // itself does no harm. The last has an acceptable count but no elements, so it fails at step 0
    // and not at the limit.
    const Case cases[] = {
        {"no steps", "<listsize>0</>", true, nullptr},
        {"a hundred million steps", "<listsize>100000000</>", false, "Trajektorie mit 100000000 Schritten"},
        {"1001 steps", "<listsize>1001</>", false, "Trajektorie mit 1001 Schritten"},
        {"a negative count", "<listsize>-1</>", false, "Trajektorie mit -1 Schritten"},
        {"a count without its steps", "<listsize>2</>", false, "Trajektorie ohne Schritt 0 von 2"},
    };
    int32_t column = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Gives each row's soldier a place of its own, three cells apart: 13, 16, 19, 22 and 25.
        column += 3;
        const std::string edited = ReplaceInText(SaveObject(w), empty, std::string("<m_Trajectory>") + c.trajectory);
        CPropPtToPtWalking& loaded = t.Walk(t.Soldier(column, 10));
        EXPECT_EQ(LoadObject(edited, loaded), c.loads) << log.All();
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        }
    }

    // Saved afresh, because the string still holds the damaged count from the start of the test.
    text = SaveObject(w);
    const std::string index = "<m_NextTargetHighPathPos__Index>-1</>";
    ASSERT_NE(text.find(index), std::string::npos);
    text.replace(text.find(index), index.size(), "<m_NextTargetHighPathPos__Index>7</>");
    // Unlike a bad step count, a bad index does not refuse the load. The path is empty, so 7
    // points nowhere and the position is dropped.
    ASSERT_TRUE(LoadObject(text, back));
    EXPECT_FALSE(back.HasNextTarget()) << "an index outside the path leaves the position unset";
}

TEST(WalkingSaving, TurnSettingsSurviveALoadThatReadsNoTypeValues)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    ASSERT_TRUE(WalkingProbe(w).m_SpeedInfo.m_InstantTurn) << "the type values turn it on";
    WalkingProbe(w).m_SpeedInfo.m_MaxWalkTurnAngle = 60 * kDeg;
    const std::string text = SaveObject(w);

    // A load makes the behaviour as the property factory does, without Init: without the two
    // settings in the savegame the unit would turn on the spot instead of while walking.
    CPropPtToPtWalking back(t.Soldier(40, 40));
    // Makes sure the flag starts out false, so that finding it true after the load proves it was
    // read.
    ASSERT_FALSE(WalkingProbe(back).m_SpeedInfo.m_InstantTurn);
    ASSERT_TRUE(LoadObject(text, back));
    EXPECT_TRUE(WalkingProbe(back).m_SpeedInfo.m_InstantTurn);
    EXPECT_EQ(WalkingProbe(back).m_SpeedInfo.m_MaxWalkTurnAngle, 60 * kDeg);

    // A savegame written before they were saved gets what the type values give.
    std::string old = ReplaceInText(text, "<m_InstantTurn>1</>", "");
    // The angle is written as its raw fixed-point number, so the text to remove is built from the
    // same product and not from 60.
    old = ReplaceInText(old, "<m_MaxWalkTurnAngle>" + std::to_string(60 * kDeg) + "</>", "");
    CPropPtToPtWalking fromOld(t.Soldier(30, 30));
    ASSERT_TRUE(LoadObject(old, fromOld));
    EXPECT_TRUE(WalkingProbe(fromOld).m_SpeedInfo.m_InstantTurn);
    // 90 and not 60: with the field gone the angle comes from the type values, and the changed
    // setting is lost.
    EXPECT_EQ(WalkingProbe(fromOld).m_SpeedInfo.m_MaxWalkTurnAngle, 90 * kDeg);
    // The checksum record stays as it was: peers of other builds still agree.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { w.SerializeChecksumMembers(a); }).find("m_InstantTurn"),
              std::string::npos);
}

// A unit files a pair whether it is named first or second. The last argument selects the list:
// true files it as hard, false as soft.
TEST(WalkingSaving, PairsFiledForTheSecondHalfOfACycleSurviveALoad)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    const HID me = soldier->GetHID();
    // Pairs of the cycle's detector pass that the unit handles in its own tick, later in the
    // cycle: two in one bucket (their order is the filing order reversed) and one in another.
    const HID others[] = {t.Soldier(6, 5)->GetHID(), t.Soldier(7, 5)->GetHID(), t.Soldier(8, 5)->GetHID()};
    w.FileCollision(me, others[0], true);
    w.FileCollision(me, others[1], true);
    w.FileCollision(others[2], me, false);
    const std::string text = SaveObject(w);
    // The array holds single ids, two per pair, so two hard pairs give a size of 4.
    EXPECT_NE(text.find("<m_HardPairs><arraysize>4</>"), std::string::npos) << text.substr(text.find("<m_HardPairs>"), 200);

    CPropPtToPtWalking back(t.Soldier(40, 40));
    ASSERT_TRUE(LoadObject(text, back));
    // Comparing the whole text also checks the order: a load that refiled the pairs one by one as
    // it read them would turn them round, and the second save would differ.
    EXPECT_EQ(SaveObject(back), text) << "the same pairs in the same order";

    // A damaged list is refused.
    const std::string odd = ReplaceInText(text, "<m_SoftPairs><arraysize>2</>", "<m_SoftPairs><arraysize>1</>");
    // A size of 1 leaves an id without its partner, so no pair can be formed from it.
    CPropPtToPtWalking damaged(t.Soldier(30, 30));
    EXPECT_FALSE(LoadObject(odd, damaged));
}

TEST(WalkingSaving, TheIdleCheckCounterRunsOnThroughALoad)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    // The active settings and their backup each have a counter. Different numbers are used so that
    // a load mixing up the two would be noticed.
    WalkingProbe(w).m_BehaviourSettings.m_HomeCheckCounter = 11;
    WalkingProbe(w).m_BackupRestoreBehaviourSettings.m_HomeCheckCounter = 7;
    const std::string text = SaveObject(w);

    // The loaded unit is another HID: without the saved counters it would check on other ticks.
    CHandle* other = t.Soldier(40, 40);
    CPropPtToPtWalking back(other);
    ASSERT_TRUE(LoadObject(text, back));
    EXPECT_EQ(WalkingProbe(back).m_BehaviourSettings.m_HomeCheckCounter, 11);
    EXPECT_EQ(WalkingProbe(back).m_BackupRestoreBehaviourSettings.m_HomeCheckCounter, 7);
    EXPECT_EQ(SaveObject(back), text);

    // A savegame written before the counters were saved restarts them as a new unit does.
    std::string old = ReplaceInText(text, "<m_HomeCheckCounter>11</>", "");
    // The backup's counter is saved under a name of its own, so both have to be removed to get the
    // older form.
    old = ReplaceInText(old, "<m_BackupHomeCheckCounter>7</>", "");
    CPropPtToPtWalking fromOld(other);
    ASSERT_TRUE(LoadObject(old, fromOld));
    // The restarted counter depends on the owner's id, for example 20 % 17 = 3, so units do not
    // all check on the same tick. The backup starts at -1 instead.
    EXPECT_EQ(WalkingProbe(fromOld).m_BehaviourSettings.m_HomeCheckCounter, static_cast<int32_t>(other->GetHID()) % 17);
    EXPECT_EQ(WalkingProbe(fromOld).m_BackupRestoreBehaviourSettings.m_HomeCheckCounter, -1);
    // Peers of other builds still agree: the checksum record stays as it was.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { w.SerializeChecksumMembers(a); }).find("m_HomeCheckCounter"),
              std::string::npos);
}
