// The walk on top of a placed pattern: from the point of its walk paths nearest the start to the
// one nearest the target, over the arms that meet, placed and turned with the pattern; none for a
// pattern without walk paths. And the walk's height.
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEngine.h"
#include "world/PatternWalkPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
// A straight wall along x, a corner (arms to the left and down), a crossing of four arms.
const char* const kStraight = "WALK_PATH0/2\nP00  0 -192 300 0\nP01  1 0 300 0\nWALK_PATH1/2\nP00  0 192 300 0\nP01  1 0 300 0\n";
// Each arm is listed from its outer end, P00, to the middle, P01. The arms share that middle
// point, and this is where a walk passes from one to another.
const char* const kCorner = "WALK_PATH0/2\nP00  0 -192 300 0\nP01  1 0 300 0\nWALK_PATH1/2\nP00  0 0 300 -192\nP01  1 0 300 0\n";
const char* const kCrossing = "WALK_PATH0/2\nP00  0 -192 280 0\nP01  1 0 280 0\nWALK_PATH1/2\nP00  0 0 280 192\nP01  1 0 280 0\n"
                              "WALK_PATH2/2\nP00  0 192 280 0\nP01  1 0 280 0\nWALK_PATH3/2\nP00  0 0 280 -192\nP01  1 0 280 0\n";

// Height is left out because it is checked separately, against the pattern's position and the
// tile's own height.
struct Point {
    float x, z;
};
} // namespace

TEST(PatternWalkPath, TheWalkFollowsTheArmsFromTheNearestPointToTheNearestPoint)
{
    ScratchFolder folder("pattern-walk");
    ScopedWorkingFolder inside(folder.Absolute());
    CPatternEngine engine;
    struct Case {
        const char* name;
        const char* tile;
        Vector3 position;
        float turn;
        Vector3 start, target;
        std::vector<Point> want; // world x, z
    };
    const float quarter = 1.5707964f;
    // In the first case the wall reaches from x 808 to 1192 at z 2000. The start at 900, 2050
    // drops to 900, 2000 on the left arm, the target to 1150, 2000 on the right one, and the
    // shared middle at 1000, 2000 joins them.
    const Case cases[] = {
        {"along a straight wall, from a point beside it", kStraight, {1000, 560, 2000}, 0.0f, {900, 0, 2050}, {1150, 0, 1990},
         {{900, 2000}, {1000, 2000}, {1150, 2000}}},
        {"both points on one arm: no detour over the middle", kStraight, {1000, 560, 2000}, 0.0f, {850, 0, 2000}, {950, 0, 2000},
         {{850, 2000}, {950, 2000}}},
        {"the same point twice: that point alone", kStraight, {1000, 560, 2000}, 0.0f, {880, 0, 1900}, {880, 0, 1900}, {{880, 2000}}},
        {"round the corner through its middle", kCorner, {0, 0, 0}, 0.0f, {-150, 0, 0}, {0, 0, -150}, {{-150, 0}, {0, 0}, {0, -150}}},
        {"beyond the arm's end: its end", kStraight, {0, 0, 0}, 0.0f, {-500, 0, 0}, {500, 0, 0}, {{-192, 0}, {0, 0}, {192, 0}}},
        {"a quarter turn lays the wall along z", kStraight, {0, 0, 0}, quarter, {0, 0, -100}, {0, 0, 100},
         {{0, -100}, {0, 0}, {0, 100}}},
        {"from one arm of a crossing to the one across", kCrossing, {0, 0, 0}, 0.0f, {0, 0, 180}, {0, 0, -180},
         {{0, 180}, {0, 0}, {0, -180}}},
    };
    // Declared outside the loop, so that each definition outlives the pattern built on it, which
    // holds a plain pointer to it.
    std::vector<std::unique_ptr<CPatternDef>> defs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defs.push_back(std::make_unique<CPatternDef>(&engine));
        ASSERT_TRUE(defs.back()->ParseText("walls/test.ptn", c.tile));
        CPattern pattern(&engine, defs.back().get());
        pattern.SetTransform(c.position, Vector3(0.0f, c.turn, 0.0f));
        const std::vector<WalkPathPoint> walk = FindWalkPath(pattern, c.start, c.target);
        // Stops this test when the lengths differ; the loop below indexes both lists by the walk's
        // length.
        ASSERT_EQ(walk.size(), c.want.size());
        for (size_t i = 0; i < walk.size(); ++i) {
            EXPECT_NEAR(walk[i].x, c.want[i].x, 0.5f) << "point " << i;
            EXPECT_NEAR(walk[i].z, c.want[i].z, 0.5f) << "point " << i;
            // The starts have height 0, but the walk lies on top of the pattern: in the first case
            // 560 + 300 = 860. The tile is told by its pointer, which works because the cases hold
            // the constants themselves.
            EXPECT_NEAR(walk[i].y, c.position.y + (c.tile == kCrossing ? 280.0f : 300.0f), 0.5f) << "the walk's height";
            // The tile text gives an index and three coordinates per point and no width, so the
            // width must be filled in by the search.
            EXPECT_GT(walk[i].w, 0.0f) << "a width to keep to one side of";
        }
    }
}

TEST(PatternWalkPath, APatternWithoutWalkPathsHasNoWalkAndNoHeight)
{
    ScratchFolder folder("pattern-walk-none");
    ScopedWorkingFolder inside(folder.Absolute());
    CPatternEngine engine;
    CPatternDef bare(&engine);
    ASSERT_TRUE(bare.ParseText("walls/bare.ptn", "TYPE 1\nSIZE 3 3\n"));
    CPattern none(&engine, &bare);
    // Raised by 20, so that the expected height of 0 below cannot be mistaken for the pattern's
    // own position.
    none.SetTransform(Vector3(10, 20, 30), Vector3());
    EXPECT_TRUE(FindWalkPath(none, Vector3(0, 0, 0), Vector3(10, 0, 10)).empty());
    EXPECT_EQ(GetWalkPathHeight(none), 0.0f);

    CPatternDef walled(&engine);
    ASSERT_TRUE(walled.ParseText("walls/walled.ptn", kCorner));
    CPattern corner(&engine, &walled);
    // Also raised by 20, and yet the height stays 300, not 320: a caller who wants the world
    // height adds the position himself, as the walk's points already do.
    corner.SetTransform(Vector3(10, 20, 30), Vector3());
    EXPECT_EQ(GetWalkPathHeight(corner), 300.0f) << "in the tile's own space";
}
