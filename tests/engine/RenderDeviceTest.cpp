// The render device on the null back end: creation choices, named state blocks, resets,
// render targets, draw wrappers, frustum tests, projection, gamma and texel access.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/device/RenderDevice.h"
#include "engine/models/Model.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"

namespace {

// Exercises CRenderDevice by driving it through a recording null system, then reading state back
// from the underlying device or counting entries in its call log. A device is built from a
// configuration that can refuse formats, capabilities or creation, and tests that need a working
// one go through the variant that also runs Init. The log grows until a test clears it, so counts
// are relative to the last ClearLog. Where a test calls the underlying device directly, it does so
// to change or inspect something without the wrapper's knowledge. State blocks, render targets and
// textures belong to one device, and each test builds its own.
class RenderDeviceTest : public ::testing::Test {
protected:
    // The creation test pushes Init into failures that report through a message box. With the
    // boxes suppressed the run does not wait for a user, and the text can still be read back
    // afterwards.
    void SetUp() override { SetMessageBoxesSuppressed(true); }

    // Ownership of the system passes to the returned device. The raw pointer has to be taken
    // before the move, because the local unique_ptr is null after it.
    std::unique_ptr<CRenderDevice> Make(NullGfxConfig config = NullGfxConfig{})
    {
        auto system = std::make_unique<CNullGfxSystem>(std::move(config));
        m_System = system.get();
        return std::make_unique<CRenderDevice>(std::move(system));
    }
    std::unique_ptr<CRenderDevice> MakeReady(int width = 320, int height = 240)
    {
        auto rd = Make();
        // ASSERT_TRUE cannot be used here, since it needs a function returning void. A failed Init
        // is therefore recorded, but the test goes on with the device that is returned.
        EXPECT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, width, height, false, false, true, 2));
        return rd;
    }
    // Yields null when Init has not created a device, and the helpers and tests dereference the
    // result without a check, so call it only after a successful Init.
    static CGfxDeviceBase* Device(CRenderDevice& rd) { return dynamic_cast<CGfxDeviceBase*>(rd.GetD3DDevice()); }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "ApplyStateBlock" counts applications of any block, "DeleteStateBlock(1)" only those of one
    // handle, and a full log line just that call.
    static int Count(CRenderDevice& rd, const std::string& prefix)
    {
        const auto& log = Device(rd)->GetLog();
        return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The result code is dropped, so a query that writes nothing would read as 0. Compare against
    // a non-zero state where that difference matters.
    static uint32_t State(CRenderDevice& rd, uint32_t state)
    {
        uint32_t v = 0;
        rd.GetD3DDevice()->GetRenderState(state, &v);
        return v;
    }
    // The cull mode is set on the underlying device while recording is open, so it lands in the
    // block and not in the live state. The result is that of EndStateBlock, which files the block
    // under the name.
    static bool Record(CRenderDevice& rd, const std::string& name, uint32_t cull)
    {
        rd.BeginStateBlock();
        rd.GetD3DDevice()->SetRenderState(D3DRS_CULLMODE, cull);
        return rd.EndStateBlock(name);
    }

    // Not owned: it points into the device made last and dangles once that device is gone. In an
    // assignment such as rd = Make(config), Make runs before the old device is destroyed, so the
    // pointer already refers to the new system.
    CNullGfxSystem* m_System = nullptr;
};

TEST_F(RenderDeviceTest, NamedStateBlocksAreAppliedOnlyWhenTheNameChanges)
{
    auto rd = MakeReady();
    ASSERT_TRUE(Record(*rd, "Objects", D3DCULL_CW));
    ASSERT_TRUE(Record(*rd, "Font", D3DCULL_NONE));
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_CCW); // recording applied nothing
    Device(*rd)->ClearLog();

    EXPECT_TRUE(rd->ApplyStateBlock("Objects"));
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_CW);
    // Changing the state behind the wrapper's back makes a skipped apply visible: had the block
    // really been applied again, the mode would return to CW.
    rd->GetD3DDevice()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_TRUE(rd->ApplyStateBlock("Objects"));        // same name: skipped
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(Count(*rd, "ApplyStateBlock"), 1);
    EXPECT_TRUE(rd->ApplyStateBlock("Objects", true));  // forced
    EXPECT_EQ(Count(*rd, "ApplyStateBlock"), 2);
    // Forgetting clears only the remembered name and keeps the block, which is why the next apply
    // finds it and raises the count from 2 to 3.
    rd->ForgetStateBlock();
    EXPECT_EQ(rd->GetCurrentStateBlock(), "");
    EXPECT_TRUE(rd->ApplyStateBlock("Objects"));        // forgotten: applied again
    EXPECT_EQ(Count(*rd, "ApplyStateBlock"), 3);

    EXPECT_FALSE(rd->ApplyStateBlock("objects"));       // names are case-sensitive
    // A failed lookup must leave the remembered name alone and not reach the device. Otherwise a
    // later apply of the real current block would be skipped or repeated wrongly.
    EXPECT_EQ(rd->GetCurrentStateBlock(), "Objects");
    EXPECT_EQ(Count(*rd, "ApplyStateBlock"), 3);
    EXPECT_TRUE(rd->ApplyStateBlock("Font"));
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_NONE);

    rd->BeginStateBlock();
    EXPECT_FALSE(rd->EndStateBlock(""));                // no name: refused before the device is asked
    // This succeeds without a second BeginStateBlock, which shows that the refused call left the
    // recording open.
    EXPECT_TRUE(rd->EndStateBlock("Spare"));
}

TEST_F(RenderDeviceTest, RecordingUnderAnExistingNameReplacesAndDeletesTheOldBlock)
{
    auto rd = MakeReady();
    ASSERT_TRUE(Record(*rd, "Water", D3DCULL_CW));
    Device(*rd)->ClearLog();
    ASSERT_TRUE(Record(*rd, "Water", D3DCULL_NONE));
    // The first block recorded on a fresh device has handle 1, so this entry proves that the old
    // block, not the new one, was deleted.
    EXPECT_EQ(Count(*rd, "DeleteStateBlock(1)"), 1);
    // Asked of the device by handle, because the wrapper's name already leads to the replacement.
    EXPECT_EQ(rd->GetD3DDevice()->ApplyStateBlock(1), D3DERR_INVALIDCALL);
    rd->ForgetStateBlock();
    ASSERT_TRUE(rd->ApplyStateBlock("Water"));
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_NONE);
    rd->DeleteAllStateBlocks();
    EXPECT_FALSE(rd->HasStateBlock("Water"));
    EXPECT_FALSE(rd->ApplyStateBlock("Water"));
}

TEST_F(RenderDeviceTest, ResetDropsBlocksRecreatesRenderTargetsAndAllowsRecording)
{
    auto rd = MakeReady();
    ASSERT_TRUE(Record(*rd, "Map", D3DCULL_CW));
    ASSERT_TRUE(rd->ApplyStateBlock("Map"));
    RenderTarget* target = nullptr;
    ASSERT_TRUE(rd->CreateRenderTarget(target, 64, 32, D3DFMT_A8R8G8B8));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->generation, 1);
    const int32_t memory = rd->GetTextureMemory();
    // Render targets count towards texture memory: 64 * 32 texels of 4 bytes are 8192.
    EXPECT_EQ(memory, 64 * 32 * 4);

    // Lost, and restorable only after a few polls: the reset waits it out.
    Device(*rd)->SimulateDeviceLost(3);
    EXPECT_FALSE(rd->IsDeviceReady());
    EXPECT_TRUE(rd->ResetDevice());
    EXPECT_TRUE(rd->IsDeviceReady());
    EXPECT_FALSE(rd->HasStateBlock("Map"));
    EXPECT_EQ(rd->GetCurrentStateBlock(), "");
    // The applied block had set CW, so CCW here means the live state is back at its default and
    // not merely that the name was forgotten.
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_CCW);
    // The RenderTarget object survives the reset at the same address while its texture is made
    // anew. Holders may keep the pointer to the object, but must fetch the texture again, and the
    // generation tells them when.
    EXPECT_EQ(target->generation, 2);
    ASSERT_NE(target->texture, nullptr);
    // The old texture has to be taken off the count before the new one is added, or the total
    // would climb from 8192 to 16384 with the first reset.
    EXPECT_EQ(rd->GetTextureMemory(), memory);

    // The callers record their blocks again.
    ASSERT_TRUE(Record(*rd, "Map", D3DCULL_NONE));
    EXPECT_TRUE(rd->ApplyStateBlock("Map"));
    EXPECT_EQ(State(*rd, D3DRS_CULLMODE), D3DCULL_NONE);

    RenderTarget* stranger = new RenderTarget;
    // DeleteRenderTarget takes the pointer by reference and clears it on success. The copy lets
    // the test free its own object whatever happens to the argument; a target the device did not
    // create is refused and stays the caller's.
    RenderTarget* keep = stranger;
    EXPECT_FALSE(rd->DeleteRenderTarget(stranger));
    delete keep;
    EXPECT_TRUE(rd->DeleteRenderTarget(target));
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(rd->GetTextureMemory(), 0);
}

TEST_F(RenderDeviceTest, ResetGivesUpOnADeviceThatKeepsRefusing)
{
    auto rd = MakeReady();
    // A default-pool texture the device does not know about blocks every reset.
    IGfxTexture* stray = nullptr;
    ASSERT_EQ(rd->GetD3DDevice()->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &stray),
              D3D_OK);
    Device(*rd)->SimulateDeviceLost(2);
    EXPECT_FALSE(rd->ResetDevice());
    EXPECT_EQ(rd->GetLastResult(), D3DERR_INVALIDCALL);
    EXPECT_FALSE(rd->ChangeDisplayMode(640, 480, 32, 60));
    // A failed mode change must not leave the new size behind, so the width is still that of Init.
    EXPECT_EQ(rd->GetWidth(), 320);
    // With the stray texture gone the same device resets normally, so the earlier failures left it
    // usable.
    stray->Release();
    EXPECT_TRUE(rd->ResetDevice());
}

TEST_F(RenderDeviceTest, ChangeDisplayModeResetsWithTheNewSize)
{
    auto rd = MakeReady();
    EXPECT_TRUE(rd->ChangeDisplayMode(640, 480, 16, 75));
    EXPECT_EQ(rd->GetWidth(), 640);
    EXPECT_EQ(rd->GetBackBufferFormat(), GfxFormat(D3DFMT_R5G6B5));
    // The colour depth also picks the default texture format: 16 bits give A4R4G4B4 and 32 bits
    // give A8R8G8B8, so both directions are tried.
    EXPECT_EQ(rd->m_DefaultTextureFormat, GfxFormat(D3DFMT_A4R4G4B4));
    GfxViewport vp;
    rd->GetD3DDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    EXPECT_TRUE(rd->ChangeDisplayMode(800, 600, 32, 60));
    EXPECT_EQ(rd->GetBackBufferFormat(), GfxFormat(D3DFMT_X8R8G8B8));
    EXPECT_EQ(rd->m_DefaultTextureFormat, GfxFormat(D3DFMT_A8R8G8B8));
}

TEST_F(RenderDeviceTest, DepthFormatChoice)
{
    const struct {
        const char* name;
        bool wantStencil;
        std::set<GfxFormat> refused;
        GfxFormat chosen;
        // What IsStencilWanted reports after the choice. It differs from the wish only in the
        // third case, where both stencil formats are refused: D24S8, then D24X4S4, then D16, and
        // the wish is withdrawn.
        bool stencilAfter;
    } cases[] = {
        {"stencil wished and available", true, {}, D3DFMT_D24S8, true},
        {"second stencil format", true, {D3DFMT_D24S8}, D3DFMT_D24X4S4, true},
        {"no stencil format: D16", true, {D3DFMT_D24S8, D3DFMT_D24X4S4}, D3DFMT_D16, false},
        {"no stencil wished", false, {}, D3DFMT_D16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NullGfxConfig config;
        config.refusedFormats = c.refused;
        auto rd = Make(config);
        // Needs no Init beforehand: the choice depends on the system's answers and fills in the
        // present parameters, which can be inspected without a device.
        ASSERT_TRUE(rd->ChooseDepthFormat(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, D3DFMT_X8R8G8B8, 60, false,
                                          c.wantStencil, false, false, 2));
        EXPECT_EQ(rd->GetDepthStencilFormat(), c.chosen);
        EXPECT_EQ(rd->IsStencilWanted(), c.stencilAfter);
        EXPECT_FALSE(rd->IsWindowed());
        EXPECT_EQ(rd->GetPresentParameters().FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
        EXPECT_EQ(rd->GetPresentParameters().SwapEffect, uint32_t(D3DSWAPEFFECT_FLIP));
    }
}

TEST_F(RenderDeviceTest, CreationFallbacksAndFailures)
{
    NullGfxConfig noMixed;
    noMixed.refuseMixedVertexProcessing = true;
    auto rd = Make(noMixed);
    ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
    // Stops the test unless there were two attempts, since the next lines index both. The first,
    // 0x84, is refused by the configuration and the retry uses 0x24, so only the 0x04 bit is
    // common to them.
    ASSERT_EQ(m_System->CreateAttempts().size(), 2u);
    EXPECT_EQ(m_System->CreateAttempts()[0], 0x84u);
    EXPECT_EQ(m_System->CreateAttempts()[1], 0x24u);

    NullGfxConfig none;
    none.refuseAllDevices = true;
    rd = Make(none);
    EXPECT_FALSE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
    // Each failing stage has its own text, so the message shows which step of Init gave up and not
    // just that it returned false.
    EXPECT_STREQ(GetLastMessageBoxText(), "Couldn't create Device");
    EXPECT_STREQ(GetLastMessageBoxCaption(), "ERROR");
    EXPECT_EQ(rd->GetD3DDevice(), nullptr);

    NullGfxConfig noModes;
    noModes.failDisplayMode = true;
    rd = Make(noModes);
    EXPECT_FALSE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
    EXPECT_STREQ(GetLastMessageBoxText(), "Couldn't get display modes");

    // The braces matter: with parentheses the line would declare a function instead of an object.
    CRenderDevice withoutSystem{std::unique_ptr<IGfxSystem>()};
    EXPECT_FALSE(withoutSystem.Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
    EXPECT_STREQ(GetLastMessageBoxText(), "Couldn't create DirectDraw object");

    // Compression follows the device's answer for DXT3.
    rd = Make();
    // The sixth argument asks for texture compression and is false in the other Init calls. Asking
    // is not enough, as the refused DXT3 below still lets Init succeed but leaves compression off.
    ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, true, false, true, 2));
    EXPECT_TRUE(rd->IsTextureCompressionEnabled());
    NullGfxConfig noDxt;
    noDxt.refusedFormats = {D3DFMT_DXT3};
    rd = Make(noDxt);
    ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, true, false, true, 2));
    EXPECT_FALSE(rd->IsTextureCompressionEnabled());
}

TEST_F(RenderDeviceTest, DrawWrappersUseTheirFormatAndPrimitiveCount)
{
    auto rd = MakeReady();
    // 2560 zero bytes, enough for the largest case: 38 vertices of 28 bytes take 1064.
    std::vector<uint8_t> memory(64 * 40, 0);
    const void* v = memory.data();
    const uint16_t indices[6] = {0, 1, 1, 2, 2, 3};
    const struct {
        const char* name;
        std::function<bool()> draw;
        // Start of the expected log entry, covering primitive type, primitive count, stride and
        // shader. Lists divide and drop the remainder, so 7 vertices give 2 triangles and 5 give 2
        // lines; a triangle strip of 4 gives 4 - 2 = 2.
        const char* logged;
    } cases[] = {
        {"lit list", [&] { return rd->DrawLitTriangleList(v, 7); }, "DrawPrimitiveUP(4, 2, stride 32) shader 0x112"},
        {"list", [&] { return rd->DrawTriangleList(v, 6); }, "DrawPrimitiveUP(4, 2, stride 28) shader 0x1C2"},
        {"strip of four", [&] { return rd->DrawTriangleStrip(v, 4); }, "DrawPrimitiveUP(5, 2, stride 28) shader 0x1C2"},
        {"screen strip", [&] { return rd->DrawScreenTriangleStrip(v, 4); }, "DrawPrimitiveUP(5, 2, stride 32) shader 0x1C4"},
        {"fan of 38", [&] { return rd->DrawTriangleFan(v, 38); }, "DrawPrimitiveUP(6, 38, stride 28) shader 0x1C2"},
        {"lines", [&] { return rd->DrawLineList(v, 5); }, "DrawPrimitiveUP(2, 2, stride 28) shader 0x1C2"},
        {"screen lines", [&] { return rd->DrawScreenLineList(v, 4); }, "DrawPrimitiveUP(2, 2, stride 32) shader 0x1C4"},
        {"line strip", [&] { return rd->DrawLineStrip(v, 6); }, "DrawPrimitiveUP(3, 3, stride 28) shader 0x1C2"},
        {"indexed lines", [&] { return rd->DrawIndexedLineList(v, 4, indices, 6); },
         "DrawIndexedPrimitiveUP(2, 0, 4, 3, stride 28) shader 0x1C2"},
        {"screen indexed lines", [&] { return rd->DrawScreenIndexedLineList(v, 4, indices, 6); },
         "DrawIndexedPrimitiveUP(2, 0, 4, 3, stride 32) shader 0x1C4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device(*rd)->ClearLog();
        EXPECT_TRUE(c.draw());
        EXPECT_EQ(Count(*rd, c.logged), 1);
    }
    // With 4 vertices the valid indices are 0 to 3, so 4 is the smallest one out of range.
    const uint16_t outside[2] = {0, 4};
    EXPECT_FALSE(rd->DrawIndexedLineList(v, 4, outside, 2));
}

TEST_F(RenderDeviceTest, EachPresentClosesTheCountOfTheFramesDrawCalls)
{
    auto rd = MakeReady();
    std::vector<uint8_t> memory(64 * 40, 0);
    const void* v = memory.data();
    const uint16_t outside[2] = {0, 4};
    EXPECT_EQ(rd->GetLastFrameDrawCalls(), 0);
    // Draws per frame; a refused draw reaches no back end and is not counted.
    const struct {
        int draws;
        bool refused;
    } frames[] = {{3, false}, {0, false}, {2, true}, {1, false}};
    // Count expected before each present. Over the four frames it runs 0, 3, 0, 2; the empty
    // second frame shows that the count starts over and is not carried along.
    int previous = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.draws);
        for (int i = 0; i < f.draws; ++i)
            EXPECT_TRUE(rd->DrawTriangleList(v, 3));
        if (f.refused) {
            EXPECT_FALSE(rd->DrawIndexedLineList(v, 4, outside, 2));
        }
        // Until the present the last whole frame is shown.
        EXPECT_EQ(rd->GetLastFrameDrawCalls(), previous);
        rd->Present();
        previous = f.draws;
        EXPECT_EQ(rd->GetLastFrameDrawCalls(), f.draws);
    }
}

TEST_F(RenderDeviceTest, FrustumTestsAtThePlaneBoundaries)
{
    auto rd = MakeReady();
    // An orthographic box keeps the planes easy to reason about: x, y in -10..10; the near
    // plane is taken as clip z > -w, so z runs -100..100.
    Matrix4 projection;
    Mat4Identity(projection);
    projection.m[0][0] = 0.1f;
    projection.m[1][1] = 0.1f;
    projection.m[2][2] = 0.01f;
    Matrix4 identity;
    Mat4Identity(identity);
    rd->SetViewTransform(identity);
    rd->SetProjectionTransform(projection);
    // Has to follow both transforms, because the planes are derived from them. With an identity
    // view and clip w equal to 1, they come from the projection alone.
    rd->UpdateFrustum();
    // Left plane is x + 10 > 0, normalised.
    EXPECT_NEAR(rd->GetFrustumPlane(2)[0], 1.0f, 1e-6f);
    // The raw left plane is clip w + x, that is 0.1x + 1. Dividing by the normal's length of 0.1
    // gives x + 10, so plane values are true distances that can be compared with a radius.
    EXPECT_NEAR(rd->GetFrustumPlane(2)[3], 10.0f, 1e-4f);

    const struct {
        const char* name;
        float x, y, z, r;
        // 2 is wholly inside, 1 intersecting, 0 outside. At x = -12 the distance to the left plane
        // is -2, and with radius 2 that is already outside; at x = -8 it is 2, which is not more
        // than the radius and so only intersects.
        int expected;
    } spheres[] = {
        {"well inside", 0, 0, 50, 1, 2},
        {"touching the left plane from outside", -12, 0, 50, 2, 0},
        {"centre exactly radius inside counts as intersecting", -8, 0, 50, 2, 1},
        {"crossing the far plane", 0, 0, 99.5f, 1, 1},
        {"behind the near plane", 0, 0, -150, 1, 0},
        {"crossing the near plane", 0, 0, -100, 1, 1},
    };
    for (const auto& s : spheres) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(rd->SphereInFrustum(s.x, s.y, s.z, s.r), s.expected) << s.name;
    }

    auto box = [](float x0, float x1) {
        std::array<Vector3, 8> c;
        // The three low bits of i choose x, y and z, giving all eight corners. y and z stay well
        // within their planes, so x alone decides the result.
        for (int i = 0; i < 8; ++i) c[i] = Vector3(i & 1 ? x1 : x0, i & 2 ? 1.0f : -1.0f, i & 4 ? 60.0f : 40.0f);
        return c;
    };
    EXPECT_EQ(rd->BoxInFrustum(box(-1, 1).data()), 2);
    // The left corners lie at distance -5 and the right ones at 11, so the box straddles the
    // plane; in the next line both are negative. The temporary array lives until the end of the
    // full expression, long enough for the call.
    EXPECT_EQ(rd->BoxInFrustum(box(-15, 1).data()), 1);
    EXPECT_EQ(rd->BoxInFrustum(box(-15, -11).data()), 0);
}

TEST_F(RenderDeviceTest, ProjectionToAndFromTheScreen)
{
    auto rd = MakeReady(320, 240);
    // Camera at z = -10 looking along +z, 90 degrees vertical opening.
    Matrix4 view;
    Mat4Translation(view, 0, 0, 10);
    const float nearZ = 1, farZ = 100, aspect = 240.0f / 320.0f;
    Matrix4 projection;
    Mat4Zero(projection);
    projection.m[0][0] = aspect; // cot(45 deg) * aspect factor
    projection.m[1][1] = 1.0f;
    // Together with the offset in row 3 this maps depth 1 to 0 and depth 100 to 1 after the
    // division by w, which the line below sets to the view depth.
    projection.m[2][2] = farZ / (farZ - nearZ);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    rd->SetViewTransform(view);
    rd->SetProjectionTransform(projection);
    Matrix4 world;
    Mat4Identity(world);

    Vector3 centre = rd->ProjectToScreen(Vector3(0, 0, 0), world);
    EXPECT_NEAR(centre.x, 160.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 120.0f, 1e-4f);
    // A point at the top edge of the view: y = distance * tan(45 deg).
    Vector3 top = rd->ProjectToScreen(Vector3(0, 10, 0), world);
    EXPECT_NEAR(top.y, 0.0f, 1e-3f);
    Mat4Translation(world, 5, 0, 0);
    Vector3 moved = rd->ProjectToScreen(Vector3(0, 0, 0), world);
    // The shift comes only from the world matrix. At depth 10 the x coordinate is 5 * 0.75 / 10 =
    // 0.375, so the point lands 60 pixels right of centre, at 220.
    EXPECT_NEAR(moved.x, 160.0f + 5.0f / (10.0f / aspect) * 160.0f, 1e-3f);

    // These two must agree with the projection matrix above: the cotangent of half of 90 degrees
    // is 1, as in m[1][1], and the aspect factor is m[0][0].
    rd->m_FieldOfView = 3.14159265f / 2.0f;
    rd->m_AspectFactor = aspect;
    // The result is a world position, not a unit vector: 10 units ahead of a camera at z = -10 is
    // the origin.
    const Vector3 ahead = rd->ScreenToWorldDirection(160, 120, 10);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, 0.0f, 1e-4f);
    const Vector3 up = rd->ScreenToWorldDirection(160, 0, 10);
    EXPECT_NEAR(up.y, 10.0f, 1e-4f);
    // Round trip through the screen.
    Mat4Identity(world);
    // The point is 15 deep in view space, hence the 15 passed back, and projects to about (184,
    // 136). The depth is measured along the viewing axis, not along the slanted ray, or z would
    // not return to 5.
    const Vector3 p = rd->ProjectToScreen(Vector3(3, -2, 5), world);
    const Vector3 back = rd->ScreenToWorldDirection(p.x, p.y, 15);
    EXPECT_NEAR(back.x, 3.0f, 1e-3f);
    EXPECT_NEAR(back.y, -2.0f, 1e-3f);
    EXPECT_NEAR(back.z, 5.0f, 1e-3f);
}

TEST_F(RenderDeviceTest, GammaRamp)
{
    auto rd = MakeReady();
    ASSERT_TRUE(rd->SetGamma(1.0f, 1.0f, 1.0f));
    GfxGammaRamp ramp;
    rd->GetD3DDevice()->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[0], 0);
    // At gamma 1 each step is 65535 / 255 = 257, so entry 128 is 32896.
    EXPECT_EQ(ramp.green[128], 32896);
    EXPECT_EQ(ramp.blue[255], 65535);
    ASSERT_TRUE(rd->SetGamma(1.2f, 1.2f, 0.5f));
    rd->GetD3DDevice()->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.red[220], 65535);      // 1.2 * 65535 * 220 / 255 is above the top
    EXPECT_EQ(ramp.red[100], 30840);      // 1.2 * 65535 * 100 / 255 = 30840.0
    // Half of 65535 is 32767.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(ramp.blue[255], 32767);

    NullGfxConfig noGamma;
    noGamma.caps.Caps2 = 0;
    rd = Make(noGamma);
    ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
    Device(*rd)->ClearLog();
    EXPECT_FALSE(rd->SetGamma(1.0f, 1.0f, 1.0f));
    // The capability is checked first, so the refusal comes without any call to the device.
    EXPECT_EQ(Count(*rd, "SetGammaRamp"), 0);
}

TEST_F(RenderDeviceTest, TexelAccessAndTextureMemory)
{
    auto rd = MakeReady();
    IGfxTexture* t = nullptr;
    ASSERT_EQ(rd->CreateTexture(t, 8, 4, 0, D3DFMT_A4R4G4B4), D3D_OK);
    // Level count 0 asks for the full chain, 8x4, 4x2, 2x1 and 1x1, where a side stops shrinking
    // at 1. At 2 bytes a texel that is 64 + 16 + 4 + 2 = 86.
    EXPECT_EQ(rd->GetTextureMemory(), 8 * 4 * 2 + 4 * 2 * 2 + 2 * 1 * 2 + 1 * 1 * 2);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(rd->GetTextureSize(1, t, w, h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);

    EXPECT_TRUE(rd->SetTexel(t, 7, 3, 0, 0xF123));
    uint32_t value = 0;
    int bits = 0;
    EXPECT_TRUE(rd->GetTexel(t, 7, 3, 0, value, bits));
    EXPECT_EQ(value, 0xF123u);
    EXPECT_EQ(bits, 16);
    const struct {
        int x, y;
        uint32_t level;
    } outside[] = {{8, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {4, 0, 1}, {0, 0, 9}};
    for (const auto& o : outside) {
        SCOPED_TRACE(testing::Message() << o.x << "," << o.y << " level " << o.level);
        EXPECT_FALSE(rd->GetTexel(t, o.x, o.y, o.level, value, bits)) << o.x << "," << o.y << " level " << o.level;
        EXPECT_FALSE(rd->SetTexel(t, o.x, o.y, o.level, 0));
    }
    // FillTexture takes an 8-bit-per-channel ARGB colour and converts it, so 0xFFFF0000 becomes
    // 0xFF00 in A4R4G4B4. SetTexel above stores the raw value in the texture's own format.
    EXPECT_TRUE(rd->FillTexture(t, 1, 0xFFFF0000u));
    EXPECT_TRUE(rd->GetTexel(t, 3, 1, 1, value, bits));
    EXPECT_EQ(value, 0xFF00u);
    rd->DestroyTexture(t);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(rd->GetTextureMemory(), 0);
    rd->DestroyTexture(t); // nothing for null

    ASSERT_EQ(rd->CreateTexture(t, 2, 2, 1, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_TRUE(rd->FillTexture(t, 0, 0x80402010u));
    EXPECT_TRUE(rd->GetTexel(t, 1, 1, 0, value, bits));
    EXPECT_EQ(value, 0x80402010u);
    EXPECT_EQ(bits, 32);
    rd->DestroyTexture(t);
}

TEST_F(RenderDeviceTest, LightMaterialsAndRenderStateWithPrevious)
{
    auto rd = MakeReady();
    // After the index come ambient, two more groups of four, and the direction as the last three
    // values. The call also switches the light on, as the enable query shows.
    rd->SetDirectionalLight(0, 0.1f, 0.2f, 0.3f, 0.0f, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1);
    GfxLight light;
    ASSERT_EQ(rd->GetD3DDevice()->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, uint32_t(D3DLIGHT_DIRECTIONAL));
    EXPECT_EQ(light.Ambient.b, 0.3f);
    EXPECT_EQ(light.Direction[2], 1.0f);
    EXPECT_EQ(light.Range, 0.0f);
    bool on = false;
    rd->GetD3DDevice()->GetLightEnable(0, &on);
    EXPECT_TRUE(on);

    const GfxMaterial def = CRenderDevice::MakeDefaultMaterial();
    EXPECT_EQ(def.Diffuse.a, 1.0f);
    EXPECT_EQ(def.Specular.r, 0.0f);
    EXPECT_EQ(def.Power, 1.0f);
    const float d[4] = {0.5f, 0.4f, 0.3f, 1}, a[4] = {0.1f, 0.1f, 0.1f, 1}, s[4] = {1, 1, 1, 1};
    const GfxMaterial m = CRenderDevice::MakeMaterial(d, a, s);
    EXPECT_EQ(m.Diffuse.g, 0.4f);
    EXPECT_EQ(m.Ambient.r, 0.1f);
    EXPECT_EQ(m.Emissive.r, 0.0f);
    EXPECT_EQ(m.Power, 1.0f);
    // A model's material gives the same, whatever its transparency.
    MaterialEntry entry;
    std::copy(d, d + 4, entry.m_Diffuse);
    std::copy(a, a + 4, entry.m_Ambient);
    std::copy(s, s + 4, entry.m_Specular);
    entry.m_Transparency = 0.5f;
    const GfxMaterial fromEntry = CRenderDevice::MakeMaterial(entry);
    // Comparing the bytes covers every field at once, so the transparency of 0.5 must not have
    // reached the diffuse alpha, which stays 1.
    EXPECT_EQ(std::memcmp(&fromEntry, &m, sizeof m), 0);

    uint32_t previous = 0;
    EXPECT_TRUE(rd->SetRenderState(D3DRS_ZBIAS, 16, &previous));
    EXPECT_EQ(previous, 0u);
    EXPECT_TRUE(rd->SetRenderState(D3DRS_ZBIAS, 0, &previous));
    EXPECT_EQ(previous, 16u);
    EXPECT_FALSE(rd->SetRenderState(300, 1, &previous)); // no such state: nothing set

    GetPixelFormatInfo(D3DFMT_R5G6B5, *std::make_unique<PixelFormatInfo>());
    PixelFormatInfo info;
    GetPixelFormatInfo(D3DFMT_A1R5G5B5, info);
    EXPECT_STREQ(info.name, "D3DFMT_A1R5G5B5");
    EXPECT_EQ(info.widths[3], 1);
    // Index 3 is the alpha channel: one bit wide in A1R5G5B5, at the top of the 16 bits.
    EXPECT_EQ(info.masks[3], 0x8000u);
    GetPixelFormatInfo(D3DFMT_DXT5, info);
    EXPECT_STREQ(info.name, "D3DFMT_COMPRESSED");
    // A block-compressed format has no separate bits per texel to describe, so the size is
    // reported as 0.
    EXPECT_EQ(info.bits, 0);
    GetPixelFormatInfo(D3DFMT_L8, info);
    EXPECT_STREQ(info.name, "D3DFMT_UNKNOWN");
}

} // namespace
