// The objects' debug texts: the AI's selection flags in the debug pass and, while the attack
// display is on, the attack state in the main pass; both handed to the render context at the
// object's place for the HUD to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldScene.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/VisualProxy.h"
#include "platform/MessageBox.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "render/world/WorldRender.h"
#include "support/ScratchFolder.h"

namespace object_debug_text_test {

using worldscene::CWorldScene;

std::vector<std::string> Texts(const CRenderContext& context)
{
    std::vector<std::string> texts;
    for (const CRenderContext::SDebugText& text : context.m_DebugTexts)
        texts.push_back(text.m_Text);
    return texts;
}

TEST(ObjectDebugTexts, EachPassWritesItsTextOnlyWhenAsked)
{
    SetMessageBoxesSuppressed(true);
    auto device = worldscene::MakeNullDevice(320, 240);
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CHandle* soldier = scene.m_Soldier;
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->GetRenderHandle(), nullptr);
    CRenderContext& context = *RenderContextOf(scene.Handles());
    soldier->SetKISelectionFlag(1, true);
    soldier->SetKISelectionFlag(6, true);
    // One frame places the object's model.
    scene.DrawFrame(500);

    struct Row {
        const char* what;
        uint32_t passes;
        bool attackDisplay;
        std::vector<std::string> texts;
    };
    const Row rows[] = {
        {"main pass, display off", RENDERPASS_MAIN, false, {}},
        {"main pass, display on: not in a search queue", RENDERPASS_MAIN, true, {"0"}},
        {"occluded silhouette: no second copy", RENDERPASS_MAIN | RENDERPASS_OCCLUDED, true, {}},
        {"shadow pass, display on", RENDERPASS_SHADOW, true, {}},
        {"AI debug pass: one digit a player", RENDERPASS_DEBUG_AI, false, {"01000010"}},
        {"both at once", RENDERPASS_MAIN | RENDERPASS_DEBUG_AI, true, {"0", "01000010"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        context.m_DebugTexts.clear();
        context.m_ShowAttackDebug = row.attackDisplay;
        soldier->GetRenderHandle()->Draw(row.passes);
        EXPECT_EQ(Texts(context), row.texts);
    }

    // Placed where the object stands: the flags at its position, the state at its cell.
    context.m_DebugTexts.clear();
    soldier->GetRenderHandle()->Draw(RENDERPASS_MAIN | RENDERPASS_DEBUG_AI);
    ASSERT_EQ(context.m_DebugTexts.size(), 2u);
    const Vector3 at = soldier->GetPosition();
    EXPECT_NEAR(context.m_DebugTexts[1].m_Position.x, at.x, 1.0f);
    EXPECT_NEAR(context.m_DebugTexts[1].m_Position.z, at.z, 1.0f);
    const RasterPos& cell = soldier->GetRasterPos();
    EXPECT_EQ(context.m_DebugTexts[0].m_Position.x, float(cell.x * scene.Handles().GetTileSize(0)));
    EXPECT_EQ(context.m_DebugTexts[0].m_Position.z, float(cell.y * scene.Handles().GetTileSize(2)));
}

TEST(ObjectDebugTexts, TheWorldsAISwitchReachesEveryObjectInItsFrame)
{
    SetMessageBoxesSuppressed(true);
    auto device = worldscene::MakeNullDevice(320, 240);
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CRenderContext& context = *RenderContextOf(scene.Handles());
    scene.DrawFrame(500);
    EXPECT_TRUE(context.m_DebugTexts.empty());
    scene.World().m_IsShowKISelection = true;
    scene.DrawFrame(500);
    // Every object drawn writes its eight flags, none set.
    ASSERT_FALSE(context.m_DebugTexts.empty());
    for (const CRenderContext::SDebugText& text : context.m_DebugTexts)
        EXPECT_EQ(text.m_Text, "00000000");
}

}  // namespace object_debug_text_test
