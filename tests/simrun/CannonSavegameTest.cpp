// A cannon on the demo level fires at an enemy wall piece. Saved while its ball flies, the
// loaded game must land the ball, hurt the wall and end the reload as the uninterrupted one
// does, to the last member of the savegame.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "behaviours/combat/CannonballParticle.h"
#include "core/ArchiveDifference.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace cannon_savegame {

namespace fs = std::filesystem;

// Object types as Spawn passes them to the handle manager; the cannon goes into list 0 and the
// wall piece into list 1, so they stand on opposite sides.
constexpr GUID kCannon = 5505, kWallPiece = 5204;
constexpr int32_t kTile = 128;
// The reload takes 6 s; the ball flies a little over half a second.
constexpr int32_t kStepsPastTheReload = 8000 / GAME_STEP_MS;

// Takes cells and places the object at the cell's centre: cell 25 gives 25.5 * 128 = 3264. The
// list also serves as the colour. The caller must check the result for null.
CHandle* Spawn(CHandleManager& hm, GUID guid, int32_t list, int32_t cx, int32_t cz, uint32_t flags = 0)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | flags;
    request.guid = guid;
    request.handleList = list;
    request.color = list;
    request.position = Vector3((static_cast<float>(cx) + 0.5f) * kTile, 0.0f, (static_cast<float>(cz) + 0.5f) * kTile);
    return hm.CreateHandle(request, "");
}

size_t BallsInFlight(CHandleManager& hm)
{
    size_t n = 0;
    // Entries of the particle list may be null, so each is tested before its type is asked.
    for (const auto& p : hm.GetWorldParticleList()->GetParticles())
        n += p && p->GetType() == CCannonballParticle::TYPE ? 1 : 0;
    return n;
}

TEST(CannonSavegame, SavedWhileTheBallFliesTheLoadedGameLandsItAlike)
{
    DemoDataFolder folder("cannon_savegame");

    SimRunOptions options;
    options.level = "riverford";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    CHandle* cannon = Spawn(hm, kCannon, 0, 25, 58);
    // Same column as the cannon and six cells off, so the ball has 768 units to fly.
    CHandle* wall = Spawn(hm, kWallPiece, 1, 25, 52, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_TRUE(cannon && wall);
    // The HID outlives the steps below; the pointer might not, so the wall is looked up again at
    // the end.
    const HID wallHid = wall->GetHID();
    const int32_t before = wall->GetValues().GetCurrent(VALUE_HITPOINTS);
    ASSERT_TRUE(cannon->IssueOrder(COrder(CMessageBlock(PMSG_SHOOTPROJECTILE, {int32_t(wallHid), 0, 0}), std::nullopt,
                                          HID_INVALID, std::nullopt, HID_INVALID)));
    int32_t steps = 0;
    // Looks before each step and so stops at the first step that shows a ball; gives up after 100
    // steps.
    while (BallsInFlight(hm) == 0 && steps++ < 100)
        whole.Step();
    ASSERT_EQ(BallsInFlight(hm), 1u) << "the cannon fired";
    whole.Step();
    ASSERT_EQ(BallsInFlight(hm), 1u) << "saved in flight";
    ASSERT_TRUE(whole.Save("cannon.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "cannon.sav";
    // Counted from the level's start, not from the save, hence the saved step is added.
    loadOptions.steps = whole.GetStep() + kStepsPastTheReload;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    // Nothing below steps either game again, so the final checks rely on this call having run both
    // to the last step.
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
    EXPECT_EQ(BallsInFlight(hm), 0u) << "the ball landed";
    const CHandle* hit = hm.GetHandle(wallHid, true);
    ASSERT_NE(hit, nullptr);
    // Leaves room for mending: a net loss of 201 passes, one of 200 fails.
    EXPECT_LT(hit->GetValues().GetCurrent(VALUE_HITPOINTS), before - 200) << "220 hit points, less what it mended";
}

} // namespace cannon_savegame
