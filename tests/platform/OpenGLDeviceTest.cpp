// The OpenGL back end against Direct3D's conventions: facing, origin, pixel centres, depth
// range, texture transforms, camera-space coordinates, fog and read-back. Needs a display
// (skips without one; CI runs it under Xvfb).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/GlConversions.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "support/TestLabels.h"

namespace {

// Draws small shapes of known colour through a graphics device into a tiny window and compares
// single pixels read back with values worked out by hand. The fixture builds window, system and
// device before a test and takes them down in reverse order; its helpers draw coloured,
// pre-transformed or textured geometry and fetch a pixel. Device states persist from one draw to
// the next inside a test, so the order of calls is part of what is tested, while the next test
// starts with a new device. The table of alpha tests at the end needs no device and calls the
// conversion function directly.
constexpr int kSize = 64;
constexpr uint32_t kBackground = 0xFF000000u;

// The members must lie in the order of D3DFVF_XYZ | D3DFVF_DIFFUSE: 12 bytes of position, then a
// 4-byte 0xAARRGGBB colour. The 16-byte size is also the stride given to the draws, so adding a
// member means changing the vertex format too.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
struct TexVertex {
    float x, y, z;
    float u, v;
};
// Holds positions already in pixels, which D3DFVF_XYZRHW passes by the world, view and projection
// matrices. With rhw at 1 no perspective is applied, and z goes to the depth test as given.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

class OpenGLDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the window is made, so it is already in force if creating the window or the
        // device fails.
        SetMessageBoxesSuppressed(true);
        // GTEST_SKIP returns from SetUp, leaving the system and device pointers null. TearDown
        // still runs after a skip and has to cope with that.
        if (!m_Window.Create("gl", kSize, kSize, false)) GTEST_SKIP() << "no display";
        m_System = CreateOpenGLGraphicsSystem();
        GfxPresentParameters pp;
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.hDeviceWindow = &m_Window;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        // A failure here is fatal in SetUp, so gtest does not run the test body and no test meets
        // a null device.
        ASSERT_EQ(m_System->CreateDevice(0, D3DDEVTYPE_HAL, &m_Window, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &m_Device),
                  D3D_OK);
        // The coloured vertices carry no normals, so with lighting on their own colours would not
        // reach the target.
        m_Device->SetRenderState(D3DRS_LIGHTING, 0);
        // Selecting the diffuse argument passes the vertex colour through unchanged, which lets
        // tests compare exact values. RedGreen() later switches the same stage to the texture.
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // Depth starts at the far end, 1.0, so a test's first draw passes the depth test without a
        // clear of its own.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    }
    void TearDown() override
    {
        // The device goes before the system that made it, and both before the window they draw
        // into. The check covers a SetUp that ended before the device existed.
        if (m_Device) m_Device->Release();
        m_System.reset();
        m_Window.Destroy();
    }
    uint32_t Pixel(int x, int y)
    {
        // Copies the whole buffer for one pixel, so it is slow but sees the result of the draws
        // issued so far. Row 0 is the top: Pixel(32, 24) in a 64-wide buffer reads index 24 * 64 +
        // 32 = 1568.
        std::vector<uint32_t> p;
        uint32_t w = 0, h = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one.
        EXPECT_TRUE(m_Device->ReadBackBuffer(p, w, h));
        // The row length is the width reported by the read-back, not kSize. The back buffer format
        // has no meaningful alpha, so alpha is forced to 0xFF to match the opaque constants in the
        // tests.
        return p[size_t(y) * w + size_t(x)] | 0xFF000000u;
    }
    void Triangle(const ColourVertex (&v)[3])
    {
        // A vertex format code in place of a shader handle selects the fixed-function pipeline. It
        // is set for each draw because the other helpers choose other formats.
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        // The count is in primitives, not vertices. A failed ASSERT leaves only this helper; the
        // calling test goes on to its pixel checks.
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColourVertex)), D3D_OK);
    }
    void ScreenQuad(float x0, float y0, float x1, float y1, float z, uint32_t colour)
    {
        // The strip runs top left, top right, bottom left, bottom right, which is clockwise on
        // screen, so the quad survives the default culling. Its right and bottom edges are
        // exclusive: x from 0 to 8 fills columns 0 to 7.
        const ScreenVertex v[4] = {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour}, {x1, y1, z, 1, colour}};
        m_Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }
    // A 2x1 texture: red left, green right, point-sampled and clamped.
    IGfxTexture* RedGreen()
    {
        // The caller owns the returned reference and must release it. The call also binds the
        // texture to stage 0 and makes that stage output the texture colour, so later draws with
        // only a diffuse colour need the stage set back.
        IGfxTexture* t = nullptr;
        EXPECT_EQ(m_Device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        GfxLockedRect locked;
        t->LockRect(0, &locked, nullptr, 0);
        // The left texel spans u from 0 to 0.5 and the right one 0.5 to 1, so tests can tell where
        // a coordinate landed by colour alone: 0.3 reads red, 0.6 green.
        static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000u;
        static_cast<uint32_t*>(locked.pBits)[1] = 0xFF00FF00u;
        t->UnlockRect(0);
        m_Device->SetTexture(0, t);
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // Clamping lets coordinates far outside 0..1 give a definite answer: anything negative
        // reads red and anything above 1 reads green.
        m_Device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        m_Device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        return t;
    }
    // A quad over the whole target at view depth z with the given texture coordinates.
    void TexturedQuad(float z, const float (*uv)[3], uint32_t fvfTex)
    {
        // There is always room for three coordinates. With fvfTex 0 the format reads two and the
        // stride steps over the third; D3DFVF_TEXCOORDSIZE3(0) makes all three count.
        struct V {
            float x, y, z, t[3];
        };
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        V v[4];
        // Scaling the corners by z cancels the perspective divide, so the quad fills the target at
        // any depth: at z = 10 the corner x is 10, w is 10, and the result is 1. Without a
        // projection the quad only fits at z = 1.
        for (int i = 0; i < 4; ++i) v[i] = V{corners[i][0] * z, corners[i][1] * z, z, {uv[i][0], uv[i][1], uv[i][2]}};
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1 | fvfTex);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    }
    // Looks down +z with a 90 degree opening; depth 0 at z = 1, 1 at z = 100.
    void Perspective()
    {
        GfxMatrix p;
        // The matrix must be emptied first, since the tests count on a fresh GfxMatrix being the
        // identity, and a leftover 1 in m[15] would add to w.
        std::fill(std::begin(p.m), std::end(p.m), 0.0f);
        p.m[0] = p.m[5] = 1.0f;
        // With row vectors, w = z through m[11], and depth = (100 / 99) * (z - 1) / z. That gives
        // 0 at z = 1, about 0.909 at z = 10 and 1 at z = 100.
        p.m[10] = 100.0f / 99.0f;
        p.m[11] = 1.0f;
        p.m[14] = -100.0f / 99.0f;
        m_Device->SetTransform(D3DTS_PROJECTION, p);
    }

    CPlatformWindow m_Window;
    std::unique_ptr<IGfxSystem> m_System;
    // A counted reference held by hand, unlike the system: TearDown must release it. It stays null
    // until CreateDevice succeeds.
    IGfxDevice* m_Device = nullptr;
};

KORVANTH_GL_SUITE(OpenGLDevice);
TEST_F(OpenGLDevice, ClockwiseTrianglesAreFrontFaces)
{
    // Clip y points up, so top left, top right, bottom centre runs clockwise as seen on screen.
    const ColourVertex clockwise[3] = {{-0.8f, 0.8f, 0.5f, 0xFFFFFFFFu}, {0.8f, 0.8f, 0.5f, 0xFFFFFFFFu}, {0, -0.8f, 0.5f, 0xFFFFFFFFu}};
    // Swapping the last two vertices reverses the winding and keeps the shape, so both orders
    // cover the tested pixel.
    const ColourVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    const struct {
        const char* name;
        uint32_t cull;
        bool clockwiseOrder;
        bool visible;
    } cases[] = {
        {"default culls counter-clockwise; clockwise stays", D3DCULL_CCW, true, true},
        {"counter-clockwise culled", D3DCULL_CCW, false, false},
        {"CW culls clockwise", D3DCULL_CW, true, false},
        {"CW keeps counter-clockwise", D3DCULL_CW, false, true},
        {"no culling", D3DCULL_NONE, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Depth is not cleared between cases. The triangles all lie at 0.5, and the default
        // less-or-equal comparison lets equal depths through.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_CULLMODE, c.cull);
        Triangle(c.clockwiseOrder ? clockwise : counter);
        // Row 24 is clip y 1 - 24 / 32 = 0.25, where the triangle reaches about 0.52 to either
        // side of the centre, well away from its edges.
        EXPECT_EQ(Pixel(32, 24), c.visible ? 0xFFFFFFFFu : kBackground);
    }
}

TEST_F(OpenGLDevice, PositiveClipYIsTheTopRow)
{
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // All vertices have y above 0, so red can reach only the upper half. The shape extends past
    // the left and top borders to put the corner pixel inside it rather than on an edge; a flipped
    // picture would turn the bottom row red.
    const ColourVertex top[3] = {{-1.5f, 1.5f, 0.5f, 0xFFFF0000u}, {3, 1.5f, 0.5f, 0xFFFF0000u}, {-1.5f, 0.1f, 0.5f, 0xFFFF0000u}};
    Triangle(top);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(0, kSize - 1), kBackground);
}

TEST_F(OpenGLDevice, PixelCentresSitOnIntegerCoordinates)
{
    // The centres of column 10 and column 20 lie exactly on the quad's edges, so the top-left fill
    // rule decides: the left and top edges belong to the quad, the right and bottom ones do not.
    // It covers 10 to 19 both ways.
    ScreenQuad(10, 10, 20, 20, 0.5f, 0xFF00FF00u);
    const struct {
        int x, y;
        bool covered;
    } pixels[] = {{10, 10, true}, {19, 19, true}, {9, 10, false}, {20, 15, false}, {15, 9, false}, {15, 20, false}};
    for (const auto& p : pixels)
        EXPECT_EQ(Pixel(p.x, p.y), p.covered ? 0xFF00FF00u : kBackground) << p.x << "," << p.y;

    // Projected geometry has the same centres: clip x -1..0 covers pixel columns 0..31.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Clip x = 0 maps to screen x = 32, exactly the centre of column 32, and a right edge does not
    // own the centres on it. Only row 0 is checked because the triangle narrows downwards.
    const ColourVertex half[3] = {{-1, 1, 0.5f, 0xFFFFFFFFu}, {0, 1, 0.5f, 0xFFFFFFFFu}, {0, -3, 0.5f, 0xFFFFFFFFu}};
    Triangle(half);
    EXPECT_EQ(Pixel(31, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 0), kBackground);
}

TEST_F(OpenGLDevice, DepthRunsFromZeroToOne)
{
    // Pre-transformed z is used as depth directly. The quads share pixels 16 to 31, and the nearer
    // one is drawn first, so the later draw must fail the depth test there.
    ScreenQuad(0, 0, 32, 32, 0.3f, 0xFFFF0000u);
    ScreenQuad(16, 16, 48, 48, 0.6f, 0xFF0000FFu); // behind: hidden where they overlap
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(40, 40), 0xFF0000FFu);

    // Projected depth below 0 lies in front of the near plane and is clipped.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // One oversized triangle covers the whole target. A depth of -0.5 would be inside OpenGL's own
    // -1..1 clip range, so it would show if the range were not converted.
    const ColourVertex nearClipped[3] = {{-1, 1, -0.5f, 0xFFFFFFFFu}, {3, 1, -0.5f, 0xFFFFFFFFu}, {-1, -3, -0.5f, 0xFFFFFFFFu}};
    Triangle(nearClipped);
    EXPECT_EQ(Pixel(32, 32), kBackground);
    const ColourVertex inside[3] = {{-1, 1, 0.1f, 0xFFFFFFFFu}, {3, 1, 0.1f, 0xFFFFFFFFu}, {-1, -3, 0.1f, 0xFFFFFFFFu}};
    // The same shape at 0.1 must appear, which proves that the empty result before it came from
    // the depth and not from the winding or the position.
    Triangle(inside);
    EXPECT_EQ(Pixel(32, 32), 0xFFFFFFFFu);
}

TEST_F(OpenGLDevice, TextureTransforms)
{
    IGfxTexture* t = RedGreen();
    Perspective();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The four corners share one coordinate, so the whole quad takes a single texel's colour and
    // interpolation cannot blur the answer. The third number is read only by the draws that ask
    // for three coordinates.
    const float left[4][3] = {{0.1f, 0.5f, 2}, {0.1f, 0.5f, 2}, {0.1f, 0.5f, 2}, {0.1f, 0.5f, 2}};
    const float projected[4][3] = {{0.6f, 0.5f, 2}, {0.6f, 0.5f, 2}, {0.6f, 0.5f, 2}, {0.6f, 0.5f, 2}};

    // No transform: u = 0.1 samples red.
    TexturedQuad(10, left, 0);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);

    // COUNT2 on 2D coordinates takes its translation from the third row.
    GfxMatrix shift;
    // A 2D coordinate is extended with 1 in third place, so m[8] adds to u: 0.1 + 0.5 = 0.6, which
    // is green. This relies on the remaining entries being the identity.
    shift.m[8] = 0.5f;
    m_Device->SetTransform(D3DTS_TEXTURE0, shift);
    m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Redrawing at the same depth needs no clear, because equal depths pass the default
    // comparison.
    TexturedQuad(10, left, 0);
    EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
    GfxMatrix fourthRow;
    fourthRow.m[12] = 0.5f; // a fourth row is not a translation for 2D input
    m_Device->SetTransform(D3DTS_TEXTURE0, fourthRow);
    TexturedQuad(10, left, 0);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);

    // COUNT3 | PROJECTED divides by the third output: 0.6 / 2 samples red, 0.6 alone green.
    m_Device->SetTransform(D3DTS_TEXTURE0, GfxMatrix{});
    // The identity matrix passes all three coordinates on, so this flag alone decides whether the
    // division takes place.
    m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    TexturedQuad(10, projected, D3DFVF_TEXCOORDSIZE3(0));
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
    m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    TexturedQuad(10, projected, D3DFVF_TEXCOORDSIZE3(0));
    EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
    t->Release();
}

TEST_F(OpenGLDevice, CameraSpaceTextureCoordinates)
{
    IGfxTexture* t = RedGreen();
    Perspective();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Zero coordinates would sample red everywhere, so a green pixel proves that u was generated
    // from the position and not read from the vertices.
    const float none[4][3] = {};

    // u = camera-space x: the left half of the picture is red, the right half green.
    m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // At z = 10, pixel column 8 is camera x = (8 / 32 - 1) * 10 = -7.5, clamped to red, and column
    // 56 is 7.5, clamped to green.
    TexturedQuad(10, none, 0);
    EXPECT_EQ(Pixel(8, 32), 0xFFFF0000u);
    EXPECT_EQ(Pixel(56, 32), 0xFF00FF00u);

    // u = 0.1 * camera-space z: in front of the camera z is positive, so z = 8 gives 0.8.
    GfxMatrix depthToU;
    std::fill(std::begin(depthToU.m), std::end(depthToU.m), 0.0f);
    // With generated coordinates the third input is camera z, so m[8] is now a factor for z and
    // not a translation. All other entries are 0 to keep x and y out of u.
    depthToU.m[8] = 0.1f;
    m_Device->SetTransform(D3DTS_TEXTURE0, depthToU);
    // This quad and the next are each nearer than the one before (10, 8, 2), so they pass the
    // depth test without a clear.
    TexturedQuad(8, none, 0);
    EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
    TexturedQuad(2, none, 0); // 0.2: red
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);

    // The view matrix moves the camera: camera-space x = world x - 100.
    GfxMatrix view;
    view.m[12] = -100.0f;
    m_Device->SetTransform(D3DTS_VIEW, view);
    m_Device->SetTransform(D3DTS_TEXTURE0, GfxMatrix{});
    GfxMatrix world;
    // The two translations cancel, so the quad lands where it did before. If u came from world
    // space, column 8 would have x = -7.5 + 100 = 92.5 and turn green.
    world.m[12] = 100.0f;
    m_Device->SetTransform(D3DTS_WORLD, world);
    // The quad at z = 2 left a nearer depth behind, and a quad at z = 10 would be hidden without
    // this clear.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    TexturedQuad(10, none, 0);
    EXPECT_EQ(Pixel(8, 32), 0xFFFF0000u) << std::hex << Pixel(8, 32);
    EXPECT_EQ(Pixel(56, 32), 0xFF00FF00u) << std::hex << Pixel(56, 32);
    t->Release();
}

TEST_F(OpenGLDevice, LinearVertexFogAndLighting)
{
    Perspective();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Render states are 32-bit integers, so a float is handed over as its bit pattern. A plain
    // conversion would turn 10.0 into the integer 10, which read as a float is almost zero.
    m_Device->SetRenderState(D3DRS_FOGSTART, GfxFloatBits(0.0f));
    m_Device->SetRenderState(D3DRS_FOGEND, GfxFloatBits(10.0f));
    m_Device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
    // After division by w = 5 the corners lie at -4, 12 and -12, far outside the target. All three
    // have the same z, so the fog is uniform.
    const ColourVertex black[3] = {{-20, 20, 5, 0xFF000000u}, {60, 20, 5, 0xFF000000u}, {-20, -60, 5, 0xFF000000u}};
    Triangle(black);
    const uint32_t fogged = Pixel(32, 32);
    // The fog factor at z = 5 is (10 - 5) / (10 - 0) = 0.5, so black mixed half and half with
    // white gives about 128. The margin allows for rounding.
    EXPECT_NEAR(int(fogged & 0xFF), 128, 4) << std::hex << fogged;

    // A directional light straight along the view axis onto a surface facing the camera.
    m_Device->SetRenderState(D3DRS_FOGENABLE, 0);
    m_Device->SetRenderState(D3DRS_LIGHTING, 1);
    GfxLight light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = GfxColorValue{1, 1, 1, 1};
    light.Direction[0] = 0, light.Direction[1] = 0, light.Direction[2] = 1;
    m_Device->SetLight(0, light);
    m_Device->LightEnable(0, true);
    GfxMaterial material;
    material.Diffuse = GfxColorValue{0.5f, 0.25f, 1.0f, 1.0f};
    m_Device->SetMaterial(material);
    struct Lit {
        float x, y, z, nx, ny, nz;
    };
    // The normals point back at the camera, against the light's direction, so the cosine is 1 and
    // the result is light times material: 0.5, 0.25 and 1.0 become 128, 64 and 255.
    const Lit facing[3] = {{-20, 20, 5, 0, 0, -1}, {60, 20, 5, 0, 0, -1}, {-20, -60, 5, 0, 0, -1}};
    // Without a colour in the vertices, the diffuse colour comes from the material.
    m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, facing, sizeof(Lit)), D3D_OK);
    const uint32_t lit = Pixel(32, 32);
    EXPECT_NEAR(int((lit >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int((lit >> 8) & 0xFF), 64, 2);
    EXPECT_NEAR(int(lit & 0xFF), 255, 2);
    // Turned away from the light: only the (black) ambient remains.
    const Lit away[3] = {{-20, 20, 5, 0, 0, 1}, {60, 20, 5, 0, 0, 1}, {-20, -60, 5, 0, 0, 1}};
    // Here the cosine is -1 and is cut to 0. The triangle lies at the same depth as the lit one
    // and must overwrite it, so a dropped draw would leave the old colour and fail the check.
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, away, sizeof(Lit)), D3D_OK);
    EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
}

TEST_F(OpenGLDevice, RenderTargetsAndFrontBuffer)
{
    IGfxTexture* target = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IGfxSurface* back = nullptr;
    IGfxSurface* depth = nullptr;
    IGfxSurface* surface = nullptr;
    // The current surfaces are fetched before the target changes, so they can be put back later.
    // These getters and GetSurfaceLevel hand out references that are released further down.
    m_Device->GetRenderTarget(&back);
    m_Device->GetDepthStencilSurface(&depth);
    target->GetSurfaceLevel(0, &surface);
    // The null depth surface means that drawing into this target uses no depth buffer.
    ASSERT_EQ(m_Device->SetRenderTarget(surface, nullptr), D3D_OK);
    GfxViewport vp;
    m_Device->GetViewport(&vp);
    // Setting a render target resets the viewport to the target's size; a stale 64-pixel viewport
    // would misplace the quad.
    EXPECT_EQ(vp.Width, 16u);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0);
    ScreenQuad(0, 0, 8, 4, 0.5f, 0xFFFFFF00u); // top-left quarter
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    // Reads the target that is currently set, which is why the width is 16 and not kSize.
    ASSERT_TRUE(m_Device->ReadBackBuffer(pixels, w, h));
    ASSERT_EQ(w, 16u);
    EXPECT_EQ(pixels[0], 0xFFFFFF00u);
    // Last column of the last row, index 7 * 16 + 15 = 127. A vertical flip would swap the quad
    // into the lower half and change pixel 0 as well.
    EXPECT_EQ(pixels[7 * 16 + 15], 0xFF112233u);
    // The depth surface has to be passed back with the colour surface, because the earlier call
    // detached it and later draws test depth.
    m_Device->SetRenderTarget(back, depth);

    // Present keeps the shown picture for GetFrontBuffer.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Overwrites the back buffer after presenting, so a front buffer read that really took the
    // back buffer would return black.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    IGfxSurface* grab = nullptr;
    ASSERT_EQ(m_Device->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &grab), D3D_OK);
    ASSERT_EQ(m_Device->GetFrontBuffer(grab), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(grab->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[5], 0xFF405060u);
    grab->UnlockRect();
    grab->Release();
    surface->Release();
    back->Release();
    depth->Release();

    // A texture drawn after it was changed shows the new contents.
    target->Release();
    IGfxTexture* t = RedGreen();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct V {
        // u = 0.25 is the centre of the left texel, so the quad shows that texel alone.
        float x, y, z, rhw, u, v;
    } quad[4] = {{0, 0, 0.5f, 1, 0.25f, 0.5f}, {64, 0, 0.5f, 1, 0.25f, 0.5f}, {0, 64, 0.5f, 1, 0.25f, 0.5f}, {64, 64, 0.5f, 1, 0.25f, 0.5f}};
    m_Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
    GfxLockedRect texels;
    t->LockRect(0, &texels, nullptr, 0);
    // Only the sampled texel changes while the texture stays bound, so blue appears only if the
    // write reaches the card without a new SetTexture.
    static_cast<uint32_t*>(texels.pBits)[0] = 0xFF0000FFu;
    t->UnlockRect(0);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_EQ(Pixel(32, 32), 0xFF0000FFu);
    t->Release();
}

// The back buffer keeps what was presented: drawing on without a clear adds to that picture,
// however often it was presented, and the front buffer holds the last picture shown.
TEST_F(OpenGLDevice, BackBufferKeepsThePresentedPicture)
{
    // Counterpart of Pixel() for the shown picture: it copies the front buffer into a temporary
    // surface, reads one texel and releases the surface again.
    auto front = [&](int x, int y) {
        IGfxSurface* grab = nullptr;
        EXPECT_EQ(m_Device->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &grab), D3D_OK);
        EXPECT_EQ(m_Device->GetFrontBuffer(grab), D3D_OK);
        GfxLockedRect locked;
        grab->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // Pitch is in bytes and may exceed the visible row, so it is divided by 4 to step in
        // 32-bit pixels.
        const uint32_t p = static_cast<uint32_t*>(locked.pBits)[size_t(y) * (locked.Pitch / 4) + size_t(x)];
        grab->UnlockRect();
        grab->Release();
        return p | 0xFF000000u;
    };
    const int last = kSize - 1;
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(last, last), 0xFF405060u);
    ScreenQuad(0, 0, 8, 8, 0.5f, 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(last, last), 0xFF405060u);
    // The quad has been drawn but not presented, so the front buffer must still hold the earlier
    // colour.
    EXPECT_EQ(front(2, 2), 0xFF405060u);
    // Nothing is drawn between these presents. With two buffers simply swapped, the older picture
    // would come back on every second one, which a single present would not reveal.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(front(2, 2), 0xFFFF0000u);
        EXPECT_EQ(front(last, last), 0xFF405060u);
    }
    // A clear of part of the buffer keeps the rest.
    const GfxRect corner{kSize - 4, kSize - 4, kSize, kSize};
    m_Device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(last, last), 0xFF00FF00u);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A full clear replaces the picture; the front buffer still shows the one presented.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(front(2, 2), 0xFFFF0000u);
    EXPECT_EQ(front(last, last), 0xFF00FF00u);
}

TEST_F(OpenGLDevice, ShaderDrawsAreSkippedUntilTranslated)
{
    // Declares one float3 from stream 0 as input register v0, which matches the 12-byte stride of
    // the draw below.
    const uint32_t declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    uint32_t handle = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(declaration, "vs.1.1\nmov oPos, v0\n", 0, &handle), D3D_OK);
    m_Device->SetVertexShader(handle);
    const float v[3][3] = {{-1, 1, 0.5f}, {3, 1, 0.5f}, {-1, -3, 0.5f}};
    // The draw has to report success although it leaves the target alone. The triangle covers the
    // whole target, so the centre pixel would show any output.
    EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12), D3D_OK);
    EXPECT_EQ(Pixel(32, 32), kBackground);
    EXPECT_EQ(m_Device->DeleteVertexShader(handle), D3D_OK);
}

} // namespace

// The back end keeps buffers on the card and skips states it already sent: every write and
// every change must still reach the picture, in whatever order draws and clears come.
TEST_F(OpenGLDevice, DrawsFollowEveryBufferWriteAndStateChange)
{
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With depth testing off, the latest draw wins at the centre, so each expected colour depends
    // on the step and not on depths left by earlier ones.
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Two quads over the whole target, six list vertices each: the first red, the second blue.
    auto quad = [](ColourVertex* v, uint32_t colour) {
        // The centre lies on the diagonal shared by both triangles. The fill rule gives it to one
        // of them, and both have the same colour, so either will do.
        const float c[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 6; ++i) v[i] = ColourVertex{c[i][0], c[i][1], 0.5f, colour};
    };
    IGfxVertexBuffer* vb = nullptr;
    // The buffer is created without a vertex format; SetVertexShader supplies it at each draw.
    // Twelve vertices of 16 bytes hold both quads.
    ASSERT_EQ(m_Device->CreateVertexBuffer(12 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    IGfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(m_Device->CreateIndexBuffer(6 * sizeof(uint16_t), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    auto writeQuads = [&](uint32_t first, uint32_t second) {
        uint8_t* data = nullptr;
        // Offset 0 and size 0 lock the whole buffer, so both quads are replaced together.
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        quad(reinterpret_cast<ColourVertex*>(data), first);
        quad(reinterpret_cast<ColourVertex*>(data) + 6, second);
        vb->Unlock();
    };
    auto writeIndices = [&](uint16_t firstIndex) {
        uint8_t* data = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        // Six consecutive indices: a first index of 6 gives 6 to 11, the second quad, and 0 gives
        // the first.
        for (uint16_t i = 0; i < 6; ++i) reinterpret_cast<uint16_t*>(data)[i] = uint16_t(firstIndex + i);
        ib->Unlock();
    };
    auto drawList = [&](uint32_t startVertex) {
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        // Bound again for each draw because Direct3D clears stream 0 after a draw from user
        // memory.
        m_Device->SetStreamSource(0, vb, sizeof(ColourVertex));
        ASSERT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, startVertex, 2), D3D_OK);
    };
    auto drawIndexed = [&]() {
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        m_Device->SetStreamSource(0, vb, sizeof(ColourVertex));
        m_Device->SetIndices(ib, 0);
        // The vertex range 0 to 11 spans both quads, so the index contents alone choose the quad
        // that is drawn.
        ASSERT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 12, 0, 2), D3D_OK);
    };
    auto drawUserMemory = [&](uint32_t colour) {
        ColourVertex v[6];
        quad(v, colour);
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ColourVertex)), D3D_OK);
    };
    writeQuads(kRed, kBlue);
    writeIndices(6);

    // The steps build on each other and cannot be reordered: after the rewrite the buffer holds
    // green then red, so indices 6 to 11 give red until they are rewritten to 0 to 5, which give
    // green.
    const struct {
        const char* name;
        std::function<void()> step;
        uint32_t expected;
    } steps[] = {
        {"first quad", [&] { drawList(0); }, kRed},
        {"second quad of the same buffer", [&] { drawList(6); }, kBlue},
        {"user memory between buffer draws", [&] { drawUserMemory(kGreen); }, kGreen},
        {"the buffer again after user memory", [&] { drawList(0); }, kRed},
        {"rewritten buffer", [&] { writeQuads(kGreen, kRed); drawList(0); }, kGreen},
        {"indices into the second quad", [&] { drawIndexed(); }, kRed},
        {"rewritten indices", [&] { writeIndices(0); drawIndexed(); }, kGreen},
        {"colour writes off", [&] { m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0); drawUserMemory(kBlue); }, kGreen},
        {"a clear leaves the writes off",
         [&] {
             // A Direct3D clear ignores the colour write mask, while glClear obeys it. Red proves
             // that the clear got through, and the blue draw after it proves that the mask is
             // still closed.
             m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
             drawUserMemory(kBlue);
         },
         kRed},
        {"colour writes on again", [&] { m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF); drawList(6); }, kRed},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), s.expected);
    }
    // Unbinds both buffers before the test gives up its references, so the device no longer points
    // at them.
    m_Device->SetStreamSource(0, nullptr, 0);
    m_Device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

// A texture's filter and address modes live with the texture in OpenGL, but are stage states
// here: a texture met again with other stage states must sample by the new ones.
TEST_F(OpenGLDevice, StageAddressModesFollowTheStageNotTheTexture)
{
    IGfxTexture* t = RedGreen();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Clamped, 1.25 reads the right texel, green; wrapped, it becomes 0.25 and reads red. v stays
    // at 0.5, so only the u mode matters.
    const float beyond[4][3] = {{1.25f, 0.5f, 0}, {1.25f, 0.5f, 0}, {1.25f, 0.5f, 0}, {1.25f, 0.5f, 0}};
    const struct {
        uint32_t stage;
        uint32_t address;
        uint32_t expected;
    } cases[] = {
        {0, D3DTADDRESS_CLAMP, 0xFF00FF00u}, // clamped to the right texel
        {0, D3DTADDRESS_WRAP, 0xFFFF0000u},  // 1.25 wraps to 0.25
        {0, D3DTADDRESS_CLAMP, 0xFF00FF00u},
        // Through stage 1 with wrapping, then back on stage 0 whose states did not change.
        {1, D3DTADDRESS_WRAP, 0xFFFF0000u},
        {0, D3DTADDRESS_CLAMP, 0xFF00FF00u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " address " << c.address);
        if (c.stage == 1) {
            // Stage 0 passes the diffuse colour on; stage 1 samples the texture with coordinates set 0.
            m_Device->SetTexture(0, nullptr);
            m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            m_Device->SetTexture(1, t);
            m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            // Stage 1 uses coordinate set 1 by default, but the quad carries only set 0.
            m_Device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
            m_Device->SetTextureStageState(1, D3DTSS_ADDRESSU, c.address);
        } else {
            m_Device->SetTexture(1, nullptr);
            // Disabling stage 1 ends the chain there, so stage 0's result is the final colour
            // again.
            m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_Device->SetTexture(0, t);
            m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            // In the last case this writes the value stage 0 already holds, so a check for changed
            // stage states alone would see nothing to do, although the texture was last sampled
            // with wrapping.
            m_Device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        }
        // No projection is set in this test, so z must be 1 for the corners to reach the borders.
        // Depth is then 1.0, equal to the cleared value, and passes.
        TexturedQuad(1, beyond, 0);
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), c.expected);
    }
    m_Device->SetTexture(0, nullptr);
    m_Device->SetTexture(1, nullptr);
    t->Release();
}

// A blended fragment with alpha 0 leaves the colour as it was, but still writes depth when the
// draw writes depth: the back end may drop such fragments only from draws that write neither.
TEST_F(OpenGLDevice, TransparentBlendedFragmentsKeepTheirDepthWrites)
{
    constexpr uint32_t kRed = 0xFFFF0000u;
    // Alpha must come from the vertex colour, since that is how the draws below choose 0 or 0x80.
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const struct {
        const char* name;
        uint32_t depthWrites, alphaTest, alphaFunc, alphaRef;
        uint32_t behind; // what the quad behind leaves at the centre
    } cases[] = {
        {"depth writes hide what lies behind", 1, 0, D3DCMP_ALWAYS, 0, kBackground},
        {"so does a test that passes everything", 1, 1, D3DCMP_GREATEREQUAL, 0, kBackground},
        {"without depth writes what lies behind shows", 0, 0, D3DCMP_ALWAYS, 0, kRed},
        {"also with a test that passes everything", 0, 1, D3DCMP_LESSEQUAL, 0xFF, kRed},
        {"a test that rejects alpha 0 writes no depth", 1, 1, D3DCMP_GREATER, 0, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Depth is cleared for each case too; otherwise the 0.3 written by the second case would
        // hide the red quad in the third.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_ZWRITEENABLE, c.depthWrites);
        m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
        m_Device->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
        m_Device->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
        // Alpha 0 gives white * 0 + target * 1, so the colour stays as it was. The only trace this
        // quad can leave is its depth of 0.3.
        ScreenQuad(0, 0, kSize, kSize, 0.3f, 0x00FFFFFFu);
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), kBackground);
        // Opaque red at 0.6 passes every alpha test in the table, so it shows unless the nearer
        // quad wrote its depth.
        ScreenQuad(0, 0, kSize, kSize, 0.6f, kRed);
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), c.behind);
    }
    // Half transparent still blends.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    // Alpha 0x80 is about half, so white over black gives 255 * 128 / 255 = 128 in each channel.
    ScreenQuad(0, 0, kSize, kSize, 0.3f, 0x80FFFFFFu);
    const uint32_t grey = Pixel(kSize / 2, kSize / 2) & 0xFF;
    EXPECT_NEAR(int(grey), 0x80, 2);
}

// The alpha test the back end hands to OpenGL, by the states that decide it.
TEST(GlAlphaTest, PassAllTestsOffTransparentFragmentsDroppedOnlyWithoutWrites)
{
    struct Row {
        const char* name;
        uint32_t test, func, ref;
        uint32_t blend, src, dst, op;
        bool depthWrites, stencilWrites;
        glconv::GlAlphaTest expected;
    };
    constexpr uint32_t kSa = D3DBLEND_SRCALPHA, kIsa = D3DBLEND_INVSRCALPHA, kOne = D3DBLEND_ONE, kAdd = D3DBLENDOP_ADD;
    // The two outcomes besides keeping the caller's own test: no test at all, or dropping
    // fragments whose alpha is 0.
    const glconv::GlAlphaTest off{false, D3DCMP_ALWAYS, 0}, dropTransparent{true, D3DCMP_GREATER, 0};
    // A test that passes all of 0..255 counts as none, and 0x100 is cut to a reference of 0. A
    // test that can reject something is kept as given. Otherwise alpha 0 is dropped only where
    // blending leaves the target unchanged and neither depth nor stencil is written. BOTHSRCALPHA
    // overrides the destination factor, so the ONE beside it does not count.
    const Row rows[] = {
        {"no test", 0, D3DCMP_GREATER, 0x40, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, off},
        {"always", 1, D3DCMP_ALWAYS, 0x40, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, off},
        {"at least 0", 1, D3DCMP_GREATEREQUAL, 0, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, off},
        {"at most 255", 1, D3DCMP_LESSEQUAL, 0xFF, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, off},
        {"reference beyond a byte is cut", 1, D3DCMP_GREATEREQUAL, 0x100, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, off},
        {"greater than 0 kept", 1, D3DCMP_GREATER, 0, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, {true, D3DCMP_GREATER, 0}},
        {"at least 1 kept", 1, D3DCMP_GREATEREQUAL, 1, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, {true, D3DCMP_GREATEREQUAL, 1}},
        {"never kept", 1, D3DCMP_NEVER, 0, 0, kOne, D3DBLEND_ZERO, kAdd, true, false, {true, D3DCMP_NEVER, 0}},
        {"blended, kept test wins", 1, D3DCMP_LESS, 0x80, 1, kSa, kIsa, kAdd, false, false, {true, D3DCMP_LESS, 0x80}},
        {"blended without writes", 0, D3DCMP_ALWAYS, 0, 1, kSa, kIsa, kAdd, false, false, dropTransparent},
        {"blended without writes, test passing all", 1, D3DCMP_GREATEREQUAL, 0, 1, kSa, kIsa, kAdd, false, false, dropTransparent},
        {"both source alpha", 0, D3DCMP_ALWAYS, 0, 1, D3DBLEND_BOTHSRCALPHA, kOne, kAdd, false, false, dropTransparent},
        {"additive by source alpha", 0, D3DCMP_ALWAYS, 0, 1, kSa, kOne, kAdd, false, false, dropTransparent},
        {"depth writes keep transparent fragments", 0, D3DCMP_ALWAYS, 0, 1, kSa, kIsa, kAdd, true, false, off},
        {"stencil writes keep them", 0, D3DCMP_ALWAYS, 0, 1, kSa, kIsa, kAdd, false, true, off},
        {"premultiplied source adds colour at alpha 0", 0, D3DCMP_ALWAYS, 0, 1, kOne, kIsa, kAdd, false, false, off},
        {"source colour factor", 0, D3DCMP_ALWAYS, 0, 1, D3DBLEND_SRCCOLOR, kIsa, kAdd, false, false, off},
        {"reverse subtract changes the target", 0, D3DCMP_ALWAYS, 0, 1, kSa, kIsa, D3DBLENDOP_REVSUBTRACT, false, false, off},
        {"blending off", 0, D3DCMP_ALWAYS, 0, 0, kSa, kIsa, kAdd, false, false, off},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // States a row does not name stay 0. Whether depth or stencil is written is passed as
        // separate arguments.
        uint32_t rs[GFX_RENDERSTATE_COUNT] = {};
        rs[D3DRS_ALPHATESTENABLE] = r.test, rs[D3DRS_ALPHAFUNC] = r.func, rs[D3DRS_ALPHAREF] = r.ref;
        rs[D3DRS_ALPHABLENDENABLE] = r.blend, rs[D3DRS_SRCBLEND] = r.src, rs[D3DRS_DESTBLEND] = r.dst;
        rs[D3DRS_BLENDOP] = r.op;
        const glconv::GlAlphaTest t = glconv::AlphaTestFor(rs, r.depthWrites, r.stencilWrites);
        EXPECT_EQ(t.enabled, r.expected.enabled);
        // Function and reference matter only while the test is on, so a row expecting no test does
        // not pin their values.
        if (t.enabled && r.expected.enabled) {
            EXPECT_EQ(t.func, r.expected.func);
            EXPECT_EQ(t.ref, r.expected.ref);
        }
    }
}
