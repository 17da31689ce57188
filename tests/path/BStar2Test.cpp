#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/HID.h"
#include "objects/Handle.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "path/BStar2.h"
#include "support/HandleProbe.h"
#include "FixedUnits.h"

namespace {

constexpr int32_t OCCUPIED = 4096;
constexpr int32_t STATIC_BLOCK = 0x3FFFFFFE;
constexpr int32_t CAPACITY = 10000;

// Position costs from a function of the position; the static cost is the same function's
// static part (anything at or above the blocked sentinel).
class FieldCosts : public IStepCosts {
public:
    std::function<int32_t(Fixed, Fixed)> m_Cost = [](Fixed, Fixed) { return 0; };
    int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle*, int32_t) const override
    {
        const int32_t cost = m_Cost(x, z);
        return cost >= STATIC_BLOCK ? cost : 0;
    }
    int32_t GetPositionCost(Fixed x, Fixed z, CHandle*, int32_t, bool) const override { return m_Cost(x, z); }
};

// The search with its units looked up in the test's own table.
class TestSearch : public BStar2 {
public:
    std::map<HID, CHandle*> m_Units;

protected:
    CHandle* FindUnit(HID unit) const override
    {
        const auto it = m_Units.find(unit);
        return it != m_Units.end() ? it->second : nullptr;
    }
};

class BStar2Fixture : public ::testing::Test {
protected:
    void SetUp() override { m_Search.InitWithCosts(CAPACITY, &m_Costs, nullptr); }
    CHandle& Unit(int32_t slot, Fixed x, Fixed z, Fixed facing = 0)
    {
        auto handle = std::make_unique<CHandle>(nullptr, MakeHID(slot, 0, 1));
        handle->StorePos(CPoint3D(CPoint2D(x, z), 0));
        HandleProbe(*handle).m_Direction = facing;
        CHandle& unit = *handle;
        m_Search.m_Units[unit.GetHID()] = &unit;
        m_Handles.push_back(std::move(handle));
        return unit;
    }
    static CSpeedInfo Walker(Fixed speed, bool instantTurn = true)
    {
        CSpeedInfo info;
        info.m_CruisingSpeed = info.m_DefaultSpeed = info.m_CurSpeed = speed;
        info.m_TurnSpeed = IntToFixed(30);
        info.m_SpinSpeed = IntToFixed(60);
        info.m_InstantTurn = instantTurn;
        return info;
    }
    // Runs a search to its end as the walking behaviour would, one call per tick.
    int32_t RunToEnd(const CSpeedInfo& speed, const BStarSpec& spec, int* calls = nullptr)
    {
        m_Search.RequestTurn(spec.m_unit);
        int32_t result = m_Search.StartSearch(speed, spec);
        int n = 1;
        while ((result == BSTAR_MORE_TIME || result == BSTAR_SMOOTHING) && n < 1000) {
            m_Search.NewTick();
            result = m_Search.ContinueSearch(spec.m_unit);
            ++n;
        }
        if (calls != nullptr)
            *calls = n;
        return result;
    }

    FieldCosts m_Costs;
    TestSearch m_Search;
    std::vector<std::unique_ptr<CHandle>> m_Handles;
};

}  // namespace

TEST_F(BStar2Fixture, TurnsGoToTheUnitThatWaitedLongest)
{
    CHandle& a = Unit(1, F(5), F(5));
    CHandle& b = Unit(2, F(8), F(5));
    CHandle& c = Unit(3, F(12), F(5));
    const CSpeedInfo speed = Walker(ONE);
    m_Search.NewTick();
    ASSERT_TRUE(m_Search.RequestTurn(a.GetHID()));
    // A's target is where it stands: the search ends in its first call.
    EXPECT_EQ(m_Search.StartSearch(speed, BStarSpec::ForTarget(a, 0, a.GetPos(), false, ONE, false)), BSTAR_GOAL);
    EXPECT_FALSE(m_Search.RequestTurn(b.GetHID())) << "one search per object and tick";
    std::vector<BStarStep> steps;
    m_Search.GetWaypoints(steps);
    m_Search.NewTick();
    EXPECT_FALSE(m_Search.RequestTurn(c.GetHID())) << "a first request waits behind B";
    EXPECT_TRUE(m_Search.RequestTurn(b.GetHID())) << "B has asked twice in a row";

    // While a search is under way its owner holds the turn: nobody else gets one.
    EXPECT_EQ(m_Search.StartSearch(speed, BStarSpec::ForTarget(b, 0, CPoint2D(F(200), F(5)), false, ONE, false)),
              BSTAR_MORE_TIME);
    m_Search.NewTick();
    EXPECT_FALSE(m_Search.RequestTurn(c.GetHID()));
    EXPECT_EQ(m_Search.ContinueSearch(c.GetHID()), BSTAR_GONE) << "not the owner";
    EXPECT_NE(m_Search.ContinueSearch(b.GetHID()), BSTAR_GONE);
    // A unit that stops asking loses its counter at the next tick.
    m_Search.NewTick();
    m_Search.NewTick();
    EXPECT_FALSE(m_Search.Release(c.GetHID()));
}

// Who may search in which tick, as the walking behaviour drives it: a = ask (the expected
// answer), s = start a search that ends at once, S = one that needs more calls, c = continue,
// f = finish early, w = fetch the waypoints, | = next tick.
TEST_F(BStar2Fixture, TurnOrderTable)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"an owner that fetches in its tick frees the next tick for the longest waiter",
         "aa1 sa wa ab0 | ac0 ab1"},
        {"the tick a search is finished early in belongs to its owner",
         "aa1 Sa ab0 | ca ab0 | fa wa ab0 | ac0 ab1"},
        {"an owner that goes without fetching holds one more tick", "aa1 Sa ab0 | ab0 | ab1"},
        {"a waiter that stops asking holds its rank one tick", "aa1 Sa ab0 | ca ab0 ac0 | fa wa ab0 ac0 | ac0 | ac1"},
        {"an owner that asks again in the tick it fetched waits behind the others", "aa1 sa wa aa0 ab0 | ab1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSearch search;
        search.InitWithCosts(CAPACITY, &m_Costs, nullptr);
        std::map<char, CHandle*> units;
        for (char id : {'a', 'b', 'c'}) {
            CHandle& unit = Unit(id - 'a' + 1, F(5 + 4 * (id - 'a')), F(5));
            search.m_Units[unit.GetHID()] = &unit;
            units[id] = &unit;
        }
        const CSpeedInfo speed = Walker(ONE);
        std::vector<BStarStep> steps;
        search.NewTick();
        int tick = 0;
        for (const char* p = c.script; *p != 0; ++p) {
            SCOPED_TRACE(testing::Message() << "tick " << tick << " at '" << p << "'");
            if (*p == ' ')
                continue;
            if (*p == '|') {
                search.NewTick();
                ++tick;
                continue;
            }
            CHandle& unit = *units[p[1]];
            const HID hid = unit.GetHID();
            switch (*p) {
            case 'a':
                EXPECT_EQ(search.RequestTurn(hid), p[2] == '1');
                ++p;
                break;
            case 's':
                EXPECT_EQ(search.StartSearch(speed, BStarSpec::ForTarget(unit, 0, unit.GetPos(), false, ONE, false)),
                          BSTAR_GOAL);
                break;
            case 'S':
                EXPECT_EQ(search.StartSearch(speed, BStarSpec::ForTarget(unit, 0, CPoint2D(F(400), F(5)), false, ONE,
                                                                         false)),
                          BSTAR_MORE_TIME);
                break;
            case 'c':
                EXPECT_EQ(search.ContinueSearch(hid), BSTAR_MORE_TIME);
                break;
            case 'f':
                EXPECT_EQ(search.Finish(), BSTAR_BEST);
                break;
            case 'w':
                search.GetWaypoints(steps);
                break;
            default:
                ADD_FAILURE() << "bad script";
            }
            ++p;
        }
    }
}

TEST_F(BStar2Fixture, GoalRadiusIsRaisedToTwoThirdsOfAStep)
{
    CHandle& unit = Unit(1, F(10), F(10));
    const Fixed step = ONE;
    // The start stands 0.6 steps from the target: inside 2/3 of a step, outside 1/2 + a bit.
    const CPoint2D target(F(10) + step * 6 / 10, F(10));
    struct Case
    {
        const char* name;
        Fixed radius;
        bool atOnce;
    };
    const Case cases[] = {
        {"unused (-1)", -1, true},
        {"half a step", step / 2, true},
        {"just above half a step", step / 2 + 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_Search.NewTick();
        ASSERT_EQ(RunToEnd(Walker(step), BStarSpec::ForTarget(unit, 0, target, false, test.radius, false)), BSTAR_GOAL);
        std::vector<BStarStep> steps;
        EXPECT_EQ(m_Search.GetWaypoints(steps), !test.atOnce);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().m_status, STEP_SEARCH_LAST);
        if (test.atOnce) {
            ASSERT_EQ(steps.size(), 1u) << "one step at the start";
            EXPECT_EQ(steps[0].m_pos, unit.GetPos());
            EXPECT_EQ(m_Search.GetNodeCount(), 1);
        }
    }
}

TEST_F(BStar2Fixture, WalksAroundAWallToTheTarget)
{
    // A wall at x = 15 from z = 0 to 25; the unit at (10, 10) walks to (20, 10).
    m_Costs.m_Cost = [](Fixed x, Fixed z) {
        return (x >= F(14) && x < F(16) && z < F(25)) ? STATIC_BLOCK : 0;
    };
    CHandle& unit = Unit(1, F(10) + ONE / 2, F(10) + ONE / 2);
    const CPoint2D target(F(20) + ONE / 2, F(10) + ONE / 2);
    int calls = 0;
    const int32_t result =
        RunToEnd(Walker(ONE / 2), BStarSpec::ForTarget(unit, 0, target, false, ONE, false), &calls);
    ASSERT_EQ(result, BSTAR_GOAL);
    EXPECT_GT(calls, 1) << "800 expansions per call are not enough for this detour";
    std::vector<BStarStep> steps;
    ASSERT_TRUE(m_Search.GetWaypoints(steps));
    EXPECT_EQ(steps.front().m_pos, unit.GetPos());
    EXPECT_LE(PointDistance(steps.back().m_pos, target), ONE);
    bool aroundTheEnd = false;
    for (const BStarStep& s : steps) {
        EXPECT_EQ(m_Costs.m_Cost(s.m_pos.m_x, s.m_pos.m_z), 0) << "a step in the wall";
        aroundTheEnd = aroundTheEnd || s.m_pos.m_z >= F(25);
    }
    EXPECT_TRUE(aroundTheEnd);
    EXPECT_EQ(steps.back().m_status, STEP_SEARCH_LAST);
    EXPECT_GT(m_Search.GetTotalTime(), 0.0f);
    // The profiler takes the time once: all of it so far, then nothing until the next search.
    EXPECT_FLOAT_EQ(m_Search.TakeFrameTime(), m_Search.GetTotalTime());
    EXPECT_EQ(m_Search.TakeFrameTime(), 0.0f);
}

TEST_F(BStar2Fixture, OccupiedTargetsAndCheckBudgets)
{
    // Everything within 3 cells of the target is occupied by other units.
    const CPoint2D target(F(30), F(30));
    m_Costs.m_Cost = [&](Fixed x, Fixed z) { return PointDistance(CPoint2D(x, z), target) < F(3) ? OCCUPIED : 0; };
    CHandle& unit = Unit(1, F(30) - F(4), F(30));
    struct Case
    {
        const char* name;
        bool limited;
        int32_t expected;
    };
    // Four steps apart: a limited search may test 4 x 3 + 23 - 1 = 34 nodes; then 5.
    const Case cases[] = {{"limited checks run out", true, BSTAR_CHECKS_USED}, {"unlimited gives up", false, BSTAR_BEST}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_Search.NewTick();
        ASSERT_EQ(RunToEnd(Walker(ONE), BStarSpec::ForTarget(unit, 0, target, test.limited, ONE, false)),
                  test.expected);
        std::vector<BStarStep> steps;
        m_Search.GetWaypoints(steps);
        // The trajectory heads for the best free node: never into the occupied spot.
        for (const BStarStep& s : steps)
            EXPECT_GE(PointDistance(s.m_pos, target), F(3) - ONE / 8);
    }
    // A barging unit may walk over units, but the goal test still wants a free position.
    m_Search.NewTick();
    EXPECT_EQ(RunToEnd(Walker(ONE), BStarSpec::ForTarget(unit, 0, target, false, ONE, true)), BSTAR_BEST)
        << "only occupied positions within the goal radius";
}

TEST_F(BStar2Fixture, EscapeFromABlockedPlace)
{
    // The unit stands inside a blocked square 4 cells wide.
    m_Costs.m_Cost = [](Fixed x, Fixed z) {
        return (x >= F(8) && x < F(12) && z >= F(8) && z < F(12)) ? STATIC_BLOCK : 0;
    };
    CHandle& unit = Unit(1, F(10) + ONE / 4, F(10) + ONE / 4);
    CSpeedInfo speed = Walker(ONE / 4, false);
    ASSERT_EQ(RunToEnd(speed, BStarSpec::ForEscape(unit, 0, false)), BSTAR_COST_REACHED);
    std::vector<BStarStep> steps;
    ASSERT_TRUE(m_Search.GetWaypoints(steps));
    EXPECT_EQ(steps.front().m_pos, unit.GetPos());
    EXPECT_EQ(m_Costs.m_Cost(steps.back().m_pos.m_x, steps.back().m_pos.m_z), 0) << "ends outside";
    EXPECT_EQ(steps.front().m_speed, ONE / 4) << "walked at the unit's own speed";
}

TEST_F(BStar2Fixture, VanishedUnitsAndFinishingEarly)
{
    CHandle& unit = Unit(1, F(5), F(5));
    BStarSpec spec = BStarSpec::ForTarget(unit, 0, CPoint2D(F(300), F(5)), false, ONE, false);
    spec.m_unit = MakeHID(99, 0, 1);
    m_Search.RequestTurn(spec.m_unit);
    EXPECT_EQ(m_Search.StartSearch(Walker(ONE), spec), BSTAR_GONE);
    EXPECT_FALSE(m_Search.Release(spec.m_unit)) << "its counter is gone";

    m_Search.NewTick();
    spec.m_unit = unit.GetHID();
    ASSERT_EQ(m_Search.StartSearch(Walker(ONE), spec), BSTAR_MORE_TIME);
    // Giving up early takes the best node so far.
    int32_t result = m_Search.Finish();
    while (result == BSTAR_SMOOTHING)
        result = m_Search.ContinueSearch(unit.GetHID());
    EXPECT_EQ(result, BSTAR_BEST);
    std::vector<BStarStep> steps;
    ASSERT_TRUE(m_Search.GetWaypoints(steps));
    EXPECT_GT(steps.back().m_pos.m_x, F(5));

    // The owner vanishes while its search runs.
    ASSERT_EQ(m_Search.StartSearch(Walker(ONE), spec), BSTAR_MORE_TIME);
    m_Search.m_Units.clear();
    EXPECT_EQ(m_Search.ContinueSearch(unit.GetHID()), BSTAR_GONE);
    EXPECT_FALSE(m_Search.Release(unit.GetHID()));
}

TEST_F(BStar2Fixture, ConnectionsThatNeverArriveAreCutOff)
{
    // A unit that cannot stand and turns 1/4096 degree per tick, facing away from a target
    // three steps behind it: walking there directly would never end. Neighbouring nodes lie
    // one step apart and are reached in one tick, so the smoothing falls back to them.
    CHandle& unit = Unit(1, F(20), F(20), 0);
    CSpeedInfo speed = Walker(ONE, false);
    speed.m_MinSpeed = ONE / 2;
    speed.m_TurnSpeed = 1;
    speed.m_SpinSpeed = 2;
    const CPoint2D target(F(17), F(20));
    const int32_t result = RunToEnd(speed, BStarSpec::ForTarget(unit, 0, target, false, ONE / 2, false));
    EXPECT_EQ(result, BSTAR_GOAL);
    EXPECT_GT(m_Search.GetCutConnections(), 0);
    std::vector<BStarStep> steps;
    ASSERT_TRUE(m_Search.GetWaypoints(steps));
    ASSERT_EQ(steps.size(), 4u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].m_pos, CPoint2D(F(20 - static_cast<int32_t>(i)), F(20)));
}

namespace {
std::string SaveSearch(BStar2& search)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    search.Serialize(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

bool LoadSearch(const std::string& text, BStar2& search)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    return archive.Attach(&file, true) && search.Serialize(archive) && !archive.HasLoadFailed();
}
}  // namespace

TEST_F(BStar2Fixture, ASearchSavedBetweenItsCallsGoesOnAfterALoad)
{
    // The detour of the wall takes several calls; the game is saved after the first.
    m_Costs.m_Cost = [](Fixed x, Fixed z) { return (x >= F(14) && x < F(16) && z < F(25)) ? STATIC_BLOCK : 0; };
    CHandle& unit = Unit(1, F(10) + ONE / 2, F(10) + ONE / 2);
    CHandle& waiting = Unit(2, F(5), F(5));
    const BStarSpec spec = BStarSpec::ForTarget(unit, 0, CPoint2D(F(20) + ONE / 2, F(10) + ONE / 2), false, ONE, false);
    const CSpeedInfo speed = Walker(ONE / 2);

    TestSearch whole;
    whole.InitWithCosts(CAPACITY, &m_Costs, nullptr);
    whole.m_Units = m_Search.m_Units;
    whole.RequestTurn(unit.GetHID());
    ASSERT_EQ(whole.StartSearch(speed, spec), BSTAR_MORE_TIME);
    whole.RequestTurn(waiting.GetHID());
    const std::string text = SaveSearch(whole);

    TestSearch loaded;
    loaded.InitWithCosts(CAPACITY, &m_Costs, nullptr);
    loaded.m_Units = m_Search.m_Units;
    ASSERT_TRUE(LoadSearch(text, loaded));
    EXPECT_EQ(SaveSearch(loaded), text);
    // Both go on tick by tick; the search's owner keeps its turn, the waiting unit its count.
    int32_t a = BSTAR_MORE_TIME, b = BSTAR_MORE_TIME;
    for (int tick = 0; tick < 1000 && (a == BSTAR_MORE_TIME || a == BSTAR_SMOOTHING); ++tick) {
        whole.NewTick();
        loaded.NewTick();
        EXPECT_EQ(loaded.RequestTurn(waiting.GetHID()), whole.RequestTurn(waiting.GetHID()));
        a = whole.ContinueSearch(unit.GetHID());
        b = loaded.ContinueSearch(unit.GetHID());
        ASSERT_EQ(a, b) << "tick " << tick;
    }
    ASSERT_EQ(a, BSTAR_GOAL);
    std::vector<BStarStep> x, y;
    ASSERT_TRUE(whole.GetWaypoints(x));
    ASSERT_TRUE(loaded.GetWaypoints(y));
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].m_pos, y[i].m_pos) << i;
        EXPECT_EQ(x[i].m_dir, y[i].m_dir) << i;
    }
}

TEST_F(BStar2Fixture, ASavedSearchWhoseIndexesDoNotFitIsRefused)
{
    CHandle& unit = Unit(1, F(10), F(10));
    m_Search.RequestTurn(unit.GetHID());
    ASSERT_EQ(m_Search.StartSearch(Walker(ONE / 8), BStarSpec::ForTarget(unit, 0, CPoint2D(F(200), F(10)), false, ONE, false)),
              BSTAR_MORE_TIME);
    const std::string text = SaveSearch(m_Search);
    const size_t open = text.find("<m_Open><listsize>");
    ASSERT_NE(open, std::string::npos);
    const size_t item = text.find("<i0000>", open);
    ASSERT_NE(item, std::string::npos);
    std::string damaged = text;
    damaged.replace(item, text.find("</>", item) - item, "<i0000>99999");  // an open node beyond the nodes
    TestSearch loaded;
    loaded.InitWithCosts(CAPACITY, &m_Costs, nullptr);
    EXPECT_FALSE(LoadSearch(damaged, loaded));
    EXPECT_EQ(loaded.GetNodeCount(), 0) << "no search is left running";
}

TEST_F(BStar2Fixture, ASearchSavedAfterOneWhoseSmoothingGaveUpLoads)
{
    // Between x = 10 and 15 other units stand: a barging search walks over them to its target,
    // but no walk of the smoothing may end on them, so the smoothing gives up with its indexes
    // in the middle of the path.
    m_Costs.m_Cost = [](Fixed x, Fixed z) { return x > F(10) && x < F(15) && z < F(50) ? OCCUPIED + 1000 : 0; };
    CHandle& first = Unit(1, F(10), F(10), 0);
    EXPECT_EQ(RunToEnd(Walker(ONE), BStarSpec::ForTarget(first, 0, CPoint2D(F(16), F(10)), false, ONE / 2, true)),
              BSTAR_BEST)
        << "no connection from the start";
    std::vector<BStarStep> steps;
    m_Search.GetWaypoints(steps);

    // The next search is saved between its calls, as a game saved at that tick would be.
    CHandle& second = Unit(2, F(10), F(100));
    m_Search.NewTick();
    m_Search.RequestTurn(second.GetHID());
    ASSERT_EQ(m_Search.StartSearch(Walker(ONE / 8),
                                   BStarSpec::ForTarget(second, 0, CPoint2D(F(200), F(100)), false, ONE, false)),
              BSTAR_MORE_TIME);
    const std::string text = SaveSearch(m_Search);
    TestSearch loaded;
    loaded.InitWithCosts(CAPACITY, &m_Costs, nullptr);
    loaded.m_Units = m_Search.m_Units;
    ASSERT_TRUE(LoadSearch(text, loaded)) << "a search the game made is refused";
    EXPECT_EQ(SaveSearch(loaded), text);
    EXPECT_EQ(loaded.GetNodeCount(), m_Search.GetNodeCount());
}
