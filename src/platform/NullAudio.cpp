// The null back end of platform audio: the state of every channel on a virtual clock that only
// Update advances, and a line per call, so headless tests can see what would be heard.
#include "platform/AudioBackEnds.h"
#include "platform/AudioDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Guards g_Settings. Each CNullAudio copies the settings once when it is built, so a later change
// reaches only devices created after it.
std::mutex g_SettingsLock;
NullAudioSettings g_Settings;

// Enough for minutes of a running game; later calls are not recorded.
constexpr size_t kMaxLogLines = 400000;

// One record serves samples and streams, told apart by the stream flag. A stream keeps its own
// playback position and the channel it sounds on (-1 for none); a sample leaves both unused,
// because it may play on several channels at once and its progress is kept in each of them.
struct NullItem {
    bool stream = false;
    bool loop = false;
    int32_t frames = 0;
    int32_t rate = 44100;
    int32_t positionMs = 0;
    int32_t channel = -1;
};

// An item of -1 means an empty channel: handles start at 1, so a lookup of -1 finds nothing. The
// volume belongs to the channel and outlives whatever plays on it.
struct NullChannel {
    int32_t item = -1;
    bool paused = false;
    int32_t playedMs = 0;
    int32_t volume = 255;
};

// Keeps items by handle and channels by index, and makes no sound. The play calls link an item to
// a channel, Update moves the positions, and IsPlaying works out from them whether the end is
// reached. A finished item stays on its channel until it is stopped, replaced or freed.
class CNullAudio final : public IAudioOutput {
public:
    CNullAudio()
    {
        std::lock_guard<std::mutex> guard(g_SettingsLock);
        m_Settings = g_Settings;
        // The running program shows what it would play by copying the log into this file.
        if (const char* path = getenv("KORVANTH_AUDIO_LOG"); path && *path)
            m_LogFile = fopen(path, "a");
    }
    ~CNullAudio() override
    {
        if (m_LogFile)
            fclose(m_LogFile);
    }
    CNullAudio(const CNullAudio&) = delete;
    CNullAudio& operator=(const CNullAudio&) = delete;

    bool GetDrivers(std::vector<AudioDriverInfo>& out) override
    {
        // The single driver is number 0, the one number SetDriver accepts.
        out.assign(1, AudioDriverInfo{0, "Null", std::string()});
        return true;
    }
    bool SetDriver(int32_t number) override
    {
        Log("SetDriver %d", number);
        return number == 0;
    }
    bool Init(int32_t rate, int32_t softwareChannels) override
    {
        Log("Init %d %d", rate, softwareChannels);
        // A negative outputRate in the settings keeps the rate the caller asked for.
        m_Rate = m_Settings.outputRate >= 0 ? m_Settings.outputRate : rate;
        // Hardware and software channels share one index range, and every channel starts empty at
        // volume 255. The lower bound keeps a negative sum from turning into a huge size_t.
        m_Channels.assign(size_t(std::max(0, softwareChannels + m_Settings.hardwareChannels)), NullChannel());
        return true;
    }
    int32_t GetNumHardwareChannels() const override { return m_Settings.hardwareChannels; }
    int32_t GetOutputRate() const override { return m_Rate; }
    const std::string& GetLastError() const override { return m_LastError; }

    int32_t LoadSample(const uint8_t* data, size_t size, uint32_t mode) override
    {
        // The data is decoded only to learn its frame count and rate; the decoder goes away when
        // the method returns.
        std::unique_ptr<CAudioDecoder> d = CAudioDecoder::FromMemory(std::vector<uint8_t>(data, data + size), m_LastError);
        if (!d)
            return -1;
        NullItem item;
        item.loop = (mode & AUDIO_LOOP) != 0;
        item.frames = int32_t(d->GetFrames());
        item.rate = d->GetRate();
        const int32_t id = m_NextHandle++;
        m_Items[id] = item;
        Log("LoadSample %d frames=%d mode=%u", id, item.frames, mode);
        return id;
    }
    bool SetSampleMinMaxDistance(int32_t sample, float minDistance, float maxDistance) override
    {
        Log("SetMinMax %d %.2f %.2f", sample, minDistance, maxDistance);
        return m_Items.count(sample) != 0;
    }
    int32_t GetSampleLength(int32_t sample) const override
    {
        auto it = m_Items.find(sample);
        // Streams share the handle map, so a stream's handle must be turned away here as well as
        // an unknown one.
        return it == m_Items.end() || it->second.stream ? 0 : it->second.frames;
    }
    void FreeSample(int32_t sample) override { Free(sample, "FreeSample"); }

    int32_t OpenStream(const std::string& path, int64_t offset, int64_t size, uint32_t mode) override
    {
        return AddStream(CAudioDecoder::FromFile(path, offset, size, m_LastError), mode, path);
    }
    int32_t OpenMemoryStream(std::vector<uint8_t> data, uint32_t mode) override
    {
        return AddStream(CAudioDecoder::FromMemory(std::move(data), m_LastError), mode, "memory");
    }
    int32_t GetStreamLengthMs(int32_t stream) const override
    {
        const NullItem* s = Stream(stream);
        // Widened to 64 bits because frames * 1000 passes the int32_t range beyond 2147483 frames,
        // which is about 48 seconds at 44100 Hz.
        return s ? int32_t(int64_t(s->frames) * 1000 / s->rate) : 0;
    }
    int32_t GetStreamTimeMs(int32_t stream) const override
    {
        const NullItem* s = Stream(stream);
        return s ? s->positionMs : 0;
    }
    bool SetStreamTimeMs(int32_t stream, int32_t ms) override
    {
        NullItem* s = Stream(stream);
        if (!s)
            return false;
        // A time outside the stream is moved to its nearest end, and the log shows the clamped
        // value rather than the requested one.
        s->positionMs = std::clamp(ms, 0, GetStreamLengthMs(stream));
        Log("SetStreamTime %d %d", stream, s->positionMs);
        return true;
    }
    void CloseStream(int32_t stream) override { Free(stream, "CloseStream"); }

    bool PlaySample(int32_t channel, int32_t sample, bool paused) override
    {
        auto it = m_Items.find(sample);
        // Checked before anything is stopped, so a refused call leaves the channel's current sound
        // alone.
        if (!ValidChannel(channel) || it == m_Items.end() || it->second.stream)
            return false;
        StopQuietly(channel);
        // Starts from zero played time but carries the channel's volume over.
        m_Channels[size_t(channel)] = NullChannel{sample, paused, 0, m_Channels[size_t(channel)].volume};
        Log("PlaySample ch=%d id=%d paused=%d", channel, sample, paused ? 1 : 0);
        return true;
    }
    bool PlayStream(int32_t channel, int32_t stream) override
    {
        NullItem* s = Stream(stream);
        if (!ValidChannel(channel) || !s)
            return false;
        // If this stream already sounds on the same channel, this also resets its channel to -1,
        // so the next test sees it as free.
        StopQuietly(channel);
        // A stream has one position and so may sound on one channel only; the channel it came from
        // is emptied.
        if (s->channel >= 0)
            m_Channels[size_t(s->channel)].item = -1;
        s->channel = channel;
        // The stream's own position is not reset: it goes on from where it stood or from the last
        // SetStreamTimeMs.
        m_Channels[size_t(channel)] = NullChannel{stream, false, 0, m_Channels[size_t(channel)].volume};
        Log("PlayStream ch=%d id=%d at=%d", channel, stream, s->positionMs);
        return true;
    }
    bool StopChannel(int32_t channel) override
    {
        if (!ValidChannel(channel))
            return false;
        StopQuietly(channel);
        Log("StopChannel ch=%d", channel);
        return true;
    }
    bool IsPlaying(int32_t channel) const override
    {
        if (!ValidChannel(channel))
            return false;
        const NullChannel& c = m_Channels[size_t(channel)];
        auto it = m_Items.find(c.item);
        if (it == m_Items.end())
            return false;
        const NullItem& item = it->second;
        // A looping item has no end, and a paused one still counts as playing, so neither needs
        // its position looked at.
        if (item.loop || c.paused)
            return true;
        if (item.stream)
            return item.positionMs < GetStreamLengthMs(c.item);
        // Multiplied across instead of divided, so nothing is rounded. With 22050 frames at 44100
        // Hz, 499 ms gives 22005900 < 22050000 and still plays; 500 ms gives equality and is over.
        return int64_t(c.playedMs) * item.rate < int64_t(item.frames) * 1000;
    }
    bool SetPaused(int32_t channel, bool paused) override
    {
        if (!ValidChannel(channel) || m_Channels[size_t(channel)].item < 0)
            return false;
        m_Channels[size_t(channel)].paused = paused;
        Log("SetPaused ch=%d %d", channel, paused ? 1 : 0);
        return true;
    }
    bool SetVolume(int32_t channel, int32_t volume) override
    {
        if (!ValidChannel(channel))
            return false;
        m_Channels[size_t(channel)].volume = std::clamp(volume, 0, 255);
        Log("SetVolume ch=%d %d", channel, m_Channels[size_t(channel)].volume);
        return true;
    }
    int32_t GetVolume(int32_t channel) const override
    {
        return ValidChannel(channel) ? m_Channels[size_t(channel)].volume : 0;
    }
    bool Set3DAttributes(int32_t channel, const AudioVector& position, const AudioVector* velocity) override
    {
        (void)velocity;
        if (!ValidChannel(channel))
            return false;
        Log("Set3D ch=%d %.3f %.3f %.3f", channel, position.x, position.y, position.z);
        return true;
    }
    void SetListener(const AudioVector& position, const AudioVector& forward, const AudioVector& up) override
    {
        Log("Listener %.3f %.3f %.3f fwd %.3f %.3f %.3f up %.0f %.0f %.0f", position.x, position.y, position.z,
            forward.x, forward.y, forward.z, up.x, up.y, up.z);
    }
    // Advances the virtual clock. Paused and empty channels stand still, and a zero or negative
    // step changes nothing.
    void Update(int32_t elapsedMs) override
    {
        if (elapsedMs <= 0)
            return;
        for (NullChannel& c : m_Channels) {
            auto it = m_Items.find(c.item);
            if (it == m_Items.end() || c.paused)
                continue;
            c.playedMs += elapsedMs;
            NullItem& item = it->second;
            if (item.stream) {
                const int32_t length = int32_t(int64_t(item.frames) * 1000 / item.rate);
                item.positionMs += elapsedMs;
                // A looping stream wraps: at 900 ms of 1000, a step of 250 leads to 150. The
                // length test avoids a division by zero for streams shorter than a millisecond;
                // those, like streams without a loop, stop at their length.
                if (item.loop && length > 0)
                    item.positionMs %= length;
                else
                    item.positionMs = std::min(item.positionMs, length);
            }
        }
    }
    // Points at the live log, so it grows with later calls and must not be used after the device
    // is gone.
    const std::vector<std::string>* GetCallLog() const override { return &m_Log; }

private:
    bool ValidChannel(int32_t channel) const { return channel >= 0 && size_t(channel) < m_Channels.size(); }
    // Null for an unknown handle and for a sample, so the stream methods need only one test.
    NullItem* Stream(int32_t id)
    {
        auto it = m_Items.find(id);
        return it != m_Items.end() && it->second.stream ? &it->second : nullptr;
    }
    const NullItem* Stream(int32_t id) const
    {
        auto it = m_Items.find(id);
        return it != m_Items.end() && it->second.stream ? &it->second : nullptr;
    }
    // Shared end of both open methods. A null decoder means that opening failed, and becomes
    // handle -1.
    int32_t AddStream(std::unique_ptr<CAudioDecoder> d, uint32_t mode, const std::string& name)
    {
        if (!d)
            return -1;
        NullItem item;
        item.stream = true;
        item.loop = (mode & AUDIO_LOOP) != 0;
        item.frames = int32_t(d->GetFrames());
        item.rate = d->GetRate();
        const int32_t id = m_NextHandle++;
        m_Items[id] = item;
        Log("OpenStream %d %s loop=%d frames=%d", id, name.c_str(), item.loop ? 1 : 0, item.frames);
        return id;
    }
    // Empties a channel without a log line, so that a play or free call shows up as one entry. The
    // index must be valid already. A stream loses its link back to the channel but keeps its
    // position; the volume stays.
    void StopQuietly(int32_t channel)
    {
        NullChannel& c = m_Channels[size_t(channel)];
        auto it = m_Items.find(c.item);
        if (it != m_Items.end() && it->second.stream)
            it->second.channel = -1;
        c.item = -1;
        c.paused = false;
    }
    void Free(int32_t id, const char* what)
    {
        auto it = m_Items.find(id);
        if (it == m_Items.end())
            return;
        // Every channel lets go of the item before it is erased, since StopQuietly still looks it
        // up.
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].item == id)
                StopQuietly(int32_t(i));
        m_Items.erase(it);
        Log("%s %d", what, id);
    }
    // The attribute counts the hidden this as argument 1, so the format is 2 and its values begin
    // at 3.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // The limit holds for the file as well: once the log is full, neither gets another line.
        if (m_Log.size() >= kMaxLogLines)
            return;
        char text[256];
        va_list args;
        va_start(args, format);
        // Cuts a line at 255 characters and always ends it with a zero byte.
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_Log.emplace_back(text);
        if (m_LogFile) {
            fprintf(m_LogFile, "%s\n", text);
            // Flushed after each line, so the file is current while the program runs and keeps its
            // last lines if it dies.
            fflush(m_LogFile);
        }
    }

    NullAudioSettings m_Settings;
    int32_t m_Rate = 44100;
    std::string m_LastError;
    std::vector<NullChannel> m_Channels;
    std::map<int32_t, NullItem> m_Items;
    // Shared by samples and streams, so a handle never names one of each.
    int32_t m_NextHandle = 1;
    std::vector<std::string> m_Log;
    FILE* m_LogFile = nullptr;
};

}  // namespace

void SetNullAudioSettings(const NullAudioSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_SettingsLock);
    g_Settings = settings;
}

std::unique_ptr<IAudioOutput> CreateNullAudio() { return std::make_unique<CNullAudio>(); }
