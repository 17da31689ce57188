// Generated maps as the game plays them: every player's start marker gets its start objects,
// each start reaches every other one's over the cells the path planner lets a walker pass, and
// every start has the gold and the wood the script gives it. 50 seeds of each demo script, each
// map loaded as a skirmish level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "DemoDataFolder.h"
#include "core/Fixed.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/GameEngineTypes.h"
#include "game/HeadlessWorldView.h"
#include "game/LevelRecords.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "support/HeadlessModels.h"
#include "support/TestLabels.h"
#include "world/randommap/RandomMapLevel.h"

namespace {

constexpr uint32_t kMarker = 9999;
constexpr uint32_t kKeep = 5202;
constexpr uint32_t kHouse = 5201;
constexpr uint32_t kSoldierType = 5101;
constexpr uint32_t kWorkerType = 5102;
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

KORVANTH_LONG_TEST(RandomMapReach, EveryStartReachesEveryOtherAndHasItsGoldAndWood);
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
            // Each player's start is its marker; its gold and trees near its land's centre.
            std::vector<Cell> markers(static_cast<size_t>(request.players), Cell{-1, -1});
            std::vector<int32_t> gold(markers.size(), 0), trees(markers.size(), 0);
            const auto& areas = map.map->Generator().PlayerAreas();
            for (const auto& object : map.map->Objects()) {
                const Cell cell{static_cast<int32_t>(object->Position().x / 128.0f),
                                static_cast<int32_t>(object->Position().z / 128.0f)};
                if (object->Guid() == kMarker) {
                    ASSERT_LT(object->Owner(), request.players) << "a marker of no player";
                    EXPECT_LT(markers[object->Owner()].x, 0) << "two markers of player " << object->Owner();
                    markers[object->Owner()] = cell;
                }
                for (size_t p = 0; p < areas.size(); ++p) {
                    const int32_t dx = cell.x - areas[p].m_CentreX, dz = cell.z - areas[p].m_CentreY;
                    const int32_t d2 = dx * dx + dz * dz;
                    if (object->Guid() == kGoldVein && d2 <= 17 * 17)
                        ++gold[p];
                    if (object->Guid() == kTree && d2 <= 26 * 26)
                        ++trees[p];
                }
            }
            // The marker's plate keeps the start objects' room (five cells west and north of it to
            // twelve east and eleven south) free of the trees, gold and rocks placed after it.
            for (const auto& object : map.map->Objects()) {
                if (object->Guid() == kMarker)
                    continue;
                const Cell cell{static_cast<int32_t>(object->Position().x / 128.0f),
                                static_cast<int32_t>(object->Position().z / 128.0f)};
                for (size_t p = 0; p < markers.size(); ++p)
                    EXPECT_FALSE(cell.x >= markers[p].x - 5 && cell.x < markers[p].x + 12 && cell.z >= markers[p].z - 5 &&
                                 cell.z < markers[p].z + 11)
                        << "object " << object->Guid() << " at " << cell.x << "," << cell.z << " on the start of player "
                        << p;
            }
            // Read as a skirmish: its start objects are made at the markers.
            CGameEngine game;
            AttachHeadlessWorldView(game, models.service);
            GameStartSettings start;
            start.gameType = GAMETYPE_SKIRMISH;
            start.randomMap = true;
            game.ApplyStartSettings(start);
            // The set-up's lobby: a human and computer players, each in a team of its own.
            std::vector<SLobbyRecord> lobby(static_cast<size_t>(request.players));
            for (int32_t p = 0; p < request.players; ++p) {
                lobby[static_cast<size_t>(p)].m_NetId = p - 1;
                lobby[static_cast<size_t>(p)].m_Kind = p == 0 ? LOBBY_KIND_HUMAN : LOBBY_KIND_COMPUTER_FIRST;
                lobby[static_cast<size_t>(p)].m_Team = p;
                lobby[static_cast<size_t>(p)].m_Color = p;
            }
            game.SetLobbyRecords(lobby);
            ASSERT_TRUE(game.StartLoadingLevel("zufall.lvl", false));
            while (game.LoadNextWldSection(false) >= 0) {
            }
            ASSERT_FALSE(game.HasLevelFailed());
            CHandleManager& hm = *game.GetHandleManager();
            // The start of a player is where its first worker stands, in front of its keep.
            std::vector<Cell> starts(markers.size(), Cell{-1, -1});
            for (size_t p = 0; p < markers.size(); ++p) {
                ASSERT_GE(markers[p].x, 0) << "player " << p << " has no start marker";
                int32_t counts[4] = {0, 0, 0, 0};
                for (int32_t slot = 0; slot < hm.Registry().GetCapacity(static_cast<int32_t>(p)); ++slot) {
                    const CHandle* h = hm.Registry().InSlot(static_cast<int32_t>(p), slot);
                    if (!h)
                        continue;
                    const Cell cell{FixedToInt(h->GetPosX()), FixedToInt(h->GetPosZ())};
                    EXPECT_LE(std::abs(cell.x - markers[p].x) + std::abs(cell.z - markers[p].z), 22)
                        << "object " << h->GetTypeGUID() << " of player " << p << " far from its marker";
                    const uint32_t guid = h->GetTypeGUID();
                    counts[0] += guid == kKeep;
                    counts[1] += guid == kHouse;
                    counts[2] += guid == kWorkerType;
                    counts[3] += guid == kSoldierType;
                    if (guid == kWorkerType && starts[p].x < 0)
                        starts[p] = cell;
                }
                EXPECT_EQ(counts[0], 1) << "keeps of player " << p;
                EXPECT_EQ(counts[1], 1) << "houses of player " << p;
                EXPECT_EQ(counts[2], 5) << "workers of player " << p;
                EXPECT_EQ(counts[3], 5) << "soldiers of player " << p;
            }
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
