/*
 * Puts the real search and the literal reference search through the same queries on generated maps
 * and demands identical results. Each map becomes one labelled grid that both searchers are
 * initialised with, so a difference can only come from the searches themselves. For each cell pair
 * the answer, the expansion count and the failure flag are compared first, and the node chains
 * only when a path was found. A second test sends a map and its scenarios through their text forms
 * and back, then feeds the parsers malformed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridMaps.h"
#include "LiteralAStar.h"
#include "MapGenerator.h"
#include "path/AStar.h"
#include "path/PathPlane.h"

namespace {

constexpr uint32_t SEED = 20261214;  // the benchmark's maps

// The plane works directly on this vector's buffer, so the labels written by the region passes are
// in the grid that is returned.
std::vector<uint16_t> Labelled(const mapgen::GridMap& map)
{
    std::vector<uint16_t> grid(map.blocked.size());
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = map.blocked[i] != 0 ? CPathPlane::CELL_BLOCKED : CPathPlane::CELL_UNLABELLED;
    CPathPlane plane(nullptr, 0, map.side, map.side);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(plane.AttachGrid(grid.data()));
    EXPECT_TRUE(plane.BuildRegions());
    plane.MergeRegions();
    return grid;
}

}  // namespace

// The benchmark's 64 and 256 maps (the larger ones run in the benchmark): random cell pairs,
// reachable or not, blocked or not; our search must give the plain list's answer, expansion
// count and node chain (cells and costs) every time.
TEST(AStarProperty, SameAnswerAsThePlainListOnTheBenchmarkMaps)
{
    struct Side
    {
        int side;
        int pairs;
    };
    const Side sides[] = {{64, 400}, {256, 120}};
    int compared = 0, found = 0;
    for (const Side& size : sides)
        for (mapgen::MapKind kind : mapgen::AllKinds()) {
            const mapgen::GridMap map = mapgen::Generate(kind, size.side, SEED);
            SCOPED_TRACE(map.name);
            std::vector<uint16_t> grid = Labelled(map);
            uint16_t* const grids[AStar::PLANE_COUNT] = {grid.data(), nullptr, nullptr, nullptr};
            AStar ours;
            LiteralAStar literal;
            ASSERT_TRUE(ours.Init(grids, map.side, map.side, 1, 1));
            ASSERT_TRUE(literal.Init(grids, map.side, map.side, 1, 1));
            // Half the pairs from the scenarios (always reachable), half anywhere.
            const std::vector<mapgen::Scenario> scenarios = mapgen::PickScenarios(map, size.pairs / 2, SEED + 7);
            // Seeded from the side alone, so the random pairs of one map do not depend on how many
            // numbers earlier maps drew.
            gridmaps::Lcg rng(SEED + static_cast<uint32_t>(size.side));
            for (int pair = 0; pair < size.pairs; ++pair) {
                int ac, ar, bc, br;
                // For side 64, 200 scenarios are requested for 400 pairs. If fewer come back,
                // random pairs fill the gap and the total stays 400.
                if (pair < static_cast<int>(scenarios.size())) {
                    const mapgen::Scenario& s = scenarios[static_cast<size_t>(pair)];
                    // The scenario's goal is passed as a and its start as b. The result chain runs
                    // from b to a, so it reads from start to goal.
                    ac = s.goalX, ar = s.goalY, bc = s.startX, br = s.startY;
                } else {
                    ac = rng.Below(map.side), ar = rng.Below(map.side), bc = rng.Below(map.side), br = rng.Below(map.side);
                }
                SCOPED_TRACE("(" + std::to_string(ac) + ", " + std::to_string(ar) + ") -> (" + std::to_string(bc) +
                             ", " + std::to_string(br) + ")");
                const bool ok = ours.FindPath(ac, ar, bc, br, 0);
                ASSERT_EQ(ok, literal.FindPath(ac, ar, bc, br, 0));
                ASSERT_EQ(ours.GetExpansions(), literal.GetExpansions());
                ASSERT_EQ(ours.HasFailed(), literal.HasFailed());
                ++compared;
                if (!ok)
                    continue;
                ++found;
                const AStar::Node* a = ours.GetResultNode();
                const LiteralAStar::Node* b = literal.GetResultNode();
                // The loop stops at the end of the shorter chain. The two null checks after it
                // then catch chains that agree cell by cell but differ in length.
                for (; a != nullptr && b != nullptr; a = ours.GetParent(a), b = b->parent) {
                    ASSERT_EQ(a->column, b->column);
                    ASSERT_EQ(a->row, b->row);
                    ASSERT_EQ(a->g, b->g);
                }
                ASSERT_EQ(a, nullptr);
                ASSERT_EQ(b, nullptr);
            }
        }
    // One map kind adds 400 + 120 = 520 comparisons, so this bound needs at least six kinds
    // (3120). Both bounds keep the test from passing after comparing almost nothing.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(found, 1500);
}

// The map files round-trip, and text that is not a square octile map is refused with a reason.
TEST(AStarProperty, MapFilesReadBackAndBadTextIsRefused)
{
    const mapgen::GridMap map = mapgen::Generate(mapgen::MapKind::Castles, 64, SEED);
    mapgen::GridMap read;
    std::string error;
    ASSERT_TRUE(mapgen::ParseMap(mapgen::MapText(map), map.name, read, error)) << error;
    EXPECT_EQ(read.blocked, map.blocked);
    const std::vector<mapgen::Scenario> scenarios = mapgen::PickScenarios(map, 5, 1);
    std::vector<mapgen::Scenario> back;
    ASSERT_TRUE(mapgen::ParseScenarios(mapgen::ScenarioText(map, "castles-64.map", scenarios), 64, back, error));
    ASSERT_EQ(back.size(), scenarios.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].startX, scenarios[i].startX);
        EXPECT_EQ(back[i].goalY, scenarios[i].goalY);
        EXPECT_GT(back[i].optimal, 0.0);
    }
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Each text is meant to break one rule only: the "not square" map, for example, has rows that
    // match its stated width of 3.
    const Case cases[] = {
        {"no header", "map\n..\n..\n"},
        {"not octile", "type tile\nheight 2\nwidth 2\nmap\n..\n..\n"},
        {"not square", "type octile\nheight 2\nwidth 3\nmap\n...\n...\n"},
        {"short row", "type octile\nheight 2\nwidth 2\nmap\n..\n.\n"},
        {"missing row", "type octile\nheight 2\nwidth 2\nmap\n..\n"},
        {"unknown terrain", "type octile\nheight 2\nwidth 2\nmap\n..\n.x\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Cleared so that a message left by the previous case cannot pass for this one's reason.
        error.clear();
        EXPECT_FALSE(mapgen::ParseMap(test.text, "bad", read, error));
        EXPECT_FALSE(error.empty());
    }
    // The goal column here is 64, one past the last column, 63, of a map with side 64.
    EXPECT_FALSE(mapgen::ParseScenarios("version 1\n0\tm.map\t64\t64\t1\t1\t64\t1\t3.0\n", 64, back, error));
}
