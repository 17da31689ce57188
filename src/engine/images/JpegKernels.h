#pragma once
// The per-pixel work of the JPEG decoder in SSE2: the floating-point AAN inverse DCT and
// the YCbCr to blue, green, red conversion. Both give exactly the results of the plain
// scalar forms (same float operations in the same order, integer colour offsets that
// equal the truncated JFIF products for every input), so pictures decode bit for bit the
// same on every x86-64 machine.
#include <cstddef>
#include <cstdint>

namespace jpegkernels {

// Floating-point AAN transform of one block: coefficients in natural order, quantisation
// table pre-multiplied by the AAN factors. Columns first, then rows; each output v
// becomes x = (trunc(v) + 4) >> 3, wrapped into -512..511, plus 128, clamped to 0..255.
// Writes 8 rows of 8 samples, `stride` bytes apart. coef and quant 16-byte aligned.
void InverseDct(const int16_t* coef, const float* quant, uint8_t* out, size_t stride);
// The same for a block whose non-zero coefficients all lie in the top-left 4 x 4 corner
// (most blocks of photos): the same results with the zero terms left out.
void InverseDctLow(const int16_t* coef, const float* quant, uint8_t* out, size_t stride);

// The one sample of a block without AC terms (every output of the transform is the DC term).
uint8_t DcOnlySample(int dc, float quant0);

// The JFIF offsets of one chroma pair, as the decoder's integer arithmetic computes them:
// trunc(1.772 Cb'), trunc(-0.34414 Cb' - 0.71414 Cr'), trunc(1.402 Cr') with Cb' = Cb - 128.
struct ChromaOffsets {
    int blue, green, red;
};
ChromaOffsets ChromaOffsetsOf(int cb, int cr);

// Converts up to two picture rows sharing one chroma row into blue, green, red, 255
// pixels: y1/out1 may be null. hFactor 1: one chroma sample per pixel; 2: per two pixels.
// The sample rows may be read up to 32 bytes past `width` (the caller pads them); the
// output rows are written exactly `width` pixels long.
void ColourRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                uint8_t* out0, uint8_t* out1, int width, int hFactor);

} // namespace jpegkernels
