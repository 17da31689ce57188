#pragma once
// A Targa picture in memory: 24 or 32 bits per pixel, blue, green, red (and alpha), rows
// from the bottom up. Reads uncompressed true-colour and grey files (grey becomes 24-bit);
// rows are always taken as stored, bottom row first: the origin bit of the descriptor is
// ignored, so a file marked top-left shows upside down, as stored pictures expect.
// Filling textures and surfaces belongs to the texture side, which reads the accessors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/images/ImageFile.h"

class CTgaImage : public CImageFile {
public:
    CTgaImage() = default;
    ~CTgaImage() override;
    CTgaImage(const CTgaImage&) = delete;
    CTgaImage& operator=(const CTgaImage&) = delete;

    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) override;
    // Takes the picture from locked A8R8G8B8 memory, top row first; keeps alpha (32 bits).
    bool CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch);
    // imageType goes into the header unchanged (2 for the screenshot).
    bool Save(const std::string& fileName, int imageType) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    const uint8_t* GetPixels() const { return m_pPixels.get(); }

protected:
    void Clear() override;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 0;
    std::unique_ptr<uint8_t[]> m_pPixels;
};
