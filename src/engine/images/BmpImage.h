#pragma once
// A 24-bit Windows bitmap in memory. The buffer holds the file after its 14-byte file
// header (information header, colour table, pixels); the pixels are packed rows of
// width x 3 bytes, blue, green, red, bottom row first. Row padding and top-down files are
// undone at load time so that every reader of GetPixels() sees that one layout.
// Filling textures and surfaces belongs to the texture side, which reads the accessors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/images/ImageFile.h"

class CBmpImage : public CImageFile {
public:
    CBmpImage() = default;
    ~CBmpImage() override;
    CBmpImage(const CBmpImage&) = delete;
    CBmpImage& operator=(const CBmpImage&) = delete;

    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) override;
    // Takes the picture from locked A8R8G8B8 memory, top row first.
    bool CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch);
    bool Save(const std::string& fileName) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    const uint8_t* GetPixels() const { return m_pPixels; }

protected:
    void Clear() override;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitCount = 0;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    size_t m_nBufferSize = 0;
    uint8_t* m_pPixels = nullptr;
};
