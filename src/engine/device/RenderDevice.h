#pragma once
// The program's one graphics device and the services the engine draws with: transforms,
// named state blocks (the render passes), render targets, frustum tests, screen projection,
// gamma, light, materials and fixed-format draw calls from user memory.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/models/ModelDevice.h"
#include "platform/GfxPtr.h"
#include "platform/GraphicsDevice.h"

class CPlatformWindow;
class CTextureCache;

// A render-target texture. The generation counts re-creations after device resets: a holder
// that remembers the generation it drew with can tell that the contents are gone.
struct RenderTarget {
    int32_t generation = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
    IGfxTexture* texture = nullptr; // null while released
};

struct StateBlockEntry {
    std::string name;
    uint32_t handle = 0;
};

struct PixelFormatInfo {
    char name[256] = {};
    int32_t bits = 0;
    int32_t widths[4] = {};  // red, green, blue, alpha
    uint32_t masks[4] = {};
};
void GetPixelFormatInfo(GfxFormat format, PixelFormatInfo& info);

// Vertex layouts of the fixed-format draw calls.
struct LitVertex { // 0x112, 32 bytes
    float x, y, z, nx, ny, nz, u, v;
};
struct ColouredVertex { // 0x1C2, 28 bytes
    float x, y, z;
    uint32_t diffuse, specular;
    float u, v;
};
struct ScreenVertex { // 0x1C4, 32 bytes
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(LitVertex) == 32 && sizeof(ColouredVertex) == 28 && sizeof(ScreenVertex) == 32);

constexpr uint32_t FVF_LIT = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;                       // 0x112
constexpr uint32_t FVF_COLOURED = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;   // 0x1C2
constexpr uint32_t FVF_SCREEN = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4

struct MaterialEntry;

class CRenderDevice : public IModelDevice {
public:
    CRenderDevice();
    // For tools and tests: a given system (e.g. a configured null back end).
    explicit CRenderDevice(std::unique_ptr<IGfxSystem> system);
    ~CRenderDevice() override;
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // What the models ask of the device (engine/models/ModelDevice.h).
    IGfxDevice* GetModelGfxDevice() const override { return GetD3DDevice(); }
    bool CompressesModelTextures() const override;
    TextureEntry* LoadModelTexture(const std::string& path, bool compressed, int32_t levels, int32_t mipShift) override;
    void UnloadModelTexture(const std::string& path) override;
    bool CreateModelVertexBuffer(IGfxVertexBuffer*& out, uint32_t length, uint32_t usage, uint32_t pool) override;
    std::recursive_mutex& ModelResourceLock() override { return m_TextureLock; }
    Matrix4 GetModelWorldTransform() override { return GetWorldTransform(); }
    Vector3 ModelScreenRay(float x, float y, float length) override { return ScreenToWorldDirection(x, y, length); }

    // Creation and lifetime.
    bool Init(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width, int height,
              bool compressTextures, bool wantStencil, bool waitForVSync, uint32_t backBufferCount);
    bool ChooseDepthFormat(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width, int height,
                           GfxFormat backBufferFormat, uint32_t refreshRate, bool compressTextures, bool wantStencil,
                           bool windowed, bool waitForVSync, uint32_t backBufferCount);
    bool CreateD3DDevice(CPlatformWindow* window, uint32_t adapter, uint32_t deviceType, int width, int height,
                         GfxFormat backBufferFormat, GfxFormat depthStencilFormat, uint32_t refreshRate,
                         bool windowed, bool waitForVSync, uint32_t backBufferCount);
    bool ResetDevice();
    bool ChangeDisplayMode(int width, int height, int colourDepth, uint32_t refreshRate);
    void Shutdown();
    bool ShowError(const char* text);
    // True while the device can draw; a lost device is not an error, the frame is skipped.
    bool IsDeviceReady();

    // Frame and transforms.
    void Clear(uint32_t colour, float depth);
    void ClearTarget(uint32_t colour);
    // Also closes the frame's count of draw calls.
    void Present();
    // Draw calls handed to the back end between the last two presents (0 before the first).
    int32_t GetLastFrameDrawCalls() const { return m_LastFrameDrawCalls; }
    void SetWorldTransform(Matrix4 matrix);
    void SetViewTransform(Matrix4 matrix);
    void SetProjectionTransform(Matrix4 matrix);
    Matrix4 GetWorldTransform();
    Matrix4 GetViewTransform();
    Matrix4 GetProjectionTransform();
    bool SetRenderState(uint32_t state, uint32_t value, uint32_t* previousOut = nullptr);
    void SetDirectionalLight(uint32_t index, float ambientR, float ambientG, float ambientB, float ambientA,
                             float diffuseR, float diffuseG, float diffuseB, float diffuseA, float specularR,
                             float specularG, float specularB, float specularA, float dirX, float dirY, float dirZ);
    static GfxMaterial MakeMaterial(const float diffuse[4], const float ambient[4], const float specular[4]);
    // A model material's colours; its transparency and texture are the drawing's business.
    static GfxMaterial MakeMaterial(const MaterialEntry& material);
    static GfxMaterial MakeDefaultMaterial();

    // Named state blocks.
    bool BeginStateBlock();
    bool EndStateBlock(const std::string& name);
    bool ApplyStateBlock(const std::string& name, bool force = false);
    void ForgetStateBlock();
    void DeleteAllStateBlocks();
    const std::string& GetCurrentStateBlock() const { return m_CurrentStateBlock; }
    bool HasStateBlock(const std::string& name) const { return m_StateBlocks.count(name) != 0; }

    // Render targets.
    bool CreateRenderTarget(RenderTarget*& out, uint32_t width, uint32_t height, GfxFormat format);
    bool DeleteRenderTarget(RenderTarget*& target);
    void ReleaseRenderTargets();
    void RestoreRenderTargets();
    void DestroyRenderTargets();

    // Resource wrappers (Direct3D-style results).
    GfxResult CreateTexture(IGfxTexture*& out, uint32_t width, uint32_t height, uint32_t levels, GfxFormat format);
    GfxResult CreateRenderTargetTexture(IGfxTexture*& out, uint32_t width, uint32_t height, GfxFormat format);
    void DestroyTexture(IGfxTexture*& texture);
    GfxResult CreateImageSurface(IGfxSurface*& out, uint32_t width, uint32_t height, GfxFormat format);
    GfxResult CreateIndexBuffer(IGfxIndexBuffer*& out, uint32_t length, uint32_t usage, uint32_t pool, GfxFormat format);
    GfxResult CreateVertexBuffer(IGfxVertexBuffer*& out, uint32_t fvf, uint32_t length, uint32_t usage, uint32_t pool);
    void AddTextureMemory(IGfxTexture* texture);
    void SubtractTextureMemory(IGfxTexture* texture);
    bool GetTextureSize(uint32_t level, IGfxTexture* texture, uint32_t& width, uint32_t& height);
    bool FillTexture(IGfxTexture* texture, uint32_t level, uint32_t argb);
    bool GetTexel(IGfxTexture* texture, int x, int y, uint32_t level, uint32_t& valueOut, int& bitsOut);
    bool SetTexel(IGfxTexture* texture, int x, int y, uint32_t level, uint32_t value);

    // Drawing from user memory with fixed vertex formats.
    bool DrawLitTriangleList(const void* vertices, uint32_t count);
    bool DrawTriangleList(const void* vertices, uint32_t count);
    bool DrawTriangleStrip(const void* vertices, uint32_t count);
    bool DrawScreenTriangleStrip(const void* vertices, uint32_t count);
    bool DrawTriangleFan(const void* vertices, uint32_t primitiveCount);
    bool DrawLineList(const void* vertices, uint32_t count);
    bool DrawScreenLineList(const void* vertices, uint32_t count);
    bool DrawLineStrip(const void* vertices, uint32_t count);
    bool DrawIndexedLineList(const void* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
    bool DrawScreenIndexedLineList(const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t indexCount);

    // Geometry.
    void UpdateFrustum();
    int SphereInFrustum(float x, float y, float z, float radius) const;
    int BoxInFrustum(const Vector3 corners[8]) const;
    // Screen x, y and depth of a point in the space of the given world matrix.
    Vector3 ProjectToScreen(const Vector3& point, const Matrix4& world);
    Vector3 ScreenToWorldDirectionEx(float x, float y, float length, float fieldOfView, float aspectFactor);
    Vector3 ScreenToWorldDirection(float x, float y, float length);
    bool SetGamma(float red, float green, float blue);

    IGfxDevice* GetD3DDevice() const { return m_pDevice; }
    IGfxSystem* GetD3D() const { return m_pD3D.get(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool IsWindowed() const { return m_bWindowed; }
    bool IsTextureCompressionEnabled() const { return m_bTextureCompression; }
    bool IsStencilWanted() const { return m_bWantStencil; }
    GfxFormat GetBackBufferFormat() const { return m_BackBufferFormat; }
    GfxFormat GetDepthStencilFormat() const { return m_DepthStencilFormat; }
    const GfxPresentParameters& GetPresentParameters() const { return m_PresentParams; }
    GfxResult GetLastResult() const { return m_LastResult; }
    int32_t GetTextureMemory() const { return m_TextureMemory; }
    const std::list<std::unique_ptr<RenderTarget>>& GetRenderTargets() const { return m_RenderTargets; }
    const float* GetFrustumPlane(int index) const { return m_FrustumPlanes[index]; }

    // Projection parameters; the camera writes them and builds its projection from them.
    float m_AspectFactor = 0.75f;
    float m_FieldOfView = 0.7853982f;
    float m_NearPlane = 1.0f;
    float m_FarPlane = 1000.0f;
    // Public so that a caller may switch it around its own loads and restore it.
    GfxFormat m_DefaultTextureFormat = D3DFMT_A4R4G4B4;
    GfxFormat m_CompressedTextureFormat = D3DFMT_DXT3;
    // Held by every texture load of the texture cache (loader threads included).
    std::recursive_mutex m_TextureLock;
    // The texture and image-surface caches (engine/device/TextureCache.h), made on first use.
    CTextureCache& GetTextureCache();

private:
    bool DrawUP(uint32_t fvf, uint32_t type, uint32_t primitives, const void* vertices, uint32_t stride);
    bool DrawIndexedUP(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                       uint32_t indexCount, uint32_t stride);
    void SetTransform(uint32_t state, const Matrix4& matrix);
    Matrix4 GetTransform(uint32_t state);

    std::unique_ptr<IGfxSystem> m_pD3D;
    CGfxPtr<IGfxDevice> m_pDevice;
    CPlatformWindow* m_hFocusWindow = nullptr;
    uint32_t m_Adapter = 0;
    uint32_t m_DeviceType = D3DDEVTYPE_HAL;
    int m_Width = 0;
    int m_Height = 0;
    GfxFormat m_BackBufferFormat = D3DFMT_UNKNOWN;
    GfxFormat m_DepthStencilFormat = D3DFMT_UNKNOWN;
    bool m_bWindowed = true;
    bool m_bWantStencil = false;
    bool m_bTextureCompression = false;
    GfxPresentParameters m_PresentParams;
    GfxResult m_LastResult = D3D_OK;
    uint64_t m_DrawCallsAtPresent = 0;
    int32_t m_LastFrameDrawCalls = 0;
    // Changed by loader threads under the texture lock and by the main thread without it.
    std::atomic<int32_t> m_TextureMemory{0};
    float m_FrustumPlanes[6][4] = {};
    std::list<std::unique_ptr<RenderTarget>> m_RenderTargets;
    std::unique_ptr<CTextureCache> m_pTextureCache;
    std::map<std::string, StateBlockEntry> m_StateBlocks;
    std::string m_CurrentStateBlock;
};

// The one device of the program (null until the start-up has created it).
extern CRenderDevice* g_pRenderDevice;
