/*
 * Re-encodes one texture level in another format by way of a temporary array of 0xAARRGGBB texels.
 * ConvertTextureLevel compares the two levels, decodes the source into the array and unlocks it,
 * and only then locks the target, so the two locks are not held together. A DXT3 target is cut
 * into 4x4 blocks that EncodeDxt3Block packs; other accepted formats are written texel by texel.
 */
#include "engine/device/TextureConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Drops the low bits of each channel without rounding: r 255, g 128, b 0 become 31, 32 and 0,
// packed as 0xFC00.
uint16_t To565(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void From565(uint16_t c, uint32_t rgb[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated in the freed low bits so that full intensity survives: 31 gives
    // 248 | 7 = 255, not 248.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

bool WritableTarget(GfxFormat format)
{
    // DXT3 must be accepted first, because the test below turns down compressed formats.
    if (format == D3DFMT_DXT3) return true;
    const int bits = GfxFormatBits(format);
    return !GfxIsCompressed(format) && !GfxIsDepthFormat(format) && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

} // namespace

void EncodeDxt3Block(const uint32_t argb[16], uint8_t out[16])
{
    std::memset(out, 0, 16);
    for (int i = 0; i < 16; ++i) {
        // Scales alpha from 0..255 to 0..15 with rounding: 128 gives 2047 / 255 = 8. Even texels
        // take the low half of a byte, odd ones the high half.
        const uint32_t a4 = ((argb[i] >> 24) * 15 + 127) / 255;
        out[i / 2] |= uint8_t(a4 << ((i & 1) * 4));
    }
    // Endpoints: the two texels farthest apart, the larger 5:6:5 value first so that the
    // block stays in four-colour mode.
    auto channel = [&](int i, int c) { return int((argb[i] >> (16 - 8 * c)) & 0xFF); };
    // Starting at -1 lets a block of one colour still pick a pair, since its distances are all 0.
    int first = 0, second = 0, widest = -1;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) distance += (channel(i, c) - channel(j, c)) * (channel(i, c) - channel(j, c));
            if (distance > widest) widest = distance, first = i, second = j;
        }
    uint16_t c0 = To565(uint32_t(channel(first, 0)), uint32_t(channel(first, 1)), uint32_t(channel(first, 2)));
    uint16_t c1 = To565(uint32_t(channel(second, 0)), uint32_t(channel(second, 1)), uint32_t(channel(second, 2)));
    if (c0 < c1) std::swap(c0, c1);
    uint32_t palette[4][3];
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    for (int c = 0; c < 3; ++c) {
        palette[2][c] = (palette[0][c] * 2 + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + palette[1][c] * 2) / 3;
    }
    uint32_t indices = 0;
    // With equal endpoints every index stays 0, which selects c0 for all texels.
    if (c0 != c1) {
        for (int i = 0; i < 16; ++i) {
            int best = 0;
            int bestDistance = 1 << 30;
            for (int p = 0; p < 4; ++p) {
                int distance = 0;
                for (int c = 0; c < 3; ++c) {
                    const int d = int((argb[i] >> (16 - 8 * c)) & 0xFF) - int(palette[p][c]);
                    distance += d * d;
                }
                // The strict comparison keeps the lower palette entry on a tie.
                if (distance < bestDistance) bestDistance = distance, best = p;
            }
            indices |= uint32_t(best) << (2 * i);
        }
    }
    out[8] = uint8_t(c0), out[9] = uint8_t(c0 >> 8);
    out[10] = uint8_t(c1), out[11] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) out[12 + i] = uint8_t(indices >> (8 * i));
}

bool ConvertTextureLevel(IGfxTexture* source, IGfxTexture* target, uint32_t level)
{
    if (!source || !target) return false;
    GfxSurfaceDesc from, to;
    if (GfxFailed(source->GetLevelDesc(level, &from)) || GfxFailed(target->GetLevelDesc(level, &to))) return false;
    if (from.Width != to.Width || from.Height != to.Height || !WritableTarget(to.Format)) return false;
    std::vector<uint32_t> argb(size_t(from.Width) * from.Height, 0xFFFFFFFFu);
    GfxLockedRect in;
    if (GfxFailed(source->LockRect(level, &in, nullptr, D3DLOCK_READONLY))) return false;
    const bool decoded = GfxDecodeLevel(from.Format, static_cast<const uint8_t*>(in.pBits), uint32_t(in.Pitch),
                                        from.Width, from.Height, argb.data());
    source->UnlockRect(level);
    // Tested after the unlock, so a failed decode leaves neither level locked and the target
    // unwritten.
    if (!decoded) return false;

    GfxLockedRect out;
    if (GfxFailed(target->LockRect(level, &out, nullptr, 0))) return false;
    uint8_t* bits = static_cast<uint8_t*>(out.pBits);
    if (to.Format == D3DFMT_DXT3) {
        // Block counts round up, so a width of 10 gives 3 blocks. Pitch here spans one row of
        // blocks, not one row of texels.
        for (uint32_t by = 0; by < (to.Height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (to.Width + 3) / 4; ++bx) {
                uint32_t block[16];
                // Edge blocks of levels smaller than 4 repeat their last row and column.
                for (uint32_t i = 0; i < 16; ++i) {
                    // At width 10 the third block reads columns 8, 9, 9, 9, so the clamp also
                    // serves larger levels that are not a multiple of 4.
                    const uint32_t x = std::min(bx * 4 + (i & 3), to.Width - 1);
                    const uint32_t y = std::min(by * 4 + (i >> 2), to.Height - 1);
                    block[i] = argb[size_t(y) * to.Width + x];
                }
                EncodeDxt3Block(block, bits + size_t(by) * size_t(out.Pitch) + size_t(bx) * 16);
            }
    } else {
        const uint32_t bytes = uint32_t(GfxFormatBits(to.Format) / 8);
        for (uint32_t y = 0; y < to.Height; ++y)
            for (uint32_t x = 0; x < to.Width; ++x)
                GfxArgbToTexel(to.Format, argb[size_t(y) * to.Width + x],
                               bits + size_t(y) * size_t(out.Pitch) + size_t(x) * bytes);
    }
    target->UnlockRect(level);
    return true;
}
