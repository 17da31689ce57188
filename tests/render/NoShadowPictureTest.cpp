// Objects standing in one of the level's no-shadow areas cast no shadow: two soldiers on the
// meadow, one inside such an area; only the other darkens the ground around its feet.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "engine/ReferencePicture.h"
#include "game/GameEngine.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/handles/RenderHandle.h"
#include "render/world/WorldRender.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class NoShadowPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", kWidth, kHeight, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
        m_Device->m_AspectFactor = float(kHeight) / float(kWidth);
        m_Device->m_NearPlane = 50.0f;
        m_Device->m_FarPlane = 10000.0f;
        CRenderPasses::Define(*m_Device, false);
    }
    void TearDown() override
    {
        m_Device.reset();
        m_Window.Destroy();
    }
    refpic::Picture Frame(worldscene::CWorldScene& scene)
    {
        scene.DrawFrame(0);
        refpic::Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        return p;
    }
    // Pixels within a box around the screen point of a world point that are darker in a than
    // in b on every channel by more than a few steps.
    int DarkerNear(const refpic::Picture& a, const refpic::Picture& b, const Vector3& world) const
    {
        Matrix4 identity;
        Mat4Identity(identity);
        const Vector3 at = m_Device->ProjectToScreen(world, identity);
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

    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};

CRenderHandle* Visual(CHandle* h)
{
    return h ? dynamic_cast<CRenderHandle*>(h->GetRenderHandle()) : nullptr;
}

TEST_F(NoShadowPicture, ASoldierInsideTheAreaCastsNoShadowOneOutsideDoes)
{
    worldscene::CWorldScene scene(m_Device.get());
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
