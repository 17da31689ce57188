/*
 * Carries the game's sound calls to the platform audio output. SetOutput creates the output and
 * Init then settles the channel counts and the hardware flag, so both come before loading. Loads
 * and stream opens turn a library handle into an id through Add, and later calls look that id up
 * with Find. An entry is added after a successful call on m_Output, which is why code that has
 * found one uses m_Output without a null test. Failures show in the return value, and many also
 * leave a text in m_LastError.
 */
#include "sound/PlatformSoundInterface.h"

#include "core/EngineFile.h"
#include "core/Logger.h"

namespace {
// The output rate assumed when the device reports none.
constexpr int32_t kFallbackRate = 44000;
constexpr int32_t kMinHardwareChannels = 4;

AudioVector ToAudio(const Vector3& v) { return AudioVector{v.x, v.y, v.z}; }
}  // namespace

CPlatformSoundInterface::~CPlatformSoundInterface()
{
    if (!m_OutputSet)
        return;
    // FreeSound erases the entry it is given, so the loop takes the first one again instead of
    // stepping an iterator that would become invalid.
    while (!m_Sounds.empty())
        FreeSound(m_Sounds.begin()->first);
}

// Maps 1000 to 127: 500 * 0.001 * 255 is 127.5 and the cast cuts the fraction. The halving is done
// on integers, so 1 already becomes 0.
int32_t CPlatformSoundInterface::ToLibraryVolume(int32_t volume)
{
    // Half the library's range is full volume: the mix keeps headroom for many channels.
    return int32_t(float(volume / 2) * 0.001f * 255.0f);
}

int32_t CPlatformSoundInterface::FromLibraryVolume(int32_t volume)
{
    // This direction spans the whole 0..255 without a halving, and the cast truncates: 127 gives
    // 498.
    return int32_t(float(volume) * (1.0f / 255.0f) * 1000.0f);
}

int32_t CPlatformSoundInterface::SampleLengthMs(int32_t frames, int32_t outputRate)
{
    // The product needs 64 bits, since frames * 1000 passes the 32-bit limit above 2147483 frames,
    // under a minute at 44100. 22050 frames at 44100 give 500 ms; a rate of 0 or less uses the
    // fallback, which avoids dividing by zero.
    return int32_t(int64_t(frames) * 1000 / (outputRate > 0 ? outputRate : kFallbackRate));
}

// Null for an unknown id. The pointer leads into the map and stays valid while other sounds come
// and go, but not past the erase of its own entry.
const CPlatformSoundInterface::Entry* CPlatformSoundInterface::Find(int32_t id)
{
    auto it = m_Sounds.find(id);
    return it == m_Sounds.end() ? nullptr : &it->second;
}

int32_t CPlatformSoundInterface::Add(Kind kind, int32_t handle)
{
    // Ids only count up, so an id kept after FreeSound finds nothing instead of a newer sound.
    const int32_t id = m_NextId++;
    m_Sounds[id] = Entry{kind, handle};
    return id;
}

void CPlatformSoundInterface::SetPaused(int32_t channel, bool paused)
{
    if (m_Output)
        m_Output->SetPaused(channel, paused);
}

void CPlatformSoundInterface::GetChannelCounts(int32_t& software, int32_t& hardware) const
{
    software = m_SoftwareChannels;
    hardware = m_HardwareChannels;
}

int32_t CPlatformSoundInterface::OpenStream(const std::string& file, bool loop)
{
    if (!m_Output)
        return -1;
    std::string container;
    int32_t offset = 0;
    int32_t size = 0;
    if (!LocateFile(file, container, offset, size)) {
        m_LastError = "File" + file + " doest not exist";
        return -1;
    }
    // Archive entries may be stored compressed: the stream decodes the unpacked bytes.
    CEngineFile f;
    std::vector<uint8_t> data;
    if (!f.Open(file) || !f.ReadAll(data)) {
        m_LastError = "File" + file + " doest not exist";
        return -1;
    }
    // The whole file is in memory by now, and the move gives the buffer away, so data must not be
    // used below.
    const int32_t handle = m_Output->OpenMemoryStream(std::move(data), AUDIO_2D | (loop ? AUDIO_LOOP : 0));
    if (handle < 0) {
        m_LastError = m_Output->GetLastError();
        return -1;
    }
    return Add(KIND_FILE_STREAM, handle);
}

int32_t CPlatformSoundInterface::OpenMemoryStream(std::vector<uint8_t> buffer, bool loop)
{
    if (!m_Output)
        return -1;
    const int32_t handle = m_Output->OpenMemoryStream(std::move(buffer), AUDIO_2D | (loop ? AUDIO_LOOP : 0));
    if (handle < 0) {
        m_LastError = m_Output->GetLastError();
        return -1;
    }
    return Add(KIND_MEMORY_STREAM, handle);
}

bool CPlatformSoundInterface::StopChannel(int32_t channel)
{
    if (m_Output)
        m_Output->StopChannel(channel);
    return true;
}

// Opens the file as a temporary stream, measures it and frees it again. A successful call
// therefore reads the complete file and uses up an id; a failed open gives 0.
int32_t CPlatformSoundInterface::GetFileLength(const std::string& file)
{
    const int32_t id = OpenStream(file, false);
    if (id < 0)
        return 0;
    const int32_t length = GetLength(id);
    FreeSound(id);
    return length;
}

int32_t CPlatformSoundInterface::GetLength(int32_t id)
{
    const Entry* e = Find(id);
    if (!e) {
        m_LastError = "ID not found";
        return 0;
    }
    if (e->kind == KIND_SAMPLE)
        return SampleLengthMs(m_Output->GetSampleLength(e->handle), m_Output->GetOutputRate());
    return m_Output->GetStreamLengthMs(e->handle);
}

void CPlatformSoundInterface::PauseChannel(int32_t channel, bool paused) { SetPaused(channel, paused); }

bool CPlatformSoundInterface::PlaySound3D(int32_t channel, int32_t id, const Vector3& position, const Vector3* velocity)
{
    const Entry* e = Find(id);
    if (!e || e->kind != KIND_SAMPLE) {
        m_LastError = "ID not found";
        return false;
    }
    // PlaySound passes false here. After this call CSoundChannel3D still sets the volume and then
    // calls PauseChannel with false.
    m_Output->PlaySample(channel, e->handle, true);
    AudioVector v;
    if (velocity)
        v = ToAudio(*velocity);
    m_Output->Set3DAttributes(channel, ToAudio(position), velocity ? &v : nullptr);
    return true;
}

void CPlatformSoundInterface::Update(int32_t elapsedMs)
{
    if (!m_Output)
        return;
    // SetListener only stores its vectors; they reach the library here, so a moved listener counts
    // from the next Update on.
    m_Output->SetListener(ToAudio(m_ListenerPosition), ToAudio(m_ListenerForward), ToAudio(m_ListenerUp));
    m_Output->Update(elapsedMs);
}

int32_t CPlatformSoundInterface::LoadSampleMode(const uint8_t* data, size_t length, uint32_t mode)
{
    if (!m_Output)
        return -1;
    const int32_t handle = m_Output->LoadSample(data, length, mode);
    if (handle < 0) {
        m_LastError = m_Output->GetLastError();
        return -1;
    }
    return Add(KIND_SAMPLE, handle);
}

int32_t CPlatformSoundInterface::LoadSample(const uint8_t* data, size_t length, int32_t flags)
{
    return LoadSampleMode(data, length, AUDIO_2D | ((flags & 2) ? AUDIO_LOOP : 0));
}

int32_t CPlatformSoundInterface::LoadSample3D(const uint8_t* data, size_t length, int32_t flags, float minDistance,
                                              float maxDistance)
{
    // Init settles m_HardwareOn, so a sample loaded before it goes without the hardware flag.
    const int32_t id =
        LoadSampleMode(data, length, ((flags & 2) ? AUDIO_LOOP : 0) | (m_HardwareOn ? AUDIO_HW3D : 0));
    // Without this test a failed load would make operator[] add an entry under -1, and m_Output
    // may be null.
    if (id >= 0)
        m_Output->SetSampleMinMaxDistance(m_Sounds[id].handle, minDistance, maxDistance);
    return id;
}

bool CPlatformSoundInterface::FreeSound(int32_t id)
{
    const Entry* e = Find(id);
    if (!e) {
        m_LastError = "ID not found";
        return false;
    }
    if (e->kind == KIND_SAMPLE)
        m_Output->FreeSample(e->handle);
    else
        m_Output->CloseStream(e->handle);
    // Erased last, because e points into this entry and the library call needs its kind and
    // handle.
    m_Sounds.erase(id);
    return true;
}

bool CPlatformSoundInterface::SetListener(const Vector3& position, const Vector3* velocity, const Vector3& forward,
                                          const Vector3& up)
{
    (void)velocity;
    m_ListenerPosition = position;
    m_ListenerForward = forward;
    m_ListenerUp = up;
    return true;
}

bool CPlatformSoundInterface::IsPlaying(int32_t channel) const { return m_Output && m_Output->IsPlaying(channel); }

bool CPlatformSoundInterface::SetChannelPosition(int32_t channel, Vector3& position, const Vector3* velocity)
{
    // The caller's vector changes even without an output, and a second call with it scales again:
    // 2000 becomes 2, then 0.002. Pass a fresh position each time, as CSoundChannel3D does.
    position.y *= 0.001f;
    if (!m_Output)
        return false;
    AudioVector v;
    if (velocity)
        v = ToAudio(*velocity);
    return m_Output->Set3DAttributes(channel, ToAudio(position), velocity ? &v : nullptr);
}

int32_t CPlatformSoundInterface::GetVolume(int32_t channel) const
{
    return m_Output ? FromLibraryVolume(m_Output->GetVolume(channel)) : 0;
}

bool CPlatformSoundInterface::SetVolume(int32_t channel, int32_t volume)
{
    return m_Output && m_Output->SetVolume(channel, ToLibraryVolume(volume));
}

int32_t CPlatformSoundInterface::GetStreamTime(int32_t id)
{
    const Entry* e = Find(id);
    if (!e) {
        m_LastError = "ID not found";
        return 0;
    }
    return e->kind == KIND_SAMPLE ? 0 : m_Output->GetStreamTimeMs(e->handle);
}

bool CPlatformSoundInterface::SetStreamTime(int32_t id, int32_t ms)
{
    const Entry* e = Find(id);
    if (!e) {
        m_LastError = "ID not found";
        return false;
    }
    // A sample has no stream position to set, so the call does nothing and still returns true.
    return e->kind == KIND_SAMPLE || m_Output->SetStreamTimeMs(e->handle, ms);
}

bool CPlatformSoundInterface::SetOutput(int32_t type)
{
    // There is one kind of output; the type is kept in the settings only.
    (void)type;
    // A second call keeps the existing output, because the handles in m_Sounds belong to it.
    if (!m_Output)
        m_Output = CreateAudioOutput();
    m_OutputSet = m_Output != nullptr;
    return m_OutputSet;
}

// Takes id before channel, the reverse of PlaySound3D; both are int32_t, so the compiler lets a
// swap through. True means that the id was known, not that the library started the sound.
bool CPlatformSoundInterface::PlaySound(int32_t id, int32_t channel)
{
    const Entry* e = Find(id);
    if (!e)
        return false;
    if (e->kind == KIND_SAMPLE)
        m_Output->PlaySample(channel, e->handle, false);
    else
        m_Output->PlayStream(channel, e->handle);
    return true;
}

void CPlatformSoundInterface::CloseSound(int32_t id) { FreeSound(id); }

bool CPlatformSoundInterface::Init(int32_t rate, int32_t softwareChannels, int32_t flags, bool& hardware)
{
    (void)flags;
    m_HardwareOn = hardware;
    if (!m_Output || !m_Output->Init(rate, softwareChannels)) {
        m_LastError = m_Output ? m_Output->GetLastError() : std::string("No SoundInterface initialized");
        return false;
    }
    m_HardwareChannels = m_Output->GetNumHardwareChannels();
    m_SoftwareChannels = softwareChannels;
    // The caller's hardware flag is both wish and answer. If it comes in true but 3 channels are
    // found, the flags go to false and the count to 0, so GetChannelCounts and LoadSample3D agree
    // on software.
    if (m_HardwareChannels < kMinHardwareChannels || !m_HardwareOn) {
        Logger().Info("sorry, zu wenig hardwarechannels, wir schalten auf Software um\n");
        m_HardwareOn = false;
        hardware = false;
        m_HardwareChannels = 0;
    }
    return true;
}

bool CPlatformSoundInterface::SetDriver(int32_t number)
{
    if (!m_Output || !m_Output->SetDriver(number)) {
        m_LastError = "Unknown error";
        return false;
    }
    return true;
}

bool CPlatformSoundInterface::GetDrivers(std::vector<SoundDriverInfo>& list)
{
    list.clear();
    std::vector<AudioDriverInfo> drivers;
    if (!m_Output || !m_Output->GetDrivers(drivers))
        return false;
    for (const AudioDriverInfo& d : drivers)
        list.push_back(SoundDriverInfo{d.number, d.name, d.capabilities});
    return true;
}
