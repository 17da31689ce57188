// The level's fog block goes into the game camera: without it the running game fogs the whole
// world into the camera's colour (distances 0), so a level started from the command line shows
// nothing but that colour.
#include "game/LevelTestSupport.h"

#include "input/KVTCamera.h"

#include <gtest/gtest.h>

TEST(LevelFog, TheFogBlockReachesTheGameCamera)
{
    GameFolder folder("level_fog");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    engine.SetCamera(std::make_unique<CKVTCamera>());
    LoadWholeLevel(engine, "data/levels/multiplayer/riverford.lvl");
    ASSERT_FALSE(engine.HasLevelFailed());
    const auto* camera = dynamic_cast<const CKVTCamera*>(engine.GetCamera());
    ASSERT_NE(camera, nullptr);
    // riverford.wld: FOG_COLOR 180 200 220, FOG_START 6000.0, FOG_END 14000.0
    EXPECT_EQ(camera->m_FogColor, 0xFFB4C8DCu);
    EXPECT_EQ(camera->m_FogStart, 6000.0f);
    EXPECT_EQ(camera->m_FogEnd, 14000.0f);
}
