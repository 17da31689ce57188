#include "engine/images/JpegKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jpegkernels {

namespace {

// No output of the transform comes near the int range, whatever the file holds: the
// coefficients are 16-bit, the quantisation entries at most 255 times the AAN factors,
// and the worst block (every coefficient +-32768 with the signs of one output's basis)
// gives 4.7e8. So the truncations below need no limits (the plain transform's limits at
// +-2^30 never take effect).

// Colour factors in float: for every Cb and Cr the truncated float products equal the
// truncated double products of the JFIF factors (checked over all 65,536 pairs), so the
// vector code can multiply four pairs at once.
constexpr float kBlueCb = 1.772f, kRedCr = 1.402f;
constexpr float kGreenCb = -0.34414f, kGreenCr = -0.71414f;

// Transform output -> sample: the shift, the wrap into -512..511 and the clamp.
inline uint8_t OutputSample(float v)
{
    const int x = ((((static_cast<int>(v) + 4) >> 3) + 512) & 1023) - 512 + 128;
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

} // namespace

uint8_t DcOnlySample(int dc, float quant0) { return OutputSample(float(dc) * quant0); }

ChromaOffsets ChromaOffsetsOf(int cb, int cr)
{
    const float b = float(cb - 128), r = float(cr - 128);
    ChromaOffsets o;
    o.blue = static_cast<int>(b * kBlueCb);
    o.red = static_cast<int>(r * kRedCr);
    o.green = static_cast<int>(b * kGreenCb + r * kGreenCr);
    return o;
}

#if defined(__SSE2__)

namespace {

// The butterflies of one 1-D pass on four lanes at once; in[k] is input k of each lane,
// out[k] its output k. The operations and their order are those of the scalar transform.
[[gnu::always_inline]] inline void Butterfly(const __m128* in, __m128* out)
{
    const __m128 k1414 = _mm_set1_ps(1.414213562f);
    const __m128 k1847 = _mm_set1_ps(1.847759065f);
    const __m128 k1082 = _mm_set1_ps(1.082392200f);
    const __m128 k2613 = _mm_set1_ps(2.613125930f);

    __m128 tmp10 = _mm_add_ps(in[0], in[4]);
    __m128 tmp11 = _mm_sub_ps(in[0], in[4]);
    const __m128 tmp13 = _mm_add_ps(in[2], in[6]);
    __m128 tmp12 = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(in[2], in[6]), k1414), tmp13);
    const __m128 tmp0 = _mm_add_ps(tmp10, tmp13);
    const __m128 tmp3 = _mm_sub_ps(tmp10, tmp13);
    const __m128 tmp1 = _mm_add_ps(tmp11, tmp12);
    const __m128 tmp2 = _mm_sub_ps(tmp11, tmp12);

    const __m128 z13 = _mm_add_ps(in[5], in[3]);
    const __m128 z10 = _mm_sub_ps(in[5], in[3]);
    const __m128 z11 = _mm_add_ps(in[1], in[7]);
    const __m128 z12 = _mm_sub_ps(in[1], in[7]);
    const __m128 tmp7 = _mm_add_ps(z11, z13);
    tmp11 = _mm_mul_ps(_mm_sub_ps(z11, z13), k1414);
    const __m128 z5 = _mm_mul_ps(_mm_add_ps(z10, z12), k1847);
    tmp10 = _mm_sub_ps(_mm_mul_ps(k1082, z12), z5);
    tmp12 = _mm_sub_ps(z5, _mm_mul_ps(k2613, z10));
    const __m128 tmp6 = _mm_sub_ps(tmp12, tmp7);
    const __m128 tmp5 = _mm_sub_ps(tmp11, tmp6);
    const __m128 tmp4 = _mm_add_ps(tmp10, tmp5);

    out[0] = _mm_add_ps(tmp0, tmp7);
    out[7] = _mm_sub_ps(tmp0, tmp7);
    out[1] = _mm_add_ps(tmp1, tmp6);
    out[6] = _mm_sub_ps(tmp1, tmp6);
    out[2] = _mm_add_ps(tmp2, tmp5);
    out[5] = _mm_sub_ps(tmp2, tmp5);
    out[4] = _mm_add_ps(tmp3, tmp4);
    out[3] = _mm_sub_ps(tmp3, tmp4);
}

// The same pass when inputs 4-7 are zero. Leaving out the zero terms changes no result
// (x + 0 and x - 0 are x, -(k x) is k (-x); only the sign of a zero could differ).
[[gnu::always_inline]] inline void ButterflyHalf(const __m128* in, __m128* out)
{
    const __m128 k1414 = _mm_set1_ps(1.414213562f);
    const __m128 k1847 = _mm_set1_ps(1.847759065f);
    const __m128 k1082 = _mm_set1_ps(1.082392200f);
    const __m128 k2613 = _mm_set1_ps(2.613125930f);

    const __m128 tmp12e = _mm_sub_ps(_mm_mul_ps(in[2], k1414), in[2]);
    const __m128 tmp0 = _mm_add_ps(in[0], in[2]);
    const __m128 tmp3 = _mm_sub_ps(in[0], in[2]);
    const __m128 tmp1 = _mm_add_ps(in[0], tmp12e);
    const __m128 tmp2 = _mm_sub_ps(in[0], tmp12e);

    const __m128 tmp7 = _mm_add_ps(in[1], in[3]);
    const __m128 diff = _mm_sub_ps(in[1], in[3]);
    const __m128 tmp11 = _mm_mul_ps(diff, k1414);
    const __m128 z5 = _mm_mul_ps(diff, k1847);
    const __m128 tmp10 = _mm_sub_ps(_mm_mul_ps(k1082, in[1]), z5);
    const __m128 tmp12 = _mm_add_ps(z5, _mm_mul_ps(k2613, in[3]));
    const __m128 tmp6 = _mm_sub_ps(tmp12, tmp7);
    const __m128 tmp5 = _mm_sub_ps(tmp11, tmp6);
    const __m128 tmp4 = _mm_add_ps(tmp10, tmp5);

    out[0] = _mm_add_ps(tmp0, tmp7);
    out[7] = _mm_sub_ps(tmp0, tmp7);
    out[1] = _mm_add_ps(tmp1, tmp6);
    out[6] = _mm_sub_ps(tmp1, tmp6);
    out[2] = _mm_add_ps(tmp2, tmp5);
    out[5] = _mm_sub_ps(tmp2, tmp5);
    out[4] = _mm_add_ps(tmp3, tmp4);
    out[3] = _mm_sub_ps(tmp3, tmp4);
}

inline void Transpose4(__m128& a, __m128& b, __m128& c, __m128& d)
{
    const __m128 t0 = _mm_unpacklo_ps(a, b);
    const __m128 t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b);
    const __m128 t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}

// Four outputs -> four int32 values x = (trunc(v) + 4) >> 3 wrapped into -512..511:
// bits 3-12 of trunc(v) + 4, moved to the top and shifted back with their sign.
inline __m128i OutputWords(__m128 v)
{
    const __m128i t = _mm_add_epi32(_mm_cvttps_epi32(v), _mm_set1_epi32(4));
    return _mm_srai_epi32(_mm_slli_epi32(t, 19), 22);
}

// Offsets of eight chroma pairs: blue, green, red as eight int16 each.
inline void Offsets8(const uint8_t* cb, const uint8_t* cr, __m128i& blue, __m128i& green, __m128i& red)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i b = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), k128);
    const __m128i r = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), k128);
    const __m128 bf[2] = {_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(b, b), 16)),
                          _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(b, b), 16))};
    const __m128 rf[2] = {_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(r, r), 16)),
                          _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(r, r), 16))};
    __m128i bl[2], gr[2], rd[2];
    for (int i = 0; i < 2; ++i) {
        bl[i] = _mm_cvttps_epi32(_mm_mul_ps(bf[i], _mm_set1_ps(kBlueCb)));
        rd[i] = _mm_cvttps_epi32(_mm_mul_ps(rf[i], _mm_set1_ps(kRedCr)));
        gr[i] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(bf[i], _mm_set1_ps(kGreenCb)),
                                            _mm_mul_ps(rf[i], _mm_set1_ps(kGreenCr))));
    }
    blue = _mm_packs_epi32(bl[0], bl[1]);
    green = _mm_packs_epi32(gr[0], gr[1]);
    red = _mm_packs_epi32(rd[0], rd[1]);
}

// Sixteen pixels: luma plus the offsets of each pixel (two int16 vectors per channel).
inline void Pixels16(const uint8_t* y, const __m128i* blue, const __m128i* green, const __m128i* red,
                     uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i lo = _mm_unpacklo_epi8(luma, zero), hi = _mm_unpackhi_epi8(luma, zero);
    const __m128i b = _mm_packus_epi16(_mm_add_epi16(lo, blue[0]), _mm_add_epi16(hi, blue[1]));
    const __m128i g = _mm_packus_epi16(_mm_add_epi16(lo, green[0]), _mm_add_epi16(hi, green[1]));
    const __m128i r = _mm_packus_epi16(_mm_add_epi16(lo, red[0]), _mm_add_epi16(hi, red[1]));
    const __m128i x = _mm_set1_epi8(char(0xFF));
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i rxLo = _mm_unpacklo_epi8(r, x), rxHi = _mm_unpackhi_epi8(r, x);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bgLo, rxLo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, rxLo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, rxHi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, rxHi));
}

// ot[c] and ou[c]: output column c of rows 0-3 and 4-7. Converted to int16 samples,
// transposed to rows and stored.
[[gnu::always_inline]] inline void StoreRows(const __m128* ot, const __m128* ou, uint8_t* out, size_t stride)
{
    __m128i col[8];
    for (int c = 0; c < 8; ++c)
        col[c] = _mm_add_epi16(_mm_packs_epi32(OutputWords(ot[c]), OutputWords(ou[c])),
                               _mm_set1_epi16(128));
    const __m128i a0 = _mm_unpacklo_epi16(col[0], col[1]), a1 = _mm_unpackhi_epi16(col[0], col[1]);
    const __m128i a2 = _mm_unpacklo_epi16(col[2], col[3]), a3 = _mm_unpackhi_epi16(col[2], col[3]);
    const __m128i a4 = _mm_unpacklo_epi16(col[4], col[5]), a5 = _mm_unpackhi_epi16(col[4], col[5]);
    const __m128i a6 = _mm_unpacklo_epi16(col[6], col[7]), a7 = _mm_unpackhi_epi16(col[6], col[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    // Rows 0..7 as int16: (b0,b4) -> rows 0,1; (b1,b5) -> 2,3; (b2,b6) -> 4,5; (b3,b7) -> 6,7.
    const __m128i r01 = _mm_packus_epi16(_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4));
    const __m128i r23 = _mm_packus_epi16(_mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5));
    const __m128i r45 = _mm_packus_epi16(_mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6));
    const __m128i r67 = _mm_packus_epi16(_mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7));
    const __m128i rows[4] = {r01, r23, r45, r67};
    for (int i = 0; i < 4; ++i) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(2 * i) * stride), rows[i]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(2 * i + 1) * stride),
                         _mm_unpackhi_epi64(rows[i], rows[i]));
    }
}

} // namespace

void InverseDct(const int16_t* coef, const float* quant, uint8_t* out, size_t stride)
{
    // Rows as registers: l[k] holds columns 0-3 of row k, h[k] columns 4-7. The column
    // pass then works on four columns per register without any shuffling.
    __m128i rows[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(coef + k * 8));
    __m128 l[8], h[8];
    for (int k = 0; k < 8; ++k) {
        const __m128i c = rows[k];
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
        l[k] = _mm_mul_ps(_mm_cvtepi32_ps(lo), _mm_load_ps(quant + k * 8));
        h[k] = _mm_mul_ps(_mm_cvtepi32_ps(hi), _mm_load_ps(quant + k * 8 + 4));
    }
    // A column without AC terms gives its DC term in every row through the full
    // butterflies as well (only the sign of zeros can differ), so no test is needed.
    __m128 wl[8], wh[8];
    Butterfly(l, wl);
    Butterfly(h, wh);

    // Transpose: t[c] holds column c of rows 0-3, u[c] of rows 4-7.
    __m128 t[8] = {wl[0], wl[1], wl[2], wl[3], wh[0], wh[1], wh[2], wh[3]};
    __m128 u[8] = {wl[4], wl[5], wl[6], wl[7], wh[4], wh[5], wh[6], wh[7]};
    Transpose4(t[0], t[1], t[2], t[3]);
    Transpose4(t[4], t[5], t[6], t[7]);
    Transpose4(u[0], u[1], u[2], u[3]);
    Transpose4(u[4], u[5], u[6], u[7]);

    __m128 ot[8], ou[8];
    Butterfly(t, ot);
    Butterfly(u, ou);

    StoreRows(ot, ou, out, stride);
}

void InverseDctLow(const int16_t* coef, const float* quant, uint8_t* out, size_t stride)
{
    // Columns 0-3 of rows 0-3 only: columns 4-7 stay zero through the column pass, and
    // every row pass then sees zero inputs 4-7.
    __m128i rows[4];
    for (int k = 0; k < 4; ++k)
        rows[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coef + k * 8));
    __m128 l[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i c = rows[k];
        l[k] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16)),
                          _mm_load_ps(quant + k * 8));
    }
    __m128 w[8];
    ButterflyHalf(l, w);
    Transpose4(w[0], w[1], w[2], w[3]);
    Transpose4(w[4], w[5], w[6], w[7]);
    __m128 ot[8], ou[8];
    ButterflyHalf(w, ot);
    ButterflyHalf(w + 4, ou);
    StoreRows(ot, ou, out, stride);
}

void ColourRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                uint8_t* out0, uint8_t* out1, int width, int hFactor)
{
    const uint8_t* ys[2] = {y0, y1};
    uint8_t* outs[2] = {out0, out1};
    const int rows = y1 ? 2 : 1;
    alignas(16) uint8_t tail[16 * 4];
    for (int x = 0; x < width; x += 16) {
        __m128i blue[2], green[2], red[2];
        if (hFactor == 2) {
            __m128i b, g, r;
            Offsets8(cb + x / 2, cr + x / 2, b, g, r);
            blue[0] = _mm_unpacklo_epi16(b, b), blue[1] = _mm_unpackhi_epi16(b, b);
            green[0] = _mm_unpacklo_epi16(g, g), green[1] = _mm_unpackhi_epi16(g, g);
            red[0] = _mm_unpacklo_epi16(r, r), red[1] = _mm_unpackhi_epi16(r, r);
        } else {
            Offsets8(cb + x, cr + x, blue[0], green[0], red[0]);
            Offsets8(cb + x + 8, cr + x + 8, blue[1], green[1], red[1]);
        }
        const int n = std::min(16, width - x);
        for (int i = 0; i < rows; ++i) {
            if (n == 16) {
                Pixels16(ys[i] + x, blue, green, red, outs[i] + size_t(x) * 4);
            } else {
                Pixels16(ys[i] + x, blue, green, red, tail);
                std::memcpy(outs[i] + size_t(x) * 4, tail, size_t(n) * 4);
            }
        }
    }
}

#else // portable scalar forms of the same arithmetic

namespace {

void Butterfly(const float* in, int step, float* out)
{
    float tmp10 = in[0] + in[4 * step];
    float tmp11 = in[0] - in[4 * step];
    const float tmp13 = in[2 * step] + in[6 * step];
    float tmp12 = (in[2 * step] - in[6 * step]) * 1.414213562f - tmp13;
    const float tmp0 = tmp10 + tmp13;
    const float tmp3 = tmp10 - tmp13;
    const float tmp1 = tmp11 + tmp12;
    const float tmp2 = tmp11 - tmp12;

    const float z13 = in[5 * step] + in[3 * step];
    const float z10 = in[5 * step] - in[3 * step];
    const float z11 = in[1 * step] + in[7 * step];
    const float z12 = in[1 * step] - in[7 * step];
    const float tmp7 = z11 + z13;
    tmp11 = (z11 - z13) * 1.414213562f;
    const float z5 = (z10 + z12) * 1.847759065f;
    tmp10 = 1.082392200f * z12 - z5;
    tmp12 = z5 - 2.613125930f * z10;
    const float tmp6 = tmp12 - tmp7;
    const float tmp5 = tmp11 - tmp6;
    const float tmp4 = tmp10 + tmp5;

    out[0] = tmp0 + tmp7;
    out[7 * step] = tmp0 - tmp7;
    out[1 * step] = tmp1 + tmp6;
    out[6 * step] = tmp1 - tmp6;
    out[2 * step] = tmp2 + tmp5;
    out[5 * step] = tmp2 - tmp5;
    out[4 * step] = tmp3 + tmp4;
    out[3 * step] = tmp3 - tmp4;
}

} // namespace

void InverseDct(const int16_t* coef, const float* quant, uint8_t* out, size_t stride)
{
    float in[64], ws[64], res[64];
    for (int i = 0; i < 64; ++i)
        in[i] = float(coef[i]) * quant[i];
    for (int col = 0; col < 8; ++col)
        Butterfly(in + col, 8, ws + col);
    for (int row = 0; row < 8; ++row)
        Butterfly(ws + row * 8, 1, res + row * 8);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            out[size_t(row) * stride + col] = OutputSample(res[row * 8 + col]);
}

void InverseDctLow(const int16_t* coef, const float* quant, uint8_t* out, size_t stride)
{
    InverseDct(coef, quant, out, stride);
}

void ColourRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                uint8_t* out0, uint8_t* out1, int width, int hFactor)
{
    const uint8_t* ys[2] = {y0, y1};
    uint8_t* outs[2] = {out0, out1};
    for (int i = 0; i < (y1 ? 2 : 1); ++i)
        for (int x = 0; x < width; ++x) {
            const ChromaOffsets o = ChromaOffsetsOf(cb[x / hFactor], cr[x / hFactor]);
            const int lum = ys[i][x];
            uint8_t* p = outs[i] + size_t(x) * 4;
            p[0] = uint8_t(std::clamp(lum + o.blue, 0, 255));
            p[1] = uint8_t(std::clamp(lum + o.green, 0, 255));
            p[2] = uint8_t(std::clamp(lum + o.red, 0, 255));
            p[3] = 0xFF;
        }
}

#endif

} // namespace jpegkernels
