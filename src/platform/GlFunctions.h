/*
 * Keeps one table of OpenGL function pointers, built from a single macro list that is expanded
 * twice: once to declare a null pointer for each entry, and once inside Load to look up its
 * address. Entries in the list are required, and a missing one makes Load fail. The pointers
 * declared by hand after the list are optional and may stay null. A context has to be current
 * before Load runs, and Load has to run before a call is made through the table.
 */
#pragma once
// The OpenGL entry points the back end uses. Every one comes through SDL_GL_GetProcAddress, so
// nothing links against libGL; Load() reports a missing required one in the log.
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/Logger.h"

#ifndef GL_UPPER_LEFT
// The three fallback tokens cover GL headers older than the features they belong to. Each is
// guarded, so a header that already defines the token wins. This one is an origin argument for
// ClipControl and puts the window origin at the top, as Direct3D has it.
#define GL_UPPER_LEFT 0x8CA2
#endif
#ifndef GL_ZERO_TO_ONE
// Depth argument for ClipControl: clip-space z runs from 0 to 1 as in Direct3D, instead of
// OpenGL's default of -1 to 1.
#define GL_ZERO_TO_ONE 0x935F
#endif
#ifndef GL_FIRST_VERTEX_CONVENTION
// Argument for ProvokingVertex: flat shading takes its colour from a primitive's first vertex, as
// Direct3D does, where OpenGL by default takes the last.
#define GL_FIRST_VERTEX_CONVENTION 0x8E4D
#endif

// Each row holds the return type, the name without its gl prefix and the argument list. The list
// stays in parentheses so that its commas do not split it into several macro arguments. A new row
// is enough to both declare and load a function, but it also makes that function required. The
// signature has to match the GL specification exactly, because the cast in Load hides a wrong one
// from the compiler. Every row but the last needs its closing backslash.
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
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                         \
    X(void, BindBuffer, (GLenum, GLuint))                                                           \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                  \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                             \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                \
    X(void, Normal3f, (GLfloat, GLfloat, GLfloat))                                                  \
    X(void, Color4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                          \
    X(void, SecondaryColor3f, (GLfloat, GLfloat, GLfloat))                                          \
    X(void, MultiTexCoord4f, (GLenum, GLfloat, GLfloat, GLfloat, GLfloat))

// The members carry the GL names without the prefix, so a call reads like the plain GL call made
// through an object. They are ordinary data members, so each instance has to be loaded for itself.
struct GlFunctions {
// Turns the row for Enable into a member pointer named Enable that takes a GLenum and starts as
// null. APIENTRY is the calling convention of the GL library; on 32-bit Windows a pointer without
// it would unbalance the stack.
#define KORVANTH_GL_MEMBER(ret, name, args) ret(APIENTRY* name) args = nullptr;
    KORVANTH_GL_FUNCTIONS(KORVANTH_GL_MEMBER)
#undef KORVANTH_GL_MEMBER
    void(APIENTRY* ClipControl)(GLenum, GLenum) = nullptr;  // optional (GL 4.5 / ARB_clip_control)
    // Kept out of the list above so that a driver without it does not make Load fail. Test the
    // pointer before calling.
    void(APIENTRY* ProvokingVertex)(GLenum) = nullptr;      // optional (GL 3.2)
    // ARB_vertex_program, for translated vs.1.1 shaders (optional).
    void(APIENTRY* GenProgramsARB)(GLsizei, GLuint*) = nullptr;
    // The program functions are looked up one by one, so finding one does not prove that the
    // others are there. Code that needs the whole group has to test the whole group.
    void(APIENTRY* BindProgramARB)(GLenum, GLuint) = nullptr;
    // The program text is passed with an explicit length and is not read as a null-terminated
    // string.
    void(APIENTRY* ProgramStringARB)(GLenum, GLenum, GLsizei, const void*) = nullptr;
    // Environment parameters are shared by all programs of a target, so a value set here stays in
    // force when another program is bound.
    void(APIENTRY* ProgramEnvParameter4fvARB)(GLenum, GLuint, const GLfloat*) = nullptr;
    // While a buffer is bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, not
    // an address. The binding is captured by this call, so the buffer must be bound first.
    void(APIENTRY* VertexAttribPointerARB)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    // Enabling is context state that outlasts the draw. An array left on is read by later draws
    // too, so each enable needs its matching disable once the array is no longer wanted.
    void(APIENTRY* EnableVertexAttribArrayARB)(GLuint) = nullptr;
    void(APIENTRY* DisableVertexAttribArrayARB)(GLuint) = nullptr;

    // Looks up every pointer and returns false when a required one is missing. The GL context must
    // already be current, since on some platforms addresses belong to the context they were asked
    // for. After a new context is created, calling it again overwrites all pointers, the optional
    // ones included.
    bool Load()
    {
        // Starts true and is only ever cleared, so a later success cannot hide an earlier failure.
        bool ok = true;
// The # operator turns the name into text and the compiler joins it to the prefix, so Enable is
// looked up as glEnable. The cast is rebuilt from the same row as the member, which keeps the two
// types equal. A failure is noted and the loop of rows goes on, so one run logs all missing
// functions instead of just the first.
#define KORVANTH_GL_LOAD(ret, name, args)                                                         \
    name = reinterpret_cast<ret(APIENTRY*) args>(SDL_GL_GetProcAddress("gl" #name));             \
    if (!name) {                                                                                   \
        Logger().Error("OpenGL-Funktion fehlt: gl%s\n", #name);                                    \
        ok = false;                                                                                \
    }
        // Expands to one lookup and one test per row, in list order.
        KORVANTH_GL_FUNCTIONS(KORVANTH_GL_LOAD)
#undef KORVANTH_GL_LOAD
        ClipControl = reinterpret_cast<void(APIENTRY*)(GLenum, GLenum)>(SDL_GL_GetProcAddress("glClipControl"));
        // No test follows the optional lookups: a null result is simply stored and leaves ok as it
        // was.
        ProvokingVertex = reinterpret_cast<void(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glProvokingVertex"));
// Takes the pointer type from the member itself through decltype, so the signature is written only
// once, at the declaration. The macro ends without a semicolon; each use supplies its own.
#define KORVANTH_GL_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name))
        // The ARB suffix is part of the name that is looked up, here glGenProgramsARB, so the
        // member names must keep it.
        KORVANTH_GL_OPTIONAL(GenProgramsARB);
        KORVANTH_GL_OPTIONAL(BindProgramARB);
        KORVANTH_GL_OPTIONAL(ProgramStringARB);
        KORVANTH_GL_OPTIONAL(ProgramEnvParameter4fvARB);
        KORVANTH_GL_OPTIONAL(VertexAttribPointerARB);
        KORVANTH_GL_OPTIONAL(EnableVertexAttribArrayARB);
        KORVANTH_GL_OPTIONAL(DisableVertexAttribArrayARB);
#undef KORVANTH_GL_OPTIONAL
        // On false the pointers that were found stay set and the missing ones are null, so the
        // caller has to give up on the table rather than draw with it.
        return ok;
    }
};
