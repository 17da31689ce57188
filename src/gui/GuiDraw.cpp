/*
 * Draws GUI quads at once or, while a CGuiQuadRun is open, collects them in a batch. One static
 * OpenRun holds the nesting depth, the batch and the device it was built for, and all callers
 * share it. Whatever changes device state here flushes the batch first, so that quads already
 * collected are drawn under the state they were issued with.
 */
#include "gui/GuiDraw.h"

#include <memory>

#include "engine/device/RenderDevice.h"
#include "engine/device/ScreenQuadBatch.h"

namespace {
std::function<void(const GuiQuad&, uint32_t, const std::string&)>& GuiQuadObserverSlot()
{
    static std::function<void(const GuiQuad&, uint32_t, const std::string&)> observer;
    return observer;
}

struct OpenRun {
    int depth = 0;
    CRenderDevice* device = nullptr;
    std::unique_ptr<CScreenQuadBatch> batch;
};

OpenRun& Run()
{
    static OpenRun run;
    return run;
}
}  // namespace

CGuiQuadRun::CGuiQuadRun()
{
    ++Run().depth;
}

CGuiQuadRun::~CGuiQuadRun()
{
    // Runs nest: an inner one only lowers the depth, and the outermost flushes and then lets go of
    // the batch and its device.
    if (--Run().depth == 0) {
        GuiFlushQuads();
        Run().batch.reset();
        Run().device = nullptr;
    }
}

void GuiFlushQuads()
{
    if (Run().batch)
        Run().batch->Flush();
}

void SetGuiQuadObserver(std::function<void(const GuiQuad&, uint32_t, const std::string&)> observer)
{
    GuiQuadObserverSlot() = std::move(observer);
}

CRenderDevice* GuiDevice()
{
    return g_pRenderDevice;
}

bool GuiApplyStateBlock(const char* name)
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return false;
    // The block already on changes nothing: the run goes on.
    if (device->GetCurrentStateBlock() != name)
        GuiFlushQuads();
    return device->ApplyStateBlock(name);
}

void GuiDrawQuad(const GuiQuad& q, uint32_t colour, IGfxTexture* texture)
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return;
    // The observer is told of each quad as it is issued, before batching, so it sees call order
    // even inside a run.
    if (GuiQuadObserverSlot())
        GuiQuadObserverSlot()(q, colour, device->GetCurrentStateBlock());
    const ScreenVertex strip[4] = {
        {q.left, q.top, 0.0f, 1.0f, colour, 0, q.u0, q.v0},
        {q.left, q.bottom, 0.0f, 1.0f, colour, 0, q.u0, q.v1},
        {q.right, q.top, 0.0f, 1.0f, colour, 0, q.u1, q.v0},
        {q.right, q.bottom, 0.0f, 1.0f, colour, 0, q.u1, q.v1},
    };
    OpenRun& run = Run();
    if (run.depth > 0) {
        // True for the first quad of a run and when the device has changed; a batch is tied to one
        // device.
        if (run.device != device) {
            GuiFlushQuads();
            run.batch = std::make_unique<CScreenQuadBatch>(*device);
            run.device = device;
        }
        // The hash of the state block name goes along with the texture, so that quads under
        // different blocks can be told apart.
        run.batch->Add(strip, texture, std::hash<std::string>()(device->GetCurrentStateBlock()));
        return;
    }
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, texture);
    device->DrawScreenTriangleStrip(strip, 4);
}

void GuiSetLinearFilter()
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return;
    GuiFlushQuads();
    if (IGfxDevice* d = device->GetD3DDevice()) {
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}
