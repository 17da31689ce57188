// Where a walker goes to attack: the match query searches the cells around its quarry for the
// one nearest to the walker within its range band, inside its tether when it picked the target
// itself, and with a free line of fire when its shots need one; a quarry it cannot see or reach
// gives no position.
#include "WalkingCombatFakes.h"
#include "WalkingTestWorld.h"

#include "objects/FogState.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace walk_test;
using namespace walking;

namespace {
// List numbers stand for owners here. The walker belongs to 1 unless a test says otherwise, and
// the fog is read for player 1.
constexpr int32_t kEnemyList = 2;
constexpr int32_t kNeutralList = 8;
constexpr double kCell = 4096.0;

// One walker at cell (10, 10) and one quarry at (30, 10): same row, 20 cells apart, so the
// expected answers can be worked out along x alone.
struct Hunt {
    // A scout of the walker's player sees the quarry, or clears up the land around it.
    enum Scout { kNone, kSees, kClearsUp };
    explicit Hunt(WalkingTestWorld& t, int32_t walkerList = 1, Scout scout = kSees)
        : world(t), walker(t.world.Create(GUID_SOLDIER, walkerList, 10, 10)),
          quarry(t.world.Create(GUID_SOLDIER, kEnemyList, 30, 10))
    {
        attack = Install<CTestAttack>(walker, PROPERTY_ATTACK);
        // Both limits count from outline to outline; Inner() and Outer() add the two radii to
        // compare them with distances between centres.
        attack->minimum = Cells(3);
        attack->maximum = Cells(8);
        shooter = Install<CTestShooter>(walker, PROPERTY_SHOOT_PROJECTILE);
        // A friend near the quarry lets the walker's player see it.
        const int32_t wanted = scout == kClearsUp ? FOG_CLEAREDUP : FOG_VISIBLE;
        if (scout != kNone)
            t.world.Create(GUID_SOLDIER, 1, 31, 12)->SetClearingUp(scout == kClearsUp);
        // Stops at the first update that shows the wanted bit, or silently after 200. Without a
        // scout nothing need ever show it, so a test that depends on sight has to check Seen()
        // itself.
        for (int i = 0; i < 200 && (Fog() & wanted) == 0; ++i)
            t.hm().GetFog().UpdateFog();
    }
    // Fog bits of the quarry's cell as player 1 has them, even when the walker is on another list.
    int32_t Fog() const
    {
        return world.hm().FogQueries().GetFogState(FixedToInt(quarry->GetPosX()), FixedToInt(quarry->GetPosZ()), 1);
    }
    bool Seen() const { return (Fog() & FOG_VISIBLE) != 0; }
    CPropPtToPtWalking& walk() { return WalkingTestWorld::Walk(walker); }
    bool Find(bool attackMode, CPoint2D& at) { return walk().FindAttackPosition(quarry, attackMode, &at); }
    // The band the walker keeps from the quarry's position, in cells.
    double Inner() const { return (attack->minimum + walker->GetColRadius() + quarry->GetColRadius()) / kCell; }
    double Outer() const { return (attack->maximum + walker->GetColRadius() + quarry->GetColRadius()) / kCell; }
    double FromQuarry(const CPoint2D& p) const
    {
        // Dividing by kCell first turns the fixed-point differences into doubles, so squaring them
        // cannot overflow an int.
        return std::hypot((p.m_x - quarry->GetPosX()) / kCell, (p.m_z - quarry->GetPosZ()) / kCell);
    }

    // Held by reference, so a test must declare its world before its Hunt.
    WalkingTestWorld& world;
    CHandle* walker;
    CHandle* quarry;
    CTestAttack* attack = nullptr;
    CTestShooter* shooter = nullptr;
};

bool IsCellCentre(const CPoint2D& p)
{
    // The low 12 bits are the offset within a cell, and 2048 is its middle: 10.5 cells is 43008,
    // which leaves 2048.
    return (p.m_x & 4095) == 2048 && (p.m_z & 4095) == 2048;
}
} // namespace

TEST(WalkingAttackPosition, AnArcherStopsWithinItsBandOnItsOwnSide)
{
    WalkingTestWorld t;
    Hunt hunt(t);
    ASSERT_TRUE(hunt.Seen());
    CPoint2D at;
    ASSERT_TRUE(hunt.Find(true, at));
    EXPECT_TRUE(IsCellCentre(at));
    EXPECT_GE(hunt.FromQuarry(at), hunt.Inner());
    EXPECT_LE(hunt.FromQuarry(at), hunt.Outer());
    EXPECT_EQ(at.m_z, Cells(10.5)) << "straight towards the walker";
    EXPECT_LT(at.m_x, hunt.quarry->GetPosX()) << "on the walker's side";
}

TEST(WalkingAttackPosition, AWallBetweenPushesAFreeShotCloser)
{
    struct Case {
        const char* name;
        bool needsFreeShot;
        bool westOfWall;
    };
    const Case cases[] = {{"shots fly over anything", false, true}, {"shots need a free line", true, false}};
    // Between the walker's column 10 and the quarry's 30. The outer limit alone allows a stop near
    // column 22, west of the wall; a free line forces one at column 26 or beyond.
    constexpr int32_t kWallColumn = 26;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        Hunt hunt(t);
        if (c.needsFreeShot)
            hunt.attack->SetMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
        CHeightMap& heights = *t.hm().World().GetHeightMap();
        // The wall fills every row, so no line of fire can slip round its end.
        for (int32_t z = 0; z < kTestMapSize; ++z)
            heights.SetHeight(kWallColumn, z, 3 * 4096, HID(1), true);
        // Taken before the search, to compare with the position afterwards.
        const CPoint3D before = hunt.walker->GetPos();
        CPoint2D at;
        ASSERT_TRUE(hunt.Find(true, at));
        EXPECT_EQ(FixedToInt(at.m_x) < kWallColumn, c.westOfWall) << at.m_x / kCell;
        EXPECT_GE(hunt.FromQuarry(at), hunt.Inner());
        EXPECT_LE(hunt.FromQuarry(at), hunt.Outer());
        EXPECT_EQ(hunt.walker->GetPos(), before) << "the tests from other cells put the walker back";
        if (c.needsFreeShot) {
            // Asks the height map directly about the chosen cell, so the result does not rest on
            // the column check alone.
            EXPECT_TRUE(heights.IsLineOfFireFreeAt(hunt.walker->GetHID(), hunt.quarry->GetHID(), t.hm(),
                                                   PathCell{FixedToInt(at.m_x), FixedToInt(at.m_z)}, true));
        }
    }
}

TEST(WalkingAttackPosition, AnAutomaticTargetIsSoughtOnlyInsideTheTether)
{
    struct Case {
        const char* name;
        bool automatic;
        // Negative means no tether, as in the last case.
        double tether;  // cells
        bool found;
    };
    // The band's nearest cells lie about 12 cells from the walker's home.
    const Case cases[] = {
        {"an ordered target, short tether", false, 5, true},
        {"an automatic target, short tether", true, 5, false},
        {"an automatic target, long tether", true, 15, true},
        {"an automatic target, no tether", true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        Hunt hunt(t);
        hunt.attack->automatic = c.automatic;
        CBehaviourSettings& s = WalkingProbe(hunt.walk()).m_BehaviourSettings;
        // Home is where the walker stands. The quarry is 20 cells away and the band reaches 8 plus
        // the radii, so the nearest stop is a little under 12 cells off: too far for a tether of
        // 5, within one of 15.
        s.m_HomePosition = COrientedPoint(CPoint2D(hunt.walker->GetPos()), NO_DIRECTION);
        s.m_TetherLength = Cells(c.tether);
        CPoint2D at;
        EXPECT_EQ(hunt.Find(true, at), c.found);
        // An ordered target may lie beyond the tether, and a failed search has no position to
        // measure.
        if (c.found && c.automatic && c.tether > 0) {
            EXPECT_LE(PointDistance(at, CPoint2D(hunt.walker->GetPos())), Cells(c.tether));
        }
    }
}

TEST(WalkingAttackPosition, OutsideAttackModeTheWalkerGoesToTheQuarrysEdge)
{
    WalkingTestWorld t;
    Hunt hunt(t);
    CPoint2D at;
    ASSERT_TRUE(hunt.Find(false, at));
    // Both outlines touch, less the step the walker takes at its present speed.
    const double reach =
        (hunt.walker->GetColRadius() + hunt.quarry->GetColRadius() - WalkingProbe(hunt.walk()).m_SpeedInfo.m_CurSpeed) / kCell;
    // Not a cell centre this time but an exact point west of the quarry. The tolerance, 1/1024 of
    // a cell, is 4 fixed-point units.
    EXPECT_NEAR(at.m_x / kCell, 30.5 - reach, 1.0 / 1024);
    EXPECT_EQ(at.m_z, Cells(10.5));
}

TEST(WalkingAttackPosition, AQuarryUnseenOrOutOfReachGivesNoPosition)
{
    struct Case {
        const char* name;
        int32_t walkerList;
        bool scout;
        bool offGround;
        bool attackMode;
        bool found;
    };
    const Case cases[] = {
        {"unseen", 1, false, false, true, false},
        {"a neutral walker needs no sight", kNeutralList, false, false, true, true},
        {"on ground the walker cannot enter, not attacking", 1, true, true, false, false},
        {"seen and open, not attacking", 1, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        Hunt hunt(t, c.walkerList, c.scout ? Hunt::kSees : Hunt::kNone);
        // Blocks the quarry's own cell after it has been placed there.
        if (c.offGround)
            t.Block(30, 10);
        CPoint2D at;
        EXPECT_EQ(hunt.Find(c.attackMode, at), c.found);
    }
}

TEST(WalkingAttackPosition, CanAttackAnswersFromHereFromElsewhereOrNot)
{
    enum Setup { kFarAway, kInRangeClearedUp, kInRangeSeen, kFixedAim, kCrewOnWall, kGone };
    struct Case {
        const char* name;
        Setup setup;
        // 0 is a refusal. 2 is given both out of range and in range on cleared-up land, so it does
        // not by itself mean that the walker must move; 3 comes in range with sight only.
        int32_t answer;
    };
    const Case cases[] = {
        {"out of range: a near fighter finds a place to fight from", kFarAway, 2},
        {"in range where the player's units clear up", kInRangeClearedUp, 2},
        {"in range, only seen", kInRangeSeen, 3},
        {"out of range and unable to turn", kFixedAim, 0},
        {"a crew member on a wall, for a walker that cannot shoot", kCrewOnWall, 0},
        {"a target that is gone", kGone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        Hunt hunt(t, 1, c.setup == kInRangeClearedUp ? Hunt::kClearsUp : Hunt::kSees);
        // Set in every case, so it never accounts for a difference between the answers.
        WalkingProbe(hunt.walk()).m_QuarryBeliefs.m_Attack = true;
        HID target = hunt.quarry->GetHID();
        // Moves the walker to 6 cells from the quarry, inside the band; the other setups stay 20
        // cells away.
        if (c.setup == kInRangeClearedUp || c.setup == kInRangeSeen)
            hunt.walker->SetPosition(CPoint3D(CPoint2D(Cells(24.5), Cells(10.5)), 0), false, false);
        // Same distance as the first case, so the fixed aim alone turns the 2 into a 0.
        if (c.setup == kFixedAim)
            hunt.attack->SetMatchBits(MATCH_ATTACK_FIXED_AIM);
        if (c.setup == kCrewOnWall)
            hunt.quarry->SetStatus(STATUS_CREW_A | STATUS_ONWALL, true);
        // The quarry stays in the world; only the handle asked about changes, to one that this
        // small world has not given out.
        if (c.setup == kGone)
            target = HID(0x7FFF);
        EXPECT_EQ(hunt.walk().CanAttackUnit(target), c.answer);
    }
}
