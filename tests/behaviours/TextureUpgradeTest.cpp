// The look that follows the player's upgrades: the texture variant is 1 plus the acquired
// upgrades that are the type's pattern upgrades, counted only inside the three nations' ranges.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyTextureUpgrade.h"
#include "objects/MessageBlock.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace texture_upgrade_test {

// Checks the texture variant twice: first the bare count in CountVariant with hand-made lists,
// then a tower in a world whose pattern upgrades come from the project catalog. Both start from
// variant 1 and add one for each acquired entry that qualifies.
constexpr GUID kTower = 5902;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID 5902\nNAME Turm\nVALUEID 100 0 0 0\nPROPID 54\n";
}

TEST(TextureUpgrade, TheVariantCountsTheTypesPatternUpgradesInTheirRanges)
{
    const std::vector<GUID> typeUpgrades{9010, 9011, 9021, 9400, 9421, 9822, 9100};
    struct Row {
        const char* name;
        std::vector<GUID> acquired;
        std::vector<GUID> type;
        int32_t variant;
    };
    // In the third row all three entries are the type's and in range, so 1 + 3 gives 4. The last
    // row gives 1 + 2 = 3 because entries of the acquired list are counted, not distinct ids.
    const Row rows[] = {
        {"nothing acquired", {}, typeUpgrades, 1},
        {"a type without pattern upgrades", {9010, 9011}, {}, 1},
        {"one of each nation's range ends", {9010, 9021, 9421}, typeUpgrades, 4},
        {"acquired but not the type's", {9012, 9410, 9810}, typeUpgrades, 1},
        {"the type's, but outside the ranges", {9400, 9822, 9100, 9009}, typeUpgrades, 1},
        {"listed twice counts twice", {9011, 9011}, typeUpgrades, 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CPropertyTextureUpgrade::CountVariant(row.acquired, row.type), row.variant) << row.name;
}

TEST(TextureUpgrade, ThePlayersUpgradesSetTheVariantAndSayWhich)
{
    ObjectTestWorld world(TypesText());
    ASSERT_TRUE(world.ready);
    // The catalog entry is tied to the tower by its GUID, 5902, and is loaded before the tower is
    // created.
    world.engine.GetProjectCatalog().LoadText(
        "OBJ_NAME \"Turm\"\nOBJ_GUID 5902\nOBJ_UPGRADES\n{\nUPG_GUID 9012\nUPG_GUID 9013\n}\n");
    CHandle* tower = world.Create(kTower, 0, 10, 10);
    ASSERT_NE(tower, nullptr);
    auto* behaviour = dynamic_cast<CPropertyTextureUpgrade*>(tower->GetProperty(PROPERTY_TEXTURE_UPGRADE));
    ASSERT_NE(behaviour, nullptr);
    LogCapture log;
    // 9013 and 9012 are in the catalog entry and 9101 is not, so the variant is 1 + 2 = 3,
    // whatever the order of the list.
    behaviour->ApplyUpgrades({9013, 9101, 9012});
    EXPECT_EQ(behaviour->GetVariant(), 3);
    EXPECT_TRUE(log.Contains("TextureUpgrade wurde auf 3 gesetzt"));
    // Each call counts afresh from the list it is given, so an empty list goes back to 1.
    behaviour->ApplyUpgrades({});
    EXPECT_EQ(behaviour->GetVariant(), 1);
    // It answers no message.
    CMessageBlock any(0x0136, {});
    EXPECT_EQ(behaviour->HandleMessage(any), -1);
}

}  // namespace texture_upgrade_test
