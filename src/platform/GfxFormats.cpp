// Format arithmetic and texel conversion shared by every back end.
#include <cstring>

#include "platform/GraphicsDevice.h"

namespace {

// Widens a channel of the given bit count to 8 bits, rounding to nearest, so that 0 stays 0 and
// the largest value becomes 255. The 5-bit value 16 gives (16 * 255 + 15) / 31 = 132.
uint32_t Expand(uint32_t value, int bits)
{
    // With no bits max would be 0, and the division below would divide by zero.
    if (bits == 0) return 0;
    const uint32_t max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

// Inverse of Expand, rounding to nearest: 132 packed to 5 bits is (132 * 31 + 127) / 255 = 16, the
// value Expand started from.
uint32_t Pack(uint32_t value8, int bits) { return (value8 * ((1u << bits) - 1) + 127) / 255; }

uint32_t Rgb565ToArgb(uint16_t c)
{
    return 0xFF000000u | (Expand((c >> 11) & 31, 5) << 16) | (Expand((c >> 5) & 63, 6) << 8) | Expand(c & 31, 5);
}

// Builds the four-entry palette of a DXT colour block from its two little-endian 565 end colours.
// The texel indices in bytes 4 to 7 are left to the caller.
void DecodeDxtColours(const uint8_t* block, uint32_t colours[4], bool allowPunchThrough)
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    colours[0] = Rgb565ToArgb(c0);
    colours[1] = Rgb565ToArgb(c1);
    // Blends the end colours channel by channel, so no carry runs from one into the next, and
    // keeps alpha at 0xFF. Channels 255 and 0 with weights 2, 1 and divisor 3 give 170.
    auto mix = [&](int w0, int w1, int div) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t a = (colours[0] >> shift) & 0xFF;
            const uint32_t b = (colours[1] >> shift) & 0xFF;
            out |= ((a * w0 + b * w1) / div) << shift;
        }
        return out;
    };
    // The raw 16-bit order of the end colours selects the mode, so they must be compared before
    // expansion. Formats with their own alpha block pass false and get four opaque colours in
    // either order.
    if (c0 > c1 || !allowPunchThrough) {
        colours[2] = mix(2, 1, 3);
        colours[3] = mix(1, 2, 3);
    } else {
        colours[2] = mix(1, 1, 2);
        // Three-colour mode: index 3 means transparent black.
        colours[3] = 0;
    }
}

} // namespace

// Bits per texel, with 0 for an unknown format. For the DXT formats it is an average: an 8-byte
// DXT1 block covers 16 texels, hence 4 bits. Sizes of compressed data must therefore be counted in
// whole blocks, as GfxRowPitch does.
int GfxFormatBits(GfxFormat format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_INDEX16: return 16;
    case D3DFMT_A8:
    case D3DFMT_L8: return 8;
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 8;
    default: return 0;
    }
}

bool GfxIsCompressed(GfxFormat format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

bool GfxIsDepthFormat(GfxFormat format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32 || format == D3DFMT_D15S1 ||
           format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4;
}

// Bytes in one tightly packed row, which for compressed formats is a row of 4x4 blocks. A DXT1
// level 5 texels wide needs (5 + 3) / 4 = 2 blocks, so 16 bytes.
uint32_t GfxRowPitch(GfxFormat format, uint32_t width)
{
    if (GfxIsCompressed(format)) return ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8u : 16u);
    return width * uint32_t(GfxFormatBits(format) / 8);
}

// Height is rounded up to whole blocks too: a 5x5 DXT1 level takes 16 * 2 = 32 bytes.
uint32_t GfxLevelSize(GfxFormat format, uint32_t width, uint32_t height)
{
    if (GfxIsCompressed(format)) return GfxRowPitch(format, width) * ((height + 3) / 4);
    return GfxRowPitch(format, width) * height;
}

uint32_t GfxTexelToArgb(GfxFormat format, const uint8_t* p)
{
    const uint32_t v16 = uint32_t(p[0] | (p[1] << 8));
    switch (format) {
    case D3DFMT_A8R8G8B8: return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24);
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return 0xFF000000u | uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    case D3DFMT_R5G6B5: return Rgb565ToArgb(uint16_t(v16));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The X format has no alpha, so its top bit is ignored and the texel is opaque.
        const uint32_t a = (format == D3DFMT_X1R5G5B5 || (v16 & 0x8000)) ? 0xFFu : 0u;
        return (a << 24) | (Expand((v16 >> 10) & 31, 5) << 16) | (Expand((v16 >> 5) & 31, 5) << 8) |
               Expand(v16 & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t a = format == D3DFMT_X4R4G4B4 ? 0xFFu : Expand((v16 >> 12) & 15, 4);
        return (a << 24) | (Expand((v16 >> 8) & 15, 4) << 16) | (Expand((v16 >> 4) & 15, 4) << 8) |
               Expand(v16 & 15, 4);
    }
    case D3DFMT_A8: return uint32_t(p[0]) << 24 | 0xFFFFFFu;
    // Multiplying by 0x010101 copies the byte into all three colour channels: 0x80 becomes
    // 0x808080.
    case D3DFMT_L8: return 0xFF000000u | p[0] * 0x010101u;
    case D3DFMT_A8L8: return (uint32_t(p[1]) << 24) | p[0] * 0x010101u;
    default: return 0;
    }
}

// Writes one texel in the given format. Depth, compressed and unknown formats leave the
// destination untouched.
void GfxArgbToTexel(GfxFormat format, uint32_t argb, uint8_t* p)
{
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t v16 = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(format == D3DFMT_A8R8G8B8 ? a : 0xFF);
        return;
    case D3DFMT_R8G8B8: p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r); return;
    case D3DFMT_R5G6B5: v16 = (Pack(r, 5) << 11) | (Pack(g, 6) << 5) | Pack(b, 5); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One-bit alpha is cut at the middle: 127 stores 0, 128 stores 1.
        v16 = (format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000u : 0u) | (Pack(r, 5) << 10) | (Pack(g, 5) << 5) |
              Pack(b, 5);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        v16 = ((format == D3DFMT_X4R4G4B4 ? 15u : Pack(a, 4)) << 12) | (Pack(r, 4) << 8) | (Pack(g, 4) << 4) |
              Pack(b, 4);
        break;
    case D3DFMT_A8: p[0] = uint8_t(a); return;
    // The luminance weights add up to 256, so the shift by 8 keeps white at exactly 255.
    case D3DFMT_L8: p[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8); return;
    case D3DFMT_A8L8: p[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8), p[1] = uint8_t(a); return;
    default: return;
    }
    // Only the 16-bit formats get here; the others have returned. The low byte goes first,
    // matching how GfxTexelToArgb reads it.
    p[0] = uint8_t(v16), p[1] = uint8_t(v16 >> 8);
}

// Decodes a whole level into tightly packed ARGB, so out needs width * height entries. For
// compressed formats pitch is the distance between rows of blocks, not of texels. Depth and
// unknown formats return false with nothing written.
bool GfxDecodeLevel(GfxFormat format, const uint8_t* data, uint32_t pitch, uint32_t width, uint32_t height,
                    uint32_t* out)
{
    if (GfxIsCompressed(format)) {
        const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                const uint8_t* block = data + by * pitch + bx * blockBytes;
                // In 16-byte blocks the alpha half comes first and the colour half second.
                const uint8_t* colourBlock = blockBytes == 16 ? block + 8 : block;
                uint32_t colours[4];
                DecodeDxtColours(colourBlock, colours, format == D3DFMT_DXT1);
                uint8_t alpha[16];
                if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
                    // Explicit alpha holds two texels per byte, low nibble first. Multiplying by
                    // 17 stretches 0..15 to 0..255.
                    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((block[i / 2] >> ((i & 1) * 4)) & 15) * 17);
                } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
                    uint32_t a[8] = {block[0], block[1]};
                    // The order of the two end values selects the ramp. A larger first value gives
                    // six steps between them: 255 and 0 make a[2] = 6 * 255 / 7 = 218. Otherwise
                    // there are four steps, and the last two entries are fixed at 0 and 255.
                    if (a[0] > a[1]) {
                        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
                    } else {
                        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
                        a[6] = 0, a[7] = 255;
                    }
                    uint64_t bits = 0;
                    // Sixteen 3-bit indices fill 48 bits and cross byte borders, so they are
                    // gathered into one integer first.
                    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
                    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(a[(bits >> (3 * i)) & 7]);
                } else {
                    std::memset(alpha, 0xFF, sizeof alpha);
                }
                const uint32_t indices = uint32_t(colourBlock[4] | (colourBlock[5] << 8) | (colourBlock[6] << 16)) |
                                         (uint32_t(colourBlock[7]) << 24);
                for (int i = 0; i < 16; ++i) {
                    const uint32_t x = bx * 4 + uint32_t(i & 3), y = by * 4 + uint32_t(i >> 2);
                    // Blocks may hang over the right and bottom edges. At width 5 the second block
                    // writes only its column x = 4.
                    if (x >= width || y >= height) continue;
                    uint32_t c = colours[(indices >> (2 * i)) & 3];
                    // DXT1 keeps the alpha of its palette entry, which is how transparent texels
                    // survive.
                    if (format != D3DFMT_DXT1) c = (c & 0xFFFFFFu) | (uint32_t(alpha[i]) << 24);
                    out[y * width + x] = c;
                }
            }
        }
        return true;
    }
    const int bytes = GfxFormatBits(format) / 8;
    if (bytes == 0 || GfxIsDepthFormat(format)) return false;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out[y * width + x] = GfxTexelToArgb(format, data + y * pitch + x * bytes);
    return true;
}

// Strips and fans share vertices, so n triangles need n + 2: 4 vertices for 2 triangles. The zero
// test keeps an empty draw from asking for vertices.
uint32_t GfxVerticesForPrimitives(uint32_t type, uint32_t n)
{
    switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n ? n + 1 : 0;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n ? n + 2 : 0;
    default: return 0;
    }
}

// Walks the FVF fields in their order in memory, adding each size to offset, so the order of the
// steps is the layout. Position, normal and one 2D texture set give 12 + 12 + 8 = 32 bytes of
// stride. On false the layout is not usable.
bool GfxDescribeFvf(uint32_t fvf, GfxVertexLayout& out)
{
    out = GfxVertexLayout{};
    uint32_t offset = 0;
    const uint32_t position = fvf & D3DFVF_POSITION_MASK;
    if (position == 0) return false;
    out.position = 0;
    offset = 12;
    if (position == D3DFVF_XYZRHW) {
        out.pretransformed = true;
        out.rhw = 12;
        offset = 16;
    } else if (position >= D3DFVF_XYZB1) {
        // The blended position codes follow XYZRHW in steps of 2, so XYZB1 yields one weight and
        // XYZB2 two.
        out.blendCount = int((position - D3DFVF_XYZRHW) / 2);
        out.blendWeights = int(offset);
        offset += uint32_t(out.blendCount) * 4;
    }
    if (fvf & D3DFVF_NORMAL) out.normal = int(offset), offset += 12;
    if (fvf & D3DFVF_PSIZE) out.pointSize = int(offset), offset += 4;
    if (fvf & D3DFVF_DIFFUSE) out.diffuse = int(offset), offset += 4;
    if (fvf & D3DFVF_SPECULAR) out.specular = int(offset), offset += 4;
    out.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Checked before the loop below writes any per-set entry.
    if (out.texCount > 8) return false;
    for (int i = 0; i < out.texCount; ++i) {
        // Each set has a two-bit size code from bit 16 up. Code 0 means two coordinates and code 3
        // means one, hence the table's order.
        static const int dims[4] = {2, 3, 4, 1};
        out.texDim[i] = dims[(fvf >> (16 + i * 2)) & 3];
        out.tex[i] = int(offset);
        offset += uint32_t(out.texDim[i]) * 4;
    }
    out.stride = offset;
    return true;
}

// Copies the bit pattern instead of converting the number; memcpy does this without breaking the
// aliasing rules.
uint32_t GfxFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float GfxBitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, and a NaN equals itself when its
// bits match.
bool GfxMatrix::operator==(const GfxMatrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
