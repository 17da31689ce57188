// The sound manager's play operations, the control of playing sounds and the channel rules.
#include <cmath>
#include <cstdio>

#include "core/Clock.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "sound/SoundManager.h"

namespace {

constexpr int32_t kLoopSample = 2;
constexpr float kWorldPerSoundUnit = 128.0f;
constexpr int32_t kSpeechVolumeOffset = 1000;

// Drops the height, as SetListener does for the listener, so distances are measured on the ground
// plane. World (1280, 50, -256) becomes (10, 0, -2).
Vector3 SoundUnits(const Vector3& world) { return Vector3(world.x / kWorldPerSoundUnit, 0.0f, world.z / kWorldPerSoundUnit); }

float SoundDistance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Null for an empty entry and for a number outside the table, -1 included, so callers need only
// one test. The pointer stays valid only until the channel is released.
CSoundChannel* CSoundManager::GetChannelObject(int32_t channel) const
{
    return channel >= 0 && size_t(channel) < m_Channels.size() ? m_Channels[size_t(channel)].get() : nullptr;
}

// Call with m_Lock held. Ids come from a running counter, not from the channel, so once a sound
// has lost its channel its old id finds nothing instead of its successor.
CSoundChannel* CSoundManager::FindSound(int32_t id) const
{
    for (const auto& c : m_Channels)
        if (c && c->GetSoundId() == id)
            return c.get();
    return nullptr;
}

// Leaves the channel empty at once, which lets FindChannel hand it straight to a new sound. Must
// not be reached from the Update of the sound on that channel, because the object is destroyed
// here; that case goes through QueueChannelRelease.
void CSoundManager::ReleaseChannel(int32_t channel)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CSoundChannel* c = GetChannelObject(channel);
    if (!c)
        return;
    // An existing channel object implies an interface, as SetOutput and Shutdown empty the table
    // before they drop it.
    m_Interface->StopChannel(channel);
    // Read before the reset below, after which c points to a destroyed object.
    if (c->GetPriority() == PRIO_HIGHEST)
        Logger().Info("Sorry es wird gereade PrioHighest delteted\n");
    m_Channels[size_t(channel)].reset();
}

// Only notes the number; the sound keeps its channel and can still be found by id until WorkerPass
// empties the queue.
void CSoundManager::QueueChannelRelease(int32_t channel)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ReleaseQueue.push_back(channel);
    if (CSoundChannel* c = GetChannelObject(channel); c && c->GetPriority() == PRIO_HIGHEST)
        Logger().Info("Sorry PRIO_HIGHEST wurde gel\xF6scht\n");
}

// Picks a channel in stages: exclusive rules, instance limit, first empty channel, a lower
// priority to displace, and last a farther sound of the same priority. A returned channel is
// empty, and the caller must fill it under the same lock or another thread could take it. Sounds
// may have been released even when the result is -1.
int32_t CSoundManager::FindChannel(int32_t flags, float distance, int32_t sampleId, const Vector3* position)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    int32_t first = 0;
    int32_t end = m_SoftwareChannels;
    // One range is searched, not both. With 32 software and 16 hardware channels it is 0..31 or
    // 32..47; a hardware request falls back to software when hardware is off.
    if ((flags & SOUND_HARDWARE) && m_IsHardwareOn) {
        first = m_SoftwareChannels;
        end = m_SoftwareChannels + m_HardwareChannels;
    }
    // Init sizes the table only when it is empty, so the counts may differ from its size after a
    // repeated Init; this keeps the indexes inside.
    end = std::min(end, int32_t(m_Channels.size()));
    // Flags 0x236 give priority 6, limit 3 and mode 0x200, replace the farthest.
    const int32_t priority = flags & SOUND_PRIORITY_MASK;
    const int32_t limit = (flags >> 4) & 0xF;
    const int32_t mode = flags & 0xFF00;

    // Priority 8 gives way to any 8 or 9 already in the range, while 9 throws out the 8s and then
    // goes on through the normal search. Neither looks at the other range.
    if (priority == SOUND_PRIO_EXCLUSIVE) {
        for (int32_t i = first; i < end; ++i) {
            const CSoundChannel* c = GetChannelObject(i);
            if (c && c->GetPriority() >= SOUND_PRIO_EXCLUSIVE && c->GetPriority() <= SOUND_PRIO_EXCLUSIVE_OVERRIDE)
                return -1;
        }
    } else if (priority == SOUND_PRIO_EXCLUSIVE_OVERRIDE) {
        for (int32_t i = first; i < end; ++i) {
            const CSoundChannel* c = GetChannelObject(i);
            if (c && c->GetPriority() == SOUND_PRIO_EXCLUSIVE)
                ReleaseChannel(i);
        }
    }

    // A limit of 0 means none. Instances are counted by sample id within the searched range.
    if (limit > 0) {
        int32_t count = 0;
        int32_t farthest = -1;
        // Starts at the new sound's distance, so only an instance farther away than the new one
        // qualifies. With the limit 2, a new sound at 10 and instances at 5 and 30, the one at 30
        // is chosen; with instances at 5 and 8 there is none and the request is refused.
        float best = distance;
        for (int32_t i = first; i < end; ++i) {
            const CSoundChannel* c = GetChannelObject(i);
            if (!c || c->GetSampleId() != sampleId)
                continue;
            ++count;
            if (c->GetDistance() > best) {
                best = c->GetDistance();
                farthest = i;
            }
        }
        if (count >= limit) {
            // 2D sounds pass no position, so the move flag has no effect for them and the replace
            // flag is looked at next.
            if ((mode & SOUND_MOVE_FARTHEST) && position) {
                if (farthest >= 0) {
                    SoundChannelMessage move{SCM_MOVE, 4,
                                             {FloatBits(position->x), FloatBits(position->y), FloatBits(position->z),
                                              FloatBits(distance)}};
                    m_Channels[size_t(farthest)]->OnMessage(move);
                }
                // -1 also after a successful move: the old instance carries on at the new place
                // and the caller must not start another.
                return -1;
            }
            if ((mode & SOUND_REPLACE_FARTHEST) && farthest >= 0) {
                ReleaseChannel(farthest);
                return farthest;
            }
            return -1;
        }
    }

    // Only a strictly lower priority can be displaced, and the first of several equally low ones
    // is taken. For priority 4 against 3, 1, 1 that is the second channel. The release waits until
    // the loop is over, since an empty channel further on is still preferred.
    int32_t lowest = priority;
    int32_t stolen = -1;
    for (int32_t i = first; i < end; ++i) {
        const CSoundChannel* c = GetChannelObject(i);
        if (!c)
            return i;
        if (c->GetPriority() < lowest) {
            lowest = c->GetPriority();
            stolen = i;
        }
    }
    if (stolen >= 0) {
        ReleaseChannel(stolen);
        return stolen;
    }

    int32_t farthest = -1;
    float best = distance;
    for (int32_t i = first; i < end; ++i) {
        const CSoundChannel* c = GetChannelObject(i);
        // No null test is needed: the loop above would have returned an empty channel. 2D sounds
        // ask with distance 0 and are created with 0, so they do not push each other out at equal
        // priority.
        if (c->GetPriority() == priority && c->GetDistance() > best) {
            best = c->GetDistance();
            farthest = i;
        }
    }
    if (farthest >= 0) {
        ReleaseChannel(farthest);
        return farthest;
    }
    m_LastError = "no free channel found";
    return -1;
}

// Returns the sample id for a file, loading it on first use. Needs m_Lock and an interface, which
// callers ensure through NotInitialised. Failures are not cached, so a file that appears later is
// picked up on the next request.
int32_t CSoundManager::LoadSoundFile(const std::string& file, bool positional, bool loop)
{
    auto cached = m_SampleCache.find(file);
    if (cached != m_SampleCache.end())
        return cached->second;
    CEngineFile f;
    std::vector<uint8_t> data;
    if (!f.Open(file) || !f.ReadAll(data)) {
        char text[320];
        // Longer names are cut to fit the buffer; the set of missing files keeps the full name.
        snprintf(text, sizeof text, "Sound %s konnte nicht ge\xF6" "ffnet werden", file.c_str());
        m_LastError = text;
        // Outside data naming a missing file: one line, then it is skipped quietly.
        if (m_MissingFiles.insert(file).second)
            Logger().Warning("%s\n", text);
        return -1;
    }
    const int32_t flags = loop ? kLoopSample : 0;
    const int32_t id = positional
                           ? m_Interface->LoadSample3D(data.data(), data.size(), flags, m_MinDistance, m_MaxDistance)
                           : m_Interface->LoadSample(data.data(), data.size(), flags);
    if (id < 0) {
        m_LastError = "error loading sample";
        // Shares the set with the open failure above, so a file is logged once whichever way it
        // fails first.
        if (m_MissingFiles.insert(file).second)
            Logger().Warning("Sound %s: %s\n", file.c_str(), m_Interface->GetLastError().c_str());
        return -1;
    }
    // The ids belong to the current interface, which is why SetOutput and Shutdown clear the cache
    // along with it.
    m_SampleCache[file] = id;
    return id;
}

// Resolves the sound through the database to a file and a factor, then takes the same path as a
// file sound. The 2D callers ignore the factor.
int32_t CSoundManager::LoadSoundByGUID(int32_t soundGuid, bool positional, bool loop, float& factor)
{
    std::string file;
    if (!m_Database.GetSoundFile(soundGuid, file, factor)) {
        char text[96];
        snprintf(text, sizeof text, "Soundguid %d not in db found", soundGuid);
        m_LastError = text;
        return -1;
    }
    return LoadSoundFile(file, positional, loop);
}

int32_t CSoundManager::Start3D(int32_t sampleId, int32_t flags, const Vector3& world, float factor, int32_t group)
{
    // Accepts the -1 of a failed load, so the play operations can pass the load result straight
    // in.
    if (sampleId < 0)
        return -1;
    const Vector3 position = SoundUnits(world);
    const float distance = SoundDistance(m_ListenerPos, position);
    // Tested before FindChannel, so a sound out of earshot cannot push out an audible one. With
    // the default limit of 1000 that is beyond 128000 world units.
    if (distance > m_MaxDistance)
        return -1;
    const int32_t channel = FindChannel(flags | SOUND_HARDWARE, distance, sampleId, &position);
    if (channel < 0)
        return -1;
    // The factor is handed over in thousandths, 0.5 as 500. The new sound uses up an id that is
    // not returned.
    m_Channels[size_t(channel)] = std::make_unique<CSoundChannel3D>(m_NextSoundId++, flags, distance, sampleId, channel,
                                                                     group, this, position, int32_t(factor * 1000.0f));
    // Means started; it is not an id for StopSound or the other control operations.
    return 1;
}

int32_t CSoundManager::Start2D(int32_t sampleId, int32_t flags, int32_t group)
{
    if (sampleId < 0)
        return -1;
    // Distance 0 ranks a 2D sound as nearest, so it can displace any farther sound of its own
    // priority in the range.
    const int32_t channel = FindChannel(flags, 0.0f, sampleId, nullptr);
    if (channel < 0)
        return -1;
    const int32_t id = m_NextSoundId++;
    m_Channels[size_t(channel)] = std::make_unique<CSoundChannel>(id, flags, 0.0f, sampleId, channel, group, this);
    // Sent once the object is in the table, where lookups by channel or id already find it.
    m_Channels[size_t(channel)]->OnMessage(SoundChannelMessage{SCM_START, 0, {}});
    return id;
}

int32_t CSoundManager::PlayActionSound3D(int32_t actionId, int32_t flags, const Vector3& world, int32_t objectGuid,
                                         int32_t variant, int32_t group)
{
    // Held until the sound is in the table. The helpers lock again, which works because the mutex
    // is re-entrant.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    const int32_t soundGuid = m_Database.GetSoundGUID(objectGuid, actionId, variant);
    if (soundGuid == -1)
        return -1;
    float factor = 1.0f;
    return Start3D(LoadSoundByGUID(soundGuid, true, false, factor), flags, world, factor, group);
}

int32_t CSoundManager::PlayActionSound(int32_t actionId, int32_t flags, int32_t objectGuid, int32_t variant,
                                       int32_t group)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    const int32_t soundGuid = m_Database.GetSoundGUID(objectGuid, actionId, variant);
    if (soundGuid == -1)
        return -1;
    float factor = 1.0f;
    // Reduces the id to 1, so action sounds are fire and forget like the 3D ones. PlayEventSound
    // and PlaySoundGUID return the real id.
    return Start2D(LoadSoundByGUID(soundGuid, false, false, factor), flags, group) < 0 ? -1 : 1;
}

int32_t CSoundManager::PlayEventSound3D(const std::string& name, int32_t flags, const Vector3& world, int32_t group)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    const int32_t soundGuid = GetEventSoundGUID(name);
    if (soundGuid == -1)
        return -1;
    float factor = 1.0f;
    return Start3D(LoadSoundByGUID(soundGuid, true, false, factor), flags, world, factor, group);
}

int32_t CSoundManager::PlayEventSound(const std::string& name, int32_t flags, int32_t group, bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    const int32_t soundGuid = GetEventSoundGUID(name);
    if (soundGuid == -1)
        return -1;
    // Passes the id on, so a looping event sound can be stopped later.
    return PlaySoundGUID(soundGuid, flags, group, loop);
}

int32_t CSoundManager::PlaySoundGUID(int32_t soundGuid, int32_t flags, int32_t group, bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    float factor = 1.0f;
    return Start2D(LoadSoundByGUID(soundGuid, false, loop, factor), flags, group);
}

int32_t CSoundManager::PlayFileSound3D(const std::string& file, int32_t flags, const Vector3& world, int32_t group)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    // A file has no database entry to give a factor, so 1.0 is used, which Start3D hands on as
    // 1000.
    return Start3D(LoadSoundFile(file, true, false), flags, world, 1.0f, group);
}

int32_t CSoundManager::PlayFileSound(const std::string& file, int32_t flags, int32_t group, bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    return Start2D(LoadSoundFile(file, false, loop), flags, group);
}

int32_t CSoundManager::PlayMusicStream(const std::string& file, int32_t flags, int32_t startMs, bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    const int32_t channel = FindChannel(flags, 0.0f, 0, nullptr);
    if (channel < 0) {
        m_LastError = "no free channel found";
        return -1;
    }
    const int32_t stream = m_Interface->OpenStream(file, loop);
    if (stream < 0) {
        m_LastError = m_Interface->GetLastError();
        return -1;
    }
    const int32_t id = m_NextSoundId++;
    m_Channels[size_t(channel)] =
        std::make_unique<CMusicChannel>(id, flags, 0.0f, stream, channel, SOUND_GROUP_MUSIC, this);
    // The start time is set on the stream before it plays, so nothing is heard from the beginning
    // first. The volume is set on the channel and therefore follows PlaySound, which puts the
    // stream there.
    m_Interface->SetStreamTime(stream, startMs);
    m_Interface->PlaySound(stream, channel);
    m_Interface->SetVolume(channel, m_Volumes[SOUND_GROUP_MUSIC]);
    return id;
}

int32_t CSoundManager::PlaySpeechStream(const std::string& file, int32_t flags, int32_t* lengthMs, int32_t group)
{
    // Set before the first possible return, so -1 stays in place on every failure. The pointer may
    // be null.
    if (lengthMs)
        *lengthMs = -1;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return -1;
    CStopwatch watch;
    watch.Start();
    // Opened before the channel search because the stream number serves as the sample id there. A
    // file that does not open therefore costs no playing sound its channel.
    const int32_t stream = m_Interface->OpenStream(file, false);
    if (stream < 0) {
        m_LastError = m_Interface->GetLastError();
        return -1;
    }
    const int32_t channel = FindChannel(flags, 0.0f, stream, nullptr);
    if (channel < 0) {
        m_LastError = "no free channel found";
        // No channel object knows the stream yet, so it has to be closed here or it would stay
        // open.
        m_Interface->CloseSound(stream);
        return -1;
    }
    if (lengthMs)
        *lengthMs = m_Interface->GetLength(stream);
    const int32_t id = m_NextSoundId++;
    m_Channels[size_t(channel)] = std::make_unique<CMusicChannel>(id, flags, 0.0f, stream, channel, group, this);
    m_Channels[size_t(channel)]->OnMessage(SoundChannelMessage{SCM_START, 0, {}});
    m_Channels[size_t(channel)]->OnMessage(SoundChannelMessage{SCM_VOLUME_OFFSET, 1, {kSpeechVolumeOffset}});
    watch.Stop();
    Logger().Info("Stream starten hat %f ms gedauert.\n", watch.GetLastMs());
    return id;
}

// -2 is reserved for an unknown id, and the callers test for exactly that value, so no message
// handler may return it. Call with m_Lock held, as the object could otherwise be released between
// the search and the message.
int32_t CSoundManager::SendToSound(int32_t id, const SoundChannelMessage& message, const char* missing)
{
    CSoundChannel* c = FindSound(id);
    if (!c) {
        m_LastError = missing;
        return -2;
    }
    return c->OnMessage(message);
}

bool CSoundManager::StopSound(int32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CSoundChannel* c = FindSound(id);
    if (!c) {
        m_LastError = "id not found in channellist";
        return false;
    }
    // Released at once and not queued, so the id is unknown as soon as this returns. A sound must
    // not stop itself this way from its own Update.
    ReleaseChannel(c->GetChannel());
    return true;
}

bool CSoundManager::IsSoundPlaying(int32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CSoundChannel* c = FindSound(id);
    if (!c) {
        m_LastError = "id not found in channellist";
        return false;
    }
    // Asks the output, not the table: a sound can still have its object here while its channel has
    // already gone quiet.
    return m_Interface->IsPlaying(c->GetChannel());
}

int32_t CSoundManager::GetSoundLength(int32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CSoundChannel* c = FindSound(id);
    if (!c) {
        m_LastError = "id not found in channellist";
        return 0;
    }
    // For music and speech the sample id is the stream number, so one call covers samples and
    // streams.
    return m_Interface->GetLength(c->GetSampleId());
}

bool CSoundManager::FadeIn(int32_t id, int32_t ms, int32_t group)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The group only supplies the target volume: the default music group gives 349, a negative
    // group 0 and any group above 2 gives 1998.
    const int32_t volume = GetVolume(group);
    return SendToSound(id, SoundChannelMessage{SCM_FADE_IN, 2, {ms, volume}}, "SoundId not found in channellist") != -2;
}

bool CSoundManager::FadeOut(int32_t id, int32_t ms, bool stop)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return SendToSound(id, SoundChannelMessage{SCM_FADE_OUT, 2, {ms, stop ? 1 : 0}},
                       "SoundId not found in channellist") != -2;
}

int32_t CSoundManager::GetStreamTime(int32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const int32_t ms = SendToSound(id, SoundChannelMessage{SCM_STREAM_TIME, 0, {}}, "SoundId not found in channellist");
    // Maps the -2 of an unknown id and any other negative result to 0, so 0 does not prove that
    // the sound exists.
    return ms < 0 ? 0 : ms;
}

bool CSoundManager::SetSoundVolumeScale(int32_t id, int32_t scale)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return SendToSound(id, SoundChannelMessage{SCM_VOLUME_SCALE, 1, {scale}}, "id not found in channellist") != -2;
}

bool CSoundManager::PauseSound(int32_t id, bool paused)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CSoundChannel* c = FindSound(id);
    if (!c) {
        m_LastError = "SoundId not found in channellist";
        return false;
    }
    // Goes straight to the output channel without a message, so the channel object is not told
    // about the pause.
    m_Interface->SetPaused(c->GetChannel(), paused);
    return true;
}

int32_t CSoundManager::GetFileLength(const std::string& file)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Needs only an output, not a finished Init, and gives 0 without one.
    return m_Interface ? m_Interface->GetFileLength(file) : 0;
}

bool CSoundManager::StartAmbient(const std::string& name, const AmbientRect& rect)
{
    // Takes no m_Lock on purpose. The ambients' lock must come first; holding m_Lock here could
    // deadlock with the worker, which enters the ambients without it.
    return m_Ambients->StartAmbient(name, rect);
}

void CSoundManager::StopAmbients() { m_Ambients->StopAmbients(); }
