/*
 * Implements a graphics device that keeps surfaces as bytes in memory, and the adapter that
 * creates it and can be configured to refuse requests. Presenting copies the back buffer with its
 * layout, and the pixels are decoded to ARGB only when they are read. The adapter records format
 * probes and device attempts before judging them, so refused ones appear in the lists too.
 */
#include "platform/NullGraphicsDevice.h"

CNullGfxDevice::CNullGfxDevice(const GfxPresentParameters& params, const GfxCaps& caps, uint32_t behaviourFlags,
                               bool trace)
    : CGfxDeviceBase(params, caps, behaviourFlags)
{
    SetTracing(trace);
}

GfxResult CNullGfxDevice::OnPresent()
{
    // Without stored bytes there is nothing to copy; the call succeeds and an earlier front
    // picture stays.
    if (!m_BackBuffer || m_BackBuffer->m_Data.empty())
        return D3D_OK;
    m_Front = m_BackBuffer->m_Data;
    // The layout is kept with the bytes, so the copy can still be decoded after the back buffer
    // changes size or format.
    m_FrontFormat = m_BackBuffer->m_Desc.Format;
    m_FrontPitch = m_BackBuffer->m_Pitch;
    m_FrontWidth = m_BackBuffer->m_Desc.Width;
    m_FrontHeight = m_BackBuffer->m_Desc.Height;
    m_Presented = true;
    return D3D_OK;
}

bool CNullGfxDevice::ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb)
{
    if (!surface || surface->m_Data.empty()) return false;
    argb.assign(size_t(surface->m_Desc.Width) * surface->m_Desc.Height, 0);
    return GfxDecodeLevel(surface->m_Desc.Format, surface->m_Data.data(), surface->m_Pitch, surface->m_Desc.Width,
                          surface->m_Desc.Height, argb.data());
}

bool CNullGfxDevice::ReadFrontPixels(std::vector<uint32_t>& argb)
{
    if (!m_Presented) {
        // Before the first present the front reads as opaque black in the size of the back buffer.
        argb.assign(size_t(m_Params.BackBufferWidth) * m_Params.BackBufferHeight, 0xFF000000u);
        return true;
    }
    argb.assign(size_t(m_FrontWidth) * m_FrontHeight, 0);
    return GfxDecodeLevel(m_FrontFormat, m_Front.data(), m_FrontPitch, m_FrontWidth, m_FrontHeight, argb.data());
}

GfxResult CNullGfxSystem::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    if (!mode || adapter != 0 || m_Config.failDisplayMode) return D3DERR_NOTAVAILABLE;
    *mode = m_Config.displayMode;
    return D3D_OK;
}

GfxResult CNullGfxSystem::CheckDeviceFormat(uint32_t adapter, uint32_t, GfxFormat, uint32_t usage, uint32_t,
                                            GfxFormat checkFormat)
{
    m_Probes.push_back(checkFormat);
    if (adapter != 0 || m_Config.refusedFormats.count(checkFormat)) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && !GfxIsDepthFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
    // A format without a known bit count is refused even when the configuration does not list it.
    return GfxFormatBits(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GfxResult CNullGfxSystem::GetDeviceCaps(uint32_t adapter, uint32_t, GfxCaps* caps)
{
    if (!caps || adapter != 0) return D3DERR_INVALIDCALL;
    *caps = m_Config.caps;
    return D3D_OK;
}

GfxResult CNullGfxSystem::CreateDevice(uint32_t adapter, uint32_t, CPlatformWindow*, uint32_t behaviourFlags,
                                       GfxPresentParameters* params, IGfxDevice** device)
{
    m_Attempts.push_back(behaviourFlags);
    if (!device || !params || adapter != 0) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (m_Config.refuseAllDevices) return D3DERR_NOTAVAILABLE;
    if (m_Config.refuseMixedVertexProcessing && (behaviourFlags & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_NOTAVAILABLE;
    // One zero side is enough to replace both: 0 x 600 becomes 1024 x 768 with the default mode.
    // The caller sees the size chosen, because it is written into its own parameters.
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) {
        params->BackBufferWidth = m_Config.displayMode.Width;
        params->BackBufferHeight = m_Config.displayMode.Height;
    }
    if (params->EnableAutoDepthStencil && !GfxIsDepthFormat(params->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    *device = new CNullGfxDevice(*params, m_Config.caps, behaviourFlags, m_Config.trace);
    return D3D_OK;
}
