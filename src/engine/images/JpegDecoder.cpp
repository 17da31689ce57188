#include "engine/images/JpegDecoder.h"

#include "engine/images/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Zigzag position -> natural (row-major) position.
constexpr uint8_t kNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

constexpr float kAan[8] = {1.0f,        1.3870399f, 1.306563f,   1.1758755f,
                           1.0f,        0.78569496f, 0.5411961f, 0.27589938f};

// Colour and clamping tables, the same for every picture.
struct ColourTables {
    int16_t red[256];   // by Cr
    int16_t blue[256];  // by Cb
    int16_t green[256 * 256]; // by Cr * 256 + Cb
    uint8_t clamp[1024 + 512]; // sample + 512 -> 0..255
    uint8_t rangeLimit[1024];  // IDCT output (x & 1023) -> sample

    ColourTables()
    {
        for (int i = 0; i < 256; ++i) {
            const int c = i - 128;
            red[i] = static_cast<int16_t>(std::trunc(1.402 * c));
            blue[i] = static_cast<int16_t>(std::trunc(1.772 * c));
        }
        for (int cr = 0; cr < 256; ++cr)
            for (int cb = 0; cb < 256; ++cb)
                green[cr * 256 + cb] =
                    static_cast<int16_t>(std::trunc(-0.34414 * (cb - 128) - 0.71414 * (cr - 128)));
        for (int i = 0; i < 1024 + 512; ++i) {
            const int v = i - 512;
            clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        // The IDCT result x is taken modulo 1024 into -512..511, then shifted by 128.
        for (int i = 0; i < 1024; ++i) {
            const int x = i < 512 ? i : i - 1024;
            const int v = x + 128;
            rangeLimit[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
};

const ColourTables& Tables()
{
    static const ColourTables tables;
    return tables;
}

inline unsigned Be16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

// Keeps a float inside the int range before it is truncated (corrupt data can push the
// transform far outside the sample range).
inline int TruncClamped(float v)
{
    v = std::min(std::max(v, -1073741824.0f), 1073741824.0f);
    return static_cast<int>(v);
}

// One MCU from its decoded blocks into the picture: luma H x V blocks, one chroma sample
// per H x V pixels.
template <int H, int V>
void ConvertMcu(const uint8_t (*yBlocks)[64], const uint8_t* cb, const uint8_t* cr, uint8_t* base,
                size_t stride)
{
    const ColourTables& tab = Tables();
    for (int i = 0; i < 8 * V; ++i) {
        uint8_t* o = base + size_t(i) * stride;
        const uint8_t* cbRow = cb + (i / V) * 8;
        const uint8_t* crRow = cr + (i / V) * 8;
        for (int half = 0; half < H; ++half) {
            const uint8_t* y = yBlocks[(i >> 3) * H + half] + (i & 7) * 8;
            for (int j = 0; j < 8; ++j) {
                const int c = (half * 8 + j) / H;
                const int cbv = cbRow[c], crv = crRow[c];
                const int lum = y[j] + 512;
                o[0] = tab.clamp[lum + tab.blue[cbv]];
                o[1] = tab.clamp[lum + tab.green[crv * 256 + cbv]];
                o[2] = tab.clamp[lum + tab.red[crv]];
                o[3] = 0xFF;
                o += 4;
            }
        }
    }
}

// Floating-point AAN inverse DCT, columns first, then rows.
void InverseDct(const int* coef, const float* quant, uint8_t* out)
{
    const uint8_t* limit = Tables().rangeLimit;
    float ws[64];
    for (int col = 0; col < 8; ++col) {
        const int* in = coef + col;
        const float* q = quant + col;
        float* w = ws + col;
        if (in[8] == 0 && in[16] == 0 && in[24] == 0 && in[32] == 0 && in[40] == 0 &&
            in[48] == 0 && in[56] == 0) {
            const float dc = float(in[0]) * q[0];
            for (int r = 0; r < 8; ++r)
                w[r * 8] = dc;
            continue;
        }
        float tmp0 = float(in[0]) * q[0];
        float tmp1 = float(in[16]) * q[16];
        float tmp2 = float(in[32]) * q[32];
        float tmp3 = float(in[48]) * q[48];
        float tmp10 = tmp0 + tmp2;
        float tmp11 = tmp0 - tmp2;
        float tmp13 = tmp1 + tmp3;
        float tmp12 = (tmp1 - tmp3) * 1.414213562f - tmp13;
        tmp0 = tmp10 + tmp13;
        tmp3 = tmp10 - tmp13;
        tmp1 = tmp11 + tmp12;
        tmp2 = tmp11 - tmp12;

        float tmp4 = float(in[8]) * q[8];
        float tmp5 = float(in[24]) * q[24];
        float tmp6 = float(in[40]) * q[40];
        float tmp7 = float(in[56]) * q[56];
        const float z13 = tmp6 + tmp5;
        const float z10 = tmp6 - tmp5;
        const float z11 = tmp4 + tmp7;
        const float z12 = tmp4 - tmp7;
        tmp7 = z11 + z13;
        tmp11 = (z11 - z13) * 1.414213562f;
        const float z5 = (z10 + z12) * 1.847759065f;
        tmp10 = 1.082392200f * z12 - z5;
        tmp12 = z5 - 2.613125930f * z10;
        tmp6 = tmp12 - tmp7;
        tmp5 = tmp11 - tmp6;
        tmp4 = tmp10 + tmp5;

        w[0] = tmp0 + tmp7;
        w[56] = tmp0 - tmp7;
        w[8] = tmp1 + tmp6;
        w[48] = tmp1 - tmp6;
        w[16] = tmp2 + tmp5;
        w[40] = tmp2 - tmp5;
        w[32] = tmp3 + tmp4;
        w[24] = tmp3 - tmp4;
    }
    for (int row = 0; row < 8; ++row) {
        const float* w = ws + row * 8;
        uint8_t* o = out + row * 8;
        float tmp10 = w[0] + w[4];
        float tmp11 = w[0] - w[4];
        float tmp13 = w[2] + w[6];
        float tmp12 = (w[2] - w[6]) * 1.414213562f - tmp13;
        float tmp0 = tmp10 + tmp13;
        float tmp3 = tmp10 - tmp13;
        float tmp1 = tmp11 + tmp12;
        float tmp2 = tmp11 - tmp12;

        const float z13 = w[5] + w[3];
        const float z10 = w[5] - w[3];
        const float z11 = w[1] + w[7];
        const float z12 = w[1] - w[7];
        float tmp7 = z11 + z13;
        tmp11 = (z11 - z13) * 1.414213562f;
        const float z5 = (z10 + z12) * 1.847759065f;
        tmp10 = 1.082392200f * z12 - z5;
        tmp12 = z5 - 2.613125930f * z10;
        float tmp6 = tmp12 - tmp7;
        float tmp5 = tmp11 - tmp6;
        float tmp4 = tmp10 + tmp5;

        auto put = [limit](float v) { return limit[((TruncClamped(v) + 4) >> 3) & 1023]; };
        o[0] = put(tmp0 + tmp7);
        o[7] = put(tmp0 - tmp7);
        o[1] = put(tmp1 + tmp6);
        o[6] = put(tmp1 - tmp6);
        o[2] = put(tmp2 + tmp5);
        o[5] = put(tmp2 - tmp5);
        o[4] = put(tmp3 + tmp4);
        o[3] = put(tmp3 - tmp4);
    }
}

} // namespace

JpegDecoder::JpegDecoder() { FreeWork(); }

JpegDecoder::~JpegDecoder() = default;

int JpegDecoder::Fail(const char* text)
{
    m_LastError = text;
    m_HeaderRead = false;
    return 0;
}

void JpegDecoder::FreeWork()
{
    m_File.reset();
    m_Size = 0;
    m_HeaderRead = false;
    std::memset(m_Quant, 0, sizeof(m_Quant));
    for (int i = 0; i < 4; ++i) {
        m_Dc[i].defined = false;
        m_Ac[i].defined = false;
    }
    for (Component& c : m_Comp)
        c = Component{};
    m_FrameSeen = false;
    m_RestartEnabled = false;
    m_RestartInterval = 0;
}

int JpegDecoder::ReadHeader(const uint8_t* file, size_t size, int& widthOut, int& heightOut)
{
    FreeWork();
    m_Out.reset();
    m_Width = m_Height = m_PaddedWidth = m_PaddedHeight = 0;

    if (size > SIZE_MAX - 4)
        return Fail("Not enough memory for loading file");
    m_File.reset(new (std::nothrow) uint8_t[size + 4]);
    if (!m_File)
        return Fail("Not enough memory for loading file");
    if (size)
        std::memcpy(m_File.get(), file, size);
    std::memset(m_File.get() + size, 0, 4);
    m_Size = size;
    const uint8_t* d = m_File.get();

    if (size < 2 || d[0] != 0xFF || d[1] != 0xD8)
        return Fail("Not a JPG file ?\n");
    if (size < 4 || d[2] != 0xFF || d[3] != 0xE0)
        return Fail("Invalid JPG file.");
    if (size < 11 || std::memcmp(d + 6, "JFIF", 5) != 0)
        return Fail("Invalid JPG file.");
    if (size >= 12 && d[11] != 1)
        return Fail("JFIF version not supported");
    if (size >= 20 && (d[18] != 0 || d[19] != 0))
        return Fail(" Cannot process JFIF thumbnailed files\n");
    if (size <= 20)
        return Fail("Invalid JPG file. No SOS marker found.");

    size_t pos = 20;
    bool scanFound = false;
    while (pos < size) {
        if (d[pos] != 0xFF) {
            ++pos;
            continue;
        }
        if (pos + 1 >= size)
            break;
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) {
            pos += 2;
            continue;
        }
        // Markers without a segment.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x00) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (pos + 4 > size)
            break;
        const size_t length = Be16(d + pos + 2);
        if (length < 2 || pos + 2 + length > size)
            break; // the segment runs past the end of the file
        const size_t body = pos + 4;
        const size_t bodyLength = length - 2;
        switch (marker) {
        case 0xC0:
            if (!ReadFrame(body, bodyLength))
                return 0;
            break;
        case 0xC4:
            if (!ReadHuffmanTables(body, bodyLength))
                return 0;
            break;
        case 0xDB:
            if (!ReadQuantTables(body, bodyLength))
                return 0;
            break;
        case 0xDD:
            if (bodyLength < 2)
                return Fail("Invalid JPG file.");
            m_RestartInterval = static_cast<int>(Be16(d + body));
            m_RestartEnabled = m_RestartInterval != 0;
            break;
        case 0xDA:
            if (!ReadScanHeader(body, bodyLength))
                return 0;
            scanFound = true;
            break;
        default:
            break;
        }
        pos += 2 + length;
        if (scanFound)
            break;
    }
    if (!scanFound)
        return Fail("Invalid JPG file. No SOS marker found.");
    m_ScanStart = pos;
    if (!m_FrameSeen)
        return Fail("Progressive JPEGs not supported");

    const Component& y = m_Comp[0];
    if (y.h < 1 || y.h > 2 || y.v < 1 || y.v > 2)
        return Fail("Unsupported sampling factors");
    if (m_Comp[1].h > y.h || m_Comp[1].v > y.v || m_Comp[1].h != 1 || m_Comp[1].v != 1)
        return Fail("Cb sampling factors should be = 1");
    if (m_Comp[2].h > y.h || m_Comp[2].v > y.v || m_Comp[2].h != 1 || m_Comp[2].v != 1)
        return Fail("Cr sampling factors should be = 1");
    for (const Component& c : m_Comp)
        if (!m_Dc[c.dcTable].defined || !m_Ac[c.acTable].defined)
            return Fail("Invalid Huffman table");

    const int mcuW = 8 * y.h, mcuH = 8 * y.v;
    m_PaddedWidth = (m_Width + mcuW - 1) / mcuW * mcuW;
    m_PaddedHeight = (m_Height + mcuH - 1) / mcuH * mcuH;

    // Every block takes at least two bits (its DC code and an end-of-block code), so a
    // scan shorter than that is a truncated file, refused before the picture is allocated.
    const int64_t mcus = int64_t(m_PaddedWidth / mcuW) * (m_PaddedHeight / mcuH);
    const int64_t blocks = mcus * (y.h * y.v + 2);
    if (int64_t(size - m_ScanStart) < blocks / 4)
        return Fail("Invalid JPG file. Scan data too short.");

    const size_t outBytes = size_t(m_PaddedWidth) * size_t(m_PaddedHeight) * 4;
    m_Out.reset(new (std::nothrow) uint8_t[outBytes]);
    if (!m_Out)
        return Fail("Not enough memory for storing the JPEG image");

    widthOut = m_Width;
    heightOut = m_Height;
    m_HeaderRead = true;
    return 1;
}

bool JpegDecoder::ReadFrame(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    if (length < 6)
        return Fail("Invalid JPG file.");
    if (d[0] != 8)
        return Fail("Only 8 bit precision supported");
    const int height = static_cast<int>(Be16(d + 1));
    const int width = static_cast<int>(Be16(d + 3));
    if (d[5] != 3)
        return Fail("Only truecolor JPGS supported");
    if (length < 6 + 9)
        return Fail("Invalid JPG file.");
    if (!ImageSizeAllowed(width, height))
        return Fail("Invalid image size");
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* e = d + 6 + i * 3;
        if (e[0] < 1 || e[0] > 3 || seen[e[0] - 1])
            return Fail("Only YCbCr format supported");
        seen[e[0] - 1] = true;
        if (e[2] > 3)
            return Fail("Invalid quantization table");
        Component& c = m_Comp[e[0] - 1];
        c.h = e[1] >> 4;
        c.v = e[1] & 15;
        c.quantTable = e[2];
        c.inFrame = true;
    }
    m_Width = width;
    m_Height = height;
    m_FrameSeen = true;
    return true;
}

bool JpegDecoder::ReadHuffmanTables(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    size_t read = 0;
    while (read < length) {
        if (length - read < 17)
            return Fail("Invalid Huffman table");
        const int classId = d[read];
        const int id = classId & 15;
        const int tableClass = classId >> 4;
        if (id > 3 || tableClass > 1)
            return Fail("Invalid Huffman table");
        const uint8_t* counts = d + read + 1;
        size_t total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        if (total > 256 || length - read - 17 < total)
            return Fail("Invalid Huffman table");

        HuffTable& t = tableClass ? m_Ac[id] : m_Dc[id];
        std::memcpy(t.symbols, d + read + 17, total);
        std::memset(t.fast, 0, sizeof(t.fast));
        int32_t code = 0;
        int32_t k = 0;
        for (int len = 1; len <= 16; ++len) {
            const int n = counts[len - 1];
            t.firstSymbol[len] = k;
            if (n == 0) {
                t.minCode[len] = 0xFFFF;
                t.maxCode[len] = -1;
            } else {
                // Codes of one length must fit into that many bits.
                if (code + n > (int32_t(1) << len))
                    return Fail("Invalid Huffman table");
                t.minCode[len] = code;
                t.maxCode[len] = code + n - 1;
                if (len <= LOOKAHEAD) {
                    for (int i = 0; i < n; ++i) {
                        const int shift = LOOKAHEAD - len;
                        const int first = (code + i) << shift;
                        const uint16_t entry = static_cast<uint16_t>((len << 8) | t.symbols[k + i]);
                        for (int f = 0; f < (1 << shift); ++f)
                            t.fast[first + f] = entry;
                    }
                }
                code += n;
                k += n;
            }
            code <<= 1;
        }
        t.defined = true;
        read += 17 + total;
    }
    return true;
}

bool JpegDecoder::ReadQuantTables(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    size_t read = 0;
    while (read < length) {
        const int precId = d[read];
        if (precId > 15)
            return Fail("16 bit quantization table not supported");
        if (precId > 3)
            return Fail("Invalid quantization table");
        if (length - read < 65)
            return Fail("Invalid quantization table");
        float* q = m_Quant[precId];
        for (int i = 0; i < 64; ++i) {
            const int n = kNatural[i];
            q[n] = float(d[read + 1 + i]) * kAan[n >> 3] * kAan[n & 7];
        }
        read += 65;
    }
    return true;
}

bool JpegDecoder::ReadScanHeader(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    if (length < 1 || d[0] != 3)
        return Fail("Invalid SOS marker");
    if (length < 1 + 6 + 3)
        return Fail("Invalid SOS marker");
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* e = d + 1 + i * 2;
        if (e[0] < 1 || e[0] > 3 || seen[e[0] - 1])
            return Fail("Only YCbCr format supported");
        seen[e[0] - 1] = true;
        const int dc = e[1] >> 4, ac = e[1] & 15;
        if (dc > 3 || ac > 3)
            return Fail("Invalid Huffman table");
        m_Comp[e[0] - 1].dcTable = dc;
        m_Comp[e[0] - 1].acTable = ac;
    }
    return true;
}

// Keeps at least 57 bits in the window. At a marker or the end of the data the reader
// stays where it is and delivers one-bits, which end every valid code table's search.
void JpegDecoder::FillBits()
{
    const uint8_t* d = m_File.get();
    while (m_BitCount <= 56) {
        uint8_t byte = 0xFF;
        if (!m_AtMarker && m_BitPos < m_Size) {
            byte = d[m_BitPos];
            if (byte == 0xFF) {
                if (m_BitPos + 1 < m_Size && d[m_BitPos + 1] == 0x00)
                    m_BitPos += 2;
                else
                    m_AtMarker = true;
            } else {
                ++m_BitPos;
            }
        }
        m_BitBuffer |= uint64_t(byte) << (56 - m_BitCount);
        m_BitCount += 8;
    }
}

int JpegDecoder::DecodeSymbol(const HuffTable& t)
{
    if (m_BitCount < 32)
        FillBits();
    const uint16_t fast = t.fast[m_BitBuffer >> (64 - LOOKAHEAD)];
    if (fast) {
        const int len = fast >> 8;
        m_BitBuffer <<= len;
        m_BitCount -= len;
        return fast & 0xFF;
    }
    for (int len = LOOKAHEAD + 1; len <= 16; ++len) {
        const int32_t code = static_cast<int32_t>(m_BitBuffer >> (64 - len));
        if (code >= t.minCode[len] && code <= t.maxCode[len]) {
            m_BitBuffer <<= len;
            m_BitCount -= len;
            return t.symbols[t.firstSymbol[len] + code - t.minCode[len]];
        }
    }
    return -1;
}

int JpegDecoder::ReceiveExtend(int count)
{
    if (count == 0)
        return 0;
    if (m_BitCount < count)
        FillBits();
    int v = static_cast<int>(m_BitBuffer >> (64 - count));
    m_BitBuffer <<= count;
    m_BitCount -= count;
    if (v < (1 << (count - 1)))
        v += 1 - (1 << count);
    return v;
}

bool JpegDecoder::DecodeBlock(Component& comp, uint8_t* out)
{
    int coef[64] = {};
    const int s = DecodeSymbol(m_Dc[comp.dcTable]);
    if (s < 0 || s > 16)
        return false;
    comp.prediction = static_cast<int16_t>(comp.prediction + ReceiveExtend(s));
    coef[0] = comp.prediction;
    const HuffTable& ac = m_Ac[comp.acTable];
    bool acSeen = false;
    for (int k = 1; k < 64;) {
        const int rs = DecodeSymbol(ac);
        if (rs < 0)
            return false;
        const int run = rs >> 4, size = rs & 15;
        if (size) {
            k += run;
            if (k > 63)
                return false;
            coef[kNatural[k]] = ReceiveExtend(size);
            acSeen = true;
            ++k;
        } else if (run == 15) {
            k += 16;
        } else {
            break;
        }
    }
    const float* quant = m_Quant[comp.quantTable];
    if (!acSeen) {
        // Without AC terms every output of the transform equals the DC term.
        const int x = (TruncClamped(float(coef[0]) * quant[0]) + 4) >> 3;
        std::memset(out, Tables().rangeLimit[x & 1023], 64);
        return true;
    }
    InverseDct(coef, quant, out);
    return true;
}

bool JpegDecoder::Restart()
{
    const uint8_t* d = m_File.get();
    m_BitBuffer = 0;
    m_BitCount = 0;
    m_AtMarker = false;
    // Fill bytes (FF) may stand before the marker.
    while (m_BitPos + 2 < m_Size && d[m_BitPos] == 0xFF && d[m_BitPos + 1] == 0xFF)
        ++m_BitPos;
    if (m_BitPos + 1 >= m_Size || d[m_BitPos] != 0xFF || d[m_BitPos + 1] < 0xD0 ||
        d[m_BitPos + 1] > 0xD7)
        return false;
    m_BitPos += 2;
    for (Component& c : m_Comp)
        c.prediction = 0;
    return true;
}

int JpegDecoder::Decode()
{
    if (!m_HeaderRead || !m_Out)
        return Fail("No JPEG header read");
    m_BitPos = m_ScanStart;
    m_BitBuffer = 0;
    m_BitCount = 0;
    m_AtMarker = false;
    for (Component& c : m_Comp)
        c.prediction = 0;

    const int h = m_Comp[0].h, v = m_Comp[0].v;
    const int mcuW = 8 * h, mcuH = 8 * v;
    const int mcusX = m_PaddedWidth / mcuW, mcusY = m_PaddedHeight / mcuH;
    const int64_t mcuTotal = int64_t(mcusX) * mcusY;
    const size_t stride = size_t(m_PaddedWidth) * 4;
    uint8_t yBlocks[4][64];
    uint8_t cb[64], cr[64];
    int64_t mcuCount = 0;

    for (int my = 0; my < mcusY; ++my) {
        for (int mx = 0; mx < mcusX; ++mx) {
            for (int b = 0; b < h * v; ++b)
                if (!DecodeBlock(m_Comp[0], yBlocks[b]))
                    return Fail("Corrupt JPEG data");
            if (!DecodeBlock(m_Comp[1], cb) || !DecodeBlock(m_Comp[2], cr))
                return Fail("Corrupt JPEG data");

            uint8_t* base = m_Out.get() + size_t(my) * mcuH * stride + size_t(mx) * mcuW * 4;
            if (h == 1 && v == 1)
                ConvertMcu<1, 1>(yBlocks, cb, cr, base, stride);
            else if (h == 2 && v == 1)
                ConvertMcu<2, 1>(yBlocks, cb, cr, base, stride);
            else if (h == 1)
                ConvertMcu<1, 2>(yBlocks, cb, cr, base, stride);
            else
                ConvertMcu<2, 2>(yBlocks, cb, cr, base, stride);

            ++mcuCount;
            if (m_RestartEnabled && mcuCount % m_RestartInterval == 0 && mcuCount < mcuTotal) {
                if (!Restart())
                    return Fail("Corrupt JPEG data");
            }
        }
    }
    return 1;
}

int JpegDecoder::TakeImage(int width, int height, std::unique_ptr<uint8_t[]>& pixelsOut)
{
    if (!m_Out || width <= 0 || height <= 0 || width > m_PaddedWidth || height > m_PaddedHeight)
        return Fail("No JPEG image to take");
    if (width == m_PaddedWidth && height == m_PaddedHeight) {
        pixelsOut = std::move(m_Out);
    } else {
        std::unique_ptr<uint8_t[]> cropped(new (std::nothrow) uint8_t[size_t(width) * height * 4]);
        if (!cropped) {
            FreeWork();
            m_Out.reset();
            return Fail("Not enough memory for storing the JPEG image");
        }
        for (int row = 0; row < height; ++row)
            std::memcpy(cropped.get() + size_t(row) * width * 4,
                        m_Out.get() + size_t(row) * m_PaddedWidth * 4, size_t(width) * 4);
        m_Out.reset();
        pixelsOut = std::move(cropped);
    }
    FreeWork();
    return 1;
}
