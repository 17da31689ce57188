/*
 * Compresses a picture of three bytes per pixel (blue, green, red) into a baseline JFIF file with
 * fixed quantization and Huffman tables and no chroma subsampling. Encode writes the headers, cuts
 * the picture into 8 x 8 blocks and passes each component's block to EncodeBlock, which
 * transforms, quantizes and codes it through PutBits into the Output buffer. m_Out, m_BitAcc and
 * m_BitCount tie these methods together and are set up by Encode, so the others depend on being
 * called from it. Output remembers a failed allocation, which lets the coding steps run on
 * unchecked until Encode asks.
 */
#include "engine/images/JpegEncoder.h"

#include "core/Logger.h"
#include "engine/images/ImageFile.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The inverse of the decoder's kNatural: natural position 8 (row 1, column 0) is third in the
// file, so entry 8 is 2.
constexpr uint8_t kZigzag[64] = { // natural position -> zigzag position
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
    3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

// T.81 Annex K.1 and K.2, natural order.
constexpr uint8_t kLumQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr uint8_t kChromQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// T.81 Annex K.3 to K.6: code counts per length, then symbols.
constexpr uint8_t kDcLumBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Shared by both DC tables: the symbol is the number of value bits that follow, 0 to 11.
constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts add up to 162, the length of the symbol list. BuildCodes and the header writer both
// depend on that match.
constexpr uint8_t kAcLumBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr uint8_t kAcChromBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Same factors as in the decoder; here they go into the divisors that quantize ForwardDct's scaled
// output.
constexpr double kEncoderAanScale[8] = {1.0,         1.387039845, 1.306562965, 1.175875602,
                            1.0,         0.785694958, 0.541196100, 0.275899379};

// Indexed by symbol. A symbol without a code keeps length 0.
struct HuffCodes {
    uint16_t code[256] = {};
    uint8_t length[256] = {};
};

// Assigns canonical codes, counting up within a length and doubling when the length grows. With
// kDcLumBits, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 7 * 2 = 14, which
// is 1110.
void BuildCodes(const uint8_t* bits, const uint8_t* symbols, HuffCodes& out)
{
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < bits[len - 1]; ++i, ++k, ++code) {
            out.code[symbols[k]] = static_cast<uint16_t>(code);
            out.length[symbols[k]] = static_cast<uint8_t>(len);
        }
        code <<= 1;
    }
}

// Everything that does not depend on the picture, built once.
struct EncoderTables {
    // In this and the following pairs index 0 is for luma and index 1 for both chroma components.
    uint8_t quant[2][64];    // zigzag order, as written
    float divisor[2][64];    // natural order
    HuffCodes dc[2], ac[2];
    // Number of bits in the magnitude, for values from -32767 to 32767.
    uint8_t category[65535]; // value + 32767
    uint16_t pattern[65535];
    // Products of each sample value with the nine conversion factors, scaled by 65536: three each
    // for Y, Cb and Cr, in the order red, green, blue.
    int colour[9][256];

    EncoderTables()
    {
        const uint8_t* base[2] = {kLumQuant, kChromQuant};
        for (int t = 0; t < 2; ++t) {
            for (int n = 0; n < 64; ++n) {
                // Halves the base value with rounding: 16 becomes 850 / 100 = 8, and 11 becomes
                // 600 / 100 = 6. The clamp keeps it within a byte and above zero, since it is
                // divided by below.
                int q = (base[t][n] * 50 + 50) / 100;
                q = q < 1 ? 1 : (q > 255 ? 255 : q);
                quant[t][kZigzag[n]] = static_cast<uint8_t>(q);
                // A reciprocal, so quantizing is one multiplication. It also removes the AAN scale
                // and the factor 8 that ForwardDct leaves in its results.
                divisor[t][n] = static_cast<float>(1.0 / (q * kEncoderAanScale[n >> 3] * kEncoderAanScale[n & 7] * 8.0));
            }
        }
        BuildCodes(kDcLumBits, kDcSymbols, dc[0]);
        BuildCodes(kDcChromBits, kDcSymbols, dc[1]);
        BuildCodes(kAcLumBits, kAcLumSymbols, ac[0]);
        BuildCodes(kAcChromBits, kAcChromSymbols, ac[1]);
        for (int v = -32767; v <= 32767; ++v) {
            const int mag = v < 0 ? -v : v;
            int cat = 0;
            while ((1 << cat) <= mag)
                ++cat;
            category[v + 32767] = static_cast<uint8_t>(cat);
            // Negative values are stored as v + 2^cat - 1: -5 has category 3 and becomes 2, bits
            // 010, which the decoder's ReceiveExtend turns back into -5.
            pattern[v + 32767] = static_cast<uint16_t>(v > 0 ? v : v + (1 << cat) - 1);
        }
        // The luma factors add up to 65536, so a grey pixel keeps its level.
        const int factor[9] = {19595, 38470, 7471, -11058, -21708, 32768, 32768, -27438, -5328};
        for (int t = 0; t < 9; ++t)
            for (int v = 0; v < 256; ++v)
                colour[t][v] = v * factor[t];
    }
};

// Built on the first call; the language makes this initialization happen once even when several
// threads arrive together.
const EncoderTables& Tables()
{
    static const EncoderTables tables;
    return tables;
}

// Floating-point AAN forward DCT, rows, then columns, in place.
void ForwardDct(float* d)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pass == 0 ? 1 : 8;   // element step inside a line
        const int next = pass == 0 ? 8 : 1;   // step between lines
        for (int line = 0; line < 8; ++line) {
            float* p = d + line * next;
            // All eight inputs are read into temporaries before the first result is stored, which
            // is what allows working in place.
            const float tmp0 = p[0] + p[7 * step];
            const float tmp7 = p[0] - p[7 * step];
            const float tmp1 = p[step] + p[6 * step];
            const float tmp6 = p[step] - p[6 * step];
            const float tmp2 = p[2 * step] + p[5 * step];
            const float tmp5 = p[2 * step] - p[5 * step];
            const float tmp3 = p[3 * step] + p[4 * step];
            const float tmp4 = p[3 * step] - p[4 * step];

            // The sums give the even-numbered outputs 0, 2, 4 and 6.
            float tmp10 = tmp0 + tmp3;
            const float tmp13 = tmp0 - tmp3;
            float tmp11 = tmp1 + tmp2;
            float tmp12 = tmp1 - tmp2;
            p[0] = tmp10 + tmp11;
            p[4 * step] = tmp10 - tmp11;
            const float z1 = (tmp12 + tmp13) * 0.707106781f;
            p[2 * step] = tmp13 + z1;
            p[6 * step] = tmp13 - z1;

            // The differences give the odd-numbered outputs 1, 3, 5 and 7.
            tmp10 = tmp4 + tmp5;
            tmp11 = tmp5 + tmp6;
            tmp12 = tmp6 + tmp7;
            const float z5 = (tmp10 - tmp12) * 0.382683433f;
            const float z2 = 0.541196100f * tmp10 + z5;
            const float z4 = 1.306562965f * tmp12 + z5;
            const float z3 = tmp11 * 0.707106781f;
            const float z11 = tmp7 + z3;
            const float z13 = tmp7 - z3;
            p[5 * step] = z13 + z2;
            p[3 * step] = z13 - z2;
            p[step] = z11 + z4;
            p[7 * step] = z11 - z4;
        }
    }
}

void PutBe16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

} // namespace

// Grows the buffer by doubling, so many small appends stay cheap. After one failed allocation
// every later call does nothing and returns false, so the data never has a gap in the middle.
bool JpegEncoder::Output::Append(const uint8_t* bytes, size_t count)
{
    if (m_Failed)
        return false;
    if (m_Size + count > m_Capacity) {
        size_t capacity = m_Capacity ? m_Capacity * 2 : 65536;
        // Needed when one append is larger than the doubled buffer.
        while (capacity < m_Size + count)
            capacity *= 2;
        // The old buffer is released only after its contents have been copied.
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
        if (!grown) {
            m_Failed = true;
            return false;
        }
        if (m_Size)
            std::memcpy(grown.get(), m_Data.get(), m_Size);
        m_Data = std::move(grown);
        m_Capacity = capacity;
    }
    std::memcpy(m_Data.get() + m_Size, bytes, count);
    m_Size += count;
    return true;
}

// Any nonzero index selects the chroma table. The 64 values are in zigzag order and stay valid for
// the rest of the program, as they live in the static tables.
const uint8_t* JpegEncoder::QuantTable(int index) { return Tables().quant[index ? 1 : 0]; }

// Adds the low count bits, highest first, and writes out each byte that becomes full. With 101
// pending, adding 110011 makes 101110011: B9 is written and a single 1 stays. Fewer than eight
// bits remain after each call, so a 16-bit code brings the total to 23 at most.
void JpegEncoder::PutBits(uint32_t bits, int count)
{
    m_BitAcc = (m_BitAcc << count) | (bits & ((1u << count) - 1));
    m_BitCount += count;
    while (m_BitCount >= 8) {
        const uint8_t byte = static_cast<uint8_t>(m_BitAcc >> (m_BitCount - 8));
        m_Out->Put(byte);
        // A zero after FF marks it as data; a reader would otherwise take it for the start of a
        // marker.
        if (byte == 0xFF)
            m_Out->Put(0x00);
        m_BitCount -= 8;
    }
    m_BitAcc &= (1u << m_BitCount) - 1;
}

// Pads the last byte with one-bits; an empty byte becomes a whole byte of ones.
void JpegEncoder::FlushBits()
{
    const int free = 8 - m_BitCount;
    PutBits((1u << free) - 1, free);
}

// Codes one block. The caller keeps one prediction per component and passes the same variable each
// time, because only the change in DC is written.
void JpegEncoder::EncodeBlock(const int8_t* samples, int table, int& prediction)
{
    const EncoderTables& tab = Tables();
    float d[64];
    for (int i = 0; i < 64; ++i)
        d[i] = samples[i];
    ForwardDct(d);
    int zz[64];
    const float* div = tab.divisor[table];
    // The offset makes the number positive, so the cast rounds to nearest for both signs: -2.6
    // becomes 16381.9, then 16381, then -3.
    for (int n = 0; n < 64; ++n)
        zz[kZigzag[n]] = static_cast<int>(d[n] * div[n] + 16384.5f) - 16384;

    const HuffCodes& dc = tab.dc[table];
    const HuffCodes& ac = tab.ac[table];
    const int diff = zz[0] - prediction;
    prediction = zz[0];
    const int dcCat = tab.category[diff + 32767];
    PutBits(dc.code[dcCat], dc.length[dcCat]);
    // A difference of 0 has category 0 and no value bits.
    if (diff)
        PutBits(tab.pattern[diff + 32767], dcCat);

    // Finds the last nonzero coefficient, so the zeros behind it are covered by one end-of-block
    // code.
    int last = 0;
    for (int k = 63; k > 0; --k)
        if (zz[k]) {
            last = k;
            break;
        }
    int run = 0;
    for (int k = 1; k <= last; ++k) {
        if (!zz[k]) {
            ++run;
            continue;
        }
        // A symbol has room for runs up to 15, so longer ones are split: 35 zeros become two 0xF0
        // codes and a run of 3.
        for (; run >= 16; run -= 16)
            PutBits(ac.code[0xF0], ac.length[0xF0]);
        const int cat = tab.category[zz[k] + 32767];
        // Run in the high half, category in the low half: 3 zeros before a 2-bit value give 0x32.
        const int symbol = (run << 4) | cat;
        PutBits(ac.code[symbol], ac.length[symbol]);
        PutBits(tab.pattern[zz[k] + 32767], cat);
        run = 0;
    }
    // A block whose last coefficient is nonzero is already complete, and the decoder stops at 64
    // without this code.
    if (last < 63)
        PutBits(ac.code[0x00], ac.length[0x00]);
}

// Appends a complete file to out. Rows are read from the top, width * 3 bytes each with no padding
// between them. Returns false for an unusable size or when memory ran out; in the second case out
// is incomplete.
bool JpegEncoder::Encode(const uint8_t* pixels, int width, int height, Output& out)
{
    // The frame header stores both sizes in 16 bits.
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535) {
        Logger().Error("JPEG: Bild mit %d x %d Pixeln kann nicht geschrieben werden\n", width, height);
        return false;
    }
    const EncoderTables& tab = Tables();
    m_Out = &out;
    m_BitAcc = 0;
    m_BitCount = 0;

    // One term per part: start marker with APP0, quantization tables, frame header, Huffman
    // tables, scan header.
    uint8_t head[20 + 134 + 19 + 420 + 14];
    uint8_t* p = head;
    const uint8_t soiApp0[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                                 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    std::memcpy(p, soiApp0, 20);
    p += 20;
    *p++ = 0xFF;
    *p++ = 0xDB;
    // 2 length bytes plus two tables of 1 + 64 bytes.
    PutBe16(p, 132);
    p += 2;
    for (int t = 0; t < 2; ++t) {
        *p++ = static_cast<uint8_t>(t);
        std::memcpy(p, tab.quant[t], 64);
        p += 64;
    }
    // Each component is sampled 1x1 (0x11); component 1 uses quantization table 0, components 2
    // and 3 use table 1.
    const uint8_t sof[19] = {0xFF, 0xC0, 0x00, 17, 8,
                             static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                             static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                             3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    std::memcpy(p, sof, 19);
    p += 19;
    *p++ = 0xFF;
    *p++ = 0xC4;
    // 2 length bytes, two DC tables of 17 + 12 and two AC tables of 17 + 162: 2 + 58 + 358 = 418.
    PutBe16(p, 418);
    p += 2;
    struct { uint8_t id; const uint8_t* bits; const uint8_t* symbols; int count; } dht[4] = {
        {0x00, kDcLumBits, kDcSymbols, 12},
        {0x10, kAcLumBits, kAcLumSymbols, 162},
        {0x01, kDcChromBits, kDcSymbols, 12},
        {0x11, kAcChromBits, kAcChromSymbols, 162},
    };
    for (const auto& t : dht) {
        *p++ = t.id;
        std::memcpy(p, t.bits, 16);
        p += 16;
        std::memcpy(p, t.symbols, size_t(t.count));
        p += t.count;
    }
    // Component 1 is assigned Huffman tables 0, the other two tables 1. This must agree with the
    // table numbers given to EncodeBlock below.
    const uint8_t sos[14] = {0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    std::memcpy(p, sos, 14);
    p += 14;
    out.Append(head, size_t(p - head));

    int prediction[3] = {0, 0, 0};
    int8_t blocks[3][64];
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            for (int i = 0; i < 8; ++i) {
                // Blocks reaching past the edge repeat the last row or column: with a width of 10,
                // columns 10 to 15 take the pixel at 9.
                const int sy = y + i < height ? y + i : height - 1;
                const uint8_t* row = pixels + size_t(sy) * size_t(width) * 3;
                for (int j = 0; j < 8; ++j) {
                    const int sx = x + j < width ? x + j : width - 1;
                    const uint8_t* px = row + size_t(sx) * 3;
                    const int b = px[0], g = px[1], r = px[2];
                    const int n = i * 8 + j;
                    // Rounded, not floored: flooring darkens red and blue by more than a level.
                    blocks[0][n] = static_cast<int8_t>(
                        ((tab.colour[0][r] + tab.colour[1][g] + tab.colour[2][b] + 32768) >> 16) - 128);
                    // The rounding term is one less than half on purpose for the range: pure blue
                    // gives 255 * 32768 + 32767 = 8388607, which shifts to 127. One more would
                    // give 128, too large for int8_t.
                    blocks[1][n] = static_cast<int8_t>(
                        (tab.colour[3][r] + tab.colour[4][g] + tab.colour[5][b] + 32767) >> 16);
                    blocks[2][n] = static_cast<int8_t>(
                        (tab.colour[6][r] + tab.colour[7][g] + tab.colour[8][b] + 32767) >> 16);
                }
            }
            EncodeBlock(blocks[0], 0, prediction[0]);
            EncodeBlock(blocks[1], 1, prediction[1]);
            EncodeBlock(blocks[2], 1, prediction[2]);
        }
        // Asked once per row of blocks, so running out of memory ends the work early.
        if (out.Failed())
            break;
    }
    // The pending bits must go out before the end marker, which has to start on a byte boundary.
    FlushBits();
    out.Put(0xFF);
    out.Put(0xD9);
    // out belongs to the caller, so the pointer is not kept beyond this call.
    m_Out = nullptr;
    if (out.Failed()) {
        Logger().Error("JPEG: nicht genug Speicher f\xFC" "r ein Bild mit %d x %d Pixeln\n", width, height);
        return false;
    }
    return true;
}

// The file is built completely in memory first, so a failed encoding does not touch the path.
bool JpegEncoder::WriteFile(const std::string& path, const uint8_t* pixels, int width, int height)
{
    Output out;
    if (!Encode(pixels, width, height, out))
        return false;
    return WriteImageFile(path, out.Data(), out.Size());
}
