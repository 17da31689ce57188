// A pursuer after a fleeing quarry: a slower quarry is caught on the way (the order's success
// reply); a faster one stays out of reach while it runs and is caught where it stops, unless
// the pursuer is tethered to its home: then it gives up (the fault reply), stands where it gave
// up and later walks home.
#include "WalkingCombatFakes.h"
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
    bool pursuerStands = false;  // a round after the pursuit ended
    int32_t ticks = 0;
    Fixed distanceAtEnd = 0;
    Fixed overlapAtEnd = 0;  // how far the two stand inside each other's collision radius
    Fixed fromHome = 0;  // where the pursuit ended
    Fixed quarryFromHome = 0;
    bool keptPosition = false;
    bool backHome = false;  // stands within a cell of home some rounds later
    std::string log;
};

// The quarry flees along row 30 (or on a slant to another row) towards column 58; the pursuer
// starts 4 cells behind it. The slow one of the two is a worker at half the soldier's speed.
// tether < 0: none. A tethered pursuer hunts a target its attack behaviour chose itself, the
// only kind the tether holds back.
// moveHomeAfter > 0: so many rounds into the chase the home moves 8 cells behind the pursuer.
PursuitRun Pursue(bool quarrySlower, double tether, int32_t moveHomeAfter, double fleeToZ, double quarryX)
{
    WalkingTestWorld t;
    t.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, kSoldierSpeedValue / 2}, {17, 10}, {22, 1}, {28, 100}});
    CHandle* pursuer = quarrySlower ? t.Soldier(10, 30) : t.world.Create(GUID_WORKER, 1, 10, 30);
    CHandle* quarry = quarrySlower ? t.world.CreateAt(GUID_WORKER, 1, Vector3(static_cast<float>(quarryX) * kTestTile, 0.0f, 30.5f * kTestTile))
                                  : t.Soldier(14, 30);
    CPoint2D home(pursuer->GetPos());
    CTestAttack* attack = nullptr;
    // The soldier's own attack behaviour would stop it at its weapon's reach: the stand-in
    // answers a reach of 0, so that the walk alone decides where the pursuit ends.
    if (quarrySlower && tether < 0)
        Install<CTestAttack>(pursuer, PROPERTY_ATTACK);
    if (tether >= 0) {
        attack = Install<CTestAttack>(pursuer, PROPERTY_ATTACK);
        attack->automatic = attack->wasAutomatic = true;
        EXPECT_EQ(pursuer->SendMessage(CMessageBlock(PMSG_PTTOPT_BEHAVIOURSETTINGS, {1, 1, Cells(tether), 0, 0})), 0);
    }
    LogCapture log;
    t.hm().SetDebugMessages(true);
    if (fleeToZ >= 0) {
        EXPECT_TRUE(quarry->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(58.5), Cells(fleeToZ), 0, NO_DIRECTION, 5, 0}))));
    }
    EXPECT_TRUE(pursuer->IssueOrder(t.Order(CMessageBlock(
        PMSG_PTTOPT_FINDTO_UNIT, {static_cast<int32_t>(quarry->GetHID()), 0, 0, 0, 180, WALKFLAG_ATTACK, 0, 0}))));
    PursuitRun run;
    for (run.ticks = 0; run.ticks < kPursuitTickLimit; ++run.ticks) {
        run.caught = t.Count(kArrived) > 0;
        run.gaveUp = t.Count(kGaveUp) > 0;
        if (run.caught || run.gaveUp)
            break;
        if (moveHomeAfter > 0 && run.ticks == moveHomeAfter) {
            home = CPoint2D(home.m_x - Cells(8), home.m_z);
            EXPECT_EQ(pursuer->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {home.m_x, home.m_z})), 1);
        }
        t.Round();
    }
    run.distanceAtEnd = pursuer->GetDistanceToHandle(*quarry);
    run.overlapAtEnd = pursuer->GetColRadius() + quarry->GetColRadius() -
                       PointDistance(CPoint2D(pursuer->GetPos()), CPoint2D(quarry->GetPos()));
    run.quarryWalking = quarry->HasStatus(STATUS_MOVE);
    const CPoint2D end(pursuer->GetPos());
    run.fromHome = PointDistance(home, end);
    run.quarryFromHome = PointDistance(home, CPoint2D(quarry->GetPos()));
    if (attack)
        attack->automatic = false;  // the attack behaviour has let its target go
    t.Round();
    run.keptPosition = CPoint2D(pursuer->GetPos()) == end;
    run.pursuerStands = !pursuer->HasStatus(STATUS_MOVE);
    for (int32_t i = 0; i < kPursuitTickLimit && !run.backHome; ++i) {
        t.Round();
        run.backHome = !pursuer->HasStatus(STATUS_MOVE) && PointDistance(home, CPoint2D(pursuer->GetPos())) <= Cells(1);
    }
    run.log = log.All();
    return run;
}

TEST(WalkingPursuit, ASlowerQuarryIsCaughtAFasterOneOnlyWhereItStopsOrWithinTheTether)
{
    struct Case {
        const char* name;
        bool quarrySlower;
        double tether;  // cells, -1 none
        int32_t moveHomeAfter;
        const char* logged;
        double fleeToZ = 30.5;  // the quarry's goal row, column 58; < 0: it stands
        double quarryX = 14.5;  // where the worker stands, in cells
    };
    // A tethered walker plans no step beyond its tether, and an automatic target outside it is
    // not followed: with the quarry gone out of it the walker gives up at the end of its leg.
    // Standing beyond the tether (its home moved away) ends the chase on the next tick.
    const Case cases[] = {
        {"slower quarry", true, -1, 0, "Caught handle"},
        {"slower quarry fleeing on a slant", true, -1, 0, "Caught handle", 47.5},
        {"a quarry standing off the cell grid", true, -1, 0, "Caught handle", -1, 15.3},
        {"faster quarry, no tether", false, -1, 0, "Caught handle"},
        {"faster quarry, tethered", false, 6, 0, "because I can't find it (it vanished into the fog"},
        {"faster quarry, home moved away", false, 6, 5, "because its too far from my home).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tethered = c.tether >= 0;
        const PursuitRun run = Pursue(c.quarrySlower, c.tether, c.moveHomeAfter, c.fleeToZ, c.quarryX);
        EXPECT_LT(run.ticks, kPursuitTickLimit) << "the pursuit neither caught nor gave up";
        EXPECT_EQ(run.caught, !tethered);
        EXPECT_EQ(run.gaveUp, tethered) << "the give-up sends the order's fault message";
        EXPECT_NE(run.log.find(c.logged), std::string::npos);
        EXPECT_TRUE(run.keptPosition) << "the pursuer stays where the pursuit ended";
        EXPECT_TRUE(run.pursuerStands);
        if (!tethered) {
            EXPECT_LE(run.distanceAtEnd, WALK_QUARTER_CELL) << "caught within reach";
            EXPECT_LE(run.overlapAtEnd, 0) << "caught where it touches the quarry, not inside it";
            EXPECT_EQ(run.quarryWalking, c.quarrySlower && c.fleeToZ >= 0) << "the faster quarry is caught only once it stands";
            EXPECT_FALSE(run.backHome) << "no home without a tether";
            continue;
        }
        EXPECT_TRUE(run.quarryWalking) << "given up while the quarry still flees";
        EXPECT_GT(run.quarryFromHome, Cells(c.tether));
        if (c.moveHomeAfter > 0) {
            EXPECT_EQ(run.ticks, c.moveHomeAfter + 1) << "given up on the first tick beyond the tether";
            EXPECT_GT(run.fromHome, Cells(c.tether));
        } else {
            EXPECT_LE(run.fromHome, Cells(c.tether));
        }
        EXPECT_TRUE(run.backHome) << "a tethered unit goes home after the give-up";
        EXPECT_NE(run.log.find("Going home"), std::string::npos);
    }
}

} // namespace
