// A siege tower of the castle level's west, manned by two pikemen before the east castle's wall:
// the computer player's dock message sends it to the wall piece's docking place, where it docks
// (the piece now has an entrance); the pikemen it lets go, sent onto the wall as the player
// sends them, climb through the tower and stand on the east's wall walk. Saved then, the game
// loads and goes on alike.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "ai/KIGameHandler.h"
#include "core/ArchiveDifference.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace siege_tower_docking {

constexpr GUID kSiegeTower = 5580, kPikeman = 5104;
constexpr int32_t kWest = 0, kEast = 1;
// The east wall runs along z at x 10560 (map column 82.5); its piece at z 10176 (79.5).
constexpr Fixed kWallX = IntToFixed(82) + 2048, kWallZ = IntToFixed(79) + 2048;
constexpr Fixed kTowerX = IntToFixed(77), kTowerZ = IntToFixed(79) + 2048;
constexpr int32_t kStepsToDock = 60000 / GAME_STEP_MS, kStepsToClimb = 30000 / GAME_STEP_MS;

CHandle* FindWallPiece(CHandleManager& hm, int32_t player, Fixed x, Fixed z)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
        if (CHandle* h = hm.Registry().InSlot(player, slot);
            h && h->HasProperty(PROPERTY_PATTERN, false) && std::abs(h->GetPos().m_x - x) < IntToFixed(1) &&
            std::abs(h->GetPos().m_z - z) < IntToFixed(1))
            return h;
    return nullptr;
}

CHandle* Create(CHandleManager& hm, GUID guid, Fixed x, Fixed z)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_COUNTS_FOR_PLAYER;
    request.guid = guid;
    request.handleList = kWest;
    request.position = Vector3(FixedToFloat(x) * 128.0f, 560.0f, FixedToFloat(z) * 128.0f);
    return hm.CreateHandle(request, "");
}

bool RunCommand(CHandleManager& hm, const std::vector<int32_t>& words, int32_t command)
{
    CMessageBlock block = CMessageBlock::WithCount(command, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, kWest, true, true);
}

int32_t Id(const CHandle* h) { return static_cast<int32_t>(h->GetHID()); }

TEST(SiegeTowerDocking, ADockedSiegeTowerTakesItsCrewOntoTheEnemysWall)
{
    DemoDataFolder folder("siege_tower_docking");
    SimRunOptions options;
    options.level = "burgtal";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    CHandle* wall = FindWallPiece(hm, kEast, kWallX, kWallZ);
    ASSERT_NE(wall, nullptr);
    CHandle* tower = Create(hm, kSiegeTower, kTowerX, kTowerZ);
    ASSERT_NE(tower, nullptr);
    CHandle* a = Create(hm, kPikeman, kTowerX - IntToFixed(3), kTowerZ - IntToFixed(1));
    CHandle* b = Create(hm, kPikeman, kTowerX - IntToFixed(3), kTowerZ + IntToFixed(1));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(RunCommand(hm, {Id(tower), 2, Id(a), Id(b)}, PCMD_MAN_SIEGE_ENGINE));
    int32_t waited = 0;
    while (!(a->HasStatus(STATUS_CREW_A) && b->HasStatus(STATUS_CREW_A)) && waited++ < kStepsToClimb)
        whole.Step();
    ASSERT_LT(waited, kStepsToClimb) << "manned";

    // A second for the crew to take their places.
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    // The computer player's message: the tower can dock there, and is sent.
    EXPECT_EQ(wall->SendMessage(CMessageBlock(PMSG_PATTERN_HAS_ENTRANCE, {})), 0);
    CKIGameHandler ai(whole.GetGame());
    std::vector<int32_t> dock{50700, 3, kWest, Id(tower), Id(wall)};
    ai.HandleMessageFrom(kWest, dock);
    ASSERT_EQ(dock[2], 1) << "a docking place the tower reaches";
    waited = 0;
    while (wall->SendMessage(CMessageBlock(PMSG_PATTERN_HAS_ENTRANCE, {})) == 0 && waited++ < kStepsToDock)
        whole.Step();
    ASSERT_LT(waited, kStepsToDock) << "docked";
    EXPECT_LT(std::abs(tower->GetPos().m_x - kWallX), IntToFixed(4)) << "at the wall";

    // The crew, let go, sent onto the wall piece: up through the tower.
    const int32_t height = wall->SendMessage(CMessageBlock(PMSG_PATTERN_WALLPOINT, {}));
    ASSERT_TRUE(RunCommand(hm, {kWallX, kWallZ, -1, 0, -819200, -1, 0, 4, height, Id(wall), Id(a), Id(b)}, PCMD_GROUP_WALL_WALK));
    waited = 0;
    while (!(a->HasStatus(STATUS_ONWALL) && b->HasStatus(STATUS_ONWALL) && !a->HasStatus(STATUS_MOVE) &&
             !b->HasStatus(STATUS_MOVE)) &&
           waited++ < kStepsToClimb)
        whole.Step();
    ASSERT_LT(waited, kStepsToClimb) << "both on the wall";
    for (const CHandle* p : {a, b}) {
        EXPECT_GT(p->GetPos().m_x, IntToFixed(81)) << "over the east wall";
        EXPECT_LT(p->GetPos().m_x, IntToFixed(84));
        EXPECT_GT(p->GetPos().m_y, tower->GetPos().m_y + IntToFixed(2)) << "up on the wall walk";
    }
    ASSERT_TRUE(whole.Save("docked.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "docked.sav";
    loadOptions.steps = whole.GetStep() + 200;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, x, y;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, x, y))
        << "to the last member: " << member << " " << x << " / " << y;
}

} // namespace siege_tower_docking
