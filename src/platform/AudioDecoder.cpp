/*
 * Decodes sound data to 16-bit PCM through libsndfile, which fetches its bytes by callbacks from a
 * source that is either a memory block or a window of an open file. The factories build the
 * source, then open the decoder on it, and return null with an error text if either step fails.
 * Reading and seeking count in frames, one sample per channel, and keep the decoder's own position
 * in step with the library's.
 */
#include "platform/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Bytes libsndfile reads through its virtual I/O: a memory block or a range of a file.
struct CAudioDecoder::Source {
    // Used when no file is set; a source has one or the other.
    std::vector<uint8_t> memory;
    FILE* file = nullptr;
    // First byte of the window within the file. The position below counts from here, so libsndfile
    // sees the window as a complete file of its own.
    int64_t base = 0;
    int64_t size = 0;
    int64_t position = 0;

    ~Source()
    {
        if (file)
            fclose(file);
    }
};

namespace {

using Source = CAudioDecoder::Source;

sf_count_t VioLength(void* user) { return static_cast<Source*>(user)->size; }

// With a base of 1000 and a size of 500, seeking -100 from the end gives position 400, which is
// byte 1400 of the file. Landing exactly on the size is allowed and means the end; anything
// outside leaves the position unchanged.
sf_count_t VioSeek(sf_count_t offset, int whence, void* user)
{
    Source& s = *static_cast<Source*>(user);
    int64_t to = offset;
    if (whence == SEEK_CUR)
        to += s.position;
    else if (whence == SEEK_END)
        to += s.size;
    if (to < 0 || to > s.size)
        return -1;
    s.position = to;
    return to;
}

sf_count_t VioRead(void* out, sf_count_t count, void* user)
{
    Source& s = *static_cast<Source*>(user);
    // Cuts the request at the window's end so that a container's next entry is never read: at
    // position 480 of 500, a request for 64 bytes yields 20.
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, s.size - s.position));
    if (n == 0)
        return 0;
    if (s.file) {
        // The file's own pointer is set from the position before each read, since VioSeek moves
        // only the position.
        if (fseeko(s.file, s.base + s.position, SEEK_SET) != 0)
            return 0;
        const size_t got = fread(out, 1, size_t(n), s.file);
        s.position += int64_t(got);
        return sf_count_t(got);
    }
    memcpy(out, s.memory.data() + s.position, size_t(n));
    s.position += n;
    return n;
}

// Fills the table's write slot; files are opened for reading only.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t VioTell(void* user) { return static_cast<Source*>(user)->position; }

SF_VIRTUAL_IO g_Vio = {VioLength, VioSeek, VioRead, VioWrite, VioTell};

}  // namespace

// The body runs before the members are destroyed, so libsndfile is closed while the source its
// callbacks use still exists.
CAudioDecoder::~CAudioDecoder()
{
    if (m_File)
        sf_close(static_cast<SNDFILE*>(m_File));
}

bool CAudioDecoder::Open(std::string& error)
{
    SF_INFO info{};
    // libsndfile keeps the source's address for all later callbacks, so the source must stay in
    // place until the file is closed.
    SNDFILE* file = sf_open_virtual(&g_Vio, SFM_READ, &info, m_Source.get());
    if (!file) {
        // Without a handle, sf_strerror reports why the last open failed.
        error = std::string("not a sound file: ") + sf_strerror(nullptr);
        return false;
    }
    // DecodeAll sizes its buffer by the channel count and divides by it, so it relies on at least
    // one channel.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000 ||
        info.frames < 0) {
        // Closed here because m_File is not set yet and the destructor would not do it.
        sf_close(file);
        error = "unsupported sound format";
        return false;
    }
    m_File = file;
    m_Rate = info.samplerate;
    m_Channels = info.channels;
    m_Frames = info.frames;
    return true;
}

std::unique_ptr<CAudioDecoder> CAudioDecoder::FromMemory(std::vector<uint8_t> data, std::string& error)
{
    std::unique_ptr<CAudioDecoder> d(new CAudioDecoder);
    d->m_Source = std::make_unique<Source>();
    // Taken before the move, which empties the vector.
    d->m_Source->size = int64_t(data.size());
    d->m_Source->memory = std::move(data);
    if (!d->Open(error))
        return nullptr;
    return d;
}

std::unique_ptr<CAudioDecoder> CAudioDecoder::FromFile(const std::string& path, int64_t offset, int64_t size,
                                                       std::string& error)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "File " + path + " does not open";
        return nullptr;
    }
    std::unique_ptr<CAudioDecoder> d(new CAudioDecoder);
    d->m_Source = std::make_unique<Source>();
    // From here the source owns the file, and the early returns below close it by destroying the
    // decoder.
    d->m_Source->file = f;
    int64_t total = 0;
    if (fseeko(f, 0, SEEK_END) == 0)
        total = ftello(f);
    if (offset < 0 || offset > total || (size >= 0 && offset + size > total)) {
        error = "range outside " + path;
        return nullptr;
    }
    d->m_Source->base = offset;
    d->m_Source->size = size >= 0 ? size : total - offset;
    if (!d->Open(error))
        return nullptr;
    return d;
}

int64_t CAudioDecoder::Read(int16_t* out, int64_t frames)
{
    // Counts frames, not single values: the buffer must hold frames times channels.
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(m_File), out, frames);
    if (got > 0)
        m_Position += got;
    return got > 0 ? got : 0;
}

bool CAudioDecoder::Seek(int64_t frame)
{
    // The frame count itself is a valid target; the next read then returns 0.
    if (frame < 0 || frame > m_Frames)
        return false;
    if (sf_seek(static_cast<SNDFILE*>(m_File), frame, SEEK_SET) < 0)
        return false;
    m_Position = frame;
    return true;
}

// The outputs are written only on success. When mixed down, the channel count returned is 1, not
// the file's.
bool CAudioDecoder::DecodeAll(const uint8_t* data, size_t size, bool mono, std::vector<int16_t>& pcm,
                              int32_t& rate, int32_t& channels, std::string& error)
{
    std::unique_ptr<CAudioDecoder> d = FromMemory(std::vector<uint8_t>(data, data + size), error);
    if (!d)
        return false;
    // A header may claim more frames than the bytes hold; the buffer grows with what arrives.
    constexpr int64_t kChunk = 16384;
    std::vector<int16_t> all;
    std::vector<int16_t> chunk(size_t(kChunk * d->m_Channels));
    for (;;) {
        const int64_t got = d->Read(chunk.data(), kChunk);
        if (got <= 0)
            break;
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * d->m_Channels);
    }
    rate = d->m_Rate;
    channels = d->m_Channels;
    if (mono && channels > 1) {
        const size_t frames = all.size() / size_t(channels);
        pcm.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            // The sum of up to eight 16-bit values needs the wider type; the division rounds
            // towards zero, so 1000 and -501 give 249.
            int32_t sum = 0;
            for (int32_t c = 0; c < channels; ++c)
                sum += all[i * size_t(channels) + size_t(c)];
            pcm[i] = int16_t(sum / channels);
        }
        channels = 1;
    } else {
        pcm = std::move(all);
    }
    return true;
}
