#pragma once
// Copying decoded pictures into texture levels and image surfaces, and converting blue,
// green, red (alpha) bytes into the 16- and 32-bit texel formats.
//
// Bitmap and Targa pictures are stored bottom row first and spread their samples over the
// whole picture when a level is smaller; JPEG pictures are stored top row first and step by
// whole pixels. Formats other than 16 and 32 bits per texel are left untouched.
#include <cstdint>

#include "platform/GraphicsDevice.h"

class CBmpImage;
class CTgaImage;
class CJpegImage;
struct PixelFormatInfo;

struct TexturePicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;   // 3: blue, green, red (opaque); 4: with alpha
    bool bottomUp = true;    // stored rows run from the bottom of the picture up
    bool spreadSamples = true;
};

TexturePicture PictureOf(const CBmpImage& image);
TexturePicture PictureOf(const CTgaImage& image);
TexturePicture PictureOf(const CJpegImage& image);

// One texel of a 16- or 32-bit format; each channel keeps its top bits. `hasAlpha` false
// makes the texel fully opaque.
uint32_t ConvertTexel(const PixelFormatInfo& info, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha,
                      bool hasAlpha);

// Fills every level of the texture; false when the picture is empty or a level cannot be
// read or locked.
bool CopyPictureToTexture(const TexturePicture& picture, IGfxTexture* texture);
bool CopyPictureToSurface(const TexturePicture& picture, IGfxSurface* surface);
