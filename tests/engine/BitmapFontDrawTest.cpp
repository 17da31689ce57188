// A font made from a system font draws a line of text through the OpenGL back end; the
// frame read back matches the stored reference picture within a small tolerance.
// Needs a display (CI runs it under Xvfb); skips without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/RenderPasses.h"
#include "engine/fonts/BitmapFont.h"
#include "engine/device/RenderDevice.h"
#include "platform/GlyphRasterizer.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "ReferencePicture.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

// Draws two strings with a rasterised font through the OpenGL back end, reads the back buffer and
// compares it with a stored TGA picture. The order is fixed: window and font come first so that
// the test can skip before any device exists, then back end, device and render passes, then
// drawing between BeginScene and EndScene, then the read-back. The frame is written to the build
// folder before the comparison, so a mismatch can be looked at.
constexpr int kWidth = 256;
constexpr int kHeight = 64;
const std::string kReference = std::string(KORVANTH_TEST_DATA) + "/fonts/arial20_text.tga";

using refpic::ReadTga;
using refpic::WriteTga;

KORVANTH_GL_SUITE(BitmapFontDraw);
TEST(BitmapFontDraw, SystemFontTextMatchesTheReferencePicture)
{
    SetMessageBoxesSuppressed(true);
    CPlatformWindow window;
    if (!window.Create("Schrifttest", kWidth, kHeight, false)) GTEST_SKIP() << "no display";
    auto arial = CGlyphRasterizer::Create(GlyphFontRequest{"Arial", 20, 400, false});
    if (!arial) GTEST_SKIP() << "no TrueType font installed";

    SetGraphicsBackend(EGfxBackend::OpenGL);
    CRenderDevice device;
    ASSERT_TRUE(device.Init(&window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
    device.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
    CRenderPasses::Define(device, false);
    {
        // The font lives in an inner block, so it is destroyed before the device is shut down at
        // the end of the test.
        CBitmapFont font(device, false);
        ASSERT_TRUE(font.CreateFromFont(std::move(arial)));

        device.Clear(0xFF102030u, 1.0f);
        ASSERT_EQ(device.GetD3DDevice()->BeginScene(), D3D_OK);
        ASSERT_TRUE(device.ApplyStateBlock("Font"));
        font.DrawStringUnclipped("Korvanth 1.05: \xc4pfel \xfc" "ber Stra\xdf" "en \x80", 4, 6, 0xFFFFFFFFu, 1.0f, 1.0f);
        font.DrawString("Zweite Zeile, gelb und abgeschnitten", 4, 34, 200, kHeight, 0xFFFFCC00u, 1.0f, 1.0f);
        device.GetD3DDevice()->EndScene();

        std::vector<uint32_t> frame;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(device.GetD3DDevice()->ReadBackBuffer(frame, width, height));
        ASSERT_EQ(width, uint32_t(kWidth));
        ASSERT_EQ(height, uint32_t(kHeight));
        const std::string actual = std::string(KORVANTH_BINARY_DIR) + "/bitmapfont_actual.tga";
        WriteTga(actual, frame, kWidth, kHeight);
        // With this variable set, the new frame replaces the stored picture before it is read
        // below, so the comparison then checks the frame against its own copy.
        if (std::getenv("KORVANTH_WRITE_FONT_REFERENCE")) WriteTga(kReference, frame, kWidth, kHeight);

        std::vector<uint32_t> reference;
        int rw = 0, rh = 0;
        ASSERT_TRUE(ReadTga(kReference, reference, rw, rh)) << kReference;
        ASSERT_EQ(rw, kWidth);
        ASSERT_EQ(rh, kHeight);
        // Glyph edges may shift by a shade between rasteriser versions; shapes may not.
        int64_t total = 0;
        int far = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8) {
                // The shifts 0, 8 and 16 pick the three colour bytes; the top byte, alpha, is not
                // compared.
                const int d = std::abs(int((frame[i] >> shift) & 255) - int((reference[i] >> shift) & 255));
                total += d;
                // Counts channels, not pixels: one pixel wrong in all three colours adds 3.
                if (d > 96) ++far;
            }
        // 256 x 64 pixels with three channels give 49152 values, so the summed difference must
        // stay below 98304.
        EXPECT_LT(double(total) / double(frame.size() * 3), 2.0) << "see " << actual;
        EXPECT_LT(far, 60) << "see " << actual;
    }
    device.Shutdown();
}

} // namespace
