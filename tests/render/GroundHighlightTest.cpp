// The ground overlay's colour rules on a game without a level: marked cells over the raster,
// and the chequer of odd and even cells where no rule holds.
#include <gtest/gtest.h>

#include "game/GameEngine.h"
#include "render/world/GroundHighlight.h"

TEST(GroundHighlight, MarkedCellsStandOutOfTheChequer)
{
    CGameEngine game;
    game.SetMarkedCells({{3, 4}, {10, 10}});
    struct Case {
        int x, z;
        uint32_t colour;
    } const cases[] = {
        {3, 4, 0xC8004040u},   // marked
        {10, 10, 0xC8004040u}, // marked
        {4, 4, 0xC8004000u},   // even: green 64
        {4, 5, 0xC8000040u},   // odd: blue 64
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroundHighlightColour(game, c.x, c.z), c.colour) << c.x << "," << c.z;
    // Without a path planner no cell has a region: the raster rule never holds.
    game.SetShowRaster(1);
    EXPECT_FALSE(game.HasPathRegion(0, 4, 4));
    EXPECT_EQ(GroundHighlightColour(game, 4, 4), 0xC8004000u);
    game.SetMarkedCells({});
    EXPECT_EQ(GroundHighlightColour(game, 3, 4), 0xC8000040u);
}
