#pragma once
// The state model that every graphics back end shares: render and stage states with their
// defaults, transforms, lights, state blocks, resources with CPU copies, the lost-device
// rules and the call log. A back end only turns the current state into pictures (OnDraw,
// OnClear, OnPresent and friends); everything observable through IGfxDevice other than pixels
// is decided here, so the null back end and the OpenGL one cannot disagree about it.
#include <atomic>
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/GraphicsDevice.h"

class CGfxDeviceBase;
class CGfxTexture;

// A surface: one level of a texture, a CPU image surface, a depth surface or the back buffer.
class CGfxSurface final : public IGfxSurface {
public:
    enum EKind { TEXTURE_LEVEL, IMAGE, DEPTH, BACK_BUFFER };

    uint32_t AddRef() override;
    uint32_t Release() override;
    GfxResult GetDesc(GfxSurfaceDesc* desc) override;
    GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect() override;

    EKind m_Kind = IMAGE;
    CGfxDeviceBase* m_Device = nullptr;
    CGfxTexture* m_Texture = nullptr; // TEXTURE_LEVEL: the owner
    uint32_t m_Level = 0;
    GfxSurfaceDesc m_Desc;
    uint32_t m_Pitch = 0;
    std::vector<uint8_t> m_Data; // CPU copy (empty for depth surfaces)
    bool m_Locked = false;
    uint32_t m_Version = 1; // bumped by every unlock that may have written
    void* m_Backend = nullptr;

private:
    friend class CGfxDeviceBase;
    friend class CGfxTexture;
    ~CGfxSurface() override;
    std::atomic<uint32_t> m_Refs{1};
};

class CGfxTexture final : public IGfxTexture {
public:
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetLevelCount() override { return uint32_t(m_Levels.size()); }
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect(uint32_t level) override;
    GfxResult GetSurfaceLevel(uint32_t level, IGfxSurface** surface) override;

    CGfxDeviceBase* m_Device = nullptr;
    uint32_t m_Width = 0, m_Height = 0, m_Usage = 0, m_Pool = 0;
    GfxFormat m_Format = D3DFMT_UNKNOWN;
    std::vector<CGfxSurface*> m_Levels; // owned; their references count on the texture
    void* m_Backend = nullptr;
    uint32_t m_UploadedVersion = 0; // back-end bookkeeping
    uint64_t m_SamplerKey = 0;      // back-end bookkeeping: filter and address modes last set
    // Never reused while the program runs, unlike the object's address.
    const uint64_t m_Serial = NextSerial();

    // Sum of the level versions: changes whenever any level was unlocked.
    uint32_t ContentVersion() const;
    static uint64_t NextSerial();

private:
    friend class CGfxDeviceBase;
    ~CGfxTexture() override;
    std::atomic<uint32_t> m_Refs{1};
};

class CGfxBuffer final : public IGfxVertexBuffer, public IGfxIndexBuffer {
public:
    uint32_t AddRef() override;
    uint32_t Release() override;
    GfxResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
    GfxResult Unlock() override;
    GfxResult GetDesc(GfxBufferDesc* desc) override;

    CGfxDeviceBase* m_Device = nullptr;
    GfxBufferDesc m_Desc;
    std::vector<uint8_t> m_Data;
    bool m_Locked = false;
    bool m_LockedReadOnly = false;
    bool m_IsIndex = false;
    // Bumped by every unlock that may have written: a back end keeping a copy of the contents
    // uploads again only when it changed, so static buffers go to the card once.
    std::atomic<uint32_t> m_Version{1};
    void* m_Backend = nullptr;
    uint32_t m_UploadedVersion = 0; // back-end bookkeeping

private:
    friend class CGfxDeviceBase;
    ~CGfxBuffer() override;
    std::atomic<uint32_t> m_Refs{1};
};

// What a draw call hands the back end: vertices already resolved to memory.
struct GfxDrawCall {
    uint32_t type = 0;
    uint32_t primCount = 0;
    const uint8_t* vertices = nullptr; // vertex 0 of the call (base vertex applied)
    uint32_t stride = 0;
    uint32_t vertexCount = 0;          // vertices addressable from 'vertices'
    const uint8_t* indices = nullptr;  // null for non-indexed draws
    uint32_t indexSize = 0;            // 2 or 4
    uint32_t indexCount = 0;
    uint32_t shader = 0;               // FVF or shader handle
    // Where the vertices and indices came from: a buffer (the back end may keep its contents
    // on the card) or user memory (null).
    CGfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;         // bytes from the buffer's start to 'vertices'
    CGfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;          // bytes from the buffer's start to 'indices'
};

class CGfxDeviceBase : public IGfxDevice {
public:
    struct VertexShaderRecord {
        std::vector<uint32_t> declaration;
        std::string code;
        uint32_t usage = 0;
        // Register -> (byte offset in the stream, data type), from the declaration.
        std::map<uint32_t, std::pair<uint32_t, uint32_t>> inputs;
        uint32_t stride = 0;
        void* backend = nullptr; // a translated program once a back end provides one
    };

    CGfxDeviceBase(const GfxPresentParameters& params, const GfxCaps& caps, uint32_t behaviourFlags);
    ~CGfxDeviceBase() override;

    uint32_t AddRef() override;
    uint32_t Release() override;

    GfxResult TestCooperativeLevel() override;
    GfxResult Reset(const GfxPresentParameters& params) override;
    GfxResult GetDeviceCaps(GfxCaps* caps) override;
    GfxResult GetDisplayMode(GfxDisplayMode* mode) override;
    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override;
    GfxResult Present(const GfxRect* src, const GfxRect* dst, void* window, const void* dirty) override;
    void SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp) override;
    void GetGammaRamp(GfxGammaRamp* ramp) override;

    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    GfxResult GetRenderState(uint32_t state, uint32_t* value) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    GfxResult SetTexture(uint32_t stage, IGfxTexture* texture) override;
    GfxResult GetTexture(uint32_t stage, IGfxTexture** texture) override;
    GfxResult SetTransform(uint32_t state, const GfxMatrix& matrix) override;
    GfxResult GetTransform(uint32_t state, GfxMatrix* matrix) override;
    GfxResult SetViewport(const GfxViewport& viewport) override;
    GfxResult GetViewport(GfxViewport* viewport) override;
    GfxResult SetMaterial(const GfxMaterial& material) override;
    GfxResult GetMaterial(GfxMaterial* material) override;
    GfxResult SetLight(uint32_t index, const GfxLight& light) override;
    GfxResult GetLight(uint32_t index, GfxLight* light) override;
    GfxResult LightEnable(uint32_t index, bool enable) override;
    GfxResult GetLightEnable(uint32_t index, bool* enable) override;

    GfxResult BeginStateBlock() override;
    GfxResult EndStateBlock(uint32_t* handle) override;
    GfxResult ApplyStateBlock(uint32_t handle) override;
    GfxResult CaptureStateBlock(uint32_t handle) override;
    GfxResult DeleteStateBlock(uint32_t handle) override;

    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            uint32_t pool, IGfxTexture** texture) override;
    GfxResult CreateImageSurface(uint32_t width, uint32_t height, GfxFormat format, IGfxSurface** surface) override;
    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                        IGfxSurface** surface) override;
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 IGfxVertexBuffer** buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, uint32_t pool,
                                IGfxIndexBuffer** buffer) override;
    GfxResult CopyRects(IGfxSurface* src, const GfxRect* srcRects, uint32_t count, IGfxSurface* dst,
                        const GfxPoint* dstPoints) override;
    GfxResult GetFrontBuffer(IGfxSurface* destination) override;
    GfxResult GetBackBuffer(uint32_t index, IGfxSurface** surface) override;
    GfxResult SetRenderTarget(IGfxSurface* target, IGfxSurface* depth) override;
    GfxResult GetRenderTarget(IGfxSurface** target) override;
    GfxResult GetDepthStencilSurface(IGfxSurface** depth) override;

    GfxResult SetVertexShader(uint32_t handle) override;
    GfxResult GetVertexShader(uint32_t* handle) override;
    GfxResult CreateVertexShader(const uint32_t* declaration, const char* code, uint32_t usage,
                                 uint32_t* handle) override;
    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) override;
    GfxResult GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count) override;

    GfxResult SetStreamSource(uint32_t stream, IGfxVertexBuffer* buffer, uint32_t stride) override;
    GfxResult SetIndices(IGfxIndexBuffer* buffer, uint32_t baseVertexIndex) override;
    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) override;
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                   uint32_t primCount) override;
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride) override;
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                     const void* indices, GfxFormat indexFormat, const void* vertices,
                                     uint32_t stride) override;
    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override;

    // Lost-device simulation: Lost makes the device unusable (TestCooperativeLevel reports
    // DEVICELOST), Restorable lets the next Reset succeed (DEVICENOTRESET).
    // testsUntilRestorable > 0: the device turns restorable by itself after that many
    // TestCooperativeLevel calls (a window that regains the focus).
    void SimulateDeviceLost(int testsUntilRestorable = 0);
    void SimulateDeviceRestorable();

    // For automated runs that look only at some frames: while on, draws and clears into the back
    // buffer are left out (all state, resources and off-screen targets go on as before), so a
    // frame nobody looks at costs the back end no pixels.
    void SetBackBufferDrawsSkipped(bool on) { m_BackBufferDrawsSkipped = on; }
    bool AreBackBufferDrawsSkipped() const { return m_BackBufferDrawsSkipped; }

    // The call log: one text line per device call while tracing is on.
    void SetTracing(bool on) { m_Tracing = on; }
    const std::vector<std::string>& GetLog() const { return m_Log; }
    void ClearLog() { m_Log.clear(); }

    // Draw calls and triangles (lists, strips, fans) handed to the back end since the device was made.
    uint64_t GetDrawCalls() const { return m_DrawCalls; }
    uint64_t GetTrianglesDrawn() const { return m_TrianglesDrawn; }

    const VertexShaderRecord* FindVertexShader(uint32_t handle) const;
    // Called by resources when they die; may run on any thread.
    void ForgetTexture(CGfxTexture* texture);
    void ForgetSurface(CGfxSurface* surface);
    void ForgetBuffer(CGfxBuffer* buffer);

protected:
    struct StateBlock {
        std::map<uint32_t, uint32_t> renderStates;
        std::map<uint32_t, uint32_t> stageStates; // stage * 256 + type
        std::map<uint32_t, IGfxTexture*> textures;  // referenced
        std::map<uint32_t, GfxMatrix> transforms;
        std::map<uint32_t, GfxLight> lights;
        std::map<uint32_t, bool> lightEnables;
        std::map<uint32_t, std::vector<float>> constants; // register -> 4 floats
        bool hasViewport = false, hasMaterial = false, hasShader = false;
        GfxViewport viewport;
        GfxMaterial material;
        uint32_t shader = 0;
    };

    // Back-end hooks. OnDraw sees the current state through the accessors below.
    virtual void OnDraw(const GfxDrawCall& call) = 0;
    virtual void OnClear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;
    virtual GfxResult OnPresent() = 0;
    virtual bool OnReset(const GfxPresentParameters& params) = 0;
    virtual void OnGammaRamp(const GfxGammaRamp&) {}
    virtual void OnTextureDestroyed(CGfxTexture*) {}
    virtual void OnSurfaceDestroyed(CGfxSurface*) {}
    virtual void OnBufferDestroyed(CGfxBuffer*) {}
    // Pixels of a render target or the back buffer as 0xAARRGGBB, rows top-down.
    virtual bool ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb) = 0;
    // The front buffer: what the last Present showed.
    virtual bool ReadFrontPixels(std::vector<uint32_t>& argb) = 0;

    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ResetStatesToDefaults();
    void FillSurface(CGfxSurface* surface, const GfxRect& rect, uint32_t argb);
    GfxRect ClearRectFor(const GfxRect* rect) const;

    // Current state, read by the back ends.
    uint32_t m_RenderStates[GFX_RENDERSTATE_COUNT] = {};
    uint32_t m_StageStates[GFX_STAGE_COUNT][GFX_STAGESTATE_COUNT] = {};
    CGfxTexture* m_Textures[GFX_STAGE_COUNT] = {};
    GfxMatrix m_Transforms[512];
    GfxViewport m_Viewport;
    GfxMaterial m_Material;
    std::map<uint32_t, GfxLight> m_Lights;
    std::map<uint32_t, bool> m_LightEnabled;
    uint32_t m_VertexShader = 0;
    std::vector<float> m_Constants;
    CGfxBuffer* m_Stream = nullptr;
    uint32_t m_StreamStride = 0;
    CGfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_BaseVertex = 0;
    CGfxSurface* m_BackBuffer = nullptr;
    CGfxSurface* m_AutoDepth = nullptr;
    CGfxSurface* m_RenderTarget = nullptr; // referenced
    CGfxSurface* m_DepthTarget = nullptr;  // referenced, may be null
    GfxPresentParameters m_Params;
    GfxCaps m_Caps;
    GfxGammaRamp m_Gamma;
    uint32_t m_Behaviour = 0;

    enum ELost { DEVICE_OK, DEVICE_LOST, DEVICE_NOTRESET } m_LostState = DEVICE_OK;
    int m_LostTestsLeft = 0;

private:
    bool Recording() const { return m_Recording != nullptr; }
    void ReleaseBlock(StateBlock& block);
    void BindSurface(CGfxSurface*& slot, CGfxSurface* surface);
    void CreateImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    GfxResult DrawCommon(GfxDrawCall& call);
    void UnbindStreams();

    std::atomic<uint32_t> m_Refs{1};
    std::recursive_mutex m_ResourceLock; // registry; loader threads create textures
    std::set<CGfxTexture*> m_LiveTextures;
    std::set<CGfxSurface*> m_LiveSurfaces;
    std::set<CGfxBuffer*> m_LiveBuffers;
    std::map<uint32_t, StateBlock> m_Blocks;
    uint32_t m_NextBlock = 1;
    std::unique_ptr<StateBlock> m_Recording;
    std::map<uint32_t, VertexShaderRecord> m_Shaders;
    uint32_t m_NextShader = 1;
    bool m_InScene = false;
    bool m_Tracing = false;
    bool m_BackBufferDrawsSkipped = false;
    uint64_t m_DrawCalls = 0;
    uint64_t m_TrianglesDrawn = 0;
    std::mutex m_LogLock; // loader threads create textures while the main thread draws
    std::vector<std::string> m_Log;
};
