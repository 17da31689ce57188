// The demo's loading screen drawn on the OpenGL back end (under Xvfb): its sky behind
// everything, the progress picture over the loaded share of its rectangle only, and the line of
// the text table above the bar in the block's colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LoadingScreen.h"
#include "engine/ReferencePicture.h"
#include "engine/device/RenderDevice.h"
#include "app/RenderPasses.h"
#include "gui/2DResourceCache.h"
#include "gui/TextManager.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "support/GameFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kLoadingWidth = 640;
constexpr int kLoadingHeight = 512;

int Brightness(uint32_t rgb)
{
    return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF);
}

class LoadingScreenPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Folder.HasArchive())
            GTEST_SKIP() << "demo archive not built";
        if (!m_Window.Create("Korvanth", kLoadingWidth, kLoadingHeight, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kLoadingWidth, kLoadingHeight, false, false, false, 1));
        CRenderPasses::Define(*m_Device, false);
        m_Previous = g_pRenderDevice;
        g_pRenderDevice = m_Device.get();
        ASSERT_TRUE(TextManager().LoadLocalisation("data/txt/localisation.eng", nullptr));
    }
    void TearDown() override
    {
        TextManager().Clear();
        C2DResourceCache::DeleteAll();
        if (m_Device) {
            g_pRenderDevice = m_Previous;
            m_Device.reset();
        }
        m_Window.Destroy();
    }
    refpic::Picture Draw(const CLoadingScreen& screen)
    {
        IGfxDevice* d = m_Device->GetD3DDevice();
        d->BeginScene();
        m_Device->Clear(0xFF000000, 1.0f);
        screen.Draw(kLoadingWidth, kLoadingHeight, false);
        d->EndScene();
        refpic::Picture p;
        EXPECT_TRUE(d->ReadBackBuffer(p.argb, p.width, p.height));
        m_Device->Present();
        return p;
    }
    // A design-space point of the picture.
    static uint32_t At(const refpic::Picture& p, int x, int y)
    {
        return p.At(x * kLoadingWidth / 1280, y * kLoadingHeight / 1024);
    }

    GameFolder m_Folder{"loading_picture"};
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
    CRenderDevice* m_Previous = nullptr;
};

}  // namespace

KORVANTH_GL_SUITE(LoadingScreenPicture);
TEST_F(LoadingScreenPicture, SkyBarAndTextOfTheDemosLoadingScreen)
{
    CLoadingScreen screen;
    ASSERT_TRUE(screen.Load("data/gifcon/multiplayer.ldg"));
    ASSERT_EQ(screen.GetTextBlocks().size(), 1u);
    screen.SetPercent(50);
    const refpic::Picture half = Draw(screen);
    ASSERT_EQ(half.width, uint32_t(kLoadingWidth));
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/loading_640x512.ppm", half);

    // The background covers the screen: nothing is left black.
    for (int y : {40, 500, 1000})
        for (int x : {40, 640, 1240})
            EXPECT_GT(Brightness(At(half, x, y)), 30) << x << " " << y;
    // The bar's rectangle runs from 240 to 1040 at 880..912: half of it is loaded.
    const int barY = 896;
    const uint32_t loaded = At(half, 400, barY), waiting = At(half, 900, barY);
    EXPECT_GT(Brightness(loaded), Brightness(waiting) + 150) << std::hex << loaded << " " << waiting;
    EXPECT_GT((loaded >> 16) & 0xFF, loaded & 0xFF) << "the bar is golden";
    // The unloaded half still shows the sky, as the picture does just above the bar.
    EXPECT_TRUE(refpic::Near(waiting, At(half, 900, 876), 24)) << std::hex << waiting;

    // The text line: pixels of its light colour inside the block, none like them in as wide a
    // stripe just below the bar.
    auto lightPixels = [&](const refpic::Picture& p, int top, int bottom) {
        int n = 0;
        for (int y = top * kLoadingHeight / 1024; y < bottom * kLoadingHeight / 1024; ++y)
            for (int x = 240 * kLoadingWidth / 1280; x < 1040 * kLoadingWidth / 1280; ++x)
                n += Brightness(p.At(x, y)) > 450 ? 1 : 0;
        return n;
    };
    EXPECT_GT(lightPixels(half, 800, 870), 40) << "the text line is drawn";
    EXPECT_EQ(lightPixels(half, 930, 1000), 0);

    // At the end the whole bar is loaded.
    screen.SetPercent(100);
    const refpic::Picture full = Draw(screen);
    EXPECT_GT(Brightness(At(full, 900, barY)), Brightness(waiting) + 150);
}
