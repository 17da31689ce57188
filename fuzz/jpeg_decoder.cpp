// JPEG files from data archives and mods: the whole decoder, header to cropped picture.
#include "engine/images/JpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JpegDecoder decoder;
    int width = 0, height = 0;
    if (!decoder.ReadHeader(data, size, width, height))
        return 0;
    if (!decoder.Decode())
        return 0;
    std::unique_ptr<uint8_t[]> pixels;
    if (decoder.TakeImage(width, height, pixels)) {
        // Touch the last pixel so a short picture shows up under the address sanitizer.
        volatile uint8_t last = pixels[size_t(width) * height * 4 - 1];
        (void)last;
    }
    return 0;
}
