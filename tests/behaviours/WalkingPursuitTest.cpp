// A pursuer after a fleeing quarry: a slower quarry is caught on the way (the order's success
// reply); a faster one stays out of reach while it runs and is caught where it stops.
#include "WalkingTestWorld.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace walk_test;
using namespace walking;

namespace {

constexpr int32_t kPursuitTickLimit = 600;

struct PursuitRun {
    bool caught = false;
    bool gaveUp = false;
    bool quarryWalking = false;  // when the pursuit ended
    int32_t ticks = 0;
    Fixed distanceAtEnd = 0;
    std::string log;
};

// The quarry flees along row 30 towards column 58; the pursuer starts 4 cells behind it. The
// slow one of the two is a worker at half the soldier's speed.
PursuitRun Pursue(bool quarrySlower)
{
    WalkingTestWorld t;
    t.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, kSoldierSpeedValue / 2}, {17, 10}, {22, 1}, {28, 100}});
    CHandle* pursuer = quarrySlower ? t.Soldier(10, 30) : t.world.Create(GUID_WORKER, 1, 10, 30);
    CHandle* quarry = quarrySlower ? t.world.Create(GUID_WORKER, 1, 14, 30) : t.Soldier(14, 30);
    LogCapture log;
    t.hm().SetDebugMessages(true);
    EXPECT_TRUE(quarry->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(58.5), Cells(30.5), 0, NO_DIRECTION, 5, 0}))));
    EXPECT_TRUE(pursuer->IssueOrder(t.Order(CMessageBlock(
        PMSG_PTTOPT_FINDTO_UNIT, {static_cast<int32_t>(quarry->GetHID()), 0, 0, 0, 180, WALKFLAG_ATTACK, 0, 0}))));
    PursuitRun run;
    for (run.ticks = 0; run.ticks < kPursuitTickLimit; ++run.ticks) {
        run.caught = t.Count(kArrived) > 0;
        run.gaveUp = t.Count(kGaveUp) > 0;
        if (run.caught || run.gaveUp)
            break;
        t.Round();
    }
    run.distanceAtEnd = pursuer->GetDistanceToHandle(*quarry);
    run.quarryWalking = quarry->HasStatus(STATUS_MOVE);
    run.log = log.All();
    return run;
}

TEST(WalkingPursuit, ASlowerQuarryIsCaughtOnTheWayAFasterOneWhereItStops)
{
    struct Case {
        const char* name;
        bool quarrySlower;
    };
    const Case cases[] = {
        {"slower quarry", true},
        {"faster quarry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PursuitRun run = Pursue(c.quarrySlower);
        EXPECT_LT(run.ticks, kPursuitTickLimit) << "the pursuit neither caught nor gave up";
        EXPECT_TRUE(run.caught);
        EXPECT_FALSE(run.gaveUp);
        EXPECT_NE(run.log.find("Caught handle"), std::string::npos);
        EXPECT_LE(run.distanceAtEnd, WALK_QUARTER_CELL) << "caught within reach";
        EXPECT_EQ(run.quarryWalking, c.quarrySlower) << "the faster quarry is caught only once it stands";
    }
}

} // namespace
