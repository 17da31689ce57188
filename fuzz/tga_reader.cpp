// Targa files from data archives and mods.
#include "engine/images/TgaImage.h"

#include <cstddef>
#include <cstdint>

// Loads the input as a Targa image and, if accepted, reads the last byte that its width, height
// and pixel depth promise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTgaImage image;
    if (image.LoadFromMemory(data, size, "fuzz.tga")) {
        const size_t bytes =
            size_t(image.GetWidth()) * image.GetHeight() * size_t(image.GetBitsPerPixel() / 8);
        volatile uint8_t last = image.GetPixels()[bytes - 1];
        (void)last;
    }
    return 0;
}
