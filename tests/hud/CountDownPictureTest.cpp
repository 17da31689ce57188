// The count-down clocks as the HUD draws them on the OpenGL back end (under Xvfb), with the
// demo's "CountDown" font: a clock with ten seconds or more in white at its scaled place, one
// with less in red, the level's count-down centred near the top.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/RenderPasses.h"
#include "engine/ReferencePicture.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "gui/2DResourceCache.h"
#include "gui/TextManager.h"
#include "hud/CountDownLayer.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "script/TriggerEngine.h"
#include "support/GameFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

// Half the design size of 1280 x 1024 in both directions, so design positions halve without
// rounding.
constexpr int kWidth = 640;
constexpr int kHeight = 512;

// Draws a layer through a real device and reads the pixels back, so the tests judge what reaches
// the screen and not the layer's own state.
class CountDownPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Folder.HasArchive())
            GTEST_SKIP() << "demo archive not built";
        if (!m_Window.Create("Korvanth", kWidth, kHeight, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
        CRenderPasses::Define(*m_Device, false);
        // The global device is remembered so that TearDown can put it back for later tests.
        m_Previous = g_pRenderDevice;
        g_pRenderDevice = m_Device.get();
        ASSERT_TRUE(TextManager().LoadLocalisation("data/txt/localisation.eng", nullptr));
    }
    // This also runs after SetUp has skipped, hence the check for a device. Texts and cached 2D
    // resources go while the device still exists, and the device goes before the window it was set
    // up on.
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
    refpic::Picture Draw(CCountDownLayer& layer)
    {
        IGfxDevice* d = m_Device->GetD3DDevice();
        d->BeginScene();
        // Opaque black, so that each bright pixel counted later was drawn by the layer.
        m_Device->Clear(0xFF000000, 1.0f);
        layer.DrawContent(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT});
        d->EndScene();
        refpic::Picture p;
        // Read before Present, since the contents of a back buffer need not survive it.
        EXPECT_TRUE(d->ReadBackBuffer(p.argb, p.width, p.height));
        m_Device->Present();
        return p;
    }
    // Pixels of the screen rectangle that are bright red, or bright white.
    static int Count(const refpic::Picture& p, int left, int top, int right, int bottom, bool red)
    {
        int n = 0;
        // The right and bottom edges are not included, as in the GUI rectangles.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t c = p.At(x, y);
                // Red needs green and blue below 40 and white needs all three above 120, so no
                // pixel counts as both. Dim pixels at the glyph edges count as neither.
                const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                n += red ? (r > 120 && g < 40 && b < 40) : (r > 120 && g > 120 && b > 120);
            }
        return n;
    }

    GameFolder m_Folder{"countdown_picture"};
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
    CRenderDevice* m_Previous = nullptr;
};

}  // namespace

KORVANTH_GL_SUITE(CountDownPicture);
TEST_F(CountDownPicture, WhiteAndRedClocksAtTheirPlacesAndTheLevelClockCentred)
{
    CGameEngine game;
    // Design (200, 600) and (900, 600) are screen (100, 300) and (450, 300).
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 75000, 1, 101, IntXY{200, 600});
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 5000, 2, 102, IntXY{900, 600});
    game.AddCountDown(0, 5000, 3, 103, IntXY{200, 800});
    CCountDownLayer layer(&game);
    layer.SetScreenSize(kWidth, kHeight);
    const refpic::Picture clocks = Draw(layer);
    // Written before the checks, so the picture is there to look at when one of them fails.
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/countdown_clocks.ppm", clocks);

    // The limit of 30 pixels asks for visible digits without tying the test to exact glyph shapes.
    EXPECT_GT(Count(clocks, 100, 300, 220, 340, false), 30) << "1:15 in white";
    EXPECT_EQ(Count(clocks, 100, 300, 220, 340, true), 0);
    EXPECT_GT(Count(clocks, 450, 300, 570, 340, true), 30) << "0:05 in red";
    // The clock without the flag would start at 800 / 2 = 400; counting from 380 leaves a margin
    // and stays clear of the other two clocks.
    EXPECT_EQ(Count(clocks, 0, 380, kWidth, kHeight, false) + Count(clocks, 0, 380, kWidth, kHeight, true), 0)
        << "a count-down without the clock flag draws nothing";
    EXPECT_EQ(Count(clocks, 0, 0, kWidth, 60, false), 0) << "no level clock yet";

    // The level's script count-down, shown: centred, 50 of 1024 from the top.
    game.GetTriggerEngineMap()[1] = std::make_unique<CTriggerEngine>(&game, 1);
    // 95000 milliseconds are 95 seconds, shown as 1:35.
    game.GetTriggerEngineMap()[1]->SetCountdown(95000);
    game.SetCountDownTriggerEngine(1);
    game.TickTriggerEngines(0);
    const refpic::Picture level = Draw(layer);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/countdown_level.ppm", level);
    // The top edge is 50 / 2 = 25, and the text must fall within 280..360 around the middle.
    EXPECT_GT(Count(level, kWidth / 2 - 40, 25, kWidth / 2 + 40, 60, false), 30) << "1:35 at the top";
    // Columns 0 to 239 must stay empty. The 40 columns up to 280 are not checked, which leaves
    // room for the width of the text.
    EXPECT_EQ(Count(level, 0, 25, kWidth / 2 - 80, 60, false), 0) << "centred";
}
