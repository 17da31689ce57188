// Whether a walker can shoot at its target from where it stands: a unit that cannot move aims
// only within its shoot tolerance, and a shot that must clear the ground is flown over the
// height map, where obstacles of anyone but the target block it.
#include "WalkingCombatFakes.h"
#include "WalkingTestWorld.h"

#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "world/HeightMap.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace walk_test;
using namespace walking;

namespace {
// It differs from the archer's own list, so the target belongs to another player.
constexpr int32_t kLineOfFireEnemyList = 2;
constexpr double kPi = 3.14159265358979323846;

// A soldier with the test attack and shooter installed. The pointers to both behaviours are
// borrowed: Install hands ownership to the unit, so they are good only while the unit keeps them.
struct Archer {
    explicit Archer(WalkingTestWorld& t) : unit(t.Soldier(10, 10))
    {
        attack = Install<CTestAttack>(unit, PROPERTY_ATTACK);
        // The targets stand 5 cells away and the minimum stays 0, so range is not what decides a
        // shot in these tests.
        attack->maximum = Cells(15);
        shooter = Install<CTestShooter>(unit, PROPERTY_SHOOT_PROJECTILE);
        // Direction 0 points along +x. EnemyAt measures its angles from that axis and does not
        // read the archer's direction, so this facing must stay 0.
        unit->SetDirection(0);
    }
    CPropPtToPtWalking& walk() { return WalkingTestWorld::Walk(unit); }
    // Hands the walk the real distance between the two units, measured anew on each call.
    bool CanShootAt(CHandle* target)
    {
        return walk().LineOfFire(PointDistance(CPoint2D(unit->GetPos()), CPoint2D(target->GetPos())), target->GetHID(),
                                 true);
    }
    CHandle* unit;
    CTestAttack* attack;
    CTestShooter* shooter;
};

// An enemy at degrees from the archer's facing, 5 cells away.
CHandle* EnemyAt(WalkingTestWorld& t, const CHandle& archer, double degrees)
{
    // The cell given here is only provisional; the enemy is moved to its real place below.
    CHandle* enemy = t.world.Create(GUID_SOLDIER, kLineOfFireEnemyList, 30, 30);
    const double a = degrees * kPi / 180.0;
    // At 0 degrees the enemy lands at (15.5, 10.5), in the archer's own row; at 90 degrees at
    // (10.5, 15.5).
    const CPoint2D at(archer.GetPosX() + Cells(5 * std::cos(a)), archer.GetPosZ() + Cells(5 * std::sin(a)));
    enemy->SetPosition(CPoint3D(at, 0), false, false);
    return enemy;
}
} // namespace

TEST(WalkingLineOfFire, AUnitThatCannotMoveShootsOnlyWithinItsTolerance)
{
    struct Case {
        const char* name;
        double degrees;
        bool fixedAim;
        bool canMove;
        bool shoots;
    };
    const Case cases[] = {
        {"straight ahead", 0, true, false, true},
        {"inside the tolerance, left", 29, true, false, true},
        {"inside the tolerance, right", -29, true, false, true},
        {"just outside, left", 31, true, false, false},
        {"just outside, right", -31, true, false, false},
        {"behind", 180, true, false, false},
        {"a unit that can move turns to its target", 90, true, true, true},
        {"no fixed aim", 90, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        // The test also reads the debug log, so the messages must be switched on before the call.
        t.hm().SetDebugMessages(true);
        Archer archer(t);
        // The tolerance counts to each side of the facing: 29 and -29 are inside, 31 and -31
        // outside.
        archer.attack->toleranceDegrees = 30;
        if (c.fixedAim)
            archer.attack->SetMatchBits(MATCH_ATTACK_FIXED_AIM);
        // The angle limits only a unit with fixed aim that cannot move. Lifting either condition
        // lets the target at 90 degrees be shot at.
        WalkingProbe(archer.walk()).m_CanMove = c.canMove;
        CHandle* enemy = EnemyAt(t, *archer.unit, c.degrees);
        LogCapture log;
        EXPECT_EQ(archer.CanShootAt(enemy), c.shoots);
        // The message must appear exactly when the shot is refused. The log holds the sharp s as
        // the single byte 0xDF, so the search text must not use its UTF-8 form.
        EXPECT_EQ(log.Contains("Ziel nicht im Schu\xDF" "winkel"), !c.shoots) << log.All();
    }
}

TEST(WalkingLineOfFire, ObstaclesOfOthersBetweenBlockTheShot)
{
    // This must equal the default height of CTestShooter, which the test leaves untouched.
    constexpr Fixed kShotHeight = 2 * 4096;
    enum Owner { kNobody, kTheTarget, kSomeoneElse };
    struct Case {
        const char* name;
        bool checksLineOfFire;
        bool canShoot;
        Fixed obstacle;  // at the cell half way, 0 for none
        Owner owner;
        bool free;
    };
    // Only an obstacle strictly higher than the shot blocks it, and not one that belongs to the
    // target.
    const Case cases[] = {
        {"open ground", true, true, 0, kNobody, true},
        {"a wall higher than the shot", true, true, 3 * 4096, kSomeoneElse, false},
        {"a wall as high as the shot", true, true, kShotHeight, kSomeoneElse, true},
        {"a wall lower than the shot", true, true, 4096, kSomeoneElse, true},
        {"the target's own building", true, true, 3 * 4096, kTheTarget, true},
        {"no shot to test with", true, false, 0, kNobody, false},
        {"a unit whose shots need no free line", false, true, 3 * 4096, kSomeoneElse, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        t.hm().SetDebugMessages(true);
        Archer archer(t);
        if (c.checksLineOfFire)
            archer.attack->SetMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
        // A refusing shooter returns no flight, and without one the line counts as blocked.
        archer.shooter->refuses = !c.canShoot;
        // The shot runs along row 10 from x 10.5 to 15.5 in 500 ms, about 100 ms a cell, so at 200
        // ms it is at 12.5, over the obstacle's column 12.
        CHandle* enemy = EnemyAt(t, *archer.unit, 0);
        // It lends the obstacle an owner other than the target and stands far from the line
        // itself.
        CHandle* bystander = t.world.Create(GUID_SOLDIER, 3, 40, 40);
        if (c.obstacle != 0)
            t.hm().World().GetHeightMap()->SetHeight(12, 10, c.obstacle,
                                             c.owner == kTheTarget ? enemy->GetHID() : bystander->GetHID(), true);
        LogCapture log;
        EXPECT_EQ(archer.CanShootAt(enemy), c.free);
        EXPECT_EQ(log.Contains("LineOfFire ist versperrt"), !c.free) << log.All();
    }
}

TEST(WalkingLineOfFire, ACarrierAsksTheUnitItCarries)
{
    struct Case {
        const char* name;
        bool carrierBit;
        bool carriedBit;
        bool free;
    };
    // A wall stands between; the carried unit's bit alone decides whether it counts.
    const Case cases[] = {
        {"the carried unit checks", false, true, false},
        {"only the carrier checks", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        Archer archer(t);
        // It is placed in row 11, next to the line of the shot and not on it.
        CHandle* carried = t.Soldier(11, 11);
        CTestAttack* carriedAttack = Install<CTestAttack>(carried, PROPERTY_ATTACK);
        carriedAttack->maximum = Cells(15);
        if (c.carrierBit)
            archer.attack->SetMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
        if (c.carriedBit)
            carriedAttack->SetMatchBits(MATCH_ATTACK_CHECK_LINE_OF_FIRE);
        // The link names the carried unit and the status below marks the archer as carrying; the
        // test sets both before it asks.
        archer.unit->SetLinkedHID(carried->GetHID());
        archer.unit->SetStatus(STATUS_CARRIING, true);
        CHandle* enemy = EnemyAt(t, *archer.unit, 0);
        // The owner is an HID other than the enemy's, so the exception for the target's own
        // building does not apply.
        t.hm().World().GetHeightMap()->SetHeight(12, 10, 3 * 4096, carried->GetHID() + 100, true);
        EXPECT_EQ(archer.CanShootAt(enemy), c.free);
    }
}

TEST(HeightMapLineOfFire, AShooterTriedFromAnotherCellIsPutBack)
{
    WalkingTestWorld t;
    Archer archer(t);
    CHandle* enemy = EnemyAt(t, *archer.unit, 0);
    CHeightMap& heights = *t.hm().World().GetHeightMap();
    // A wall across row 10 at column 12: in the way from the archer's own cell, not from row 14.
    heights.SetHeight(12, 10, 3 * 4096, HID(1), true);
    const CPoint3D before = archer.unit->GetPos();
    const Fixed facing = archer.unit->GetAbsoluteDirection();
    // From this cell the line to the enemy falls from z 14.5 to 10.5. Over column 12 it is still
    // between about 13.3 and 12.5, clear of the wall in row 10.
    const PathCell around{10, 14};
    EXPECT_TRUE(heights.IsLineOfFireFreeAt(archer.unit->GetHID(), enemy->GetHID(), t.hm(), around, true));
    // The shooter notes its owner's place when it makes the flight, so this shows the archer
    // really stood in the other cell during the test.
    EXPECT_EQ(archer.shooter->shotFrom, CPoint2D(Cells(10.5), Cells(14.5))) << "the shot left from the cell's centre";
    EXPECT_EQ(archer.unit->GetPos(), before);
    EXPECT_EQ(archer.unit->GetAbsoluteDirection(), facing);
    // The same wall blocks the shot from the archer's own cell, so the free result above comes
    // from the other cell and not from a wall that is ignored.
    EXPECT_FALSE(heights.IsLineOfFireFree(archer.unit->GetHID(), enemy->GetHID(), t.hm())) << "from where it stands";
    const PathCell targetCell{FixedToInt(enemy->GetPosX()), FixedToInt(enemy->GetPosZ())};
    const int32_t shots = archer.shooter->shots;
    EXPECT_TRUE(heights.IsLineOfFireFreeAt(archer.unit->GetHID(), enemy->GetHID(), t.hm(), targetCell, true));
    // MakeShotFlight counts each flight it hands out, so an unchanged count means that none was
    // made.
    EXPECT_EQ(archer.shooter->shots, shots) << "the target's own cell needs no shot";
    EXPECT_FALSE(heights.IsLineOfFireFreeAt(archer.unit->GetHID(), HID(0x7FFF), t.hm(), around, true))
        << "a target that is gone";
}
