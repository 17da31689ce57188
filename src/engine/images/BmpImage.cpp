/*
 * Decodes 24-bit uncompressed Windows bitmaps, builds them from locked pixel memory and writes
 * them back to disk. LoadFromMemory and CopyFromPixels are two ways into the same state: one
 * buffer with the information header in front and tightly packed, bottom-up pixel rows behind it.
 * Both clear the old picture first and set the members at the very end, so a failure leaves the
 * object empty. Save relies on that layout and merely adds the file header and the row padding.
 */
#include "engine/images/BmpImage.h"

#include "core/BinaryReader.h"
#include "core/Logger.h"
#include "engine/images/ImageFile.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Offsets inside the loaded buffer count from the information header, so they are smaller than
// file offsets by this amount.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Writes byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters.
void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// Rows of a 24-bit file are padded to whole 4-byte words.
size_t FileRowBytes(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

// The positive height declares bottom row first, which matches the packed pixels. Fields not
// written stay zero, which means no compression and no colour table.
void BuildInfoHeader(uint8_t* p, int width, int height)
{
    std::memset(p, 0, kInfoHeaderSize);
    PutLe32(p, kInfoHeaderSize);
    PutLe32(p + 4, static_cast<uint32_t>(width));
    PutLe32(p + 8, static_cast<uint32_t>(height));
    PutLe16(p + 12, 1);
    PutLe16(p + 14, 24);
}

} // namespace

CBmpImage::~CBmpImage() = default;

void CBmpImage::Clear()
{
    m_nWidth = m_nHeight = m_nBitCount = 0;
    // m_pPixels points into this buffer, so the two must be dropped together.
    m_pBuffer.reset();
    m_nBufferSize = 0;
    m_pPixels = nullptr;
}

bool CBmpImage::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name)
{
    Clear();
    // The size is tested before the two signature bytes are read.
    if (!data || size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') {
        Logger().Warning("BMP-Datei %s: kein Windows-Bitmap\n", name.c_str());
        return false;
    }
    const uint8_t* info = data + kFileHeaderSize;
    const size_t rest = size - kFileHeaderSize;
    if (rest < kInfoHeaderSize) {
        Logger().Warning("BMP-Datei %s: Kopf unvollst\xE4ndig\n", name.c_str());
        return false;
    }
    CBinaryReader header(info, kInfoHeaderSize);
    // The reader moves forward through the header, so these reads and skips must keep the order of
    // the fields.
    const uint32_t headerSize = header.UInt32();
    const int32_t width = header.Int32();
    const int32_t rawHeight = header.Int32();
    header.Skip(2);  // planes
    const int bitCount = header.UInt16();
    const uint32_t compression = header.UInt32();
    header.Skip(12);  // image size, resolution
    const uint32_t coloursUsed = header.UInt32();
    // Longer headers are accepted because they begin with the same 40 bytes; the headerSize is
    // then used to step over the remainder.
    if (headerSize < kInfoHeaderSize || headerSize > rest) {
        Logger().Warning("BMP-Datei %s: Kopfgr\xF6\xDF" "e %u nicht unterst\xFCtzt\n", name.c_str(),
                         headerSize);
        return false;
    }
    if (bitCount != 24 || compression != kBiRgb) {
        Logger().Warning("BMP-Datei %s: %d Bit (Kompression %u) nicht unterst\xFCtzt\n", name.c_str(),
                         bitCount, compression);
        return false;
    }
    // A negative height marks a file stored top row first.
    const bool topFirst = rawHeight < 0;
    // Negated in 64 bits because -2147483648 has no positive counterpart in 32 bits; the size
    // check then refuses it.
    const int64_t height = topFirst ? -int64_t(rawHeight) : int64_t(rawHeight);
    if (!ImageSizeAllowed(width, height)) {
        Logger().Warning("BMP-Datei %s: ung\xFCltige Gr\xF6\xDF" "e %d x %lld\n", name.c_str(), width,
                         static_cast<long long>(height));
        return false;
    }
    // The pixels follow the information header and the colour table.
    uint64_t offset = uint64_t(headerSize) + uint64_t(coloursUsed) * 4;
    if (compression == kBiBitfields)
        offset += 12;
    const size_t packedRow = size_t(width) * 3;
    const size_t fileRow = FileRowBytes(width);
    // The last row need not carry its padding.
    const uint64_t needed = offset + uint64_t(fileRow) * uint64_t(height - 1) + packedRow;
    // Both sides count from the information header. With width 5, height 2 and a 40-byte header,
    // rows take 16 bytes padded and 15 packed, so 40 + 16 + 15 = 71 bytes are enough. The 64-bit
    // sum cannot wrap even with a huge colour count.
    if (needed > rest) {
        Logger().Warning("BMP-Datei %s: Pixeldaten unvollst\xE4ndig\n", name.c_str());
        return false;
    }

    // The header and colour table are kept as well, so the buffer is as large as the rest of the
    // file even after the rows are packed.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[rest]);
    if (!buffer) {
        Logger().Error("Nicht genug Speicher f\xFC" "r BMP-Datei %s\n", name.c_str());
        return false;
    }
    std::memcpy(buffer.get(), info, rest);
    uint8_t* pixels = buffer.get() + offset;
    // Pack the rows in place: a packed row never starts after its padded source.
    if (fileRow != packedRow)
        for (int64_t row = 1; row < height; ++row)
            std::memmove(pixels + size_t(row) * packedRow, pixels + size_t(row) * fileRow, packedRow);
    // Swaps rows from both ends towards the middle; with an odd height the middle row stays put.
    // This has to follow the packing because it steps by packed rows.
    if (topFirst) {
        uint8_t* top = pixels;
        uint8_t* bottom = pixels + size_t(height - 1) * packedRow;
        for (; top < bottom; top += packedRow, bottom -= packedRow)
            for (size_t i = 0; i < packedRow; ++i)
                std::swap(top[i], bottom[i]);
    }
    m_nWidth = width;
    m_nHeight = static_cast<int>(height);
    m_nBitCount = bitCount;
    m_pBuffer = std::move(buffer);
    m_nBufferSize = rest;
    m_pPixels = pixels;
    return true;
}

// Drops the fourth byte of each pixel and turns the rows over. Returns false without a log line,
// and the previous picture is gone by then.
bool CBmpImage::CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch)
{
    Clear();
    // The size check comes before the pitch test, so a negative width is refused before it is
    // converted to size_t.
    if (!bgra || !ImageSizeAllowed(width, height) || pitch < size_t(width) * 4)
        return false;
    const size_t size = kInfoHeaderSize + size_t(width) * height * 3;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer)
        return false;
    BuildInfoHeader(buffer.get(), width, height);
    uint8_t* pixels = buffer.get() + kInfoHeaderSize;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgra + size_t(y) * pitch;
        // The top source row lands last: with height 3, row 0 goes to row 2.
        uint8_t* dst = pixels + size_t(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = 24;
    m_pBuffer = std::move(buffer);
    m_nBufferSize = size;
    m_pPixels = pixels;
    return true;
}

bool CBmpImage::Save(const std::string& fileName) const
{
    if (!m_pPixels)
        return false;
    const size_t packedRow = size_t(m_nWidth) * 3;
    const size_t fileRow = FileRowBytes(m_nWidth);
    // Unlike the loader's minimum, the last row is written with its padding: 5 x 2 pixels make 32
    // bytes, and 86 with both headers.
    const size_t pixelBytes = fileRow * m_nHeight;
    const size_t fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[fileSize]);
    if (!file)
        return false;
    uint8_t* p = file.get();
    std::memset(p, 0, kFileHeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(p + 2, static_cast<uint32_t>(fileSize));
    PutLe32(p + 10, kFileHeaderSize + kInfoHeaderSize);
    BuildInfoHeader(p + kFileHeaderSize, m_nWidth, m_nHeight);
    uint8_t* dst = p + kFileHeaderSize + kInfoHeaderSize;
    for (int row = 0; row < m_nHeight; ++row) {
        // The packed rows are already bottom first, so they are copied in order.
        std::memcpy(dst + size_t(row) * fileRow, m_pPixels + size_t(row) * packedRow, packedRow);
        // The array is not initialised by new, so the padding is cleared to keep stray memory out
        // of the file.
        std::memset(dst + size_t(row) * fileRow + packedRow, 0, fileRow - packedRow);
    }
    return WriteImageFile(fileName, file.get(), fileSize);
}
