// The cannon, the gun and the ship's broadside of the shooting behaviour: when each fires, what
// it launches or hits, its reload, and when it tells its caller it can be used again.
#include "behaviours/combat/CannonballParticle.h"
#include "behaviours/combat/PropertyShootProjectile.h"
#include "engine/models/ModelGeometry.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "support/TestVisualProxy.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cannon_test {

// The first four numbers must match the GUID lines in TypesText; the wall piece is not defined
// there, so it has to come from the demo property file.
constexpr GUID kCannon = 5941, kGun = 5942, kShip = 5943, kEngineCannon = 5944, kWallPiece = 5204;
// Set as value 20 of the shooter. The expected damages follow from it: 100 for a ball, 34 for one
// of the gun's five shots.
constexpr int32_t kFar = 100;

std::string TypesText()
{
    // The test types are appended to the demo types, so both can be created in one world. The
    // animation numbers in the values return as keys of the label maps: 3 for the cannon's shot,
    // 2, 1 and 4 for the gun's present, shot and reload, 7 for the ship's port side. Change them
    // together.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5941\nNAME Testkanone\nVALUEID 100 0 0 65536\nPROPID 0\nPROPID 10\nVALUEID 110001 0 0 512\n"
           "VALUEID 110002 0 0 3\n"
           "\nGUID 5942\nNAME Testflinte\nVALUEID 100 0 0 196608\nPROPID 0\nPROPID 10\nVALUEID 110001 0 0 66560\n"
           "VALUEID 110002 0 0 1\nVALUEID 110003 0 0 2\nVALUEID 110004 0 0 4\nVALUEID 110005 0 0 5\n"
           "\nGUID 5943\nNAME Testschiff\nVALUEID 100 0 0 65536\nPROPID 0\nPROPID 10\nVALUEID 110001 0 0 131072\n"
           "VALUEID 110002 0 0 3\nVALUEID 110003 0 0 7\nVALUEID 110004 0 0 8\n"
           // A siege engine's cannon with two balls at hand; its crew's start animation (9) reloads it.
           "\nGUID 5944\nNAME Testgeschuetz\nVALUEID 100 0 0 65536\nPROPID 0\nPROPID 46\nVALUEID 470001 0 0 2097198\n"
           "VALUEID 470002 0 0 0\nVALUEID 470003 0 0 1\nVALUEID 470004 0 0 9\nPROPID 10\nVALUEID 110001 0 0 66048\n"
           "VALUEID 110002 0 0 3\nVALUEID 110005 0 0 2\n";
}

// A look that knows time labels per (animation, label).
class CLabelLook : public CTestVisualProxy {
public:
    CLabelLook(CHandle* owner, std::map<std::pair<int32_t, int32_t>, int32_t> labels)
        : CTestVisualProxy(owner), m_Labels(std::move(labels))
    {
    }
    // Nothing is played. The number is noted in order, and Range::Run sees from the grown list
    // that an animation has begun.
    int32_t StartAnimation(int32_t animation, float, bool, int32_t) override
    {
        started.push_back(animation);
        return 1;
    }
    // A label that is not in the map reads as 0 ms, so a test lists just the labels its weapon
    // needs.
    int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) override
    {
        auto it = m_Labels.find({animation, label});
        return it == m_Labels.end() ? 0 : it->second;
    }
    // For an unknown name the result is false and the output stays as it was.
    bool GetDummyPosition(const std::string& name, Vector3& out) override
    {
        auto it = dummies.find(name);
        if (it == dummies.end())
            return false;
        out = it->second;
        return true;
    }
    std::vector<int32_t> started;
    std::map<std::string, Vector3> dummies;

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> m_Labels;
};

// A shooter of one of the test types facing a target, driven in steps of 100 ms; it notes the
// times of the hits the target takes, of the balls in flight and of the shooter's replies.
struct Range {
    // Defaults are set before the objects are created, and the target's hit points are read last,
    // so the first step of Run compares against the starting value. If either object can't be made
    // the constructor stops early with look still null, which is why every test first asserts
    // shooter and target.
    explicit Range(GUID shooterType, std::map<std::pair<int32_t, int32_t>, int32_t> labels, GUID targetType = kWallPiece,
                   int32_t targetCx = 14)
        : world(TypesText())
    {
        world.SetDefaults(shooterType, {{14, 300}, {20, kFar}});
        world.SetDefaults(kWallPiece, {{14, 600}});
        world.SetDefaults(GUID_SOLDIER, {{14, 500}, {16, 160}});
        shooter = world.Create(shooterType, 0, 10, 10);
        target = world.Create(targetType, 1, targetCx, 10, CREATE_COUNTS_FOR_PLAYER);
        if (!shooter || !target)
            return;
        // The shooter takes ownership of the look; the raw pointer kept here is good as long as
        // the shooter keeps this render handle.
        auto owned = std::make_unique<CLabelLook>(shooter, std::move(labels));
        look = owned.get();
        shooter->SetRenderHandle(std::move(owned));
        // The reply ids below are built on this property's number, so the recorder put in its
        // place writes the shooter's replies into the world's journal.
        world.Record(shooter, PROPERTY_BOND_SLAVE);
        shooter->SetStatus(STATUS_FIGHTING, true);
        // The attack behaviour is switched off so that the test alone decides when the next shot
        // is asked for. The request takes effect with the apply call that follows.
        shooter->RequestPropertyEnable(PROPERTY_ATTACK, false);
        shooter->ApplyPropertyRequests();
        hitpoints = target->GetValues().GetCurrent(VALUE_HITPOINTS);
    }
    CPropertyShootProjectile* Shooting() const
    {
        return dynamic_cast<CPropertyShootProjectile*>(shooter->GetProperty(PROPERTY_SHOOT_PROJECTILE));
    }
    // The order carries the target's id and, as third parameter, the side of a broadside: 1 for
    // starboard, 0 for port. It reads the id through the target pointer, so the target must still
    // exist.
    void Request(int32_t side = 0)
    {
        shooter->IssueOrder(COrder(CMessageBlock(PMSG_SHOOTPROJECTILE, {target->GetHID(), 0, side}), kSuccess, HID_INVALID,
                                   kFault, HID_INVALID));
    }
    size_t Balls()
    {
        size_t n = 0;
        for (const auto& p : world.hm().GetWorldParticleList()->GetParticles())
            n += p && p->GetType() == CCannonballParticle::TYPE ? 1 : 0;
        return n;
    }
    // Runs ms of game time; a reply asks for the next shot when again is set.
    void Run(int32_t ms, bool again = false)
    {
        // Time moves in whole steps of 100 ms, so 250 would run 300. The clock advances before
        // anything is noted: an event of the very first step is stamped 100, and every stamp is
        // the end of its step.
        for (int32_t t = 0; t < ms; t += 100) {
            // A game step of 50 ms ticks half the objects for 100 ms each, as the game does.
            world.hm().DoGameTick(100);
            world.hm().DoGameTick(100);
            now += 100;
            // Looked up by id in each step because the target may be removed during the run. The
            // test has to set targetHid before the first call.
            CHandle* t2 = world.hm().GetHandle(targetHid, false);
            // A target that is not found counts as 0, so its remaining hit points are noted as one
            // last hit.
            const int32_t left = t2 ? t2->GetValues().GetCurrent(VALUE_HITPOINTS) : 0;
            // Gains are not noted, but mending in the same step makes a hit look smaller: 100 lost
            // and 1 mended reads as 99.
            if (left < hitpoints)
                hits.push_back({now, hitpoints - left});
            hitpoints = left;
            // A launch is a rise in the number of balls between two steps, so two balls leaving in
            // the same step would count as one.
            if (Balls() > ballsSeen)
                launches.push_back(now);
            // One time is added per started animation, which keeps animationAt and look->started
            // parallel: the same index means the same animation.
            for (; animationsSeen < look->started.size(); ++animationsSeen)
                animationAt.push_back(now);
            ballsSeen = Balls();
            // journalSeen lives on between steps and calls, so a reply is counted once. The size
            // is read anew on each pass because a request made inside the loop may add entries.
            for (; journalSeen < world.journal.size(); ++journalSeen) {
                const JournalEntry& e = world.journal[journalSeen];
                if (e.hid == shooter->GetHID() && e.what == "msg" && e.id == kSuccess.Id()) {
                    successes.push_back(now);
                    // The follow-up order uses the default side 0, and is given just while the
                    // lookup above found the target.
                    if (again && t2)
                        Request();
                }
            }
        }
    }

    const CMessageBlock kSuccess{7 * 256 + PROPERTY_BOND_SLAVE, {}};
    const CMessageBlock kFault{8 * 256 + PROPERTY_BOND_SLAVE, {}};
    ObjectTestWorld world;
    CHandle* shooter = nullptr;
    CHandle* target = nullptr;
    HID targetHid = HID_INVALID;
    CLabelLook* look = nullptr;
    int32_t hitpoints = 0;
    int32_t now = 0;
    size_t ballsSeen = 0;
    size_t journalSeen = 0;
    size_t animationsSeen = 0;
    std::vector<int32_t> animationAt;
    std::vector<std::pair<int32_t, int32_t>> hits;
    std::vector<int32_t> launches;
    std::vector<int32_t> successes;
};

// The cannon's shot: 800 ms, the ball leaves at 300 ms.
const std::map<std::pair<int32_t, int32_t>, int32_t> kCannonLabels{{{3, 1}, 800}, {{3, 3}, 300}};

// The ball's delay is measured from the start of the animation, not from the request, since the
// shot may begin a step after the order. With 100 ms stamps a label at 300 shows up as 300 to 400.
TEST(Cannon, FiresOneBallAtTheFireLabelWhichHitsTheWallWithTheFullFarAttackThenReloads)
{
    Range r(kCannon, kCannonLabels);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    r.Run(1000);
    ASSERT_EQ(r.launches.size(), 1u);
    ASSERT_FALSE(r.animationAt.empty());
    EXPECT_GE(r.launches[0] - r.animationAt[0], 300) << "at the fire label of the shot";
    EXPECT_LE(r.launches[0] - r.animationAt[0], 400);
    EXPECT_FALSE(r.Shooting()->CanShoot()) << "reloading";
    // Four cells of 128 world units at one unit a ms: 512 ms of flight, six ticks.
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].second, kFar) << "a wall takes the whole far attack";
    EXPECT_GE(r.hits[0].first - r.launches[0], 500);
    EXPECT_LE(r.hits[0].first - r.launches[0], 800);
    EXPECT_TRUE(r.successes.empty()) << "no reply before the reload";
    r.Run(6000);
    ASSERT_EQ(r.successes.size(), 1u);
    // Both runs end at 7000 ms, so the reply has to fall between six seconds after the launch and
    // that end.
    EXPECT_GE(r.successes[0], r.launches[0] + 6000) << "the reload takes 6 s";
    EXPECT_TRUE(r.Shooting()->CanShoot());
    ASSERT_FALSE(r.look->started.empty());
    EXPECT_EQ(r.look->started[0], 3) << "the shot animation";
}

TEST(Cannon, ARequestWhileReloadingFiresNothingAndIsAnsweredWhenTheReloadEnds)
{
    Range r(kCannon, kCannonLabels);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    r.Run(1000);
    // At 1000 ms the ball has left and the reload is running. Two requests therefore share one
    // ball and one reply.
    r.Request();
    r.Run(6000);
    EXPECT_EQ(r.launches.size(), 1u);
    EXPECT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.successes.size(), 1u) << "one reply, at the end of the reload";
}

TEST(Cannon, KeptFiringItBringsTheWallPieceDown)
{
    Range r(kCannon, kCannonLabels);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    // Single steps let the loop stop as soon as the wall falls; the limit of 120 s ends it if the
    // wall never does.
    while (r.now < 120000 && r.world.hm().GetHandle(r.targetHid, true))
        r.Run(100, true);
    ASSERT_EQ(r.world.hm().GetHandle(r.targetHid, true), nullptr) << "600 hit points, 100 a ball";
    // The wall mends 300 hit points a minute meanwhile.
    EXPECT_GE(r.launches.size(), 6u);
    // Between two shots about 30 hit points grow back, so a ball takes off about 70 net and the
    // wall falls near the ninth. Six would be enough without mending.
    EXPECT_LE(r.launches.size(), 10u);
    const size_t fired = r.launches.size();
    // Longer than the 6 s reload, so another shot would have had time to show.
    r.Run(7000, true);
    EXPECT_EQ(r.launches.size(), fired) << "no shot at the fallen wall";
}

TEST(Cannon, ATargetGoneBeforeTheFireEndsTheShotWithoutABall)
{
    Range r(kCannon, kCannonLabels);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    r.Run(100);
    // Removed after 100 ms, before the fire label at 300 can be reached.
    r.world.hm().DeleteHandle(r.targetHid);
    r.Run(1000);
    EXPECT_TRUE(r.launches.empty());
    // The reply arrives within about a second, far less than the 6 s reload: a shot without a ball
    // starts none.
    EXPECT_EQ(r.successes.size(), 1u) << "done at once";
    EXPECT_TRUE(r.Shooting()->CanShoot());
}

TEST(Cannon, ASiegeEngineCannonReloadsWithItsCrewOnceItsBallsAreSpent)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> labels = kCannonLabels;
    // Label 1 is the length of an animation, so the crew needs 1500 ms. Without this entry it
    // would read as 0.
    labels[{9, 1}] = 1500;
    Range r(kEngineCannon, labels);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    r.Run(3 * 3000, true);
    // Two balls, then the crew's reload before the third; the magazine's reload takes 2 s.
    ASSERT_GE(r.launches.size(), 3u);
    bool reloaded = false;
    size_t reloadAt = 0;
    // Finds the first start of animation 9. Its index tells how many animations came before it,
    // and also picks its time from animationAt.
    for (size_t i = 0; i < r.look->started.size(); ++i)
        if (r.look->started[i] == 9 && !reloaded) {
            reloaded = true;
            reloadAt = i;
        }
    ASSERT_TRUE(reloaded) << "the crew's start animation";
    EXPECT_EQ(reloadAt, 2u) << "after two shots";
    EXPECT_GE(r.launches[2] - r.animationAt[reloadAt], 1500 + 300) << "the reload, then the shot";
}

// The gun: present 500 ms; the shot 400 ms, the hit at 200 ms, its end 300 ms; reload 1000 ms.
const std::map<std::pair<int32_t, int32_t>, int32_t> kGunLabels{
    {{2, 1}, 500}, {{1, 1}, 400}, {{1, 3}, 200}, {{1, 4}, 300}, {{4, 1}, 1000}};

// The four earlier shots count with their full 400 ms and the fifth with its end label of 300. 100
// * 3400 / 2000 is 170 for the magazine, 34 for each of five shots; the soldier's 500 hit points
// outlast that.
TEST(Gun, AMagazineOfFiveHitsFiveTimesWithTheWholeSequenceOver2000MsSplitFiveWays)
{
    Range r(kGun, kGunLabels, GUID_SOLDIER, 13);
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request();
    r.Run(8000, true);
    // 500 + 400 * 4 + 300 + 1000 = 3400 ms: 100 * 3400 / 2000 / 5 = 34 a shot.
    ASSERT_GE(r.hits.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.hits[i].second, 34) << i;
    // 500 ms to present the gun plus 200 to the hit label.
    EXPECT_GE(r.hits[0].first, 700) << "presented first, then the shot's hit label";
    EXPECT_TRUE(r.launches.empty()) << "a gun launches nothing";
    ASSERT_FALSE(r.look->started.empty());
    EXPECT_EQ(r.look->started[0], 2) << "the present animation";
    // After the fifth shot the reload animation, then a full magazine.
    bool reloaded = false;
    for (int32_t a : r.look->started)
        reloaded = reloaded || a == 4;
    EXPECT_TRUE(reloaded);
}

// This ship has neither geometry nor dummies, so no cannon is found on the side asked for. Its
// reply comes when the broadside ends, before the reload, unlike the single cannon's.
TEST(Broadside, AShipWithoutCannonsOnThatSideFiresNothingAndReportsDoneARequestWhileReloadingWaits)
{
    Range r(kShip, {{{3, 1}, 600}, {{7, 1}, 600}});
    ASSERT_TRUE(r.shooter && r.target);
    r.targetHid = r.target->GetHID();
    r.Request(1);
    r.Run(1000);
    EXPECT_TRUE(r.launches.empty());
    ASSERT_EQ(r.successes.size(), 1u) << "the end of the broadside";
    EXPECT_FALSE(r.Shooting()->CanShoot());
    r.Request(1);
    r.Run(3000);
    EXPECT_EQ(r.successes.size(), 1u) << "reloading: the order waits";
    r.Run(3000);
    EXPECT_EQ(r.successes.size(), 2u) << "answered once reloaded";
    // The waiting order was answered without a new broadside, which would have left the ship
    // reloading again.
    EXPECT_TRUE(r.Shooting()->CanShoot());
    EXPECT_TRUE(r.launches.empty());
}

// A ship with two cannons to starboard (dummies steuercannon01, 02) and one to port.
std::unique_ptr<ModelGeometry> ShipGeometry()
{
    auto geometry = std::make_unique<ModelGeometry>();
    const float cell = static_cast<float>(kTestTile);
    // Two opposite corners are enough here: a box two cells wide and long around the origin, with
    // the cannons half a cell to either side.
    geometry->m_Bounds.m_Corners[0] = Vector3(-cell, 0.0f, -cell);
    geometry->m_Bounds.m_Corners[7] = Vector3(cell, 30.0f, cell);
    for (auto [name, x] : {std::pair{"steuercannon01", 0.5f}, {"steuercannon02", 0.5f}, {"backcannon01", -0.5f}}) {
        SubObject d;
        d.m_Type = SUBOBJECT_DUMMY;
        d.m_Name = name;
        d.m_Position = CVector3(x * cell, 10.0f, 0.0f);
        geometry->m_SubObjects.push_back(d);
    }
    return geometry;
}

TEST(Broadside, EachCannonOfTheSideFiresOneBallAtItsLabel)
{
    struct Case {
        int32_t side;
        size_t balls;
        int32_t anim;
    };
    // Starboard: the shoot animation (3), its labels 3 and 4 the two cannons; port: the
    // present animation (7), label 3 its one cannon.
    for (const Case& c : {Case{1, 2, 3}, Case{0, 1, 7}}) {
        Range r(kShip, {{{3, 1}, 900}, {{3, 3}, 200}, {{3, 4}, 500}, {{7, 1}, 900}, {{7, 3}, 300}});
        ASSERT_TRUE(r.shooter && r.target);
        const auto geometry = ShipGeometry();
        // The shooter gets a plain pointer and owns nothing. The geometry is destroyed before the
        // range, as it is declared later, so the pointer is taken back at the end of the pass.
        r.shooter->SetGeometry(geometry.get());
        // The look gets the same dummies by name, so that its positions agree with those in the
        // geometry.
        for (const SubObject& d : geometry->m_SubObjects)
            r.look->dummies[d.m_Name] = Vector3(d.m_Position.x, d.m_Position.y, d.m_Position.z);
        r.targetHid = r.target->GetHID();
        r.Request(c.side);
        r.Run(1600);
        // The starboard labels lie 300 ms apart, so the two balls leave in different steps and are
        // counted separately.
        EXPECT_EQ(r.launches.size(), c.balls) << "side " << c.side;
        int32_t lost = 0;
        for (const auto& hit : r.hits)
            lost += hit.second;
        // The wall mends a hit point or two meanwhile.
        EXPECT_NEAR(lost, kFar * static_cast<int32_t>(c.balls), 3) << "side " << c.side << ": every ball hits the wall";
        EXPECT_EQ(r.successes.size(), 1u) << c.side;
        ASSERT_FALSE(r.look->started.empty());
        EXPECT_EQ(r.look->started[0], c.anim) << c.side;
        r.shooter->SetGeometry(nullptr);
    }
}

}  // namespace cannon_test
