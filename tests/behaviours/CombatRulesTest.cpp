// The fixed numbers of combat: the flight of a shot, the bow's launch angle, the attack record
// a hit travels as, and the damage and timing of a melee blow.
#include "behaviours/combat/AttackInfo.h"
#include "behaviours/combat/PropertyDying.h"
#include "behaviours/combat/PropertyFightNear.h"
#include "behaviours/combat/PropertyShootProjectile.h"
#include "behaviours/combat/Trajectory.h"
#include "game/GameFeedback.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"
#include "support/TestVisualProxy.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One cell in fixed point; the tests also use it as one second and as one degree.
constexpr Fixed kCell = 4096;
// Takes the height as the middle argument, but the point wants the ground pair (x, z) first and
// the height last. Casting cuts off fractions below 1/4096.
CPoint3D At(double x, double y, double z)
{
    return CPoint3D(CPoint2D(static_cast<Fixed>(x * kCell), static_cast<Fixed>(z * kCell)), static_cast<Fixed>(y * kCell));
}

TEST(BallisticTrajectory, DefaultStraightShotTakesItsDistanceOverFiveCellsPerSecond)
{
    CTrajectory t;
    EXPECT_TRUE(t.SetupDefault(At(0, 0, 0), At(10, 0, 0)));
    // Ten cells at five a second are two seconds, and the duration is held in fixed-point seconds:
    // 8192.
    EXPECT_EQ(t.GetDuration(), 2 * kCell);
    EXPECT_EQ(t.GetGravitation(), 0);
    struct Row {
        int32_t ms;
        double x;
    };
    // Before the launch the start point, beyond 30 s the point at 30 s (the line goes on).
    for (const Row& r : {Row{0, 0}, Row{1000, 5}, Row{2000, 10}, Row{-500, 0}, Row{40000, 150}}) {
        CPoint3D p;
        t.GetPosition(r.ms, p);
        SCOPED_TRACE(r.ms);
        EXPECT_NEAR(p.m_x, r.x * kCell, 4);
        EXPECT_EQ(p.m_y, 0);
        EXPECT_EQ(p.m_z, 0);
    }
}

TEST(BallisticTrajectory, SetUpOnTheSpotFailsBallisticUntouchedStraightWritten)
{
    CTrajectory ballistic;
    // Start and target share the ground point (3, 4) and differ just in height, so there is no
    // ground distance to fly. The ballistic set-up then returns false before writing anything, and
    // the start time stays 0 instead of 777.
    EXPECT_FALSE(ballistic.SetupBallistic(At(3, 0, 4), At(3, 5, 4), 10 * kCell, 0, 777));
    EXPECT_EQ(ballistic.GetStartTime(), 0);
    EXPECT_EQ(ballistic.GetVelocity(), 0);
    CTrajectory straight;
    // The straight set-up also returns false, but has already stored start time, velocity and
    // target. After a failure the two kinds therefore leave different states behind.
    EXPECT_FALSE(straight.Setup(At(3, 0, 4), At(3, 5, 4), 10 * kCell, 777));
    EXPECT_EQ(straight.GetStartTime(), 777);
    EXPECT_EQ(straight.GetVelocity(), 10 * kCell);
    EXPECT_EQ(straight.GetDuration(), 0);
    EXPECT_EQ(straight.GetTargetPt().m_y, 5 * kCell);
}

TEST(BallisticTrajectory, LaunchAngleIsRaisedCappedOrTheMinimumAndTheArcMeetsTheTarget)
{
    struct Row {
        const char* name;
        CPoint3D target;
        double minAngle;
        double angle;  // expected launch angle, degrees
    };
    // The target's direction is raised by 15 degrees, then held to 70, and a steeper minimum wins
    // over both. Level ground gives 0 + 15 = 15, or 30 with that minimum; one cell away and 20
    // down is about 87 degrees steep and is cut to 70; a minimum of 80 passes the cap.
    const Row rows[] = {
        {"flat: 15 degrees raised", At(10, 0, 0), 0, 15},
        {"flat with a steeper minimum", At(10, 0, 0), 30, 30},
        {"far below, short: capped at 70", At(1, -20, 0), 0, 70},
        {"minimum above 70 used unchanged", At(10, 0, 0), 80, 80},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CTrajectory t;
        t.SetupBallistic(At(0, 0, 0), r.target, 10 * kCell, static_cast<Fixed>(r.minAngle * kCell));
        EXPECT_NEAR(t.GetSlopeAngle(), r.angle * kCell, 2);
        EXPECT_LE(t.GetGravitation(), 0);
        CPoint3D end;
        // Turns fixed-point seconds into ms: 4096 * 1000 / 4096 = 1000. The product is widened to
        // 64 bits because it would overflow 32 bits for flights beyond about 524 s.
        const int32_t ms = static_cast<int32_t>(static_cast<int64_t>(t.GetDuration()) * 1000 / kCell);
        t.GetPosition(ms, end);
        EXPECT_NEAR(end.m_x, r.target.m_x, kCell / 50);
        EXPECT_NEAR(end.m_y, r.target.m_y, kCell / 20);
    }
    // The arc rises first: half way it is above the straight line.
    CTrajectory arc;
    arc.SetupBallistic(At(0, 0, 0), At(10, 0, 0), 10 * kCell, 0);
    CPoint3D mid;
    arc.GetPosition(500, mid);
    // A level arc peaks at distance * tan(angle) / 4, here 10 * 0.268 / 4 or about 0.67 of a cell,
    // so half a cell is a bound it clears.
    EXPECT_GT(mid.m_y, kCell / 2);
    int32_t pitch = 0, yaw = 0;
    CPoint3D p;
    // Late in the flight the nose points down, which is a positive pitch; flying along x gives a
    // yaw of 90 whole degrees.
    arc.GetPositionAtTime(900, p, pitch, yaw);
    EXPECT_GT(pitch, 0);  // descending
    EXPECT_EQ(yaw, 90);
}

TEST(BallisticTrajectory, HeightOverAGroundPointFollowsTheFlightAndIsSaved)
{
    CTrajectory t;
    t.SetupBallistic(At(0, 1, 0), At(8, 1, 0), 8 * kCell, 20 * kCell, 300);
    Fixed over = -1;
    // 4.5 cells at 8 a second take 562 ms. GetPosition counts from the launch, so the start time
    // of 300 is not added to it.
    t.GetHeightAt(16, 2, over, 4);  // (4.5, 1) in cells: about half way
    CPoint3D p;
    t.GetPosition(562, p);
    EXPECT_NEAR(over, p.m_y, kCell / 20);
    CTrajectory same;
    // A trajectory that was never set up has no height to give and leaves the caller's value
    // alone.
    Fixed untouched = 1234;
    same.GetHeightAt(1, 1, untouched, 0);
    EXPECT_EQ(untouched, 1234);

    const std::string text = SaveArchiveText([&](CTextArchive& a) { t.Serialize(a); });
    CTrajectory loaded;
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.Serialize(a); }));
    CPoint3D a, b;
    // Positions after loading must be equal to the last unit, not just close, so everything the
    // flight is computed from has to be saved.
    t.GetPosition(700, a);
    loaded.GetPosition(700, b);
    EXPECT_EQ(a.m_x, b.m_x);
    EXPECT_EQ(a.m_y, b.m_y);
    EXPECT_EQ(loaded.GetStartTime(), 300);
    EXPECT_EQ(loaded.GetYRot(), t.GetYRot());
}

TEST(BowLaunchAngle, TwoThirdsOfTheTypeValueWithinZeroTo45)
{
    struct Row {
        int32_t value;
        int32_t degrees;
    };
    // The limits apply after the two thirds are taken: 90 gives 60 and is held to 45, while
    // limiting first would give 30. Fractions of a degree are dropped, so 10 gives 6.
    for (const Row& r : {Row{90, 45}, Row{-30, 0}, Row{10, 6}, Row{45, 30}, Row{0, 0}}) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(CPropertyShootProjectile::LaunchAngleFromTypeValue(r.value), r.degrees * kCell);
    }
}

TEST(AttackRecord, HitMessageRoundTripsAndWrongCountsAreRefused)
{
    CAttackInfo a;
    a.AttackerHID = 0x812;
    a.AttackerGUID = 5105;
    a.AttackerStatus = 0x2;
    a.AttackerFightRange = 8 * kCell;
    a.AttackPoints = -17;
    a.AttackerPos = At(3, 1, 4);
    a.m_PrimaryAttack = 1;
    a.m_FireAttack = 1;
    a.m_TargetPos = At(9, 2, 6);
    const CMessageBlock hit = a.ToHitMessage();
    EXPECT_EQ(hit.Id(), PMSG_ENERGY_ADDHITPOINTS);
    EXPECT_EQ(hit.Count(), 14);
    EXPECT_EQ(hit.Param(0), -17);
    EXPECT_EQ(hit.Param(13), 8 * kCell);
    CAttackInfo b;
    ASSERT_TRUE(b.FromHitMessage(hit));
    // Comparing the rebuilt message checks all 14 parameters at once, without naming the fields.
    EXPECT_EQ(b.ToHitMessage(), hit);
    EXPECT_TRUE(b.IsFireAttack());

    CMessageBlock shortHit = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, 13);
    CAttackInfo c;
    c.AttackPoints = 5;
    // One parameter too few, or another message id, is refused before anything is written: the 5
    // set above survives both calls.
    EXPECT_FALSE(c.FromHitMessage(shortHit));
    EXPECT_FALSE(c.FromHitMessage(CMessageBlock(PMSG_DIE, {1, 2})));
    EXPECT_EQ(c.AttackPoints, 5);
}

// An object's look that knows time labels per (animation, label).
class CLabelRenderHandle : public CTestVisualProxy {
public:
    CLabelRenderHandle(CHandle* owner, std::map<std::pair<int32_t, int32_t>, int32_t> labels)
        : CTestVisualProxy(owner), m_Labels(std::move(labels))
    {
    }
    int32_t StartAnimation(int32_t, float, bool, int32_t) override { return 1; }
    int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) override
    {
        // An absent label reads as 0, the same value Blow passes for a second hit that does not
        // exist.
        auto it = m_Labels.find({animation, label});
        return it == m_Labels.end() ? 0 : it->second;
    }

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> m_Labels;
};

// The positional sounds a fight asks for: (action, play flags, type) and the place in cells.
class CombatSounds : public IGameFeedback {
public:
    struct Sound {
        int32_t action, flags;
        GUID guid;
        float x, z;
    };
    // Keeps the ground position and drops the height and the last argument, which no test here
    // looks at.
    void PlayActionSound3D(int32_t action, int32_t flags, const Vector3& world, GUID guid, int32_t) override
    {
        sounds.push_back({action, flags, guid, world.x, world.z});
    }
    std::vector<Sound> sounds;
};

struct BlowRun {
    std::vector<std::pair<int32_t, int32_t>> hits;  // (ms after the order, hit points lost)
    std::vector<CombatSounds::Sound> sounds;
    // Both reply times stay -1 until the reply comes, so -1 at the end means it never did.
    int32_t successAt = -1;
    int32_t faultAt = -1;
    std::string log;
};

// The demo soldier's blow animation is 3; value 19 (near attack) 50.
BlowRun Blow(int32_t end, int32_t hit1, int32_t hit2, int32_t targetHitpoints = 0)
{
    ObjectTestWorld world;
    CombatSounds sounds;
    // The economy keeps a plain pointer to the local sounds, which are destroyed before the world
    // because they are declared after it. It is set back to null before returning.
    world.hm().GetEconomy().SetFeedback(&sounds);
    world.SetDefaults(GUID_SOLDIER, {{13, 30}, {14, 500}, {16, 160}, {19, 50}, {22, 1}, {28, 100}});
    CHandle* a = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* b = world.Create(GUID_SOLDIER, 1, 11, 10);
    BlowRun run;
    if (!a || !b)
        return run;
    a->SetRenderHandle(std::make_unique<CLabelRenderHandle>(
        a, std::map<std::pair<int32_t, int32_t>, int32_t>{{{3, 1}, end}, {{3, 2}, hit1}, {{3, 22}, hit2}}));
    // 0 keeps the 500 hit points of the type; a small value lets a single blow kill.
    if (targetHitpoints > 0)
        b->GetValues().SetCurrent(VALUE_HITPOINTS, targetHitpoints);
    CRecordingProperty* replies = world.Record(a, PROPERTY_BOND_SLAVE);
    a->SetStatus(STATUS_FIGHTING, true);
    // No attack behaviour: it would take the blow's replies and go on fighting.
    a->RequestPropertyEnable(PROPERTY_ATTACK, false);
    a->ApplyPropertyRequests();
    // Captured from here on, so the log holds what the fight writes and not the noise of the
    // set-up.
    LogCapture log;
    const int32_t before0 = b->GetValues().GetCurrent(VALUE_HITPOINTS);
    const CMessageBlock success(7 * 256 + PROPERTY_BOND_SLAVE, {});
    const CMessageBlock fault(8 * 256 + PROPERTY_BOND_SLAVE, {});
    a->IssueOrder(COrder(CMessageBlock(PMSG_FIGHTNEAR, {b->GetHID()}), success, HID_INVALID, fault, HID_INVALID));
    int32_t before = before0;
    // Four seconds leave room for the blow and its reply. Times are the ends of 100 ms steps, so
    // they are compared by order rather than by exact value.
    for (int32_t ms = 100; ms <= 4000; ms += 100) {
        world.hm().DoGameTick(50);
        world.hm().DoGameTick(50);
        const int32_t now = b->GetValues().GetCurrent(VALUE_HITPOINTS);
        if (now != before)
            run.hits.push_back({ms, before - now});
        before = now;
        // The whole journal is read again in every step; the test for a negative time keeps the
        // first arrival.
        for (const JournalEntry& e : world.journal)
            if (e.hid == a->GetHID() && e.what == "msg") {
                if (e.id == success.Id() && run.successAt < 0)
                    run.successAt = ms;
                if (e.id == fault.Id() && run.faultAt < 0)
                    run.faultAt = ms;
            }
    }
    (void)replies;
    run.log = log.All();
    run.sounds = sounds.sounds;
    world.hm().GetEconomy().SetFeedback(nullptr);
    return run;
}

TEST(MeleeBlow, DamageIsTheAnimationLengthTimesTheNearAttackOver2000SplitOverItsHits)
{
    // end 1000 ms, value 50: 1000 * 50 / 2000 = 25 at the hit label.
    const BlowRun one = Blow(1000, 400, 0);
    ASSERT_EQ(one.hits.size(), 1u) << one.log;
    EXPECT_EQ(one.hits[0].second, 25);
    EXPECT_GT(one.successAt, one.hits[0].first);
    EXPECT_EQ(one.faultAt, -1);
    // A second hit label at 700 ms: 12 and 13.
    const BlowRun two = Blow(1000, 400, 700);
    ASSERT_EQ(two.hits.size(), 2u) << two.log;
    // 25 does not halve evenly: the first hit takes 25 / 2 = 12 and the last one the remaining 13,
    // so nothing is lost by rounding.
    EXPECT_EQ(two.hits[0].second, 12);
    EXPECT_EQ(two.hits[1].second, 13);
    EXPECT_LT(two.hits[0].first, two.hits[1].first);
    EXPECT_GT(two.successAt, two.hits[1].first);
}

TEST(MeleeBlow, EveryHitSoundsAtTheStrikerAndTheFallenCries)
{
    // Two hit labels: two blow sounds of the striker's type (action 6, flags 67) where it stands.
    const BlowRun two = Blow(1000, 400, 700);
    ASSERT_EQ(two.sounds.size(), 2u) << two.log;
    for (const CombatSounds::Sound& s : two.sounds) {
        EXPECT_EQ(s.action, 6);
        EXPECT_EQ(s.flags, 67);
        EXPECT_EQ(s.guid, GUID_SOLDIER);
        // The ratio works in whatever unit the position is given. The striker's is 1, while the
        // struck one at (11.5, 10.5) would give about 1.1.
        EXPECT_NEAR(s.x / s.z, 1.0f, 0.01f) << "at the striker (10.5, 10.5), not the struck";
    }
    // A blow that kills: the blow, then the death cry (action 101) of the fallen's type at its place.
    const BlowRun kill = Blow(1000, 400, 0, 10);
    // The target has 10 hit points and the blow takes 25, so the one hit is fatal and exactly two
    // sounds follow.
    ASSERT_EQ(kill.sounds.size(), 2u) << kill.log;
    EXPECT_EQ(kill.sounds[0].action, 6);
    EXPECT_EQ(kill.sounds[1].action, 101);
    EXPECT_EQ(kill.sounds[1].flags, 67);
    EXPECT_EQ(kill.sounds[1].guid, GUID_SOLDIER);
    EXPECT_GT(kill.sounds[1].x, kill.sounds[0].x) << "the fallen stood east of the striker";
}

TEST(MeleeBlow, FaultyTimeLabelsAreRefusedWithTheWarning)
{
    struct Row {
        const char* name;
        int32_t end, hit1, hit2;
    };
    // Every hit has to lie strictly before the end, and the end must not be 0: 1000 against 1000
    // already fails, as does 600 against 500.
    const Row rows[] = {{"second hit at the end", 1000, 400, 1000},
                        {"no end label", 0, 400, 0},
                        {"hit after the end", 500, 600, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const BlowRun run = Blow(r.end, r.hit1, r.hit2);
        // In the first row the hit at 400 would be fine by itself, yet no damage is done: the
        // labels are judged as a set before the blow lands, and the caller gets the fault reply.
        EXPECT_TRUE(run.hits.empty());
        EXPECT_EQ(run.successAt, -1);
        EXPECT_GT(run.faultAt, 0);
        EXPECT_NE(run.log.find("Fehlerhafte Timelabels"), std::string::npos) << run.log;
    }
}

} // namespace
