#include "gui/GuiDraw.h"

#include "engine/device/RenderDevice.h"

namespace {
std::function<void(const GuiQuad&, uint32_t, const std::string&)>& GuiQuadObserverSlot()
{
    static std::function<void(const GuiQuad&, uint32_t, const std::string&)> observer;
    return observer;
}
}  // namespace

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
    return device && device->ApplyStateBlock(name);
}

void GuiDrawQuad(const GuiQuad& q, uint32_t colour, IGfxTexture* texture)
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return;
    if (GuiQuadObserverSlot())
        GuiQuadObserverSlot()(q, colour, device->GetCurrentStateBlock());
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, texture);
    const ScreenVertex strip[4] = {
        {q.left, q.top, 0.0f, 1.0f, colour, 0, q.u0, q.v0},
        {q.left, q.bottom, 0.0f, 1.0f, colour, 0, q.u0, q.v1},
        {q.right, q.top, 0.0f, 1.0f, colour, 0, q.u1, q.v0},
        {q.right, q.bottom, 0.0f, 1.0f, colour, 0, q.u1, q.v1},
    };
    device->DrawScreenTriangleStrip(strip, 4);
}

void GuiSetLinearFilter()
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return;
    if (IGfxDevice* d = device->GetD3DDevice()) {
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}
