// A building's fall: it counts for the side that brought it down (once, however often it is
// told), leaves the selection for good, and its own player keeps sight of the place for a
// while; a building that blows up shakes the view a moment after it falls.
#include "objects/ObjectTestWorld.h"

#include "behaviours/Property.h"

#include "objects/FogOfWar.h"
#include "objects/GuidGroups.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/Selection.h"

#include <gtest/gtest.h>

namespace building_destruction_test {

constexpr GUID kPowderHouse = 5599;

std::string TypesText()
{
    // Building match bit 0x1000000: it explodes when it falls.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5599\nNAME Pulverhaus\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 16777216\n";
}

class BuildingDestruction : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        world.SetDefaults(kPowderHouse, {{1, 1}, {14, 800}});
    }
    size_t ViewsOf(int32_t player)
    {
        size_t n = 0;
        for (const CFogOfWar::TempView& v : world.hm().GetFog().GetTempViews())
            n += v.player == player ? 1 : 0;
        return n;
    }
    ObjectTestWorld world{TypesText()};
};

TEST_F(BuildingDestruction, ItCountsForItsDestroyerOnceAndLeavesItsPlayerASightOfThePlace)
{
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* soldier = world.Create(GUID_SOLDIER, 1, 14, 10);
    CHandle* unclaimed = world.Create(GUID_HOUSE, 2, 30, 30);
    ASSERT_TRUE(house && soldier && unclaimed);
    house->SetLastAttacker(soldier->GetHID());
    world.hm().GetSelection().SelectHandle(house, false);
    const size_t views = ViewsOf(0);

    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {})), 1);
    EXPECT_EQ(world.hm().GetGuidGroups().GetBodyCount(1, GUID_HOUSE), 1) << "for the soldier's side";
    EXPECT_EQ(world.hm().GetGuidGroups().GetBodyCount(0, GUID_HOUSE), 0);
    EXPECT_FALSE(world.hm().GetSelection().IsSelected(house));
    EXPECT_FALSE(house->GetSelectable()) << "a ruin cannot be selected again";
    ASSERT_EQ(ViewsOf(0), views + 1);
    const CFogOfWar::TempView& view = world.hm().GetFog().GetTempViews().back();
    EXPECT_EQ(view.x, FixedToInt(house->GetPosX()));
    EXPECT_EQ(view.zOrHid, FixedToInt(house->GetPosZ()));
    EXPECT_EQ(view.size, 8);
    EXPECT_EQ(view.time, 10000);

    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {})), 1);
    EXPECT_EQ(world.hm().GetGuidGroups().GetBodyCount(1, GUID_HOUSE), 1) << "a ruin falls once";
    EXPECT_EQ(ViewsOf(0), views + 1);

    // Fallen without a known attacker it counts for no one.
    unclaimed->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
    for (int32_t list = 0; list < 8; ++list)
        EXPECT_EQ(world.hm().GetGuidGroups().GetBodyCount(list, GUID_HOUSE), list == 1 ? 1 : 0) << list;
}

TEST_F(BuildingDestruction, APowderHouseBlowsUpAMomentAfterItFalls)
{
    CHandle* powder = world.Create(kPowderHouse, 0, 10, 10);
    CHandle* house = world.Create(GUID_HOUSE, 0, 30, 30);
    ASSERT_TRUE(powder && house);
    // Built up: only a finished building knows it explodes.
    for (CHandle* h : {powder, house})
        for (int32_t i = 0; i < 100 && !h->CheckMatchBits(0x403); ++i)
            h->SendMessage(CMessageBlock(PMSG_BUILDING_BUILDTICK, {100000, 0}));
    ASSERT_TRUE(powder->CheckMatchBits(0x403) && house->CheckMatchBits(0x403));
    powder->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
    house->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
    auto tick = [&](int32_t times) {
        for (int32_t i = 0; i < times; ++i)
            for (CHandle* h : {powder, house})
                h->GetProperty(PROPERTY_BUILDING)->DoGameTick(100);
    };
    tick(6);
    EXPECT_EQ(powder->GetCameraShake().strength, 0) << "not yet";
    for (int32_t i = 0; i < 40 && powder->GetCameraShake().strength == 0; ++i)
        tick(1);
    EXPECT_EQ(powder->GetCameraShake().strength, 5) << "the blast";
    EXPECT_GT(powder->GetCameraShake().time, 0);
    EXPECT_EQ(house->GetCameraShake().strength, 0) << "a plain house only falls";
}

} // namespace building_destruction_test
