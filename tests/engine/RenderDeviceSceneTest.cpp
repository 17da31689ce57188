// One scripted scene drawn through the render device on both back ends: the OpenGL picture
// is compared with a checked-in reference image, the null back end's call log with its
// checked-in log. Set KORVANTH_UPDATE_REFERENCES=1 to write new references (then look at them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/RenderDevice.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "ReferencePicture.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kSceneWidth = 160;
constexpr int kSceneHeight = 120;

using refpic::Near;
using refpic::Picture;
using refpic::ReadPpm;
using refpic::WritePpm;
using refpic::UpdateReferences;

std::string Reference(const char* name) { return std::string(KORVANTH_TEST_DATA) + "/gfx/" + name; }

Matrix4 Perspective(float fov, float aspect, float zn, float zf)
{
    Matrix4 m;
    Mat4Zero(m);
    const float yScale = 1.0f / std::tan(fov / 2.0f);
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

ScreenVertex Sv(float x, float y, float z, uint32_t colour, float u = 0, float v = 0)
{
    return ScreenVertex{x, y, z, 1.0f, colour, 0, u, v};
}

// Four pre-transformed corners as a strip.
void Quad(ScreenVertex out[4], float x0, float y0, float x1, float y1, float z, uint32_t colour)
{
    out[0] = Sv(x0, y0, z, colour, 0, 0);
    out[1] = Sv(x1, y0, z, colour, 1, 0);
    out[2] = Sv(x0, y1, z, colour, 0, 1);
    out[3] = Sv(x1, y1, z, colour, 1, 1);
}

void Stage(IGfxDevice* d, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
           uint32_t alphaArg1, uint32_t alphaArg2)
{
    d->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, colourArg1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, colourArg2);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
}

// The scene. Regions the checks below look at:
//   lit quad left (red, lit from the front left), unlit colour triangle right, a culled
//   counter-clockwise triangle top middle, a half-transparent white band across the middle,
//   an alpha-tested checker bottom right, the render target's picture bottom left.
bool DrawScene(CRenderDevice& rd)
{
    IGfxDevice* d = rd.GetD3DDevice();
    if (!d) return false;

    // Passes, recorded once and switched to by name.
    rd.BeginStateBlock();
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Stage(d, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
    d->SetTexture(0, nullptr);
    if (!rd.EndStateBlock("Blend")) return false;
    rd.BeginStateBlock();
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d->SetRenderState(D3DRS_ALPHAREF, 0x80);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Stage(d, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    if (!rd.EndStateBlock("AlphaTest")) return false;

    // Render-target pass: a yellow square on blue.
    RenderTarget* target = nullptr;
    if (!rd.CreateRenderTarget(target, 64, 64, D3DFMT_A8R8G8B8)) return false;
    IGfxSurface* back = nullptr;
    IGfxSurface* depth = nullptr;
    IGfxSurface* targetSurface = nullptr;
    d->GetRenderTarget(&back);
    d->GetDepthStencilSurface(&depth);
    target->texture->GetSurfaceLevel(0, &targetSurface);
    d->SetRenderTarget(targetSurface, nullptr);
    rd.ClearTarget(0xFF0000FFu);
    rd.ApplyStateBlock("Blend");
    ScreenVertex q[4];
    Quad(q, 16, 16, 48, 48, 0.5f, 0xFFFFFF00u);
    rd.DrawScreenTriangleStrip(q, 4);
    d->SetRenderTarget(back, depth);
    targetSurface->Release();
    back->Release();
    if (depth) depth->Release();

    d->BeginScene();
    rd.Clear(0xFF304050u, 1.0f);
    Matrix4 view;
    Mat4Translation(view, 0, 0, 4);
    rd.SetViewTransform(view);
    rd.SetProjectionTransform(Perspective(1.0471976f, float(kSceneWidth) / float(kSceneHeight), 1.0f, 100.0f));
    Matrix4 world;
    Mat4Identity(world);
    rd.SetWorldTransform(world);

    // Lit quad, turned towards the light.
    rd.ForgetStateBlock();
    d->SetRenderState(D3DRS_LIGHTING, 1);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d->SetTexture(0, nullptr);
    Stage(d, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
    rd.SetDirectionalLight(0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0.6f, -0.3f, 1.0f);
    const float diffuse[4] = {0.7f, 0.3f, 0.2f, 1.0f}, ambient[4] = {1, 1, 1, 1}, specular[4] = {0, 0, 0, 0};
    d->SetMaterial(CRenderDevice::MakeMaterial(diffuse, ambient, specular));
    // Normals lean left, so the left quad gets less light than one facing the light squarely.
    const float nx = -0.5f, nz = -0.866f;
    const LitVertex lit[6] = {
        {-2.2f, 1.0f, 0.5f, nx, 0, nz, 0, 0}, {-0.4f, 1.0f, 0.0f, nx, 0, nz, 1, 0}, {-2.2f, -1.0f, 0.5f, nx, 0, nz, 0, 1},
        {-2.2f, -1.0f, 0.5f, nx, 0, nz, 0, 1}, {-0.4f, 1.0f, 0.0f, nx, 0, nz, 1, 0}, {-0.4f, -1.0f, 0.0f, nx, 0, nz, 1, 1},
    };
    rd.DrawLitTriangleList(lit, 6);

    // Unlit triangle with vertex colours, partly behind the lit quad's plane further back.
    d->SetRenderState(D3DRS_LIGHTING, 0);
    const ColouredVertex unlit[3] = {
        {0.2f, 1.2f, 1.0f, 0xFFFF0000u, 0, 0, 0}, {2.4f, 1.2f, 1.0f, 0xFF00FF00u, 0, 0, 0},
        {1.3f, -1.3f, 1.0f, 0xFF0000FFu, 0, 0, 0},
    };
    rd.DrawTriangleList(unlit, 3);
    // Counter-clockwise on screen: culled by the default cull mode.
    const ColouredVertex culled[3] = {
        {-0.3f, 1.6f, 0.0f, 0xFFFF00FFu, 0, 0, 0}, {0.0f, 1.1f, 0.0f, 0xFFFF00FFu, 0, 0, 0},
        {0.3f, 1.6f, 0.0f, 0xFFFF00FFu, 0, 0, 0},
    };
    rd.DrawTriangleList(culled, 3);
    // A bar behind the lit quad: hidden where they overlap.
    const ColouredVertex bar[6] = {
        {-2.6f, -0.2f, 2.0f, 0xFF00FFFFu, 0, 0, 0}, {0.0f, -0.2f, 2.0f, 0xFF00FFFFu, 0, 0, 0},
        {-2.6f, -0.5f, 2.0f, 0xFF00FFFFu, 0, 0, 0}, {-2.6f, -0.5f, 2.0f, 0xFF00FFFFu, 0, 0, 0},
        {0.0f, -0.2f, 2.0f, 0xFF00FFFFu, 0, 0, 0}, {0.0f, -0.5f, 2.0f, 0xFF00FFFFu, 0, 0, 0},
    };
    rd.DrawTriangleList(bar, 6);

    // Half-transparent band.
    rd.ApplyStateBlock("Blend");
    Quad(q, 0, 50, 160, 60, 0.0f, 0x80FFFFFFu);
    rd.DrawScreenTriangleStrip(q, 4);

    // Alpha-tested checker, 4x4 texels, opaque green where x + y is even.
    IGfxTexture* checker = nullptr;
    if (GfxFailed(rd.CreateTexture(checker, 4, 4, 1, D3DFMT_A8R8G8B8))) return false;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) rd.SetTexel(checker, x, y, 0, (x + y) % 2 == 0 ? 0xFF00C000u : 0x00FF0000u);
    rd.ApplyStateBlock("AlphaTest");
    d->SetTexture(0, checker);
    Quad(q, 112, 72, 144, 104, 0.0f, 0xFFFFFFFFu);
    rd.DrawScreenTriangleStrip(q, 4);

    // The render target's picture.
    d->SetTexture(0, target->texture);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    Stage(d, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    Quad(q, 8, 72, 40, 104, 0.0f, 0xFFFFFFFFu);
    rd.DrawScreenTriangleStrip(q, 4);
    d->SetTexture(0, nullptr);
    d->EndScene();
    rd.Present();
    rd.DestroyTexture(checker);
    return true;
}

CRenderDevice* MakeNullSceneDevice()
{
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{kSceneWidth, kSceneHeight, 60, D3DFMT_X8R8G8B8};
    return new CRenderDevice(std::make_unique<CNullGfxSystem>(config));
}

TEST(RenderDeviceScene, NullBackEndLogMatchesReference)
{
    SetMessageBoxesSuppressed(true);
    std::unique_ptr<CRenderDevice> rd(MakeNullSceneDevice());
    ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, kSceneWidth, kSceneHeight, false, false, true, 1));
    ASSERT_TRUE(DrawScene(*rd));
    const auto& log = dynamic_cast<CGfxDeviceBase*>(rd->GetD3DDevice())->GetLog();
    std::string text;
    for (const std::string& line : log) text += line + "\n";
    const std::string path = Reference("scene_null_calls.txt");
    if (UpdateReferences()) {
        std::ofstream(path) << text;
        GTEST_SKIP() << "reference written: " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing reference " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
    // The null back end still keeps the clear colour of the back buffer.
    Picture p;
    ASSERT_TRUE(rd->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
    EXPECT_EQ(p.At(0, 0), 0x304050u);
}

class OpenGLScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", kSceneWidth, kSceneHeight, false)) GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kSceneWidth, kSceneHeight, false, false, false, 1));
    }
    void TearDown() override
    {
        m_Device.reset();
        m_Window.Destroy();
    }
    Picture Read()
    {
        Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        return p;
    }

    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};

KORVANTH_GL_SUITE(OpenGLScene);
TEST_F(OpenGLScene, PictureMatchesReference)
{
    ASSERT_TRUE(DrawScene(*m_Device));
    const Picture p = Read();
    ASSERT_EQ(p.width, uint32_t(kSceneWidth));
    WritePpm(std::string(KORVANTH_BINARY_DIR) + "/scene_gl.ppm", p);

    // What must hold whatever the reference says.
    EXPECT_EQ(p.At(2, 2), 0x304050u);                       // background
    EXPECT_TRUE(Near(p.At(24, 88), 0xFFFF00u, 2));          // render target's yellow square
    EXPECT_TRUE(Near(p.At(10, 74), 0x0000FFu, 2));          // ... on its blue
    EXPECT_EQ(p.At(80, 10), 0x304050u);                     // counter-clockwise triangle culled
    const uint32_t band = p.At(2, 55);                       // white at half opacity over the background
    EXPECT_TRUE(Near(band, 0x97A0A7u, 3)) << std::hex << band;
    EXPECT_TRUE(Near(p.At(116, 76), 0x00C000u, 2));         // checker texel kept ...
    EXPECT_EQ(p.At(124, 76), 0x304050u);                    // ... and its neighbour tested away
    const uint32_t lit = p.At(40, 45);
    EXPECT_GT((lit >> 16) & 0xFF, 0x40u);                   // lit red quad, neither black nor unlit
    EXPECT_LT((lit >> 16) & 0xFF, 0xF0u);

    const std::string path = Reference("scene_gl.ppm");
    if (UpdateReferences()) {
        WritePpm(path, p);
        GTEST_SKIP() << "reference written: " << path;
    }
    Picture reference;
    ASSERT_TRUE(ReadPpm(path, reference)) << "missing reference " << path;
    ASSERT_EQ(reference.width, p.width);
    ASSERT_EQ(reference.height, p.height);
    int differing = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!Near(p.argb[i], reference.argb[i], 6)) ++differing;
    // Rasterisers may disagree on a few edge pixels.
    EXPECT_LE(differing, int(p.argb.size() / 200)) << differing << " pixels differ";
}

TEST(OpenGLDevice, FullScreenResetAndDisplayModeChange)
{
    SetMessageBoxesSuppressed(true);
    CPlatformWindow window;
    if (!window.Create("Korvanth", 320, 240, false)) GTEST_SKIP() << "no display";
    CRenderDevice rd(CreateOpenGLGraphicsSystem());
    ASSERT_TRUE(rd.ChooseDepthFormat(&window, 0, D3DDEVTYPE_HAL, 320, 240, D3DFMT_X8R8G8B8, 0, false, true, false,
                                     false, 2));
    EXPECT_FALSE(rd.IsWindowed());
    EXPECT_EQ(rd.GetDepthStencilFormat(), GfxFormat(D3DFMT_D24S8));
    RenderTarget* target = nullptr;
    ASSERT_TRUE(rd.CreateRenderTarget(target, 32, 32, D3DFMT_X8R8G8B8));
    rd.Clear(0xFF806040u, 1.0f);
    rd.Present();
    Picture p;
    ASSERT_TRUE(rd.GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.At(100, 100), 0x806040u);

    ASSERT_TRUE(rd.ResetDevice());
    EXPECT_EQ(target->generation, 2);
    ASSERT_TRUE(rd.ChangeDisplayMode(160, 120, 32, 0));
    rd.Clear(0xFF102030u, 1.0f);
    ASSERT_TRUE(rd.GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
    EXPECT_EQ(p.width, 160u);
    EXPECT_EQ(p.height, 120u);
    EXPECT_EQ(p.At(159, 119), 0x102030u);
    // The render target came back usable.
    IGfxSurface* surface = nullptr;
    ASSERT_EQ(target->texture->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(rd.GetD3DDevice()->SetRenderTarget(surface, nullptr), D3D_OK);
    rd.ClearTarget(0xFF00FF00u);
    ASSERT_TRUE(rd.GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
    EXPECT_EQ(p.At(31, 31), 0x00FF00u);
    surface->Release();
}

} // namespace
