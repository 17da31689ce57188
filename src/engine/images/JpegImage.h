#pragma once
// A JPEG picture in memory: width x height x 3 bytes, blue, green, red, rows from the top.
// Reading and writing files is here; filling textures and surfaces belongs to the texture
// side, which reads the picture through the accessors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/images/ImageFile.h"

class CJpegImage : public CImageFile {
public:
    CJpegImage() = default;
    ~CJpegImage() override;
    CJpegImage(const CJpegImage&) = delete;
    CJpegImage& operator=(const CJpegImage&) = delete;

    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) override;
    // Takes the picture from locked A8R8G8B8 memory (bytes B, G, R, A), top row first.
    bool CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch);
    bool Save(const std::string& fileName) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    const uint8_t* GetPixels() const { return m_pPixels.get(); }

protected:
    void Clear() override;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::unique_ptr<uint8_t[]> m_pPixels;
};
