#pragma once
// Direct3D values and conventions turned into OpenGL ones; shared by the parts of the OpenGL
// back end.
#include <algorithm>
#include <cstdint>

#include "platform/GlFunctions.h"
#include "platform/GraphicsDevice.h"

namespace glconv {

inline uint32_t GlName(void* backend) { return uint32_t(reinterpret_cast<uintptr_t>(backend)); }
inline void* BackendOf(uint32_t name) { return reinterpret_cast<void*>(uintptr_t(name)); }

inline GLenum CompareFunc(uint32_t cmp)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return cmp <= 8 ? table[cmp] : GL_ALWAYS;
}

inline GLenum BlendFactor(uint32_t blend)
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

inline GLenum StencilOp(uint32_t op)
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

inline GLenum AddressMode(uint32_t mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

inline void ColourToFloats(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}


inline void ArgbToRgba(uint32_t argb, uint8_t out[4])
{
    out[0] = uint8_t(argb >> 16), out[1] = uint8_t(argb >> 8), out[2] = uint8_t(argb), out[3] = uint8_t(argb >> 24);
}

// Row-vector product a * b of two 4x4 matrices.
inline GfxMatrix Multiply(const GfxMatrix& a, const GfxMatrix& b)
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

inline const GfxMatrix kFlipZ = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};


// D3D texture transform (row vectors, input padded with 1 after its last coordinate, optional
// division by the last output) as an OpenGL texture matrix, whose input always has q = 1 and
// whose output is always divided by q.
inline GfxMatrix TextureMatrix(const GfxMatrix& m, uint32_t flags, int inDim, bool fromEyeSpace)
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

// The alpha test OpenGL is given for a draw. Software renderers test depth before shading only
// without an alpha test, so one that passes every fragment is left off. A blended draw whose
// transparent fragments leave the target as it was (source alpha times source, destination
// kept whole) and that writes neither depth nor stencil drops those fragments instead: the
// picture is the same, and the renderer skips their blending.
struct GlAlphaTest {
    bool enabled;
    uint32_t func; // D3DCMP_*
    uint32_t ref;  // 0..255
};

inline GlAlphaTest AlphaTestFor(const uint32_t* rs, bool depthWrites, bool stencilWrites)
{
    const uint32_t func = rs[D3DRS_ALPHAFUNC], ref = rs[D3DRS_ALPHAREF] & 0xFF;
    const bool passesAll = !rs[D3DRS_ALPHATESTENABLE] || func == D3DCMP_ALWAYS ||
                           (func == D3DCMP_GREATEREQUAL && ref == 0) || (func == D3DCMP_LESSEQUAL && ref == 0xFF);
    if (!passesAll) return {true, func, ref};
    const uint32_t src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
    const bool keepsTargetAtZeroAlpha =
        rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD &&
        (src == D3DBLEND_BOTHSRCALPHA ||
         (src == D3DBLEND_SRCALPHA && (dst == D3DBLEND_INVSRCALPHA || dst == D3DBLEND_ONE)));
    if (keepsTargetAtZeroAlpha && !depthWrites && !stencilWrites) return {true, D3DCMP_GREATER, 0};
    return {false, D3DCMP_ALWAYS, 0};
}

inline GLenum PrimitiveMode(uint32_t type)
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


}  // namespace glconv
