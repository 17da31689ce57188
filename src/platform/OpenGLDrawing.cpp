// The draw path of the OpenGL back end: states, texture stages, lights and matrices sent
// when they changed, vertices and indices from buffer objects.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/Logger.h"
#include "platform/GlBufferStore.h"
#include "platform/GlConversions.h"
#include "platform/GlFunctions.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Vs11Translator.h"

using namespace glconv;

namespace {

// Bits of COpenGLDrawCache::clientArrays.
enum : uint32_t {
    kArrayPosition = 1u << 0,
    kArrayNormal = 1u << 1,
    kArrayDiffuse = 1u << 2,
    kArraySpecular = 1u << 3,
    kArrayTexShift = 4, // one bit per unit from here
};

// The comparison is on bytes, not on float values, so 0.0 and -0.0 count as different. That costs
// at most one needless resend and never hides a change. It relies on GfxLight having no padding.
bool SameLight(const GfxLight& a, const GfxLight& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both maps iterate in ascending key order, so walking them in step compares like with like. The
// size check comes first because the loop only tests i against its end; j relies on the maps being
// equally long.
bool SameLights(const std::map<uint32_t, GfxLight>& a, const std::map<uint32_t, GfxLight>& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !SameLight(i->second, j->second)) return false;
    return true;
}

// Vertices a call can reach: all of them, or up to the largest index.
uint32_t ReachableVertices(const GfxDrawCall& call)
{
    // Without indices the whole vertexCount is taken. With indices 0, 1, 2, 2, 1, 3 the largest is
    // 3, so four vertices are enough, and the rest of a large client array need not be converted
    // or uploaded. The minimum with vertexCount keeps a stray large index from stretching the
    // range past the vertices the call declares.
    if (!call.indices) return call.vertexCount;
    uint32_t maxIndex = 0;
    for (uint32_t i = 0; i < call.indexCount; ++i)
        maxIndex = std::max(maxIndex, call.indexSize == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(call.indices)[i])
                                                          : reinterpret_cast<const uint32_t*>(call.indices)[i]);
    return std::min(call.vertexCount, maxIndex + 1);
}

// While a buffer object is bound, OpenGL reads the pointer arguments of array and element calls as
// byte offsets into it. This only changes the type; the result must never be dereferenced.
const void* BufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

// Both draw paths call this before they send any state, and drop the draw when it returns false
// because the target could not be bound. The viewport and depth range share one cache entry, so a
// change to either sends both.
bool COpenGLGfxDevice::BeginDraw()
{
    DeleteQueued();
    if (!BindTarget(m_RenderTarget, m_DepthTarget)) return false;
    const GfxViewport& vp = m_Viewport;
    if (!m_Cache.viewportValid || std::memcmp(&m_Cache.viewport, &vp, sizeof vp) != 0) {
        m_Gl->Viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
        m_Gl->DepthRange(vp.MinZ, vp.MaxZ);
        m_Cache.viewport = vp;
        m_Cache.viewportValid = true;
    }
    return true;
}

// The mode must be GL_PROJECTION or GL_MODELVIEW: anything else would be remembered in the
// modelview slot. That is why texture matrices are loaded directly in ApplyTexCoordSource. When
// the matrix is unchanged the method returns before touching the matrix mode, so callers can't
// assume that the mode they asked for is current afterwards.
void COpenGLGfxDevice::LoadMatrix(uint32_t mode, const GfxMatrix& matrix)
{
    bool& valid = mode == GL_PROJECTION ? m_Cache.projectionValid : m_Cache.modelViewValid;
    GfxMatrix& last = mode == GL_PROJECTION ? m_Cache.projection : m_Cache.modelView;
    if (valid && std::memcmp(last.m, matrix.m, sizeof last.m) == 0) return;
    if (m_Cache.matrixMode != mode) m_Gl->MatrixMode(mode), m_Cache.matrixMode = mode;
    m_Gl->LoadMatrixf(matrix.m);
    last = matrix;
    valid = true;
}

void COpenGLGfxDevice::SetClientArrays(uint32_t mask)
{
    // Only arrays whose bit differs are switched. Going from position and diffuse (0x5) to
    // position and unit 0 (0x11) disables the colour array, enables one texture coordinate array
    // and leaves the others alone. kUnknown has all bits set, so it needs its own test: compared
    // as a plain mask it would make wanted arrays look enabled already.
    const uint32_t had = m_Cache.clientArrays;
    if (had == mask) return;
    auto& gl = *m_Gl;
    auto set = [&](uint32_t bit, GLenum array) {
        if (had != COpenGLDrawCache::kUnknown && (had & bit) == (mask & bit)) return;
        (mask & bit) ? gl.EnableClientState(array) : gl.DisableClientState(array);
    };
    set(kArrayPosition, GL_VERTEX_ARRAY);
    set(kArrayNormal, GL_NORMAL_ARRAY);
    set(kArrayDiffuse, GL_COLOR_ARRAY);
    set(kArraySpecular, GL_SECONDARY_COLOR_ARRAY);
    for (uint32_t s = 0; s < m_Caps.MaxSimultaneousTextures; ++s) {
        // Unit bits start above the four fixed arrays, so unit 2 is bit 6, or 0x40. The client
        // active unit is not cached, so it is selected before each switch; it is separate from the
        // unit chosen by ActiveTexture.
        const uint32_t bit = 1u << (kArrayTexShift + s);
        if (had != COpenGLDrawCache::kUnknown && (had & bit) == (mask & bit)) continue;
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        (mask & bit) ? gl.EnableClientState(GL_TEXTURE_COORD_ARRAY) : gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    m_Cache.clientArrays = mask;
}

void COpenGLGfxDevice::SetGenericArrays(uint32_t mask)
{
    const uint32_t had = m_Cache.genericArrays;
    // Without the vertex program entry points there are no generic arrays to switch, and the
    // cached mask is left as it was. As in SetClientArrays, an unknown mask sends all sixteen
    // registers.
    if (had == mask || !m_Gl->EnableVertexAttribArrayARB) return;
    for (uint32_t reg = 0; reg < 16; ++reg) {
        const uint32_t bit = 1u << reg;
        if (had != COpenGLDrawCache::kUnknown && (had & bit) == (mask & bit)) continue;
        (mask & bit) ? m_Gl->EnableVertexAttribArrayARB(reg) : m_Gl->DisableVertexAttribArrayARB(reg);
    }
    m_Cache.genericArrays = mask;
}

// Returns the byte offset of the call's first vertex in the array buffer that is now bound. It has
// to run before any pointer call, because OpenGL ties an array pointer to the buffer bound at that
// moment. Client memory is streamed, cut down to the vertices the call can reach; a vertex buffer
// is used in place.
size_t COpenGLGfxDevice::BindVertices(const GfxDrawCall& call)
{
    if (call.vertexBuffer) {
        m_Buffers->Bind(call.vertexBuffer, false);
        return call.vertexOffset;
    }
    return m_Buffers->Stream(call.vertices, size_t(ReachableVertices(call)) * call.stride, false);
}

// Expects the arrays and pointers to be set up already. The first vertex only matters to draws
// without indices; for indexed draws the caller must have put the whole offset into the pointers.
// An index buffer takes precedence over client indices, which are streamed into the element buffer
// on each call. The element count comes from the primitive count, so a list of 10 triangles reads
// 30 elements.
void COpenGLGfxDevice::DrawBound(const GfxDrawCall& call, size_t first)
{
    auto& gl = *m_Gl;
    const GLenum mode = PrimitiveMode(call.type);
    const GLsizei n = GLsizei(GfxVerticesForPrimitives(call.type, call.primCount));
    const GLenum indexType = call.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    if (call.indexBuffer) {
        m_Buffers->Bind(call.indexBuffer, true);
        gl.DrawElements(mode, n, indexType, BufferOffset(call.indexOffset));
    } else if (call.indices) {
        const size_t offset = m_Buffers->Stream(call.indices, size_t(call.indexCount) * call.indexSize, true);
        gl.DrawElements(mode, n, indexType, BufferOffset(offset));
    } else {
        gl.DrawArrays(mode, GLint(first), n);
    }
}

// ---- States ---------------------------------------------------------------------------------

void COpenGLGfxDevice::ApplyStates(bool pretransformed, bool vertexDiffuse, bool programmable)
{
    COpenGLDrawCache::StatesKey& key = m_Cache.states;
    // This starts uninitialised and is compared as bytes, so each field has to be filled in before
    // the comparison. A field added to StatesKey must be set here too, or the comparison would
    // read garbage.
    COpenGLDrawCache::StatesKey wanted;
    std::memcpy(wanted.renderStates, m_RenderStates, sizeof wanted.renderStates);
    wanted.material = m_Material;
    wanted.pretransformed = pretransformed, wanted.vertexDiffuse = vertexDiffuse;
    wanted.programmable = programmable, wanted.depthTarget = m_DepthTarget != nullptr;
    // The whole group is skipped or sent as one: a single changed state or material value sends
    // everything below again. Code that changes one of these OpenGL states elsewhere has to clear
    // statesValid, or the next draw with equal inputs will keep the foreign value.
    if (m_Cache.statesValid && std::memcmp(&key, &wanted, sizeof key) == 0) return;
    key = wanted;
    m_Cache.statesValid = true;

    auto& gl = *m_Gl;
    const uint32_t* rs = m_RenderStates;
    auto toggle = [&](GLenum cap, bool on) { on ? gl.Enable(cap) : gl.Disable(cap); };

    // Depth testing needs a depth target as well as the render state. The target is part of the
    // key for this reason: attaching or removing it changes the outcome although no render state
    // changed.
    const bool depth = m_DepthTarget && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    toggle(GL_DEPTH_TEST, depth);
    gl.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // The offset is enabled for both fill and line because the polygon mode below may draw
    // triangles as lines. Larger bias values pull the surface towards the viewer, hence the
    // negative units: a bias of 8 gives -16. The slope factor stays zero.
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

    const bool stencil = rs[D3DRS_STENCILENABLE] != 0 && m_DepthTarget;
    const GlAlphaTest alpha = AlphaTestFor(rs, depth && rs[D3DRS_ZWRITEENABLE], stencil);
    toggle(GL_ALPHA_TEST, alpha.enabled);
    // Direct3D gives the reference as 0 to 255 and OpenGL wants 0 to 1, so 128 becomes about
    // 0.502.
    gl.AlphaFunc(CompareFunc(alpha.func), float(alpha.ref) / 255.0f);

    toggle(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    // The two BOTH factors are set as the source blend but define both sides, so they override
    // whatever the destination state says.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
    gl.BlendFunc(src, dst);
    // Indexed directly by the Direct3D operation, which starts at 1, so slot 0 only repeats add.
    // Operation 3, reverse subtract, picks GL_FUNC_REVERSE_SUBTRACT; values above 5 fall back to
    // add.
    static const GLenum equations[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    gl.BlendEquation(rs[D3DRS_BLENDOP] <= 5 ? equations[rs[D3DRS_BLENDOP]] : GL_FUNC_ADD);

    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes colour and keeps
    // the target's alpha.
    gl.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    toggle(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);

    toggle(GL_STENCIL_TEST, stencil);
    gl.StencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    gl.StencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
    gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);

    // Fog: table fog wins over vertex fog; pre-transformed vertices carry their own (unsupported).
    const uint32_t fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    const bool fog = rs[D3DRS_FOGENABLE] && !pretransformed && fogMode != D3DFOG_NONE;
    toggle(GL_FOG, fog);
    if (fog) {
        gl.Fogi(GL_FOG_MODE, fogMode == D3DFOG_EXP ? GL_EXP : fogMode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
        // Direct3D passes float states as the bits of an integer, so they are reinterpreted, not
        // converted: 0x3F800000 means 1.0.
        gl.Fogf(GL_FOG_START, GfxBitsFloat(rs[D3DRS_FOGSTART]));
        gl.Fogf(GL_FOG_END, GfxBitsFloat(rs[D3DRS_FOGEND]));
        gl.Fogf(GL_FOG_DENSITY, GfxBitsFloat(rs[D3DRS_FOGDENSITY]));
        float colour[4];
        ColourToFloats(rs[D3DRS_FOGCOLOR], colour);
        gl.Fogfv(GL_FOG_COLOR, colour);
    }
    // OpenGL rejects a point size of zero or less and would keep the previous one, so small values
    // are raised to 1.
    gl.PointSize(std::max(1.0f, GfxBitsFloat(rs[D3DRS_POINTSIZE])));
    toggle(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);

    // A vertex program lights by itself; colour sum still follows the states as without one.
    const bool lighting = rs[D3DRS_LIGHTING] && !pretransformed;
    toggle(GL_LIGHTING, lighting && !programmable);
    // OpenGL adds the secondary colour in two ways. With lighting on, the separate specular colour
    // control carries the computed highlight past texturing; without lighting, GL_COLOR_SUM adds
    // the vertices' own specular colour. When specular is off, the material's specular is sent as
    // black, since lighting has no switch of its own for highlights.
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
        // OpenGL accepts a shininess from 0 to 128 only and ignores the call otherwise, so larger
        // powers are cut to 128.
        gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        const bool vertexColours = rs[D3DRS_COLORVERTEX] != 0;
        // Vertex colours replace a material colour only when the state allows it, the vertices
        // have a diffuse colour and the source is COLOR1. In the other cases the material values
        // sent above stay in force.
        const bool diffuseFromVertex = vertexColours && vertexDiffuse && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambientFromVertex = vertexColours && vertexDiffuse && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        toggle(GL_COLOR_MATERIAL, diffuseFromVertex || ambientFromVertex);
        if (diffuseFromVertex || ambientFromVertex)
            gl.ColorMaterial(GL_FRONT_AND_BACK, diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                                : diffuseFromVertex                    ? GL_DIFFUSE
                                                                                       : GL_AMBIENT);
    } else {
        gl.Disable(GL_COLOR_MATERIAL);
    }
}

void COpenGLGfxDevice::ApplyStages(uint32_t stages)
{
    auto& gl = *m_Gl;
    // Units beyond the active stages are visited as well, so that one left on by an earlier draw
    // is switched off and stops adding its texture. With two stages, units 0 and 1 are enabled and
    // set up, the others are disabled, and the mask kept is (1 << 2) - 1 = 3. An unknown mask
    // switches all the units explicitly.
    const uint32_t units = std::min<uint32_t>(m_Caps.MaxSimultaneousTextures, GFX_STAGE_COUNT);
    for (uint32_t s = 0; s < units; ++s) {
        const uint32_t bit = 1u << s;
        const bool on = s < stages;
        const uint32_t had = m_Cache.enabledUnits;
        if (had == COpenGLDrawCache::kUnknown || (had & bit) != (on ? bit : 0u)) {
            if (m_Cache.activeTexture != s) gl.ActiveTexture(GL_TEXTURE0 + s), m_Cache.activeTexture = s;
            on ? gl.Enable(GL_TEXTURE_2D) : gl.Disable(GL_TEXTURE_2D);
        }
        if (on) ApplyStage(s);
    }
    m_Cache.enabledUnits = (1u << stages) - 1u;
}

void COpenGLGfxDevice::ApplySampler(uint32_t stage, CGfxTexture* texture)
{
    const uint32_t* ts = m_StageStates[stage];
    // The sampler lives in the texture object: skip it when this texture already has it.
    const uint64_t key = (uint64_t(ts[D3DTSS_MINFILTER] & 0xF)) | (uint64_t(ts[D3DTSS_MAGFILTER] & 0xF) << 4) |
                         (uint64_t(ts[D3DTSS_MIPFILTER] & 0xF) << 8) | (uint64_t(ts[D3DTSS_ADDRESSU] & 0xF) << 12) |
                         (uint64_t(ts[D3DTSS_ADDRESSV] & 0xF) << 16) | (uint64_t(ts[D3DTSS_BORDERCOLOR]) << 20) |
                         (uint64_t(1) << 63);
    if (texture->m_SamplerKey == key) return;
    texture->m_SamplerKey = key;
    auto& gl = *m_Gl;
    // Parameters go to the texture bound on the active unit. ApplyStage may skip its own bind when
    // nothing changed, so the unit has to be selected here as well.
    if (m_Cache.activeTexture != stage) gl.ActiveTexture(GL_TEXTURE0 + stage), m_Cache.activeTexture = stage;
    // A mipmap filter on a texture with a single level would leave it incomplete for OpenGL, so
    // mipmapping needs more than one level. Render targets are sampled without it whatever the
    // state asks for.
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

void COpenGLGfxDevice::ApplyStage(uint32_t stage)
{
    const uint32_t* ts = m_StageStates[stage];
    auto& gl = *m_Gl;
    CGfxTexture* texture = m_Textures[stage];
    COpenGLDrawCache::StageKey wanted;
    std::memcpy(wanted.stageStates, ts, sizeof wanted.stageStates);
    // Serial 0 stands for no texture, and m_WhiteTexture is bound in its place. The content
    // version makes a changed texture go through PrepareTexture again even though the same object
    // stays bound. The texture factor is a render state in Direct3D but part of each unit's
    // environment in OpenGL, so a change has to reach each active stage.
    wanted.textureSerial = texture ? texture->m_Serial : 0;
    wanted.textureVersion = texture ? texture->ContentVersion() : 0;
    wanted.textureFactor = m_RenderStates[D3DRS_TEXTUREFACTOR];
    const bool same = m_Cache.stageValid[stage] && std::memcmp(&m_Cache.stages[stage], &wanted, sizeof wanted) == 0;
    if (!same) {
        if (m_Cache.activeTexture != stage) gl.ActiveTexture(GL_TEXTURE0 + stage), m_Cache.activeTexture = stage;
        gl.BindTexture(GL_TEXTURE_2D, texture ? PrepareTexture(texture) : m_WhiteTexture);
    }
    // The sampler lives in the texture object, which another stage may have set otherwise.
    if (texture) ApplySampler(stage, texture);
    m_Cache.stages[stage] = wanted;
    m_Cache.stageValid[stage] = true;
    if (same) return;

    float factor[4];
    ColourToFloats(m_RenderStates[D3DRS_TEXTUREFACTOR], factor);
    gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);

    // Whatever is not diffuse, specular, texture or factor reads the previous stage. On unit 0
    // OpenGL takes GL_PREVIOUS as the primary colour, which agrees with Direct3D, where the
    // current colour of the first stage is the diffuse one.
    auto source = [&](uint32_t arg) -> GLint {
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
        case D3DTA_SPECULAR: return GL_PRIMARY_COLOR;
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        default: return GL_PREVIOUS;
        }
    };
    // Alpha replicate feeds the argument's alpha to red, green and blue alike. Complement is then
    // one minus whichever was chosen, so the two flags combine into four operands.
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
        // Both arguments are loaded into sources 0 and 1 first, and the cases change only what
        // differs. GL_REPLACE reads source 0 alone, so SELECTARG2 copies its argument there, and
        // DISABLE passes the current colour on.
        GLint mode = GL_MODULATE;
        // Sent after each operation, even when it is 1, because the unit keeps its last scale: a
        // plain modulate following MODULATE2X would otherwise stay doubled. With MODULATE2X, 0.5
        // times 0.75 becomes 0.75 instead of 0.375.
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
        // GL_INTERPOLATE computes source0 * source2 + source1 * (1 - source2), so source 2 holds
        // the blend weight. The BLEND operations take it from an alpha, LERP from the stage's
        // third argument. With a weight of 0.25, arguments 0.8 and 0.4 give 0.2 + 0.3 = 0.5.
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
    // A dot product on the colour side uses GL_DOT3_RGBA, which writes its result to alpha too and
    // overrides the alpha combiner. The alpha combiner has no dot product mode, so it gets a
    // simple selection instead.
    combine(true, alphaOp == D3DTOP_DOTPRODUCT3 ? D3DTOP_SELECTARG1 : alphaOp, ts[D3DTSS_ALPHAARG1],
            ts[D3DTSS_ALPHAARG2], ts[D3DTSS_ALPHAARG0]);
}

void COpenGLGfxDevice::ApplyTexCoordSource(uint32_t stage, const GfxVertexLayout& layout, bool pretransformed)
{
    auto& gl = *m_Gl;
    const uint32_t index = m_StageStates[stage][D3DTSS_TEXCOORDINDEX];
    // The state packs two things: the high half selects generated coordinates, the low half the
    // vertex's coordinate set. 0x00020001 means camera space position with set 1. Pre-transformed
    // vertices have no eye space, so generation is ignored for them.
    const uint32_t generate = index & 0xFFFF0000u;
    const uint32_t flags = m_StageStates[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
    const bool texgen = generate != D3DTSS_TCI_PASSTHRU && !pretransformed;
    const uint32_t set = index & 0xFFFF;
    // Generated coordinates have three components; otherwise the size comes from the vertex
    // format, with 2 assumed for a set the vertices lack. It is part of the key because
    // TextureMatrix builds its result from it.
    const int inDim = texgen ? 3 : (int(set) < layout.texCount ? layout.texDim[set] : 2);
    COpenGLDrawCache::TexCoordKey wanted;
    // kUnknown marks a unit without generation. It can't collide with a real mode, whose low 16
    // bits are masked to zero.
    wanted.generate = texgen ? generate : COpenGLDrawCache::kUnknown;
    wanted.inDim = uint32_t(inDim);
    wanted.matrix = TextureMatrix(m_Transforms[D3DTS_TEXTURE0 + stage], flags, inDim, texgen);
    if (m_Cache.texCoordValid[stage] && std::memcmp(&m_Cache.texCoords[stage], &wanted, sizeof wanted) == 0) return;
    // A change of matrix alone, as with a scrolling texture, leaves the generation settings
    // untouched and only loads the matrix. This has to be worked out before the cached key is
    // overwritten.
    const bool generationChanged = !m_Cache.texCoordValid[stage] || m_Cache.texCoords[stage].generate != wanted.generate;
    m_Cache.texCoords[stage] = wanted;
    m_Cache.texCoordValid[stage] = true;
    if (m_Cache.activeTexture != stage) gl.ActiveTexture(GL_TEXTURE0 + stage), m_Cache.activeTexture = stage;
    if (generationChanged) {
        const GLenum coords[3] = {GL_S, GL_T, GL_R};
        const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (GLenum e : enables) gl.Disable(e);
        if (texgen) {
            // Eye planes are taken through the modelview: with the identity they give plain eye coordinates.
            LoadMatrix(GL_MODELVIEW, GfxMatrix());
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
    }
    // Set without a check because the LoadMatrix call above may have moved the mode to the
    // modelview. Recording it makes the next LoadMatrix switch back before loading. The texture
    // matrix belongs to the active unit, selected earlier.
    gl.MatrixMode(GL_TEXTURE);
    m_Cache.matrixMode = GL_TEXTURE;
    gl.LoadMatrixf(wanted.matrix.m);
}

void COpenGLGfxDevice::ApplyLights()
{
    auto& gl = *m_Gl;
    const GfxMatrix& view = m_Transforms[D3DTS_VIEW];
    const uint32_t on = m_RenderStates[D3DRS_LIGHTING] != 0;
    // OpenGL stores light positions and directions in eye space, as transformed when they were
    // sent. A changed view therefore makes all lights stale even if none of them moved, while a
    // changed world matrix does not matter.
    if (m_Cache.lightsValid && m_Cache.lightsOn == on && std::memcmp(m_Cache.lightsView.m, view.m, sizeof view.m) == 0 &&
        m_Cache.lightEnabled == m_LightEnabled && SameLights(m_Cache.lights, m_Lights))
        return;
    m_Cache.lightsValid = true;
    m_Cache.lightsOn = on;
    m_Cache.lightsView = view;
    m_Cache.lightEnabled = m_LightEnabled;
    m_Cache.lights = m_Lights;
    // Positions and directions are taken through the modelview: the view, as Direct3D sees them.
    LoadMatrix(GL_MODELVIEW, Multiply(view, kFlipZ));
    // Indices 0 to 7 are sent, eight being the number of lights OpenGL guarantees. A light is on
    // only if it is enabled, has been defined and lighting as a whole is on; otherwise it is
    // disabled explicitly, since it may still be on from before.
    for (uint32_t i = 0; i < 8; ++i) {
        const GLenum light = GL_LIGHT0 + i;
        auto enabled = m_LightEnabled.find(i);
        auto it = m_Lights.find(i);
        if (enabled == m_LightEnabled.end() || !enabled->second || it == m_Lights.end() || !on) {
            gl.Disable(light);
            continue;
        }
        const GfxLight& l = it->second;
        gl.Enable(light);
        gl.Lightfv(light, GL_AMBIENT, &l.Ambient.r);
        gl.Lightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        gl.Lightfv(light, GL_SPECULAR, &l.Specular.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels, OpenGL wants the direction towards
            // it, with w = 0 marking it as infinitely far away. A light shining down, (0, -1, 0),
            // is sent as (0, 1, 0, 0).
            const float towards[4] = {-l.Direction[0], -l.Direction[1], -l.Direction[2], 0.0f};
            gl.Lightfv(light, GL_POSITION, towards);
            // A cutoff of 180 degrees means no cone. It has to be sent for directional and point
            // lights, because the same slot may have held a spot light before.
            gl.Lightf(light, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float position[4] = {l.Position[0], l.Position[1], l.Position[2], 1.0f};
            gl.Lightfv(light, GL_POSITION, position);
            gl.Lightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            gl.Lightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
            gl.Lightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                gl.Lightfv(light, GL_SPOT_DIRECTION, l.Direction);
                // Phi is the full cone angle in radians and OpenGL wants half of it in degrees:
                // 1.5708 gives 45. Apart from the special 180, only 0 to 90 is accepted.
                gl.Lightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                gl.Lightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                gl.Lightf(light, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
}

// ---- Draws ----------------------------------------------------------------------------------

void COpenGLGfxDevice::OnDraw(const GfxDrawCall& call)
{
    auto& gl = *m_Gl;
    if (GfxIsShaderHandle(call.shader)) {
        // A handle that can't be found or translated drops the draw before any OpenGL state is
        // touched, as does a vertex format that can't be described.
        const VertexShaderRecord* shader = FindVertexShader(call.shader);
        if (shader && TranslateVertexShader(*shader)) DrawShaderCall(call, *shader);
        return;
    }
    GfxVertexLayout layout;
    if (!GfxDescribeFvf(call.shader, layout)) return;
    if (!BeginDraw()) return;
    // The previous draw may have used a vertex program, which DrawShaderCall leaves enabled for
    // the next one. Generic arrays and the program must both be off here, or the fixed-function
    // state set up below would not take effect.
    if (m_Cache.genericArrays != 0) SetGenericArrays(0);
    if (m_Cache.programEnabled != 0) gl.Disable(GL_VERTEX_PROGRAM_ARB), m_Cache.programEnabled = 0;

    const GfxViewport& vp = m_Viewport;
    // Stages count up to the first whose colour operation is disabled: if stages 0 and 1 are set
    // and 2 is disabled, the result is 2, whatever stage 3 holds. The unit limit is tested first,
    // so the states are not read past it.
    uint32_t stages = 0;
    while (stages < m_Caps.MaxSimultaneousTextures && m_StageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;

    ApplyStates(layout.pretransformed, layout.diffuse >= 0, false);
    // This has to come before the matrices: setting up generated coordinates may load an identity
    // modelview, and ApplyLights may then load the view. The draw's own modelview is loaded last
    // and replaces both.
    for (uint32_t s = 0; s < stages; ++s) ApplyTexCoordSource(s, layout, layout.pretransformed);
    if (!layout.pretransformed) {
        // Eye space is OpenGL's (z flipped) so that lighting and fog see a right-handed camera.
        const GfxMatrix viewFlip = Multiply(m_Transforms[D3DTS_VIEW], kFlipZ);
        ApplyLights();
        LoadMatrix(GL_MODELVIEW, Multiply(m_Transforms[D3DTS_WORLD], viewFlip));
        // Direct3D's pixel centres: shift the picture by half a pixel up and left.
        GfxMatrix offset;
        // Clip space spans two units across the viewport, so at a width of 640 one pixel is 2 /
        // 640 = 0.003125. The y term has the opposite sign because clip space y points up and
        // pixel rows count down. Multiplied in after the projection, the translation is scaled by
        // w and remains a constant pixel distance after the perspective divide.
        offset.m[12] = 2.0f * kCentreShift / float(vp.Width);
        offset.m[13] = -2.0f * kCentreShift / float(vp.Height);
        // The view matrix was followed by a z flip, and the flip in front of the projection undoes
        // it. Lighting and fog see the flipped space, while the final clip position is the one the
        // unflipped matrices would give.
        LoadMatrix(GL_PROJECTION, Multiply(Multiply(kFlipZ, m_Transforms[D3DTS_PROJECTION]), offset));
    } else {
        LoadMatrix(GL_MODELVIEW, GfxMatrix());
        LoadMatrix(GL_PROJECTION, GfxMatrix());
    }
    ApplyStages(stages);

    COpenGLDrawCache::PointerKey key{};
    key.format = call.shader;
    key.stages = stages;
    size_t first = 0;
    if (layout.pretransformed || !m_BgraArrays) {
        // Pixels to clip space on the processor; pixel centres sit on integer coordinates,
        // OpenGL's on half-integers. Without BGRA arrays colours are turned around here too.
        const uint32_t count = ReachableVertices(call);
        // The scratch array only grows and is reused between draws. Entries past count may hold
        // vertices of an earlier draw, so the upload below is sized by count.
        if (m_Converted.size() < count) m_Converted.resize(count);
        const float halfW = float(vp.Width) * 0.5f, halfH = float(vp.Height) * 0.5f;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* src = call.vertices + size_t(i) * call.stride;
            GlConvertedVertex& v = m_Converted[i];
            float p[4] = {0, 0, 0, 1};
            std::memcpy(p, src + layout.position, 12);
            if (layout.pretransformed) {
                float rhw;
                std::memcpy(&rhw, src + layout.rhw, 4);
                // Positions are multiplied by w so that the later divide restores them, while w
                // itself still gives perspective-correct texturing. Leaving the centre shift
                // aside, x = 480 in a 640 wide viewport at 0 maps to 0.5; with rhw = 0.5, w is 2
                // and x is sent as 1.0. An rhw of zero or less is treated as w = 1, which avoids
                // dividing by zero.
                const float w = rhw > 0.0f ? 1.0f / rhw : 1.0f;
                const float x = (p[0] + kCentreShift - float(vp.X)) / halfW - 1.0f;
                const float y = 1.0f - (p[1] + kCentreShift - float(vp.Y)) / halfH;
                v.position[0] = x * w, v.position[1] = y * w, v.position[2] = p[2] * w, v.position[3] = w;
            } else {
                std::copy_n(p, 4, v.position);
            }
            if (layout.normal >= 0) std::memcpy(v.normal, src + layout.normal, 12);
            else v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
            // A missing diffuse colour becomes opaque white and a missing specular colour black,
            // the same defaults the direct path sets as current values.
            uint32_t colour = 0xFFFFFFFFu;
            if (layout.diffuse >= 0) std::memcpy(&colour, src + layout.diffuse, 4);
            ArgbToRgba(colour, v.diffuse);
            colour = 0;
            if (layout.specular >= 0) std::memcpy(&colour, src + layout.specular, 4);
            ArgbToRgba(colour, v.specular);
            for (uint32_t s = 0; s < stages; ++s) {
                // Coordinates are stored by stage, not by set, so two stages that share a set each
                // get a copy, and the pointers below need no lookup. Components the set lacks keep
                // their defaults: a two-component set gives (u, v, 0, 1).
                const uint32_t set = m_StageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
                float* t = v.tex[s];
                t[0] = t[1] = t[2] = 0.0f, t[3] = 1.0f;
                if (int(set) < layout.texCount) std::memcpy(t, src + layout.tex[set], size_t(layout.texDim[set]) * 4);
                if (layout.texDim[set] < 4 && int(set) < layout.texCount) t[3] = 1.0f;
            }
        }
        const size_t base = m_Buffers->Stream(m_Converted.data(), size_t(count) * sizeof(GlConvertedVertex), false);
        uint32_t arrays = kArrayPosition | kArrayNormal | kArrayDiffuse | kArraySpecular;
        for (uint32_t s = 0; s < stages; ++s) arrays |= 1u << (kArrayTexShift + s);
        SetClientArrays(arrays);
        const GLsizei stride = sizeof(GlConvertedVertex);
        gl.VertexPointer(4, GL_FLOAT, stride, BufferOffset(base + offsetof(GlConvertedVertex, position)));
        gl.NormalPointer(GL_FLOAT, stride, BufferOffset(base + offsetof(GlConvertedVertex, normal)));
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, BufferOffset(base + offsetof(GlConvertedVertex, diffuse)));
        gl.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, stride, BufferOffset(base + offsetof(GlConvertedVertex, specular)));
        for (uint32_t s = 0; s < stages; ++s) {
            gl.ClientActiveTexture(GL_TEXTURE0 + s);
            // Each stage takes four floats, so stage 2 starts 32 bytes into tex.
            gl.TexCoordPointer(4, GL_FLOAT, stride, BufferOffset(base + offsetof(GlConvertedVertex, tex) + s * 16));
        }
        // The pointers now describe the converted layout, which no key records, so the next draw
        // from a buffer has to send its own.
        m_Cache.pointersValid = false;
    } else {
        size_t base = BindVertices(call);
        // Plain draws from a buffer start at a vertex of it, so consecutive draws share pointers.
        if (call.vertexBuffer && !call.indices) first = base / call.stride, base %= call.stride;
        key.buffer = call.vertexBuffer ? uint32_t(reinterpret_cast<uintptr_t>(call.vertexBuffer->m_Backend)) : 0;
        key.base = uint32_t(base);
        key.stride = call.stride;
        for (uint32_t s = 0; s < stages; ++s) key.sets[s] = m_StageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        // Streamed vertices have buffer 0 and never count as the same, since their place in the
        // stream buffer is not tied to the call. The key was zeroed when created, so the sets of
        // unused stages compare equal.
        const bool same = m_Cache.pointersValid && key.buffer != 0 && std::memcmp(&m_Cache.pointers, &key, sizeof key) == 0;
        uint32_t arrays = kArrayPosition;
        if (layout.normal >= 0) arrays |= kArrayNormal;
        if (layout.diffuse >= 0) arrays |= kArrayDiffuse;
        if (layout.specular >= 0) arrays |= kArraySpecular;
        for (uint32_t s = 0; s < stages; ++s)
            if (int(key.sets[s]) < layout.texCount) arrays |= 1u << (kArrayTexShift + s);
        SetClientArrays(arrays);
        if (!same) {
            const GLsizei stride = GLsizei(call.stride);
            gl.VertexPointer(3, GL_FLOAT, stride, BufferOffset(base + size_t(layout.position)));
            // Elements the vertices lack take Direct3D's defaults.
            if (layout.normal >= 0) gl.NormalPointer(GL_FLOAT, stride, BufferOffset(base + size_t(layout.normal)));
            else gl.Normal3f(0.0f, 0.0f, 0.0f);
            if (layout.diffuse >= 0) gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(base + size_t(layout.diffuse)));
            else gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            if (layout.specular >= 0)
                gl.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(base + size_t(layout.specular)));
            else gl.SecondaryColor3f(0.0f, 0.0f, 0.0f);
            for (uint32_t s = 0; s < stages; ++s) {
                const uint32_t set = key.sets[s];
                if (int(set) < layout.texCount) {
                    gl.ClientActiveTexture(GL_TEXTURE0 + s);
                    gl.TexCoordPointer(layout.texDim[set], GL_FLOAT, stride, BufferOffset(base + size_t(layout.tex[set])));
                } else {
                    // The attribute takes this current value for the whole draw, because
                    // SetClientArrays has left the unit's array disabled.
                    gl.MultiTexCoord4f(GL_TEXTURE0 + s, 0.0f, 0.0f, 0.0f, 1.0f);
                }
            }
            m_Cache.pointers = key;
            m_Cache.pointersValid = key.buffer != 0;
        }
    }
    DrawBound(call, first);
}

void COpenGLGfxDevice::DrawShaderCall(const GfxDrawCall& call, const VertexShaderRecord& shader)
{
    auto& gl = *m_Gl;
    if (!BeginDraw()) return;
    const GfxViewport& vp = m_Viewport;
    uint32_t stages = 0;
    while (stages < m_Caps.MaxSimultaneousTextures && m_StageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;
    // The program does transform and lighting; the states here only shape the pixels.
    ApplyStates(false, false, true);
    ApplyStages(stages);
    // All vertex inputs reach the program through generic attributes, so the conventional arrays
    // are switched off. OnDraw does the reverse when it goes back to fixed function.
    SetClientArrays(0);

    if (m_Cache.programEnabled != 1) gl.Enable(GL_VERTEX_PROGRAM_ARB), m_Cache.programEnabled = 1;
    if (m_Cache.program != GlName(shader.backend))
        gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, GlName(shader.backend)), m_Cache.program = GlName(shader.backend);
    // Environment registers hold their values across programs: send only the changed ones.
    const uint32_t constants = std::min<uint32_t>(uint32_t(m_Constants.size() / 4), VS11_OFFSET_REGISTER);
    std::vector<float>& sent = m_Cache.constants;
    // Growing happens before send takes pointers into the vector, since a resize could move its
    // storage. New entries are NaN, whose bits differ from any ordinary value, and send compares
    // bits, so the first upload of a register goes through even when its value is 0.
    if (sent.size() < size_t(VS11_OFFSET_REGISTER + 1) * 4)
        sent.resize(size_t(VS11_OFFSET_REGISTER + 1) * 4, std::numeric_limits<float>::quiet_NaN());
    auto send = [&](uint32_t reg, const float* value) {
        float* last = &sent[size_t(reg) * 4];
        if (std::memcmp(last, value, 16) == 0) return;
        gl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, reg, value);
        std::memcpy(last, value, 16);
    };
    for (uint32_t i = 0; i < constants; ++i) send(i, &m_Constants[size_t(i) * 4]);
    // The same pixel offset that OnDraw multiplies into its projection, passed as a register
    // because this path loads no projection matrix. It goes through send like the rest, so it is
    // uploaded again only when the viewport size changes.
    const float offset[4] = {2.0f * kCentreShift / float(vp.Width), -2.0f * kCentreShift / float(vp.Height), 0.0f, 0.0f};
    send(VS11_OFFSET_REGISTER, offset);

    size_t base = BindVertices(call);
    size_t first = 0;
    if (call.vertexBuffer && !call.indices) first = base / call.stride, base %= call.stride;
    COpenGLDrawCache::PointerKey key{};
    key.buffer = call.vertexBuffer ? uint32_t(reinterpret_cast<uintptr_t>(call.vertexBuffer->m_Backend)) : 0;
    key.base = uint32_t(base);
    key.stride = call.stride;
    key.format = call.shader;
    // Keeps this key apart from fixed-function ones, whose pointers go to different arrays. Stages
    // and sets stay zero, because the attribute pointers don't depend on texture stages.
    key.programmable = 1;
    uint32_t generic = 0;
    // One bit per input register: inputs 0, 3 and 7 give 0x89.
    for (const auto& entry : shader.inputs) generic |= 1u << (entry.first & 15);
    SetGenericArrays(generic);
    if (!(m_Cache.pointersValid && key.buffer != 0 && std::memcmp(&m_Cache.pointers, &key, sizeof key) == 0)) {
        for (const auto& [reg, input] : shader.inputs) {
            const auto [offsetBytes, type] = input;
            // Indexed by the declaration type: one to four floats, then colour, four bytes, two
            // shorts and four shorts. Only the colour type is normalised, so its 255 arrives as
            // 1.0, while the plain byte type delivers 255.0 and shorts keep their integer values.
            static const GLint sizes[8] = {1, 2, 3, 4, 4, 4, 2, 4};
            const GLenum glType = type <= D3DVSDT_FLOAT4 ? GL_FLOAT : type <= D3DVSDT_UBYTE4 ? GL_UNSIGNED_BYTE : GL_SHORT;
            gl.VertexAttribPointerARB(reg, sizes[type & 7], glType, type == D3DVSDT_D3DCOLOR ? GL_TRUE : GL_FALSE,
                                      GLsizei(call.stride), BufferOffset(base + offsetBytes));
        }
        m_Cache.pointers = key;
        // Pointers into streamed data are not kept for the next draw, which will stream its
        // vertices again.
        m_Cache.pointersValid = key.buffer != 0;
    }
    DrawBound(call, first);
}
