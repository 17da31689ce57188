// The engine's display switches reach the world render in the frame that draws them.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "game/GameEngine.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "render/world/WorldRender.h"

namespace world_view_switches_test {

// Draws one frame for each row on a null device and checks that the world render then holds the
// two values the engine was given. One engine and one world render serve all rows, so each row
// starts from what the last one left, and neighbouring rows differ in one switch.
TEST(WorldViewSwitches, TheEnginesMovementViewAndAISwitchReachTheWorldRenderEachFrame)
{
    auto device = worldscene::MakeNullDevice(320, 240);
    ASSERT_TRUE(device);
    CGameEngine game;
    AttachGameWorldView(game, device.get());
    CWorldRender* world = CGameView(game).GetWorldRender();
    ASSERT_NE(world, nullptr);
    struct Row {
        bool movementView;
        bool aiSelection;
    };
    const Row rows[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "movement view " << row.movementView << ", AI " << row.aiSelection);
        game.SetMovementView(row.movementView);
        // The AI switch is toggled, not set, so the call is made only when the engine's state
        // differs from the row's.
        if (game.IsShowKISelection() != row.aiSelection)
            game.ToggleShowKISelection();
        CGameView::Render(game, *device);
        EXPECT_EQ(world->m_IsMovementView, row.movementView);
        EXPECT_EQ(world->m_IsShowKISelection, row.aiSelection);
    }
}

}  // namespace world_view_switches_test
