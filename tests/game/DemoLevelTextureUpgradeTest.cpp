// The dwelling's stone walls on the demo level: Westmark orders the upgrade at its house, and
// once it is done every Westmark dwelling shows its model's second texture variant; Ostfurt's
// keeps the first.
#include "LevelTestSupport.h"

#include "behaviours/buildings/PropertyTextureUpgrade.h"
#include "engine/object3d/3DObject.h"
#include "game/Player.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace demo_texture_upgrade_test {

// Loads the riverford level headless, has Westmark's house produce the stone walls upgrade and
// then compares both players' houses. A house is read in two ways: Variant asks its upgrade
// property and ShownVariant asks the 3D object behind its visual, so a change that reaches only
// one of them is noticed. Ostfurt's house gets no order and serves as the comparison.
constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0, kOstfurt = 1;
constexpr GUID kHouse = 5201, kStoneWalls = 9010;
constexpr int32_t kTickLimit = 600;

CHandle* HouseOf(CHandleManager& hm, int32_t list)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot); h && h->GetTypeGUID() == kHouse)
            return h;
    return nullptr;
}

// A house without a visual or a 3D object gives -1, so the check for variant 2 on the west house
// cannot pass without a model.
int32_t ShownVariant(CHandle* house)
{
    IVisualProxy* visual = house->GetRenderHandle();
    C3DObject* object = C3DObject::Of(visual ? visual->GetObject(nullptr) : nullptr);
    return object ? object->GetTextureVariant() : -1;
}

int32_t Variant(CHandle* house)
{
    const auto* upgrade = dynamic_cast<const CPropertyTextureUpgrade*>(house->GetProperty(PROPERTY_TEXTURE_UPGRADE));
    return upgrade ? upgrade->GetVariant() : -1;
}

TEST(DemoLevelTextureUpgrade, TheStoneWallsUpgradeDoneAtTheHouseWallsEveryOwnDwellingInStone)
{
    GameFolder folder("demo_texture_upgrade");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* west = HouseOf(hm, kWestmark);
    CHandle* east = HouseOf(hm, kOstfurt);
    ASSERT_TRUE(west && east);
    EXPECT_EQ(Variant(west), 1);
    EXPECT_EQ(Variant(east), 1);

    engine.GetPlayer(kWestmark)->SetResource(RESOURCE_GOLD, 5000);
    LogCapture log;
    CMessageBlock produce = CMessageBlock::WithCount(PCMD_PRODUCE, 3);
    // Param 0 names the producing house by its handle id, param 1 the upgrade and param 2 the
    // player.
    produce.SetParam(0, static_cast<int32_t>(west->GetHID()));
    produce.SetParam(1, kStoneWalls);
    produce.SetParam(2, kWestmark);
    ASSERT_TRUE(hm.Commands().ExecuteCommandFrom(produce, kWestmark, true, true));
    // Stops at the first tick that moves the variant off 1, or after 600 ticks of 100 ms, one
    // minute of game time; running out fails the check for 2 below.
    for (int32_t t = 0; t < kTickLimit && Variant(west) == 1; ++t)
        hm.DoGameTick(100);
    EXPECT_EQ(Variant(west), 2) << "the upgrade was done";
    EXPECT_EQ(ShownVariant(west), 2) << "the model shows its stone texture";
    EXPECT_TRUE(log.Contains("TextureUpgrade wurde auf 2 gesetzt"));
    EXPECT_EQ(Variant(east), 1) << "the other player's dwelling keeps its walls";
    EXPECT_NE(ShownVariant(east), 2);
}

} // namespace demo_texture_upgrade_test
