/*
 * Fits a picture to the size of a locked texture level or surface by picking one source pixel for
 * each texel, without averaging. PictureOf describes a loaded image as a TexturePicture, which
 * holds a bare pointer and frees nothing, so the pixels must stay valid until the copy is done.
 * The two CopyPictureTo functions check, lock and unlock; between these steps CopyLevel chooses
 * pixels with SampleStep and SampleIndex and packs them through ConvertTexel.
 */
#include "engine/device/TexturePixels.h"

#include <bit>
#include <cstring>

#include "engine/images/BmpImage.h"
#include "engine/images/JpegImage.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/TgaImage.h"

namespace {

// Keeps the top bits of the value and moves them to the lowest set bit of the mask: 200 with width
// 5 and mask 0xF800 gives 25 << 11 = 0xC800. An empty mask has to leave early, as its shift count
// would be 32.
uint32_t PlaceChannel(uint8_t value, int width, uint32_t mask)
{
    if (width <= 0 || width > 8 || mask == 0) return 0;
    return (uint32_t(value >> (8 - width)) << std::countr_zero(mask)) & mask;
}

// Integer step, widened for the spreading pictures so that the last sample of a smaller
// level lands near the far edge of the picture.
float SampleStep(int pictureSize, uint32_t levelSize, bool spread)
{
    // For a picture of 256 and a level of 64 the step is 4, widened to 4.0625; the last texel then
    // reads pixel 255 instead of 252.
    const int step = pictureSize / int(levelSize);
    float result = float(step);
    if (spread && step > 1) result = result + result / float(levelSize);
    return result;
}

int SampleIndex(uint32_t i, float step, int size)
{
    const int index = int(float(i) * step);
    // The widened step can reach one past the last pixel on the far edge.
    return index < size ? index : size - 1;
}

bool CopyLevel(const TexturePicture& picture, const GfxSurfaceDesc& desc, const GfxLockedRect& locked)
{
    PixelFormatInfo info;
    GetPixelFormatInfo(desc.Format, info);
    const int bytes = info.bits / 8;
    const float stepX = SampleStep(picture.width, desc.Width, picture.spreadSamples);
    const float stepY = SampleStep(picture.height, desc.Height, picture.spreadSamples);
    const bool hasAlpha = picture.bytesPerPixel == 4;
    const size_t pictureRow = size_t(picture.width) * size_t(picture.bytesPerPixel);
    for (uint32_t r = 0; r < desc.Height; ++r) {
        const uint8_t* source = picture.pixels + size_t(SampleIndex(r, stepY, picture.height)) * pictureRow;
        // The first stored row of a bottom-up picture goes to the last row of the level.
        const uint32_t targetRow = picture.bottomUp ? desc.Height - 1 - r : r;
        uint8_t* target = static_cast<uint8_t*>(locked.pBits) + size_t(targetRow) * size_t(locked.Pitch);
        for (uint32_t c = 0; c < desc.Width; ++c) {
            const uint8_t* p = source + size_t(SampleIndex(c, stepX, picture.width)) * size_t(picture.bytesPerPixel);
            // A three-byte pixel has no p[3]; reading it would touch the next pixel or run past
            // the end of the picture.
            const uint32_t value = ConvertTexel(info, p[0], p[1], p[2], hasAlpha ? p[3] : 255, hasAlpha);
            // The texel is stored lowest byte first. Callers admit only 16- and 32-bit formats, so
            // 2 or 4 bytes are written.
            for (int i = 0; i < bytes; ++i) target[size_t(c) * size_t(bytes) + size_t(i)] = uint8_t(value >> (8 * i));
        }
    }
    return true;
}

bool Writable(GfxFormat format)
{
    PixelFormatInfo info;
    GetPixelFormatInfo(format, info);
    return info.bits == 16 || info.bits == 32;
}

bool Usable(const TexturePicture& picture)
{
    return picture.pixels && picture.width > 0 && picture.height > 0 &&
           (picture.bytesPerPixel == 3 || picture.bytesPerPixel == 4);
}

} // namespace

TexturePicture PictureOf(const CBmpImage& image)
{
    TexturePicture p;
    p.pixels = image.GetPixels();
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.bytesPerPixel = 3;
    return p;
}

TexturePicture PictureOf(const CTgaImage& image)
{
    TexturePicture p;
    p.pixels = image.GetPixels();
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.bytesPerPixel = image.GetBitsPerPixel() == 32 ? 4 : 3;
    return p;
}

TexturePicture PictureOf(const CJpegImage& image)
{
    TexturePicture p;
    p.pixels = image.GetPixels();
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.bytesPerPixel = 3;
    p.bottomUp = false;
    p.spreadSamples = false;
    return p;
}

uint32_t ConvertTexel(const PixelFormatInfo& info, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha,
                      bool hasAlpha)
{
    // The widths and masks are ordered red, green, blue, alpha, while the arguments arrive blue
    // first.
    uint32_t value = PlaceChannel(red, info.widths[0], info.masks[0]) |
                     PlaceChannel(green, info.widths[1], info.masks[1]) |
                     PlaceChannel(blue, info.widths[2], info.masks[2]);
    value |= hasAlpha ? PlaceChannel(alpha, info.widths[3], info.masks[3]) : info.masks[3];
    return value;
}

bool CopyPictureToTexture(const TexturePicture& picture, IGfxTexture* texture)
{
    if (!texture || !Usable(picture)) return false;
    const uint32_t levels = texture->GetLevelCount();
    // Each level is sampled from the full picture, not from the level above it. A failure part way
    // leaves the earlier levels filled.
    for (uint32_t level = 0; level < levels; ++level) {
        GfxSurfaceDesc desc;
        if (GfxFailed(texture->GetLevelDesc(level, &desc)) || desc.Width == 0 || desc.Height == 0) return false;
        GfxLockedRect locked;
        if (GfxFailed(texture->LockRect(level, &locked, nullptr, 0))) return false;
        // A level of another format is still locked and unlocked, and does not make the result
        // false.
        if (Writable(desc.Format)) CopyLevel(picture, desc, locked);
        texture->UnlockRect(level);
    }
    return true;
}

bool CopyPictureToSurface(const TexturePicture& picture, IGfxSurface* surface)
{
    if (!surface || !Usable(picture)) return false;
    GfxSurfaceDesc desc;
    if (GfxFailed(surface->GetDesc(&desc)) || desc.Width == 0 || desc.Height == 0) return false;
    GfxLockedRect locked;
    if (GfxFailed(surface->LockRect(&locked, nullptr, 0))) return false;
    if (Writable(desc.Format)) CopyLevel(picture, desc, locked);
    surface->UnlockRect();
    return true;
}
