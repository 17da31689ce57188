#pragma once
// What the three picture classes share: the size limit for pictures read from files, the
// one way a picture file is read (CImageFile::Load), and whole-file reading and writing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Larger pictures are refused before anything is allocated for them.
constexpr int IMAGE_MAX_SIDE = 16384;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(64) * 1024 * 1024;

inline bool ImageSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
           width * height <= IMAGE_MAX_PIXELS;
}

// Reads a whole file through CEngineFile (archive entry or loose file); false with a log
// line when it is missing, unreadable or larger than any picture we accept.
bool ReadImageFile(const std::string& path, std::unique_ptr<uint8_t[]>& data, size_t& size);

// Writes through a temporary file that replaces `path` only when complete; false with a
// log line on failure, and then `path` is unchanged.
bool WriteImageFile(const std::string& path, const uint8_t* data, size_t size);

// Which picture class a name asks for, by the extension anywhere in the (lower-case) name.
enum class ImageFileType { Unknown, Bmp, Tga, Jpeg };
ImageFileType ImageFileTypeOf(const std::string& name);

// Base of the picture classes: every picture file is read whole (archive entry or loose
// file) and then decoded from memory by the class.
class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // False with a log line when the file is missing, unreadable or refused by the decoder.
    bool Load(const std::string& fileName);
    // `name` only labels the log line of a refused picture.
    virtual bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) = 0;

protected:
    // Forgets the picture; a failed load leaves it empty.
    virtual void Clear() = 0;
};
