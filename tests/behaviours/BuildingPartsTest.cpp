// A master building and its parts: links kept on both sides, and every new link checked, so
// that a part of another player or a chain of masters leading back is refused with a log line.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace building_parts_test {

struct Parts {
    ObjectTestWorld world;
    CHandle* a = nullptr;
    CHandle* b = nullptr;
    CHandle* c = nullptr;
    CHandle* foreign = nullptr;
    Parts()
    {
        a = world.Create(GUID_HOUSE, 0, 10, 10);
        b = world.Create(GUID_HOUSE, 0, 20, 10);
        c = world.Create(GUID_HOUSE, 0, 30, 10);
        foreign = world.Create(GUID_HOUSE, 1, 40, 10);
    }
    static const CPropertyBuilding& Of(const CHandle* h)
    {
        return *dynamic_cast<const CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
    }
    static int32_t Send(CHandle* to, int32_t id, std::vector<int32_t> params)
    {
        CMessageBlock msg = CMessageBlock::WithCount(id, int32_t(params.size()));
        for (size_t i = 0; i < params.size(); ++i)
            msg.SetParam(int32_t(i), params[i]);
        return to->SendMessage(msg);
    }
    static HID Master(CHandle* h)
    {
        CMessageBlock ask(PMSG_BUILDING_GETMASTER, {0});
        h->SendMessage(ask);
        return ask.Param(0);
    }
    static std::vector<int32_t> Slaves(const CHandle* h)
    {
        const CIntList& l = Of(h).GetSlaveBuildings();
        return std::vector<int32_t>(l.begin(), l.end());
    }
    int32_t H(const CHandle* h) const { return int32_t(h->GetHID()); }
};

TEST(BuildingParts, AMasterAndItsPartsKnowEachOther)
{
    Parts p;
    ASSERT_TRUE(p.a && p.b && p.c && p.foreign);
    EXPECT_EQ(Parts::Master(p.a), p.a->GetHID()) << "without a master a building answers itself";
    // The list leaves out the building itself, a missing object and another player's.
    LogCapture log;
    Parts::Send(p.a, PMSG_BUILDING_SETSLAVELIST, {5, p.H(p.b), p.H(p.a), 0x7FFF0001, p.H(p.foreign), p.H(p.c)});
    EXPECT_EQ(Parts::Slaves(p.a), (std::vector<int32_t>{p.H(p.b), p.H(p.c)}));
    EXPECT_EQ(Parts::Master(p.b), p.a->GetHID());
    EXPECT_EQ(Parts::Master(p.c), p.a->GetHID());
    EXPECT_EQ(Parts::Master(p.foreign), p.foreign->GetHID());
    EXPECT_TRUE(log.Contains("Objekt eines anderen Spielers"));
    // ADDSLAVE keeps doubles; DELETESLAVE takes one.
    Parts::Send(p.a, PMSG_BUILDING_ADDSLAVE, {p.H(p.b)});
    EXPECT_EQ(Parts::Slaves(p.a), (std::vector<int32_t>{p.H(p.b), p.H(p.c), p.H(p.b)}));
    Parts::Send(p.a, PMSG_BUILDING_DELETESLAVE, {p.H(p.b)});
    EXPECT_EQ(Parts::Slaves(p.a), (std::vector<int32_t>{p.H(p.c), p.H(p.b)}));
    // A building that gets a master forgets parts of its own.
    Parts::Send(p.c, PMSG_BUILDING_ADDSLAVE, {p.H(p.b)});
    ASSERT_EQ(Parts::Slaves(p.c).size(), 1u);
    Parts::Send(p.c, PMSG_BUILDING_SETMASTER, {p.H(p.a)});
    EXPECT_TRUE(Parts::Slaves(p.c).empty());
    EXPECT_EQ(Parts::Master(p.c), p.a->GetHID());
}

TEST(BuildingParts, LinksThatWouldMakeACycleOrCrossPlayersAreRefused)
{
    struct Row {
        const char* name;
        // b is a's part and c is b's part (a <- b <- c) before the step.
        int32_t receiver;  // 0 a, 1 b, 2 c
        int32_t id;
        int32_t other;     // 0 a, 1 b, 2 c, 3 the other player's house
        bool taken;
    };
    const Row rows[] = {
        {"a takes c, its part's part, as a part of its own", 0, PMSG_BUILDING_ADDSLAVE, 2, true},
        {"c takes a, its master's master, as a part", 2, PMSG_BUILDING_ADDSLAVE, 0, false},
        {"b takes a, its master, as a part", 1, PMSG_BUILDING_ADDSLAVE, 0, false},
        {"a takes c as its master", 0, PMSG_BUILDING_SETMASTER, 2, false},
        {"a takes b as its master", 0, PMSG_BUILDING_SETMASTER, 1, false},
        {"c takes a as its master", 2, PMSG_BUILDING_SETMASTER, 0, true},
        {"a takes the other player's house as a part", 0, PMSG_BUILDING_ADDSLAVE, 3, false},
        {"c takes the other player's house as its master", 2, PMSG_BUILDING_SETMASTER, 3, false},
        {"a takes itself as its master", 0, PMSG_BUILDING_SETMASTER, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Parts p;
        ASSERT_TRUE(p.a && p.b && p.c && p.foreign);
        Parts::Send(p.a, PMSG_BUILDING_SETSLAVELIST, {1, p.H(p.b)});
        Parts::Send(p.b, PMSG_BUILDING_ADDSLAVE, {p.H(p.c)});
        Parts::Send(p.c, PMSG_BUILDING_SETMASTER, {p.H(p.b)});
        ASSERT_EQ(Parts::Master(p.c), p.b->GetHID());
        CHandle* objects[] = {p.a, p.b, p.c, p.foreign};
        CHandle* receiver = objects[row.receiver];
        CHandle* other = objects[row.other];
        LogCapture log;
        const std::vector<int32_t> slavesBefore = Parts::Slaves(receiver);
        const HID masterBefore = Parts::Master(receiver);
        Parts::Send(receiver, row.id, {p.H(other)});
        if (row.id == PMSG_BUILDING_ADDSLAVE) {
            const std::vector<int32_t> slaves = Parts::Slaves(receiver);
            EXPECT_EQ(slaves.size(), slavesBefore.size() + (row.taken ? 1 : 0));
        } else {
            EXPECT_EQ(Parts::Master(receiver), row.taken ? other->GetHID() : masterBefore);
        }
        EXPECT_EQ(log.Contains("abgelehnt"), !row.taken);
        // Whatever was refused, the chain of masters above every building ends.
        for (CHandle* h : objects) {
            HID at = h->GetHID();
            int steps = 0;
            while (Parts::Master(p.world.hm().GetHandle(at, false)) != at && steps < 10) {
                at = Parts::Master(p.world.hm().GetHandle(at, false));
                ++steps;
            }
            EXPECT_LT(steps, 10);
        }
    }
}

}  // namespace building_parts_test
