#pragma once
// Converting a whole texture level into a level of the same size in another format: the
// uncompressed formats the device knows and the block-compressed DXT3. Stands in for the
// surface-to-surface loader of the original graphics utility library.
#include <cstdint>

#include "platform/GraphicsDevice.h"

// False when a level cannot be read or locked, the sizes differ or the target format
// cannot be written.
bool ConvertTextureLevel(IGfxTexture* source, IGfxTexture* target, uint32_t level);

// One 4x4 block of 0xAARRGGBB texels (row by row) as the 16 bytes of a DXT3 block.
void EncodeDxt3Block(const uint32_t argb[16], uint8_t out[16]);
