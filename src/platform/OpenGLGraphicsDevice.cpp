/*
 * Carries out a Direct3D-style device on OpenGL 2.1 or later through SDL, and offers the system
 * object that creates it. Surfaces and textures get their GL names on first use, kept in their
 * backend slots, and BindTarget joins colour and depth names into framebuffers cached by that
 * pair. Drawing goes into a back buffer texture; OnPresent blits it to the window and exchanges it
 * with the front texture, and the old picture is copied back only when needed. Destroyed objects
 * are merely queued, and DeleteQueued frees them later while the context is in use. m_Cache
 * mirrors the GL bindings, so code that changes one behind its back must mark it unknown.
 */
#include "platform/OpenGLGraphicsDevice.h"

#include <algorithm>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/Logger.h"
#include "platform/GlConversions.h"
#include "platform/GlFunctions.h"
#include "platform/Vs11Translator.h"
#include "platform/Window.h"

using namespace glconv;


// Makes no GL call, because a constructor could not report failure; Initialise does that work. The
// buffer store is built from *m_Gl, so m_Gl has to be declared before m_Buffers in the class.
COpenGLGfxDevice::COpenGLGfxDevice(void* sdlWindow, void* context, const GfxPresentParameters& params,
                                   const GfxCaps& caps, uint32_t behaviourFlags)
    : CGfxDeviceBase(params, caps, behaviourFlags), m_Window(sdlWindow), m_Context(context), m_Gl(new GlFunctions),
      m_Buffers(std::make_unique<CGlBufferStore>(*m_Gl))
{
}

// Every GL name must go before m_Gl is reset and the context deleted. The function pointers are
// tested because this also runs for a device whose Initialise failed while loading them.
COpenGLGfxDevice::~COpenGLGfxDevice()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), m_Context);
    ReleaseImplicitSurfacesForShutdown();
    // Deletes the names that the line above has just queued, together with the framebuffers that
    // use them.
    DeleteQueued();
    if (m_Gl->DeleteBuffers) m_Buffers->Shutdown();
    if (m_Gl->DeleteTextures) {
        for (auto& [key, fbo] : m_Framebuffers) m_Gl->DeleteFramebuffers(1, &fbo);
        m_Framebuffers.clear();
        m_Gl->DeleteTextures(1, &m_WhiteTexture);
        // Needs no test for a device that never presented: glDeleteTextures ignores the name 0.
        m_Gl->DeleteTextures(1, &m_FrontTexture);
    }
    m_Gl.reset();
    SDL_GL_DeleteContext(m_Context);
}

// OnSurfaceDestroyed queues the GL name and nulls m_Backend, so a later call for the same surface
// finds nothing left to queue. DeleteQueued has to follow while the context still exists.
void COpenGLGfxDevice::ReleaseImplicitSurfacesForShutdown()
{
    // The base destructor runs after the context is gone; drop the GL side of the back buffer now.
    for (CGfxSurface* s : {m_BackBuffer, m_AutoDepth})
        if (s) OnSurfaceDestroyed(s);
}

namespace {

// A software renderer allocates and frees its vertex storage on every draw; with the C
// library's default limits each large block goes back to the system and comes back as fresh
// pages, so that page faults cost more than the drawing. Keeping freed memory in the heap
// avoids that; only the renderers that draw on the processor get this.
void KeepSoftwareRendererMemory(const char* renderer)
{
    // A null renderer string counts as a hardware renderer and leaves the heap settings alone.
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe")))
        return;
#if defined(__GLIBC__)
    // 32 << 20 is 33554432 bytes, or 32 MiB. Requests below that come from the heap instead of
    // their own mapping, and the heap's free top is returned to the system only once it exceeds
    // the same size.
    constexpr int kKeptBytes = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kKeptBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

}  // namespace

// Needs the context to be current, since Load and every later call work on it. On false the caller
// must release the device; whatever was created until then is removed by the destructor.
bool COpenGLGfxDevice::Initialise()
{
    if (!m_Gl->Load()) return false;
    const char* version = reinterpret_cast<const char*>(m_Gl->GetString(GL_VERSION));
    Logger().Info("OpenGL %s (%s, %s)\n", version ? version : "?",
                  reinterpret_cast<const char*>(m_Gl->GetString(GL_VENDOR)),
                  reinterpret_cast<const char*>(m_Gl->GetString(GL_RENDERER)));
    // atof stops at the first character that does not fit a number, so "3.3.0 Core" compares as
    // 3.3. The null test comes first because atof must not see a null pointer.
    if (!version || std::atof(version) < 2.1) {
        Logger().Error("OpenGL 2.1 wird ben\xf6tigt\n");
        return false;
    }
    KeepSoftwareRendererMemory(reinterpret_cast<const char*>(m_Gl->GetString(GL_RENDERER)));
    const char* extensions = reinterpret_cast<const char*>(m_Gl->GetString(GL_EXTENSIONS));
    // Vertex arrays in BGRA order are core from OpenGL 3.2; older contexts need one of the two
    // extensions. The extension string can be null, hence the test before strstr.
    m_BgraArrays = std::atof(version) >= 3.2 ||
                   (extensions && (std::strstr(extensions, "GL_ARB_vertex_array_bgra") ||
                                   std::strstr(extensions, "GL_EXT_vertex_array_bgra")));
    if (!m_Gl->ClipControl) Logger().Warning("glClipControl fehlt: Tiefenbereich und Bildursprung weichen ab\n");
    // Puts row 0 of a target at the top and depth in 0 to 1, as Direct3D has it. OnClear,
    // OnPresent and the pixel readers count rows from the top because of this.
    if (m_Gl->ClipControl) m_Gl->ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    if (m_Gl->ProvokingVertex) m_Gl->ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // The starting value stands if the query writes nothing; the same holds for the units below.
    GLint maxSize = 2048;
    m_Gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_Caps.MaxTextureWidth = m_Caps.MaxTextureHeight = uint32_t(maxSize);
    GLint units = 4;
    m_Gl->GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // At most 8 units are reported: a driver with 4 gives 4, one with 32 gives 8. Each blend stage
    // takes one texture unit, so both caps get the same number.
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
    // Only the immediate interval turns waiting off; every other value waits for one refresh.
    SDL_GL_SetSwapInterval(m_Params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // Creates the back buffer's texture and depth buffer at once, so a driver that cannot draw
    // into them fails here and not at the first draw.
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
    // Formats without alpha get GL_RGB8, whose alpha reads as 1, so blending with destination
    // alpha sees an opaque target. ReadTargetPixels tests the same three formats; keep both lists
    // alike.
    const bool alpha = format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
    // The null pointer reserves storage only; the contents are undefined until something is
    // cleared, drawn or copied into it.
    m_Gl->TexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, GLsizei(surface->m_Desc.Width),
                     GLsizei(surface->m_Desc.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists. With this limit the texture stays complete even if a mipmap filter is
    // set on it later.
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    slot = BackendOf(name);
    m_Cache.InvalidateStages(); // the new texture took the active unit's binding
    return name;
}

// Every depth format is stored as 24-bit depth with 8-bit stencil, so one combined attachment
// point in BindTarget fits them all. The slot then holds a renderbuffer name, not a texture name,
// which OnSurfaceDestroyed must tell apart.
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

// Makes the two surfaces the current target; depth may be null, which is kept as name 0 in the
// key. Each pair of names gets its framebuffer once, so after the first two frames the exchanged
// back buffer textures find theirs ready.
bool COpenGLGfxDevice::BindTarget(CGfxSurface* colour, CGfxSurface* depth)
{
    // Must come before the names are looked up and bound, because the restore binds framebuffers
    // of its own. It clears m_BackStale first, so its own call to BindTarget does not come back
    // here.
    if (colour == m_BackBuffer && m_BackStale) RestoreBackBuffer();
    const uint32_t colourName = ColourTexture(colour);
    const uint32_t depthName = depth ? DepthBuffer(depth) : 0;
    auto key = std::make_pair(colourName, depthName);
    auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end()) {
        if (m_Cache.framebuffer != it->second) m_Gl->BindFramebuffer(GL_FRAMEBUFFER, it->second);
        m_Cache.framebuffer = it->second;
        return true;
    }
    // Set before the bind, so that a failure below leaves the cache at unknown and not at a
    // framebuffer that is no longer bound.
    m_Cache.framebuffer = COpenGLDrawCache::kUnknown;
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
    m_Cache.framebuffer = fbo;
    return true;
}

// Copies the last shown picture from the front texture into the back buffer, for callers that go
// on drawing over it or read it. Leaves the back buffer bound without depth; BindTarget then binds
// the pair it was asked for.
void COpenGLGfxDevice::RestoreBackBuffer()
{
    // Cleared before anything else: the BindTarget call below would otherwise restore again
    // without end.
    m_BackStale = false;
    if (!m_FrontTexture || !BindTarget(m_BackBuffer, nullptr)) return;
    const GLsizei w = GLsizei(m_BackBuffer->m_Desc.Width), h = GLsizei(m_BackBuffer->m_Desc.Height);
    // The front texture drew as the back buffer last frame, so its framebuffer is kept.
    const auto front = m_Framebuffers.find({m_FrontTexture, 0});
    if (front == m_Framebuffers.end()) return;
    // BindTarget set both the read and the draw side to the back buffer; only the read side moves
    // to the front texture, so the blit runs from front to back.
    m_Gl->BindFramebuffer(GL_READ_FRAMEBUFFER, front->second);
    m_Gl->BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Joins the read side to the draw side again, since the cache holds one name for both.
    m_Gl->BindFramebuffer(GL_READ_FRAMEBUFFER, m_Cache.framebuffer);
}

// Makes no GL call, because those need the thread on which the context is current; the lock lets
// the name be handed over from elsewhere. Nulling the slot turns a second call into a no-op.
void COpenGLGfxDevice::OnTextureDestroyed(CGfxTexture* texture)
{
    if (!texture->m_Backend) return;
    std::lock_guard<std::mutex> lock(m_DeleteLock);
    m_DeadTextures.push_back(GlName(texture->m_Backend));
    texture->m_Backend = nullptr;
}

// A colour level of a texture has no name of its own and leaves at the first test; its texture
// queues the shared one.
void COpenGLGfxDevice::OnSurfaceDestroyed(CGfxSurface* surface)
{
    if (!surface->m_Backend) return;
    std::lock_guard<std::mutex> lock(m_DeleteLock);
    // Renderbuffers and textures are numbered separately in GL, so the same number can mean one of
    // each. A name in the wrong list would delete a stranger.
    if (surface->m_Kind == CGfxSurface::DEPTH) m_DeadRenderbuffers.push_back(GlName(surface->m_Backend));
    else m_DeadTextures.push_back(GlName(surface->m_Backend));
    surface->m_Backend = nullptr;
}

void COpenGLGfxDevice::OnBufferDestroyed(CGfxBuffer* buffer) { m_Buffers->Forget(buffer); }

// Takes over the queued names and deletes them; the context must be current. Callers run it before
// they bind a target, so that no doomed framebuffer is picked from the map.
void COpenGLGfxDevice::DeleteQueued()
{
    // Array pointers into a deleted buffer are reset by OpenGL.
    if (m_Buffers->DeleteQueued()) m_Cache.pointersValid = false;
    std::vector<uint32_t> textures, renderbuffers;
    {
        std::lock_guard<std::mutex> lock(m_DeleteLock);
        // Swapping empties the shared lists in a moment, and the GL calls below run without
        // holding the lock.
        textures.swap(m_DeadTextures);
        renderbuffers.swap(m_DeadRenderbuffers);
    }
    if (textures.empty() && renderbuffers.empty()) return;
    // Framebuffers of a dead name have to leave the map. If texture 7 were deleted and GL gave 7
    // to a new one, the key {7, 0} would find the framebuffer made for the old texture.
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();) {
        const bool dead = std::find(textures.begin(), textures.end(), it->first.first) != textures.end() ||
                          (it->first.second &&
                           std::find(renderbuffers.begin(), renderbuffers.end(), it->first.second) != renderbuffers.end());
        if (dead) {
            // Deleting the bound framebuffer makes GL fall back to 0, so the cached name would no
            // longer be true.
            if (m_Cache.framebuffer == it->second) m_Cache.framebuffer = COpenGLDrawCache::kUnknown;
            m_Gl->DeleteFramebuffers(1, &it->second);
            it = m_Framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    if (!textures.empty()) {
        m_Gl->DeleteTextures(GLsizei(textures.size()), textures.data());
        m_Cache.InvalidateStages(); // a deleted texture's name may come back for another
    }
    if (!renderbuffers.empty()) m_Gl->DeleteRenderbuffers(GLsizei(renderbuffers.size()), renderbuffers.data());
}

// ---- Textures -------------------------------------------------------------------------------

uint32_t COpenGLGfxDevice::PrepareTexture(CGfxTexture* texture)
{
    if (texture->m_Usage & D3DUSAGE_RENDERTARGET) return ColourTexture(texture->m_Levels[0]);
    // Read before decoding, so that a change made during the upload gives a different version next
    // time and is uploaded then.
    const uint32_t version = texture->ContentVersion();
    if (texture->m_Backend && texture->m_UploadedVersion == version) return GlName(texture->m_Backend);
    GLuint name = GlName(texture->m_Backend);
    if (!name) {
        m_Gl->GenTextures(1, &name);
        texture->m_Backend = BackendOf(name);
    }
    m_Gl->BindTexture(GL_TEXTURE_2D, name);
    // The last level is the count less one: 4 levels give 3. Without the limit GL would expect the
    // chain to run down to 1x1 and treat a shorter one as incomplete under mipmap filters.
    m_Gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture->m_Levels.size()) - 1);
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < texture->m_Levels.size(); ++i) {
        CGfxSurface* level = texture->m_Levels[i];
        // One vector serves all levels; assign sets the size and overwrites what the previous
        // level left. The cast makes the product a size_t, so it is not cut to 32 bits.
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
    if (m_RenderTarget == m_BackBuffer && (flags & D3DCLEAR_TARGET)) {
        // A clear over the whole back buffer needs nothing of the picture before it.
        const GfxRect r = ClearRectFor(count == 1 ? rects : nullptr);
        // For an 800x600 back buffer, a single rectangle 0, 0, 800, 600 drops the pending copy.
        // Several rectangles keep it even if together they cover everything, since their union is
        // not worked out.
        if (count <= 1 && r.left <= 0 && r.top <= 0 && r.right >= int32_t(m_BackBuffer->m_Desc.Width) &&
            r.bottom >= int32_t(m_BackBuffer->m_Desc.Height))
            m_BackStale = false;
    }
    // Follows the test above on purpose: BindTarget would carry out the copy if m_BackStale were
    // still set.
    if (!BindTarget(m_RenderTarget, m_DepthTarget)) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColourToFloats(color, c);
        m_Gl->ClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, so a mask left by an earlier draw would hold back part of
        // the clear. Depth and stencil below are opened for the same reason.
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
    // A count of 0 still means one pass, with no rectangle given to ClearRectFor.
    const uint32_t n = count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const GfxRect r = ClearRectFor(count ? &rects[i] : nullptr);
        // glScissor rejects a negative size and keeps its old box, so the clear would land in the
        // previous rectangle.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // Rows are stored top-down, so the rectangle's top is the scissor's y.
        m_Gl->Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        m_Gl->Clear(mask);
    }
    m_Gl->Disable(GL_SCISSOR_TEST);
    m_Cache.statesValid = false; // the write masks were opened
}

// Shows the back buffer in the window, scaled and with its aspect kept, then exchanges it with the
// front texture. The next frame therefore starts with m_BackStale set.
GfxResult COpenGLGfxDevice::OnPresent()
{
    DeleteQueued();
    // Nothing was drawn: the window keeps the last frame shown, and the pass costs no copy of a
    // picture nobody looks at.
    if (AreBackBufferDrawsSkipped()) return D3D_OK;
    const GLsizei w = GLsizei(m_BackBuffer->m_Desc.Width), h = GLsizei(m_BackBuffer->m_Desc.Height);
    // Also copies the last picture back if nobody touched the back buffer since the previous
    // present, so an unused frame shows that picture again. Having bound the pair without depth,
    // it guarantees the map entry read below.
    if (!BindTarget(m_BackBuffer, nullptr)) return D3DERR_INVALIDCALL;
    const GLuint shown = ColourTexture(m_BackBuffer);
    GLuint source = m_Framebuffers[{shown, 0}];
    // The window's rows run bottom-up.
    int windowW = w, windowH = h;
    // Asks for pixels, since the window size itself can be in larger units on high-density
    // displays.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_Window), &windowW, &windowH);
    const PictureRect into = FitPicture(w, h, windowW, windowH);
    m_Gl->BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (into.width != windowW || into.height != windowH) {
        // The bars beside a picture of another aspect; the window's buffer holds no earlier frame.
        m_Gl->Disable(GL_SCISSOR_TEST);
        m_Gl->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_Gl->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        m_Gl->Clear(GL_COLOR_BUFFER_BIT);
        m_Cache.statesValid = false;
    }
    // The y values run downwards to turn the picture over. A picture of 960x720 at x 160, y 0 in a
    // 1280x720 window goes to x 160 to 1120 and y 720 to 0, so source row 0 lands at the window's
    // top.
    m_Gl->BlitFramebuffer(0, 0, w, h, into.x, windowH - into.y, into.x + into.width, windowH - into.y - into.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_Gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Cache.framebuffer = COpenGLDrawCache::kUnknown;
    // The shown texture becomes the front buffer and the back buffer draws into the other one;
    // the back buffer's contents are copied back only if someone uses them before a full clear.
    if (m_FrontTexture) {
        m_BackBuffer->m_Backend = BackendOf(m_FrontTexture);
    } else {
        m_BackBuffer->m_Backend = nullptr;
        // First present, or the first after a reset: there is no second texture yet, and the empty
        // slot makes ColourTexture create one.
        ColourTexture(m_BackBuffer);
    }
    m_FrontTexture = shown;
    // The texture now behind the back buffer holds an older frame or nothing defined, so
    // BindTarget must fill it unless a full clear comes first.
    m_BackStale = true;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
    return D3D_OK;
}

namespace {

// Full screen covers the desktop and Present scales the back buffer into it with its aspect
// kept; windowed keeps the window as the player sized it.
void ApplyWindowMode(SDL_Window* window, const GfxPresentParameters& params)
{
    // SDL's desktop full-screen flag contains this bit too, so the test catches both kinds of full
    // screen.
    const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Skipped only when a windowed mode is asked for and the window is already windowed; otherwise
    // a reset would undo the player's size.
    if (!params.Windowed || fullScreen)
        ApplyNativeWindowMode(window, !params.Windowed, int(params.BackBufferWidth), int(params.BackBufferHeight));
}

} // namespace

// The front texture has the old size, so it is given up; with m_FrontTexture at 0 the next
// OnPresent creates one to match the back buffer.
bool COpenGLGfxDevice::OnReset(const GfxPresentParameters& params)
{
    ApplyWindowMode(static_cast<SDL_Window*>(m_Window), params);
    SDL_GL_SetSwapInterval(params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (m_FrontTexture) {
        // Queued, so that its framebuffer goes with it.
        std::lock_guard<std::mutex> lock(m_DeleteLock);
        m_DeadTextures.push_back(m_FrontTexture);
        m_FrontTexture = 0;
    }
    // With the front texture gone there is no picture to copy back.
    m_BackStale = false;
    m_Cache.Invalidate();
    return true;
}

void COpenGLGfxDevice::OnGammaRamp(const GfxGammaRamp& ramp)
{
    // Not every display allows it (a virtual one does not); the game runs on regardless.
    SDL_SetWindowGammaRamp(static_cast<SDL_Window*>(m_Window), ramp.red, ramp.green, ramp.blue);
}

// Reads a colour surface as 32-bit ARGB, row 0 first. BindTarget brings back a stale back buffer
// before the read, so the caller gets the last picture and not leftovers.
bool COpenGLGfxDevice::ReadTargetPixels(CGfxSurface* surface, std::vector<uint32_t>& argb)
{
    DeleteQueued();
    if (!surface || !BindTarget(surface, nullptr)) return false;
    const GLsizei w = GLsizei(surface->m_Desc.Width), h = GLsizei(surface->m_Desc.Height);
    argb.assign(size_t(w) * size_t(h), 0);
    m_Gl->ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    const GfxFormat f = surface->m_Desc.Format;
    // Formats without alpha come out opaque: 0x00123456 becomes 0xFF123456.
    if (f != D3DFMT_A8R8G8B8 && f != D3DFMT_A1R5G5B5 && f != D3DFMT_A4R4G4B4)
        for (uint32_t& p : argb) p |= 0xFF000000u;
    return true;
}

// Reads the picture last presented at back buffer size, without the window's scaling or bars.
// Before the first present the result is opaque black and still counts as success.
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
    // Framebuffer 0 is bound now, so the next BindTarget has to bind its own again.
    m_Cache.framebuffer = COpenGLDrawCache::kUnknown;
    for (uint32_t& p : argb) p |= 0xFF000000u;
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {
// Marks a shader whose program could not be made, so that it is not tried on every draw.
constexpr uint32_t kFailedProgram = 0xFFFFFFFFu;
}  // namespace

// The record's backend slot has three states: null for not tried, kFailedProgram for given up,
// otherwise the program's name. Translation and its error message thus happen once per shader, and
// later calls only read the slot.
bool COpenGLGfxDevice::TranslateVertexShader(const VertexShaderRecord& shader)
{
    if (shader.backend)
        return GlName(shader.backend) != kFailedProgram;
    auto& gl = *m_Gl;
    auto& record = const_cast<VertexShaderRecord&>(shader);  // the program is a cache of the record
    // Marked as failed in advance, so that each early return below leaves the mark; only the last
    // step replaces it with a real name.
    record.backend = BackendOf(kFailedProgram);
    if (!gl.GenProgramsARB || !gl.BindProgramARB || !gl.ProgramStringARB || !gl.ProgramEnvParameter4fvARB ||
        !gl.VertexAttribPointerARB || !gl.EnableVertexAttribArrayARB || !gl.DisableVertexAttribArrayARB) {
        Logger().Error("OpenGL ohne ARB_vertex_program: Vertex-Shader werden nicht gezeichnet\n");
        return false;
    }
    // The translator needs the declared type of each input register, so the map takes the register
    // number and the second half of each input entry.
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
    // The new program is now the bound one, and the cache has to know it even if GL rejects the
    // text below.
    m_Cache.program = name;
    gl.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(program.size()), program.data());
    GLint position = -1;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // GL reports -1 when the program text was accepted, otherwise the offset of the first error.
    if (position != -1) {
        const GLubyte* text = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
        Logger().Error("Vertex-Programm abgelehnt an Stelle %d: %s\n", int(position), text ? (const char*)text : "");
        return false;
    }
    record.backend = BackendOf(name);
    return true;
}

namespace {

// Answers questions about adapter 0, the only one it knows, and creates the device. It holds no
// state, so the answers are available before any GL context exists.
class COpenGLGfxSystem final : public IGfxSystem {
public:
    // Reports the desktop mode of display 0. A 16-bit desktop gives R5G6B5; every other depth is
    // reported as X8R8G8B8.
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override
    {
        if (!mode || adapter != 0 || !VideoReady()) return D3DERR_NOTAVAILABLE;
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return D3DERR_NOTAVAILABLE;
        *mode = GfxDisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate),
                               SDL_BITSPERPIXEL(desktop.format) == 16 ? GfxFormat(D3DFMT_R5G6B5) : GfxFormat(D3DFMT_X8R8G8B8)};
        return D3D_OK;
    }

    // Usage decides before the resource type: a depth-stencil request is judged by the depth
    // formats alone, even if the render target bit is set too.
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

    // Gives the fixed caps only. The texture size and unit limits of the driver enter the device's
    // own copy in Initialise, so the two can differ.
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
        // The window named in the parameters takes precedence over the one passed separately.
        CPlatformWindow* target = params->hDeviceWindow ? params->hDeviceWindow : window;
        if (!target || !target->GetNativeWindow()) return D3DERR_NOTAVAILABLE;
        SDL_Window* sdlWindow = static_cast<SDL_Window*>(target->GetNativeWindow());
        // If either side is 0, both come from the window: 0x600 in a 1024x768 window becomes
        // 1024x768. The caller's structure is changed, so it learns the size chosen.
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
        // The function loading and GL set-up in Initialise work only on a current context.
        SDL_GL_MakeCurrent(sdlWindow, context);
        ApplyWindowMode(sdlWindow, *params);
        auto* gl = new COpenGLGfxDevice(sdlWindow, context, *params, Caps(), behaviourFlags);
        if (!gl->Initialise()) {
            // The device's destructor deletes the context, so it must not be deleted here as well.
            gl->Release();
            return D3DERR_NOTAVAILABLE;
        }
        *device = gl;
        return D3D_OK;
    }

private:
    // Starts SDL's video part only if it is not running yet, so that the display mode can be asked
    // for before a window exists.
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
