#pragma once

#include "platform/GfxDeviceBase.h"
#include "platform/NullGraphicsDevice.h"

// A device with nothing behind it: a test's device derives from it and keeps what it needs of
// the draws (OnDraw).
class CRecordingDeviceBase : public CGfxDeviceBase {
public:
    using CGfxDeviceBase::CGfxDeviceBase;

protected:
    void OnClear(uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) override {}
    GfxResult OnPresent() override { return D3D_OK; }
    bool OnReset(const GfxPresentParameters&) override { return true; }
    bool ReadTargetPixels(CGfxSurface*, std::vector<uint32_t>&) override { return false; }
    bool ReadFrontPixels(std::vector<uint32_t>&) override { return false; }
};

// A null graphics system whose devices are a test's own kind (typically a device that keeps
// what it was asked to draw); the adapter answers are the null system's.
template <class Device>
class CRecordingGfxSystem final : public IGfxSystem {
public:
    explicit CRecordingGfxSystem(const NullGfxConfig& config = NullGfxConfig{}) : m_Null(config) {}
    GfxResult GetAdapterDisplayMode(uint32_t a, GfxDisplayMode* m) override { return m_Null.GetAdapterDisplayMode(a, m); }
    GfxResult CheckDeviceFormat(uint32_t a, uint32_t t, GfxFormat af, uint32_t u, uint32_t r, GfxFormat f) override
    {
        return m_Null.CheckDeviceFormat(a, t, af, u, r, f);
    }
    GfxResult GetDeviceCaps(uint32_t a, uint32_t t, GfxCaps* c) override { return m_Null.GetDeviceCaps(a, t, c); }
    GfxResult CreateDevice(uint32_t, uint32_t, CPlatformWindow*, uint32_t flags, GfxPresentParameters* params,
                           IGfxDevice** device) override
    {
        auto* d = new Device(*params, NullGfxConfig::DefaultCaps(), flags);
        last = d;
        *device = d;
        return D3D_OK;
    }
    // The device made last; owned by whoever holds the device interface.
    Device* last = nullptr;

private:
    CNullGfxSystem m_Null;
};
