// A wall the player plans on its castle lot of the demo level is raised by its workers: the
// line tool's commands plan a line, the build command pays the plan and lays the sites, the
// worker pool gives the camp's workers the building job and names a wall site for each, and
// workers sent where it names raise every piece.
#include "LevelTestSupport.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "game/HeadlessWorldView.h"
#include "game/Player.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "game/WorkerPool.h"
#include "objects/PropertyIds.h"
#include "support/HeadlessModels.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/WallLineTools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace demo_castle_wall_test {

constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0;
constexpr int32_t kTickLimit = 12000;
constexpr int32_t kPoolTicks = 20;
// The demo's wall piece costs stone.
constexpr uint32_t kStoneCost = 10;
constexpr int32_t kPieceStone = 5;
constexpr int32_t kOrderEvery = 10;

bool RunCommand(CHandleManager& hm, const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return hm.ExecuteCommandFrom(block, kWestmark, true, true);
}

std::vector<CHandle*> WallPieces(CHandleManager& hm)
{
    std::vector<CHandle*> found;
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmark); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWestmark, slot); h && h->GetTypeGUID() == WALL_PIECE_GUID)
            found.push_back(h);
    return found;
}

bool Finished(CHandle* h)
{
    auto* building = dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
    return building && building->IsFinished();
}

TEST(DemoLevelCastleWall, APlannedWallIsRaisedByTheCampsWorkers)
{
    GameFolder folder("demo_castle_wall");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.InitCastlePlanners();
    const CastleLot* lot = hm.Castle().Lots().GetLot(0);
    ASSERT_TRUE(lot && lot->planner);
    ASSERT_EQ(lot->owner, kWestmark);
    CPlayer& west = *engine.GetPlayer(kWestmark);
    const int32_t stone = west.GetResource(RESOURCE_STONE);

    // A line along the lot's top row, three cells long.
    const CCastlePlanner& planner = *lot->planner;
    const auto step = [&](int32_t column) {
        const int32_t x = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1;
        const int32_t z = planner.GetBuildingArea().bottom - 2;
        RunCommand(hm, {PCMD_LINE_TOOL, 0, x, z, WALL_TOOL_LINE, x * hm.GetTileSize(0), z * hm.GetTileSize(2)});
    };
    step(1);
    step(3);
    step(3);
    ASSERT_TRUE(planner.IsPlanned(0, 1) && planner.IsPlanned(0, 2) && planner.IsPlanned(0, 3));
    EXPECT_EQ(hm.GetConfigValue(kWestmark, CASTLE_PLAN_GUID, kStoneCost), 9 * kPieceStone) << "the plan's price";
    ASSERT_TRUE(RunCommand(hm, {PCMD_BUILD_CASTLE_PLAN, kWestmark}));
    EXPECT_EQ(west.GetResource(RESOURCE_STONE), stone - 9 * kPieceStone) << "paid in one go";
    const std::vector<CHandle*> pieces = WallPieces(hm);
    ASSERT_EQ(pieces.size(), 9u) << "three straight cells, three pieces each";
    std::vector<HID> hids;
    for (CHandle* piece : pieces) {
        EXPECT_FALSE(Finished(piece));
        hids.push_back(piece->GetHID());
    }

    // The pool gives the camp's workers the building job, and its search from each of them
    // finds a site of the wall: the lot lies in their reach.
    for (int32_t t = 0; t < kPoolTicks; ++t)
        hm.DoGameTick(100);
    CWorkerPool& pool = hm.GetEconomy().WorkerPool();
    ASSERT_FALSE(pool.GetConstructingPool(kWestmark).empty());
    const std::vector<HID> camp(pool.GetConstructingPool(kWestmark).begin(), pool.GetConstructingPool(kWestmark).end());
    for (HID worker : camp) {
        CHandle* w = hm.GetHandle(worker, false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SendMessage(CMessageBlock(PMSG_BONDSLAVE_GETSTATUS, {0})), JOB_CONSTRUCTING);
        const HID site = pool.FindNearestOrder(worker, ORDERS_CONSTRUCTING);
        EXPECT_NE(std::find(hids.begin(), hids.end(), site), hids.end()) << "worker " << worker;
    }

    // Each worker without work goes to the site the pool names for it, as a builder of the
    // pool does, until the wall stands.
    int32_t ticks = 0;
    const auto allDone = [&] {
        for (HID hid : hids) {
            CHandle* h = hm.GetHandle(hid, false);
            if (!h || !Finished(h))
                return false;
        }
        return true;
    };
    while (!allDone() && ticks < kTickLimit) {
        // A copy: an order moves the worker between the pool's lists.
        const std::vector<HID> builders(pool.GetConstructingPool(kWestmark).begin(), pool.GetConstructingPool(kWestmark).end());
        if (ticks % kOrderEvery == 0)
            for (HID worker : builders) {
                CHandle* w = hm.GetHandle(worker, false);
                const HID site = pool.FindNearestOrder(worker, ORDERS_CONSTRUCTING);
                if (w && !w->HasStatus(STATUS_CONSTRUCT) && site != HID_INVALID)
                    w->IssueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {int32_t(site)})));
            }
        hm.DoGameTick(100);
        ++ticks;
    }
    for (HID hid : hids) {
        CHandle* h = hm.GetHandle(hid, false);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(Finished(h)) << "piece at " << FixedToInt(h->GetPosX()) << "/" << FixedToInt(h->GetPosZ())
                                 << " after " << ticks << " ticks";
    }
    EXPECT_TRUE(hm.GetEconomy().WorkerPool().GetConstructingOrders(kWestmark).empty());
}

} // namespace demo_castle_wall_test
