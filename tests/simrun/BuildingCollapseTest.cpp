// A house destroyed on the demo level sinks in two movements, the second starting where the
// first brought it. Saved between them, the loaded game must start the second movement from
// the same height as the uninterrupted one, to the last member of the savegame.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ArchiveDifference.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace building_collapse {

namespace fs = std::filesystem;

constexpr GUID kHouse = 5201;
// The first movement starts 100 ms after the blow, the second 1,300 ms after it.
constexpr int32_t kStepsBetweenTheMovements = 600 / GAME_STEP_MS;
constexpr int32_t kStepsPastTheSecond = 1200 / GAME_STEP_MS;

CHandle* FirstHouse(CHandleManager& hm)
{
    for (int32_t list = 0; list < 2; ++list)
        for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
            if (CHandle* h = hm.GetHandle(hid, true); h && h->GetTypeGUID() == kHouse)
                return h;
    return nullptr;
}

TEST(BuildingCollapse, SavedBetweenItsTwoMovementsTheLoadedRuinSinksAlike)
{
    DemoDataFolder folder("building_collapse");

    SimRunOptions options;
    options.level = "riverford";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    CHandle* house = FirstHouse(hm);
    ASSERT_NE(house, nullptr) << "the demo level has a house";
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {})), 1);
    for (int32_t s = 0; s < kStepsBetweenTheMovements; ++s)
        whole.Step();
    ASSERT_TRUE(whole.Save("collapse.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "collapse.sav";
    loadOptions.steps = whole.GetStep() + kStepsPastTheSecond;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
}

} // namespace building_collapse
