#pragma once
// The OpenGL back end: the shared device state drawn with the fixed-function pipeline of an
// OpenGL 2.1+ compatibility context (texture_env_combine for the stages, framebuffer objects
// for every render target including the back buffer, clip_control for depth 0..1 and
// Direct3D's y-down window origin). Present shows the back buffer's texture and keeps it as
// the front buffer; the back buffer takes the other texture, which gets the shown picture
// copied in only when it is used before a clear of the whole buffer.
//
// Vertex shaders (vs.1.1 text) are translated into ARB vertex programs on their first draw
// (platform/Vs11Translator.h); a shader that cannot be translated is logged once and its
// draws are skipped.
//
// Software renderers make every OpenGL call count, so a draw sends only what changed since
// the last one: the device's buffers live in buffer objects (platform/GlBufferStore.h), and
// the states, stages, lights, matrices, array pointers and program constants last sent are
// kept (OpenGLDrawCache.h) and compared before they are sent again. Whatever binds or changes
// OpenGL state outside the draw path forgets the part of the cache it touched.
#include <map>
#include <memory>
#include <mutex>

#include "platform/GfxDeviceBase.h"
#include "platform/GlBufferStore.h"
#include "platform/OpenGLDrawCache.h"

struct GlFunctions;

class COpenGLGfxDevice final : public CGfxDeviceBase {
public:
    // Takes over a current context made for the window; Initialise reports whether it is usable.
    COpenGLGfxDevice(void* sdlWindow, void* context, const GfxPresentParameters& params, const GfxCaps& caps,
                     uint32_t behaviourFlags);
    ~COpenGLGfxDevice() override;
    bool Initialise();

protected:
    void OnDraw(const GfxDrawCall& call) override;
    void OnClear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    GfxResult OnPresent() override;
    bool OnReset(const GfxPresentParameters& params) override;
    void OnGammaRamp(const GfxGammaRamp& ramp) override;
    void OnTextureDestroyed(CGfxTexture* texture) override;
    void OnSurfaceDestroyed(CGfxSurface* surface) override;
    void OnBufferDestroyed(CGfxBuffer* buffer) override;
    bool ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb) override;
    bool ReadFrontPixels(std::vector<uint32_t>& argb) override;

private:
    // The shader's ARB vertex program, made on first use; false = this shader cannot be drawn.
    bool TranslateVertexShader(const VertexShaderRecord& shader);
    void DrawShaderCall(const GfxDrawCall& call, const VertexShaderRecord& shader);

    bool BindTarget(CGfxSurface* colour, CGfxSurface* depth);
    // Copies the shown picture back into the back buffer after a Present swapped them.
    void RestoreBackBuffer();
    uint32_t ColourTexture(CGfxSurface* surface);
    uint32_t DepthBuffer(CGfxSurface* surface);
    uint32_t PrepareTexture(CGfxTexture* texture);
    // The target, viewport and depth range of a draw; false when the target cannot be drawn to.
    bool BeginDraw();
    void ApplyStates(bool pretransformed, bool vertexDiffuse, bool programmable);
    void ApplyStages(uint32_t stages);
    void ApplyStage(uint32_t stage);
    void ApplySampler(uint32_t stage, CGfxTexture* texture);
    void ApplyTexCoordSource(uint32_t stage, const GfxVertexLayout& layout, bool pretransformed);
    void ApplyLights();
    void LoadMatrix(uint32_t mode, const GfxMatrix& matrix);
    void SetClientArrays(uint32_t mask);
    void SetGenericArrays(uint32_t mask);
    // Binds where the call's vertices lie; the result is the byte offset of vertex 0 there.
    size_t BindVertices(const GfxDrawCall& call);
    void DrawBound(const GfxDrawCall& call, size_t first);
    void DeleteQueued();
    void ReleaseImplicitSurfacesForShutdown();

    void* m_Window;
    void* m_Context;
    std::unique_ptr<GlFunctions> m_Gl;
    uint32_t m_WhiteTexture = 0;
    uint32_t m_FrontTexture = 0; // the last presented picture: the back buffer's texture before Present
    bool m_BackStale = false;    // the back buffer holds an older picture than m_FrontTexture
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_Framebuffers; // (colour, depth) -> fbo
    std::mutex m_DeleteLock; // textures may die on loader threads
    std::vector<uint32_t> m_DeadTextures, m_DeadRenderbuffers;
    std::unique_ptr<CGlBufferStore> m_Buffers;
    COpenGLDrawCache m_Cache;
    std::vector<GlConvertedVertex> m_Converted; // pre-transformed vertices, reused
    bool m_BgraArrays = false; // colour arrays may be BGRA (OpenGL 3.2 or ARB_vertex_array_bgra)
};

// The OpenGL factory; fails (no devices) when no window or no suitable context exists.
std::unique_ptr<IGfxSystem> CreateOpenGLGraphicsSystem();
