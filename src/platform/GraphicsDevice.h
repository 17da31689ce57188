#pragma once
// The graphics device contract.
//
// The engine draws through one device shaped like a Direct3D 8 device: fixed-function render
// and texture-stage states, flexible vertex formats (FVF), recorded state blocks, managed
// textures with CPU copies, render targets and a device that can be lost and reset. Every
// number that data, settings or saved render passes carry keeps its Direct3D 8 value (state
// ids and values, blend factors, compare functions, formats, FVF bits, primitive types,
// transform ids, result codes), so tables written for that interface stay valid as they are.
//
// Conventions the back ends guarantee:
// - Matrices are 16 floats, row-major, for row vectors (p' = p * M), translation in 12..14.
//   Left-handed spaces; projected depth runs 0..1.
// - Vertex colours are 32-bit 0xAARRGGBB values, i.e. bytes blue, green, red, alpha in memory.
// - Pre-transformed vertices (D3DFVF_XYZRHW) are in pixels with pixel centres on integer
//   coordinates, origin top left; untransformed geometry rasterises with the same centres.
// - Polygons whose screen-space vertices run clockwise are front faces (D3DCULL_CCW culls
//   the others, and is the default).
// - Texture rows run top-down: row 0 of a level is v = 0, and the first row of a read-back
//   image is the top of the picture.
//
// Objects handed out (textures, surfaces, buffers) are reference-counted like their models:
// the creator holds one reference and gives it back with Release(); the device holds its own
// references to whatever is bound or recorded in a state block. A surface of a texture level
// keeps its texture alive.
//
// Set-calls made between BeginStateBlock and EndStateBlock are recorded only: the device state
// does not change until the block is applied. Get-calls always return the device state.
//
// Threads: textures and buffers may be created and locked from loader threads while the main
// thread draws (the device serialises those calls); everything else is main-thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPlatformWindow;

using GfxResult = int32_t;

// Result codes (HRESULT values).
constexpr GfxResult D3D_OK = 0;
constexpr GfxResult D3DERR_INVALIDCALL = static_cast<GfxResult>(0x8876086Cu);
constexpr GfxResult D3DERR_NOTAVAILABLE = static_cast<GfxResult>(0x8876086Au);
constexpr GfxResult D3DERR_DEVICELOST = static_cast<GfxResult>(0x88760868u);
constexpr GfxResult D3DERR_DEVICENOTRESET = static_cast<GfxResult>(0x88760869u);
constexpr GfxResult D3DERR_OUTOFVIDEOMEMORY = static_cast<GfxResult>(0x8876017Cu);
constexpr GfxResult D3DERR_WASSTILLDRAWING = static_cast<GfxResult>(0x8876021Cu);
constexpr GfxResult E_OUTOFMEMORY_GFX = static_cast<GfxResult>(0x8007000Eu);
inline bool GfxSucceeded(GfxResult r) { return r >= 0; }
inline bool GfxFailed(GfxResult r) { return r < 0; }

// ---- Formats ---------------------------------------------------------------------------
using GfxFormat = uint32_t;
constexpr uint32_t GfxFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
enum : GfxFormat {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_DXT1 = GfxFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = GfxFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = GfxFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = GfxFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = GfxFourCC('D', 'X', 'T', '5'),
};
// Bits per texel (0 for unknown formats; 4 or 8 for the block-compressed ones).
int GfxFormatBits(GfxFormat format);
bool GfxIsCompressed(GfxFormat format);
bool GfxIsDepthFormat(GfxFormat format);
// Bytes of a width x height level (block formats round up to 4x4 blocks); 0 when unknown.
uint32_t GfxLevelSize(GfxFormat format, uint32_t width, uint32_t height);
// Bytes from one row to the next (one row of blocks for the compressed formats).
uint32_t GfxRowPitch(GfxFormat format, uint32_t width);
// One texel (16- or 32-bit raw value) to and from 0xAARRGGBB; missing alpha reads as 0xFF.
uint32_t GfxTexelToArgb(GfxFormat format, const uint8_t* texel);
void GfxArgbToTexel(GfxFormat format, uint32_t argb, uint8_t* texel);
// Decodes one w x h level of any supported format to 0xAARRGGBB values, rows top-down.
bool GfxDecodeLevel(GfxFormat format, const uint8_t* data, uint32_t pitch, uint32_t width,
                    uint32_t height, uint32_t* argbOut);

// ---- Resource kinds, usage, pools, locks -----------------------------------------------
enum : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};
enum : uint32_t {
    D3DUSAGE_RENDERTARGET = 0x1,
    D3DUSAGE_DEPTHSTENCIL = 0x2,
    D3DUSAGE_WRITEONLY = 0x8,
    D3DUSAGE_SOFTWAREPROCESSING = 0x10,
    D3DUSAGE_DONOTCLIP = 0x20,
    D3DUSAGE_POINTS = 0x40,
    D3DUSAGE_DYNAMIC = 0x200,
};
enum GfxPool : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum : uint32_t {
    D3DLOCK_READONLY = 0x10,
    D3DLOCK_NOSYSLOCK = 0x800,
    D3DLOCK_NOOVERWRITE = 0x1000,
    D3DLOCK_DISCARD = 0x2000,
};
enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

// ---- Primitive types, FVF bits ----------------------------------------------------------
enum GfxPrimitiveType : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
// Vertices that primCount primitives of a type use; 0 for an unknown type.
uint32_t GfxVerticesForPrimitives(uint32_t type, uint32_t primCount);

enum : uint32_t {
    D3DFVF_XYZ = 0x002,
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_XYZB1 = 0x006,
    D3DFVF_XYZB2 = 0x008,
    D3DFVF_XYZB3 = 0x00A,
    D3DFVF_XYZB4 = 0x00C,
    D3DFVF_XYZB5 = 0x00E,
    D3DFVF_POSITION_MASK = 0x00E,
    D3DFVF_NORMAL = 0x010,
    D3DFVF_PSIZE = 0x020,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    D3DFVF_TEXCOUNT_MASK = 0xF00,
    D3DFVF_TEXCOUNT_SHIFT = 8,
    D3DFVF_TEX0 = 0x000,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
    D3DFVF_TEX3 = 0x300,
    D3DFVF_TEX4 = 0x400,
    D3DFVF_LASTBETA_UBYTE4 = 0x1000,
};
// Size codes of texture coordinate set i (2 floats is code 0, the default).
constexpr uint32_t D3DFVF_TEXCOORDSIZE1(int i) { return 3u << (i * 2 + 16); }
constexpr uint32_t D3DFVF_TEXCOORDSIZE2(int i) { return 0u << (i * 2 + 16); }
constexpr uint32_t D3DFVF_TEXCOORDSIZE3(int i) { return 1u << (i * 2 + 16); }
constexpr uint32_t D3DFVF_TEXCOORDSIZE4(int i) { return 2u << (i * 2 + 16); }

// Where each element of an FVF vertex lies (offset -1 when absent).
struct GfxVertexLayout {
    uint32_t stride = 0;
    int position = -1;     // 3 floats (XYZ or XYZRHW's first three)
    bool pretransformed = false;
    int rhw = -1;          // 1 float
    int blendWeights = -1; // count in blendCount
    int blendCount = 0;
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;      // 0xAARRGGBB
    int specular = -1;
    int texCount = 0;
    int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texDim[8] = {2, 2, 2, 2, 2, 2, 2, 2};
};
// False for codes that describe no valid vertex (no position, more than 8 sets).
bool GfxDescribeFvf(uint32_t fvf, GfxVertexLayout& out);

// ---- Render states ----------------------------------------------------------------------
enum GfxRenderState : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_PATCHSEGMENTS = 164,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONORDER = 172,
    D3DRS_NORMALORDER = 173,
};
constexpr uint32_t GFX_RENDERSTATE_COUNT = 256;

enum : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum : uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
enum : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum : uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
// Float-valued states (fog start/end/density, point sizes) carry the float's bits.
uint32_t GfxFloatBits(float value);
float GfxBitsFloat(uint32_t bits);

// ---- Texture stage states ---------------------------------------------------------------
enum GfxTextureStageState : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
constexpr uint32_t GFX_STAGE_COUNT = 8;
constexpr uint32_t GFX_STAGESTATE_COUNT = 32;

enum : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};
enum : uint32_t {
    D3DTA_SELECTMASK = 0x0F,
    D3DTA_DIFFUSE = 0x00,
    D3DTA_CURRENT = 0x01,
    D3DTA_TEXTURE = 0x02,
    D3DTA_TFACTOR = 0x03,
    D3DTA_SPECULAR = 0x04,
    D3DTA_TEMP = 0x05,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};
enum : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};
enum : uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum : uint32_t {
    D3DTSS_TCI_PASSTHRU = 0x00000,
    D3DTSS_TCI_CAMERASPACENORMAL = 0x10000,
    D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
    D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};
enum : uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    D3DTTFF_PROJECTED = 256,
};

// ---- Transforms -------------------------------------------------------------------------
enum : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
};

struct GfxMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool operator==(const GfxMatrix& o) const;
};

// ---- Small records ----------------------------------------------------------------------
struct GfxColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
enum : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
struct GfxLight {
    uint32_t Type = D3DLIGHT_DIRECTIONAL;
    GfxColorValue Diffuse{1, 1, 1, 0};
    GfxColorValue Specular;
    GfxColorValue Ambient;
    float Position[3] = {0, 0, 0};
    float Direction[3] = {0, 0, 1};
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};
struct GfxMaterial {
    GfxColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};
struct GfxViewport {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};
struct GfxRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct GfxPoint {
    int32_t x = 0, y = 0;
};
struct GfxSurfaceDesc {
    GfxFormat Format = D3DFMT_UNKNOWN;
    uint32_t Type = D3DRTYPE_SURFACE;
    uint32_t Usage = 0;
    uint32_t Pool = D3DPOOL_DEFAULT;
    uint32_t Size = 0;
    uint32_t Width = 0, Height = 0;
};
struct GfxLockedRect {
    int32_t Pitch = 0;
    void* pBits = nullptr;
};
struct GfxBufferDesc {
    GfxFormat Format = D3DFMT_VERTEXDATA;
    uint32_t Usage = 0;
    uint32_t Pool = D3DPOOL_MANAGED;
    uint32_t Size = 0;
    uint32_t FVF = 0;
};
struct GfxDisplayMode {
    uint32_t Width = 0, Height = 0, RefreshRate = 0;
    GfxFormat Format = D3DFMT_UNKNOWN;
};
struct GfxGammaRamp {
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
};
enum : uint32_t { D3DSGR_NO_CALIBRATION = 0, D3DSGR_CALIBRATE = 1 };

enum : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum : uint32_t {
    D3DCAPS2_CANCALIBRATEGAMMA = 0x100000,
    D3DCAPS2_FULLSCREENGAMMA = 0x20000,
};
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
struct GfxCaps {
    uint32_t DeviceType = D3DDEVTYPE_HAL;
    uint32_t Caps2 = 0;
    uint32_t MaxTextureWidth = 2048, MaxTextureHeight = 2048;
    uint32_t MaxTextureBlendStages = 8, MaxSimultaneousTextures = 4;
    uint32_t MaxActiveLights = 8;
    uint32_t MaxStreams = 1;
    uint32_t VertexShaderVersion = 0;
    uint32_t MaxVertexShaderConst = 96;
    uint32_t MaxPrimitiveCount = 0xFFFFF, MaxVertexIndex = 0xFFFFFF;
};

// ---- Creation parameters ----------------------------------------------------------------
enum : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum : uint32_t { D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : uint32_t {
    D3DCREATE_MULTITHREADED = 0x04,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};
struct GfxPresentParameters {
    uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
    GfxFormat BackBufferFormat = D3DFMT_UNKNOWN;
    uint32_t BackBufferCount = 1;
    uint32_t MultiSampleType = D3DMULTISAMPLE_NONE;
    uint32_t SwapEffect = D3DSWAPEFFECT_DISCARD;
    CPlatformWindow* hDeviceWindow = nullptr;
    bool Windowed = true;
    bool EnableAutoDepthStencil = false;
    GfxFormat AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

// ---- Vertex shader declarations ---------------------------------------------------------
// Declaration tokens: stream selector, register bindings and the end token, with the data
// types of the original token layout.
enum : uint32_t {
    D3DVSDT_FLOAT1 = 0,
    D3DVSDT_FLOAT2 = 1,
    D3DVSDT_FLOAT3 = 2,
    D3DVSDT_FLOAT4 = 3,
    D3DVSDT_D3DCOLOR = 4,
    D3DVSDT_UBYTE4 = 5,
    D3DVSDT_SHORT2 = 6,
    D3DVSDT_SHORT4 = 7,
};
constexpr uint32_t D3DVSD_END() { return 0xFFFFFFFFu; }
constexpr uint32_t D3DVSD_STREAM(uint32_t stream) { return (1u << 29) | stream; }
constexpr uint32_t D3DVSD_REG(uint32_t reg, uint32_t type) { return (2u << 29) | (type << 16) | reg; }
// Vertex shader handles are odd, FVF codes even: SetVertexShader takes either.
inline bool GfxIsShaderHandle(uint32_t handle) { return (handle & 1u) != 0; }

// ---- Objects ----------------------------------------------------------------------------
class IGfxUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IGfxUnknown() = default;
};

class IGfxSurface : public IGfxUnknown {
public:
    virtual GfxResult GetDesc(GfxSurfaceDesc* desc) = 0;
    // rect null = the whole surface. Render targets and the back buffer are not lockable.
    virtual GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect() = 0;
};

class IGfxTexture : public IGfxUnknown {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) = 0;
    virtual GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect(uint32_t level) = 0;
    // The returned surface holds a reference: Release() it.
    virtual GfxResult GetSurfaceLevel(uint32_t level, IGfxSurface** surface) = 0;
};

class IGfxVertexBuffer : public IGfxUnknown {
public:
    virtual GfxResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual GfxResult Unlock() = 0;
    virtual GfxResult GetDesc(GfxBufferDesc* desc) = 0;
};

class IGfxIndexBuffer : public IGfxUnknown {
public:
    virtual GfxResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual GfxResult Unlock() = 0;
    virtual GfxResult GetDesc(GfxBufferDesc* desc) = 0;
};

// The device. Results are the codes above; D3D_OK on success.
class IGfxDevice : public IGfxUnknown {
public:
    // Lost devices: TestCooperativeLevel reports D3DERR_DEVICELOST while the device cannot be
    // used and D3DERR_DEVICENOTRESET once Reset may succeed. Reset refuses while default-pool
    // resources (render targets, depth surfaces) still exist; it drops every state block and
    // returns all states to their defaults.
    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult Reset(const GfxPresentParameters& params) = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps* caps) = 0;
    virtual GfxResult GetDisplayMode(GfxDisplayMode* mode) = 0;

    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    // rects null = the whole viewport; colour 0xAARRGGBB.
    virtual GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) = 0;
    virtual GfxResult Present(const GfxRect* src, const GfxRect* dst, void* window, const void* dirty) = 0;
    virtual void SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GfxGammaRamp* ramp) = 0;

    virtual GfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual GfxResult SetTexture(uint32_t stage, IGfxTexture* texture) = 0;
    virtual GfxResult GetTexture(uint32_t stage, IGfxTexture** texture) = 0;
    virtual GfxResult SetTransform(uint32_t state, const GfxMatrix& matrix) = 0;
    virtual GfxResult GetTransform(uint32_t state, GfxMatrix* matrix) = 0;
    virtual GfxResult SetViewport(const GfxViewport& viewport) = 0;
    virtual GfxResult GetViewport(GfxViewport* viewport) = 0;
    virtual GfxResult SetMaterial(const GfxMaterial& material) = 0;
    virtual GfxResult GetMaterial(GfxMaterial* material) = 0;
    virtual GfxResult SetLight(uint32_t index, const GfxLight& light) = 0;
    virtual GfxResult GetLight(uint32_t index, GfxLight* light) = 0;
    virtual GfxResult LightEnable(uint32_t index, bool enable) = 0;
    virtual GfxResult GetLightEnable(uint32_t index, bool* enable) = 0;

    // State blocks record the Set-calls made between Begin and End; handles are never 0.
    virtual GfxResult BeginStateBlock() = 0;
    virtual GfxResult EndStateBlock(uint32_t* handle) = 0;
    virtual GfxResult ApplyStateBlock(uint32_t handle) = 0;
    // Replaces the recorded values with the device's current ones (same states only).
    virtual GfxResult CaptureStateBlock(uint32_t handle) = 0;
    virtual GfxResult DeleteStateBlock(uint32_t handle) = 0;

    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    GfxFormat format, uint32_t pool, IGfxTexture** texture) = 0;
    virtual GfxResult CreateImageSurface(uint32_t width, uint32_t height, GfxFormat format, IGfxSurface** surface) = 0;
    virtual GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                IGfxSurface** surface) = 0;
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                         IGfxVertexBuffer** buffer) = 0;
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, uint32_t pool,
                                        IGfxIndexBuffer** buffer) = 0;
    // Copies rectangles between surfaces of the same format (render targets and the back
    // buffer may be sources); rects null = the whole source to (0, 0).
    virtual GfxResult CopyRects(IGfxSurface* src, const GfxRect* srcRects, uint32_t count, IGfxSurface* dst,
                                const GfxPoint* dstPoints) = 0;
    // The last presented picture into an A8R8G8B8 image surface at least the back buffer's
    // size (a desktop-sized one gets the picture at its top left).
    virtual GfxResult GetFrontBuffer(IGfxSurface* destination) = 0;

    virtual GfxResult GetBackBuffer(uint32_t index, IGfxSurface** surface) = 0;
    virtual GfxResult SetRenderTarget(IGfxSurface* target, IGfxSurface* depth) = 0;
    virtual GfxResult GetRenderTarget(IGfxSurface** target) = 0;
    virtual GfxResult GetDepthStencilSurface(IGfxSurface** depth) = 0;

    // An FVF code (even) or a shader handle (odd).
    virtual GfxResult SetVertexShader(uint32_t handle) = 0;
    virtual GfxResult GetVertexShader(uint32_t* handle) = 0;
    // declaration: tokens ending with D3DVSD_END(); code: vs.1.1 assembly text.
    virtual GfxResult CreateVertexShader(const uint32_t* declaration, const char* code, uint32_t usage,
                                         uint32_t* handle) = 0;
    virtual GfxResult DeleteVertexShader(uint32_t handle) = 0;
    virtual GfxResult SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) = 0;
    virtual GfxResult GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count) = 0;

    virtual GfxResult SetStreamSource(uint32_t stream, IGfxVertexBuffer* buffer, uint32_t stride) = 0;
    virtual GfxResult SetIndices(IGfxIndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    virtual GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                           uint32_t startIndex, uint32_t primCount) = 0;
    // The user-memory forms unbind stream 0 and the indices afterwards.
    virtual GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride) = 0;
    virtual GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t primCount, const void* indices, GfxFormat indexFormat,
                                             const void* vertices, uint32_t stride) = 0;

    // Whole render target as 0xAARRGGBB values, rows top-down (screenshots, image tests).
    virtual bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;
};

// The factory object (one per program): adapter queries and device creation.
class IGfxSystem {
public:
    virtual ~IGfxSystem() = default;
    virtual GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) = 0;
    virtual GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, GfxFormat adapterFormat,
                                        uint32_t usage, uint32_t resourceType, GfxFormat checkFormat) = 0;
    virtual GfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps* caps) = 0;
    virtual GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, CPlatformWindow* focusWindow,
                                   uint32_t behaviourFlags, GfxPresentParameters* params, IGfxDevice** device) = 0;
};

enum class EGfxBackend { OpenGL, Null };
// The back end that CreateGraphicsSystem builds (OpenGL unless changed; tools and headless
// tests pick Null).
void SetGraphicsBackend(EGfxBackend backend);
EGfxBackend GetGraphicsBackend();
std::unique_ptr<IGfxSystem> CreateGraphicsSystem();
