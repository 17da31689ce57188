// The game's ground with and without a world view: the simulation reads the same heights, cells
// and water whether or not the level is drawn, and the view always draws the game's ground.
#include "game/LevelTestSupport.h"

#include "render/terrain/Terrain.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "support/LogCapture.h"
#include "world/TerrainGround.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Everything of the ground the simulation reads, cell by cell, as text: heights by their bits.
// (Not the path cells: objects block them by their models' bounds, which a game without a view
// has not loaded.)
std::string GroundAsText(const CGameEngine& engine)
{
    const ITerrainGround& ground = *engine.GetTerrainGround();
    std::string text = "water " + std::to_string(ground.GetWaterHeight()) + " path " +
                       std::to_string(ground.GetPathNormal()) + " build " + std::to_string(ground.GetBuildAreaNormal()) +
                       " water cells " + std::to_string(engine.GetWaterCellCount()) + "\n";
    for (int32_t z = 0; z < ground.GetVertexCountZ(); ++z)
        for (int32_t x = 0; x < ground.GetVertexCountX(); ++x) {
            const float height = ground.GetVertexHeight(x, z);
            uint32_t bits = 0;
            std::memcpy(&bits, &height, sizeof(bits));
            text += std::to_string(bits);
            STerrainCellGround cell;
            if (ground.GetCellGround(x, z, cell)) {
                std::memcpy(&bits, &cell.m_NormalY1, sizeof(bits));
                text += " " + std::to_string(bits);
                std::memcpy(&bits, &cell.m_NormalY2, sizeof(bits));
                text += " " + std::to_string(bits) + " " + std::to_string(cell.m_TextureGUID);
            }
            // Halfway into the cell, off the diagonal: both triangles' Fixed heights.
            const CPoint2D inside(IntToFixed(x) + IntToFixed(1) / 4, IntToFixed(z) + IntToFixed(3) / 4);
            text += " " + std::to_string(ground.GetGroundHeightFixed(inside)) + "\n";
        }
    return text;
}

TEST(GameGround, ALevelReadWithoutAWorldViewGivesTheSameGroundAsADrawnOne)
{
    FixtureFolder folder("ground_without_view");
    ASSERT_TRUE(folder.TerrainOk());
    CGameEngine headless;
    LoadWholeLevel(headless, FixtureFolder::kLevel);
    ASSERT_FALSE(headless.HasLevelFailed());
    CGameEngine drawn;
    AttachGameWorldView(drawn, nullptr);
    LoadWholeLevel(drawn, FixtureFolder::kLevel);
    ASSERT_FALSE(drawn.HasLevelFailed());

    EXPECT_EQ(CGameView(headless).GetTerrain(), nullptr) << "nothing is drawn without a view";
    ASSERT_NE(CGameView(drawn).GetTerrain(), nullptr);
    EXPECT_EQ(static_cast<CTerrainGround*>(CGameView(drawn).GetTerrain()), drawn.GetGround());
    EXPECT_GT(headless.GetGround()->GetDimX(), 0);
    EXPECT_EQ(GroundAsText(headless), GroundAsText(drawn));
    EXPECT_FALSE(CGameView(drawn).GetTerrain()->GetChunks().empty()) << "the drawn ground got its chunks";
}

TEST(GameGround, ARefusedLevelLeavesTheViewDrawingTheGameGround)
{
    FixtureFolder folder("ground_refused_with_view");
    ASSERT_TRUE(folder.TerrainOk());
    // The grid stands when the height map is refused: the level's ground is thrown away.
    folder.Write("data/levels/fixture/fixture.hlm", std::string(100, '\0'));
    LogCapture log;
    CGameEngine engine;
    AttachGameWorldView(engine, nullptr);
    LoadWholeLevel(engine, FixtureFolder::kLevel);
    ASSERT_TRUE(engine.HasLevelFailed());
    EXPECT_FALSE(engine.GetGround()->HasGrid());
    EXPECT_EQ(static_cast<CTerrainGround*>(CGameView(engine).GetTerrain()), engine.GetGround())
        << "the view must not draw the refused level's ground";
}

}  // namespace
