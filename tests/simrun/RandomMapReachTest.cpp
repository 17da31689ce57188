// Generated maps as the game plays them: every player's start reaches every other one's over
// the cells the path planner lets a walker pass, and every start has the gold and the wood the
// script gives it. 50 seeds of each demo script, each map loaded as a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "DemoDataFolder.h"
#include "SimRun.h"
#include "game/GameEngine.h"
#include "support/HeadlessModels.h"
#include "world/randommap/RandomMapLevel.h"

namespace {

constexpr uint32_t kWorker = 5102;
constexpr uint32_t kGoldVein = 5401;
constexpr uint32_t kTree = 5301;
constexpr int32_t kWalkingPlane = 0;

struct Cell {
    int32_t x, z;
};

// The cells a walker reaches from start on the game's walking plane.
std::vector<uint8_t> Reachable(const CGameEngine& game, int32_t side, Cell start)
{
    std::vector<uint8_t> seen(static_cast<size_t>(side) * side, 0);
    std::deque<Cell> open{start};
    seen[static_cast<size_t>(start.z) * side + start.x] = 1;
    while (!open.empty()) {
        const Cell c = open.front();
        open.pop_front();
        const Cell next[4] = {{c.x - 1, c.z}, {c.x + 1, c.z}, {c.x, c.z - 1}, {c.x, c.z + 1}};
        for (const Cell& n : next) {
            if (n.x < 0 || n.z < 0 || n.x >= side || n.z >= side)
                continue;
            uint8_t& s = seen[static_cast<size_t>(n.z) * side + n.x];
            if (s || game.IsCellBlocked(kWalkingPlane, n.x, n.z))
                continue;
            s = 1;
            open.push_back(n);
        }
    }
    return seen;
}

} // namespace

TEST(RandomMapReach, EveryStartReachesEveryOtherAndHasItsGoldAndWood)
{
    DemoDataFolder folder("RandomMapReach");
    HeadlessModels models;
    int32_t maps = 0;
    for (const char* script : {"flusstal", "hochland", "seen"})
        for (int32_t seed = 1; seed <= 50; ++seed) {
            SCOPED_TRACE(std::string(script) + " seed " + std::to_string(seed));
            RandomMapRequest request;
            request.script = std::string("data/randommapscripts/") + script + ".rnd";
            request.players = 2 + seed % 3;
            request.seed = seed;
            request.defines = seed % 2 ? "LAND_ROCKY" : "LAND_GREEN";
            const RandomMapResult map = GenerateRandomMapLevel(request, &models.service);
            ASSERT_TRUE(map.ok);
            ASSERT_TRUE(WriteRandomMapLevelFiles(map.files, "zufall"));
            const int32_t side = map.terrain->Width();
            // Each player's first worker stands where its start is; its gold and trees near it.
            std::vector<Cell> starts(static_cast<size_t>(request.players), Cell{-1, -1});
            std::vector<int32_t> gold(starts.size(), 0), trees(starts.size(), 0);
            const auto& areas = map.map->Generator().PlayerAreas();
            for (const auto& object : map.map->Objects()) {
                const Cell cell{static_cast<int32_t>(object->Position().x / 128.0f),
                                static_cast<int32_t>(object->Position().z / 128.0f)};
                if (object->Guid() == kWorker && object->Owner() < request.players && starts[object->Owner()].x < 0)
                    starts[object->Owner()] = cell;
                for (size_t p = 0; p < areas.size(); ++p) {
                    const int32_t dx = cell.x - areas[p].m_CentreX, dz = cell.z - areas[p].m_CentreY;
                    const int32_t d2 = dx * dx + dz * dz;
                    if (object->Guid() == kGoldVein && d2 <= 17 * 17)
                        ++gold[p];
                    if (object->Guid() == kTree && d2 <= 26 * 26)
                        ++trees[p];
                }
            }
            CSimRun run;
            SimRunOptions options;
            options.level = "zufall.lvl";
            ASSERT_TRUE(run.Start(options));
            const CGameEngine& game = *run.GetGame();
            for (size_t p = 0; p < starts.size(); ++p) {
                ASSERT_GE(starts[p].x, 0) << "player " << p << " has no worker";
                EXPECT_GE(gold[p], 2) << "gold veins of player " << p;
                EXPECT_GE(trees[p], 6) << "trees of player " << p;
                const std::vector<uint8_t> reached = Reachable(game, side, starts[p]);
                // River, rock and lake keep some of the map out of reach: the planner's cells count.
                EXPECT_LT(std::count(reached.begin(), reached.end(), 1), side * side);
                for (size_t q = 0; q < starts.size(); ++q)
                    EXPECT_TRUE(reached[static_cast<size_t>(starts[q].z) * side + starts[q].x])
                        << "player " << p << " at " << starts[p].x << "," << starts[p].z << " reaches player " << q
                        << " at " << starts[q].x << "," << starts[q].z;
            }
            ++maps;
        }
    EXPECT_EQ(maps, 150);
}
