// The plague: free clouds that wander by the game's chance and infect the units they touch,
// the clouds on the infected that hurt them until the plague is over, carriers and the immune,
// the carrier's corpse that lets a new cloud go, and the decoration that is a plague source.
#include "behaviours/combat/PestCloudParticle.h"
#include "behaviours/combat/PropertyDying.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "world/WorldParticleList.h"
#include "world/WorldParticleRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the plague on soldiers cloned from the demo type, which differ in their match bits alone.
// PlagueWorld holds the types and values; its helpers list the clouds by kind and put a free one
// on a unit. Some tests tick a single cloud to see the cost of one step, others tick the whole
// world until clouds end or a source is full. Walk records a cloud's path so that two runs, and a
// run with a save and load in the middle, can be compared point by point.
constexpr GUID GUID_HEALTHY = 5901;
constexpr GUID GUID_CARRIER = 5902;
constexpr GUID GUID_IMMUNE = 5903;
constexpr GUID GUID_SOURCE = 5904;
// Asked of a unit to learn whether it is sick; a carrier answers yes from its creation on.
constexpr int32_t kInfectedCode = 0x1010;

// The demo soldier again under new numbers with the dying behaviour's match bits chosen, and a
// decoration that is a plague source.
std::string PlagueTypes()
{
    const std::string demo = ReadDemoFile("data/gifcon/property.ini");
    // The soldier's block runs from its GUID line to the next one. If it were the last block, the
    // search would give npos and substr would take the rest of the text.
    const size_t from = demo.find("GUID 5101");
    const size_t to = demo.find("\nGUID ", from + 1);
    const std::string soldier = demo.substr(from, to - from);
    std::string text = demo;
    const auto clone = [&](GUID guid, int32_t bits) {
        std::string block = soldier;
        // The nine characters replaced are "GUID 5101", the start of the block.
        block.replace(0, 9, "GUID " + std::to_string(guid));
        const std::string match = "VALUEID 170001 0 0 0";
        // The clone needs this exact line with the value 0: if the demo file changes it, find
        // gives npos and replace throws.
        block.replace(block.find(match), match.size(), "VALUEID 170001 0 0 " + std::to_string(bits));
        text += "\n" + block + "\n";
    };
    clone(GUID_HEALTHY, 0);
    clone(GUID_CARRIER, 0x800);
    clone(GUID_IMMUNE, 0x2000);
    text += "\nGUID 5904\nNAME Pestquelle\nVALUEID 100 0 0 0\nPROPID 5\nVALUEID 60001 0 0 3\nVALUEID 60002 0 0 2048\n";
    return text;
}

struct PlagueWorld : ObjectTestWorld {
    PlagueWorld() : ObjectTestWorld(PlagueTypes())
    {
        // All three get the same values, so a different outcome can come only from the match bits.
        for (GUID guid : {GUID_HEALTHY, GUID_CARRIER, GUID_IMMUNE})
            SetDefaults(guid, {{13, 30}, {14, 120}, {16, 160}, {19, 12}, {22, 1}, {28, 100}});
    }
    // Lists the clouds of one kind, or of every kind for a negative type. The pointers are
    // borrowed from the world's particle list and must not be used once a cloud has ended.
    std::vector<CPestCloudParticle*> Clouds(int32_t type)
    {
        std::vector<CPestCloudParticle*> out;
        for (auto& p : hm().GetWorldParticleList()->GetParticles())
            if (p->GetType() == CPestCloudParticle::TYPE) {
                // The type number was compared first, which makes this unchecked cast valid.
                auto* cloud = static_cast<CPestCloudParticle*>(p.get());
                if (type < 0 || cloud->GetCloudType() == type)
                    out.push_back(cloud);
            }
        return out;
    }
    CPestCloudParticle* FreeCloudAt(CHandle* unit, int32_t lifetime)
    {
        auto cloud = std::make_unique<CPestCloudParticle>(&hm(), unit->GetPos(), lifetime);
        // The plain pointer is taken before the move, since afterwards the particle list owns the
        // cloud and the unique_ptr is empty.
        CPestCloudParticle* raw = cloud.get();
        hm().Services().AddParticle(std::move(cloud), 0);
        return raw;
    }
};

int32_t HitPoints(CHandle* h) { return h->GetValues().GetCurrent(VALUE_HITPOINTS); }

TEST(PlagueCloud, AFreeCloudInfectsOnlyTheHealthyAndPaysForEach)
{
    struct Row {
        const char* name;
        GUID guid;
        bool gainsCloud;
    };
    const Row rows[] = {
        {"a healthy unit", GUID_HEALTHY, true},
        {"an immune unit", GUID_IMMUNE, false},
        {"a carrier", GUID_CARRIER, false},
        {"a unit already infected", GUID_HEALTHY, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PlagueWorld world;
        CHandle* unit = world.Create(r.guid, 1, 20, 20);
        ASSERT_NE(unit, nullptr);
        if (std::string(r.name) == "a unit already infected")
            unit->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {1}));
        // Counted after the earlier infection, so that the cloud this brought is not taken for a
        // new one.
        const size_t unitClouds = world.Clouds(CPestCloudParticle::PEST_ON_UNIT).size();
        CPestCloudParticle* cloud = world.FreeCloudAt(unit, 30000);
        // Ticks this cloud alone; the world's own ticks would also move the other clouds and the
        // unit on.
        ASSERT_TRUE(cloud->Tick());
        // A tick costs 100 and an infection 5000: 30000 falls to 24900 for the healthy unit and to
        // 29900 for the others.
        EXPECT_EQ(cloud->GetLifetime(), r.gainsCloud ? 30000 - 100 - 5000 : 30000 - 100);
        EXPECT_EQ(world.Clouds(CPestCloudParticle::PEST_ON_UNIT).size(), unitClouds + (r.gainsCloud ? 1 : 0));
        // The healthy unit is sick now, the carrier and the infected one were before; the immune
        // one stays free of it.
        EXPECT_EQ(unit->CheckMatchBits(kInfectedCode), r.guid == GUID_CARRIER || std::string(r.name) != "an immune unit");
    }
}

TEST(PlagueCloud, AFreeCloudsSizeFollowsItsLifetime)
{
    struct Row {
        const char* name;
        int32_t lifetime;
        int32_t units;
        int32_t left;
        // The time left divided by 25000, but not below a half: 19900 gives 0.796, while 9900
        // would give 0.396 and is held at 0.5.
        float scale;
    };
    const Row rows[] = {
        {"two infected in its first tick", 30000, 2, 19900, 0.796f},
        {"a small cloud keeps half its size", 10000, 0, 9900, 0.5f},
        {"a cloud of 25 s is drawn at full size", 25100, 0, 25000, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PlagueWorld world;
        // Created even for the rows without infections, because its position is the starting point
        // for the cloud.
        CHandle* first = world.Create(GUID_HEALTHY, 1, 20, 20);
        for (int32_t n = 1; n < r.units; ++n)
            ASSERT_NE(world.Create(GUID_HEALTHY, 1, 20, 20), nullptr);
        CPoint3D at = first->GetPos();
        // Ten cells away the cloud does not touch the unit, so its lifetime drops by the tick's
        // 100 alone.
        if (r.units == 0)
            at.m_x = WrapAdd(at.m_x, IntToFixed(10));
        // This cloud stays with the test and never enters the particle list, so it is ticked by
        // hand.
        auto cloud = std::make_unique<CPestCloudParticle>(&world.hm(), at, r.lifetime);
        ASSERT_TRUE(cloud->Tick());
        EXPECT_EQ(cloud->GetLifetime(), r.left);
        EXPECT_NEAR(cloud->GetScale(), r.scale, 1e-5f);
    }
}

TEST(PlagueCloud, TheCloudOnAUnitHurtsOnlyTheSickAndEndsTheirPlague)
{
    struct Row {
        const char* name;
        GUID guid;
        bool hurt;
        bool ends;
    };
    const Row rows[] = {
        {"a healthy unit falls sick", GUID_HEALTHY, true, true},
        {"an immune unit is not hurt", GUID_IMMUNE, false, true},
        {"a carrier is not hurt and keeps its cloud", GUID_CARRIER, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PlagueWorld world;
        CHandle* unit = world.Create(r.guid, 1, 20, 20);
        ASSERT_NE(unit, nullptr);
        // An immune unit refuses the infection: its cloud is put on it by hand.
        if (r.guid == GUID_HEALTHY)
            unit->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {1, 1, 1}));
        else if (r.guid == GUID_IMMUNE)
            world.hm().Services().AddParticle(CPestCloudParticle::CPestCloudParticleOnUnit(&world.hm(), *unit, 10000, 1), 0);
        // The carrier was sent nothing: its cloud comes with its creation, so each row has exactly
        // one here.
        ASSERT_EQ(world.Clouds(-1).size(), 1u);
        CPestCloudParticle* cloud = world.Clouds(-1).front();
        EXPECT_EQ(cloud->GetCloudType(), r.guid == GUID_CARRIER ? CPestCloudParticle::PEST_ON_CARRIER
                                                                : CPestCloudParticle::PEST_ON_UNIT);
        EXPECT_EQ(cloud->GetLifetime(), 10000);
        const int32_t before = HitPoints(unit);
        for (int32_t i = 0; i < 20; ++i)
            world.TickCycle();
        // Compares the loss with the expected flag, so the immune and the carrier must keep all
        // their hit points.
        EXPECT_EQ(HitPoints(unit) < before, r.hurt);
        EXPECT_EQ(cloud->GetPos().m_y, WrapAdd(unit->GetPos().m_y, 2048)) << "half a cell above the unit";
        // With the 20 before, these make 320 ticks, or 32000 ms, well past the 10000 ms the cloud
        // began with. The cloud pointer may be dead afterwards and is not used again.
        for (int32_t i = 0; i < 300; ++i)
            world.TickCycle();
        EXPECT_EQ(world.Clouds(-1).empty(), r.ends);
        auto* dying = static_cast<CPropertyDying*>(unit->GetProperty(PROPERTY_DYING));
        EXPECT_EQ(unit->CheckMatchBits(kInfectedCode), r.guid == GUID_CARRIER) << "only the carrier stays sick";
        if (r.guid == GUID_HEALTHY) {
            // The dying behaviour must forget the cloud's number once the plague is over.
            EXPECT_EQ(dying->GetPestParticleID(), -1);
        }
    }
}

TEST(PlagueCloud, ACarriersCorpseLetsAFreeCloudGo)
{
    PlagueWorld world;
    CHandle* carrier = world.Create(GUID_CARRIER, 1, 20, 20);
    ASSERT_NE(carrier, nullptr);
    // A carrier has its cloud from the start, without any infect message.
    ASSERT_EQ(world.Clouds(CPestCloudParticle::PEST_ON_CARRIER).size(), 1u);
    // A cure leaves a carrier sick.
    carrier->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {0}));
    EXPECT_TRUE(carrier->CheckMatchBits(kInfectedCode));
    carrier->SendMessage(CMessageBlock(PMSG_DIE, {}));
    // Read before any tick: the message of death itself lets the free cloud go.
    const auto free = world.Clouds(CPestCloudParticle::PEST_FREE);
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free.front()->GetLifetime(), 50000);
    EXPECT_EQ(free.front()->GetPos().m_x, carrier->GetPos().m_x);
    EXPECT_EQ(free.front()->GetPos().m_z, carrier->GetPos().m_z);
    // The carrier's own cloud ends in a tick, not with the message, so one has to pass first.
    world.TickCycle();
    EXPECT_TRUE(world.Clouds(CPestCloudParticle::PEST_ON_CARRIER).empty()) << "the dead carrier's own cloud ends";
}

TEST(PlagueCloud, APlagueSourceKeepsUpToTenClouds)
{
    // In a ticked list and in one that ticks only on demand.
    for (int32_t list : {HANDLE_LIST_NEUTRAL, HANDLE_LIST_RESOURCES}) {
        SCOPED_TRACE(list);
        PlagueWorld world;
        CHandle* source = world.Create(GUID_SOURCE, list, 30, 30);
        ASSERT_NE(source, nullptr);
        size_t most = 0;
        int32_t firstAt = -1;
        for (int32_t i = 0; i < 1200; ++i) {
            world.TickCycle();
            const size_t now = world.Clouds(CPestCloudParticle::PEST_FREE).size();
            // The highest count is kept beside the final one, because a short overshoot would not
            // show at the end.
            most = std::max(most, now);
            // Ticks are counted from one: a cloud first seen in pass i = 49 gives 50.
            if (now > 0 && firstAt < 0)
                firstAt = i + 1;
        }
        // Five seconds of the timer, which counts from the object's first ticks.
        EXPECT_GE(firstAt, 50);
        // 5000 ms at 100 ms a tick make 50 ticks; two more are allowed for the start of the timer.
        EXPECT_LE(firstAt, 52);
        EXPECT_EQ(most, 10u);
        EXPECT_EQ(world.Clouds(CPestCloudParticle::PEST_FREE).size(), 10u);
    }
}

// The positions of a free cloud over ticks; with a saved and loaded copy from tick `reload` on.
std::vector<CPoint3D> Walk(int32_t reload)
{
    PlagueWorld world;
    // The cloud is alone in this world, so it is not shortened by infections, and its 50000 ms
    // outlast the 60 ticks.
    world.hm().Services().AddParticle(std::make_unique<CPestCloudParticle>(&world.hm(), CPoint3D(CPoint2D(IntToFixed(30), IntToFixed(30)), 0), 50000), 0);
    std::vector<CPoint3D> walk;
    auto& particles = world.hm().GetWorldParticleList()->GetParticles();
    for (int32_t i = 0; i < 60; ++i) {
        // With -1 this is never true, and the walk runs without a reload.
        if (i == reload) {
            CMemFile out;
            CTextArchive save;
            save.Attach(&out, false);
            // Saved through the owning pointer, so the load has to create the particle again and
            // not just fill in its members.
            save.Member("p", particles.front(), 0);
            std::string text(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetLength()));
            CMemFile in(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
            CTextArchive load;
            // EXPECT is used here because ASSERT returns without a value, which a function
            // returning a vector does not allow.
            EXPECT_TRUE(load.Attach(&in, true));
            // The context must be set before the member is read, for the cloud is created during
            // that read.
            load.SetContext(&world.hm());
            std::unique_ptr<CWorldParticle> loaded;
            load.Member("p", loaded, 0);
            EXPECT_FALSE(load.HasLoadFailed());
            EXPECT_NE(loaded, nullptr);
            if (loaded)
                particles.front() = std::move(loaded);
        }
        world.TickCycle();
        // Fetched from the list in each pass, since the reload replaces the object behind the
        // pointer.
        walk.push_back(static_cast<CPestCloudParticle*>(particles.front().get())->GetPos());
    }
    return walk;
}

TEST(PlagueCloud, AFreeCloudWalksAlikeInTwoGamesAndAfterALoad)
{
    const std::vector<CPoint3D> first = Walk(-1);
    const std::vector<CPoint3D> second = Walk(-1);
    // The copy takes over before the 26th tick, so the first 25 points come from the original
    // cloud and the other 35 from the loaded one.
    const std::vector<CPoint3D> loaded = Walk(25);
    bool moved = false;
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(first[i] == second[i] && first[i].m_y == second[i].m_y);
        EXPECT_TRUE(first[i] == loaded[i] && first[i].m_y == loaded[i].m_y);
        if (i > 0) {
            const Fixed step = std::abs(first[i].m_x - first[i - 1].m_x) + std::abs(first[i].m_z - first[i - 1].m_z);
            EXPECT_EQ(step, 500) << "one step along one axis each tick";
            // Without this, a cloud that stayed in place would pass the comparisons of the three
            // walks.
            moved = moved || !(first[i] == first[0]);
        }
    }
    EXPECT_TRUE(moved);
}

} // namespace
