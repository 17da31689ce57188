// The OpenAL back end of platform audio: one source per channel, samples as whole buffers,
// streams as a queue of buffers that Update refills.
#include "platform/AudioBackEnds.h"
#include "platform/AudioDecoder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <deque>
#include <map>

namespace {

// Four buffers of 8192 frames hold 32768 frames, about 743 ms at 44100 Hz. Update has to come more
// often than that, or the queue runs dry.
constexpr int kStreamBuffers = 4;
constexpr int kStreamChunkFrames = 8192;
// The sound library's default near distance; OpenAL's inverse model is silent at 0.
constexpr float kSmallestMinDistance = 1.0f;

// A fully decoded sound in one OpenAL buffer, which several channels may play at once. The
// distances wait here until PlaySample copies them to the source.
struct AlSample {
    ALuint buffer = 0;
    int32_t frames = 0;
    bool loop = false;
    bool positional = false;
    float minDistance = kSmallestMinDistance;
    float maxDistance = 1000.0f;
};

// What one queued buffer holds: the stream frame it starts with and how many frames follow.
// GetStreamTimeMs needs this to turn an offset in the queue into a time in the stream.
struct QueuedPart {
    ALuint buffer;
    int64_t firstFrame;
    int64_t frames;
};

// While the stream is attached to a channel, each of its buffers is either in queued, in the order
// OpenAL plays them, or in idle, waiting to be filled. The flag ended means that the decoder had
// nothing more to give, though queued buffers may still be sounding.
struct AlStream {
    std::unique_ptr<CAudioDecoder> decoder;
    bool loop = false;
    ALuint buffers[kStreamBuffers] = {};
    std::deque<QueuedPart> queued;
    std::vector<ALuint> idle;
    int32_t channel = -1;
    bool ended = false;
};

// Owns one OpenAL source for the life of the device. At most one of sample and stream is set;
// active stays true after a sound has run out, until the channel is stopped, so IsPlaying also
// asks the source.
struct AlChannel {
    ALuint source = 0;
    int32_t sample = -1;
    int32_t stream = -1;
    bool paused = false;
    bool active = false;
    int32_t volume = 255;
};

// Turns the left-handed game space into OpenAL's right-handed one.
void ToAl(const AudioVector& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    // Mirroring one axis changes the handedness: (1, 2, 3) becomes (1, 2, -3).
    out[2] = -v.z;
}

// Maps channels to sources, and samples and streams to handles from one counter. Init must succeed
// before sounds can be loaded or opened. A sample needs no care once started, but a stream depends
// on Update, which takes back played buffers and fills them again from the decoder.
class COpenALAudio final : public IAudioOutput {
public:
    explicit COpenALAudio(bool loopback) : m_Loopback(loopback) {}
    ~COpenALAudio() override;

    bool GetDrivers(std::vector<AudioDriverInfo>& out) override;
    bool SetDriver(int32_t number) override;
    bool Init(int32_t rate, int32_t softwareChannels) override;
    int32_t GetNumHardwareChannels() const override { return 0; }
    int32_t GetOutputRate() const override { return m_Rate; }
    const std::string& GetLastError() const override { return m_LastError; }

    int32_t LoadSample(const uint8_t* data, size_t size, uint32_t mode) override;
    bool SetSampleMinMaxDistance(int32_t sample, float minDistance, float maxDistance) override;
    int32_t GetSampleLength(int32_t sample) const override;
    void FreeSample(int32_t sample) override;

    int32_t OpenStream(const std::string& path, int64_t offset, int64_t size, uint32_t mode) override;
    int32_t OpenMemoryStream(std::vector<uint8_t> data, uint32_t mode) override;
    int32_t GetStreamLengthMs(int32_t stream) const override;
    int32_t GetStreamTimeMs(int32_t stream) const override;
    bool SetStreamTimeMs(int32_t stream, int32_t ms) override;
    void CloseStream(int32_t stream) override;

    bool PlaySample(int32_t channel, int32_t sample, bool paused) override;
    bool PlayStream(int32_t channel, int32_t stream) override;
    bool StopChannel(int32_t channel) override;
    bool IsPlaying(int32_t channel) const override;
    bool SetPaused(int32_t channel, bool paused) override;
    bool SetVolume(int32_t channel, int32_t volume) override;
    int32_t GetVolume(int32_t channel) const override;
    bool Set3DAttributes(int32_t channel, const AudioVector& position, const AudioVector* velocity) override;
    void SetListener(const AudioVector& position, const AudioVector& forward, const AudioVector& up) override;
    void Update(int32_t elapsedMs) override;
    bool RenderSamples(float* stereo, int32_t frames) override;

private:
    int32_t AddStream(std::unique_ptr<CAudioDecoder> decoder, uint32_t mode);
    AlChannel* Channel(int32_t channel);
    const AlChannel* Channel(int32_t channel) const;
    // Fills one buffer with the stream's next frames; false at its end.
    bool FillBuffer(AlStream& stream, ALuint buffer);
    // The stream must be attached to this very channel, because FillBuffer finds the source
    // through the stream's channel number.
    void RefillStream(AlStream& stream, AlChannel& channel);
    // Breaks the link between stream and channel on both sides; does no harm to a stream that is
    // not playing.
    void DetachStream(AlStream& stream);

    bool m_Loopback;
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    LPALCRENDERSAMPLESSOFT m_Render = nullptr;
    int32_t m_Rate = 44100;
    int32_t m_Driver = 0;
    std::vector<std::string> m_DeviceNames;
    std::string m_LastError;
    std::vector<AlChannel> m_Channels;
    std::map<int32_t, AlSample> m_Samples;
    std::map<int32_t, AlStream> m_Streams;
    int32_t m_NextHandle = 1;
};

COpenALAudio::~COpenALAudio()
{
    // Without a context there are no sources or buffers to release.
    if (!m_Context)
        return;
    alcMakeContextCurrent(m_Context);
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached
    // to a source.
    for (AlChannel& c : m_Channels) {
        alSourceStop(c.source);
        alSourcei(c.source, AL_BUFFER, 0);
        alDeleteSources(1, &c.source);
    }
    for (auto& [id, s] : m_Streams)
        alDeleteBuffers(kStreamBuffers, s.buffers);
    for (auto& [id, s] : m_Samples)
        alDeleteBuffers(1, &s.buffer);
    // The context must not be current when it is destroyed, and the device can be closed only
    // after its context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_Context);
    alcCloseDevice(m_Device);
}

bool COpenALAudio::GetDrivers(std::vector<AudioDriverInfo>& out)
{
    out.clear();
    m_DeviceNames.clear();
    if (m_Loopback) {
        m_DeviceNames.push_back("OpenAL Soft loopback");
    } else {
        const ALCchar* list = nullptr;
        if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
            list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
        else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
            list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        // The list is a row of zero-terminated names closed by an empty one, so each step skips a
        // name and its zero byte. A null list gives no names.
        for (const ALCchar* p = list; p && *p; p += std::string(p).size() + 1)
            m_DeviceNames.push_back(p);
    }
    for (size_t i = 0; i < m_DeviceNames.size(); ++i)
        out.push_back({int32_t(i), m_DeviceNames[i], std::string()});
    return true;
}

bool COpenALAudio::SetDriver(int32_t number)
{
    // Only stored; Init checks the number against the list when it opens the device.
    m_Driver = number;
    return true;
}

bool COpenALAudio::Init(int32_t rate, int32_t softwareChannels)
{
    if (m_Context) {
        m_LastError = "already initialised";
        return false;
    }
    if (m_Loopback) {
        if (!IsAudioLoopbackAvailable()) {
            m_LastError = "ALC_SOFT_loopback missing";
            return false;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        m_Device = open ? open(nullptr) : nullptr;
        if (!m_Device || !m_Render) {
            m_LastError = "no loopback device";
            return false;
        }
        // Attributes are pairs of key and value ended by a single 0. The stereo float format fixed
        // here is what RenderSamples later writes.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        m_Context = alcCreateContext(m_Device, attrs);
    } else {
        std::vector<AudioDriverInfo> drivers;
        if (m_DeviceNames.empty())
            GetDrivers(drivers);
        // Number 0 and numbers beyond the list pass a null name, which opens the system's default
        // device.
        const char* name = m_Driver > 0 && size_t(m_Driver) < m_DeviceNames.size() ? m_DeviceNames[size_t(m_Driver)].c_str()
                                                                                 : nullptr;
        m_Device = alcOpenDevice(name);
        if (!m_Device) {
            m_LastError = "no sound device";
            return false;
        }
        const ALCint attrs[] = {ALC_FREQUENCY, rate, 0};
        m_Context = alcCreateContext(m_Device, attrs);
    }
    if (!m_Context || !alcMakeContextCurrent(m_Context)) {
        // Undone in reverse order, with both pointers cleared, so that the destructor does not
        // release them again and Init can be tried anew.
        if (m_Context)
            alcDestroyContext(m_Context);
        m_Context = nullptr;
        alcCloseDevice(m_Device);
        m_Device = nullptr;
        m_LastError = "no sound context";
        return false;
    }
    ALCint got = rate;
    // The device may run at another rate than the one asked for; GetOutputRate reports the real
    // one.
    alcGetIntegerv(m_Device, ALC_FREQUENCY, 1, &got);
    m_Rate = got > 0 ? got : rate;
    // Full volume up to the minimum distance, then falling as minimum over distance, and no
    // quieter beyond the maximum. With a minimum of 2, a positional sample 8 away plays at 2 / 8 =
    // 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    m_Channels.resize(size_t(std::max(0, softwareChannels)));
    for (AlChannel& c : m_Channels) {
        alGenSources(1, &c.source);
        // The number of sources is limited by the OpenAL implementation, so creating one can fail
        // part of the way through.
        if (alGetError() != AL_NO_ERROR) {
            m_LastError = "too few sources";
            return false;
        }
    }
    return true;
}

AlChannel* COpenALAudio::Channel(int32_t channel)
{
    return channel >= 0 && size_t(channel) < m_Channels.size() ? &m_Channels[size_t(channel)] : nullptr;
}

const AlChannel* COpenALAudio::Channel(int32_t channel) const
{
    return channel >= 0 && size_t(channel) < m_Channels.size() ? &m_Channels[size_t(channel)] : nullptr;
}

int32_t COpenALAudio::LoadSample(const uint8_t* data, size_t size, uint32_t mode)
{
    if (!m_Context) {
        m_LastError = "not initialised";
        return -1;
    }
    std::vector<int16_t> pcm;
    int32_t rate = 0;
    int32_t channels = 0;
    // Without AUDIO_2D a sample is placed in space.
    const bool positional = !(mode & AUDIO_2D);
    // Only one-channel buffers are placed in space.
    if (!CAudioDecoder::DecodeAll(data, size, positional, pcm, rate, channels, m_LastError))
        return -1;
    // The upload below knows only mono and stereo, so sound with more channels is decoded a second
    // time with the flag that positional samples use.
    if (channels > 2 && !CAudioDecoder::DecodeAll(data, size, true, pcm, rate, channels, m_LastError))
        return -1;
    AlSample s;
    alGenBuffers(1, &s.buffer);
    alBufferData(s.buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(pcm.size() * sizeof(int16_t)), rate);
    // The buffer is given back on failure, because no handle would exist to free it by.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &s.buffer);
        m_LastError = "sample refused by OpenAL";
        return -1;
    }
    // The decoded values are interleaved, so 88200 of them in stereo are 44100 frames.
    s.frames = int32_t(pcm.size() / size_t(channels));
    s.loop = (mode & AUDIO_LOOP) != 0;
    s.positional = positional;
    const int32_t id = m_NextHandle++;
    m_Samples[id] = s;
    return id;
}

bool COpenALAudio::SetSampleMinMaxDistance(int32_t sample, float minDistance, float maxDistance)
{
    auto it = m_Samples.find(sample);
    if (it == m_Samples.end())
        return false;
    // Keeps 1 <= minimum <= maximum: a pair of 0 and 0.5 becomes 1 and 1. A channel already
    // playing the sample keeps its old distances until the next PlaySample.
    it->second.minDistance = std::max(minDistance, kSmallestMinDistance);
    it->second.maxDistance = std::max(maxDistance, it->second.minDistance);
    return true;
}

int32_t COpenALAudio::GetSampleLength(int32_t sample) const
{
    auto it = m_Samples.find(sample);
    return it == m_Samples.end() ? 0 : it->second.frames;
}

void COpenALAudio::FreeSample(int32_t sample)
{
    auto it = m_Samples.find(sample);
    if (it == m_Samples.end())
        return;
    // Every channel using the buffer is stopped first, since OpenAL does not delete a buffer in
    // use.
    for (AlChannel& c : m_Channels)
        if (c.sample == sample)
            StopChannel(int32_t(&c - m_Channels.data()));
    alDeleteBuffers(1, &it->second.buffer);
    m_Samples.erase(it);
}

int32_t COpenALAudio::AddStream(std::unique_ptr<CAudioDecoder> decoder, uint32_t mode)
{
    if (!decoder)
        return -1;
    // Checked before a handle is taken or buffers are made, so a refusal leaves nothing behind.
    if (decoder->GetChannels() > 2) {
        m_LastError = "streams have one or two channels";
        return -1;
    }
    const int32_t id = m_NextHandle++;
    AlStream& s = m_Streams[id];
    s.decoder = std::move(decoder);
    s.loop = (mode & AUDIO_LOOP) != 0;
    alGenBuffers(kStreamBuffers, s.buffers);
    return id;
}

int32_t COpenALAudio::OpenStream(const std::string& path, int64_t offset, int64_t size, uint32_t mode)
{
    if (!m_Context) {
        m_LastError = "not initialised";
        return -1;
    }
    return AddStream(CAudioDecoder::FromFile(path, offset, size, m_LastError), mode);
}

int32_t COpenALAudio::OpenMemoryStream(std::vector<uint8_t> data, uint32_t mode)
{
    if (!m_Context) {
        m_LastError = "not initialised";
        return -1;
    }
    return AddStream(CAudioDecoder::FromMemory(std::move(data), m_LastError), mode);
}

int32_t COpenALAudio::GetStreamLengthMs(int32_t stream) const
{
    auto it = m_Streams.find(stream);
    if (it == m_Streams.end())
        return 0;
    const CAudioDecoder& d = *it->second.decoder;
    return int32_t(d.GetFrames() * 1000 / d.GetRate());
}

int32_t COpenALAudio::GetStreamTimeMs(int32_t stream) const
{
    auto it = m_Streams.find(stream);
    if (it == m_Streams.end())
        return 0;
    const AlStream& s = it->second;
    // With nothing queued, the decoder's position is the time. While playing it would be too late
    // by up to the whole queue, because it has read ahead of what is heard.
    int64_t frame = s.decoder->Tell();
    if (!s.queued.empty()) {
        ALint offset = 0;
        if (const AlChannel* c = Channel(s.channel))
            alGetSourcei(c->source, AL_SAMPLE_OFFSET, &offset);
        // The source counts its offset from the head of the queue, which matches the front part
        // until RefillStream removes it. The bound keeps an offset that has run into later buffers
        // within the front part.
        frame = s.queued.front().firstFrame + std::min<int64_t>(offset, s.queued.front().frames);
    }
    return int32_t(frame * 1000 / s.decoder->GetRate());
}

bool COpenALAudio::SetStreamTimeMs(int32_t stream, int32_t ms)
{
    auto it = m_Streams.find(stream);
    if (it == m_Streams.end())
        return false;
    AlStream& s = it->second;
    // Milliseconds become frames: 1500 ms at 44100 Hz is frame 66150. The clamp allows the end
    // itself, from which a stream without a loop has nothing left to play.
    const int64_t frame = std::clamp<int64_t>(int64_t(ms) * s.decoder->GetRate() / 1000, 0, s.decoder->GetFrames());
    return s.decoder->Seek(frame);
}

void COpenALAudio::DetachStream(AlStream& stream)
{
    if (AlChannel* c = Channel(stream.channel)) {
        alSourceStop(c->source);
        // Releases all queued buffers at once, which OpenAL allows only on a stopped source. After
        // this they may be refilled or deleted.
        alSourcei(c->source, AL_BUFFER, 0);
        c->stream = -1;
        c->active = false;
    }
    stream.channel = -1;
    stream.queued.clear();
}

void COpenALAudio::CloseStream(int32_t stream)
{
    auto it = m_Streams.find(stream);
    if (it == m_Streams.end())
        return;
    // Must come before the deletion, since buffers still queued on a source cannot be deleted.
    DetachStream(it->second);
    alDeleteBuffers(kStreamBuffers, it->second.buffers);
    m_Streams.erase(it);
}

// Decodes up to 8192 frames, uploads them and queues them on the stream's source. The stream must
// be attached to a channel. False means that no frame was read, and then the buffer is untouched
// and still belongs to idle.
bool COpenALAudio::FillBuffer(AlStream& stream, ALuint buffer)
{
    CAudioDecoder& d = *stream.decoder;
    const int32_t channels = d.GetChannels();
    std::vector<int16_t> pcm(size_t(kStreamChunkFrames * channels));
    int64_t first = d.Tell();
    int64_t got = d.Read(pcm.data(), kStreamChunkFrames);
    // A loop of 10000 frames standing at 8192 reads 1808, goes back to 0 and reads 6384 more,
    // which fills the buffer. A loop shorter than the buffer goes round several times. The length
    // test keeps an empty stream from trying at all.
    if (got < kStreamChunkFrames && stream.loop && d.GetFrames() > 0) {
        // A looping stream goes on from its start inside the same buffer: no gap at the seam.
        while (got < kStreamChunkFrames) {
            d.Seek(0);
            const int64_t more = d.Read(pcm.data() + got * channels, kStreamChunkFrames - got);
            // A decoder that gives nothing even from the start would otherwise keep this loop
            // running forever.
            if (more <= 0)
                break;
            got += more;
        }
    }
    if (got <= 0)
        return false;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(got * channels * int64_t(sizeof(int16_t))), d.GetRate());
    alSourceQueueBuffers(m_Channels[size_t(stream.channel)].source, 1, &buffer);
    // A decoder standing at its very end reports the length as its position; for a loop that is
    // frame 0 again.
    if (stream.loop && d.GetFrames() > 0)
        first %= d.GetFrames();
    stream.queued.push_back({buffer, first, got});
    return true;
}

// Takes back what the source has finished, fills every idle buffer while the decoder delivers, and
// restarts a source that ran dry. PlayStream uses it for the first filling and Update for all
// later ones.
void COpenALAudio::RefillStream(AlStream& stream, AlChannel& channel)
{
    ALint processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !stream.queued.empty()) {
        ALuint buffer = 0;
        // OpenAL hands buffers back in the order they were queued, so the front of queued
        // describes this one.
        alSourceUnqueueBuffers(channel.source, 1, &buffer);
        stream.queued.pop_front();
        stream.idle.push_back(buffer);
    }
    while (!stream.ended && !stream.idle.empty()) {
        // The buffer leaves idle only after it was filled, so a failed try does not lose it.
        if (!FillBuffer(stream, stream.idle.back())) {
            stream.ended = true;
            break;
        }
        stream.idle.pop_back();
    }
    ALint state = 0;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    // A worker late enough to let the queue run dry restarts it; the gap is the lateness.
    if (state == AL_STOPPED && !stream.queued.empty() && !channel.paused)
        alSourcePlay(channel.source);
}

bool COpenALAudio::PlaySample(int32_t channel, int32_t sample, bool paused)
{
    AlChannel* c = Channel(channel);
    auto it = m_Samples.find(sample);
    if (!c || it == m_Samples.end())
        return false;
    // Clears the old sample or stream first; the volume survives, as StopChannel does not touch
    // it.
    StopChannel(channel);
    const AlSample& s = it->second;
    alSourcei(c->source, AL_BUFFER, ALint(s.buffer));
    alSourcei(c->source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    // A sample not placed in space sits on the listener itself, and the rolloff of 0 below keeps
    // distance from changing its volume.
    alSourcei(c->source, AL_SOURCE_RELATIVE, s.positional ? AL_FALSE : AL_TRUE);
    const ALfloat zero[3] = {0, 0, 0};
    // Removes the position left by the channel's previous sound. A positional sample therefore
    // starts at the origin until Set3DAttributes moves it; starting it paused leaves time for
    // that.
    alSourcefv(c->source, AL_POSITION, zero);
    alSourcef(c->source, AL_REFERENCE_DISTANCE, s.minDistance);
    alSourcef(c->source, AL_MAX_DISTANCE, s.maxDistance);
    alSourcef(c->source, AL_ROLLOFF_FACTOR, s.positional ? 1.0f : 0.0f);
    // The range 0 to 255 becomes a gain of 0 to 1, so 51 gives 0.2.
    alSourcef(c->source, AL_GAIN, float(c->volume) / 255.0f);
    c->sample = sample;
    c->active = true;
    c->paused = paused;
    // A sample started as paused is only prepared; SetPaused with false starts it later.
    if (!paused)
        alSourcePlay(c->source);
    return true;
}

bool COpenALAudio::PlayStream(int32_t channel, int32_t stream)
{
    AlChannel* c = Channel(channel);
    auto it = m_Streams.find(stream);
    if (!c || it == m_Streams.end())
        return false;
    // Two links may have to go: this frees the target channel, and DetachStream below takes the
    // stream off another channel it may still be playing on.
    StopChannel(channel);
    AlStream& s = it->second;
    DetachStream(s);
    s.channel = channel;
    s.ended = false;
    // Both links are gone, so no buffer is queued any more and all of them count as idle.
    s.idle.assign(s.buffers, s.buffers + kStreamBuffers);
    // Looping is done by FillBuffer. A looping source would repeat its queue and never report
    // buffers as processed, so none could be refilled.
    alSourcei(c->source, AL_LOOPING, AL_FALSE);
    alSourcei(c->source, AL_SOURCE_RELATIVE, AL_TRUE);
    const ALfloat zero[3] = {0, 0, 0};
    alSourcefv(c->source, AL_POSITION, zero);
    alSourcef(c->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(c->source, AL_GAIN, float(c->volume) / 255.0f);
    c->stream = stream;
    c->active = true;
    c->paused = false;
    // The buffers must be queued before the source starts. Decoding goes on from the decoder's
    // position, so a SetStreamTimeMs made beforehand sets the starting point.
    RefillStream(s, *c);
    // Needed besides the restart in RefillStream, which acts only on a stopped source; one that
    // has never played is in its initial state instead.
    alSourcePlay(c->source);
    return true;
}

bool COpenALAudio::StopChannel(int32_t channel)
{
    AlChannel* c = Channel(channel);
    if (!c)
        return false;
    // The stream has to forget this channel as well, or Update would go on filling buffers for it.
    if (c->stream >= 0) {
        auto it = m_Streams.find(c->stream);
        if (it != m_Streams.end())
            DetachStream(it->second);
    }
    alSourceStop(c->source);
    alSourcei(c->source, AL_BUFFER, 0);
    c->sample = -1;
    c->stream = -1;
    c->active = false;
    c->paused = false;
    return true;
}

bool COpenALAudio::IsPlaying(int32_t channel) const
{
    const AlChannel* c = Channel(channel);
    if (!c || !c->active)
        return false;
    if (c->paused)
        return true;
    ALint state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return true;
    // A source that stopped before the decoder's end has only run dry, and the next Update starts
    // it again, so the stream still counts as playing.
    if (c->stream >= 0) {
        auto it = m_Streams.find(c->stream);
        return it != m_Streams.end() && !it->second.ended;
    }
    return false;
}

bool COpenALAudio::SetPaused(int32_t channel, bool paused)
{
    AlChannel* c = Channel(channel);
    if (!c || !c->active)
        return false;
    // The source is told only when the state changes, because alSourcePlay on a playing source
    // would start it again from the beginning.
    if (paused && !c->paused)
        alSourcePause(c->source);
    else if (!paused && c->paused)
        alSourcePlay(c->source);
    // RefillStream reads this flag and does not start a paused channel.
    c->paused = paused;
    return true;
}

bool COpenALAudio::SetVolume(int32_t channel, int32_t volume)
{
    AlChannel* c = Channel(channel);
    if (!c)
        return false;
    c->volume = std::clamp(volume, 0, 255);
    alSourcef(c->source, AL_GAIN, float(c->volume) / 255.0f);
    return true;
}

int32_t COpenALAudio::GetVolume(int32_t channel) const
{
    const AlChannel* c = Channel(channel);
    return c ? c->volume : 0;
}

bool COpenALAudio::Set3DAttributes(int32_t channel, const AudioVector& position, const AudioVector* velocity)
{
    AlChannel* c = Channel(channel);
    if (!c)
        return false;
    ALfloat p[3];
    ToAl(position, p);
    alSourcefv(c->source, AL_POSITION, p);
    // Without a velocity the source keeps the one it had.
    if (velocity) {
        ToAl(*velocity, p);
        alSourcefv(c->source, AL_VELOCITY, p);
    }
    return true;
}

void COpenALAudio::SetListener(const AudioVector& position, const AudioVector& forward, const AudioVector& up)
{
    if (!m_Context)
        return;
    ALfloat p[3];
    ToAl(position, p);
    alListenerfv(AL_POSITION, p);
    ALfloat orientation[6];
    // OpenAL takes the orientation as six numbers, the forward vector followed by the up vector.
    ToAl(forward, orientation);
    ToAl(up, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
}

// The elapsed time is not needed, as the sources show how far they have played. Streams without a
// channel are passed over.
void COpenALAudio::Update(int32_t elapsedMs)
{
    (void)elapsedMs;
    for (auto& [id, s] : m_Streams)
        if (AlChannel* c = Channel(s.channel))
            RefillStream(s, *c);
}

bool COpenALAudio::RenderSamples(float* stereo, int32_t frames)
{
    // Works only on a loopback device after Init. The caller's array must hold two floats per
    // frame, so 512 frames need 1024.
    if (!m_Loopback || !m_Render || !m_Device)
        return false;
    m_Render(m_Device, stereo, frames);
    return true;
}

}  // namespace

std::unique_ptr<IAudioOutput> CreateOpenALAudio(bool loopback) { return std::make_unique<COpenALAudio>(loopback); }

// Asked of the library itself, with no device, so it can be called before any back end exists.
bool IsAudioLoopbackAvailable() { return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE; }
