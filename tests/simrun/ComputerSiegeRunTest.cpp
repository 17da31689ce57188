// Computer against computer on the castle level, the east given a siege camp south of the west's
// wall as the game starts: the east's computer player mans the camp's tower with its two pikemen, pushes it to the west's wall piece nearest to it and
// docks there (the piece holds an entrance, the tower aims at it); the crew climbs through the
// tower onto the wall walk. The other modules keep their hands off the tower and its crew.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ArchiveDifference.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace computer_siege_run {

constexpr GUID kSiegeTower = 5580, kPikeman = 5104;
constexpr int32_t kWest = 0, kEast = 1;
// The east's camp lies south of the west's standing wall; its tower and pikemen stand here.
constexpr Fixed kCampX = IntToFixed(40) + 2048, kCampZ = IntToFixed(41) + 2048;
constexpr int32_t kStepsToDock = 120000 / GAME_STEP_MS, kStepsToClimb = 60000 / GAME_STEP_MS;
constexpr int32_t kStepsOnward = 400;

bool Near(const CHandle* h, Fixed x, Fixed z, Fixed r)
{
    return std::abs(h->GetPos().m_x - x) <= r && std::abs(h->GetPos().m_z - z) <= r;
}

CHandle* Create(CHandleManager& hm, GUID guid, Fixed x, Fixed z)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_COUNTS_FOR_PLAYER;
    request.guid = guid;
    request.handleList = kEast;
    request.position = Vector3(FixedToFloat(x) * 128.0f, 560.0f, FixedToFloat(z) * 128.0f);
    return hm.CreateHandle(request, "");
}

class ComputerSiegeRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ComputerSiegeRun, TheEastsComputerPlayerDocksItsSiegeTowerAtAWestWallAndItsCrewClimbsOn)
{
    DemoDataFolder folder("computer_siege_run");
    SimRunOptions options;
    options.level = "burgtal";
    options.steps = kStepsToDock + kStepsToClimb + kStepsOnward + 100;
    options.aiPlayers = {kWest, kEast};
    options.haveGameSeed = true;
    options.gameSeed = GetParam();
    CSimRun run;
    ASSERT_TRUE(run.Start(options));
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    // Before the first step: the computer player's modules look for their engines as they start.
    CHandle* tower = Create(hm, kSiegeTower, kCampX, kCampZ);
    const std::vector<CHandle*> crew = {Create(hm, kPikeman, kCampX - IntToFixed(1), kCampZ - IntToFixed(2)),
                                        Create(hm, kPikeman, kCampX + IntToFixed(1), kCampZ - IntToFixed(2))};
    ASSERT_TRUE(tower && crew[0] && crew[1]);

    CHandle* wall = nullptr;
    int32_t waited = 0;
    while (waited++ < kStepsToDock) {
        run.Step();
        wall = hm.GetHandle(static_cast<HID>(tower->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_AIM, {}))), false);
        if (wall && wall->SendMessage(CMessageBlock(PMSG_PATTERN_HAS_ENTRANCE, {})) == 1)
            break;
    }
    ASSERT_LT(waited, kStepsToDock) << "docked";
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetHandleList(), kWest) << "an enemy's wall";
    EXPECT_TRUE(tower->HasStatus(STATUS_DONTCHANGEANIM)) << "its siege runs";
    EXPECT_TRUE(Near(tower, wall->GetPos().m_x, wall->GetPos().m_z, IntToFixed(2))) << "at the wall piece";

    waited = 0;
    auto onWall = [&] {
        for (const CHandle* p : crew)
            if (!p->HasStatus(STATUS_ONWALL))
                return false;
        return true;
    };
    while (!onWall() && waited++ < kStepsToClimb)
        run.Step();
    ASSERT_LT(waited, kStepsToClimb) << "the crew on the wall";
    for (const CHandle* p : crew) {
        EXPECT_FALSE(p->HasStatus(STATUS_DIED));
        EXPECT_FALSE(hm.GetSelection().IsSelected(p)) << "the computer's docking picks nobody for the local player";
        EXPECT_TRUE(Near(p, wall->GetPos().m_x, wall->GetPos().m_z, IntToFixed(3))) << "on the piece docked at";
        EXPECT_GT(p->GetPos().m_y, tower->GetPos().m_y + IntToFixed(2)) << "up on the wall walk";
    }

    // Saved mid-siege, the game loads with its computer players and goes on alike.
    ASSERT_TRUE(run.Save("siege.sav"));
    SimRunOptions loadOptions;
    loadOptions.load = "siege.sav";
    loadOptions.steps = run.GetStep() + kStepsOnward;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    const SimRunDivergence divergence = CSimRun::FindDivergence(run, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(run.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComputerSiegeRun, ::testing::Values(1u, 2u, 3u));

} // namespace computer_siege_run
