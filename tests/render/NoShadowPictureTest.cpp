// Objects standing in one of the level's no-shadow areas cast no shadow: two soldiers on the
// meadow, one inside such an area; only the other darkens the ground around its feet.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "engine/ReferencePicture.h"
#include "game/GameEngine.h"
#include "render/handles/RenderHandle.h"
#include "render/world/WorldRender.h"
#include "support/PictureWindow.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kShotWidth = 320;
constexpr int kShotHeight = 240;

class NoShadowPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_Picture.Open(kShotWidth, kShotHeight))
            GTEST_SKIP() << "no display";
        ASSERT_NE(m_Picture.Device(), nullptr);
    }
    refpic::Picture Frame(worldscene::CWorldScene& scene)
    {
        scene.DrawFrame(0);
        return m_Picture.ReadBack();
    }
    // Pixels within a box around the screen point of a world point that are darker in a than
    // in b on every channel by more than a few steps.
    int DarkerNear(const refpic::Picture& a, const refpic::Picture& b, const Vector3& world) const
    {
        const Vector3 at = m_Picture.ScreenPoint(world);
        int count = 0;
        for (int dy = -30; dy <= 30; ++dy)
            for (int dx = -30; dx <= 30; ++dx) {
                const int x = int(at.x) + dx, y = int(at.y) + dy;
                if (x < 0 || y < 0 || x >= int(a.width) || y >= int(a.height))
                    continue;
                const uint32_t ca = a.At(x, y), cb = b.At(x, y);
                bool darker = true;
                for (int shift : {16, 8, 0})
                    darker = darker && int((cb >> shift) & 0xFFu) - int((ca >> shift) & 0xFFu) > 8;
                count += darker ? 1 : 0;
            }
        return count;
    }

    PictureWindow m_Picture;
};

CRenderHandle* Visual(CHandle* h)
{
    return h ? dynamic_cast<CRenderHandle*>(h->GetRenderHandle()) : nullptr;
}

KORVANTH_GL_SUITE(NoShadowPicture);
TEST_F(NoShadowPicture, ASoldierInsideTheAreaCastsNoShadowOneOutsideDoes)
{
    worldscene::CWorldScene scene(m_Picture.Device());
    ASSERT_TRUE(scene.Ready());
    // Cells 9..11 by 1..3 (right and bottom exclusive) hold no shadows.
    scene.Engine().AddNoShadowRect(SArea{9, 1, 12, 4});
    CHandle* outside = scene.Place(worldscene::GUID_SOLDIER, 0, 5.5f, 2.5f);
    CHandle* inside = scene.Place(worldscene::GUID_SOLDIER, 0, 10.5f, 2.5f);
    ASSERT_TRUE(Visual(outside) && Visual(inside));
    EXPECT_FALSE(Visual(outside)->IsNoShadow());
    EXPECT_TRUE(Visual(inside)->IsNoShadow());

    const refpic::Picture areaKept = Frame(scene);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/no_shadow_area_gl.ppm", areaKept);
    // Both without shadow, then both with: what a shadow darkens around each soldier's feet.
    Visual(outside)->SetNoShadow(true);
    const refpic::Picture none = Frame(scene);
    Visual(outside)->SetNoShadow(false);
    Visual(inside)->SetNoShadow(false);
    const refpic::Picture both = Frame(scene);

    const Vector3 feetOutside = worldscene::At(5.5f, 0.0f, 2.5f), feetInside = worldscene::At(10.5f, 0.0f, 2.5f);
    EXPECT_GT(DarkerNear(both, none, feetOutside), 20) << "a shadow is visible at all";
    EXPECT_GT(DarkerNear(both, none, feetInside), 20);
    EXPECT_GT(DarkerNear(areaKept, none, feetOutside), 20) << "the soldier outside keeps his shadow";
    EXPECT_EQ(DarkerNear(areaKept, none, feetInside), 0) << "the soldier inside the area has none";
}

}  // namespace
