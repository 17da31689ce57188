// The shared device state model, exercised on the null back end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/NullGraphicsDevice.h"

namespace {

// Gives each test a fresh device with a 64 x 32 back buffer and a D16 depth buffer. Several
// expected values below, such as the default viewport and the front buffer's extent, follow from
// that size.
class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 32;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        IGfxDevice* device = nullptr;
        ASSERT_EQ(m_System.CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device), D3D_OK);
        // A static cast has no run-time check; it relies on m_System being the null system.
        m_Device = static_cast<CNullGfxDevice*>(device);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when there may be no device to
        // release.
        if (m_Device) m_Device->Release();
    }
    uint32_t RenderState(uint32_t state)
    {
        // A getter that reports D3D_OK without writing its result shows up as 0xDEAD. EXPECT is
        // used because a fatal ASSERT cannot stand in a function that returns a value.
        uint32_t v = 0xDEAD;
        EXPECT_EQ(m_Device->GetRenderState(state, &v), D3D_OK);
        return v;
    }
    uint32_t StageState(uint32_t stage, uint32_t type)
    {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(m_Device->GetTextureStageState(stage, type, &v), D3D_OK);
        return v;
    }

    // Outlives the device: TearDown releases m_Device before the fixture's members are destroyed.
    CNullGfxSystem m_System;
    CNullGfxDevice* m_Device = nullptr;
};

TEST_F(NullDevice, StartsWithTheDefaultStates)
{
    // States are 32-bit values whatever they mean, so a float state such as D3DRS_FOGEND is
    // compared through its bit pattern.
    const struct {
        uint32_t state, value;
    } renderStates[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_ZWRITEENABLE, 1},          {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},    {D3DRS_SRCBLEND, D3DBLEND_ONE},   {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},   {D3DRS_LIGHTING, 1},              {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {D3DRS_FOGEND, GfxFloatBits(1.0f)}, {D3DRS_COLORWRITEENABLE, 0xF},    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ALPHABLENDENABLE, 0},        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (auto& c : renderStates) EXPECT_EQ(RenderState(c.state), c.value) << "render state " << c.state;
    // The first stage starts active and the later ones disabled. The coordinate index has no
    // common default either: each stage starts with its own number, hence 3 for stage 3.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    EXPECT_EQ(StageState(3, D3DTSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(StageState(2, D3DTSS_MINFILTER), D3DTEXF_POINT);
    // No viewport has been set, so this is the device's own choice: the whole back buffer.
    GfxViewport vp;
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
}

TEST_F(NullDevice, StateBlocksRecordWithoutApplying)
{
    IGfxTexture* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    GfxMatrix view;
    view.m[12] = 5.0f;

    // From here to EndStateBlock the setters write into the block, while the getters go on showing
    // the device's unchanged state.
    ASSERT_EQ(m_Device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(m_Device->BeginStateBlock(), D3DERR_INVALIDCALL); // no nesting
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); // the last value recorded wins
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_Device->SetTexture(0, texture);
    m_Device->SetTransform(D3DTS_VIEW, view);
    m_Device->LightEnable(2, true);
    // Nothing of it reached the device.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    IGfxTexture* bound = nullptr;
    m_Device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    uint32_t handle = 0;
    ASSERT_EQ(m_Device->EndStateBlock(&handle), D3D_OK);
    // The variable started at 0, so this shows that a handle was written and that 0 is not used as
    // one.
    EXPECT_NE(handle, 0u);
    // Ending the recording must not apply it either; the device changes at ApplyStateBlock.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_CCW);

    // The block keeps its texture alive after the caller lets go.
    texture->Release();
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE); // not in the block: untouched by it
    ASSERT_EQ(m_Device->ApplyStateBlock(handle), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_CW);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), D3DZB_FALSE);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_ADD);
    m_Device->GetTexture(0, &bound);
    // Fatal, because bound is used on the next lines. GetTexture hands out a reference of its own,
    // which the Release below gives back.
    ASSERT_NE(bound, nullptr);
    GfxSurfaceDesc desc;
    EXPECT_EQ(bound->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    bound->Release();
    GfxMatrix got;
    m_Device->GetTransform(D3DTS_VIEW, &got);
    EXPECT_EQ(got, view);
    bool enabled = false;
    EXPECT_EQ(m_Device->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);

    // Capture takes the current values of the recorded states only.
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(m_Device->CaptureStateBlock(handle), D3D_OK);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_Device->ApplyStateBlock(handle);
    // D3DCULL_NONE can come only from the capture: the block was recorded with CW, and the device
    // was set to CCW just before the block was applied.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), D3DCULL_NONE);

    EXPECT_EQ(m_Device->DeleteStateBlock(handle), D3D_OK);
    EXPECT_EQ(m_Device->ApplyStateBlock(handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->EndStateBlock(&handle), D3DERR_INVALIDCALL); // not recording
}

TEST_F(NullDevice, LostDeviceResetsOnlyWithoutDefaultPoolResources)
{
    // Recorded before the device is lost, so that the test can see whether the handle outlives the
    // Reset.
    uint32_t handle = 0;
    m_Device->BeginStateBlock();
    m_Device->SetRenderState(D3DRS_LIGHTING, 0);
    m_Device->EndStateBlock(&handle);
    // Set outside the block, as plain device state that a successful Reset has to put back to its
    // default.
    m_Device->SetRenderState(D3DRS_FOGENABLE, 1);

    IGfxTexture* target = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IGfxTexture* managed = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    // Asking for 0 levels gives the full chain: 16, 8, 4, 2 and 1 texels wide.
    EXPECT_EQ(managed->GetLevelCount(), 5u);

    m_Device->SimulateDeviceLost();
    EXPECT_EQ(m_Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    GfxPresentParameters pp;
    // Differs from the fixture's 64 x 32, so the viewport check at the end can tell the new size
    // from the old.
    pp.BackBufferWidth = 80;
    pp.BackBufferHeight = 40;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // A lost device refuses Reset, whatever is still alive; it first has to become restorable.
    EXPECT_EQ(m_Device->Reset(pp), D3DERR_DEVICELOST);
    m_Device->SimulateDeviceRestorable();
    EXPECT_EQ(m_Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_Device->Reset(pp), D3DERR_INVALIDCALL); // the render target is still alive
    // The one change between the refused Reset and the accepted one. The managed texture stays
    // alive through both, so it is the default pool that blocks a Reset.
    target->Release();
    ASSERT_EQ(m_Device->Reset(pp), D3D_OK);
    EXPECT_EQ(m_Device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), 0u);            // back to defaults
    EXPECT_EQ(m_Device->ApplyStateBlock(handle), D3DERR_INVALIDCALL); // blocks are gone
    GfxViewport vp;
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 80u);
    // Managed textures survive.
    GfxLockedRect locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    managed->Release();
}

TEST_F(NullDevice, TextureLevelsLockWithTheirPitch)
{
    IGfxTexture* t = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(8, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 4u); // 8x4, 4x2, 2x1, 1x1
    GfxSurfaceDesc desc;
    t->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    // Level 2 is 2 x 1 texels of two bytes each, so 4 bytes.
    EXPECT_EQ(desc.Size, 4u);
    GfxLockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The pitch is in bytes, not texels: 8 texels of 16 bits.
    EXPECT_EQ(locked.Pitch, 16);
    GfxLockedRect again;
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    // Right edge 9 is past the width of 8, while bottom 4 is allowed because that edge is
    // exclusive. The level was unlocked above, so the rectangle is the reason for the refusal.
    const GfxRect outside{6, 2, 9, 4};
    EXPECT_EQ(t->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    // The four levels are numbered 0 to 3, so 4 is the first that does not exist.
    EXPECT_EQ(t->LockRect(4, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();

    IGfxTexture* refused = nullptr;
    EXPECT_EQ(m_Device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused), D3DERR_INVALIDCALL);
    // A render target has to live in the default pool; the size and format here are ones accepted
    // elsewhere.
    EXPECT_EQ(m_Device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused),
              D3DERR_INVALIDCALL);
    // Neither refused call may leave a pointer behind that a caller could take for a texture.
    EXPECT_EQ(refused, nullptr);
}

TEST(GfxFormats, TexelConversionsRoundTrip)
{
    // Expected values differ from the input where the format loses bits. X8R8G8B8 has no alpha and
    // reads back opaque; the single alpha bit of A1R5G5B5 turns on at 0x80 and stays off at 0x7F.
    // A 4-bit channel widens by repeating itself, so 0x88 is stored as 8 and returns as 0x88.
    const struct {
        GfxFormat format;
        uint32_t argb;
        uint32_t expected;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4020u, 0x80FF4020u},
        {D3DFMT_X8R8G8B8, 0x00123456u, 0xFF123456u},
        {D3DFMT_R5G6B5, 0xFFFF0000u, 0xFFFF0000u},
        {D3DFMT_R5G6B5, 0xFF00FF00u, 0xFF00FF00u},
        {D3DFMT_A1R5G5B5, 0x80FFFFFFu, 0xFFFFFFFFu},
        {D3DFMT_A1R5G5B5, 0x7F0000FFu, 0x000000FFu},
        {D3DFMT_A4R4G4B4, 0xFF0000FFu, 0xFF0000FFu},
        {D3DFMT_A4R4G4B4, 0x88888888u, 0x88888888u},
        {D3DFMT_L8, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " colour " << std::hex << c.argb);
        // Four bytes hold the widest format in the table; for the narrower ones the rest stays
        // zero.
        uint8_t texel[4] = {};
        GfxArgbToTexel(c.format, c.argb, texel);
        EXPECT_EQ(GfxTexelToArgb(c.format, texel), c.expected) << "format " << c.format << std::hex << " " << c.argb;
    }
    uint8_t raw[2];
    GfxArgbToTexel(D3DFMT_A4R4G4B4, 0xFF102030u, raw);
    // A round trip would not notice swapped channels, so the stored bits are checked too. Each
    // channel keeps its high four bits, FF 10 20 30 becoming F 1 2 3, and the low byte comes
    // first: 0x23, then 0xF1.
    EXPECT_EQ(raw[0] | (raw[1] << 8), 0xF123);
}

TEST(GfxFormats, CompressedBlocksDecode)
{
    // DXT1 block: colour 0 pure red, colour 1 pure blue; texel 0 index 0, texel 1 index 1,
    // texel 2 index 2 (2/3 red + 1/3 blue), the rest index 3.
    const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xFF, 0xFF, 0xFF};
    uint32_t out[16];
    ASSERT_TRUE(GfxDecodeLevel(D3DFMT_DXT1, dxt1, 8, 4, 4, out));
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    // Two thirds of 255 is 170, or 0xAA, for red, and one third is 85, or 0x55, for blue.
    EXPECT_EQ(out[2], 0xFFAA0055u);
    // DXT3: explicit 4-bit alpha in front of the colour block.
    uint8_t dxt3[16] = {0xF0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(dxt1, dxt1 + 8, dxt3 + 8);
    ASSERT_TRUE(GfxDecodeLevel(D3DFMT_DXT3, dxt3, 16, 4, 4, out));
    // The low half of a byte belongs to the earlier texel: 0xF0 gives texel 0 alpha 0 and texel 1
    // alpha F, widened to 0xFF. Texel 2 reads the zero byte after it.
    EXPECT_EQ(out[0] >> 24, 0x00u);
    EXPECT_EQ(out[1] >> 24, 0xFFu);
    EXPECT_EQ(out[2] >> 24, 0x00u);
    // Sizes count whole 4 x 4 blocks: 8 x 8 texels are four DXT3 blocks of 16 bytes, and a 2 x 2
    // level still takes one full DXT1 block of 8.
    EXPECT_EQ(GfxLevelSize(D3DFMT_DXT3, 8, 8), 64u);
    EXPECT_EQ(GfxLevelSize(D3DFMT_DXT1, 2, 2), 8u);
}

TEST(GfxFormats, FvfLayouts)
{
    const struct {
        uint32_t fvf;
        uint32_t stride;
        // Byte offsets within a vertex, with -1 for an element the format does not have. In the
        // XYZB2 row the normal starts at 20, after 12 bytes of position and two 4-byte weights; in
        // the TEX2 row the second coordinate set has three floats, so the stride is 12 + 8 + 12.
        int normal, diffuse, specular, tex0;
    } cases[] = {
        {0x112, 32, 12, -1, -1, 24},
        {0x1C2, 28, -1, 12, 16, 20},
        {0x1C4, 32, -1, 16, 20, 24},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 12 + 8 + 12, -1, -1, -1, 12},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL, 12 + 8 + 12, 20, -1, -1, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "FVF " << std::hex << c.fvf);
        GfxVertexLayout l;
        ASSERT_TRUE(GfxDescribeFvf(c.fvf, l)) << std::hex << c.fvf;
        EXPECT_EQ(l.stride, c.stride) << std::hex << c.fvf;
        EXPECT_EQ(l.normal, c.normal);
        EXPECT_EQ(l.diffuse, c.diffuse);
        EXPECT_EQ(l.specular, c.specular);
        EXPECT_EQ(l.tex[0], c.tex0);
    }
    GfxVertexLayout l;
    EXPECT_FALSE(GfxDescribeFvf(D3DFVF_DIFFUSE, l)); // no position
    // Strips and fans need two vertices more than they have triangles. A line strip would need one
    // more than its lines, but zero primitives need no vertices at all.
    EXPECT_EQ(GfxVerticesForPrimitives(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(GfxVerticesForPrimitives(D3DPT_TRIANGLEFAN, 38), 40u);
    EXPECT_EQ(GfxVerticesForPrimitives(D3DPT_LINESTRIP, 0), 0u);
}

TEST_F(NullDevice, DrawsRefuseVerticesOutsideTheirBuffers)
{
    // Packed positions of three floats, which is why 12 is the correct stride and 8 is too short
    // for D3DFVF_XYZ.
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m_Device->SetVertexShader(D3DFVF_XYZ);
    const uint16_t good[3] = {0, 1, 2};
    // The calls declare three vertices, so index 3 is the first outside them. Refusing it means
    // reading the indices before the draw, not just checking their number.
    const uint16_t bad[3] = {0, 1, 3};
    EXPECT_EQ(m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, good, D3DFMT_INDEX16, v, 12), D3D_OK);
    EXPECT_EQ(m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, v, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL); // stride below the format

    IGfxVertexBuffer* vb = nullptr;
    // Room for exactly three vertices of 12 bytes. Starting at vertex 1, a triangle would need
    // vertices 1 to 3, and 3 is not there.
    ASSERT_EQ(m_Device->CreateVertexBuffer(36, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3D_OK);
    m_Device->SetStreamSource(0, vb, 12);
    EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL); // one vertex past the end
    IGfxIndexBuffer* ib = nullptr;
    // Six bytes, the three 16-bit indices of one triangle.
    ASSERT_EQ(m_Device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, bad, 6);
    ib->Unlock();
    m_Device->SetIndices(ib, 0);
    // The same bad index as above, this time found in a buffer's contents.
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 1, 1), D3DERR_INVALIDCALL); // past the indices
    // The user-memory form unbinds the stream.
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12);
    // This very call was accepted above while vb was bound to stream 0.
    EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    vb->Release();
    ib->Release();
}

// The frame benchmark's counts: what reached the back end, triangles of lists, strips and fans
// only; refused calls count nothing.
TEST_F(NullDevice, DrawnCallsAndTrianglesAreCounted)
{
    // Six vertices are enough for each accepted draw below: the list, the strip and the lines use
    // all six, and the fan uses five.
    const float v[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    const uint16_t bad[3] = {0, 1, 9};
    m_Device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(m_Device->GetDrawCalls(), 0u);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, 12);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, v, 12);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, v, 12);
    m_Device->DrawPrimitiveUP(D3DPT_LINELIST, 3, v, 12);
    m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 1, bad, D3DFMT_INDEX16, v, 12);
    // Four of the five calls count, as index 9 makes the last one fail. Their triangles are 2 + 4
    // + 3 = 9; the line list adds a call but no triangles.
    EXPECT_EQ(m_Device->GetDrawCalls(), 4u);
    EXPECT_EQ(m_Device->GetTrianglesDrawn(), 9u);
}

TEST_F(NullDevice, VertexShadersAreRecordedWithTheirDeclaration)
{
    // The elements follow each other in the stream: 12 bytes of position, 4 of colour and 8 of
    // texture coordinates make the stride of 24. The register numbers may have gaps and do not
    // affect the offsets.
    const uint32_t declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                    D3DVSD_REG(4, D3DVSDT_FLOAT2), D3DVSD_END()};
    uint32_t handle = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(declaration, "vs.1.1\nmov oPos, v0\n", 0, &handle), D3D_OK);
    // SetVertexShader takes both vertex format codes and shader handles, so a handle must be
    // recognisable as one.
    EXPECT_TRUE(GfxIsShaderHandle(handle));
    const auto* record = m_Device->FindVertexShader(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stride, 24u);
    // The inputs are looked up by register number, and first is the byte offset: register 4
    // follows 12 + 4 bytes.
    EXPECT_EQ(record->inputs.at(4).first, 16u);
    EXPECT_EQ(record->code, "vs.1.1\nmov oPos, v0\n");
    EXPECT_EQ(m_Device->SetVertexShader(handle), D3D_OK);
    const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(m_Device->SetVertexShaderConstant(4, c, 2), D3D_OK);
    float back[8] = {};
    m_Device->GetVertexShaderConstant(4, back, 2);
    // The last float of the second register, so both registers must have been written and read
    // back.
    EXPECT_EQ(back[7], 8.0f);
    // Starting at register 95, the second of the two would be register 96, past the end of the
    // constants.
    EXPECT_EQ(m_Device->SetVertexShaderConstant(95, c, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->DeleteVertexShader(handle), D3D_OK);
    // The shader was the current one when it was deleted; the handle must not be accepted again.
    EXPECT_EQ(m_Device->SetVertexShader(handle), D3DERR_INVALIDCALL);
    // A declaration that reads from a stream other than 0 is refused.
    const uint32_t twoStreams[] = {D3DVSD_STREAM(1), D3DVSD_END()};
    EXPECT_EQ(m_Device->CreateVertexShader(twoStreams, "", 0, &handle), D3DERR_INVALIDCALL);
}

TEST_F(NullDevice, AClearedRectangleStopsAtTheTargetsEdgesAndAnEmptyOneFillsNothing)
{
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    // This first read is for w and h, which the table of cases is built from; the pixels
    // themselves are read again for each case.
    ASSERT_TRUE(m_Device->ReadBackBuffer(pixels, w, h));
    // Counts after clipping: the first rectangle keeps the last 3 columns and 2 rows, and the
    // second keeps columns 0 and 1 of row 0. Equal edges enclose nothing, and a rectangle with its
    // edges reversed is empty too, not turned round.
    struct Case {
        GfxRect rect;
        uint32_t filled; // texels the clear reaches
    } cases[] = {
        {{int32_t(w) - 3, int32_t(h) - 2, int32_t(w) + 50, int32_t(h) + 50}, 3 * 2},
        {{-5, -5, 2, 1}, 2 * 1},
        {{10, 10, 10, 20}, 0},
        {{10, 10, 5, 5}, 0},
        {{0, 0, int32_t(w), 1}, w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        // A count of 0 clears the whole target, which wipes the green of the case before. An empty
        // rectangle below must not be treated like this and fill everything.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        m_Device->Clear(1, &c.rect, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        ASSERT_TRUE(m_Device->ReadBackBuffer(pixels, w, h));
        uint32_t filled = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Compared as signed numbers; as an unsigned value, a left edge of -5 would lie
                // beyond every pixel.
                const bool inside = int32_t(x) >= c.rect.left && int32_t(x) < c.rect.right && int32_t(y) >= c.rect.top &&
                                    int32_t(y) < c.rect.bottom;
                EXPECT_EQ(pixels[y * w + x], inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
                filled += inside ? 1 : 0;
            }
        // The loop works out inside from the rectangle alone, so this checks the figures in the
        // table against it.
        EXPECT_EQ(filled, c.filled);
    }
}

TEST_F(NullDevice, ClearFillsTheTargetAndCopyRectsReadsIt)
{
    // Left and top are inclusive, right and bottom exclusive: the last pixel filled is (15, 11),
    // and (15, 12) keeps the background.
    const GfxRect rect{8, 4, 16, 12};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    m_Device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(m_Device->ReadBackBuffer(pixels, w, h));
    EXPECT_EQ(pixels[0], 0xFF102030u);
    EXPECT_EQ(pixels[4 * w + 8], 0xFFFF0000u);
    EXPECT_EQ(pixels[11 * w + 15], 0xFFFF0000u);
    EXPECT_EQ(pixels[12 * w + 15], 0xFF102030u);
    // Exactly the rectangle's 8 x 8 pixels, nothing before or after its rows.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;
            ASSERT_EQ(pixels[y * w + x], inside ? 0xFFFF0000u : 0xFF102030u) << x << ", " << y;
        }

    IGfxSurface* back = nullptr;
    IGfxSurface* copy = nullptr;
    m_Device->GetBackBuffer(0, &back);
    ASSERT_EQ(m_Device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &copy), D3D_OK);
    // Starts two pixels left of and above the filled rectangle, so the copy shows background at
    // (0, 0) and the first red pixel at (2, 2).
    const GfxRect source{6, 2, 10, 6};
    const GfxPoint at{0, 0};
    ASSERT_EQ(m_Device->CopyRects(back, &source, 1, copy, &at), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint32_t*>(locked.pBits);
    // The top byte of an X8R8G8B8 pixel carries no meaning, so it is set before comparing.
    EXPECT_EQ(row[0] | 0xFF000000u, 0xFF102030u);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[2 * 4 + 2] | 0xFF000000u, 0xFFFF0000u);
    copy->UnlockRect();
    // The back buffer could supply 8 x 8 pixels, but the 4 x 4 destination cannot hold them.
    const GfxRect tooBig{0, 0, 8, 8};
    EXPECT_EQ(m_Device->CopyRects(back, &tooBig, 1, copy, &at), D3DERR_INVALIDCALL);
    copy->Release();
    back->Release();

    // The front buffer is what the last Present showed, at the top left of a larger surface.
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Changes the back buffer after it was shown. The front buffer must still have the earlier
    // picture, so black at its first pixel would mean that the wrong buffer was read.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    IGfxSurface* desktop = nullptr;
    ASSERT_EQ(m_Device->CreateImageSurface(100, 50, D3DFMT_A8R8G8B8, &desktop), D3D_OK);
    ASSERT_EQ(m_Device->GetFrontBuffer(desktop), D3D_OK);
    ASSERT_EQ(desktop->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* front = static_cast<const uint32_t*>(locked.pBits);
    EXPECT_EQ(front[0], 0xFF102030u);
    EXPECT_EQ(front[5 * 100 + 10], 0xFFFF0000u);
    // Pixel (80, 40) is outside the 64 x 32 picture, so it keeps the zero that the new surface
    // started with.
    EXPECT_EQ(front[40 * 100 + 80], 0u);
    desktop->UnlockRect();
    desktop->Release();
    IGfxSurface* small = nullptr;
    // High enough for the 32 rows but only half as wide as the 64 columns, so the front buffer
    // does not fit.
    ASSERT_EQ(m_Device->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &small), D3D_OK);
    EXPECT_EQ(m_Device->GetFrontBuffer(small), D3DERR_INVALIDCALL);
    small->Release();
}

} // namespace
