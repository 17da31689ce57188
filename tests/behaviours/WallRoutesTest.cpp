// Routes over the castle's wall patterns: the fewest patterns, the first found from the target
// (sides 0..3) on ties, never through a pattern without a wall walk nor over a damaged piece,
// and bounded: a long castle costs the routes of their length, not every path through it.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertyPatternWalking.h"
#include "objects/HandleManagerCastle.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wall_routes_test {

constexpr GUID kWall = 5931;
constexpr int32_t kCastleCell = 3 * kTestTile;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5931\nNAME Mauerstueck\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 0\n";
}

// A straight wall tile along x whose pieces have a walk once upgraded.
struct TileFiles {
    TileFiles() : folder("wall-routes"), inside(folder.Absolute())
    {
        std::string tile = "TYPE 1\nSIZE 3 3\nPASSABLE 1 1 1 0 0 0 1 1 1\n";
        for (int x : {-128, 0, 128})
            tile += "SUBTILE \"walls/stone.pto\"\nPOSITION " + std::to_string(x) + " 0 0\nROTATION 0 0 0\n";
        folder.Write("walls/wall.ptn", tile);
        folder.Write("walls/stone.pto", "OBJECT \"walls/stone.qmo\"\nUPGRADE \"walls/walk.pto\"\n"
                                        "DEMOLITION \"walls/fallen.pto\"\n");
        folder.Write("walls/walk.pto", "OBJECT \"walls/walk.qmo\"\n");
        folder.Write("walls/fallen.pto", "OBJECT \"walls/rubble.qmo\"\n");
    }
    ScratchFolder folder;
    ScopedWorkingFolder inside;
};

// Castle cells from text rows: '#' a wall with its walk, 'o' a wall without (not upgraded),
// anything else none; neighbours linked as the planner links them.
struct Castle {
    explicit Castle(const std::vector<std::string>& rows)
    {
        // Room for a castle of several hundred patterns, each with its wall piece.
        const int32_t capacities[HANDLE_LIST_COUNT] = {100, 1024, 100, 100, 100, 100, 100, 100, 30, 60, 50};
        world.hm().InitLevel(capacities, kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestTile, "");
        world.hm().GetTypeCatalog().ReadText(TypesText());
        world.SetDefaults(kWall, {{14, 400}});
        CPatternEngine& engine = world.hm().Castle().PatternEngine();
        for (int32_t r = 0; r < static_cast<int32_t>(rows.size()); ++r)
            for (int32_t c = 0; c < static_cast<int32_t>(rows[size_t(r)].size()); ++c) {
                const char kind = rows[size_t(r)][size_t(c)];
                if (kind != '#' && kind != 'o')
                    continue;
                const int32_t pid = engine.LoadPattern("walls/wall.ptn", false);
                CPattern* p = engine.FindPattern(pid);
                p->m_row = r;
                p->m_col = c;
                // Rows grow towards smaller z.
                p->SetTransform({(float(c) + 0.5f) * kCastleCell, 0.0f, (60.0f - float(r) - 0.5f) * kCastleCell},
                                {0.0f, 0.0f, 0.0f});
                CHandle* wall = world.Create(kWall, 1, 10, 10);
                EXPECT_NE(wall, nullptr);
                if (!wall)
                    return;
                wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
                if (kind == '#')
                    wall->GetProperty(PROPERTY_PATTERN)->ApplyUpgrades({9180});
                cells[{r, c}] = pid;
                if (const auto left = cells.find({r, c - 1}); left != cells.end())
                    p->SetNeighbour(PATTERN_LEFT, left->second);
                if (const auto up = cells.find({r - 1, c}); up != cells.end())
                    p->SetNeighbour(PATTERN_UP, up->second);
            }
        unit = world.Create(GUID_SOLDIER, 1, 12, 12);
        walking = unit->CreateProperty(PROPERTY_PATTERN_WALKING);
        walking->Init(nullptr, 1, false);
    }
    CPropertyPatternWalking& Walking() { return static_cast<CPropertyPatternWalking&>(*walking); }
    int32_t At(int32_t r, int32_t c) const { return cells.at({r, c}); }
    CPattern* Pattern(int32_t r, int32_t c) { return world.hm().Castle().PatternEngine().FindPattern(At(r, c)); }
    CHandle* Wall(int32_t r, int32_t c) { return world.hm().GetHandle(HID(Pattern(r, c)->m_HID), false); }
    // The unit stands on its pattern's centre; the target point is the target pattern's centre.
    bool Route(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to, WallRoute& route)
    {
        const CPattern* target = Pattern(to.first, to.second);
        const CPattern* own = Pattern(from.first, from.second);
        unit->SetPosition(CPoint3D(CPoint2D(FloatToFixed(own->m_Pos.x / kTestTile), FloatToFixed(own->m_Pos.z / kTestTile)), 0), false, true);
        const CPoint2D t(FloatToFixed(target->m_Pos.x / kTestTile), FloatToFixed(target->m_Pos.z / kTestTile));
        return Walking().FindShortestPath(target->m_PID, own->m_PID, t, route);
    }

    TileFiles files;
    ObjectTestWorld world{TypesText()};
    std::map<std::pair<int32_t, int32_t>, int32_t> cells;
    CHandle* unit = nullptr;
    std::unique_ptr<CProperty> walking;
};

using Cell = std::pair<int32_t, int32_t>;

TEST(WallRoutes, FewestPatternsFirstFoundOnTies)
{
    const struct {
        const char* name;
        std::vector<std::string> castle;
        Cell from, to;
        bool found;
        std::vector<Cell> route;
        std::vector<int32_t> sides;
    } cases[] = {
        {"on the target itself", {"###"}, {0, 1}, {0, 1}, true, {{0, 1}}, {}},
        {"a straight run", {"####"}, {0, 0}, {0, 3}, true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, {2, 2, 2}},
        {"back along it", {"###"}, {0, 2}, {0, 0}, true, {{0, 2}, {0, 1}, {0, 0}}, {0, 0}},
        // From the target, side 0 (left) is tried before side 1 (up).
        {"two equal ways round", {"###", "#.#", "###"}, {0, 0}, {2, 2}, true,
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, {3, 3, 2, 2}},
        {"the short way round beats the long one", {"####", "#..#", "#..#", "####"}, {0, 1}, {3, 1}, true,
         {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}, {0, 3, 3, 3, 2}},
        {"no walk in between", {"#o#"}, {0, 0}, {0, 2}, false, {}, {}},
        {"no walk on the unit's own pattern: it still ends a route", {"o##"}, {0, 0}, {0, 2}, true,
         {{0, 0}, {0, 1}, {0, 2}}, {2, 2}},
        {"no walk on the target", {"##o"}, {0, 0}, {0, 2}, false, {}, {}},
        {"not linked", {"#.#"}, {0, 0}, {0, 2}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Castle castle(c.castle);
        WallRoute route;
        ASSERT_EQ(castle.Route(c.from, c.to, route), c.found);
        std::vector<int32_t> pids;
        for (const Cell& cell : c.route)
            pids.push_back(castle.At(cell.first, cell.second));
        EXPECT_EQ(route.pids, pids);
        EXPECT_EQ(route.sides, c.sides);
    }
}

TEST(WallRoutes, ADamagedPatternIsCrossedOnlyClearOfItsFallenPieces)
{
    const struct {
        const char* name;
        int32_t piece;
        bool found;
    } cases[] = {
        {"the middle piece fallen: the walk crosses it", 1, false},
        {"an end piece fallen: the walk from end to end crosses it too", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Castle castle({"###"});
        castle.Wall(0, 1)->SendMessage(CMessageBlock(PMSG_PATTERN_HIT, {-400, int32_t(castle.Pattern(0, 1)->m_Pos.x) + (c.piece - 1) * kTestTile, 0,
                                                                        int32_t(castle.Pattern(0, 1)->m_Pos.z)}));
        ASSERT_EQ(castle.Wall(0, 1)->SendMessage(CMessageBlock(PMSG_PATTERN_IS_STANDING, {})), -1);
        WallRoute route;
        EXPECT_EQ(castle.Route({0, 0}, {0, 2}, route), c.found);
    }
    // A pattern damaged beside the way stays passable where its walk is clear.
    Castle castle({"###", "#.."});
    CPattern* side = castle.Pattern(1, 0);
    castle.Wall(1, 0)->SendMessage(CMessageBlock(PMSG_PATTERN_HIT, {-400, int32_t(side->m_Pos.x) + kTestTile, 0, int32_t(side->m_Pos.z)}));
    WallRoute route;
    EXPECT_TRUE(castle.Route({1, 0}, {0, 2}, route)) << "leaving the damaged pattern at its own place";
    EXPECT_FALSE(castle.Walking().CanCross(nullptr, {}, {}));
}

// Corner to corner of a 12 x 12 castle there are hundreds of thousands of shortest routes and
// far more simple ones; the search looks at a few patterns per step of the route.
TEST(WallRoutes, TheSearchIsBoundedByTheRoutesLength)
{
    const std::vector<std::string> grid(12, std::string(12, '#'));
    Castle castle(grid);
    WallRoute route;
    ASSERT_TRUE(castle.Route({0, 0}, {11, 11}, route));
    EXPECT_EQ(route.pids.size(), 23u);
    EXPECT_LT(castle.Walking().GetLastSearchVisits(), 200);

    // A target walled in by patterns without a walk: known at once to have no route.
    std::vector<std::string> closed = grid;
    closed[4][5] = closed[6][5] = closed[5][4] = closed[5][6] = 'o';
    Castle walledIn(closed);
    EXPECT_FALSE(walledIn.Route({0, 0}, {5, 5}, route));
    EXPECT_EQ(walledIn.Walking().GetLastSearchVisits(), 0);
}

TEST(WallRoutes, NoRouteLongerThanTheLimit)
{
    const struct {
        const char* name;
        int32_t length;
        bool found;
    } cases[] = {
        {"at the limit", WALL_ROUTE_MAX, true},
        {"one beyond", WALL_ROUTE_MAX + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A chain folded into rows of 32, linked end to end.
        std::vector<std::string> rows;
        for (int32_t left = c.length; left > 0; left -= 32)
            rows.push_back(std::string(size_t(std::min(left, 32)), '#'));
        Castle castle(rows);
        // Unlink the rows from each other but at alternate ends, so the chain is one path.
        for (size_t r = 1; r < rows.size(); ++r)
            for (int32_t col = 0; col < static_cast<int32_t>(rows[r].size()); ++col) {
                const bool keep = (r % 2 == 1) ? col == 31 : col == 0;
                if (!keep) {
                    castle.Pattern(int32_t(r), col)->m_Neighbours[PATTERN_UP] = 0;
                    castle.Pattern(int32_t(r) - 1, col)->m_Neighbours[PATTERN_DOWN] = 0;
                }
            }
        // The snake ends at column 0 of its last row for both lengths here.
        const int32_t lastRow = static_cast<int32_t>(rows.size()) - 1;
        WallRoute route;
        const bool found = castle.Route({0, 0}, {lastRow, 0}, route);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(static_cast<int32_t>(route.pids.size()), c.length);
        }
    }
}

} // namespace wall_routes_test
