// A run that looks only at some frames leaves the back buffer's draws and clears out of the
// others; what goes into an off-screen target is still drawn, since a later frame may show it.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/RecordingGfxSystem.h"

namespace {

// The counters sit in the protected hooks, behind the public calls, so a Clear or draw that the
// device leaves out adds nothing even though its caller gets D3D_OK.
class CountingDevice final : public CRecordingDeviceBase {
public:
    using CRecordingDeviceBase::CRecordingDeviceBase;
    int draws = 0;
    int clears = 0;

protected:
    void OnDraw(const GfxDrawCall&) override { ++draws; }
    void OnClear(uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) override { ++clears; }
};

// Must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats of position, then a 32-bit colour, 20
// bytes in all, which is the stride passed to the draw.
struct SkipTestVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

}  // namespace

TEST(BackBufferDrawsSkipped, OnlyTheBackBuffersDrawsAndClearsAreLeftOutWhileOn)
{
    GfxPresentParameters params;
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 16;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    auto* device = new CountingDevice(params, NullGfxConfig::DefaultCaps(), D3DCREATE_HARDWARE_VERTEXPROCESSING);
    IGfxSurface* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&back), D3D_OK);
    IGfxTexture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IGfxSurface* offScreen = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &offScreen), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    const SkipTestVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu}, {8, 0, 0.5f, 1, 0xFFFFFFFFu}, {0, 8, 0.5f, 1, 0xFFFFFFFFu}};

    struct Row {
        const char* what;
        bool skipped;
        bool offScreenTarget;
        int draws, clears;
    };
    // One of the four combinations gives zero counts. The other three rule out a flag that drops
    // everything and a back buffer that never gets its draws.
    const Row rows[] = {
        {"back buffer, drawn", false, false, 1, 1},
        {"back buffer, skipped", true, false, 0, 0},
        {"off-screen target, skipped", true, true, 1, 1},
        {"off-screen target, drawn", false, true, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(device->SetRenderTarget(row.offScreenTarget ? offScreen : back, nullptr), D3D_OK);
        device->SetBackBufferDrawsSkipped(row.skipped);
        // The counts are per row: one Clear and one draw follow, so 1 is the highest either can
        // reach.
        device->draws = device->clears = 0;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(SkipTestVertex)), D3D_OK);
        EXPECT_EQ(device->draws, row.draws);
        EXPECT_EQ(device->clears, row.clears);
    }
    // Binding the back buffer again takes the off-screen surface off the device before the test
    // lets go of it.
    device->SetRenderTarget(back, nullptr);
    offScreen->Release();
    target->Release();
    back->Release();
    device->Release();
}
