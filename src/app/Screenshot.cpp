#include "app/Screenshot.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/BmpImage.h"

bool SaveShownFrame(CRenderDevice& device, const std::string& path)
{
    IGfxDevice* d = device.GetD3DDevice();
    const int width = device.GetWidth(), height = device.GetHeight();
    if (!d || width <= 0 || height <= 0)
        return false;
    IGfxSurface* surface = nullptr;
    if (GfxFailed(d->CreateImageSurface(uint32_t(width), uint32_t(height), D3DFMT_A8R8G8B8, &surface)) || !surface)
        return false;
    bool ok = false;
    GfxLockedRect locked;
    if (!GfxFailed(d->GetFrontBuffer(surface)) && !GfxFailed(surface->LockRect(&locked, nullptr, 0))) {
        CBmpImage image;
        ok = image.CopyFromPixels(static_cast<const uint8_t*>(locked.pBits), width, height, size_t(locked.Pitch)) &&
             image.Save(path);
        surface->UnlockRect();
    }
    surface->Release();
    if (!ok)
        Logger().Error("Bildschirmfoto %s konnte nicht geschrieben werden\n", path.c_str());
    return ok;
}
