// A cannon placed on the large tower of the castle level's west castle and set up there, saved:
// the loaded game keeps it on the tower's top, on the wall and registered with the tower, and goes
// on as the uninterrupted one does, to the last member of the savegame. (One saved while it sets
// itself up comes back set up at once, so that game differs by design.)
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ArchiveDifference.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace siege_tower_savegame {

constexpr GUID kCannon = 5505, kLargeTower = 1780;
constexpr int32_t kWest = 0;
// The west castle's large tower stands on the wall cell at 4416/5952.
constexpr int32_t kTowerX = 4416 / 128, kTowerZ = 5952 / 128;
constexpr int32_t kStepsToSetUp = 8000 / GAME_STEP_MS, kStepsOnward = 10000 / GAME_STEP_MS;

CHandle* FindOfType(CHandleManager& hm, GUID guid)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWest); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWest, slot); h && h->GetTypeGUID() == guid)
            return h;
    return nullptr;
}

CHandle* FindCannon(CHandleManager& hm) { return FindOfType(hm, kCannon); }

TEST(SiegeTowerSavegame, ACannonSetUpOnATowerAndSavedStaysUpThereAlike)
{
    DemoDataFolder folder("siege_tower_savegame");
    SimRunOptions options;
    options.level = "burgtal";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    const std::vector<int32_t> words{kWest, kTowerX, kTowerZ, kCannon, IntToFixed(kTowerX), IntToFixed(kTowerZ), 0, 0, 0, 0, 0};
    CMessageBlock click = CMessageBlock::WithCount(PCMD_SET_BUILDING_CLICK, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        click.SetParam(static_cast<int32_t>(i), words[i]);
    ASSERT_TRUE(hm.Commands().ExecuteCommandFrom(click, kWest, true, true));
    CHandle* cannon = FindCannon(hm);
    ASSERT_NE(cannon, nullptr);
    const Fixed top = cannon->GetPos().m_y;
    for (int32_t i = 0; i < kStepsToSetUp; ++i)
        whole.Step();
    ASSERT_EQ(cannon->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_IS_ASSEMBLED, {})), 1);
    ASSERT_TRUE(whole.Save("tower.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "tower.sav";
    loadOptions.steps = whole.GetStep() + kStepsOnward;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
    CHandle* after = FindCannon(*loaded.GetGame()->GetHandleManager());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPos().m_y, top) << "still on the tower's top";
    EXPECT_TRUE(after->HasStatus(STATUS_ONWALL));
    EXPECT_EQ(after->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_IS_ASSEMBLED, {})), 1);
    CHandle* tower = FindOfType(*loaded.GetGame()->GetHandleManager(), kLargeTower);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->SendMessage(CMessageBlock(PMSG_TOWER_GET_SIEGEENGINE, {})), static_cast<int32_t>(after->GetHID()))
        << "the tower still carries it";
}

} // namespace siege_tower_savegame
