/*
 * Wraps one Direct3D device: it creates and resets it, and builds drawing, texture, state block,
 * render target and picking helpers on top. Init leads through ChooseDepthFormat to
 * CreateD3DDevice, which fills m_PresentParams, and ResetDevice later hands that same structure
 * back to the device. A reset drops the state blocks and rebuilds the render targets, so blocks
 * have to be recorded again afterwards. The sphere and box tests read planes stored by
 * UpdateFrustum, which has to run after each change of view or projection. Without a device, the
 * draw and create helpers report failure.
 */
#include "engine/device/RenderDevice.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/Logger.h"
#include "engine/device/TextureCache.h"
#include "engine/models/Model.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"

CRenderDevice* g_pRenderDevice = nullptr;

namespace {

// The ordinary product a * b: a point goes through a first.
Matrix4 RowProduct(const Matrix4& a, const Matrix4& b)
{
    // Points are row vectors with the translation in row 3, so RowProduct(view, projection)
    // applies the view first.
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

GfxMatrix ToGfx(const Matrix4& m)
{
    // The byte copy relies on both matrix types holding the same sixteen floats in the same row
    // order; FromGfx relies on it in the other direction.
    GfxMatrix g;
    std::memcpy(g.m, m.Data(), sizeof g.m);
    return g;
}

Matrix4 FromGfx(const GfxMatrix& g)
{
    Matrix4 m;
    std::memcpy(m.Data(), g.m, sizeof g.m);
    return m;
}

// Widths and masks run in the order red, green, blue, alpha. A zero in the last place means the
// format has no usable alpha.
struct FormatRow {
    GfxFormat format;
    const char* name;
    int bits;
    int widths[4];
    uint32_t masks[4];
};

// The bit count is the size of a whole texel, so X8R8G8B8 has 32 although its widths add up to 24.
// Each mask covers as many bits as its width: green in R5G6B5 is 6 bits wide, 0x7E0.
const FormatRow kFormats[] = {
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", 24, {8, 8, 8, 0}, {0xFF0000, 0xFF00, 0xFF, 0}},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 32, {8, 8, 8, 8}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", 32, {8, 8, 8, 0}, {0xFF0000, 0xFF00, 0xFF, 0}},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", 16, {5, 6, 5, 0}, {0xF800, 0x7E0, 0x1F, 0}},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5", 16, {5, 5, 5, 0}, {0x7C00, 0x3E0, 0x1F, 0}},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5", 16, {5, 5, 5, 1}, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 16, {4, 4, 4, 4}, {0xF00, 0xF0, 0xF, 0xF000}},
};

} // namespace

void GetPixelFormatInfo(GfxFormat format, PixelFormatInfo& info)
{
    // Clearing first leaves the last byte of the name zero. Both copies stop one byte short of the
    // end, so a name that is too long is cut but still terminated.
    info = PixelFormatInfo{};
    for (const FormatRow& row : kFormats) {
        if (row.format != format) continue;
        std::strncpy(info.name, row.name, sizeof info.name - 1);
        info.bits = row.bits;
        std::memcpy(info.widths, row.widths, sizeof info.widths);
        std::memcpy(info.masks, row.masks, sizeof info.masks);
        return;
    }
    // A format outside the table gets only a name; bits, widths and masks keep their cleared
    // values.
    std::strncpy(info.name, GfxIsCompressed(format) ? "D3DFMT_COMPRESSED" : "D3DFMT_UNKNOWN", sizeof info.name - 1);
}

// ---- Creation and lifetime ------------------------------------------------------------------

CRenderDevice::CRenderDevice() : CRenderDevice(CreateGraphicsSystem()) {}

CRenderDevice::CRenderDevice(std::unique_ptr<IGfxSystem> system) : m_pD3D(std::move(system)) {}

CRenderDevice::~CRenderDevice()
{
    Shutdown();
    // Another device may have been made current in the meantime; its pointer must survive the end
    // of this one.
    if (g_pRenderDevice == this) g_pRenderDevice = nullptr;
}

// The result is fixed at false so that a failing method can report and leave in one statement. The
// box belongs to m_hFocusWindow, which the creation methods therefore set before they call this.
bool CRenderDevice::ShowError(const char* text)
{
    ShowMessageBox(m_hFocusWindow, text, "ERROR", MB_OK);
    return false;
}

// Opens a windowed device in the format the adapter is showing now. A window has no refresh rate
// of its own, hence the 0 passed on for it.
bool CRenderDevice::Init(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width, int height,
                         bool compressTextures, bool wantStencil, bool waitForVSync, uint32_t backBufferCount)
{
    m_bTextureCompression = compressTextures;
    m_bWantStencil = wantStencil;
    GfxDisplayMode mode;
    // Without a graphics system the query is skipped and the call runs on, so that CreateD3DDevice
    // shows the message for that case.
    if (m_pD3D) {
        m_LastResult = m_pD3D->GetAdapterDisplayMode(adapter, &mode);
        if (GfxFailed(m_LastResult)) {
            // The message box has no owner yet when creation fails this early.
            m_hFocusWindow = window;
            return ShowError("Couldn't get display modes");
        }
    }
    return ChooseDepthFormat(window, adapter, deviceType, width, height, mode.Format, 0, compressTextures, wantStencil,
                             true, waitForVSync, backBufferCount);
}

// Picks the depth format by asking the adapter in order of preference: D24S8, then D24X4S4, then
// D16. m_bWantStencil starts as the wish and ends as the answer, since it turns false when neither
// stencil format is offered.
bool CRenderDevice::ChooseDepthFormat(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width,
                                      int height, GfxFormat backBufferFormat, uint32_t refreshRate,
                                      bool compressTextures, bool wantStencil, bool windowed, bool waitForVSync,
                                      uint32_t backBufferCount)
{
    m_bTextureCompression = compressTextures;
    m_bWantStencil = wantStencil;
    GfxFormat depth = D3DFMT_UNKNOWN;
    if (m_pD3D) {
        auto probe = [&](GfxFormat candidate) {
            m_LastResult = m_pD3D->CheckDeviceFormat(adapter, deviceType, backBufferFormat, D3DUSAGE_DEPTHSTENCIL,
                                                     D3DRTYPE_SURFACE, candidate);
            return GfxSucceeded(m_LastResult);
        };
        if (m_bWantStencil) {
            if (probe(D3DFMT_D24S8)) depth = D3DFMT_D24S8;
            else if (probe(D3DFMT_D24X4S4)) depth = D3DFMT_D24X4S4;
            else m_bWantStencil = false;
        }
        // Not an else branch: the block above may just have cleared the flag, and D16 is then the
        // fallback for a failed stencil request as well.
        if (!m_bWantStencil && probe(D3DFMT_D16)) depth = D3DFMT_D16;
        // Finding no format is not fatal here. The unknown format is passed on, and the result of
        // CreateDevice decides.
        if (depth == D3DFMT_UNKNOWN) Logger().Warning("Kein Tiefenpufferformat gefunden\n");
    }
    return CreateD3DDevice(window, adapter, deviceType, width, height, backBufferFormat, depth, refreshRate, windowed,
                           waitForVSync, backBufferCount);
}

bool CRenderDevice::CreateD3DDevice(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width,
                                    int height, GfxFormat backBufferFormat, GfxFormat depthStencilFormat,
                                    uint32_t refreshRate, bool windowed, bool waitForVSync, uint32_t backBufferCount)
{
    if (!m_pD3D) {
        m_hFocusWindow = window;
        return ShowError("Couldn't create DirectDraw object");
    }
    // Textures, render targets and state blocks belong to the old device, so they go with it
    // before any member is overwritten for the new one.
    if (m_pDevice) Shutdown();
    m_hFocusWindow = window;
    m_Adapter = adapter;
    m_DeviceType = deviceType;
    m_Width = width;
    m_Height = height;
    m_BackBufferFormat = backBufferFormat;
    m_DepthStencilFormat = depthStencilFormat;
    m_bWindowed = windowed;
    m_TextureMemory = 0;

    // A reference, not a copy: the values have to outlive this call for ResetDevice, and whatever
    // CreateDevice writes into them is read back below.
    GfxPresentParameters& pp = m_PresentParams;
    pp = GfxPresentParameters{};
    pp.BackBufferWidth = uint32_t(width);
    pp.BackBufferHeight = uint32_t(height);
    pp.BackBufferFormat = backBufferFormat;
    pp.BackBufferCount = backBufferCount;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.hDeviceWindow = window;
    pp.Windowed = windowed;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = depthStencilFormat;
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = refreshRate;
    pp.FullScreen_PresentationInterval = waitForVSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

    IGfxDevice* created = nullptr;
    m_LastResult = m_pD3D->CreateDevice(adapter, deviceType, window,
                                        D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &created);
    // The second attempt has the processor handle the vertices, for cards that refuse mixed
    // processing. Both attempts ask for the multithreaded device.
    if (GfxFailed(m_LastResult))
        m_LastResult = m_pD3D->CreateDevice(adapter, deviceType, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &created);
    // A reported success without a device object counts as a failure too.
    if (GfxFailed(m_LastResult) || !created) {
        m_pDevice.reset();
        return ShowError("Couldn't create Device");
    }
    m_pDevice.reset(created);
    // The device may have settled a size that was left open.
    m_Width = int(pp.BackBufferWidth);
    m_Height = int(pp.BackBufferHeight);
    // Compression is checked against the back buffer format once the device exists. Missing
    // support only clears the flag, and creation still succeeds.
    if (m_bTextureCompression) {
        m_LastResult = m_pD3D->CheckDeviceFormat(adapter, deviceType, backBufferFormat, 0, D3DRTYPE_TEXTURE,
                                                 m_CompressedTextureFormat);
        if (GfxFailed(m_LastResult)) m_bTextureCompression = false;
    }
    return true;
}

// False both while the device is lost and when it is waiting for a reset, as both answers are
// failure codes. m_LastResult tells them apart.
bool CRenderDevice::IsDeviceReady()
{
    if (!m_pDevice) return false;
    m_LastResult = m_pDevice->TestCooperativeLevel();
    return GfxSucceeded(m_LastResult);
}

bool CRenderDevice::ResetDevice()
{
    if (!m_pDevice) return false;
    // Direct3D refuses a reset while state blocks or default pool resources exist. Managed
    // textures may stay, which is why only these two groups are dropped.
    DeleteAllStateBlocks();
    ReleaseRenderTargets();
    // While the device is lost this waits as long as it takes (the window may stay minimised);
    // a device that may be reset but keeps refusing would hang the program, so that gives up.
    constexpr int kRefusalsAllowed = 50;
    int refusals = 0;
    for (;;) {
        m_LastResult = m_pDevice->Reset(m_PresentParams);
        if (GfxSucceeded(m_LastResult)) break;
        // The counter moves only for refusals other than a lost device, because the && stops
        // before it otherwise. The fiftieth such refusal gives up; by then the state blocks are
        // gone and the render targets have no textures.
        if (m_LastResult != D3DERR_DEVICELOST && ++refusals >= kRefusalsAllowed) {
            Logger().Error("Grafikger\xe4t l\xe4sst sich nicht zur\xfc" "cksetzen (0x%08X)\n", uint32_t(m_LastResult));
            return false;
        }
        // Wait until the device may be reset; every other answer means "ask again".
        for (;;) {
            m_LastResult = m_pDevice->TestCooperativeLevel();
            if (m_LastResult == D3DERR_DEVICELOST) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // D3D_OK also leads back to Reset, since a change of display mode resets a device that
            // was never lost.
            if (m_LastResult == D3D_OK || m_LastResult == D3DERR_DEVICENOTRESET) break;
        }
    }
    RestoreRenderTargets();
    return true;
}

bool CRenderDevice::ChangeDisplayMode(int width, int height, int colourDepth, uint32_t refreshRate)
{
    // Only a depth of exactly 32 selects the 32-bit format; every other value, 24 included, ends
    // up as 16-bit.
    const GfxFormat format = colourDepth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    // These go in before the reset because ResetDevice takes no arguments and reads
    // m_PresentParams. Windowed state and depth format stay as they were at creation.
    m_PresentParams.BackBufferWidth = uint32_t(width);
    m_PresentParams.BackBufferHeight = uint32_t(height);
    m_PresentParams.FullScreen_RefreshRateInHz = refreshRate;
    m_PresentParams.BackBufferFormat = format;
    if (!ResetDevice()) return false;
    // The members follow only after a successful reset, so until then they describe the mode that
    // was last in force.
    m_Width = width;
    m_Height = height;
    m_BackBufferFormat = format;
    m_DefaultTextureFormat = colourDepth == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4;
    return true;
}

// The order matters: whatever the device made goes first and the device last, because deleting a
// state block needs the device. The destructor and a repeated CreateD3DDevice both come through
// here.
void CRenderDevice::Shutdown()
{
    if (m_pTextureCache) m_pTextureCache->UnloadAllTextures();
    DestroyRenderTargets();
    if (m_pTextureCache) m_pTextureCache->UnloadAllImageSurfaces();
    DeleteAllStateBlocks();
    m_pDevice.reset();
}

// ---- Frame and transforms -------------------------------------------------------------------

void CRenderDevice::Clear(uint32_t colour, float depth)
{
    // The stencil keeps its contents. Its flag is not given, so the final 0 has no effect.
    if (m_pDevice) m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, depth, 0);
}

void CRenderDevice::ClearTarget(uint32_t colour)
{
    // The depth buffer is left alone; without its flag the 0.0f is ignored.
    if (m_pDevice) m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 0.0f, 0);
}

void CRenderDevice::Present()
{
    if (!m_pDevice) return;
    // Only devices built on CGfxDeviceBase count their draw calls. For others the cast gives null
    // and both counters stay as they are.
    if (const auto* counted = dynamic_cast<const CGfxDeviceBase*>(static_cast<IGfxDevice*>(m_pDevice))) {
        const uint64_t total = counted->GetDrawCalls();
        // The device keeps a running total, so a frame is the difference between two presents:
        // 1200 at the last one and 1500 now make 300. The cap keeps the 64-bit difference inside
        // the signed 32-bit member.
        m_LastFrameDrawCalls = int32_t(std::min<uint64_t>(total - m_DrawCallsAtPresent, INT32_MAX));
        m_DrawCallsAtPresent = total;
    }
    m_LastResult = m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void CRenderDevice::SetTransform(uint32_t state, const Matrix4& matrix)
{
    if (m_pDevice) m_pDevice->SetTransform(state, ToGfx(matrix));
}

// The device holds the only copy of the transforms, so this reads back what was last set there.
// Without a device the result is whatever a new GfxMatrix contains.
Matrix4 CRenderDevice::GetTransform(uint32_t state)
{
    GfxMatrix g;
    if (m_pDevice) m_pDevice->GetTransform(state, &g);
    return FromGfx(g);
}

void CRenderDevice::SetWorldTransform(Matrix4 matrix) { SetTransform(D3DTS_WORLD, matrix); }
void CRenderDevice::SetViewTransform(Matrix4 matrix) { SetTransform(D3DTS_VIEW, matrix); }
void CRenderDevice::SetProjectionTransform(Matrix4 matrix) { SetTransform(D3DTS_PROJECTION, matrix); }
Matrix4 CRenderDevice::GetWorldTransform() { return GetTransform(D3DTS_WORLD); }
Matrix4 CRenderDevice::GetViewTransform() { return GetTransform(D3DTS_VIEW); }
Matrix4 CRenderDevice::GetProjectionTransform() { return GetTransform(D3DTS_PROJECTION); }

bool CRenderDevice::SetRenderState(uint32_t state, uint32_t value, uint32_t* previousOut)
{
    if (!m_pDevice) return false;
    // The old value is read before the new one is written. If reading fails nothing is set, so a
    // caller never changes a state whose former value it could not obtain.
    if (previousOut && GfxFailed(m_pDevice->GetRenderState(state, previousOut))) return false;
    return GfxSucceeded(m_pDevice->SetRenderState(state, value));
}

void CRenderDevice::SetDirectionalLight(uint32_t index, float ambientR, float ambientG, float ambientB,
                                        float ambientA, float diffuseR, float diffuseG, float diffuseB,
                                        float diffuseA, float specularR, float specularG, float specularB,
                                        float specularA, float dirX, float dirY, float dirZ)
{
    if (!m_pDevice) return;
    GfxLight light;
    // Clears the fields a directional light does not use, such as position and range, so that
    // nothing undefined reaches the device.
    std::memset(static_cast<void*>(&light), 0, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Ambient = GfxColorValue{ambientR, ambientG, ambientB, ambientA};
    light.Diffuse = GfxColorValue{diffuseR, diffuseG, diffuseB, diffuseA};
    light.Specular = GfxColorValue{specularR, specularG, specularB, specularA};
    light.Direction[0] = dirX, light.Direction[1] = dirY, light.Direction[2] = dirZ;
    m_pDevice->SetLight(index, light);
    // Setting a light also switches it on. The direction is passed as given, without being
    // normalised.
    m_pDevice->LightEnable(index, true);
}

GfxMaterial CRenderDevice::MakeMaterial(const float diffuse[4], const float ambient[4], const float specular[4])
{
    GfxMaterial m;
    m.Diffuse = GfxColorValue{diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    m.Ambient = GfxColorValue{ambient[0], ambient[1], ambient[2], ambient[3]};
    m.Specular = GfxColorValue{specular[0], specular[1], specular[2], specular[3]};
    m.Emissive = GfxColorValue{};
    m.Power = 1.0f;
    return m;
}

GfxMaterial CRenderDevice::MakeMaterial(const MaterialEntry& material)
{
    return MakeMaterial(material.m_Diffuse, material.m_Ambient, material.m_Specular);
}

// White diffuse and ambient, so the material does not tint the light. Specular and emissive keep
// the values a new GfxMaterial starts with.
GfxMaterial CRenderDevice::MakeDefaultMaterial()
{
    GfxMaterial m;
    m.Diffuse = GfxColorValue{1, 1, 1, 1};
    m.Ambient = GfxColorValue{1, 1, 1, 1};
    m.Power = 1.0f;
    return m;
}

// ---- Named state blocks ---------------------------------------------------------------------

bool CRenderDevice::BeginStateBlock()
{
    // After success the device records state changes instead of applying them, until EndStateBlock
    // closes the recording under a name.
    return m_pDevice && GfxSucceeded(m_pDevice->BeginStateBlock());
}

bool CRenderDevice::EndStateBlock(const std::string& name)
{
    // An empty name is refused because an empty m_CurrentStateBlock stands for no current block.
    if (name.empty() || !m_pDevice) return false;
    StateBlockEntry entry;
    entry.name = name;
    if (GfxFailed(m_pDevice->EndStateBlock(&entry.handle)))
        return false;
    auto it = m_StateBlocks.find(name);
    if (it != m_StateBlocks.end()) {
        // Recording a known name again replaces its block. The old handle is deleted first, as
        // overwriting the entry would lose the last reference to it.
        m_pDevice->DeleteStateBlock(it->second.handle);
        it->second = std::move(entry);
    } else {
        m_StateBlocks.emplace(name, std::move(entry));
    }
    return true;
}

bool CRenderDevice::ApplyStateBlock(const std::string& name, bool force)
{
    // Applying the same block twice in a row is skipped by comparing names only. States changed
    // one by one in between go unnoticed, so the caller then has to pass force or call
    // ForgetStateBlock.
    if (!force && name == m_CurrentStateBlock) return true;
    auto it = m_StateBlocks.find(name);
    if (it == m_StateBlocks.end() || !m_pDevice) return false;
    m_CurrentStateBlock = name;
    m_pDevice->ApplyStateBlock(it->second.handle);
    return true;
}

// Makes the next ApplyStateBlock reach the device even when it names the block applied last.
void CRenderDevice::ForgetStateBlock() { m_CurrentStateBlock.clear(); }

void CRenderDevice::DeleteAllStateBlocks()
{
    for (auto& [name, entry] : m_StateBlocks) {
        // Without a device the handles are simply forgotten, together with the entries.
        if (m_pDevice) m_pDevice->DeleteStateBlock(entry.handle);
    }
    m_StateBlocks.clear();
    m_CurrentStateBlock.clear();
}

// ---- Render targets -------------------------------------------------------------------------

bool CRenderDevice::CreateRenderTarget(RenderTarget*& out, uint32_t width, uint32_t height, GfxFormat format)
{
    auto target = std::make_unique<RenderTarget>();
    target->width = width;
    target->height = height;
    target->format = format;
    // On failure the local target is freed on return and the caller is left with null; the list
    // never sees a target that could not be created.
    if (GfxFailed(CreateRenderTargetTexture(target->texture, width, height, format))) {
        out = nullptr;
        return false;
    }
    // The pointer is taken before the move empties the local owner. It stays valid while the list
    // grows, because the vector moves the owners and not the targets themselves.
    out = target.get();
    m_RenderTargets.push_back(std::move(target));
    return true;
}

bool CRenderDevice::DeleteRenderTarget(RenderTarget*& target)
{
    // The pointer is looked up before it is dereferenced, so null, foreign or already deleted
    // targets only give false.
    auto it = std::find_if(m_RenderTargets.begin(), m_RenderTargets.end(),
                           [target](const std::unique_ptr<RenderTarget>& held) { return held.get() == target; });
    if (!target || it == m_RenderTargets.end()) return false;
    // The texture goes before the erase, which frees the very object that target points to.
    DestroyTexture(target->texture);
    m_RenderTargets.erase(it);
    target = nullptr;
    return true;
}

// First half of a reset: the textures go but the entries keep width, height and format, from which
// RestoreRenderTargets builds them anew. Pointers handed out by CreateRenderTarget stay valid
// across it.
void CRenderDevice::ReleaseRenderTargets()
{
    for (const std::unique_ptr<RenderTarget>& target : m_RenderTargets) DestroyTexture(target->texture);
}

void CRenderDevice::RestoreRenderTargets()
{
    for (const std::unique_ptr<RenderTarget>& target : m_RenderTargets) {
        if (GfxFailed(CreateRenderTargetTexture(target->texture, target->width, target->height, target->format)))
            Logger().Error("Renderziel %ux%u konnte nicht wiederhergestellt werden\n", target->width, target->height);
        // Goes up even if the texture could not be recreated, since the old one is gone either
        // way.
        ++target->generation;
    }
}

// Unlike ReleaseRenderTargets this frees the entries too, so every pointer handed out by
// CreateRenderTarget is invalid afterwards.
void CRenderDevice::DestroyRenderTargets()
{
    for (const std::unique_ptr<RenderTarget>& target : m_RenderTargets) DestroyTexture(target->texture);
    m_RenderTargets.clear();
}

// ---- Resources ------------------------------------------------------------------------------

GfxResult CRenderDevice::CreateTexture(IGfxTexture*& out, uint32_t width, uint32_t height, uint32_t levels,
                                       GfxFormat format)
{
    out = nullptr;
    if (!m_pDevice) return D3DERR_INVALIDCALL;
    // The managed pool lets Direct3D keep its own copy and restore the texture after a reset, so
    // ResetDevice need not know about it.
    const GfxResult r = m_pDevice->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &out);
    if (GfxSucceeded(r)) AddTextureMemory(out);
    return r;
}

GfxResult CRenderDevice::CreateRenderTargetTexture(IGfxTexture*& out, uint32_t width, uint32_t height, GfxFormat format)
{
    out = nullptr;
    if (!m_pDevice) return D3DERR_INVALIDCALL;
    // Render targets are only allowed in the default pool, which does not survive a reset; hence
    // the release and restore around it. They have a single level.
    const GfxResult r = m_pDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &out);
    if (GfxSucceeded(r)) AddTextureMemory(out);
    return r;
}

void CRenderDevice::DestroyTexture(IGfxTexture*& texture)
{
    if (!texture) return;
    // The sizes are read from the texture itself, so this has to come before Release, after which
    // the object may no longer exist.
    SubtractTextureMemory(texture);
    texture->Release();
    texture = nullptr;
}

GfxResult CRenderDevice::CreateImageSurface(IGfxSurface*& out, uint32_t width, uint32_t height, GfxFormat format)
{
    out = nullptr;
    return m_pDevice ? m_pDevice->CreateImageSurface(width, height, format, &out) : D3DERR_INVALIDCALL;
}

// The device takes the format before the pool, the reverse of the order here. Buffers are not
// tracked, so the owner of one in the default pool has to release it before ResetDevice.
GfxResult CRenderDevice::CreateIndexBuffer(IGfxIndexBuffer*& out, uint32_t length, uint32_t usage, uint32_t pool,
                                           GfxFormat format)
{
    out = nullptr;
    return m_pDevice ? m_pDevice->CreateIndexBuffer(length, usage, format, pool, &out) : D3DERR_INVALIDCALL;
}

GfxResult CRenderDevice::CreateVertexBuffer(IGfxVertexBuffer*& out, uint32_t fvf, uint32_t length, uint32_t usage,
                                            uint32_t pool)
{
    out = nullptr;
    return m_pDevice ? m_pDevice->CreateVertexBuffer(length, usage, fvf, pool, &out) : D3DERR_INVALIDCALL;
}

void CRenderDevice::AddTextureMemory(IGfxTexture* texture)
{
    if (!texture) return;
    GfxSurfaceDesc desc;
    // Every mip level counts. A 256x256 texture with 32 bits and a full chain adds 262144 bytes
    // for the first level and 349524 in all.
    for (uint32_t i = 0; i < texture->GetLevelCount(); ++i)
        if (GfxSucceeded(texture->GetLevelDesc(i, &desc))) m_TextureMemory += int32_t(desc.Size);
}

// Mirrors AddTextureMemory level by level, so the total balances only if each texture is added
// once and subtracted once.
void CRenderDevice::SubtractTextureMemory(IGfxTexture* texture)
{
    if (!texture) return;
    GfxSurfaceDesc desc;
    for (uint32_t i = 0; i < texture->GetLevelCount(); ++i)
        if (GfxSucceeded(texture->GetLevelDesc(i, &desc))) m_TextureMemory -= int32_t(desc.Size);
}

bool CRenderDevice::GetTextureSize(uint32_t level, IGfxTexture* texture, uint32_t& width, uint32_t& height)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(level, &desc))) return false;
    width = desc.Width;
    height = desc.Height;
    return true;
}

bool CRenderDevice::FillTexture(IGfxTexture* texture, uint32_t level, uint32_t argb)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(level, &desc))) return false;
    const int bits = GfxFormatBits(desc.Format);
    // The fill below writes whole texels of two or four bytes, so other sizes and depth formats
    // are turned away before anything is locked.
    if ((bits != 16 && bits != 32) || GfxIsDepthFormat(desc.Format)) return false;
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(level, &locked, nullptr, 0))) return false;
    // 16-bit formats get the colour converted to their own layout.
    uint8_t texel[4];
    GfxArgbToTexel(desc.Format, argb, texel);
    // For the two 32-bit colour formats the value is stored bit for bit, replacing the converted
    // texel; X8R8G8B8 thus keeps the top byte as well.
    if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) std::memcpy(texel, &argb, 4);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        // Rows are stepped by the pitch, which may be larger than width times texel size.
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) std::memcpy(row + x * uint32_t(bits / 8), texel, size_t(bits / 8));
    }
    texture->UnlockRect(level);
    return true;
}

bool CRenderDevice::GetTexel(IGfxTexture* texture, int x, int y, uint32_t level, uint32_t& valueOut, int& bitsOut)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(level, &desc))) return false;
    // The signs are checked before the casts, as -1 would otherwise become a huge unsigned number.
    // The limits are those of the chosen level, so valid coordinates shrink with each mip level.
    if (x < 0 || y < 0 || uint32_t(x) >= desc.Width || uint32_t(y) >= desc.Height) return false;
    const int bits = GfxFormatBits(desc.Format);
    if (bits != 16 && bits != 32) return false;
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return false;
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * size_t(bits / 8);
    // The raw texel is put together low byte first: 44 33 22 11 gives 0x11223344. The top byte is
    // widened before its shift, because shifting 0x80 or more by 24 would overflow a signed int. A
    // 16-bit texel leaves the upper half zero.
    valueOut = bits == 32 ? uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24)
                          : uint32_t(p[0] | (p[1] << 8));
    bitsOut = bits;
    texture->UnlockRect(level);
    return true;
}

bool CRenderDevice::SetTexel(IGfxTexture* texture, int x, int y, uint32_t level, uint32_t value)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(level, &desc))) return false;
    if (x < 0 || y < 0 || uint32_t(x) >= desc.Width || uint32_t(y) >= desc.Height) return false;
    const int bits = GfxFormatBits(desc.Format);
    GfxLockedRect locked;
    // The format test comes first, so an unsuitable texture is never locked and this return has
    // nothing to unlock.
    if ((bits != 16 && bits != 32) || GfxFailed(texture->LockRect(level, &locked, nullptr, D3DLOCK_NOSYSLOCK)))
        return false;
    uint8_t* p = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * size_t(bits / 8);
    // Writes the value in the layout GetTexel returns, low byte first and without conversion. For
    // a 16-bit texture 0x1234 is stored as 34 12 and higher bits are dropped.
    for (int i = 0; i < bits / 8; ++i) p[i] = uint8_t(value >> (8 * i));
    texture->UnlockRect(level);
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

bool CRenderDevice::DrawUP(uint32_t fvf, uint32_t type, uint32_t primitives, const void* vertices, uint32_t stride)
{
    if (!m_pDevice || !vertices) return false;
    // The vertex format code is set on each draw, so callers need not set one, but it also stays
    // in force afterwards.
    m_pDevice->SetVertexShader(fvf);
    return GfxSucceeded(m_pDevice->DrawPrimitiveUP(type, primitives, vertices, stride));
}

bool CRenderDevice::DrawIndexedUP(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t stride)
{
    if (!m_pDevice || !vertices || !indices) return false;
    m_pDevice->SetVertexShader(fvf);
    // Two 16-bit indices make one line, so an odd last index is ignored.
    return GfxSucceeded(m_pDevice->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, vertexCount, indexCount / 2, indices,
                                                          D3DFMT_INDEX16, vertices, stride));
}

// The count is in vertices and an incomplete triangle is dropped: 7 vertices draw 2. The stride
// has to match the vertex layout, 32 bytes for lit and screen vertices and 28 for coloured ones.
bool CRenderDevice::DrawLitTriangleList(const void* v, uint32_t count) { return DrawUP(FVF_LIT, D3DPT_TRIANGLELIST, count / 3, v, 32); }
bool CRenderDevice::DrawTriangleList(const void* v, uint32_t count) { return DrawUP(FVF_COLOURED, D3DPT_TRIANGLELIST, count / 3, v, 28); }
// A strip of n vertices holds n - 2 triangles.
bool CRenderDevice::DrawTriangleStrip(const void* v, uint32_t count) { return count >= 3 && DrawUP(FVF_COLOURED, D3DPT_TRIANGLESTRIP, count - 2, v, 28); }
bool CRenderDevice::DrawScreenTriangleStrip(const void* v, uint32_t count) { return DrawUP(FVF_SCREEN, D3DPT_TRIANGLESTRIP, count / 2, v, 32); }
// Takes the number of triangles, not of vertices; n triangles read n + 2 vertices.
bool CRenderDevice::DrawTriangleFan(const void* v, uint32_t primitiveCount) { return DrawUP(FVF_COLOURED, D3DPT_TRIANGLEFAN, primitiveCount, v, 28); }
bool CRenderDevice::DrawLineList(const void* v, uint32_t count) { return DrawUP(FVF_COLOURED, D3DPT_LINELIST, count / 2, v, 28); }
bool CRenderDevice::DrawScreenLineList(const void* v, uint32_t count) { return DrawUP(FVF_SCREEN, D3DPT_LINELIST, count / 2, v, 32); }
bool CRenderDevice::DrawLineStrip(const void* v, uint32_t count) { return DrawUP(FVF_COLOURED, D3DPT_LINESTRIP, count / 2, v, 28); }

bool CRenderDevice::DrawIndexedLineList(const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                                        uint32_t indexCount)
{
    return DrawIndexedUP(FVF_COLOURED, vertices, vertexCount, indices, indexCount, 28);
}

bool CRenderDevice::DrawScreenIndexedLineList(const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                                              uint32_t indexCount)
{
    return DrawIndexedUP(FVF_SCREEN, vertices, vertexCount, indices, indexCount, 32);
}

// ---- Geometry -------------------------------------------------------------------------------

void CRenderDevice::UpdateFrustum()
{
    // With view and projection combined but no world matrix, the planes come out in world space,
    // so the tests below expect world coordinates.
    const Matrix4 m = RowProduct(GetViewTransform(), GetProjectionTransform());
    auto column = [&](int c, float out[4]) {
        for (int r = 0; r < 4; ++r) out[r] = m.m[r][c];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0), column(1, c1), column(2, c2), column(3, c3);
    const float* first[6] = {c3, c3, c3, c3, c3, c3};
    const float* second[6] = {c2, c2, c0, c0, c1, c1};
    const float sign[6] = {1, -1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        float* plane = m_FrustumPlanes[p];
        // Each plane is the w column plus or minus another column. Plane 2 is w + x, positive to
        // the right of the left edge, and plane 3 is w - x, positive to the left of the right
        // edge; inside is always the positive side.
        for (int i = 0; i < 4; ++i) plane[i] = first[p][i] + sign[p] * second[p][i];
        // Unit normals turn the plane value into a true distance, which SphereInFrustum compares
        // with a radius. A zero normal is left undivided.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
            for (float& v : m_FrustumPlanes[p]) v /= length;
    }
}

// Returns 0 for outside, 1 for crossing and 2 for wholly inside. With radius 5, a distance of -5
// to any plane gives 0, 3 rules out a 2, and 6 passes. Near a corner of the frustum a sphere
// outside may still get 1, as each plane is tested alone.
int CRenderDevice::SphereInFrustum(float x, float y, float z, float radius) const
{
    bool inside = true;
    for (const auto& p : m_FrustumPlanes) {
        const float dist = p[0] * x + p[1] * y + p[2] * z + p[3];
        if (dist <= -radius) return 0;
        if (!(dist > radius)) inside = false;
    }
    return inside ? 2 : 1;
}

int CRenderDevice::BoxInFrustum(const Vector3 corners[8]) const
{
    bool inside = true;
    for (const auto& p : m_FrustumPlanes) {
        int in = 0;
        for (int i = 0; i < 8; ++i)
            if (p[0] * corners[i].x + p[1] * corners[i].y + p[2] * corners[i].z + p[3] > 0.0f) ++in;
        // The box is certainly outside only when all eight corners lie behind the same plane.
        // Corners behind different planes give 1, even if the box misses the frustum, so 1 means
        // "may be visible".
        if (in == 0) return 0;
        if (in != 8) inside = false;
    }
    return inside ? 2 : 1;
}

Vector3 CRenderDevice::ProjectToScreen(const Vector3& point, const Matrix4& world)
{
    GfxViewport vp;
    if (m_pDevice) m_pDevice->GetViewport(&vp);
    const Matrix4 m = RowProduct(RowProduct(world, GetViewTransform()), GetProjectionTransform());
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = point.x * m.m[0][c] + point.y * m.m[1][c] + point.z * m.m[2][c] + m.m[3][c];
    const float halfW = float(vp.Width / 2), halfH = float(vp.Height / 2);
    // The division by w gives -1 to 1, which is mapped to pixels with y turned downwards: the
    // middle of an 800x600 viewport is 400, 300. This holds for points in front of the camera,
    // where w is positive. The viewport's own offset is not added.
    return Vector3((out[0] / out[3] + 1.0f) * halfW, (1.0f - out[1] / out[3]) * halfH, out[2] / out[3]);
}

Vector3 CRenderDevice::ScreenToWorldDirectionEx(float x, float y, float length, float fieldOfView, float aspectFactor)
{
    GfxViewport vp;
    if (m_pDevice) m_pDevice->GetViewport(&vp);
    // An empty viewport, or a missing device that leaves the size at zero, must not cause a
    // division by zero.
    const float w = vp.Width ? float(vp.Width) : 1.0f, h = vp.Height ? float(vp.Height) : 1.0f;
    const float t = std::tan(fieldOfView / 2.0f);
    // The pixel becomes -1 to 1 and is scaled to the view's extent at that depth: x = 600 of 800
    // gives 0.5. The field of view is vertical and in radians; an aspect factor of 0.75 widens x
    // by 4/3.
    const float vx = (2.0f * x / w - 1.0f) * t / aspectFactor * length;
    const float vy = (1.0f - 2.0f * y / h) * t * length;
    const float vz = length;
    Matrix4 inverse;
    Mat4Inverse(inverse, GetViewTransform());
    const auto& a = inverse.m;
    // Row 3 of the inverse view is the camera position, so the result is a world point at depth
    // length along the ray. For a bare direction the caller has to subtract the camera position.
    return Vector3(vx * a[0][0] + vy * a[1][0] + vz * a[2][0] + a[3][0],
                   vx * a[0][1] + vy * a[1][1] + vz * a[2][1] + a[3][1],
                   vx * a[0][2] + vy * a[1][2] + vz * a[2][2] + a[3][2]);
}

Vector3 CRenderDevice::ScreenToWorldDirection(float x, float y, float length)
{
    return ScreenToWorldDirectionEx(x, y, length, m_FieldOfView, m_AspectFactor);
}

bool CRenderDevice::SetGamma(float red, float green, float blue)
{
    GfxCaps caps;
    if (!m_pDevice || GfxFailed(m_pDevice->GetDeviceCaps(&caps)) || !(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)) return false;
    GfxGammaRamp ramp;
    const float factors[3] = {red, green, blue};
    uint16_t* channels[3] = {ramp.red, ramp.green, ramp.blue};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const float v = factors[c] * 65535.0f * float(i) / 255.0f;
            // Factor 1 gives a straight ramp, with entry 128 at 32896; factor 2 reaches the limit
            // from entry 128 on. Clamping comes before the cast because converting a float outside
            // the 16-bit range is undefined.
            channels[c][i] = uint16_t(v >= 65535.0f ? 65535.0f : v <= 0.0f ? 0.0f : v);
        }
    m_pDevice->SetGammaRamp((caps.Caps2 & D3DCAPS2_CANCALIBRATEGAMMA) ? D3DSGR_CALIBRATE : D3DSGR_NO_CALIBRATION, ramp);
    return true;
}

bool CRenderDevice::CompressesModelTextures() const
{
    // Follows the global setting, not m_bTextureCompression, which records what this device
    // supports.
    return TextureCompressionSwitch.load();
}

TextureEntry* CRenderDevice::LoadModelTexture(const std::string& path, bool compressed, int32_t levels, int32_t mipShift)
{
    return GetTextureCache().GetTexture(path, compressed, levels, mipShift);
}

void CRenderDevice::UnloadModelTexture(const std::string& path)
{
    GetTextureCache().UnloadTexture(path);
}

bool CRenderDevice::CreateModelVertexBuffer(IGfxVertexBuffer*& out, uint32_t length, uint32_t usage, uint32_t pool)
{
    out = nullptr;
    // The vertex format 0 leaves the layout open, as a buffer for a vertex shader needs. Success
    // without a buffer is reported as failure, so true guarantees a usable pointer.
    return GfxSucceeded(CreateVertexBuffer(out, 0, length, usage, pool)) && out;
}
