/*
 * Holds one picture as tightly packed three-byte pixels, filled either from a JPEG stream in
 * memory or from four-byte surface pixels whose fourth byte is dropped. Both ways empty the object
 * first and set size and pixels together at the very end, so a failed attempt leaves it empty, not
 * with the old picture. Saving hands the buffer to the encoder as it is, since both use the same
 * pixel layout.
 */
#include "engine/images/JpegImage.h"

#include "core/Logger.h"
#include "engine/images/ImageFile.h"
#include "engine/images/JpegDecoder.h"
#include "engine/images/JpegEncoder.h"

#include <new>
#include <string>

CJpegImage::~CJpegImage() = default;

void CJpegImage::Clear()
{
    m_nWidth = m_nHeight = 0;
    m_pPixels.reset();
}

bool CJpegImage::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name)
{
    Clear();
    JpegDecoder decoder;
    int width = 0, height = 0;
    std::unique_ptr<uint8_t[]> bgrx;
    // || runs the three steps in order and stops at the first failure, so no image is taken after
    // a failed decode.
    if (!decoder.ReadHeader(data, size, width, height) || !decoder.Decode() ||
        !decoder.TakeImage(width, height, bgrx)) {
        // Some of the decoder's reasons carry their own line end.
        std::string reason = decoder.LastError();
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        Logger().Warning("JPEG-Datei %s abgelehnt: %s\n", name.c_str(), reason.c_str());
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[count * 3]);
    if (!pixels) {
        Logger().Error("Nicht genug Speicher f\xFC" "r JPEG-Datei %s\n", name.c_str());
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        pixels[i * 3 + 0] = bgrx[i * 4 + 0];
        pixels[i * 3 + 1] = bgrx[i * 4 + 1];
        pixels[i * 3 + 2] = bgrx[i * 4 + 2];
    }
    m_nWidth = width;
    m_nHeight = height;
    m_pPixels = std::move(pixels);
    return true;
}

bool CJpegImage::CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch)
{
    Clear();
    // Rows may be padded but not short: width 10 needs a pitch of at least 40, and with 64 the
    // last 24 bytes of each row are skipped.
    if (!bgra || !ImageSizeAllowed(width, height) || pitch < size_t(width) * 4)
        return false;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(width) * height * 3]);
    if (!pixels)
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgra + size_t(y) * pitch;
        uint8_t* dst = pixels.get() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    m_nWidth = width;
    m_nHeight = height;
    m_pPixels = std::move(pixels);
    return true;
}

bool CJpegImage::Save(const std::string& fileName) const
{
    if (!m_pPixels)
        return false;
    JpegEncoder encoder;
    return encoder.WriteFile(fileName, m_pPixels.get(), m_nWidth, m_nHeight);
}
