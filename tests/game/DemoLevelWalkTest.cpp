// A walk on the demo level: a soldier of Westmark sent across riverford (through the ford, past
// the trees) arrives within its goal radius facing the ordered way, in about as many ticks as
// its coarse path is long at its speed; its place every tick is the same in two runs and in
// every build (the trace hash below was recorded with GCC and confirmed with Clang).
#include "LevelTestSupport.h"

#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "objects/HandleManagerWorld.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr const char* kRiverfordLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kWalkSoldier = 5101;
constexpr int32_t kWestmarkList = 0;
constexpr int32_t kHalfTickMs = 50;
constexpr int32_t kWalkTickLimit = 3000;
constexpr Fixed kOneDegree = 4096;
constexpr int32_t kToleranceDegrees = 5;
// The soldier's "Geschwindigkeit" in data/projects/default.dat, in cells per tick.
constexpr double kDemoSoldierSpeed = 160.0 / 1280.0;
// Facing south on arrival.
constexpr Fixed kOrderedFacing = -90 * kOneDegree;
constexpr double kGoalX = 112.5, kGoalZ = 40.5;

struct Sample {
    Fixed x, z, dir;
    bool operator==(const Sample&) const = default;
};

struct DemoWalk {
    bool loaded = false;
    bool accepted = false;
    std::vector<Sample> trace;
    std::vector<CPoint2D> coarse;
    int32_t ticks = 0;
    bool standing = false;
    bool steppedOnBlocked = false;
    CPoint2D end;
    Fixed endDir = 0;
};

uint64_t HashOf(const std::vector<Sample>& trace)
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

// The camp's first soldier: its way out passes friends standing in the camp.
CHandle* FirstSoldier(CHandleManager& hm)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmarkList); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWestmarkList, slot))
            if (h->GetTypeGUID() == kWalkSoldier)
                return h;
    return nullptr;
}

DemoWalk WalkAcrossRiverford(const char* folderName)
{
    DemoWalk run;
    GameFolder folder(folderName);
    if (!folder.HasArchive())
        return run;
    CGameEngine engine;
    LoadWholeLevel(engine, kRiverfordLevel);
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* soldier = FirstSoldier(hm);
    run.loaded = !engine.HasLevelFailed() && soldier != nullptr;
    if (!run.loaded)
        return run;
    PathPlanner& planner = *hm.World().GetPathPlanner();
    auto& walk = *static_cast<CPropPtToPtWalking*>(soldier->GetProperty(PROPERTY_WALKING));
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {static_cast<Fixed>(kGoalX * 4096), static_cast<Fixed>(kGoalZ * 4096), 0,
                                                   kOrderedFacing, kToleranceDegrees, 0});
    run.accepted = soldier->IssueOrder(COrder(order));
    run.coarse.push_back(CPoint2D(soldier->GetPos()));
    for (const CPoint3D& p : walk.GetHighPath())
        run.coarse.push_back(CPoint2D(p));
    for (run.ticks = 0; run.ticks < kWalkTickLimit && soldier->HasStatus(STATUS_MOVE); ++run.ticks) {
        hm.DoGameTick(kHalfTickMs);
        hm.DoGameTick(kHalfTickMs);
        run.trace.push_back({soldier->GetPosX(), soldier->GetPosZ(), soldier->GetAbsoluteDirection()});
        run.steppedOnBlocked = run.steppedOnBlocked || planner.GetCellCost(FixedToInt(soldier->GetPosX()),
                                                                           FixedToInt(soldier->GetPosZ()),
                                                                           walk.GetPlane1x1()) != 0;
    }
    run.standing = !soldier->HasStatus(STATUS_MOVE);
    run.end = CPoint2D(soldier->GetPos());
    run.endDir = soldier->GetAbsoluteDirection();
    return run;
}

double CoarseLength(const std::vector<CPoint2D>& points)
{
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot((points[i].m_x - points[i - 1].m_x) / 4096.0, (points[i].m_z - points[i - 1].m_z) / 4096.0);
    return length;
}

// Recorded from a GCC build.
constexpr uint64_t kRiverfordWalkTrace = 0x81397ed7f6814f4cull;
} // namespace

TEST(DemoLevelWalk, SoldierSentAcrossRiverfordArrivesFacingTheOrderedWay)
{
    const DemoWalk run = WalkAcrossRiverford("demo_walk");
    ASSERT_TRUE(run.loaded) << "the demo_data target was not built, or the level has no Westmark soldier";
    ASSERT_TRUE(run.accepted);
    ASSERT_TRUE(run.standing) << "still walking after " << run.ticks << " ticks at (" << run.end.m_x / 4096.0 << ", "
                              << run.end.m_z / 4096.0 << ")";
    EXPECT_FALSE(run.steppedOnBlocked);
    // The soldier's size is its goal radius when the order names none.
    EXPECT_LE(std::hypot(run.end.m_x / 4096.0 - kGoalX, run.end.m_z / 4096.0 - kGoalZ), 1229 / 4096.0);
    EXPECT_LE(std::abs(FixedNormalizeAngle(run.endDir - kOrderedFacing)), kToleranceDegrees * kOneDegree);
    const double length = CoarseLength(run.coarse);
    EXPECT_GT(length, 86.0) << "from the west base to the far bank";
    const double ideal = length / kDemoSoldierSpeed;
    // Getting past the friends standing in the camp costs a few ticks.
    EXPECT_NEAR(run.ticks, ideal, ideal * 0.05) << "ticks against path length / speed";
}

TEST(DemoLevelWalk, TheSameWalkTwiceGivesTheSamePlaceEveryTick)
{
    const DemoWalk first = WalkAcrossRiverford("demo_walk_first");
    const DemoWalk second = WalkAcrossRiverford("demo_walk_second");
    ASSERT_TRUE(first.loaded && second.loaded);
    ASSERT_FALSE(first.trace.empty());
    EXPECT_EQ(first.trace, second.trace);
    const uint64_t hash = HashOf(first.trace);
    if (kRiverfordWalkTrace != 0)
        EXPECT_EQ(hash, kRiverfordWalkTrace) << "trace hash 0x" << std::hex << hash;
    else
        ADD_FAILURE() << "record the trace hash 0x" << std::hex << hash;
}
