// A building's stored objects: the first is made beside the unit that takes it, in the unit's
// list and colour; an empty store or a unit that is gone makes nothing.
#include "objects/ObjectTestWorld.h"

#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace release_object_test {

// The count comes back in the message itself: the building writes it over the first of two zeroed
// parameters, so the block has to be a named object that can still be read after the call.
int32_t Stored(CHandle& building)
{
    CMessageBlock ask(PMSG_BUILDING_GETSTOREDOBJECT, {0, 0});
    building.SendMessage(ask);
    return ask.Param(0);
}

TEST(BuildingReleaseObject, TheFirstStoredObjectIsMadeBesideTheUnitThatTakesIt)
{
    ObjectTestWorld world;
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* worker = world.Create(GUID_WORKER, 2, 20, 22);
    ASSERT_TRUE(house && worker);
    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_RELEASEOBJECT, {worker->GetHID()})), 0) << "nothing stored";
    // The soldier goes in before the worker, so a soldier coming out shows that the oldest entry
    // leaves first.
    house->SendMessage(CMessageBlock(PMSG_BUILDING_STOREOBJECT, {GUID_SOLDIER}));
    house->SendMessage(CMessageBlock(PMSG_BUILDING_STOREOBJECT, {GUID_WORKER}));
    ASSERT_EQ(Stored(*house), 2);

    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_RELEASEOBJECT, {worker->GetHID() + 0x100000})), 0)
        << "a unit that is not there takes nothing";
    EXPECT_EQ(Stored(*house), 2);

    // Counted before the release because the difference of one is what matters, whatever list 2
    // holds by then.
    const int32_t soldiers = world.hm().GetGuidGroups().GetGuidCount(2, GUID_SOLDIER);
    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_RELEASEOBJECT, {worker->GetHID()})), 1);
    EXPECT_EQ(Stored(*house), 1) << "the first one went";
    EXPECT_EQ(world.hm().GetGuidGroups().GetGuidCount(2, GUID_SOLDIER), soldiers + 1) << "in the unit's list";
    CHandle* made = nullptr;
    // Next is given just the list number, so the registry keeps the place of the walk; don't start
    // another walk of list 2 inside the loop. Of several soldiers the last one met is kept.
    for (CHandle* h = world.hm().Registry().First(2); h; h = world.hm().Registry().Next(2))
        if (h->GetTypeGUID() == GUID_SOLDIER)
            made = h;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRasterPos().x, worker->GetRasterPos().x);
    EXPECT_EQ(made->GetRasterPos().y, worker->GetRasterPos().y);
}

} // namespace release_object_test
