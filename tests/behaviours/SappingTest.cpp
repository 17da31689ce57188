// A sapper digs in, moves underground at its type's speed and at the sap's end blows the target
// and itself up, comes out at a gate (which opens for a minute), or, discovered by the target's
// listening post, fails; a target gone meanwhile ends the sap. Speed and delay stay sound for
// any speed value.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertySapping.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sapping_test {

// Runs saps through an object world filled with the demo types and three added ones, and checks
// what becomes of sapper and target. SapWorld holds the world, the sapper and its sapping
// behaviour. DigInAt sends the two messages that begin a sap, TickUntilUnderground carries it past
// the dig-in, and Ticks then moves it along, so the calls belong in that order. The outcome is
// read from the behaviour's status, type and distance and from the objects themselves. The speed
// test needs no world, since it calls static functions.
constexpr GUID kSapper = 5936, kGate = 5932, kListeningPost = 9111;

std::string TypesText()
{
    // The records repeat the numbers of kSapper, kGate and kListeningPost as text, so a changed
    // constant has to be changed here too. The leading line break keeps each record apart from the
    // text before it.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5936\nNAME Mineur\nVALUEID 100 0 0 327680\nPROPID 52\nVALUEID 530005 0 0 1\n"
           "\nGUID 5932\nNAME Mauertor\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 2089\n"
           "\nGUID 9111\nNAME Horchposten\nVALUEID 100 0 0 2621440\n";
}

TEST(Sapping, SpeedAndDiscoveryDelayStaySound)
{
    const struct {
        const char* name;
        int32_t seconds;
        Fixed distance;
        // Distance covered per tick. 4096 divided by ten times the seconds, remainder dropped,
        // gives 409 for one second and 81 for five; the slowest speed still yields 1, or the sap
        // would never arrive.
        Fixed step;
        int32_t delay;
    } cases[] = {
        {"one second a tile", 1, 8192, 409, 500},     // 1 x 8192 x 1000 / 4096 / 4
        {"five seconds a tile", 5, 8192, 81, 2500},
        {"no speed given: as one second", 0, 4096, 409, 250},
        {"a negative speed: the same", -3, 4096, 409, 250},
        {"past the end: no delay", 1, -500, 409, 0},
        {"beyond 64 bits: capped, and still moving", std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 1,
         std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPropertySapping::StepPerTick(c.seconds), c.step) << c.name;
        EXPECT_EQ(CPropertySapping::DiscoveryDelayMs(c.seconds, c.distance), c.delay) << c.name;
    }
}

// Puts the sapper of player 1 four cells east of cell (10, 10), where the tests place their
// targets.
struct SapWorld {
    SapWorld()
    {
        world.SetDefaults(kSapper, {{14, 100}});
        world.SetDefaults(GUID_HOUSE, {{14, 800}});
        sapper = world.Create(kSapper, 1, 14, 10);
        // Null if the type text gave the sapper no sapping behaviour, which is why the tests
        // assert it before use.
        sap = dynamic_cast<CPropertySapping*>(sapper->GetProperty(PROPERTY_SAPPING));
    }
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            world.TickCycle();
    }
    // Start, then the walk's success (there is no walking behaviour to send it) and the dig-in.
    void DigInAt(CHandle* target, int32_t type)
    {
        sapper->SendMessage(CMessageBlock(PMSG_SAPPING_START, {static_cast<int32_t>(target->GetHID()), type}));
        sapper->SendMessage(CMessageBlock(PMSG_SAPPING_DIG_IN, {}));
    }
    // The dig-in animation's end (at once without a model) takes it underground.
    void TickUntilUnderground()
    {
        // The limit of five ticks turns a sap stuck in the dig-in into a failed check instead of
        // an endless loop.
        for (int32_t i = 0; i < 5 && sap->GetStatus() == CPropertySapping::DIGGING_IN; ++i)
            world.TickCycle();
    }
    // Reads the object itself, so it must not be called with a handle that has been removed from
    // the world.
    bool Dead(CHandle* h) const { return h->HasStatus(STATUS_DIED) || h->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0; }

    ObjectTestWorld world{TypesText()};
    CHandle* sapper = nullptr;
    CPropertySapping* sap = nullptr;
};

TEST(Sapping, DigsUndergroundAndBlowsTheTargetUp)
{
    SapWorld w;
    ASSERT_NE(w.sap, nullptr);
    CHandle* house = w.world.Create(GUID_HOUSE, 2, 10, 10);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(w.sap->toString(), "CPropertySapping, inSappe? false");
    // Taken before the dig-in, which makes the radius four times as large.
    const Fixed radius = w.sapper->GetColRadius();
    w.DigInAt(house, CPropertySapping::BLOW_UP);
    EXPECT_EQ(w.sap->GetStatus(), CPropertySapping::DIGGING_IN);
    // Already true while the status is still DIGGING_IN: the flag covers the dig-in as well as the
    // way below.
    EXPECT_TRUE(w.sap->IsUnderground());
    EXPECT_EQ(w.sapper->GetColRadius(), radius * 4);
    EXPECT_TRUE(w.sapper->HasStatus(STATUS_DONTCHANGEANIM));
    w.TickUntilUnderground();
    EXPECT_EQ(w.sap->GetStatus(), CPropertySapping::UNDERGROUND);
    const Fixed length = w.sap->GetSappingDistance();
    // The sap ends 1024 short of the target's position, a quarter of the 4096 that make a tile.
    EXPECT_EQ(length, PointDistance(w.sapper->GetPos(), house->GetPos()) - 1024);
    w.Ticks(1);
    EXPECT_EQ(w.sap->GetSappingDistance(), length - 409);
    // Whole steps plus two spare ticks, for the dropped remainder and the explosion. A length of
    // 15360 would give 37 + 2 = 39.
    w.Ticks(length / 409 + 2);
    EXPECT_TRUE(w.Dead(house)) << "blown up";
    EXPECT_TRUE(w.Dead(w.sapper)) << "and the sapper with it";
}

TEST(Sapping, ComingOutAtAGateOpensItForAMinute)
{
    SapWorld w;
    ASSERT_NE(w.sap, nullptr);
    ScratchFolder folder("sapping-gate");
    ScopedWorkingFolder inside(folder.Absolute());
    std::string tile = "TYPE 5\nSIZE 3 3\n";
    // The 0 comes twice, so the gate has a fourth subtile on the same spot as its second.
    for (int x : {-128, 0, 128, 0})
        tile += "SUBTILE \"walls/stone.pto\"\nPOSITION " + std::to_string(x) + " 0 0\nROTATION 0 0 0\n";
    folder.Write("walls/gate.ptn", tile);
    folder.Write("walls/stone.pto", "OBJECT \"walls/stone.qmo\"\nDEMOLITION \"walls/rubble.pto\"\n");
    folder.Write("walls/rubble.pto", "OBJECT \"walls/rubble.qmo\"\n");
    w.world.SetDefaults(kGate, {{14, 400}});
    CPatternEngine& engine = w.world.hm().Castle().PatternEngine();
    const int32_t pid = engine.LoadPattern("walls/gate.ptn", false);
    CHandle* gate = w.world.Create(kGate, 2, 10, 10);
    gate->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
    auto* wall = dynamic_cast<CPropertyPattern*>(gate->GetProperty(PROPERTY_PATTERN));
    w.Ticks(3);
    // Asserted, because a gate that never closed would pass the later check that it is open.
    ASSERT_EQ(gate->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_CLOSE, {0})), 1);
    w.DigInAt(gate, CPropertySapping::COME_OUT);
    w.TickUntilUnderground();
    // The full distance counts here, without the 1024 taken off, as the sapper surfaces at the
    // gate's own position.
    w.Ticks(PointDistance(w.sapper->GetPos(), gate->GetPos()) / 409 + 5);
    EXPECT_FALSE(wall->IsClosed()) << "the sapper opened it from below";
    // Opening from below leaves the lock as it is, so open and locked hold together.
    EXPECT_TRUE(wall->IsLocked());
    EXPECT_FALSE(w.sap->IsUnderground());
    EXPECT_EQ(w.sapper->GetPos().m_x, gate->GetPos().m_x);
    EXPECT_FALSE(w.Dead(w.sapper));
}

TEST(Sapping, TheTargetsListeningPostDiscoversTheSap)
{
    const struct {
        const char* name;
        int32_t chance; // of 3000, at every marker
        bool post, discovered;
    } cases[] = {
        {"no listening post", 3000, false, false},
        {"a post that always hears", 3000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SapWorld w;
        ASSERT_NE(w.sap, nullptr);
        CHandle* house = w.world.Create(GUID_HOUSE, 2, 10, 10);
        if (c.post) {
            w.world.SetDefaults(kListeningPost, {{114, c.chance}, {14, 100}});
            // Raises player 2's count of the type without placing an object; the house belongs to
            // that player.
            w.world.hm().Guids().AddGuidCount(2, kListeningPost, 1);
        }
        w.DigInAt(house, CPropertySapping::BLOW_UP);
        w.TickUntilUnderground();
        w.Ticks(4);
        EXPECT_EQ(w.sap->GetType() == CPropertySapping::DISCOVERED, c.discovered);
        // With the four ticks before, 54 steps of 409 make 22086, more than four tiles, so an
        // undiscovered sap has reached the house by now.
        w.Ticks(50);
        EXPECT_TRUE(w.Dead(w.sapper));
        EXPECT_EQ(w.Dead(house), !c.discovered) << "a discovered sap harms nobody but the sapper";
    }
}

TEST(Sapping, ATargetGoneUndergroundEndsTheSap)
{
    SapWorld w;
    ASSERT_NE(w.sap, nullptr);
    CHandle* house = w.world.Create(GUID_HOUSE, 2, 10, 10);
    w.DigInAt(house, CPropertySapping::BLOW_UP);
    w.TickUntilUnderground();
    ASSERT_EQ(w.sap->GetStatus(), CPropertySapping::UNDERGROUND);
    // The house pointer must not be used after this.
    w.world.hm().KillHandle(house->GetHID());
    w.Ticks(2);
    EXPECT_EQ(w.sap->GetStatus(), CPropertySapping::IDLE);
    EXPECT_FALSE(w.sap->IsUnderground()) << "up again";
    EXPECT_FALSE(w.Dead(w.sapper));

    const std::string saved = SaveObject(*w.sap);
    std::unique_ptr<CProperty> loaded = w.sapper->CreateProperty(PROPERTY_SAPPING);
    ASSERT_TRUE(LoadObject(saved, *loaded));
    EXPECT_EQ(SaveObject(*loaded), saved);
    // Equal texts cannot show a member missing from both saves, so the names are looked up as
    // well.
    for (const char* member : {"m_DigInAnim", "m_DieAnim", "m_Status", "m_Target", "m_TargetPos", "m_Type",
                               "m_SecondPerTiles", "m_SappingDistance", "m_HitPointsBeforeSapping", "m_entdeckt"})
        EXPECT_NE(saved.find(member), std::string::npos) << member;
}

} // namespace sapping_test
