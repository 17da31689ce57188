// Windows bitmaps from data archives and mods.
#include "engine/images/BmpImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBmpImage image;
    if (image.LoadFromMemory(data, size, "fuzz.bmp")) {
        // Touches the final byte at three bytes per pixel: 4 x 2 pixels gives index 23. Widening
        // first avoids int overflow.
        volatile uint8_t last =
            image.GetPixels()[size_t(image.GetWidth()) * image.GetHeight() * 3 - 1];
        (void)last;
    }
    return 0;
}
