/*
 * Checks the helpers that move a unit tick by tick: limited turning, the turn-circle test, the
 * blocking test, one whole step, the smoothing of a sharp corner, and the grid rectangles of
 * boxes. Most tests are tables of named rows, and SCOPED_TRACE puts the row's name into a failure.
 * The step tests give TakeOneStep a BStarStep, a CSpeedInfo and the fake TableCosts, then compare
 * the position, direction, status and inside-obstacle flag that the call wrote back into the step.
 * Steps use fixed-point numbers with 4096 as one, so their results are compared exactly.
 */
#include "path/StepHelpers.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FixedUnits.h"

namespace {

constexpr Fixed HALF = 2048;
constexpr Fixed HIGH_COST = 8192;  // a position cost above 1.0

using CostFn = std::function<int32_t(Fixed x, Fixed z)>;

// Stands in for the map. Each query is forwarded to a replaceable function and counted, so a test
// can set the cost of a spot and also prove which of the two cost sources was read.
class TableCosts : public IStepCosts {
public:
    // Both functions start as free ground, so a test replaces only the source it cares about and
    // an unset one is never an empty std::function.
    CostFn m_Static = [](Fixed, Fixed) { return 0; };
    CostFn m_Position = [](Fixed, Fixed) { return 0; };
    // The counters are mutable because the interface's cost queries are const.
    mutable int m_StaticCalls = 0;
    mutable int m_PositionCalls = 0;

    // The handle and the last argument are ignored, which is why the tests can pass a null handle.
    int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle*, int32_t) const override
    {
        ++m_StaticCalls;
        return m_Static(x, z);
    }
    int32_t GetPositionCost(Fixed x, Fixed z, CHandle*, int32_t, bool ignoreFriends) const override
    {
        ++m_PositionCalls;
        m_LastIgnoreFriends = ignoreFriends;
        return m_Position(x, z);
    }
    // Holds the flag of the latest position query only, so it means something only after
    // m_PositionCalls has risen.
    mutable bool m_LastIgnoreFriends = false;
};

// Returns a fresh object on each call. That matters because the turn radius is kept after its
// first computation and would otherwise carry over from one row to the next.
CSpeedInfo StandardSpeed()
{
    CSpeedInfo speed;
    speed.m_CurSpeed = ONE;       // one unit per tick
    speed.m_TurnSpeed = F(10);    // turn radius 23469 (about 5.73 units)
    // Three times the walking turn rate, so the resulting direction tells the two apart: 10
    // degrees after a tick means turned while walking, 30 means spun on the spot.
    speed.m_SpinSpeed = F(30);
    // A minimum speed of zero lets the unit stand still and therefore spin in place. The rows with
    // cannotStand raise it.
    speed.m_MinSpeed = 0;
    return speed;
}

BStarStep MakeStep(Fixed x, Fixed z, Fixed dir, int32_t status)
{
    BStarStep step;
    step.m_pos = CPoint2D(x, z);
    step.m_dir = dir;
    step.m_status = status;
    // An arbitrary marker. TakeOneStep must leave the field as it was, which the table test checks
    // after each row.
    step.m_speed = 777;
    return step;
}

// One row of the TakeOneStep table. The fields up to positionCost are the input, the rest is the
// expected return value and the expected state of the step afterwards.
struct StepCase {
    const char* name;
    BStarStep step;
    CPoint2D target;
    bool cannotStand;
    bool instantTurn;
    CostFn positionCost;  // null: everything free
    int result;
    CPoint2D pos;
    Fixed dir;
    int32_t status;
    int32_t turnSide;
    bool inside;
};

int32_t Free(Fixed, Fixed)
{
    return 0;
}

}  // namespace

// The limit caps the size of the turn, while the side decides its sign. A forced side uses the
// delta's magnitude only, so a delta of -5 with TURN_TO_LARGER turns by +5.
TEST(StepHelpersTest, TurnTowardTurnsByAtMostTheLimitOnTheAskedSide)
{
    struct Case {
        const char* name;
        Fixed dir, delta, max;
        int32_t side;
        Fixed expected;
    };
    // Directions stay in the range from -180 up to but not including 180. From 175 the delta of 20
    // is cut to 10, giving 185, which wraps to -175; 170 plus 10 gives 180, which is stored as
    // -180.
    const Case cases[] = {
        {"shorter way, positive", 0, F(45), F(10), TURN_SHORTER, F(10)},
        {"shorter way, negative", 0, F(-45), F(10), TURN_SHORTER, F(-10)},
        {"small delta is reached", 0, F(5), F(10), TURN_SHORTER, F(5)},
        {"larger side ignores negative delta", 0, F(-5), F(10), TURN_TO_LARGER, F(5)},
        {"smaller side ignores positive delta", 0, F(5), F(10), TURN_TO_SMALLER, F(-5)},
        {"unknown side turns to smaller", 0, F(-5), F(10), 7, F(-5)},
        {"wraps past 180", F(175), F(20), F(10), TURN_SHORTER, F(-175)},
        {"exactly 180 becomes -180", F(170), F(10), F(10), TURN_SHORTER, F(-180)},
        {"zero delta stays", F(33), 0, F(10), TURN_SHORTER, F(33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TurnToward(c.dir, c.delta, c.max, c.side), c.expected);
    }
}

// The circle's centre lies one radius to the side of the unit, on the side that the sign of delta
// selects. A target inside it cannot be reached by walking and turning at the full rate, which is
// why TakeOneStep treats such targets specially.
TEST(StepHelpersTest, IsInTurnCircleUsesTheCircleOnTheTurningSide)
{
    struct Case {
        const char* name;
        Fixed dir, delta, dx, dz, radius;
        bool expected;
    };
    // Direction 0 faces +x, so the left circle is centred at +z. In the rim row the target is at z
    // = 2 and the centre at z = 1, a distance equal to the radius, and that counts as outside. A
    // delta of zero falls to the right circle.
    const Case cases[] = {
        {"centre of the left circle", 0, F(10), 0, ONE, ONE, true},
        {"on the rim is outside", 0, F(10), 0, 2 * ONE, ONE, false},
        {"right side when turning left", 0, F(10), 0, -ONE, ONE, false},
        {"right circle when turning right", 0, F(-10), 0, -ONE, ONE, true},
        {"zero delta uses the right circle", 0, 0, 0, -ONE, ONE, true},
        {"ahead is outside", 0, F(10), 3 * ONE, 0, ONE, false},
        {"facing +z, turning left: circle at -x", F(90), F(10), -ONE, 0, ONE, true},
        {"facing +z, turning left: +x outside", F(90), F(10), ONE, 0, ONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsInTurnCircle(c.dir, c.delta, c.dx, c.dz, c.radius), c.expected);
    }
}

// Static costs are read in static mode, and in any mode while the step is inside an obstacle;
// otherwise position costs decide. Each call must read exactly one source, once.
TEST(StepHelpersTest, IsStepBlockedReadsStaticOrPositionCosts)
{
    struct Case {
        const char* name;
        int mode;
        bool inside;
        int32_t staticCost, positionCost;
        bool blocked, insideAfter;
        bool usesStatic;
    };
    // While a unit is leaving an obstacle, obstacle cost no longer blocks it but the map edge
    // still does. The flag drops only at a static cost of 0; a cost of 100 keeps it. For position
    // costs the limit is inclusive: exactly 1.0 passes, one fixed-point unit more blocks.
    const Case cases[] = {
        {"static: outside the map", STEP_MODE_STATIC, false, STEP_COST_OUTSIDE_MAP, 0, true, false, true},
        {"static: obstacle", STEP_MODE_STATIC, false, STEP_COST_STATIC_OBSTACLE, 0, true, false, true},
        {"static: obstacle while leaving one", STEP_MODE_STATIC, true, STEP_COST_STATIC_OBSTACLE, 0, false, true, true},
        {"static: outside the map while leaving", STEP_MODE_STATIC, true, STEP_COST_OUTSIDE_MAP, 0, true, true, true},
        {"static: free ground ends leaving", STEP_MODE_STATIC, true, 0, 0, false, false, true},
        {"static: some cost keeps leaving", STEP_MODE_STATIC, true, 100, 0, false, true, true},
        {"inside uses static in any mode", STEP_MODE_DEFAULT, true, STEP_COST_STATIC_OBSTACLE, 99999, false, true, true},
        {"position cost 1.0 is free", STEP_MODE_DEFAULT, false, 0, ONE, false, false, false},
        {"position cost above 1.0 blocks", STEP_MODE_BARGING, false, 0, ONE + 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableCosts costs;
        costs.m_Static = [&](Fixed, Fixed) { return c.staticCost; };
        costs.m_Position = [&](Fixed, Fixed) { return c.positionCost; };
        BStarStep step = MakeStep(ONE, ONE, 0, STEP_WALKING);
        // The flag is both input and output: it selects the cost source, and the call may clear
        // it.
        step.m_insideObstancle = c.inside;
        EXPECT_EQ(IsStepBlocked(c.mode, step, 0, nullptr, costs), c.blocked);
        // A block found through position costs leaves the flag false here. It is TakeOneStep that
        // reports true after a blocked step.
        EXPECT_EQ(step.m_insideObstancle, c.insideAfter);
        EXPECT_EQ(costs.m_StaticCalls, c.usesStatic ? 1 : 0);
        EXPECT_EQ(costs.m_PositionCalls, c.usesStatic ? 0 : 1);
        // The friends flag exists only on the position query, so rows that used static costs have
        // nothing to compare.
        if (!c.usesStatic) {
            EXPECT_EQ(costs.m_LastIgnoreFriends, c.mode == STEP_MODE_BARGING) << "barging passes friends";
        }
    }
}

// Covers the choices within one tick: walk, turn while walking, spin, turn at once, arrive, or
// report a block. The step is updated in place even when it is blocked, so a STEP_BLOCKED row
// expects the refused position, status STEP_FRESH and the inside flag set.
TEST(StepHelpersTest, TakeOneStepTable)
{
    // Expected positions come from the same fixed-point sine and cosine functions, so they can be
    // compared for equality without a tolerance.
    const Fixed cos10 = FixedCos(F(10));
    const Fixed sin10 = FixedSin(F(10));
    const Fixed cos45 = FixedCos(F(45));
    const Fixed sin45 = FixedSin(F(45));
    const Fixed toDiagonal = CPoint2D(0, 0).AngleTo(CPoint2D(F(10), F(10)));
    // The origin stays free so that a unit refused while turning can fall back to its starting
    // spot and spin there.
    const CostFn blockAllButOrigin = [](Fixed x, Fixed z) { return (x == 0 && z == 0) ? 0 : HIGH_COST; };
    // Separates the two tries of an instant turn. The step turned by 10 degrees ends near (0.98,
    // 0.17), inside the strip, while the straight step at 45 degrees ends near (0.71, 0.71), above
    // it.
    const CostFn blockLowStrip = [](Fixed x, Fixed z) { return (x > HALF && z < HALF) ? HIGH_COST : 0; };
    // The limit includes ONE itself, because a straight step from the origin ends exactly there.
    const CostFn blockFromOneOn = [](Fixed x, Fixed) { return x >= ONE ? HIGH_COST : 0; };

    // Some rows need their numbers. The target (1.5, 3) is about 3.1 from the left circle's centre
    // at (0, 5.73), so it lies inside the circle: the unit spins, or, if it cannot stand, turns
    // the long way by -10. A turning walk moves along the 45 degree line to the target while its
    // facing lags at 10. After a block while turning, the spin starts from the old direction, so
    // the result is 30 and not 40.
    const std::vector<StepCase> cases = {
        {"walks straight", MakeStep(0, 0, 0, STEP_FRESH), {F(10), 0}, false, false, nullptr, STEP_UNDER_WAY,
         {ONE, 0}, 0, STEP_WALKING, TURN_SHORTER, false},
        {"last search step is treated as fresh", MakeStep(0, 0, 0, STEP_SEARCH_LAST), {F(10), 0}, false, false,
         nullptr, STEP_UNDER_WAY, {ONE, 0}, 0, STEP_WALKING, TURN_SHORTER, false},
        {"instant-turn step continues walking", MakeStep(0, 0, 0, STEP_INSTANT_TURN), {F(10), 0}, false, false,
         nullptr, STEP_UNDER_WAY, {ONE, 0}, 0, STEP_WALKING, TURN_SHORTER, false},
        {"exactly one step away arrives", MakeStep(0, 0, 0, STEP_WALKING), {ONE, 0}, false, false, nullptr,
         STEP_ARRIVED, {ONE, 0}, 0, STEP_FRESH, TURN_SHORTER, false},
        {"arrival turns at the walking rate", MakeStep(0, 0, 0, STEP_WALKING), {0, HALF}, false, false, nullptr,
         STEP_ARRIVED, {0, HALF}, F(10), STEP_FRESH, TURN_SHORTER, false},
        {"arrival on a blocked spot", MakeStep(0, 0, 0, STEP_WALKING), {ONE, 0}, false, false, blockFromOneOn,
         STEP_BLOCKED, {ONE, 0}, 0, STEP_FRESH, TURN_SHORTER, true},
        {"turns while walking", MakeStep(0, 0, 0, STEP_FRESH), {F(10), F(10)}, false, false, nullptr,
         STEP_UNDER_WAY, {cos10, sin10}, F(10), STEP_WALKING, TURN_SHORTER, false},
        {"facing away spins on the spot", MakeStep(0, 0, 0, STEP_FRESH), {0, F(-10)}, false, false, nullptr,
         STEP_UNDER_WAY, {0, 0}, F(-30), STEP_SPINNING, TURN_SHORTER, false},
        {"spinning ends on the target direction", MakeStep(0, 0, F(-80), STEP_SPINNING), {0, F(-10)}, false, false,
         nullptr, STEP_UNDER_WAY, {0, 0}, F(-90), STEP_SPINNING, TURN_SHORTER, false},
        {"spun round, walks", MakeStep(0, 0, F(-90), STEP_SPINNING), {0, F(-10)}, false, false, nullptr,
         STEP_UNDER_WAY, {0, -ONE}, F(-90), STEP_WALKING, TURN_SHORTER, false},
        {"instant turn faces the target and walks", MakeStep(0, 0, 0, STEP_FRESH), {0, F(-10)}, false, true, nullptr,
         STEP_UNDER_WAY, {0, -ONE}, F(-90), STEP_INSTANT_TURN, TURN_SHORTER, false},
        {"target in the turn circle: spins", MakeStep(0, 0, 0, STEP_FRESH), {ONE + HALF, F(3)}, false, false,
         nullptr, STEP_UNDER_WAY, {0, 0}, F(30), STEP_SPINNING, TURN_SHORTER, false},
        {"target in the turn circle, cannot stand: long way round", MakeStep(0, 0, 0, STEP_FRESH),
         {ONE + HALF, F(3)}, true, false, nullptr, STEP_UNDER_WAY, {cos10, -sin10}, F(-10), STEP_WALKING,
         TURN_TO_SMALLER, false},
        {"turning walk moves along the target direction", MakeStep(0, 0, 0, STEP_TURNING_WALK), {F(10), F(10)},
         false, false, nullptr, STEP_UNDER_WAY, {cos45, sin45}, F(10), STEP_TURNING_WALK, TURN_SHORTER, false},
        {"turning walk ends facing the target", MakeStep(0, 0, toDiagonal - F(5), STEP_TURNING_WALK),
         {F(10), F(10)}, false, false, nullptr, STEP_UNDER_WAY, {cos45, sin45}, toDiagonal, STEP_WALKING,
         TURN_SHORTER, false},
        {"blocked straight ahead", MakeStep(0, 0, 0, STEP_FRESH), {F(10), 0}, false, false, blockFromOneOn,
         STEP_BLOCKED, {ONE, 0}, 0, STEP_FRESH, TURN_SHORTER, true},
        {"blocked while turning: back and spin", MakeStep(0, 0, 0, STEP_FRESH), {F(10), F(10)}, false, false,
         blockAllButOrigin, STEP_UNDER_WAY, {0, 0}, F(30), STEP_SPINNING, TURN_SHORTER, false},
        {"blocked while turning, cannot stand", MakeStep(0, 0, 0, STEP_FRESH), {F(10), F(10)}, true, false,
         blockAllButOrigin, STEP_BLOCKED, {cos10, sin10}, F(10), STEP_FRESH, TURN_SHORTER, true},
        {"blocked while turning, instant turn retries straight", MakeStep(0, 0, 0, STEP_FRESH), {F(10), F(10)},
         false, true, blockLowStrip, STEP_UNDER_WAY, {cos45, sin45}, toDiagonal, STEP_INSTANT_TURN, TURN_SHORTER,
         false},
        {"blocked while turning, instant retry blocked too", MakeStep(0, 0, 0, STEP_FRESH), {F(10), F(10)}, false,
         true, blockAllButOrigin, STEP_BLOCKED, {cos45, sin45}, toDiagonal, STEP_FRESH, TURN_SHORTER, true},
        {"turning walk blocked", MakeStep(0, 0, 0, STEP_TURNING_WALK), {F(10), F(10)}, false, false,
         blockAllButOrigin, STEP_BLOCKED, {cos45, sin45}, F(10), STEP_FRESH, TURN_SHORTER, true},
    };
    // The rows combine toDiagonal with cos45 and sin45, which are taken at exactly 45 degrees. If
    // AngleTo rounded differently, their positions and directions would no longer belong together.
    ASSERT_EQ(toDiagonal, F(45));

    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableCosts costs;
        // A row with a null cost function gets free ground; calling an empty std::function would
        // throw.
        costs.m_Position = c.positionCost ? c.positionCost : CostFn(Free);
        CSpeedInfo speed = StandardSpeed();
        // A unit whose minimum speed is above zero may not stop, so it can neither spin in place
        // nor fall back to spinning after a block.
        if (c.cannotStand)
            speed.m_MinSpeed = HALF;
        speed.m_InstantTurn = c.instantTurn;
        // Works on a copy, because the step is rewritten by the call and the table is const.
        BStarStep step = c.step;
        EXPECT_EQ(TakeOneStep(step, c.target, nullptr, 0, speed, STEP_MODE_DEFAULT, costs), c.result);
        EXPECT_EQ(step.m_pos.m_x, c.pos.m_x);
        EXPECT_EQ(step.m_pos.m_z, c.pos.m_z);
        EXPECT_EQ(step.m_dir, c.dir);
        EXPECT_EQ(step.m_status, c.status);
        EXPECT_EQ(step.m_turnSide, c.turnSide);
        EXPECT_EQ(step.m_insideObstancle, c.inside);
        EXPECT_EQ(step.m_speed, 777);
    }
}

// The radius is the speed divided by the turn rate in radians: 410 / 0.17453 is about 2349.
// Raising the speed afterwards does not change it, so speed and turn rate must be set before the
// first query.
TEST(StepHelpersTest, TurnRadiusIsComputedOnceFromSpeedAndTurnRate)
{
    CSpeedInfo speed;
    speed.m_CurSpeed = 410;
    speed.m_TurnSpeed = F(10);
    EXPECT_EQ(speed.GetTurnRadiusFwd(), 2349);
    speed.m_CurSpeed = ONE;
    EXPECT_EQ(speed.GetTurnRadiusFwd(), 2349);
    EXPECT_EQ(StandardSpeed().GetTurnRadiusFwd(), 23469);
}

// A unit that starts inside an obstacle is judged by static costs alone until it reaches free
// ground. The position costs here would block every step, so passing shows they were not
// consulted.
TEST(StepHelpersTest, LeavingAnObstacleSpinsThenWalksOutOnStaticCosts)
{
    TableCosts costs;
    // Obstacle up to x = 2 and free from there on: the first step ends at 1 and is still inside,
    // the second ends at 2 and is out.
    costs.m_Static = [](Fixed x, Fixed) { return x >= 2 * ONE ? 0 : STEP_COST_STATIC_OBSTACLE; };
    costs.m_Position = [](Fixed, Fixed) { return HIGH_COST; };
    CSpeedInfo speed = StandardSpeed();
    BStarStep step = MakeStep(0, 0, 0, STEP_FRESH);
    step.m_insideObstancle = true;

    // Already facing the way out: the spin has nothing to turn and the step walks.
    EXPECT_EQ(TakeOneStep(step, CPoint2D(F(10), 0), nullptr, 0, speed, STEP_MODE_DEFAULT, costs), STEP_UNDER_WAY);
    EXPECT_EQ(step.m_pos, CPoint2D(ONE, 0));
    EXPECT_EQ(step.m_status, STEP_WALKING);
    EXPECT_TRUE(step.m_insideObstancle);

    EXPECT_EQ(TakeOneStep(step, CPoint2D(F(10), 0), nullptr, 0, speed, STEP_MODE_DEFAULT, costs), STEP_UNDER_WAY);
    EXPECT_EQ(step.m_pos, CPoint2D(2 * ONE, 0));
    // Reaching static cost 0 clears the flag. From the next step on, position costs would count
    // again.
    EXPECT_FALSE(step.m_insideObstancle);
    // Covers both steps: the step that leaves the obstacle is still decided by its static cost.
    EXPECT_EQ(costs.m_PositionCalls, 0);
}

// Feeds each result back in as the next start, as a walking unit does, so the status written by
// one tick must be a valid input for the next.
TEST(StepHelpersTest, StepsReachAStraightTargetInWholeTicks)
{
    TableCosts costs;
    CSpeedInfo speed = StandardSpeed();
    BStarStep step = MakeStep(0, 0, 0, STEP_FRESH);
    const CPoint2D target(F(5) + HALF, 0);
    int ticks = 0;
    int result = STEP_UNDER_WAY;
    // The cap of 20 ticks lets the test fail instead of hanging if the target is never reached.
    while (result == STEP_UNDER_WAY && ticks < 20) {
        result = TakeOneStep(step, target, nullptr, 0, speed, STEP_MODE_DEFAULT, costs);
        ++ticks;
    }
    EXPECT_EQ(result, STEP_ARRIVED);
    EXPECT_EQ(ticks, 6);  // five whole steps, then the last half step lands on the target
    EXPECT_EQ(step.m_pos, target);
}

namespace {

// Builds steps that differ only in direction, all at the origin, since these tests compare
// directions and the final status. The list must not be empty, because the last step is accessed
// to set its status.
std::vector<BStarStep> Trajectory(std::initializer_list<int> degrees, int32_t lastStatus)
{
    std::vector<BStarStep> steps;
    for (int d : degrees)
        steps.push_back(MakeStep(0, 0, F(d), STEP_WALKING));
    steps.back().m_status = lastStatus;
    return steps;
}

}  // namespace

// Spreads the turn of an instant-turn step over the steps before it, with at most maxTurn degrees
// between neighbours where it rewrites them.
TEST(StepHelpersTest, SpreadTurnSmoothsASharpCorner)
{
    struct Case {
        const char* name;
        std::vector<BStarStep> steps;
        Fixed maxTurn;
        std::vector<Fixed> dirs;
        int32_t status;
    };
    // In the first row the turn runs forward from the start, 0, 20, 40, 60, and ends 30 short of
    // 90, so the last step becomes a turning walk. In the second only the step before the corner
    // changes, to 110 - 20 = 90, which is 5 from the 85 before it. In the third the forward turn
    // reaches 30 early and holds it. Across 180, 170 goes to 175 and then to -180, still 10 short
    // of -170.
    const std::vector<Case> cases = {
        {"corner too sharp: turns from the start, keeps turning", Trajectory({0, 0, 0, 90}, STEP_INSTANT_TURN), F(20),
         {0, F(20), F(40), F(60)}, STEP_TURNING_WALK},
        {"an earlier step absorbs the turn", Trajectory({0, 85, 60, 110}, STEP_INSTANT_TURN), F(20),
         {0, F(85), F(90), F(110)}, STEP_WALKING},
        {"turning from the start reaches the facing", Trajectory({0, -100, -100, 30}, STEP_INSTANT_TURN), F(20),
         {0, F(20), F(30), F(30)}, STEP_WALKING},
        {"turn across 180", Trajectory({170, 170, -170}, STEP_INSTANT_TURN), F(5), {F(170), F(175), F(-180)},
         STEP_TURNING_WALK},
        {"not an instant turn: untouched", Trajectory({0, 0, 90}, STEP_WALKING), F(20), {0, 0, F(90)},
         STEP_WALKING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BStarStep> steps = c.steps;
        // True is expected for the untouched row too, so the return value says that the index was
        // valid and not that anything changed.
        EXPECT_TRUE(SpreadTurn(steps, steps.size() - 1, c.maxTurn));
        ASSERT_EQ(steps.size(), c.dirs.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].m_dir, c.dirs[i]);
        }
        EXPECT_EQ(steps.back().m_status, c.status);
    }
}

// A corner at index 0 has no earlier step to share its turn with, and index 2 is one past the end
// of two steps. A refusal must leave the status as it was.
TEST(StepHelpersTest, SpreadTurnRefusesTheFirstStepAndNoStep)
{
    std::vector<BStarStep> steps = Trajectory({0, 90}, STEP_INSTANT_TURN);
    steps.front().m_status = STEP_INSTANT_TURN;
    EXPECT_FALSE(SpreadTurn(steps, 0, F(20)));
    EXPECT_FALSE(SpreadTurn(steps, 2, F(20)));
    EXPECT_EQ(steps.front().m_status, STEP_INSTANT_TURN);
    std::vector<BStarStep> none;
    EXPECT_FALSE(SpreadTurn(none, 0, F(20)));
}

namespace {

// Fills the eight corners with x changing slowest and z fastest. The two heights, 0 and 5, give
// the box volume without affecting its grid rectangle.
void BoxCorners(Vector3 out[8], float x0, float z0, float x1, float z1)
{
    int i = 0;
    for (float x : {x0, x1})
        for (float y : {0.0f, 5.0f})
            for (float z : {z0, z1})
                out[i++] = Vector3(x, y, z);
}

}  // namespace

// The extremes are spread over different corners, -4, -8 and -6 coming from three of them, so
// returning any single corner would fail.
TEST(StepHelpersTest, GetCornersMinMaxIsComponentwise)
{
    const Vector3 corners[8] = {{1, 2, 3}, {-4, 5, 0}, {7, -8, 1}, {0, 0, 9},
                                {2, 2, -6}, {3, 11, 2}, {-1, 1, 1}, {5, 5, 5}};
    Vector3 minimum, maximum;
    GetCornersMinMax(corners, minimum, maximum);
    EXPECT_EQ(minimum, Vector3(-4, -8, -6));
    EXPECT_EQ(maximum, Vector3(7, 11, 9));
}

// The shrink is an eighth of the cell, not of the box: 2 along x for cells of 16 and 4 along z for
// cells of 32. The rectangle is then first column, first row, last column, last row.
TEST(StepHelpersTest, GridRectsShrinkByAnEighthAndRoundHelpersDown)
{
    struct Case {
        const char* name;
        float x0, z0, x1, z1;  // box before the one-eighth shrink; cells are 16 along x, 32 along z
        float moveX;
        int32_t box[4];
        int32_t helper[4];
    };
    // Box rectangles round toward zero, while helpers go one cell further down for negative
    // values. From -10 the shrunk edge is -8, giving column 0 for the box and -1 for the helper;
    // from -18 it is exactly -16, giving -1 and -2. In the thin row x becomes 22 to 20 after the
    // shrink, so the ends are swapped back into order.
    const Case cases[] = {
        {"inside positive cells", 2, 4, 40, 100, 0, {0, 0, 2, 3}, {0, 0, 2, 3}},
        {"half a cell below zero", -10, 4, 40, 100, 0, {0, 0, 2, 3}, {-1, 0, 2, 3}},
        {"exactly one cell below zero", -18, 4, 40, 100, 0, {-1, 0, 2, 3}, {-2, 0, 2, 3}},
        {"negative rows", 2, -60, 40, -2, 0, {0, -1, 2, 0}, {0, -2, 2, -1}},
        {"thinner than two eighths: swapped", 20, 40, 22, 42, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"moved by the world matrix", -10, 4, 40, 100, 100, {5, 0, 8, 3}, {5, 0, 8, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 corners[8];
        BoxCorners(corners, c.x0, c.z0, c.x1, c.z1);
        Matrix4 world;
        // The move is applied before the division into cells: -10 + 100 + 2 = 92 lies in column 5.
        Mat4Translation(world, c.moveX, 0, 0);
        int32_t box[4] = {};
        int32_t helper[4] = {};
        ASSERT_TRUE(GetCornersGridRect(box, corners, world, 16, 32, false));
        ASSERT_TRUE(GetCornersGridRect(helper, corners, world, 16, 32, true));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(box[i], c.box[i]);
            EXPECT_EQ(helper[i], c.helper[i]);
        }
    }
}

// A cell size of zero or below and a missing object are refused before the output is written, so a
// caller's rectangle keeps its values, here the 9s.
TEST(StepHelpersTest, GridRectsRefuseMissingObjectsAndEmptyCells)
{
    Vector3 corners[8];
    BoxCorners(corners, 0, 0, 40, 40);
    Matrix4 world;
    Mat4Identity(world);
    int32_t rect[4] = {9, 9, 9, 9};
    EXPECT_FALSE(GetCornersGridRect(rect, corners, world, 0, 32, false));
    EXPECT_FALSE(GetCornersGridRect(rect, corners, world, 16, -1, true));
    EXPECT_FALSE(GetBoxGridRect(rect, nullptr, world, 16, 16));
    EXPECT_FALSE(GetHelperGridRect(nullptr, "blocking01", world, rect, 16, 16));
    for (int v : rect)
        EXPECT_EQ(v, 9);

    // The eighth is a whole number of world units: 20 / 8 shrinks by 2, not 2.5.
    BoxCorners(corners, 38, 38, 82, 82);
    // With a shrink of 2 the edges become 40 and 80, columns 2 and 4. A shrink of 2.5 would put
    // the far edge at 79.5, in column 3.
    ASSERT_TRUE(GetCornersGridRect(rect, corners, world, 20, 20, false));
    EXPECT_EQ(rect[0], 2);
    EXPECT_EQ(rect[2], 4);
}

// The last check is exact, since zero must convert without any rounding error.
TEST(StepHelpersTest, DegToRad)
{
    EXPECT_FLOAT_EQ(DegToRad(180.0f), 180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(DegToRad(-90.0f), -1.5707963f);
    EXPECT_EQ(DegToRad(0.0f), 0.0f);
}
