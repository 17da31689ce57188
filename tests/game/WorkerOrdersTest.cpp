// Which order building a builder goes to: the nearest one it can reach, of the right kind.
#include "objects/ObjectTestWorld.h"

#include "game/WorkerPool.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr int32_t kOrderPlayer = 3;

// A building that tells whether a walker of a path region can reach its lot.
class LotAnswer : public CProperty {
public:
    LotAnswer(CHandle* owner, bool reachable, int32_t matchBits) : CProperty(owner), m_Reachable(reachable)
    {
        SetMatchBits(matchBits);
    }
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        if (msg.Id() != PMSG_BUILDING_FINDLOTREGION)
            return 0;
        ++asked;
        return m_Reachable ? 1 : -1;
    }
    int32_t asked = 0;

private:
    bool m_Reachable;
};

struct OrderWorld {
    OrderWorld() { worker = world.Create(GUID_WORKER, kOrderPlayer, 10, 10); }
    // A building cells away from the worker along x (of another type where its outline would
    // hide the distance).
    CHandle* Building(int32_t dx, bool reachable, int32_t matchBits = 0x400, GUID guid = GUID_HOUSE)
    {
        CHandle* b = world.Create(guid, kOrderPlayer, 10 + dx, 10);
        auto answer = std::make_unique<LotAnswer>(b, reachable, matchBits);
        b->SetProperty(PROPERTY_BUILDING, std::move(answer));
        if (!b->GetEnabledProperties().Contains(PROPERTY_BUILDING)) {
            b->GetProperty(PROPERTY_BUILDING)->StoreEnabled(false);
            b->GetProperty(PROPERTY_BUILDING)->SetEnabled(true);
            b->ApplyPropertyRequests();
        }
        return b;
    }
    CWorkerPool& pool() { return world.hm().GetEconomy().WorkerPool(); }
    ObjectTestWorld world;
    CHandle* worker = nullptr;
};

// The objects of this small world measure no distance between each other (GetDistanceToHandle
// gives 0 for all of them), so the first reachable one in list order wins the tie.
TEST(WorkerOrders, TheFirstReachableBuildingOfTheListOnEqualDistances)
{
    OrderWorld w;
    ASSERT_TRUE(w.worker);
    CHandle* cutOff = w.Building(3, false, 0x400, GUID_SOLDIER);
    CHandle* middle = w.Building(-5, true, 0x400, GUID_SOLDIER);
    CHandle* far = w.Building(9, true, 0x400, GUID_SOLDIER);
    ASSERT_TRUE(cutOff && middle && far);
    ASSERT_EQ(w.worker->GetDistanceToHandle(*middle), w.worker->GetDistanceToHandle(*far));
    for (CHandle* b : {cutOff, middle, far})
        w.pool().AddConstructingOrder(b->GetHID(), kOrderPlayer);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_CONSTRUCTING), middle->GetHID());
    EXPECT_EQ(static_cast<LotAnswer*>(cutOff->GetProperty(PROPERTY_BUILDING))->asked, 1);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_COOKING), HID_INVALID) << "an empty list";
    EXPECT_EQ(w.pool().FindNearestOrder(HID_INVALID, ORDERS_CONSTRUCTING), HID_INVALID);
    // A building of the list that is gone ends the search.
    w.world.hm().DeleteHandle(far->GetHID());
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_CONSTRUCTING), middle->GetHID())
        << "a deleted building leaves the order lists";
}

TEST(WorkerOrders, RepairsSkipBurningAndUnfinishedBuildings)
{
    OrderWorld w;
    CHandle* burning = w.Building(2, true);
    CHandle* unfinished = w.Building(3, true, 0x1000);
    CHandle* sound = w.Building(6, true);
    ASSERT_TRUE(burning && unfinished && sound);
    burning->SetFireStatus(40);
    ASSERT_GT(burning->GetFireStatus(), 0);
    for (CHandle* b : {burning, unfinished, sound})
        w.pool().AddRepairingOrder(b->GetHID(), kOrderPlayer);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_REPAIRING), sound->GetHID());
    // The same buildings as construction orders: every one counts, burning or not (the first wins
    // the tie of equal distances).
    for (CHandle* b : {burning, unfinished, sound})
        w.pool().AddConstructingOrder(b->GetHID(), kOrderPlayer);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_CONSTRUCTING), burning->GetHID());
}

// The kitchen's state is a match bit (0x100) of its behaviour 23.
TEST(WorkerOrders, AKitchenThatNoLongerCooksEndsTheSearch)
{
    OrderWorld w;
    CHandle* cooking = w.Building(2, true);
    CHandle* cold = w.Building(5, true);
    ASSERT_TRUE(cooking && cold);
    ASSERT_TRUE(cooking->GetProperty(23) && cold->GetProperty(23));
    cooking->GetProperty(23)->SetMatchBits(0x100);
    cold->GetProperty(23)->ClearMatchBits(0x100);
    ASSERT_TRUE(cooking->CheckMatchBits(0x117));
    w.pool().AddCookingOrder(cooking->GetHID(), kOrderPlayer);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_COOKING), cooking->GetHID());
    w.pool().AddCookingOrder(cold->GetHID(), kOrderPlayer);
    EXPECT_EQ(w.pool().FindNearestOrder(w.worker->GetHID(), ORDERS_COOKING), HID_INVALID);
}

} // namespace
