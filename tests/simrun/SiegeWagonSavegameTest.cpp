// A siege tower standing without its crew cannot move; saved and loaded it still cannot, and
// the loaded game goes on alike (loading set it moving from its stage alone).
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ArchiveDifference.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <string>

namespace siege_wagon_savegame {

// Creates a siege tower without crew in a running game, saves, and starts a second simulation from
// the savegame. Whether the tower can move is asked by message before the save and again in the
// loaded game, ahead of the long comparison. The two games are then checked for a diverging step,
// and their savegame texts for a differing member.
constexpr GUID kSiegeTower = 5580;
constexpr int32_t kStepsOnward = 200;

TEST(SiegeWagonSavegame, AnUnmannedSiegeTowerStaysPutAfterLoading)
{
    DemoDataFolder folder("siege_wagon_savegame");
    SimRunOptions options;
    options.level = "burgtal";
    options.steps = 1000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_COUNTS_FOR_PLAYER;
    request.guid = kSiegeTower;
    request.handleList = 1;
    request.position = Vector3(5184.0f, 560.0f, 5312.0f);
    CHandle* tower = hm.CreateHandle(request, "");
    ASSERT_NE(tower, nullptr);
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    ASSERT_EQ(tower->SendMessage(CMessageBlock(PMSG_PTTOPT_GETCANMOVE, {})), 0) << "no crew, no moving";
    ASSERT_TRUE(whole.Save("wagon.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "wagon.sav";
    // The limit is an absolute step number, not a count from the load: saved at step 20, the games
    // are compared up to step 220.
    loadOptions.steps = whole.GetStep() + kStepsOnward;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    // The tower pointer belongs to the first game, so the loaded game's own object has to be
    // fetched by id.
    CHandle* again = loaded.GetGame()->GetHandleManager()->GetHandle(tower->GetHID(), false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->SendMessage(CMessageBlock(PMSG_PTTOPT_GETCANMOVE, {})), 0) << "still without crew";
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    // A negative step means that no divergence was found.
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
}

} // namespace siege_wagon_savegame
