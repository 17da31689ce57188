/*
 * Keeps one uncompressed picture in the row order of the file, taken as bottom row first. Loading
 * checks the header and the data length before it copies any row; copying from a surface turns the
 * rows over to reach the same order. Saving can therefore put the buffer unchanged behind a fresh
 * header. Loading and copying empty the object first and set its fields last, so a failure leaves
 * no picture.
 */
#include "engine/images/TgaImage.h"

#include "core/BinaryReader.h"
#include "core/Logger.h"
#include "engine/images/ImageFile.h"

#include <cstring>
#include <new>

namespace {
constexpr size_t kHeaderSize = 18;
} // namespace

CTgaImage::~CTgaImage() = default;

void CTgaImage::Clear()
{
    m_nWidth = m_nHeight = m_nBitsPerPixel = 0;
    m_pPixels.reset();
}

bool CTgaImage::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name)
{
    Clear();
    if (!data || size < kHeaderSize) {
        Logger().Warning("TGA-Datei %s: Kopf unvollst\xE4ndig\n", name.c_str());
        return false;
    }
    CBinaryReader header(data, kHeaderSize);
    const int idLength = header.UInt8();
    const int colourMapType = header.UInt8();
    const int imageType = header.UInt8();
    // Three bytes are read so far; nine more lead to offset 12, where the width starts.
    header.Skip(9);  // colour map description, origin
    const int width = header.UInt16();
    const int height = header.UInt16();
    const int bits = header.UInt8();
    // The descriptor (byte 17) is not read: stored pictures rely on rows being taken
    // bottom row first whatever its origin bit says.
    if (colourMapType != 0 || (imageType != 2 && imageType != 3)) {
        Logger().Warning("TGA-Datei %s: Bildtyp %d (Farbtabelle %d) nicht unterst\xFCtzt\n",
                         name.c_str(), imageType, colourMapType);
        return false;
    }
    if (bits != 32 && bits != 24 && bits != 8) {
        Logger().Warning("TGA-Datei %s: %d Bit pro Pixel nicht unterst\xFCtzt\n", name.c_str(), bits);
        return false;
    }
    if (!ImageSizeAllowed(width, height)) {
        // The literal is split after \xDF because a hex escape takes in every hex digit that
        // follows, and the e is one.
        Logger().Warning("TGA-Datei %s: ung\xFCltige Gr\xF6\xDF" "e %d x %d\n", name.c_str(), width,
                         height);
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    const size_t stored = count * size_t(bits / 8);
    // The ID length is tested first because the subtraction is unsigned: with 20 bytes and an ID
    // of 5, 2 - 5 would wrap to a huge number and pass the second test.
    if (size - kHeaderSize < size_t(idLength) || size - kHeaderSize - idLength < stored) {
        Logger().Warning("TGA-Datei %s: Pixeldaten unvollst\xE4ndig\n", name.c_str());
        return false;
    }
    // 8-bit pixels are widened by repeating the byte three times, so memory holds only 24 or 32
    // bits: a row of 10 takes 10 bytes in the file and 30 here.
    const int memBits = bits == 8 ? 24 : bits;
    const size_t rowBytes = size_t(width) * size_t(memBits / 8);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * height]);
    if (!pixels) {
        Logger().Error("Nicht genug Speicher f\xFC" "r TGA-Datei %s\n", name.c_str());
        return false;
    }
    const uint8_t* src = data + kHeaderSize + idLength;
    const size_t srcRow = size_t(width) * size_t(bits / 8);
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = src + size_t(row) * srcRow;
        uint8_t* d = pixels.get() + size_t(row) * rowBytes;
        if (bits == 8) {
            for (int x = 0; x < width; ++x)
                d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = s[x];
        } else {
            std::memcpy(d, s, rowBytes);
        }
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = memBits;
    m_pPixels = std::move(pixels);
    return true;
}

bool CTgaImage::CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch)
{
    Clear();
    if (!bgra || !ImageSizeAllowed(width, height) || pitch < size_t(width) * 4)
        return false;
    const size_t rowBytes = size_t(width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * height]);
    if (!pixels)
        return false;
    // Source row 0 goes last: at height 3, rows 0, 1, 2 land in 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.get() + size_t(height - 1 - y) * rowBytes, bgra + size_t(y) * pitch,
                    rowBytes);
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = 32;
    m_pPixels = std::move(pixels);
    return true;
}

bool CTgaImage::Save(const std::string& fileName, int imageType) const
{
    if (!m_pPixels)
        return false;
    const size_t pixelBytes = size_t(m_nWidth) * m_nHeight * (m_nBitsPerPixel / 8);
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[kHeaderSize + pixelBytes]);
    if (!file)
        return false;
    uint8_t* h = file.get();
    // Fields not set below stay zero: no ID, no colour map, and a descriptor that means bottom row
    // first, as the buffer is.
    std::memset(h, 0, kHeaderSize);
    h[2] = static_cast<uint8_t>(imageType);
    // Sizes go low byte first: 800 (0x0320) becomes 0x20, 0x03.
    h[12] = static_cast<uint8_t>(m_nWidth);
    h[13] = static_cast<uint8_t>(m_nWidth >> 8);
    h[14] = static_cast<uint8_t>(m_nHeight);
    h[15] = static_cast<uint8_t>(m_nHeight >> 8);
    h[16] = static_cast<uint8_t>(m_nBitsPerPixel);
    std::memcpy(h + kHeaderSize, m_pPixels.get(), pixelBytes);
    return WriteImageFile(fileName, file.get(), kHeaderSize + pixelBytes);
}
