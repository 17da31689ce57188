#pragma once
// A RIFF AVI file of one video stream, written frame by frame: the stand-in for the AVIFile
// interface. The frames arrive already encoded (JPEG pictures for MJPG, bottom-up BGR rows for
// uncompressed DIB); the writer only frames them, keeps the index and, on Close, writes the
// index chunk and the real frame count into the headers, so players and tools (ffprobe, VLC)
// read a file that was stopped early as well as a full one.
// The file is written beside its target and replaces it only when Close succeeds.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFile;

// Layout constants of the file, shared with the tests that read the files back.
namespace avi {
// Chunk and list identifiers as the little-endian words they are on disk.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}
constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr uint32_t BI_RGB = 0;
}  // namespace avi

enum class EAviCompression { MJPEG, UNCOMPRESSED };

class CAviFile {
public:
    CAviFile();
    ~CAviFile();
    CAviFile(const CAviFile&) = delete;
    CAviFile& operator=(const CAviFile&) = delete;

    // plannedFrames is the length declared until Close counts the frames really written.
    // False when the file cannot be created or a value is out of range (sides 1..32767,
    // rate 1..1000).
    bool Open(const std::string& path, int width, int height, int framesPerSecond, int plannedFrames,
              EAviCompression compression);
    // One key frame. For UNCOMPRESSED the bytes are the picture's rows bottom-up, BGR, each
    // padded to 4 bytes.
    bool WriteFrame(const uint8_t* data, size_t size);
    // Index, headers, and the replacement of the target; false when any write failed.
    bool Close();
    // Drops the unfinished file; the target stays as it was.
    void Abort();

    bool IsOpen() const;
    int GetFrameCount() const { return int(m_Index.size()); }

private:
    struct IndexEntry {
        uint32_t offset, size;
    };
    bool WriteHeaders(int frames, bool withIndex);

    std::unique_ptr<CFile> m_File;
    std::vector<IndexEntry> m_Index;
    int m_Width = 0, m_Height = 0, m_Rate = 0;
    EAviCompression m_Compression = EAviCompression::MJPEG;
    uint32_t m_LargestFrame = 0;
    // File position of the "movi" word.
    uint32_t m_MoviWord = 0;
    bool m_Failed = false;
};
