/*
 * Turns a JPEG file held in memory into a picture of four bytes per pixel, in three steps that
 * share the object's tables and buffers. ReadHeader copies the file, walks its marker segments,
 * lets the segment readers fill m_Comp, m_Quant, m_Dc and m_Ac, and notes in m_ScanStart where the
 * coded data begins. Decode then pulls blocks through a BitReader, writes their samples into
 * planes one MCU row high, and has the kernels convert each finished row into m_Out. TakeImage
 * crops m_Out and gives it away. A failure clears m_HeaderRead, so Decode refuses to run until a
 * new ReadHeader succeeds.
 */
#include "engine/images/JpegDecoder.h"

#include "engine/images/ImageFile.h"
#include "engine/images/JpegKernels.h"

#include <algorithm>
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

// Scale factors of the AAN transform, one per row and one per column. ReadQuantTables multiplies
// them into the quantization tables, so dequantizing and scaling cost a single multiplication per
// coefficient.
constexpr float kDecoderAanScale[8] = {1.0f,        1.3870399f, 1.306563f,   1.1758755f,
                           1.0f,        0.78569496f, 0.5411961f, 0.27589938f};

// Reads p[0] and p[1] unchecked; the caller has to know that both bytes exist.
inline unsigned Be16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

} // namespace

// m_Quant has no initializer of its own, so FreeWork gives it its first defined contents.
JpegDecoder::JpegDecoder() { FreeWork(); }

JpegDecoder::~JpegDecoder() = default;

// The 0 returned here converts to false, so the int methods and the bool segment readers can both
// end with "return Fail(...)".
int JpegDecoder::Fail(const char* text)
{
    m_LastError = text;
    m_HeaderRead = false;
    return 0;
}

// Leaves m_Out, the picture sizes and m_LastError alone: ReadHeader resets the first two itself,
// and the text must survive for the caller.
void JpegDecoder::FreeWork()
{
    m_File.reset();
    m_Size = 0;
    m_HeaderRead = false;
    std::memset(m_Quant, 0, sizeof(m_Quant));
    // Only the flags are cleared. The old codes stay in memory, and ReadHeader's check of
    // "defined" keeps a scan from using them.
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

    // Keeps size + 4 from wrapping round to a tiny allocation that the copy would overrun.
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

    // Each of these tests checks the size before it touches a byte, and the order goes from the
    // front of the file to the back.
    if (size < 2 || d[0] != 0xFF || d[1] != 0xD8)
        return Fail("Not a JPG file ?\n");
    if (size < 4 || d[2] != 0xFF || d[3] != 0xE0)
        return Fail("Invalid JPG file.");
    // Compares five bytes, the four letters and the terminating zero, at offsets 6 to 10; hence
    // the minimum of 11.
    if (size < 11 || std::memcmp(d + 6, "JFIF", 5) != 0)
        return Fail("Invalid JPG file.");
    // A file too short to hold this byte passes here and is refused by the size test at the end of
    // this group.
    if (size >= 12 && d[11] != 1)
        return Fail("JFIF version not supported");
    if (size >= 20 && (d[18] != 0 || d[19] != 0))
        return Fail(" Cannot process JFIF thumbnailed files\n");
    if (size <= 20)
        return Fail("Invalid JPG file. No SOS marker found.");

    // 20 is two bytes of start marker, two of APP0 marker and a 16-byte APP0 body without
    // thumbnail. If APP0 is longer, the loop steps over the rest while it looks for FF.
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
        // A segment needs four bytes before its body: the marker and the length.
        if (pos + 4 > size)
            break;
        // The length counts its own two bytes but not the marker. A value below 2 is therefore
        // impossible, the body has length - 2 bytes, and the next segment starts at pos + 2 +
        // length.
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
            // An interval of 0 switches restarts off, which also keeps Decode from dividing by
            // zero.
            m_RestartEnabled = m_RestartInterval != 0;
            break;
        case 0xDA:
            if (!ReadScanHeader(body, bodyLength))
                return 0;
            scanFound = true;
            break;
        // Other segments are skipped by their length, including frame headers of other kinds than
        // C0. Those leave m_FrameSeen false, which is what the check after the loop reports.
        default:
            break;
        }
        pos += 2 + length;
        if (scanFound)
            break;
    }
    if (!scanFound)
        return Fail("Invalid JPG file. No SOS marker found.");
    // pos has already moved past the scan header, so it points at the first byte of coded data.
    m_ScanStart = pos;
    if (!m_FrameSeen)
        return Fail("Progressive JPEGs not supported");

    const Component& y = m_Comp[0];
    if (y.h < 1 || y.h > 2 || y.v < 1 || y.v > 2)
        return Fail("Unsupported sampling factors");
    // Together with the luma limits this leaves MCUs of one, two or four luma blocks plus one
    // block for each chroma component, the layout Decode's loops expect.
    if (m_Comp[1].h > y.h || m_Comp[1].v > y.v || m_Comp[1].h != 1 || m_Comp[1].v != 1)
        return Fail("Cb sampling factors should be = 1");
    if (m_Comp[2].h > y.h || m_Comp[2].v > y.v || m_Comp[2].h != 1 || m_Comp[2].v != 1)
        return Fail("Cr sampling factors should be = 1");
    // Checked only now because the scan header selects the tables, and they may be defined in any
    // order before it.
    for (const Component& c : m_Comp)
        if (!m_Dc[c.dcTable].defined || !m_Ac[c.acTable].defined)
            return Fail("Invalid Huffman table");

    const int mcuW = 8 * y.h, mcuH = 8 * y.v;
    // Rounds up to whole MCUs: a width of 100 with mcuW 16 gives 115 / 16 = 7 MCUs, so 112.
    m_PaddedWidth = (m_Width + mcuW - 1) / mcuW * mcuW;
    m_PaddedHeight = (m_Height + mcuH - 1) / mcuH * mcuH;

    // Every block takes at least two bits (its DC code and an end-of-block code), so a
    // scan shorter than that is a truncated file, refused before the picture is allocated.
    const int64_t mcus = int64_t(m_PaddedWidth / mcuW) * (m_PaddedHeight / mcuH);
    // Two bits per block make blocks / 4 bytes. A 640 x 480 picture sampled 2x2 has 40 * 30 = 1200
    // MCUs of 6 blocks, 7200 blocks, and needs at least 1800 bytes.
    const int64_t blocks = mcus * (y.h * y.v + 2);
    if (int64_t(size - m_ScanStart) < blocks / 4)
        return Fail("Invalid JPG file. Scan data too short.");

    const size_t outBytes = size_t(m_Width) * size_t(m_Height) * 4;
    m_Out.reset(new (std::nothrow) uint8_t[outBytes]);
    if (!m_Out)
        return Fail("Not enough memory for storing the JPEG image");

    // The caller's variables are written only on success.
    widthOut = m_Width;
    heightOut = m_Height;
    m_HeaderRead = true;
    return 1;
}

// Takes the picture size and each component's sampling and table number from the frame header. The
// length is checked twice: 6 bytes for the fixed fields, then 9 more for three components.
bool JpegDecoder::ReadFrame(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    if (length < 6)
        return Fail("Invalid JPG file.");
    if (d[0] != 8)
        return Fail("Only 8 bit precision supported");
    // The height comes before the width in this segment.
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
        // The ids may come in any order, but each must be 1, 2 or 3 and appear once. Three passes
        // therefore fill all of m_Comp, and the index stays in range.
        if (e[0] < 1 || e[0] > 3 || seen[e[0] - 1])
            return Fail("Only YCbCr format supported");
        seen[e[0] - 1] = true;
        if (e[2] > 3)
            return Fail("Invalid quantization table");
        Component& c = m_Comp[e[0] - 1];
        // The high half of the byte is the horizontal factor, the low half the vertical one; 0x21
        // means h = 2, v = 1. ReadHeader judges the values later, since it has to compare the
        // components.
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

// Builds the decoding tables from code counts per length. Codes are canonical: within a length
// they count upwards, and going to the next length appends a zero bit. One segment may carry
// several tables, and a later one replaces an earlier one with the same class and id.
bool JpegDecoder::ReadHuffmanTables(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    size_t read = 0;
    while (read < length) {
        // 17 bytes are the class and id byte plus the 16 counts.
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
        // 256 is the capacity of t.symbols; the second test keeps the copy inside the segment.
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
                // An empty range, so DecodeSymbol's comparison cannot match at this length.
                t.minCode[len] = 0xFFFF;
                t.maxCode[len] = -1;
            } else {
                // Codes of one length must fit into that many bits.
                if (code + n > (int32_t(1) << len))
                    return Fail("Invalid Huffman table");
                t.minCode[len] = code;
                t.maxCode[len] = code + n - 1;
                if (len <= LOOKAHEAD) {
                    // Each short code fills every look-ahead index that begins with it. Code 101
                    // (5) of length 3 has shift 6 and fills entries 320 to 383. The check above
                    // keeps the last index at 511 or less.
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
        // AC codes short enough that their value bits are in the look-ahead too.
        for (int i = 0; i < (1 << LOOKAHEAD); ++i) {
            t.fastAc[i] = 0;
            const int len = t.fast[i] >> 8, rs = t.fast[i] & 0xFF, size = rs & 15;
            // Symbols without value bits, end of block and the run of 16 zeros, stay 0 here and
            // take DecodeBlock's slower path.
            if (!t.fast[i] || size == 0 || len + size > LOOKAHEAD)
                continue;
            // Example: a 4-bit code for symbol 0x12 has run 1 and size 2. The two bits after the
            // code are (i >> 3) & 3; if they are 01, the value is 1 + 1 - 4 = -2.
            int value = (i >> (LOOKAHEAD - len - size)) & ((1 << size) - 1);
            if (value < (1 << (size - 1)))
                value += 1 - (1 << size);
            // Shifted as unsigned because the value may be negative; DecodeBlock's signed shift by
            // 16 brings the sign back. An entry in use is nonzero, since its length part is at
            // least 2.
            t.fastAc[i] = static_cast<int32_t>((uint32_t(value) << 16) | uint32_t((rs >> 4) << 8) |
                                               uint32_t(len + size));
        }
        t.defined = true;
        read += 17 + total;
    }
    return true;
}

// Stores each table in natural order with the AAN factors multiplied in. The file lists the 64
// values in zigzag order.
bool JpegDecoder::ReadQuantTables(size_t pos, size_t length)
{
    const uint8_t* d = m_File.get() + pos;
    size_t read = 0;
    while (read < length) {
        const int precId = d[read];
        // The high half of this byte is the precision and the low half the table id, so anything
        // above 15 announces 16-bit values.
        if (precId > 15)
            return Fail("16 bit quantization table not supported");
        if (precId > 3)
            return Fail("Invalid quantization table");
        if (length - read < 65)
            return Fail("Invalid quantization table");
        float* q = m_Quant[precId];
        for (int i = 0; i < 64; ++i) {
            const int n = kNatural[i];
            // n >> 3 is the row and n & 7 the column. The value at i = 2 goes to n = 8, row 1 and
            // column 0, so a 10 is stored as 10 * 1.387 * 1 = 13.87.
            q[n] = float(d[read + 1 + i]) * kDecoderAanScale[n >> 3] * kDecoderAanScale[n & 7];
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
    // One count byte, three pairs of id and table numbers, and three closing bytes that are
    // required but not evaluated.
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


// The scan's bit window: the top `count` bits of `window` are the next bits of the data.
// In the scan FF 00 stands for FF; at a marker or the end of the data the reader stays
// where it is and delivers one-bits, which end every valid code table's search.
struct JpegDecoder::BitReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    uint64_t window = 0;
    int count = 0;
    bool atMarker = false;

    // Leaves at least 32 bits in the window: enough for one code and its value bits.
    void Fill()
    {
        // Callers take at most 32 bits between two fills, so count cannot fall below zero.
        if (count >= 32)
            return;
        if (pos + 8 <= size) {
            // Eight bytes at once when none of them is FF (no stuffing, no marker).
            uint64_t next;
            std::memcpy(&next, data + pos, 8);
            next = __builtin_bswap64(next);
            const uint64_t inverted = ~next;
            // Tests for a zero byte in the inverted word, which is an FF in the data. Once
            // atMarker is set pos rests on an FF, so this path is not taken then either.
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
                // Takes as many whole bytes as fit while count stays below 64: 7 when the window
                // is empty, 4 when it holds 31 bits. The window ends up with 56 to 63 bits.
                const int bytes = (63 - count) >> 3;
                // The mask drops the bytes that are not counted. Bits below count must stay zero,
                // because the next fill ORs new data into them.
                window |= (next & (~uint64_t(0) << (64 - 8 * bytes))) >> count;
                pos += size_t(bytes);
                count += 8 * bytes;
                return;
            }
        }
        while (count <= 56) {
            uint8_t byte = 0xFF;
            if (!atMarker && pos < size) {
                byte = data[pos];
                if (byte == 0xFF) {
                    // A stuffed pair is consumed whole and delivers one FF. Before any other byte,
                    // or at the end of the file, pos stays on the FF, where Restart expects to
                    // find it.
                    if (pos + 1 < size && data[pos + 1] == 0x00)
                        pos += 2;
                    else
                        atMarker = true;
                } else {
                    ++pos;
                }
            }
            window |= uint64_t(byte) << (56 - count);
            count += 8;
        }
    }

    void Skip(int n)
    {
        window <<= n;
        count -= n;
    }

    // The next `n` (1..16) bits as a signed value (T.81 EXTEND). Needs n bits in the window.
    int ReceiveExtend(int n)
    {
        // n must not be 0, as a shift by 64 is undefined. Example with n = 3: bits 010 give 2,
        // which is below 4, so the result is 2 + 1 - 8 = -5.
        int v = static_cast<int>(window >> (64 - n));
        Skip(n);
        if (v < (1 << (n - 1)))
            v += 1 - (1 << n);
        return v;
    }

    // One symbol, or -1 when no code matches. Needs 16 bits in the window.
    int DecodeSymbol(const HuffTable& t)
    {
        const uint16_t fast = t.fast[window >> (64 - LOOKAHEAD)];
        if (fast) {
            Skip(fast >> 8);
            return fast & 0xFF;
        }
        // Only codes longer than the look-ahead get here; each length is tried against its own
        // range of codes.
        for (int len = LOOKAHEAD + 1; len <= 16; ++len) {
            const int32_t code = static_cast<int32_t>(window >> (64 - len));
            if (code >= t.minCode[len] && code <= t.maxCode[len]) {
                Skip(len);
                return t.symbols[t.firstSymbol[len] + code - t.minCode[len]];
            }
        }
        return -1;
    }
};

// One block: Huffman decoding into coef (natural order, all zero on entry and again on
// return), then the transform into 8 rows of `out`.
inline bool JpegDecoder::DecodeBlock(BitReader& reader, Component& comp, int16_t* coef, uint8_t* out,
                                     size_t stride)
{
    BitReader bits = reader; // in registers for the block
    // After a fill the window holds at least 32 bits: a code of up to 16 bits and its
    // value bits (16 for DC, 15 for AC).
    bits.Fill();
    const int s = bits.DecodeSymbol(m_Dc[comp.dcTable]);
    // Also refuses symbols above 16, which ReceiveExtend cannot handle.
    if (s < 0 || s > 16)
        return false;
    // The DC value is coded as the difference from the same component's previous block.
    if (s)
        comp.prediction = static_cast<int16_t>(comp.prediction + bits.ReceiveExtend(s));
    const HuffTable& ac = m_Ac[comp.acTable];
    // OR of the natural positions written (0: no AC term); bits 2 and 5 tell a column or
    // row beyond 3.
    unsigned positions = 0;
    for (int k = 1; k < 64;) {
        bits.Fill();
        const int32_t fast = ac.fastAc[bits.window >> (64 - LOOKAHEAD)];
        int value;
        if (fast) {
            bits.Skip(fast & 0xFF);
            k += (fast >> 8) & 15;
            value = fast >> 16;
        } else {
            const int rs = bits.DecodeSymbol(ac);
            if (rs < 0)
                return false;
            const int run = rs >> 4, size = rs & 15;
            if (!size) {
                if (run != 15)
                    break; // end of block
                // Size 0 with run 15 stands for 16 zero coefficients and no value.
                k += 16;
                continue;
            }
            k += run;
            value = bits.ReceiveExtend(size);
        }
        // A run can carry k beyond the block, so this must come before kNatural is indexed. On a
        // false return coef may hold leftovers; Decode gives up at the first one.
        if (k > 63)
            return false;
        const int n = kNatural[k];
        coef[n] = static_cast<int16_t>(value);
        positions |= unsigned(n);
        ++k;
    }
    reader = bits;

    const float* quant = m_Quant[comp.quantTable];
    // Without AC terms the block is a single flat value, and coef has not been touched, so it
    // needs no clearing.
    if (!positions) {
        const uint8_t sample = jpegkernels::DcOnlySample(comp.prediction, quant[0]);
        for (int row = 0; row < 8; ++row)
            std::memset(out + size_t(row) * stride, sample, 8);
        return true;
    }
    coef[0] = comp.prediction;
    // Position 10 (row 1, column 2) leaves both bits clear and allows the shorter transform;
    // position 4 (column 4) sets bit 2 and requires the full one.
    if ((positions & 0x24) == 0)
        jpegkernels::InverseDctLow(coef, quant, out, stride);
    else
        jpegkernels::InverseDct(coef, quant, out, stride);
    std::memset(coef, 0, 64 * sizeof(int16_t));
    return true;
}

// Drops the bits left in the window, steps over the restart marker and resets the DC predictions.
// This relies on Fill not moving pos past a marker.
bool JpegDecoder::Restart(BitReader& bits)
{
    const uint8_t* d = bits.data;
    bits.window = 0;
    bits.count = 0;
    bits.atMarker = false;
    // Fill bytes (FF) may stand before the marker.
    while (bits.pos + 2 < m_Size && d[bits.pos] == 0xFF && d[bits.pos + 1] == 0xFF)
        ++bits.pos;
    if (bits.pos + 1 >= m_Size || d[bits.pos] != 0xFF || d[bits.pos + 1] < 0xD0 || d[bits.pos + 1] > 0xD7)
        return false;
    bits.pos += 2;
    for (Component& c : m_Comp)
        c.prediction = 0;
    return true;
}

int JpegDecoder::Decode()
{
    if (!m_HeaderRead || !m_Out)
        return Fail("No JPEG header read");
    BitReader bits{m_File.get(), m_Size, m_ScanStart};
    for (Component& c : m_Comp)
        c.prediction = 0;

    const int h = m_Comp[0].h, v = m_Comp[0].v;
    const int mcuW = 8 * h, mcuH = 8 * v;
    const int mcusX = m_PaddedWidth / mcuW, mcusY = m_PaddedHeight / mcuH;
    const int64_t mcuTotal = int64_t(mcusX) * mcusY;

    // One MCU row of samples at a time, converted into the picture once it is complete.
    // The rows have room behind them for the conversion's whole-vector reads.
    const size_t lumaStride = size_t(m_PaddedWidth) + 32;
    const size_t chromaStride = size_t(m_PaddedWidth / h) + 32;
    const size_t planeBytes = lumaStride * size_t(mcuH) + 2 * chromaStride * 8;
    // Zero-filled, so reads into the spare room behind a row see defined bytes.
    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[planeBytes]());
    if (!planes)
        return Fail("Not enough memory for storing the JPEG image");
    uint8_t* const luma = planes.get();
    uint8_t* const cb = luma + lumaStride * size_t(mcuH);
    uint8_t* const cr = cb + chromaStride * 8;

    const size_t outStride = size_t(m_Width) * 4;
    alignas(16) int16_t coef[64] = {};
    int64_t mcuCount = 0;
    for (int my = 0; my < mcusY; ++my) {
        for (int mx = 0; mx < mcusX; ++mx) {
            // An MCU holds its luma blocks row by row, then one Cb and one Cr block. Reading them
            // in another order would lose step with the bit stream.
            for (int by = 0; by < v; ++by)
                for (int bx = 0; bx < h; ++bx)
                    if (!DecodeBlock(bits, m_Comp[0], coef,
                                     luma + size_t(by) * 8 * lumaStride + size_t(mx) * mcuW + size_t(bx) * 8,
                                     lumaStride))
                        return Fail("Corrupt JPEG data");
            if (!DecodeBlock(bits, m_Comp[1], coef, cb + size_t(mx) * 8, chromaStride) ||
                !DecodeBlock(bits, m_Comp[2], coef, cr + size_t(mx) * 8, chromaStride))
                return Fail("Corrupt JPEG data");

            ++mcuCount;
            // No marker is expected after the last MCU: with an interval of 4 and 10 MCUs, markers
            // follow the 4th and the 8th.
            if (m_RestartEnabled && mcuCount % m_RestartInterval == 0 && mcuCount < mcuTotal) {
                if (!Restart(bits))
                    return Fail("Corrupt JPEG data");
            }
        }
        // Only the picture's own rows and columns are converted; the padding is dropped here.
        const int top = my * mcuH;
        // For a height of 100 and mcuH 16 the last MCU row starts at 96 and contributes 4 rows.
        const int rows = std::min(mcuH, m_Height - top);
        for (int r = 0; r < rows; r += v) {
            const uint8_t* y0 = luma + size_t(r) * lumaStride;
            // With two luma rows per chroma row both are converted together. An odd last row has
            // no partner, and a null pointer says so.
            const bool pair = v == 2 && r + 1 < rows;
            uint8_t* out0 = m_Out.get() + size_t(top + r) * outStride;
            jpegkernels::ColourRows(y0, pair ? y0 + lumaStride : nullptr, cb + size_t(r / v) * chromaStride,
                                    cr + size_t(r / v) * chromaStride, out0, pair ? out0 + outStride : nullptr,
                                    m_Width, h);
        }
    }
    return 1;
}

int JpegDecoder::TakeImage(int width, int height, std::unique_ptr<uint8_t[]>& pixelsOut)
{
    if (!m_Out || width <= 0 || height <= 0 || width > m_Width || height > m_Height)
        return Fail("No JPEG image to take");
    // Narrower rows move to lower addresses only, so the crop works in place, top down.
    if (width != m_Width)
        for (int row = 1; row < height; ++row)
            std::memmove(m_Out.get() + size_t(row) * width * 4, m_Out.get() + size_t(row) * m_Width * 4,
                         size_t(width) * 4);
    // Leaves m_Out empty, so a second call is refused until another picture has been read.
    pixelsOut = std::move(m_Out);
    FreeWork();
    return 1;
}
