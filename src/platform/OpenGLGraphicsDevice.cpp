#include "platform/OpenGLGraphicsDevice.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "core/Logger.h"
#include "platform/Vs11Translator.h"
#include "platform/Window.h"

#ifndef GL_UPPER_LEFT
#define GL_UPPER_LEFT 0x8CA2
#endif
#ifndef GL_ZERO_TO_ONE
#define GL_ZERO_TO_ONE 0x935F
#endif
#ifndef GL_FIRST_VERTEX_CONVENTION
#define GL_FIRST_VERTEX_CONVENTION 0x8E4D
#endif

// Every entry point comes through SDL_GL_GetProcAddress, so nothing links against libGL.
#define KORVANTH_GL_FUNCTIONS(X)                                                                    \
    X(void, Enable, (GLenum))                                                                       \
    X(void, Disable, (GLenum))                                                                      \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                             \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                              \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                       \
    X(void, ClearDepth, (GLdouble))                                                                 \
    X(void, ClearStencil, (GLint))                                                                  \
    X(void, Clear, (GLbitfield))                                                                    \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                \
    X(void, DepthMask, (GLboolean))                                                                 \
    X(void, StencilMask, (GLuint))                                                                  \
    X(void, StencilFunc, (GLenum, GLint, GLuint))                                                   \
    X(void, StencilOp, (GLenum, GLenum, GLenum))                                                    \
    X(void, DepthFunc, (GLenum))                                                                    \
    X(void, DepthRange, (GLdouble, GLdouble))                                                       \
    X(void, AlphaFunc, (GLenum, GLfloat))                                                           \
    X(void, BlendFunc, (GLenum, GLenum))                                                            \
    X(void, CullFace, (GLenum))                                                                     \
    X(void, FrontFace, (GLenum))                                                                    \
    X(void, PolygonMode, (GLenum, GLenum))                                                          \
    X(void, PolygonOffset, (GLfloat, GLfloat))                                                      \
    X(void, ShadeModel, (GLenum))                                                                   \
    X(void, Fogi, (GLenum, GLint))                                                                  \
    X(void, Fogf, (GLenum, GLfloat))                                                                \
    X(void, Fogfv, (GLenum, const GLfloat*))                                                        \
    X(void, Lightfv, (GLenum, GLenum, const GLfloat*))                                              \
    X(void, Lightf, (GLenum, GLenum, GLfloat))                                                      \
    X(void, LightModelfv, (GLenum, const GLfloat*))                                                 \
    X(void, LightModeli, (GLenum, GLint))                                                           \
    X(void, Materialfv, (GLenum, GLenum, const GLfloat*))                                           \
    X(void, Materialf, (GLenum, GLenum, GLfloat))                                                   \
    X(void, ColorMaterial, (GLenum, GLenum))                                                        \
    X(void, MatrixMode, (GLenum))                                                                   \
    X(void, LoadMatrixf, (const GLfloat*))                                                          \
    X(void, LoadIdentity, (void))                                                                   \
    X(void, MultMatrixf, (const GLfloat*))                                                          \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                       \
    X(void, TexEnvfv, (GLenum, GLenum, const GLfloat*))                                             \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                 \
    X(void, TexParameterfv, (GLenum, GLenum, const GLfloat*))                                       \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(void, BindTexture, (GLenum, GLuint))                                                          \
    X(void, GenTextures, (GLsizei, GLuint*))                                                        \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                               \
    X(void, TexGeni, (GLenum, GLenum, GLint))                                                       \
    X(void, TexGenfv, (GLenum, GLenum, const GLfloat*))                                             \
    X(void, EnableClientState, (GLenum))                                                            \
    X(void, DisableClientState, (GLenum))                                                           \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                   \
    X(void, NormalPointer, (GLenum, GLsizei, const void*))                                          \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                    \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                 \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                   \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                   \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                    \
    X(void, PixelStorei, (GLenum, GLint))                                                           \
    X(const GLubyte*, GetString, (GLenum))                                                          \
    X(void, GetIntegerv, (GLenum, GLint*))                                                          \
    X(void, PointSize, (GLfloat))                                                                   \
    X(void, Finish, (void))                                                                         \
    X(void, ActiveTexture, (GLenum))                                                                \
    X(void, ClientActiveTexture, (GLenum))                                                          \
    X(void, SecondaryColorPointer, (GLint, GLenum, GLsizei, const void*))                           \
    X(void, BlendEquation, (GLenum))                                                                \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                    \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                      \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                          \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                              \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                     \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                           \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                   \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                     \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                                \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                          \
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))

struct GlFunctions {
#define KORVANTH_GL_MEMBER(ret, name, args) ret(APIENTRY* name) args = nullptr;
    KORVANTH_GL_FUNCTIONS(KORVANTH_GL_MEMBER)
#undef KORVANTH_GL_MEMBER
    void(APIENTRY* ClipControl)(GLenum, GLenum) = nullptr;  // optional (GL 4.5 / ARB_clip_control)
    void(APIENTRY* ProvokingVertex)(GLenum) = nullptr;      // optional (GL 3.2)
    // ARB_vertex_program, for translated vs.1.1 shaders (optional).
    void(APIENTRY* GenProgramsARB)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* BindProgramARB)(GLenum, GLuint) = nullptr;
    void(APIENTRY* ProgramStringARB)(GLenum, GLenum, GLsizei, const void*) = nullptr;
    void(APIENTRY* ProgramEnvParameter4fvARB)(GLenum, GLuint, const GLfloat*) = nullptr;
    void(APIENTRY* VertexAttribPointerARB)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    void(APIENTRY* EnableVertexAttribArrayARB)(GLuint) = nullptr;
    void(APIENTRY* DisableVertexAttribArrayARB)(GLuint) = nullptr;

    bool Load()
    {
        bool ok = true;
#define KORVANTH_GL_LOAD(ret, name, args)                                                         \
    name = reinterpret_cast<ret(APIENTRY*) args>(SDL_GL_GetProcAddress("gl" #name));             \
    if (!name) {                                                                                   \
        Logger().Error("OpenGL-Funktion fehlt: gl%s\n", #name);                                    \
        ok = false;                                                                                \
    }
        KORVANTH_GL_FUNCTIONS(KORVANTH_GL_LOAD)
#undef KORVANTH_GL_LOAD
        ClipControl = reinterpret_cast<void(APIENTRY*)(GLenum, GLenum)>(SDL_GL_GetProcAddress("glClipControl"));
        ProvokingVertex = reinterpret_cast<void(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glProvokingVertex"));
#define KORVANTH_GL_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name))
        KORVANTH_GL_OPTIONAL(GenProgramsARB);
        KORVANTH_GL_OPTIONAL(BindProgramARB);
        KORVANTH_GL_OPTIONAL(ProgramStringARB);
        KORVANTH_GL_OPTIONAL(ProgramEnvParameter4fvARB);
        KORVANTH_GL_OPTIONAL(VertexAttribPointerARB);
        KORVANTH_GL_OPTIONAL(EnableVertexAttribArrayARB);
        KORVANTH_GL_OPTIONAL(DisableVertexAttribArrayARB);
#undef KORVANTH_GL_OPTIONAL
        return ok;
    }
};

namespace {

uint32_t GlName(void* backend) { return uint32_t(reinterpret_cast<uintptr_t>(backend)); }
void* BackendOf(uint32_t name) { return reinterpret_cast<void*>(uintptr_t(name)); }

GLenum CompareFunc(uint32_t cmp)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return cmp <= 8 ? table[cmp] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum StencilOp(uint32_t op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum AddressMode(uint32_t mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

void ColourToFloats(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// The converted vertex every draw hands to OpenGL.
struct GlVertex {
    float position[4];
    float normal[3];
    uint8_t diffuse[4];  // RGBA
    uint8_t specular[4];
    float tex[8][4];
};

void ArgbToRgba(uint32_t argb, uint8_t out[4])
{
    out[0] = uint8_t(argb >> 16), out[1] = uint8_t(argb >> 8), out[2] = uint8_t(argb), out[3] = uint8_t(argb >> 24);
}

// Row-vector product a * b of two 4x4 matrices.
GfxMatrix Multiply(const GfxMatrix& a, const GfxMatrix& b)
{
    GfxMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Direct3D's pixel centres lie on integer coordinates, OpenGL's half a pixel further. The
// shift stays a little short of half a pixel so that an edge through a pixel centre is decided
// by Direct3D's top-left rule rather than by the OpenGL implementation's own tie rule.
constexpr float kCentreShift = 0.5f - 1.0f / 64.0f;

const GfxMatrix kFlipZ = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};

} // namespace

COpenGLGfxDevice::COpenGLGfxDevice(void* sdlWindow, void* context, const GfxPresentParameters& params,
                                   const GfxCaps& caps, uint32_t behaviourFlags)
    : CGfxDeviceBase(params, caps, behaviourFlags), m_Window(sdlWindow), m_Context(context), m_Gl(new GlFunctions)
{
}

COpenGLGfxDevice::~COpenGLGfxDevice()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), m_Context);
    ReleaseImplicitSurfacesForShutdown();
    DeleteQueued();
    if (m_Gl->DeleteTextures) {
        for (auto& [key, fbo] : m_Framebuffers) m_Gl->DeleteFramebuffers(1, &fbo);
        m_Framebuffers.clear();
        m_Gl->DeleteTextures(1, &m_WhiteTexture);
        m_Gl->DeleteTextures(1, &m_FrontTexture);
    }
    m_Gl.reset();
    SDL_GL_DeleteContext(m_Context);
}

void COpenGLGfxDevice::ReleaseImplicitSurfacesForShutdown()
{
    // The base destructor runs after the context is gone; drop the GL side of the back buffer now.
    for (CGfxSurface* s : {m_BackBuffer, m_AutoDepth})
        if (s) OnSurfaceDestroyed(s);
}

bool COpenGLGfxDevice::Initialise()
{
    if (!m_Gl->Load()) return false;
    const char* version = reinterpret_cast<const char*>(m_Gl->GetString(GL_VERSION));
    Logger().Info("OpenGL %s (%s, %s)\n", version ? version : "?",
                  reinterpret_cast<const char*>(m_Gl->GetString(GL_VENDOR)),
                  reinterpret_cast<const char*>(m_Gl->GetString(GL_RENDERER)));
    if (!version || std::atof(version) < 2.1) {
        Logger().Error("OpenGL 2.1 wird ben\xf6tigt\n");
        return false;
    }
    if (!m_Gl->ClipControl) Logger().Warning("glClipControl fehlt: Tiefenbereich und Bildursprung weichen ab\n");
    if (m_Gl->ClipControl) m_Gl->ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    if (m_Gl->ProvokingVertex) m_Gl->ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    GLint maxSize = 2048;
    m_Gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_Caps.MaxTextureWidth = m_Caps.MaxTextureHeight = uint32_t(maxSize);
    GLint units = 4;
    m_Gl->GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    m_Caps.MaxSimultaneousTextures = uint32_t(std::min(units, 8));
    m_Caps.MaxTextureBlendStages = m_Caps.MaxSimultaneousTextures;

    const uint32_t white = 0xFFFFFFFFu;
    m_Gl->GenTextures(1, &m_WhiteTexture);
    m_Gl->BindTexture(GL_TEXTURE_2D, m_WhiteTexture);
    m_Gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_Gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_Gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Clockwise on screen is front: the upper-left origin negates GL's area sign.
    m_Gl->FrontFace(m_Gl->ClipControl ? GL_CW : GL_CCW);
    m_Gl->LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    m_Gl->Fogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    SDL_GL_SetSwapInterval(m_Params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return BindTarget(m_BackBuffer, m_AutoDepth);
}

// ---- Targets --------------------------------------------------------------------------------

uint32_t COpenGLGfxDevice::ColourTexture(CGfxSurface* surface)
{
    void*& slot = surface->m_Kind == CGfxSurface::TEXTURE_LEVEL ? surface->m_Texture->m_Backend : surface->m_Backend;
    if (slot) return GlName(slot);
    GLuint name = 0;
    m_Gl->GenTextures(1, &name);
    m_Gl->BindTexture(GL_TEXTURE_2D, name);
    const GfxFormat format = surface->m_Desc.Format;
    const bool alpha = format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
    m_Gl->TexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, GLsizei(surface->m_Desc.Width),
                     GLsizei(surface->m_Desc.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    slot = BackendOf(name);
    return name;
}

uint32_t COpenGLGfxDevice::DepthBuffer(CGfxSurface* surface)
{
    if (surface->m_Backend) return GlName(surface->m_Backend);
    GLuint name = 0;
    m_Gl->GenRenderbuffers(1, &name);
    m_Gl->BindRenderbuffer(GL_RENDERBUFFER, name);
    m_Gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(surface->m_Desc.Width),
                              GLsizei(surface->m_Desc.Height));
    surface->m_Backend = BackendOf(name);
    return name;
}

bool COpenGLGfxDevice::BindTarget(CGfxSurface* colour, CGfxSurface* depth)
{
    const uint32_t colourName = ColourTexture(colour);
    const uint32_t depthName = depth ? DepthBuffer(depth) : 0;
    auto key = std::make_pair(colourName, depthName);
    auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end()) {
        m_Gl->BindFramebuffer(GL_FRAMEBUFFER, it->second);
        return true;
    }
    GLuint fbo = 0;
    m_Gl->GenFramebuffers(1, &fbo);
    m_Gl->BindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_Gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourName, 0);
    if (depthName) m_Gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthName);
    const GLenum status = m_Gl->CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Logger().Error("Renderziel unvollst\xe4ndig (0x%X)\n", status);
        m_Gl->DeleteFramebuffers(1, &fbo);
        return false;
    }
    m_Framebuffers[key] = fbo;
    return true;
}

void COpenGLGfxDevice::OnTextureDestroyed(CGfxTexture* texture)
{
    if (!texture->m_Backend) return;
    std::lock_guard<std::mutex> lock(m_DeleteLock);
    m_DeadTextures.push_back(GlName(texture->m_Backend));
    texture->m_Backend = nullptr;
}

void COpenGLGfxDevice::OnSurfaceDestroyed(CGfxSurface* surface)
{
    if (!surface->m_Backend) return;
    std::lock_guard<std::mutex> lock(m_DeleteLock);
    if (surface->m_Kind == CGfxSurface::DEPTH) m_DeadRenderbuffers.push_back(GlName(surface->m_Backend));
    else m_DeadTextures.push_back(GlName(surface->m_Backend));
    surface->m_Backend = nullptr;
}

void COpenGLGfxDevice::DeleteQueued()
{
    std::vector<uint32_t> textures, renderbuffers;
    {
        std::lock_guard<std::mutex> lock(m_DeleteLock);
        textures.swap(m_DeadTextures);
        renderbuffers.swap(m_DeadRenderbuffers);
    }
    if (textures.empty() && renderbuffers.empty()) return;
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();) {
        const bool dead = std::find(textures.begin(), textures.end(), it->first.first) != textures.end() ||
                          (it->first.second &&
                           std::find(renderbuffers.begin(), renderbuffers.end(), it->first.second) != renderbuffers.end());
        if (dead) {
            m_Gl->DeleteFramebuffers(1, &it->second);
            it = m_Framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    if (!textures.empty()) m_Gl->DeleteTextures(GLsizei(textures.size()), textures.data());
    if (!renderbuffers.empty()) m_Gl->DeleteRenderbuffers(GLsizei(renderbuffers.size()), renderbuffers.data());
}

// ---- Textures -------------------------------------------------------------------------------

uint32_t COpenGLGfxDevice::PrepareTexture(CGfxTexture* texture)
{
    if (texture->m_Usage & D3DUSAGE_RENDERTARGET) return ColourTexture(texture->m_Levels[0]);
    const uint32_t version = texture->ContentVersion();
    if (texture->m_Backend && texture->m_UploadedVersion == version) return GlName(texture->m_Backend);
    GLuint name = GlName(texture->m_Backend);
    if (!name) {
        m_Gl->GenTextures(1, &name);
        texture->m_Backend = BackendOf(name);
    }
    m_Gl->BindTexture(GL_TEXTURE_2D, name);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture->m_Levels.size()) - 1);
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < texture->m_Levels.size(); ++i) {
        CGfxSurface* level = texture->m_Levels[i];
        pixels.assign(size_t(level->m_Desc.Width) * level->m_Desc.Height, 0xFFFFFFFFu);
        GfxDecodeLevel(level->m_Desc.Format, level->m_Data.data(), level->m_Pitch, level->m_Desc.Width,
                       level->m_Desc.Height, pixels.data());
        m_Gl->TexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(level->m_Desc.Width), GLsizei(level->m_Desc.Height),
                         0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    texture->m_UploadedVersion = version;
    return name;
}

// ---- Clear and present ----------------------------------------------------------------------

void COpenGLGfxDevice::OnClear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                               uint32_t stencil)
{
    DeleteQueued();
    if (!BindTarget(m_RenderTarget, m_DepthTarget)) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColourToFloats(color, c);
        m_Gl->ClearColor(c[0], c[1], c[2], c[3]);
        m_Gl->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        m_Gl->ClearDepth(z);
        m_Gl->DepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        m_Gl->ClearStencil(GLint(stencil));
        m_Gl->StencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_Gl->Enable(GL_SCISSOR_TEST);
    const uint32_t n = count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const GfxRect r = ClearRectFor(count ? &rects[i] : nullptr);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // Rows are stored top-down, so the rectangle's top is the scissor's y.
        m_Gl->Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        m_Gl->Clear(mask);
    }
    m_Gl->Disable(GL_SCISSOR_TEST);
}

GfxResult COpenGLGfxDevice::OnPresent()
{
    DeleteQueued();
    const GLsizei w = GLsizei(m_BackBuffer->m_Desc.Width), h = GLsizei(m_BackBuffer->m_Desc.Height);
    if (!BindTarget(m_BackBuffer, nullptr)) return D3DERR_INVALIDCALL;
    GLuint source = m_Framebuffers[{ColourTexture(m_BackBuffer), 0}];
    // Keep what is shown for GetFrontBuffer.
    if (!m_FrontTexture) {
        m_Gl->GenTextures(1, &m_FrontTexture);
        m_Gl->BindTexture(GL_TEXTURE_2D, m_FrontTexture);
        m_Gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    GLuint frontFbo = 0;
    m_Gl->GenFramebuffers(1, &frontFbo);
    m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, frontFbo);
    m_Gl->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture, 0);
    m_Gl->BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    m_Gl->BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The window's rows run bottom-up.
    int windowW = w, windowH = h;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_Window), &windowW, &windowH);
    m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_Gl->BlitFramebuffer(0, 0, w, h, 0, windowH, windowW, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_Gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Gl->DeleteFramebuffers(1, &frontFbo);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
    return D3D_OK;
}

namespace {

// Full screen takes the display mode closest to the back buffer; windowed keeps the window as
// the player sized it (Present scales the back buffer into it).
void ApplyWindowMode(SDL_Window* window, const GfxPresentParameters& params)
{
    if (!params.Windowed) {
        SDL_DisplayMode wanted{}, mode{};
        wanted.w = int(params.BackBufferWidth);
        wanted.h = int(params.BackBufferHeight);
        wanted.refresh_rate = int(params.FullScreen_RefreshRateInHz);
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetClosestDisplayMode(display, &wanted, &mode)) SDL_SetWindowDisplayMode(window, &mode);
        SDL_SetWindowSize(window, int(params.BackBufferWidth), int(params.BackBufferHeight));
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            Logger().Warning("Vollbild nicht m\xf6glich: %s\n", SDL_GetError());
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, int(params.BackBufferWidth), int(params.BackBufferHeight));
    }
}

} // namespace

bool COpenGLGfxDevice::OnReset(const GfxPresentParameters& params)
{
    ApplyWindowMode(static_cast<SDL_Window*>(m_Window), params);
    SDL_GL_SetSwapInterval(params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (m_FrontTexture) m_Gl->DeleteTextures(1, &m_FrontTexture), m_FrontTexture = 0;
    return true;
}

void COpenGLGfxDevice::OnGammaRamp(const GfxGammaRamp& ramp)
{
    // Not every display allows it (a virtual one does not); the game runs on regardless.
    SDL_SetWindowGammaRamp(static_cast<SDL_Window*>(m_Window), ramp.red, ramp.green, ramp.blue);
}

bool COpenGLGfxDevice::ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb)
{
    DeleteQueued();
    if (!surface || !BindTarget(surface, nullptr)) return false;
    const GLsizei w = GLsizei(surface->m_Desc.Width), h = GLsizei(surface->m_Desc.Height);
    argb.assign(size_t(w) * size_t(h), 0);
    m_Gl->ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    const GfxFormat f = surface->m_Desc.Format;
    if (f != D3DFMT_A8R8G8B8 && f != D3DFMT_A1R5G5B5 && f != D3DFMT_A4R4G4B4)
        for (uint32_t& p : argb) p |= 0xFF000000u;
    return true;
}

bool COpenGLGfxDevice::ReadFrontPixels(std::vector<uint32_t>& argb)
{
    const GLsizei w = GLsizei(m_BackBuffer->m_Desc.Width), h = GLsizei(m_BackBuffer->m_Desc.Height);
    argb.assign(size_t(w) * size_t(h), 0xFF000000u);
    if (!m_FrontTexture) return true;
    GLuint fbo = 0;
    m_Gl->GenFramebuffers(1, &fbo);
    m_Gl->BindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_Gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture, 0);
    m_Gl->ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    m_Gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Gl->DeleteFramebuffers(1, &fbo);
    for (uint32_t& p : argb) p |= 0xFF000000u;
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

void COpenGLGfxDevice::ApplyStage(uint32_t stage)
{
    const uint32_t* ts = m_StageStates[stage];
    auto& gl = *m_Gl;
    gl.ActiveTexture(GL_TEXTURE0 + stage);
    gl.Enable(GL_TEXTURE_2D);
    CGfxTexture* texture = m_Textures[stage];
    gl.BindTexture(GL_TEXTURE_2D, texture ? PrepareTexture(texture) : m_WhiteTexture);
    if (texture) {
        const bool mip = ts[D3DTSS_MIPFILTER] != D3DTEXF_NONE && texture->m_Levels.size() > 1 &&
                         !(texture->m_Usage & D3DUSAGE_RENDERTARGET);
        const bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mip)
            minFilter = ts[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR
                            ? (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                            : (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(AddressMode(ts[D3DTSS_ADDRESSU])));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(AddressMode(ts[D3DTSS_ADDRESSV])));
        float border[4];
        ColourToFloats(ts[D3DTSS_BORDERCOLOR], border);
        gl.TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    }

    float factor[4];
    ColourToFloats(m_RenderStates[D3DRS_TEXTUREFACTOR], factor);
    gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);

    auto source = [&](uint32_t arg) -> GLint {
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
        case D3DTA_SPECULAR: return GL_PRIMARY_COLOR;
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        default: return GL_PREVIOUS;
        }
    };
    auto colourOperand = [](uint32_t arg) -> GLint {
        const bool complement = arg & D3DTA_COMPLEMENT;
        if (arg & D3DTA_ALPHAREPLICATE) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    auto alphaOperand = [](uint32_t arg) -> GLint { return (arg & D3DTA_COMPLEMENT) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; };

    // One combiner (colour or alpha) from a stage operation.
    auto combine = [&](bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t arg0) {
        const GLenum combineName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                               GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
        const GLenum operand[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                   GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                   GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
        auto set = [&](int i, uint32_t arg) {
            gl.TexEnvi(GL_TEXTURE_ENV, src[i], source(arg));
            gl.TexEnvi(GL_TEXTURE_ENV, operand[i], alpha ? alphaOperand(arg) : colourOperand(arg));
        };
        auto setAlphaOf = [&](int i, GLint what) {
            gl.TexEnvi(GL_TEXTURE_ENV, src[i], what);
            gl.TexEnvi(GL_TEXTURE_ENV, operand[i], GL_SRC_ALPHA);
        };
        GLint mode = GL_MODULATE;
        float scale = 1.0f;
        set(0, arg1);
        set(1, arg2);
        switch (op) {
        case D3DTOP_DISABLE: mode = GL_REPLACE, set(0, D3DTA_CURRENT); break;
        case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
        case D3DTOP_SELECTARG2: mode = GL_REPLACE, set(0, arg2); break;
        case D3DTOP_MODULATE2X: scale = 2.0f; break;
        case D3DTOP_MODULATE4X: scale = 4.0f; break;
        case D3DTOP_ADD:
        case D3DTOP_ADDSMOOTH:
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
        case D3DTOP_MODULATECOLOR_ADDALPHA: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case D3DTOP_ADDSIGNED2X: mode = GL_ADD_SIGNED, scale = 2.0f; break;
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE, setAlphaOf(2, GL_PRIMARY_COLOR); break;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: mode = GL_INTERPOLATE, setAlphaOf(2, GL_TEXTURE); break;
        case D3DTOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE, setAlphaOf(2, GL_CONSTANT); break;
        case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE, setAlphaOf(2, GL_PREVIOUS); break;
        case D3DTOP_DOTPRODUCT3: mode = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
        case D3DTOP_LERP: mode = GL_INTERPOLATE, set(2, arg0); break;
        default: mode = GL_MODULATE; break;
        }
        gl.TexEnvi(GL_TEXTURE_ENV, combineName, mode);
        gl.TexEnvfv(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, &scale);
    };
    combine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], ts[D3DTSS_COLORARG0]);
    const uint32_t alphaOp = ts[D3DTSS_ALPHAOP];
    combine(true, alphaOp == D3DTOP_DOTPRODUCT3 ? D3DTOP_SELECTARG1 : alphaOp, ts[D3DTSS_ALPHAARG1],
            ts[D3DTSS_ALPHAARG2], ts[D3DTSS_ALPHAARG0]);
}

namespace {

// D3D texture transform (row vectors, input padded with 1 after its last coordinate, optional
// division by the last output) as an OpenGL texture matrix, whose input always has q = 1 and
// whose output is always divided by q.
GfxMatrix TextureMatrix(const GfxMatrix& m, uint32_t flags, int inDim, bool fromEyeSpace)
{
    GfxMatrix result;
    const uint32_t count = flags & 0xFF;
    if (count != 0) {
        GfxMatrix padded;
        std::fill(std::begin(padded.m), std::end(padded.m), 0.0f);
        for (int i = 0; i < std::min(inDim, 4); ++i) std::copy_n(m.m + i * 4, 4, padded.m + i * 4);
        if (inDim < 4) std::copy_n(m.m + inDim * 4, 4, padded.m + 12);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) result.m[r * 4 + c] = padded.m[r * 4 + c];
            result.m[r * 4 + 3] = (flags & D3DTTFF_PROJECTED) ? padded.m[r * 4 + int(std::min(count, 4u)) - 1]
                                                                : (r == 3 ? 1.0f : 0.0f);
        }
    }
    return fromEyeSpace ? Multiply(kFlipZ, result) : result;
}

GLenum PrimitiveMode(uint32_t type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

} // namespace

namespace {
// Marks a shader whose program could not be made, so that it is not tried on every draw.
constexpr uint32_t kFailedProgram = 0xFFFFFFFFu;
}  // namespace

bool COpenGLGfxDevice::TranslateVertexShader(const VertexShaderRecord& shader)
{
    if (shader.backend)
        return GlName(shader.backend) != kFailedProgram;
    auto& gl = *m_Gl;
    auto& record = const_cast<VertexShaderRecord&>(shader);  // the program is a cache of the record
    record.backend = BackendOf(kFailedProgram);
    if (!gl.GenProgramsARB || !gl.BindProgramARB || !gl.ProgramStringARB || !gl.ProgramEnvParameter4fvARB ||
        !gl.VertexAttribPointerARB || !gl.EnableVertexAttribArrayARB || !gl.DisableVertexAttribArrayARB) {
        Logger().Error("OpenGL ohne ARB_vertex_program: Vertex-Shader werden nicht gezeichnet\n");
        return false;
    }
    std::map<uint32_t, uint32_t> types;
    for (const auto& [reg, input] : shader.inputs) types[reg] = input.second;
    std::string program, error;
    if (!TranslateVs11(shader.code, types, program, error)) {
        Logger().Error("Vertex-Shader nicht \xFC" "bersetzbar: %s\n", error.c_str());
        return false;
    }
    GLuint name = 0;
    gl.GenProgramsARB(1, &name);
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    gl.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(program.size()), program.data());
    GLint position = -1;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position != -1) {
        const GLubyte* text = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
        Logger().Error("Vertex-Programm abgelehnt an Stelle %d: %s\n", int(position), text ? (const char*)text : "");
        return false;
    }
    record.backend = BackendOf(name);
    return true;
}

void COpenGLGfxDevice::DrawShaderCall(const GfxDrawCall& call, const VertexShaderRecord& shader)
{
    auto& gl = *m_Gl;
    DeleteQueued();
    if (!BindTarget(m_RenderTarget, m_DepthTarget)) return;
    const GfxViewport& vp = m_Viewport;
    gl.Viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    gl.DepthRange(vp.MinZ, vp.MaxZ);
    uint32_t stages = 0;
    while (stages < m_Caps.MaxSimultaneousTextures && m_StageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;
    // The program does transform and lighting; the states here only shape the pixels.
    ApplyStates(false, GfxVertexLayout());
    gl.Disable(GL_LIGHTING);
    for (uint32_t s = 0; s < 8; ++s) {
        gl.ActiveTexture(GL_TEXTURE0 + s);
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (s < stages) ApplyStage(s);
        else gl.Disable(GL_TEXTURE_2D);
        if (s + 1 >= m_Caps.MaxSimultaneousTextures) break;
    }
    m_ActiveStages = stages;
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY}) gl.DisableClientState(array);

    gl.Enable(GL_VERTEX_PROGRAM_ARB);
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, GlName(shader.backend));
    const uint32_t constants = std::min<uint32_t>(uint32_t(m_Constants.size() / 4), VS11_OFFSET_REGISTER);
    for (uint32_t i = 0; i < constants; ++i) gl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, &m_Constants[size_t(i) * 4]);
    const float offset[4] = {2.0f * kCentreShift / float(vp.Width), -2.0f * kCentreShift / float(vp.Height), 0.0f, 0.0f};
    gl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, VS11_OFFSET_REGISTER, offset);
    for (const auto& [reg, input] : shader.inputs) {
        const auto [offsetBytes, type] = input;
        static const GLint sizes[8] = {1, 2, 3, 4, 4, 4, 2, 4};
        const GLenum glType = type <= D3DVSDT_FLOAT4 ? GL_FLOAT : type <= D3DVSDT_UBYTE4 ? GL_UNSIGNED_BYTE : GL_SHORT;
        gl.EnableVertexAttribArrayARB(reg);
        gl.VertexAttribPointerARB(reg, sizes[type & 7], glType, type == D3DVSDT_D3DCOLOR ? GL_TRUE : GL_FALSE,
                                  GLsizei(call.stride), call.vertices + offsetBytes);
    }
    const GLenum mode = PrimitiveMode(call.type);
    const GLsizei n = GLsizei(GfxVerticesForPrimitives(call.type, call.primCount));
    if (call.indices) gl.DrawElements(mode, n, call.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, call.indices);
    else gl.DrawArrays(mode, 0, n);
    for (const auto& entry : shader.inputs) gl.DisableVertexAttribArrayARB(entry.first);
    gl.Disable(GL_VERTEX_PROGRAM_ARB);
}

void COpenGLGfxDevice::ApplyTexCoordSource(uint32_t stage, const GfxVertexLayout& layout, bool pretransformed)
{
    auto& gl = *m_Gl;
    const uint32_t index = m_StageStates[stage][D3DTSS_TEXCOORDINDEX];
    const uint32_t generate = index & 0xFFFF0000u;
    const uint32_t flags = m_StageStates[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
    const GLenum coords[3] = {GL_S, GL_T, GL_R};
    const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (GLenum e : enables) gl.Disable(e);
    const bool texgen = generate != D3DTSS_TCI_PASSTHRU && !pretransformed;
    if (texgen) {
        // Called while the modelview is the identity: the eye planes give plain eye coordinates.
        static const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int i = 0; i < 3; ++i) {
            GLint mode = GL_EYE_LINEAR;
            if (generate == D3DTSS_TCI_CAMERASPACENORMAL) mode = GL_NORMAL_MAP;
            else if (generate == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) mode = GL_REFLECTION_MAP;
            gl.TexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
            if (mode == GL_EYE_LINEAR) gl.TexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
            gl.Enable(enables[i]);
        }
    }
    const uint32_t set = index & 0xFFFF;
    const int inDim = texgen ? 3 : (int(set) < layout.texCount ? layout.texDim[set] : 2);
    gl.MatrixMode(GL_TEXTURE);
    const GfxMatrix matrix = TextureMatrix(m_Transforms[D3DTS_TEXTURE0 + stage], flags, inDim, texgen);
    gl.LoadMatrixf(matrix.m);
}

void COpenGLGfxDevice::ApplyStates(bool pretransformed, const GfxVertexLayout& layout)
{
    auto& gl = *m_Gl;
    const uint32_t* rs = m_RenderStates;
    auto toggle = [&](GLenum cap, bool on) { on ? gl.Enable(cap) : gl.Disable(cap); };

    const bool depth = m_DepthTarget && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    toggle(GL_DEPTH_TEST, depth);
    gl.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    toggle(GL_POLYGON_OFFSET_FILL, rs[D3DRS_ZBIAS] != 0);
    toggle(GL_POLYGON_OFFSET_LINE, rs[D3DRS_ZBIAS] != 0);
    gl.PolygonOffset(0.0f, -2.0f * float(rs[D3DRS_ZBIAS]));

    const uint32_t fill = rs[D3DRS_FILLMODE];
    gl.PolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    gl.ShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const uint32_t cull = rs[D3DRS_CULLMODE];
    toggle(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // Front faces are the clockwise ones: CCW culling removes the back faces.
    gl.CullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);

    toggle(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
    gl.AlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);

    toggle(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
    gl.BlendFunc(src, dst);
    static const GLenum equations[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    gl.BlendEquation(rs[D3DRS_BLENDOP] <= 5 ? equations[rs[D3DRS_BLENDOP]] : GL_FUNC_ADD);

    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    gl.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    toggle(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);

    toggle(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0 && m_DepthTarget);
    gl.StencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    gl.StencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
    gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);

    // Fog: table fog wins over vertex fog; pre-transformed vertices carry their own (unsupported).
    const uint32_t fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    const bool fog = rs[D3DRS_FOGENABLE] && !pretransformed && fogMode != D3DFOG_NONE;
    toggle(GL_FOG, fog);
    if (fog) {
        gl.Fogi(GL_FOG_MODE, fogMode == D3DFOG_EXP ? GL_EXP : fogMode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
        gl.Fogf(GL_FOG_START, GfxBitsFloat(rs[D3DRS_FOGSTART]));
        gl.Fogf(GL_FOG_END, GfxBitsFloat(rs[D3DRS_FOGEND]));
        gl.Fogf(GL_FOG_DENSITY, GfxBitsFloat(rs[D3DRS_FOGDENSITY]));
        float colour[4];
        ColourToFloats(rs[D3DRS_FOGCOLOR], colour);
        gl.Fogfv(GL_FOG_COLOR, colour);
    }
    gl.PointSize(std::max(1.0f, GfxBitsFloat(rs[D3DRS_POINTSIZE])));
    toggle(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);

    const bool lighting = rs[D3DRS_LIGHTING] && !pretransformed;
    toggle(GL_LIGHTING, lighting);
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    toggle(GL_COLOR_SUM, specular && !lighting);
    if (lighting) {
        float ambient[4];
        ColourToFloats(rs[D3DRS_AMBIENT], ambient);
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        const GfxMaterial& m = m_Material;
        const float zero[4] = {0, 0, 0, 0};
        gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
        gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
        gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m.Specular.r : zero);
        gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
        gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        const bool vertexColours = rs[D3DRS_COLORVERTEX] != 0;
        const bool diffuseFromVertex = vertexColours && layout.diffuse >= 0 && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambientFromVertex = vertexColours && layout.diffuse >= 0 && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        toggle(GL_COLOR_MATERIAL, diffuseFromVertex || ambientFromVertex);
        if (diffuseFromVertex || ambientFromVertex)
            gl.ColorMaterial(GL_FRONT_AND_BACK, diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                                : diffuseFromVertex                    ? GL_DIFFUSE
                                                                                       : GL_AMBIENT);
    } else {
        gl.Disable(GL_COLOR_MATERIAL);
    }
}

void COpenGLGfxDevice::OnDraw(const GfxDrawCall& call)
{
    auto& gl = *m_Gl;
    if (GfxIsShaderHandle(call.shader)) {
        const VertexShaderRecord* shader = FindVertexShader(call.shader);
        if (shader && TranslateVertexShader(*shader)) DrawShaderCall(call, *shader);
        return;
    }
    GfxVertexLayout layout;
    if (!GfxDescribeFvf(call.shader, layout)) return;
    DeleteQueued();
    if (!BindTarget(m_RenderTarget, m_DepthTarget)) return;

    const GfxViewport& vp = m_Viewport;
    gl.Viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    gl.DepthRange(vp.MinZ, vp.MaxZ);

    uint32_t stages = 0;
    while (stages < m_Caps.MaxSimultaneousTextures && m_StageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;

    // Vertices the call can reach.
    uint32_t count = call.vertexCount;
    if (call.indices) {
        uint32_t maxIndex = 0;
        for (uint32_t i = 0; i < call.indexCount; ++i)
            maxIndex = std::max(maxIndex, call.indexSize == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(call.indices)[i])
                                                              : reinterpret_cast<const uint32_t*>(call.indices)[i]);
        count = std::min(count, maxIndex + 1);
    }
    std::vector<GlVertex> vertices(count);
    const float halfW = float(vp.Width) * 0.5f, halfH = float(vp.Height) * 0.5f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* src = call.vertices + size_t(i) * call.stride;
        GlVertex& v = vertices[i];
        float p[4] = {0, 0, 0, 1};
        std::memcpy(p, src + layout.position, 12);
        if (layout.pretransformed) {
            // Pixel centres sit on integer coordinates; OpenGL's on half-integers.
            float rhw;
            std::memcpy(&rhw, src + layout.rhw, 4);
            const float w = rhw > 0.0f ? 1.0f / rhw : 1.0f;
            const float x = (p[0] + kCentreShift - float(vp.X)) / halfW - 1.0f;
            const float y = 1.0f - (p[1] + kCentreShift - float(vp.Y)) / halfH;
            v.position[0] = x * w, v.position[1] = y * w, v.position[2] = p[2] * w, v.position[3] = w;
        } else {
            std::copy_n(p, 4, v.position);
        }
        if (layout.normal >= 0) std::memcpy(v.normal, src + layout.normal, 12);
        else v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
        uint32_t colour = 0xFFFFFFFFu;
        if (layout.diffuse >= 0) std::memcpy(&colour, src + layout.diffuse, 4);
        ArgbToRgba(colour, v.diffuse);
        colour = 0;
        if (layout.specular >= 0) std::memcpy(&colour, src + layout.specular, 4);
        ArgbToRgba(colour, v.specular);
        for (uint32_t s = 0; s < stages; ++s) {
            const uint32_t set = m_StageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
            float* t = v.tex[s];
            t[0] = t[1] = t[2] = 0.0f, t[3] = 1.0f;
            if (int(set) < layout.texCount) std::memcpy(t, src + layout.tex[set], size_t(layout.texDim[set]) * 4);
            if (layout.texDim[set] < 4 && int(set) < layout.texCount) t[3] = 1.0f;
        }
    }

    ApplyStates(layout.pretransformed, layout);

    // Eye space is OpenGL's (z flipped) so that lighting and fog see a right-handed camera.
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    for (uint32_t s = 0; s < stages; ++s) {
        gl.ActiveTexture(GL_TEXTURE0 + s);
        ApplyTexCoordSource(s, layout, layout.pretransformed);
    }
    gl.MatrixMode(GL_MODELVIEW);
    if (!layout.pretransformed) {
        const GfxMatrix viewFlip = Multiply(m_Transforms[D3DTS_VIEW], kFlipZ);
        gl.LoadMatrixf(viewFlip.m);
        for (uint32_t i = 0; i < 8; ++i) {
            const GLenum light = GL_LIGHT0 + i;
            auto enabled = m_LightEnabled.find(i);
            auto it = m_Lights.find(i);
            if (enabled == m_LightEnabled.end() || !enabled->second || it == m_Lights.end() ||
                !m_RenderStates[D3DRS_LIGHTING]) {
                gl.Disable(light);
                continue;
            }
            const GfxLight& l = it->second;
            gl.Enable(light);
            gl.Lightfv(light, GL_AMBIENT, &l.Ambient.r);
            gl.Lightfv(light, GL_DIFFUSE, &l.Diffuse.r);
            gl.Lightfv(light, GL_SPECULAR, &l.Specular.r);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                const float towards[4] = {-l.Direction[0], -l.Direction[1], -l.Direction[2], 0.0f};
                gl.Lightfv(light, GL_POSITION, towards);
                gl.Lightf(light, GL_SPOT_CUTOFF, 180.0f);
            } else {
                const float position[4] = {l.Position[0], l.Position[1], l.Position[2], 1.0f};
                gl.Lightfv(light, GL_POSITION, position);
                gl.Lightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
                gl.Lightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
                gl.Lightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    gl.Lightfv(light, GL_SPOT_DIRECTION, l.Direction);
                    gl.Lightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                    gl.Lightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
                } else {
                    gl.Lightf(light, GL_SPOT_CUTOFF, 180.0f);
                }
            }
        }
        const GfxMatrix modelView = Multiply(m_Transforms[D3DTS_WORLD], viewFlip);
        gl.LoadMatrixf(modelView.m);
        // Direct3D's pixel centres: shift the picture by half a pixel up and left.
        GfxMatrix offset;
        offset.m[12] = 2.0f * kCentreShift / float(vp.Width);
        offset.m[13] = -2.0f * kCentreShift / float(vp.Height);
        const GfxMatrix projection = Multiply(Multiply(kFlipZ, m_Transforms[D3DTS_PROJECTION]), offset);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection.m);
    } else {
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
    }

    for (uint32_t s = 0; s < 8; ++s) {
        gl.ActiveTexture(GL_TEXTURE0 + s);
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        if (s < stages) {
            ApplyStage(s);
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.TexCoordPointer(4, GL_FLOAT, sizeof(GlVertex), vertices.data()->tex[s]);
        } else {
            gl.Disable(GL_TEXTURE_2D);
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            if (s >= m_Caps.MaxSimultaneousTextures - 1) break;
        }
    }
    m_ActiveStages = stages;

    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(4, GL_FLOAT, sizeof(GlVertex), vertices.data()->position);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.NormalPointer(GL_FLOAT, sizeof(GlVertex), vertices.data()->normal);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), vertices.data()->diffuse);
    gl.EnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(GlVertex), vertices.data()->specular);

    const GLenum mode = PrimitiveMode(call.type);
    const GLsizei n = GLsizei(GfxVerticesForPrimitives(call.type, call.primCount));
    if (call.indices) gl.DrawElements(mode, n, call.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, call.indices);
    else gl.DrawArrays(mode, 0, n);
}

// ---- Factory --------------------------------------------------------------------------------

namespace {

class COpenGLGfxSystem final : public IGfxSystem {
public:
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override
    {
        if (!mode || adapter != 0 || !VideoReady()) return D3DERR_NOTAVAILABLE;
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return D3DERR_NOTAVAILABLE;
        *mode = GfxDisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate),
                               SDL_BITSPERPIXEL(desktop.format) == 16 ? GfxFormat(D3DFMT_R5G6B5) : GfxFormat(D3DFMT_X8R8G8B8)};
        return D3D_OK;
    }

    GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t, GfxFormat, uint32_t usage, uint32_t resourceType,
                                GfxFormat format) override
    {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32
                       ? D3D_OK
                       : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET)
            return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ? D3D_OK
                                                                                                   : D3DERR_NOTAVAILABLE;
        if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
            return GfxFormatBits(format) && !GfxIsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return D3DERR_NOTAVAILABLE;
    }

    GfxResult GetDeviceCaps(uint32_t adapter, uint32_t, GfxCaps* caps) override
    {
        if (!caps || adapter != 0) return D3DERR_INVALIDCALL;
        *caps = Caps();
        return D3D_OK;
    }

    GfxResult CreateDevice(uint32_t adapter, uint32_t, CPlatformWindow* window, uint32_t behaviourFlags,
                           GfxPresentParameters* params, IGfxDevice** device) override
    {
        if (!device || !params || adapter != 0) return D3DERR_INVALIDCALL;
        *device = nullptr;
        CPlatformWindow* target = params->hDeviceWindow ? params->hDeviceWindow : window;
        if (!target || !target->GetNativeWindow()) return D3DERR_NOTAVAILABLE;
        SDL_Window* sdlWindow = static_cast<SDL_Window*>(target->GetNativeWindow());
        if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(sdlWindow, &w, &h);
            params->BackBufferWidth = uint32_t(w), params->BackBufferHeight = uint32_t(h);
        }
        if (params->EnableAutoDepthStencil && !GfxIsDepthFormat(params->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        if (!context) {
            Logger().Error("OpenGL-Kontext konnte nicht erzeugt werden: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_MakeCurrent(sdlWindow, context);
        ApplyWindowMode(sdlWindow, *params);
        auto* gl = new COpenGLGfxDevice(sdlWindow, context, *params, Caps(), behaviourFlags);
        if (!gl->Initialise()) {
            gl->Release();
            return D3DERR_NOTAVAILABLE;
        }
        *device = gl;
        return D3D_OK;
    }

private:
    static bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

    static GfxCaps Caps()
    {
        GfxCaps caps;
        caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
        caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
        return caps;
    }
};

} // namespace

std::unique_ptr<IGfxSystem> CreateOpenGLGraphicsSystem() { return std::make_unique<COpenGLGfxSystem>(); }
