// An object that grants its player an upgrade: granted on creation in the manager's next tick,
// taken back from the old player only when it changes hands, and its upgrade saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyGlobalUpgrade.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace global_upgrade_test {

// Both numbers appear again as plain text in TypesText and have to change together with it.
constexpr GUID kShrine = 5901;
constexpr GUID kGranted = 9107;
constexpr int32_t kOwner = 0, kTaker = 1;

std::string TypesText()
{
    // The last number of the VALUEID line is the upgrade to grant, the 9107 that GetUpgradeGUID
    // returns below.
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID 5901\nNAME Schrein\nVALUEID 100 0 0 0\nPROPID 30\nVALUEID 310001 0 0 9107\n";
}

// Looks the upgrade up in the list kept for one handle list, here that of the owner or the taker.
bool Has(CHandleManager& hm, int32_t list, GUID upgrade)
{
    const std::list<int32_t>& l = hm.GetUpgrades().GetUpgradeList(list);
    return std::find(l.begin(), l.end(), upgrade) != l.end();
}

TEST(GlobalUpgrade, GrantedOnCreationAndTakenFromTheOldOwnerOnly)
{
    ObjectTestWorld world(TypesText());
    ASSERT_TRUE(world.ready);
    CHandle* shrine = world.Create(kShrine, kOwner, 10, 10);
    ASSERT_NE(shrine, nullptr);
    auto* behaviour = dynamic_cast<CPropertyGlobalUpgrade*>(shrine->GetProperty(PROPERTY_GLOBAL_UPGRADE));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetUpgradeGUID(), kGranted);
    EXPECT_EQ(behaviour->toString(), "CPropertyGlobalUpgrade: UpgradeGUID = 9107");
    // Checked before the first tick on purpose: creation alone must not change the upgrade list.
    EXPECT_FALSE(Has(world.hm(), kOwner, kGranted)) << "queued, not yet applied";
    world.TickCycle();
    EXPECT_TRUE(Has(world.hm(), kOwner, kGranted));

    // The HID is read before the change, which names the shrine by it. The shrine pointer is used
    // again afterwards, so the test counts on the object itself staying in place.
    const HID before = shrine->GetHID();
    world.hm().ChangeHandleList(before, kTaker);
    // The change of hands needs ticks to take effect; the ASSERT below makes sure it did before
    // the upgrade lists are judged.
    for (int i = 0; i < 3; ++i)
        world.TickCycle();
    ASSERT_EQ(shrine->GetHandleList(), kTaker);
    EXPECT_FALSE(Has(world.hm(), kOwner, kGranted)) << "the old owner loses it";
    EXPECT_FALSE(Has(world.hm(), kTaker, kGranted)) << "the taker gains nothing";
}

TEST(GlobalUpgrade, SavesItsUpgradeAndLoadsOldSavegamesWithout)
{
    ObjectTestWorld world(TypesText());
    CHandle* shrine = world.Create(kShrine, kOwner, 10, 10);
    ASSERT_NE(shrine, nullptr);
    auto* behaviour = dynamic_cast<CPropertyGlobalUpgrade*>(shrine->GetProperty(PROPERTY_GLOBAL_UPGRADE));
    ASSERT_NE(behaviour, nullptr);
    const std::string text = SaveObject(*behaviour);
    EXPECT_NE(text.find("<m_UpgradeGUID>9107</>"), std::string::npos) << text;

    CPropertyGlobalUpgrade loaded(shrine);
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetUpgradeGUID(), kGranted);
    // An old savegame is imitated by cutting the whole tag, value and end mark included, out of a
    // fresh one.
    std::string old = text;
    old.erase(old.find("<m_UpgradeGUID>"), std::string("<m_UpgradeGUID>9107</>").size());
    CPropertyGlobalUpgrade fromOld(shrine);
    EXPECT_TRUE(LoadObject(old, fromOld));
    // The shrine's type names 9107, yet the upgrade stays 0: neither the constructor nor loading
    // fills it in from the type.
    EXPECT_EQ(fromOld.GetUpgradeGUID(), 0);
}

} // namespace global_upgrade_test
