// Whole walks on a fixture map: a soldier sent across the map around a wall, its position
// every tick compared between runs and against a recorded trace hash (the same on GCC and
// Clang builds), and a path that a new building blocks while the unit walks it.
#include "WalkingTestWorld.h"

#include "behaviours/locomotion/WalkPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace walk_test;
using namespace walking;

namespace {
constexpr int32_t kTickLimit = 1000;

struct Sample {
    Fixed x, z, dir;
    bool operator==(const Sample&) const = default;
};

struct WalkRun {
    std::vector<Sample> trace;
    int32_t ticks = 0;
    bool arrived = false;
    bool gaveUp = false;
    bool steppedOnBlocked = false;
    CPoint2D end;
    Fixed endDir = 0;
};

uint64_t TraceHash(const std::vector<Sample>& trace)
{
    uint64_t h = 1469598103934665603ull;
    for (const Sample& s : trace)
        for (int32_t v : {s.x, s.z, s.dir})
            for (int i = 0; i < 4; ++i) {
                h ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
                h *= 1099511628211ull;
            }
    return h;
}

// A wall of cells x 20..22 from the bottom edge up to row 30.
void BuildWall(WalkingTestWorld& t) { t.BlockRect(20, 0, 22, 30); }

// Ticks the level until the walk reports back; block(t, tick) may change the map meanwhile.
template <class Change>
WalkRun Walk(WalkingTestWorld& t, CHandle* soldier, const CMessageBlock& order, Change change)
{
    WalkRun run;
    EXPECT_TRUE(soldier->IssueOrder(t.Order(order)));
    for (run.ticks = 0; run.ticks < kTickLimit; ++run.ticks) {
        run.arrived = t.Count(kArrived) > 0;
        run.gaveUp = t.Count(kGaveUp) > 0;
        if (run.arrived || run.gaveUp)
            break;
        change(t, run.ticks);
        t.Round();
        run.trace.push_back({soldier->GetPosX(), soldier->GetPosZ(), soldier->GetAbsoluteDirection()});
        run.steppedOnBlocked = run.steppedOnBlocked || t.IsBlocked(soldier->GetPosX(), soldier->GetPosZ());
    }
    run.end = CPoint2D(soldier->GetPos());
    run.endDir = soldier->GetAbsoluteDirection();
    return run;
}

// Counts what a walk shows; shows nothing.
class CCountingPresentation : public IWalkPresentation {
public:
    int32_t AttachDummyEffect(HID, const std::string&, const std::string&) override { return ++effects; }
    void StopEffect(HID, int32_t) override {}
    void PlaceEffect(const Vector3&, const std::string&) override {}
    void AddFootprint(const Vector3&, float, int32_t, int32_t) override { ++footprints; }
    void AddSurfRing(const Vector3&) override {}
    void PlaySound(const std::string&, const Vector3&) override {}
    void PlayActionSound(int32_t, int32_t, const Vector3&, GUID) override { ++sounds; }
    int32_t sounds = 0;
    int32_t effects = 0;
    int32_t footprints = 0;
};

// On screen the frame shows the unit between ticks and chooses its animations.
WalkRun AcrossTheMap(bool onScreen = false)
{
    WalkingTestWorld t;
    BuildWall(t);
    // Ground that takes footprints, well above the water.
    t.LayGround(100.0f, 40.0f, TEXTURE_BIT_FOOTPRINTS);
    CHandle* soldier = t.Soldier(4, 4);
    // The coarse path around the wall's top end, then to the goal, facing along +x.
    const CMessageBlock order(PMSG_PTTOPT_PATH, {Cells(50.5), Cells(40.5), 0, 0, 0, 0, 5, Cells(18.5), Cells(32.5),
                                                 Cells(24.5), Cells(32.5)});
    return Walk(t, soldier, order, [onScreen, soldier](WalkingTestWorld&, int32_t) {
        if (onScreen)
            for (int frame = 0; frame < 3; ++frame)
                soldier->GetProperty(PROPERTY_WALKING)->DoFrameTick(16);
    });
}

double PathLength(const std::vector<std::pair<double, double>>& points)
{
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].first - points[i - 1].first, points[i].second - points[i - 1].second);
    return length;
}

// Recorded from a GCC build and confirmed with a Clang build: any change to the walk's
// arithmetic shows here.
constexpr uint64_t kAcrossTheMapTrace = 0xbff50b984b801d71ull;
} // namespace

TEST(WalkingScenario, SoldierSentAcrossArrivesFacingTheOrderedWay)
{
    const WalkRun run = AcrossTheMap();
    ASSERT_TRUE(run.arrived) << "after " << run.ticks << " ticks at (" << run.end.m_x / 4096.0 << ", "
                             << run.end.m_z / 4096.0 << ")";
    EXPECT_FALSE(run.gaveUp);
    EXPECT_FALSE(run.steppedOnBlocked);
    const double dx = run.end.m_x / 4096.0 - 50.5, dz = run.end.m_z / 4096.0 - 40.5;
    EXPECT_LE(std::hypot(dx, dz), 1229 / 4096.0) << "inside the goal radius (the soldier's size)";
    EXPECT_LE(std::abs(run.endDir), 5 * kDeg) << "facing along +x within the tolerance";
    const double length = PathLength({{4.5, 4.5}, {18.5, 32.5}, {24.5, 32.5}, {50.5, 40.5}});
    const double ideal = length / (kSoldierSpeed / 4096.0);
    EXPECT_NEAR(run.ticks, ideal, ideal * 0.04) << "steps against path length / speed";
}

TEST(WalkingScenario, TheSameWalkTwiceGivesTheSamePositionsEveryTick)
{
    const WalkRun first = AcrossTheMap();
    const WalkRun second = AcrossTheMap();
    ASSERT_FALSE(first.trace.empty());
    EXPECT_EQ(first.trace, second.trace);
    const uint64_t hash = TraceHash(first.trace);
    if (kAcrossTheMapTrace != 0)
        EXPECT_EQ(hash, kAcrossTheMapTrace) << "trace hash 0x" << std::hex << hash;
    else
        ADD_FAILURE() << "record the trace hash 0x" << std::hex << hash;
}

TEST(WalkingScenario, WhatIsShownNeverChangesTheWalk)
{
    const WalkRun headless = AcrossTheMap();
    CCountingPresentation shown;
    SetWalkPresentation(&shown);
    const WalkRun onScreen = AcrossTheMap(true);
    SetWalkPresentation(nullptr);
    EXPECT_GT(shown.footprints, 50) << "the walk was shown (a footprint every second tick)";
    EXPECT_EQ(shown.sounds, headless.ticks - 1) << "a step sound every walking tick but the one that arrives";
    EXPECT_EQ(onScreen.trace, headless.trace);
    EXPECT_EQ(onScreen.ticks, headless.ticks);
}

TEST(WalkingScenario, ABuildingPlacedOnThePathIsNeverWalkedThrough)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(4, 10);
    const CMessageBlock order(PMSG_PTTOPT_PATH, {Cells(40.5), Cells(10.5), 0, 0, 0, NO_DIRECTION, 5});
    const WalkRun run = Walk(t, soldier, order, [](WalkingTestWorld& world, int32_t tick) {
        if (tick == 20)
            world.BlockRect(20, 8, 22, 12);
    });
    EXPECT_FALSE(run.steppedOnBlocked);
    EXPECT_TRUE(run.arrived || run.gaveUp) << "the walk ends one way or the other";
    EXPECT_LT(run.ticks, kTickLimit);
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE)) << "no unit stands still with an active walk";
    if (run.arrived)
        EXPECT_GT(run.end.m_x, Cells(22)) << "it went around";
    else
        EXPECT_LT(run.end.m_x, Cells(20)) << "it stopped in front of the building";
}
