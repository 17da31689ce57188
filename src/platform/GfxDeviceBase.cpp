#include "platform/GfxDeviceBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- Surfaces -----------------------------------------------------------------------------

uint32_t CGfxSurface::AddRef()
{
    if (m_Kind == TEXTURE_LEVEL) return m_Texture->AddRef();
    return ++m_Refs;
}

uint32_t CGfxSurface::Release()
{
    if (m_Kind == TEXTURE_LEVEL) return m_Texture->Release();
    const uint32_t left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

CGfxSurface::~CGfxSurface()
{
    if (m_Device && m_Kind != TEXTURE_LEVEL) m_Device->ForgetSurface(this);
}

GfxResult CGfxSurface::GetDesc(GfxSurfaceDesc* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return D3D_OK;
}

GfxResult CGfxSurface::LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t)
{
    if (!locked || m_Locked || m_Data.empty()) return D3DERR_INVALIDCALL;
    if (m_Kind == DEPTH || m_Kind == BACK_BUFFER || (m_Desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    uint32_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            uint32_t(rect->right) > m_Desc.Width || uint32_t(rect->bottom) > m_Desc.Height)
            return D3DERR_INVALIDCALL;
        if (GfxIsCompressed(m_Desc.Format)) {
            if ((rect->left | rect->top) & 3) return D3DERR_INVALIDCALL;
            offset = uint32_t(rect->top / 4) * m_Pitch + uint32_t(rect->left / 4) * (m_Desc.Format == D3DFMT_DXT1 ? 8 : 16);
        } else {
            offset = uint32_t(rect->top) * m_Pitch + uint32_t(rect->left) * uint32_t(GfxFormatBits(m_Desc.Format) / 8);
        }
    }
    m_Locked = true;
    locked->Pitch = int32_t(m_Pitch);
    locked->pBits = m_Data.data() + offset;
    return D3D_OK;
}

GfxResult CGfxSurface::UnlockRect()
{
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    ++m_Version;
    return D3D_OK;
}

// ---- Textures -----------------------------------------------------------------------------

uint32_t CGfxTexture::AddRef() { return ++m_Refs; }

uint32_t CGfxTexture::Release()
{
    const uint32_t left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

CGfxTexture::~CGfxTexture()
{
    if (m_Device) m_Device->ForgetTexture(this);
    for (CGfxSurface* level : m_Levels) {
        level->m_Device = nullptr;
        delete level;
    }
}

uint64_t CGfxTexture::NextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

uint32_t CGfxTexture::ContentVersion() const
{
    uint32_t sum = 0;
    for (const CGfxSurface* level : m_Levels) sum += level->m_Version;
    return sum;
}

GfxResult CGfxTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    return m_Levels[level]->GetDesc(desc);
}

GfxResult CGfxTexture::LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    return m_Levels[level]->LockRect(locked, rect, flags);
}

GfxResult CGfxTexture::UnlockRect(uint32_t level)
{
    if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    return m_Levels[level]->UnlockRect();
}

GfxResult CGfxTexture::GetSurfaceLevel(uint32_t level, IGfxSurface** surface)
{
    if (!surface || level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    AddRef();
    *surface = m_Levels[level];
    return D3D_OK;
}

// ---- Buffers ------------------------------------------------------------------------------

uint32_t CGfxBuffer::AddRef() { return ++m_Refs; }

uint32_t CGfxBuffer::Release()
{
    const uint32_t left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

CGfxBuffer::~CGfxBuffer()
{
    if (m_Device) m_Device->ForgetBuffer(this);
}

GfxResult CGfxBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags)
{
    if (!data || m_Locked || offset > m_Data.size()) return D3DERR_INVALIDCALL;
    if (size != 0 && size > m_Data.size() - offset) return D3DERR_INVALIDCALL;
    m_Locked = true;
    m_LockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    *data = m_Data.data() + offset;
    return D3D_OK;
}

GfxResult CGfxBuffer::Unlock()
{
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    if (!m_LockedReadOnly) ++m_Version;
    return D3D_OK;
}

GfxResult CGfxBuffer::GetDesc(GfxBufferDesc* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return D3D_OK;
}

// ---- Device -------------------------------------------------------------------------------

CGfxDeviceBase::CGfxDeviceBase(const GfxPresentParameters& params, const GfxCaps& caps, uint32_t behaviourFlags)
    : m_Params(params), m_Caps(caps), m_Behaviour(behaviourFlags)
{
    for (int i = 0; i < 256; ++i) {
        const uint16_t v = uint16_t(i * 257);
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = v;
    }
    CreateImplicitSurfaces();
    ResetStatesToDefaults();
}

CGfxDeviceBase::~CGfxDeviceBase()
{
    for (auto& [handle, block] : m_Blocks) ReleaseBlock(block);
    m_Blocks.clear();
    m_Recording.reset();
    for (auto*& texture : m_Textures)
        if (texture) texture->Release(), texture = nullptr;
    if (m_Stream) m_Stream->Release();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_Stream = m_IndexBuffer = nullptr;
    BindSurface(m_RenderTarget, nullptr);
    BindSurface(m_DepthTarget, nullptr);
    ReleaseImplicitSurfaces();
    // Resources the caller still holds outlive the device; they must not call back into it.
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    for (CGfxTexture* t : m_LiveTextures) t->m_Device = nullptr;
    for (CGfxSurface* s : m_LiveSurfaces) s->m_Device = nullptr;
    for (CGfxBuffer* b : m_LiveBuffers) b->m_Device = nullptr;
}

uint32_t CGfxDeviceBase::AddRef() { return ++m_Refs; }

uint32_t CGfxDeviceBase::Release()
{
    const uint32_t left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

void CGfxDeviceBase::Trace(const char* format, ...)
{
    if (!m_Tracing) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_Log.emplace_back(line);
}

void CGfxDeviceBase::CreateImplicitSurfaces()
{
    m_BackBuffer = new CGfxSurface;
    m_BackBuffer->m_Kind = CGfxSurface::BACK_BUFFER;
    m_BackBuffer->m_Desc.Format = m_Params.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : m_Params.BackBufferFormat;
    m_BackBuffer->m_Desc.Usage = D3DUSAGE_RENDERTARGET;
    m_BackBuffer->m_Desc.Width = m_Params.BackBufferWidth;
    m_BackBuffer->m_Desc.Height = m_Params.BackBufferHeight;
    m_BackBuffer->m_Pitch = GfxRowPitch(m_BackBuffer->m_Desc.Format, m_Params.BackBufferWidth);
    m_BackBuffer->m_Desc.Size = GfxLevelSize(m_BackBuffer->m_Desc.Format, m_Params.BackBufferWidth, m_Params.BackBufferHeight);
    m_BackBuffer->m_Data.assign(m_BackBuffer->m_Desc.Size, 0);
    if (m_Params.EnableAutoDepthStencil) {
        m_AutoDepth = new CGfxSurface;
        m_AutoDepth->m_Kind = CGfxSurface::DEPTH;
        m_AutoDepth->m_Desc.Format = m_Params.AutoDepthStencilFormat;
        m_AutoDepth->m_Desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_AutoDepth->m_Desc.Width = m_Params.BackBufferWidth;
        m_AutoDepth->m_Desc.Height = m_Params.BackBufferHeight;
    }
    BindSurface(m_RenderTarget, m_BackBuffer);
    BindSurface(m_DepthTarget, m_AutoDepth);
}

void CGfxDeviceBase::ReleaseImplicitSurfaces()
{
    for (CGfxSurface** s : {&m_BackBuffer, &m_AutoDepth}) {
        if (*s) {
            OnSurfaceDestroyed(*s);
            (*s)->Release();
            *s = nullptr;
        }
    }
}

void CGfxDeviceBase::BindSurface(CGfxSurface*& slot, CGfxSurface* surface)
{
    if (surface) surface->AddRef();
    if (slot) slot->Release();
    slot = surface;
}

void CGfxDeviceBase::ResetStatesToDefaults()
{
    std::fill(std::begin(m_RenderStates), std::end(m_RenderStates), 0u);
    uint32_t* rs = m_RenderStates;
    rs[D3DRS_ZENABLE] = m_Params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = GfxFloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = GfxFloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = GfxFloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = GfxFloatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = GfxFloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = GfxFloatBits(64.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 3;
    rs[D3DRS_NORMALORDER] = 1;
    for (uint32_t s = 0; s < GFX_STAGE_COUNT; ++s) {
        uint32_t* ts = m_StageStates[s];
        std::fill(ts, ts + GFX_STAGESTATE_COUNT, 0u);
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        if (m_Textures[s]) m_Textures[s]->Release(), m_Textures[s] = nullptr;
    }
    for (GfxMatrix& m : m_Transforms) m = GfxMatrix{};
    m_Viewport = GfxViewport{0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    m_Material = GfxMaterial{};
    m_Lights.clear();
    m_LightEnabled.clear();
    m_VertexShader = 0;
    m_Constants.assign(size_t(m_Caps.MaxVertexShaderConst) * 4, 0.0f);
    if (m_Stream) m_Stream->Release(), m_Stream = nullptr;
    if (m_IndexBuffer) m_IndexBuffer->Release(), m_IndexBuffer = nullptr;
    m_StreamStride = m_BaseVertex = 0;
}

// ---- Lost device and reset ------------------------------------------------------------------

void CGfxDeviceBase::SimulateDeviceLost(int testsUntilRestorable)
{
    Trace("* device lost");
    m_LostState = DEVICE_LOST;
    m_LostTestsLeft = testsUntilRestorable;
}

void CGfxDeviceBase::SimulateDeviceRestorable()
{
    Trace("* device restorable");
    if (m_LostState == DEVICE_LOST) m_LostState = DEVICE_NOTRESET;
}

GfxResult CGfxDeviceBase::TestCooperativeLevel()
{
    Trace("TestCooperativeLevel");
    if (m_LostState == DEVICE_LOST) {
        if (m_LostTestsLeft > 0 && --m_LostTestsLeft == 0) m_LostState = DEVICE_NOTRESET;
        return D3DERR_DEVICELOST;
    }
    if (m_LostState == DEVICE_NOTRESET) return D3DERR_DEVICENOTRESET;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::Reset(const GfxPresentParameters& params)
{
    Trace("Reset(%ux%u)", params.BackBufferWidth, params.BackBufferHeight);
    if (m_LostState == DEVICE_LOST) return D3DERR_DEVICELOST;
    {
        // Default-pool resources must be gone, as a real device demands.
        std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
        for (CGfxTexture* t : m_LiveTextures)
            if (t->m_Pool == D3DPOOL_DEFAULT) {
                Trace("  refused: default-pool texture alive");
                return D3DERR_INVALIDCALL;
            }
        for (CGfxSurface* s : m_LiveSurfaces)
            if (s->m_Kind == CGfxSurface::DEPTH) {
                Trace("  refused: depth surface alive");
                return D3DERR_INVALIDCALL;
            }
    }
    if (!OnReset(params)) return D3DERR_INVALIDCALL;
    for (auto& [handle, block] : m_Blocks) ReleaseBlock(block);
    m_Blocks.clear();
    m_Recording.reset();
    BindSurface(m_RenderTarget, nullptr);
    BindSurface(m_DepthTarget, nullptr);
    ReleaseImplicitSurfaces();
    m_Params = params;
    CreateImplicitSurfaces();
    ResetStatesToDefaults();
    m_LostState = DEVICE_OK;
    m_InScene = false;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_Caps;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetDisplayMode(GfxDisplayMode* mode)
{
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = GfxDisplayMode{m_Params.BackBufferWidth, m_Params.BackBufferHeight, m_Params.FullScreen_RefreshRateInHz,
                           m_BackBuffer->m_Desc.Format};
    return D3D_OK;
}

// ---- Frame ----------------------------------------------------------------------------------

GfxResult CGfxDeviceBase::BeginScene()
{
    Trace("BeginScene");
    if (m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = true;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::EndScene()
{
    Trace("EndScene");
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    return D3D_OK;
}

GfxRect CGfxDeviceBase::ClearRectFor(const GfxRect* rect) const
{
    GfxRect r{int32_t(m_Viewport.X), int32_t(m_Viewport.Y), int32_t(m_Viewport.X + m_Viewport.Width),
              int32_t(m_Viewport.Y + m_Viewport.Height)};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    return r;
}

void CGfxDeviceBase::FillSurface(CGfxSurface* surface, const GfxRect& rect, uint32_t argb)
{
    if (!surface || surface->m_Data.empty() || GfxIsCompressed(surface->m_Desc.Format)) return;
    const int bytes = GfxFormatBits(surface->m_Desc.Format) / 8;
    if (bytes == 0) return;
    const int32_t right = std::min<int32_t>(rect.right, int32_t(surface->m_Desc.Width));
    const int32_t bottom = std::min<int32_t>(rect.bottom, int32_t(surface->m_Desc.Height));
    const int32_t left = std::max(0, rect.left), top = std::max(0, rect.top);
    if (left >= right || top >= bottom) return;
    uint8_t texel[4];
    GfxArgbToTexel(surface->m_Desc.Format, argb, texel);
    // One row texel by texel, the others copied from it: a whole-screen clear every frame.
    const size_t rowBytes = size_t(right - left) * size_t(bytes);
    uint8_t* first = surface->m_Data.data() + uint32_t(top) * surface->m_Pitch + uint32_t(left) * uint32_t(bytes);
    for (size_t at = 0; at < rowBytes; at += size_t(bytes)) std::memcpy(first + at, texel, size_t(bytes));
    for (int32_t y = top + 1; y < bottom; ++y)
        std::memcpy(first + size_t(y - top) * surface->m_Pitch, first, rowBytes);
}

GfxResult CGfxDeviceBase::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                                uint32_t stencil)
{
    Trace("Clear(%u, 0x%X, 0x%08X, %g, %u)", count, flags, color, double(z), stencil);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_DepthTarget) return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if (m_LostState != DEVICE_OK) return D3D_OK;
    if (flags & D3DCLEAR_TARGET) {
        if (count == 0) FillSurface(m_RenderTarget, ClearRectFor(nullptr), color);
        for (uint32_t i = 0; i < count; ++i) FillSurface(m_RenderTarget, ClearRectFor(&rects[i]), color);
    }
    if (!m_BackBufferDrawsSkipped || m_RenderTarget != m_BackBuffer)
        OnClear(count, rects, flags, color, z, stencil);
    return D3D_OK;
}

GfxResult CGfxDeviceBase::Present(const GfxRect*, const GfxRect*, void*, const void*)
{
    Trace("Present");
    if (m_LostState != DEVICE_OK) return D3DERR_DEVICELOST;
    return OnPresent();
}

void CGfxDeviceBase::SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp)
{
    Trace("SetGammaRamp(%u, %u..%u)", flags, ramp.red[1], ramp.red[255]);
    m_Gamma = ramp;
    OnGammaRamp(ramp);
}

void CGfxDeviceBase::GetGammaRamp(GfxGammaRamp* ramp)
{
    if (ramp) *ramp = m_Gamma;
}

// ---- States ---------------------------------------------------------------------------------

GfxResult CGfxDeviceBase::SetRenderState(uint32_t state, uint32_t value)
{
    Trace("%sSetRenderState(%u, %u)", Recording() ? "  rec " : "", state, value);
    if (state >= GFX_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->renderStates[state] = value;
    else m_RenderStates[state] = value;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= GFX_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = m_RenderStates[state];
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    Trace("%sSetTextureStageState(%u, %u, %u)", Recording() ? "  rec " : "", stage, type, value);
    if (stage >= GFX_STAGE_COUNT || type >= GFX_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->stageStates[stage * 256 + type] = value;
    else m_StageStates[stage][type] = value;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= GFX_STAGE_COUNT || type >= GFX_STAGESTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = m_StageStates[stage][type];
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetTexture(uint32_t stage, IGfxTexture* texture)
{
    auto* t = static_cast<CGfxTexture*>(texture);
    Trace("%sSetTexture(%u, %s)", Recording() ? "  rec " : "", stage,
          t ? (std::to_string(t->m_Width) + "x" + std::to_string(t->m_Height)).c_str() : "none");
    if (stage >= GFX_STAGE_COUNT) return D3DERR_INVALIDCALL;
    if (t) t->AddRef();
    if (Recording()) {
        IGfxTexture*& slot = m_Recording->textures[stage];
        if (slot) slot->Release();
        slot = t;
    } else {
        if (m_Textures[stage]) m_Textures[stage]->Release();
        m_Textures[stage] = t;
    }
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetTexture(uint32_t stage, IGfxTexture** texture)
{
    if (stage >= GFX_STAGE_COUNT || !texture) return D3DERR_INVALIDCALL;
    *texture = m_Textures[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetTransform(uint32_t state, const GfxMatrix& matrix)
{
    Trace("%sSetTransform(%u, [%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g])", Recording() ? "  rec " : "",
          state, double(matrix.m[0]), double(matrix.m[1]), double(matrix.m[2]), double(matrix.m[3]),
          double(matrix.m[4]), double(matrix.m[5]), double(matrix.m[6]), double(matrix.m[7]), double(matrix.m[8]),
          double(matrix.m[9]), double(matrix.m[10]), double(matrix.m[11]), double(matrix.m[12]),
          double(matrix.m[13]), double(matrix.m[14]), double(matrix.m[15]));
    if (state >= 512) return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->transforms[state] = matrix;
    else m_Transforms[state] = matrix;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetTransform(uint32_t state, GfxMatrix* matrix)
{
    if (state >= 512 || !matrix) return D3DERR_INVALIDCALL;
    *matrix = m_Transforms[state];
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetViewport(const GfxViewport& vp)
{
    Trace("%sSetViewport(%u, %u, %u, %u, %g, %g)", Recording() ? "  rec " : "", vp.X, vp.Y, vp.Width, vp.Height,
          double(vp.MinZ), double(vp.MaxZ));
    if (!m_RenderTarget || vp.Width == 0 || vp.Height == 0 || vp.X + vp.Width > m_RenderTarget->m_Desc.Width ||
        vp.Y + vp.Height > m_RenderTarget->m_Desc.Height)
        return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->hasViewport = true, m_Recording->viewport = vp;
    else m_Viewport = vp;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetViewport(GfxViewport* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_Viewport;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetMaterial(const GfxMaterial& m)
{
    Trace("%sSetMaterial(d %g %g %g %g, a %g %g %g %g, s %g %g %g %g, e %g %g %g %g, p %g)",
          Recording() ? "  rec " : "", double(m.Diffuse.r), double(m.Diffuse.g), double(m.Diffuse.b),
          double(m.Diffuse.a), double(m.Ambient.r), double(m.Ambient.g), double(m.Ambient.b), double(m.Ambient.a),
          double(m.Specular.r), double(m.Specular.g), double(m.Specular.b), double(m.Specular.a),
          double(m.Emissive.r), double(m.Emissive.g), double(m.Emissive.b), double(m.Emissive.a), double(m.Power));
    if (Recording()) m_Recording->hasMaterial = true, m_Recording->material = m;
    else m_Material = m;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetMaterial(GfxMaterial* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_Material;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetLight(uint32_t index, const GfxLight& l)
{
    Trace("%sSetLight(%u, type %u, a %g %g %g %g, d %g %g %g %g, s %g %g %g %g, dir %g %g %g)",
          Recording() ? "  rec " : "", index, l.Type, double(l.Ambient.r), double(l.Ambient.g), double(l.Ambient.b),
          double(l.Ambient.a), double(l.Diffuse.r), double(l.Diffuse.g), double(l.Diffuse.b), double(l.Diffuse.a),
          double(l.Specular.r), double(l.Specular.g), double(l.Specular.b), double(l.Specular.a),
          double(l.Direction[0]), double(l.Direction[1]), double(l.Direction[2]));
    if (l.Type < D3DLIGHT_POINT || l.Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->lights[index] = l;
    else m_Lights[index] = l;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetLight(uint32_t index, GfxLight* light)
{
    auto it = m_Lights.find(index);
    if (!light || it == m_Lights.end()) return D3DERR_INVALIDCALL;
    *light = it->second;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::LightEnable(uint32_t index, bool enable)
{
    Trace("%sLightEnable(%u, %d)", Recording() ? "  rec " : "", index, int(enable));
    if (Recording()) {
        m_Recording->lightEnables[index] = enable;
        return D3D_OK;
    }
    // Enabling a light that was never set gives it the default light, as the original does.
    if (!m_Lights.count(index)) m_Lights[index] = GfxLight{};
    if (m_LightEnabled.size() >= m_Caps.MaxActiveLights && enable && !m_LightEnabled[index]) {
        size_t active = 0;
        for (auto& [i, on] : m_LightEnabled) active += on ? 1 : 0;
        if (active >= m_Caps.MaxActiveLights) return D3DERR_INVALIDCALL;
    }
    m_LightEnabled[index] = enable;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetLightEnable(uint32_t index, bool* enable)
{
    if (!enable || !m_Lights.count(index)) return D3DERR_INVALIDCALL;
    auto it = m_LightEnabled.find(index);
    *enable = it != m_LightEnabled.end() && it->second;
    return D3D_OK;
}

// ---- State blocks ---------------------------------------------------------------------------

GfxResult CGfxDeviceBase::BeginStateBlock()
{
    Trace("BeginStateBlock");
    if (Recording()) return D3DERR_INVALIDCALL;
    m_Recording = std::make_unique<StateBlock>();
    return D3D_OK;
}

GfxResult CGfxDeviceBase::EndStateBlock(uint32_t* handle)
{
    if (!Recording() || !handle) {
        Trace("EndStateBlock -> refused");
        return D3DERR_INVALIDCALL;
    }
    const uint32_t h = m_NextBlock++;
    m_Blocks[h] = std::move(*m_Recording);
    m_Recording.reset();
    *handle = h;
    Trace("EndStateBlock -> %u", h);
    return D3D_OK;
}

GfxResult CGfxDeviceBase::ApplyStateBlock(uint32_t handle)
{
    Trace("ApplyStateBlock(%u)", handle);
    auto it = m_Blocks.find(handle);
    if (it == m_Blocks.end() || Recording()) return D3DERR_INVALIDCALL;
    const StateBlock& b = it->second;
    for (auto& [state, value] : b.renderStates) m_RenderStates[state] = value;
    for (auto& [key, value] : b.stageStates) m_StageStates[key / 256][key % 256] = value;
    for (auto& [stage, texture] : b.textures) {
        if (texture) texture->AddRef();
        if (m_Textures[stage]) m_Textures[stage]->Release();
        m_Textures[stage] = static_cast<CGfxTexture*>(texture);
    }
    for (auto& [state, matrix] : b.transforms) m_Transforms[state] = matrix;
    for (auto& [index, light] : b.lights) m_Lights[index] = light;
    for (auto& [index, on] : b.lightEnables) {
        if (!m_Lights.count(index)) m_Lights[index] = GfxLight{};
        m_LightEnabled[index] = on;
    }
    for (auto& [reg, values] : b.constants)
        if (size_t(reg) * 4 + 4 <= m_Constants.size()) std::copy(values.begin(), values.end(), m_Constants.begin() + reg * 4);
    if (b.hasViewport) m_Viewport = b.viewport;
    if (b.hasMaterial) m_Material = b.material;
    if (b.hasShader) m_VertexShader = b.shader;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CaptureStateBlock(uint32_t handle)
{
    Trace("CaptureStateBlock(%u)", handle);
    auto it = m_Blocks.find(handle);
    if (it == m_Blocks.end() || Recording()) return D3DERR_INVALIDCALL;
    StateBlock& b = it->second;
    for (auto& [state, value] : b.renderStates) value = m_RenderStates[state];
    for (auto& [key, value] : b.stageStates) value = m_StageStates[key / 256][key % 256];
    for (auto& [stage, texture] : b.textures) {
        if (m_Textures[stage]) m_Textures[stage]->AddRef();
        if (texture) texture->Release();
        texture = m_Textures[stage];
    }
    for (auto& [state, matrix] : b.transforms) matrix = m_Transforms[state];
    for (auto& [index, light] : b.lights) GetLight(index, &light);
    for (auto& [index, on] : b.lightEnables) on = m_LightEnabled[index];
    for (auto& [reg, values] : b.constants)
        if (size_t(reg) * 4 + 4 <= m_Constants.size()) std::copy_n(m_Constants.begin() + reg * 4, 4, values.begin());
    if (b.hasViewport) b.viewport = m_Viewport;
    if (b.hasMaterial) b.material = m_Material;
    if (b.hasShader) b.shader = m_VertexShader;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::DeleteStateBlock(uint32_t handle)
{
    Trace("DeleteStateBlock(%u)", handle);
    auto it = m_Blocks.find(handle);
    if (it == m_Blocks.end()) return D3DERR_INVALIDCALL;
    ReleaseBlock(it->second);
    m_Blocks.erase(it);
    return D3D_OK;
}

void CGfxDeviceBase::ReleaseBlock(StateBlock& block)
{
    for (auto& [stage, texture] : block.textures)
        if (texture) texture->Release(), texture = nullptr;
}

// ---- Resources ------------------------------------------------------------------------------

GfxResult CGfxDeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        GfxFormat format, uint32_t pool, IGfxTexture** texture)
{
    Trace("CreateTexture(%u, %u, %u, 0x%X, %u, %u)", width, height, levels, usage, format, pool);
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight ||
        GfxFormatBits(format) == 0 || GfxIsDepthFormat(format) || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || GfxIsCompressed(format)))
        return D3DERR_INVALIDCALL;
    if (GfxIsCompressed(format) && ((width | height) & 3) && (width > 4 || height > 4)) return D3DERR_INVALIDCALL;
    uint32_t maxLevels = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++maxLevels;
    if (levels == 0 || levels > maxLevels) levels = maxLevels;
    if (usage & D3DUSAGE_RENDERTARGET) levels = 1;

    auto* t = new CGfxTexture;
    t->m_Device = this;
    t->m_Width = width, t->m_Height = height, t->m_Usage = usage, t->m_Pool = pool, t->m_Format = format;
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        auto* s = new CGfxSurface;
        s->m_Kind = CGfxSurface::TEXTURE_LEVEL;
        s->m_Device = this;
        s->m_Texture = t;
        s->m_Level = i;
        s->m_Desc = GfxSurfaceDesc{format, D3DRTYPE_SURFACE, usage, pool, GfxLevelSize(format, w, h), w, h};
        s->m_Pitch = GfxRowPitch(format, w);
        s->m_Data.assign(s->m_Desc.Size, 0);
        t->m_Levels.push_back(s);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
        m_LiveTextures.insert(t);
    }
    *texture = t;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CreateImageSurface(uint32_t width, uint32_t height, GfxFormat format, IGfxSurface** surface)
{
    Trace("CreateImageSurface(%u, %u, %u)", width, height, format);
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || GfxFormatBits(format) == 0 || GfxIsDepthFormat(format)) return D3DERR_INVALIDCALL;
    auto* s = new CGfxSurface;
    s->m_Kind = CGfxSurface::IMAGE;
    s->m_Device = this;
    s->m_Desc = GfxSurfaceDesc{format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, GfxLevelSize(format, width, height), width, height};
    s->m_Pitch = GfxRowPitch(format, width);
    s->m_Data.assign(s->m_Desc.Size, 0);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveSurfaces.insert(s);
    *surface = s;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                    IGfxSurface** surface)
{
    Trace("CreateDepthStencilSurface(%u, %u, %u)", width, height, format);
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !GfxIsDepthFormat(format)) return D3DERR_INVALIDCALL;
    auto* s = new CGfxSurface;
    s->m_Kind = CGfxSurface::DEPTH;
    s->m_Device = this;
    s->m_Desc = GfxSurfaceDesc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0, width, height};
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveSurfaces.insert(s);
    *surface = s;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                             IGfxVertexBuffer** buffer)
{
    Trace("CreateVertexBuffer(%u, 0x%X, 0x%X, %u)", length, usage, fvf, pool);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    auto* b = new CGfxBuffer;
    b->m_Device = this;
    b->m_Desc = GfxBufferDesc{D3DFMT_VERTEXDATA, usage, pool, length, fvf};
    b->m_Data.assign(length, 0);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveBuffers.insert(b);
    *buffer = b;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, uint32_t pool,
                                            IGfxIndexBuffer** buffer)
{
    Trace("CreateIndexBuffer(%u, 0x%X, %u, %u)", length, usage, format, pool);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    auto* b = new CGfxBuffer;
    b->m_Device = this;
    b->m_IsIndex = true;
    b->m_Desc = GfxBufferDesc{format, usage, pool, length, 0};
    b->m_Data.assign(length, 0);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveBuffers.insert(b);
    *buffer = b;
    return D3D_OK;
}

void CGfxDeviceBase::ForgetTexture(CGfxTexture* texture)
{
    OnTextureDestroyed(texture);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveTextures.erase(texture);
}

void CGfxDeviceBase::ForgetSurface(CGfxSurface* surface)
{
    OnSurfaceDestroyed(surface);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveSurfaces.erase(surface);
}

void CGfxDeviceBase::ForgetBuffer(CGfxBuffer* buffer)
{
    OnBufferDestroyed(buffer);
    std::lock_guard<std::recursive_mutex> lock(m_ResourceLock);
    m_LiveBuffers.erase(buffer);
}

GfxResult CGfxDeviceBase::CopyRects(IGfxSurface* srcIn, const GfxRect* srcRects, uint32_t count, IGfxSurface* dstIn,
                                    const GfxPoint* dstPoints)
{
    Trace("CopyRects(%u)", count);
    auto* src = static_cast<CGfxSurface*>(srcIn);
    auto* dst = static_cast<CGfxSurface*>(dstIn);
    if (!src || !dst || src == dst || src->m_Desc.Format != dst->m_Desc.Format || dst->m_Data.empty() ||
        dst->m_Kind == CGfxSurface::BACK_BUFFER || (dst->m_Desc.Usage & D3DUSAGE_RENDERTARGET) ||
        GfxIsCompressed(src->m_Desc.Format) || src->m_Kind == CGfxSurface::DEPTH)
        return D3DERR_INVALIDCALL;
    if (count > 0 && !srcRects) return D3DERR_INVALIDCALL;
    const int bytes = GfxFormatBits(src->m_Desc.Format) / 8;
    // Render targets live on the back end; fetch their pixels first.
    std::vector<uint8_t> fetched;
    const uint8_t* srcData = src->m_Data.data();
    if (src->m_Kind == CGfxSurface::BACK_BUFFER || (src->m_Desc.Usage & D3DUSAGE_RENDERTARGET)) {
        std::vector<uint32_t> argb;
        if (!ReadTargetPixels(src, argb)) return D3DERR_INVALIDCALL;
        fetched.resize(src->m_Desc.Size);
        for (size_t i = 0; i < argb.size(); ++i) GfxArgbToTexel(src->m_Desc.Format, argb[i], &fetched[i * size_t(bytes)]);
        srcData = fetched.data();
    }
    const GfxRect whole{0, 0, int32_t(src->m_Desc.Width), int32_t(src->m_Desc.Height)};
    const uint32_t n = count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const GfxRect r = count ? srcRects[i] : whole;
        const GfxPoint p = dstPoints ? dstPoints[i] : GfxPoint{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || uint32_t(r.right) > src->m_Desc.Width ||
            uint32_t(r.bottom) > src->m_Desc.Height || p.x < 0 || p.y < 0 ||
            uint32_t(p.x) + uint32_t(r.right - r.left) > dst->m_Desc.Width ||
            uint32_t(p.y) + uint32_t(r.bottom - r.top) > dst->m_Desc.Height)
            return D3DERR_INVALIDCALL;
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(dst->m_Data.data() + uint32_t(p.y + y - r.top) * dst->m_Pitch + uint32_t(p.x * bytes),
                        srcData + uint32_t(y) * src->m_Pitch + uint32_t(r.left * bytes), size_t(r.right - r.left) * size_t(bytes));
    }
    ++dst->m_Version;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetFrontBuffer(IGfxSurface* destination)
{
    Trace("GetFrontBuffer");
    auto* dst = static_cast<CGfxSurface*>(destination);
    const uint32_t w = m_BackBuffer->m_Desc.Width, h = m_BackBuffer->m_Desc.Height;
    if (!dst || dst->m_Kind != CGfxSurface::IMAGE || dst->m_Desc.Format != D3DFMT_A8R8G8B8 || dst->m_Desc.Width < w ||
        dst->m_Desc.Height < h)
        return D3DERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    if (!ReadFrontPixels(argb) || argb.size() != size_t(w) * h) return D3DERR_INVALIDCALL;
    // The picture goes to the top left; a larger (desktop-sized) surface is black elsewhere.
    std::fill(dst->m_Data.begin(), dst->m_Data.end(), 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            std::memcpy(dst->m_Data.data() + size_t(y) * dst->m_Pitch + size_t(x) * 4, &argb[size_t(y) * w + x], 4);
    ++dst->m_Version;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetBackBuffer(uint32_t index, IGfxSurface** surface)
{
    if (!surface || index >= std::max(1u, m_Params.BackBufferCount)) return D3DERR_INVALIDCALL;
    m_BackBuffer->AddRef();
    *surface = m_BackBuffer;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetRenderTarget(IGfxSurface* targetIn, IGfxSurface* depthIn)
{
    Trace("SetRenderTarget(%s, %s)", targetIn ? "surface" : "same", depthIn ? "depth" : "none");
    auto* target = static_cast<CGfxSurface*>(targetIn);
    auto* depth = static_cast<CGfxSurface*>(depthIn);
    if (target && target->m_Kind != CGfxSurface::BACK_BUFFER && !(target->m_Desc.Usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    CGfxSurface* newTarget = target ? target : m_RenderTarget;
    if (depth && (depth->m_Kind != CGfxSurface::DEPTH || depth->m_Desc.Width < newTarget->m_Desc.Width ||
                  depth->m_Desc.Height < newTarget->m_Desc.Height))
        return D3DERR_INVALIDCALL;
    BindSurface(m_RenderTarget, newTarget);
    BindSurface(m_DepthTarget, depth);
    m_Viewport = GfxViewport{0, 0, newTarget->m_Desc.Width, newTarget->m_Desc.Height, 0.0f, 1.0f};
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetRenderTarget(IGfxSurface** target)
{
    if (!target) return D3DERR_INVALIDCALL;
    m_RenderTarget->AddRef();
    *target = m_RenderTarget;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetDepthStencilSurface(IGfxSurface** depth)
{
    if (!depth) return D3DERR_INVALIDCALL;
    *depth = m_DepthTarget;
    if (!m_DepthTarget) return D3DERR_NOTAVAILABLE;
    m_DepthTarget->AddRef();
    return D3D_OK;
}

// ---- Vertex shaders -------------------------------------------------------------------------

GfxResult CGfxDeviceBase::SetVertexShader(uint32_t handle)
{
    Trace("%sSetVertexShader(0x%X)", Recording() ? "  rec " : "", handle);
    if (GfxIsShaderHandle(handle) ? !m_Shaders.count(handle) : handle != 0 && !(handle & D3DFVF_POSITION_MASK))
        return D3DERR_INVALIDCALL;
    if (Recording()) m_Recording->hasShader = true, m_Recording->shader = handle;
    else m_VertexShader = handle;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetVertexShader(uint32_t* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_VertexShader;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::CreateVertexShader(const uint32_t* declaration, const char* code, uint32_t usage,
                                             uint32_t* handle)
{
    Trace("CreateVertexShader(%zu chars, 0x%X)", code ? std::strlen(code) : size_t(0), usage);
    if (!declaration || !handle) return D3DERR_INVALIDCALL;
    VertexShaderRecord record;
    record.usage = usage;
    if (code) record.code = code;
    static const uint32_t typeSizes[8] = {4, 8, 12, 16, 4, 4, 4, 8};
    uint32_t offset = 0;
    for (int i = 0; i < 256; ++i) {
        const uint32_t token = declaration[i];
        record.declaration.push_back(token);
        if (token == D3DVSD_END()) break;
        const uint32_t kind = token >> 29;
        if (kind == 1) {
            if ((token & 0xFFFF) != 0) return D3DERR_INVALIDCALL; // one stream only
        } else if (kind == 2) {
            const uint32_t type = (token >> 16) & 0xF, reg = token & 0x1F;
            if (type > 7) return D3DERR_INVALIDCALL;
            record.inputs[reg] = {offset, type};
            offset += typeSizes[type];
        } else {
            return D3DERR_INVALIDCALL;
        }
        if (i == 255) return D3DERR_INVALIDCALL;
    }
    record.stride = offset;
    const uint32_t h = (m_NextShader++ << 1) | 1u;
    m_Shaders[h] = std::move(record);
    *handle = h;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::DeleteVertexShader(uint32_t handle)
{
    Trace("DeleteVertexShader(0x%X)", handle);
    if (!m_Shaders.erase(handle)) return D3DERR_INVALIDCALL;
    if (m_VertexShader == handle) m_VertexShader = 0;
    return D3D_OK;
}

const CGfxDeviceBase::VertexShaderRecord* CGfxDeviceBase::FindVertexShader(uint32_t handle) const
{
    auto it = m_Shaders.find(handle);
    return it == m_Shaders.end() ? nullptr : &it->second;
}

GfxResult CGfxDeviceBase::SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count)
{
    Trace("%sSetVertexShaderConstant(%u, %u)", Recording() ? "  rec " : "", reg, count);
    if (!data || size_t(reg) + count > m_Caps.MaxVertexShaderConst) return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i) {
        if (Recording()) m_Recording->constants[reg + i].assign(data + i * 4, data + i * 4 + 4);
        else std::copy_n(data + i * 4, 4, m_Constants.begin() + (reg + i) * 4);
    }
    return D3D_OK;
}

GfxResult CGfxDeviceBase::GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count)
{
    if (!data || size_t(reg) + count > m_Caps.MaxVertexShaderConst) return D3DERR_INVALIDCALL;
    std::copy_n(m_Constants.begin() + reg * 4, count * 4, data);
    return D3D_OK;
}

// ---- Drawing --------------------------------------------------------------------------------

GfxResult CGfxDeviceBase::SetStreamSource(uint32_t stream, IGfxVertexBuffer* buffer, uint32_t stride)
{
    Trace("SetStreamSource(%u, %s, %u)", stream, buffer ? "buffer" : "none", stride);
    if (stream != 0) return D3DERR_INVALIDCALL;
    auto* b = static_cast<CGfxBuffer*>(buffer);
    if (b) b->AddRef();
    if (m_Stream) m_Stream->Release();
    m_Stream = b;
    m_StreamStride = stride;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::SetIndices(IGfxIndexBuffer* buffer, uint32_t baseVertexIndex)
{
    Trace("SetIndices(%s, %u)", buffer ? "buffer" : "none", baseVertexIndex);
    auto* b = static_cast<CGfxBuffer*>(buffer);
    if (b) b->AddRef();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_IndexBuffer = b;
    m_BaseVertex = baseVertexIndex;
    return D3D_OK;
}

GfxResult CGfxDeviceBase::DrawCommon(GfxDrawCall& call)
{
    call.shader = m_VertexShader;
    if (call.primCount == 0) return D3D_OK;
    if (GfxVerticesForPrimitives(call.type, call.primCount) == 0 || m_VertexShader == 0) return D3DERR_INVALIDCALL;
    uint32_t minStride = 0;
    if (GfxIsShaderHandle(m_VertexShader)) {
        const VertexShaderRecord* shader = FindVertexShader(m_VertexShader);
        if (!shader) return D3DERR_INVALIDCALL;
        minStride = shader->stride;
    } else {
        GfxVertexLayout layout;
        if (!GfxDescribeFvf(m_VertexShader, layout)) return D3DERR_INVALIDCALL;
        minStride = layout.stride;
    }
    if (call.stride < minStride) return D3DERR_INVALIDCALL;
    // Every index must address a vertex that exists.
    if (call.indices) {
        for (uint32_t i = 0; i < call.indexCount; ++i) {
            const uint32_t index = call.indexSize == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(call.indices)[i])
                                                       : reinterpret_cast<const uint32_t*>(call.indices)[i];
            if (index >= call.vertexCount) return D3DERR_INVALIDCALL;
        }
    }
    if (m_LostState != DEVICE_OK) return D3D_OK;
    ++m_DrawCalls;
    if (call.type >= D3DPT_TRIANGLELIST && call.type <= D3DPT_TRIANGLEFAN) m_TrianglesDrawn += call.primCount;
    if (!m_BackBufferDrawsSkipped || m_RenderTarget != m_BackBuffer)
        OnDraw(call);
    return D3D_OK;
}

GfxResult CGfxDeviceBase::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount)
{
    Trace("DrawPrimitive(%u, %u, %u) shader 0x%X", type, startVertex, primCount, m_VertexShader);
    if (!m_Stream || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    const uint64_t needed = uint64_t(startVertex + uint64_t(GfxVerticesForPrimitives(type, primCount))) * m_StreamStride;
    if (needed > m_Stream->m_Data.size()) return D3DERR_INVALIDCALL;
    GfxDrawCall call;
    call.type = type;
    call.primCount = primCount;
    call.vertices = m_Stream->m_Data.data() + size_t(startVertex) * m_StreamStride;
    call.stride = m_StreamStride;
    call.vertexCount = GfxVerticesForPrimitives(type, primCount);
    call.vertexBuffer = m_Stream;
    call.vertexOffset = uint32_t(size_t(startVertex) * m_StreamStride);
    return DrawCommon(call);
}

GfxResult CGfxDeviceBase::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                               uint32_t startIndex, uint32_t primCount)
{
    Trace("DrawIndexedPrimitive(%u, %u, %u, %u, %u) shader 0x%X", type, minIndex, numVertices, startIndex, primCount,
          m_VertexShader);
    if (!m_Stream || !m_IndexBuffer || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    const uint32_t indexSize = m_IndexBuffer->m_Desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    const uint64_t indexCount = GfxVerticesForPrimitives(type, primCount);
    if ((uint64_t(startIndex) + indexCount) * indexSize > m_IndexBuffer->m_Data.size()) return D3DERR_INVALIDCALL;
    if (uint64_t(m_BaseVertex) * m_StreamStride > m_Stream->m_Data.size()) return D3DERR_INVALIDCALL;
    GfxDrawCall call;
    call.type = type;
    call.primCount = primCount;
    call.vertices = m_Stream->m_Data.data() + size_t(m_BaseVertex) * m_StreamStride;
    call.stride = m_StreamStride;
    call.vertexCount = uint32_t((m_Stream->m_Data.size() - size_t(m_BaseVertex) * m_StreamStride) / m_StreamStride);
    call.indices = m_IndexBuffer->m_Data.data() + size_t(startIndex) * indexSize;
    call.indexSize = indexSize;
    call.indexCount = uint32_t(indexCount);
    call.vertexBuffer = m_Stream;
    call.vertexOffset = uint32_t(size_t(m_BaseVertex) * m_StreamStride);
    call.indexBuffer = m_IndexBuffer;
    call.indexOffset = uint32_t(size_t(startIndex) * indexSize);
    (void)minIndex, (void)numVertices;
    return DrawCommon(call);
}

GfxResult CGfxDeviceBase::DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride)
{
    Trace("DrawPrimitiveUP(%u, %u, stride %u) shader 0x%X", type, primCount, stride, m_VertexShader);
    if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
    GfxDrawCall call;
    call.type = type;
    call.primCount = primCount;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    call.vertexCount = GfxVerticesForPrimitives(type, primCount);
    const GfxResult r = DrawCommon(call);
    UnbindStreams();
    return r;
}

GfxResult CGfxDeviceBase::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                                 uint32_t primCount, const void* indices, GfxFormat indexFormat,
                                                 const void* vertices, uint32_t stride)
{
    Trace("DrawIndexedPrimitiveUP(%u, %u, %u, %u, stride %u) shader 0x%X", type, minIndex, numVertices, primCount,
          stride, m_VertexShader);
    if (!vertices || !indices || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    GfxDrawCall call;
    call.type = type;
    call.primCount = primCount;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    // The caller's vertex range: minIndex .. minIndex + numVertices - 1.
    call.vertexCount = minIndex + numVertices;
    call.indices = static_cast<const uint8_t*>(indices);
    call.indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    call.indexCount = GfxVerticesForPrimitives(type, primCount);
    const GfxResult r = DrawCommon(call);
    UnbindStreams();
    return r;
}

void CGfxDeviceBase::UnbindStreams()
{
    if (m_Stream) m_Stream->Release(), m_Stream = nullptr;
    if (m_IndexBuffer) m_IndexBuffer->Release(), m_IndexBuffer = nullptr;
    m_StreamStride = m_BaseVertex = 0;
}

bool CGfxDeviceBase::ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height)
{
    width = m_RenderTarget->m_Desc.Width;
    height = m_RenderTarget->m_Desc.Height;
    return ReadTargetPixels(m_RenderTarget, argb);
}
