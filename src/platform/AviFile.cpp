/*
 * Writes a one-stream AVI front to back: Open puts down headers with a planned frame count,
 * WriteFrame appends one chunk per picture and records where it went, and Close adds the index and
 * rewrites the headers in place. The rewrite works because WriteHeaders produces the same number
 * of bytes each time. A failed write sets m_Failed, after which further frames are refused and
 * Close drops the file through Abort.
 */
#include "platform/AviFile.h"

#include <algorithm>
#include <cstring>

#include "core/File.h"
#include "core/Logger.h"

namespace {

using avi::FourCC;

constexpr char kStreamName[] = "nml animation";
// The stream header stores the sides in 16-bit fields, so larger values would be cut there.
constexpr int kMaxSide = 32767;
constexpr int kMaxRate = 1000;
constexpr uint32_t kBitsPerPixel = 24;

// Builds chunks in memory, little-endian whatever the host's byte order. Begin and End must pair
// up like brackets; Begin returns an index and not a pointer, so it stays valid when the vector
// grows.
class Bytes {
public:
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(uint8_t(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        m_Data.push_back(uint8_t(v));
        m_Data.push_back(uint8_t(v >> 8));
    }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_Data.insert(m_Data.end(), b, b + n);
    }
    // Opens a chunk (or a list when listType is set) whose size is filled in by End.
    size_t Begin(uint32_t id, uint32_t listType = 0)
    {
        U32(id);
        const size_t at = m_Data.size();
        U32(0);
        if (listType)
            U32(listType);
        return at;
    }
    void End(size_t at)
    {
        // The size field itself is not counted, but a list type is. No pad byte is added, so the
        // contents must have an even length.
        const uint32_t size = uint32_t(m_Data.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            m_Data[at + size_t(i)] = uint8_t(size >> (8 * i));
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};

// Rounds a 24-bit row up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 stays at
// 12.
uint32_t RowBytes(int width)
{
    return (uint32_t(width) * 3 + 3) & ~3u;
}

}  // namespace

CAviFile::CAviFile() = default;

CAviFile::~CAviFile()
{
    Abort();
}

bool CAviFile::IsOpen() const
{
    return m_File && m_File->IsOpen();
}

bool CAviFile::Open(const std::string& path, int width, int height, int framesPerSecond, int plannedFrames,
                    EAviCompression compression)
{
    Abort();
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || framesPerSecond < 1 ||
        framesPerSecond > kMaxRate || plannedFrames < 0) {
        Logger().Error("AVI %s: %dx%d mit %d Bildern pro Sekunde geht nicht\n", path.c_str(), width, height,
                       framesPerSecond);
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Rate = framesPerSecond;
    m_Compression = compression;
    m_Index.clear();
    m_LargestFrame = 0;
    m_Failed = false;
    m_File = std::make_unique<CFile>();
    if (!m_File->Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary)) {
        Logger().Error("AVI %s kann nicht angelegt werden\n", path.c_str());
        m_File.reset();
        return false;
    }
    // The headers are written again by Close with the real counts; the space stays the same.
    return WriteHeaders(plannedFrames, false);
}

bool CAviFile::WriteHeaders(int frames, bool withIndex)
{
    const bool mjpeg = m_Compression == EAviCompression::MJPEG;
    const uint32_t frameSize = RowBytes(m_Width) * uint32_t(m_Height);
    // Uncompressed pictures have a known size that can be declared before the first frame. For
    // MJPEG the value is 0 at Open and the largest frame at Close.
    const uint32_t suggested = std::max(m_LargestFrame, mjpeg ? 0u : frameSize);
    // Starts at 4 for the "movi" word; a 101-byte frame then adds 110: 8 for its chunk header, 101
    // of data and 1 of padding.
    uint32_t moviBytes = 4;
    for (const IndexEntry& entry : m_Index)
        moviBytes += 8 + entry.size + (entry.size & 1);

    Bytes b;
    const size_t riff = b.Begin(FourCC("RIFF"), FourCC("AVI "));
    const size_t hdrl = b.Begin(FourCC("LIST"), FourCC("hdrl"));
    const size_t avih = b.Begin(FourCC("avih"));
    // Microseconds per frame, rounded down: 30 per second gives 33333. The exact rate stands in
    // the stream header as rate over scale.
    b.U32(uint32_t(1000000 / m_Rate));
    b.U32(suggested * uint32_t(m_Rate));
    b.U32(0);
    b.U32(avi::AVIF_HASINDEX);
    b.U32(uint32_t(frames));
    b.U32(0);
    b.U32(1);
    b.U32(suggested);
    b.U32(uint32_t(m_Width));
    b.U32(uint32_t(m_Height));
    for (int i = 0; i < 4; ++i)
        b.U32(0);
    b.End(avih);
    const size_t strl = b.Begin(FourCC("LIST"), FourCC("strl"));
    const size_t strh = b.Begin(FourCC("strh"));
    b.U32(FourCC("vids"));
    b.U32(mjpeg ? FourCC("MJPG") : FourCC("DIB "));
    b.U32(0);         // flags
    b.U16(0);         // priority
    b.U16(0);         // language
    b.U32(0);         // initial frames
    b.U32(1);         // scale
    b.U32(uint32_t(m_Rate));
    b.U32(0);         // start
    b.U32(uint32_t(frames));
    b.U32(suggested);
    b.U32(0xFFFFFFFFu);  // quality: the codec's default
    b.U32(0);            // sample size: frames vary
    b.U16(0);
    b.U16(0);
    b.U16(uint16_t(m_Width));
    b.U16(uint16_t(m_Height));
    b.End(strh);
    const size_t strf = b.Begin(FourCC("strf"));
    b.U32(40);
    b.U32(uint32_t(m_Width));
    b.U32(uint32_t(m_Height));
    b.U16(1);
    b.U16(uint16_t(kBitsPerPixel));
    b.U32(mjpeg ? FourCC("MJPG") : avi::BI_RGB);
    b.U32(frameSize);
    for (int i = 0; i < 4; ++i)
        b.U32(0);
    b.End(strf);
    const size_t strn = b.Begin(FourCC("strn"));
    // sizeof takes in the terminating NUL, which makes the text an even 14 bytes.
    b.Raw(kStreamName, sizeof(kStreamName));
    b.End(strn);
    b.End(strl);
    b.End(hdrl);
    // Written without Begin and End, because the frames of this list are not in the buffer; its
    // size comes from m_Index.
    b.U32(FourCC("LIST"));
    b.U32(moviBytes);
    // Taken before the word is appended. It is a file position because the headers start at offset
    // 0.
    m_MoviWord = uint32_t(b.Data().size());
    b.U32(FourCC("movi"));
    b.End(riff);
    // The RIFF size counts everything after the headers too: the frames and the index.
    std::vector<uint8_t> data = b.Data();
    // The RIFF id and size (8 bytes) do not count, and 4 comes off moviBytes because the "movi"
    // word is already in data.
    const uint32_t riffSize =
        uint32_t(data.size() - 8) + (moviBytes - 4) + (withIndex ? 8 + 16 * uint32_t(m_Index.size()) : 0);
    for (int i = 0; i < 4; ++i)
        data[riff + size_t(i)] = uint8_t(riffSize >> (8 * i));
    if (m_File->Seek(0, CFile::begin) != 0 || !m_File->Write(data.data(), uint32_t(data.size()))) {
        m_Failed = true;
        return false;
    }
    return true;
}

bool CAviFile::WriteFrame(const uint8_t* data, size_t size)
{
    if (!IsOpen() || m_Failed || !data || size == 0 || size > 0x7FFFFFF0u)
        return false;
    const int64_t position = m_File->Seek(0, CFile::end);
    // Offsets are 32-bit, so the file may not grow past 4 GB; the 16 spare bytes leave room for
    // the chunk header and the pad byte.
    if (position < 0 || position > int64_t(0xFFFFFFFFu) - int64_t(size) - 16)
        return m_Failed = true, false;
    Bytes header;
    // The tag tells compressed pictures (dc) from uncompressed ones (db) of stream 0. Close must
    // put the same tag into the index.
    header.U32(m_Compression == EAviCompression::MJPEG ? FourCC("00dc") : FourCC("00db"));
    header.U32(uint32_t(size));
    // RIFF chunks start at even offsets; the pad byte is not part of the size written above.
    const uint8_t pad = 0;
    if (!m_File->Write(header.Data().data(), 8) || !m_File->Write(data, uint32_t(size)) ||
        ((size & 1) && !m_File->Write(&pad, 1)))
        return m_Failed = true, false;
    // Recorded only after every part was written, so the index never names a frame that was cut
    // short. The position is that of the chunk header, not of the data.
    m_Index.push_back({uint32_t(position), uint32_t(size)});
    m_LargestFrame = std::max(m_LargestFrame, uint32_t(size));
    return true;
}

bool CAviFile::Close()
{
    if (!IsOpen())
        return false;
    bool ok = !m_Failed;
    if (ok) {
        // Offsets in the index count from the "movi" word, which stands just before the first frame.
        const uint32_t moviWord = m_MoviWord;
        Bytes idx;
        idx.U32(FourCC("idx1"));
        idx.U32(uint32_t(16 * m_Index.size()));
        for (const IndexEntry& entry : m_Index) {
            idx.U32(m_Compression == EAviCompression::MJPEG ? FourCC("00dc") : FourCC("00db"));
            idx.U32(avi::AVIIF_KEYFRAME);
            // The first frame gets 4, since its chunk header directly follows the four-byte word.
            idx.U32(entry.offset - moviWord);
            idx.U32(entry.size);
        }
        ok = m_File->Seek(0, CFile::end) >= 0 && m_File->Write(idx.Data().data(), uint32_t(idx.Data().size())) &&
             WriteHeaders(GetFrameCount(), true);
    }
    if (!ok) {
        Abort();
        return false;
    }
    ok = m_File->Close();
    m_File.reset();
    return ok;
}

// Does nothing when no file is held, which the destructor and Open rely on. m_Index is kept, so
// GetFrameCount still answers afterwards.
void CAviFile::Abort()
{
    if (m_File) {
        m_File->Abort();
        m_File.reset();
    }
}
