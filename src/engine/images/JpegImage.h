#pragma once
// A JPEG picture in memory: width x height x 3 bytes, blue, green, red, rows from the top.
// Reading and writing files is here; filling textures and surfaces belongs to the texture
// side, which reads the picture through the accessors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CJpegImage {
public:
    CJpegImage() = default;
    virtual ~CJpegImage();
    CJpegImage(const CJpegImage&) = delete;
    CJpegImage& operator=(const CJpegImage&) = delete;

    bool Load(const std::string& fileName);
    // `name` only labels the log line of a refused picture.
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& name);
    // Takes the picture from locked A8R8G8B8 memory (bytes B, G, R, A), top row first.
    bool CopyFromPixels(const uint8_t* bgra, int width, int height, size_t pitch);
    bool Save(const std::string& fileName) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    const uint8_t* GetPixels() const { return m_pPixels.get(); }

private:
    void Clear();

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::unique_ptr<uint8_t[]> m_pPixels;
};
