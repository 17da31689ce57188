// The local player's memory of buildings under the fog, driven through the handle manager's
// frame update and fog grids as the game drives it.
#include "objects/HandleManagerWorld.h"
#include "WorldTestLevel.h"

#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandleList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace world_test;

namespace {
constexpr int32_t kDiscoveryMapSize = 64;
constexpr int32_t kLocal = 0;
constexpr int32_t kEnemy = 1;
constexpr int32_t kValueHitPoints = 14;
const CellRect kWholeMap{0, 0, kDiscoveryMapSize - 1, kDiscoveryMapSize - 1};

class DiscoveredObjects : public ::testing::Test {
protected:
    void SetUp() override { level.hm().SetLocalPlayer(kLocal); }

    // Sight of the local player over the square of cells around (cx, cz); discovered stays.
    void SetSight(int32_t cx, int32_t cz, int32_t reach, bool visible)
    {
        CByteGrid& seen = *level.hm().World().GetFOGVisible();
        CByteGrid& discovered = *level.hm().World().GetFOGDiscovered();
        const uint8_t bit = 1u << kLocal;
        for (int32_t z = cz - reach; z <= cz + reach; ++z)
            for (int32_t x = cx - reach; x <= cx + reach; ++x) {
                seen.Set(x, z, visible ? static_cast<uint8_t>(seen.Get(x, z) | bit)
                                       : static_cast<uint8_t>(seen.Get(x, z) & ~bit));
                if (visible)
                    discovered.Set(x, z, static_cast<uint8_t>(discovered.Get(x, z) | bit));
            }
    }
    void Frame(const CellRect& view = kWholeMap) { level.hm().World().UpdateDiscovered(view); }
    CDiscoveredHandle* Memory(HID hid) { return level.hm().World().GetDiscoveredList()->Find(hid); }
    bool HiddenNow(const CDiscoveredHandle* s)
    {
        const auto& hidden = level.hm().World().GetHiddenNow();
        return std::find(hidden.begin(), hidden.end(), s) != hidden.end();
    }

    WorldTestLevel level{kDiscoveryMapSize, 100};
};

TEST_F(DiscoveredObjects, BuildingDestroyedUnderFogIsRememberedUntilThePlaceIsSeen)
{
    CHandle* house = level.CreateInCell(GUID_HOUSE, kEnemy, 20, 20, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_NE(house, nullptr);
    const HID hid = house->GetHID();
    CDiscoveredHandle* memory = Memory(hid);
    ASSERT_NE(memory, nullptr);
    EXPECT_FALSE(memory->HasSnapshot()) << "never seen yet";

    // Seen: the snapshot is taken.
    SetSight(20, 20, 4, true);
    Frame();
    EXPECT_TRUE(memory->HasSnapshot());
    EXPECT_EQ(memory->GetHitPoints(), 800);
    EXPECT_FALSE(HiddenNow(memory));

    // Fogged: damage done now is not seen; the remembered image is drawn in place.
    SetSight(20, 20, 4, false);
    house->GetValues().SetCurrent(kValueHitPoints, 300);
    Frame();
    EXPECT_TRUE(HiddenNow(memory));
    EXPECT_EQ(memory->GetHitPoints(), 800);

    // Destroyed while fogged: still remembered, frame after frame.
    MatchRule building;
    building.m_Mode = MM_CHECKPROPERTY | MM_HL_ENEMYLIST | MM_ANDALL;
    building.m_PropertyId = PROPERTY_BUILDING;
    level.hm().DeleteHandle(hid);
    ASSERT_EQ(level.hm().GetHandle(hid, false), nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        ASSERT_EQ(Memory(hid), memory);
        EXPECT_TRUE(HiddenNow(memory));
        EXPECT_EQ(memory->GetGUID(), GUID_HOUSE);
        EXPECT_TRUE(memory->Match(building, kLocal)) << "searches still find the remembered building";
    }

    // A unit two cells off: the wide test sees the place, the memory goes with the next frame.
    SetSight(22, 22, 0, true);
    Frame();
    EXPECT_EQ(Memory(hid), memory) << "deleted through the queue, not during the walk";
    EXPECT_FALSE(HiddenNow(memory));
    Frame();
    EXPECT_EQ(Memory(hid), nullptr);
}

TEST_F(DiscoveredObjects, MemoryFollowsTheObjectOnlyWhileInSight)
{
    struct Case {
        const char* name;
        int32_t sightX; // a sight square of one cell around this cell after the fog fell
        bool retaken;
    };
    const Case cases[] = {
        {"seen again at the cell", 30, true},
        {"seen two cells away (wide test)", 32, true},
        {"three cells away stays fogged", 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldTestLevel fresh{kDiscoveryMapSize, 100};
        fresh.hm().SetLocalPlayer(kLocal);
        CHandle* house = fresh.CreateInCell(GUID_HOUSE, kEnemy, 30, 30, CREATE_COUNTS_FOR_PLAYER);
        CDiscoveredHandle* memory = fresh.hm().World().GetDiscoveredList()->Find(house->GetHID());
        ASSERT_NE(memory, nullptr);
        CByteGrid& seen = *fresh.hm().World().GetFOGVisible();
        CByteGrid& discovered = *fresh.hm().World().GetFOGDiscovered();
        seen.Set(30, 30, 1);
        discovered.Set(30, 30, 1);
        fresh.hm().World().UpdateDiscovered(kWholeMap);
        seen.Set(30, 30, 0);
        house->GetValues().SetCurrent(kValueHitPoints, 100);
        seen.Set(c.sightX, 30, 1);
        fresh.hm().World().UpdateDiscovered(kWholeMap);
        EXPECT_EQ(memory->GetHitPoints(), c.retaken ? 100 : 800);
    }
}

TEST_F(DiscoveredObjects, OnlyTheViewAndItsBorderAreUpdated)
{
    CHandle* near = level.CreateInCell(GUID_HOUSE, kEnemy, 5, 5);
    CHandle* far = level.CreateInCell(GUID_HOUSE, kEnemy, 60, 60);
    SetSight(5, 5, 1, true);
    SetSight(60, 60, 1, true);
    // The view covers bucket (0, 0); one bucket around it is updated too, the far corner not.
    Frame(CellRect{0, 0, 10, 10});
    EXPECT_TRUE(Memory(near->GetHID())->HasSnapshot());
    EXPECT_FALSE(Memory(far->GetHID())->HasSnapshot());
    // Units (no building, tree or resource behaviour) are not remembered at all.
    CHandle* soldier = level.CreateInCell(GUID_SOLDIER, kEnemy, 6, 6);
    EXPECT_EQ(Memory(soldier->GetHID()), nullptr);
}

}  // namespace
