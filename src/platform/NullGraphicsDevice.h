#pragma once
// The null graphics back end: the complete device state model with CPU storage and a call
// log, and no pictures beyond clears. Headless tests and tools use it; its configuration lets
// a test play an adapter that refuses formats, vertex processing modes or gamma.
#include <set>

#include "platform/GfxDeviceBase.h"

struct NullGfxConfig {
    GfxDisplayMode displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    bool failDisplayMode = false;
    bool refuseMixedVertexProcessing = false;
    bool refuseAllDevices = false;
    std::set<GfxFormat> refusedFormats; // CheckDeviceFormat says no
    GfxCaps caps = DefaultCaps();
    bool trace = true;

    static GfxCaps DefaultCaps()
    {
        GfxCaps caps;
        caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
        caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
        return caps;
    }
};

class CNullGfxDevice final : public CGfxDeviceBase {
public:
    CNullGfxDevice(const GfxPresentParameters& params, const GfxCaps& caps, uint32_t behaviourFlags, bool trace);

protected:
    void OnDraw(const GfxDrawCall&) override {}
    void OnClear(uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) override {}
    GfxResult OnPresent() override;
    bool OnReset(const GfxPresentParameters&) override { return true; }
    bool ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb) override;
    bool ReadFrontPixels(std::vector<uint32_t>& argb) override;

private:
    // The back buffer's bytes at the last Present, decoded only when someone reads them: a game
    // on this device presents every pass and almost never looks.
    std::vector<uint8_t> m_Front;
    GfxFormat m_FrontFormat = D3DFMT_UNKNOWN;
    uint32_t m_FrontPitch = 0, m_FrontWidth = 0, m_FrontHeight = 0;
    bool m_Presented = false;
};

class CNullGfxSystem final : public IGfxSystem {
public:
    explicit CNullGfxSystem(NullGfxConfig config = NullGfxConfig{}) : m_Config(std::move(config)) {}

    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override;
    GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, GfxFormat adapterFormat, uint32_t usage,
                                uint32_t resourceType, GfxFormat checkFormat) override;
    GfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps* caps) override;
    GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, CPlatformWindow* focusWindow,
                           uint32_t behaviourFlags, GfxPresentParameters* params, IGfxDevice** device) override;

    NullGfxConfig& Config() { return m_Config; }
    // Behaviour flags of every CreateDevice attempt, in order.
    const std::vector<uint32_t>& CreateAttempts() const { return m_Attempts; }
    // Formats probed through CheckDeviceFormat, in order.
    const std::vector<GfxFormat>& FormatProbes() const { return m_Probes; }

private:
    NullGfxConfig m_Config;
    std::vector<uint32_t> m_Attempts;
    std::vector<GfxFormat> m_Probes;
};
