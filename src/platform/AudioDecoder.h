#pragma once
// Sound files decoded by libsndfile from memory or from a byte range of a container file, as
// 16-bit PCM. Samples are decoded whole; streams read on as they play.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioDecoder {
public:
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    static std::unique_ptr<CAudioDecoder> FromMemory(std::vector<uint8_t> data, std::string& error);
    // size -1 reads to the end of the file.
    static std::unique_ptr<CAudioDecoder> FromFile(const std::string& path, int64_t offset, int64_t size,
                                                   std::string& error);

    int32_t GetRate() const { return m_Rate; }
    int32_t GetChannels() const { return m_Channels; }
    int64_t GetFrames() const { return m_Frames; }
    // Interleaved frames; fewer than asked at the end.
    int64_t Read(int16_t* out, int64_t frames);
    bool Seek(int64_t frame);
    int64_t Tell() const { return m_Position; }

    // The whole file, channels mixed down to one when asked.
    static bool DecodeAll(const uint8_t* data, size_t size, bool mono, std::vector<int16_t>& pcm, int32_t& rate,
                          int32_t& channels, std::string& error);

    struct Source;

private:
    CAudioDecoder() = default;
    bool Open(std::string& error);

    std::unique_ptr<Source> m_Source;
    void* m_File = nullptr;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
    int64_t m_Frames = 0;
    int64_t m_Position = 0;
};
