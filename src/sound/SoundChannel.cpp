/*
 * Turns the sound manager's messages and updates into output calls for three kinds of playing
 * sound: plain samples, placed samples and streams. A derived class handles its own messages first
 * and passes the rest to CSoundChannel, which answers -1 for types it does not know. Plain sounds
 * and streams start on SCM_START, a placed one in its constructor. A sound that has ended does not
 * remove itself: Update asks the manager to release its channel.
 */
#include "sound/SoundChannel.h"

#include "core/Logger.h"
#include "sound/SoundInterface.h"
#include "sound/SoundManager.h"

CSoundChannel::CSoundChannel(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel,
                             int32_t group, CSoundManager* manager)
    : m_SoundId(soundId), m_Flags(flags), m_SampleId(sampleId), m_Channel(channel), m_Distance(distance),
      m_Manager(manager), m_Interface(manager->GetInterface()), m_VolumeGroup(group)
{
}

// Integer steps, each truncated: offset -200 and scale 500 give 800 * 500 / 1000 = 400, and a
// group volume of 800 makes that 320.
int32_t CSoundChannel::Volume() const
{
    const int32_t v = (m_VolumeOffset + 1000) * m_VolumeScale / 1000;
    return v * m_Manager->GetVolume(m_VolumeGroup) / 1000;
}

int32_t CSoundChannel::OnMessage(const SoundChannelMessage& message)
{
    switch (message.type) {
    case SCM_START:
        m_Interface->PlaySound(m_SampleId, m_Channel);
        m_Interface->SetVolume(m_Channel, Volume());
        m_Interface->PauseChannel(m_Channel, false);
        return 0;
    case SCM_VOLUME_OFFSET:
        m_VolumeOffset = message.values[0];
        m_Interface->SetVolume(m_Channel, Volume());
        return 0;
    case SCM_VOLUME_SCALE:
        m_VolumeScale = message.values[0];
        m_Interface->SetVolume(m_Channel, Volume());
        return 0;
    default:
        // A 2D sound keeps its volume when its group's volume changes.
        return -1;
    }
}

void CSoundChannel::Update(int32_t elapsedMs)
{
    (void)elapsedMs;
    // A sound not yet started also counts as not playing, so SCM_START has to come before the
    // first Update.
    if (!m_Interface->IsPlaying(m_Channel))
        m_Manager->QueueChannelRelease(m_Channel);
}

CSoundChannel3D::CSoundChannel3D(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel,
                                 int32_t group, CSoundManager* manager, const Vector3& position, int32_t volumeFactor)
    : CSoundChannel(soundId, flags, distance, sampleId, channel, group, manager), m_Position(position),
      m_VolumeFactor(volumeFactor)
{
    // The volume is set before the channel is unpaused. Volume() already holds the group's share:
    // 320 with a factor of 500 becomes 160.
    m_Interface->PlaySound3D(m_Channel, m_SampleId, m_Position, nullptr);
    m_Interface->SetVolume(m_Channel, Volume() * m_VolumeFactor / 1000);
    m_Interface->PauseChannel(m_Channel, false);
}

int32_t CSoundChannel3D::OnMessage(const SoundChannelMessage& message)
{
    switch (message.type) {
    case SCM_GROUP_VOLUME:
        if (message.values[0] == m_VolumeGroup)
            m_Interface->SetVolume(m_Channel, m_VolumeFactor * message.values[1] / 1000);
        return 0;
    case SCM_MOVE:
        // The floats arrive as bit patterns in the order x, y, z, distance. m_Position is rebuilt
        // for each message because SetChannelPosition scales its height in place.
        m_Position = Vector3(BitsFloat(message.values[0]), BitsFloat(message.values[1]), BitsFloat(message.values[2]));
        m_Distance = BitsFloat(message.values[3]);
        m_Interface->SetChannelPosition(m_Channel, m_Position, nullptr);
        return 0;
    default:
        return CSoundChannel::OnMessage(message);
    }
}

CMusicChannel::CMusicChannel(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel,
                             int32_t group, CSoundManager* manager)
    : CSoundChannel(soundId, flags, distance, sampleId, channel, group, manager)
{
    Logger().Info("MusicHandle %d initialisiert\n", soundId);
}

// The stream belongs to this object, so m_Interface must still exist when the channel is
// destroyed.
CMusicChannel::~CMusicChannel() { m_Interface->CloseSound(m_SampleId); }

int32_t CMusicChannel::OnMessage(const SoundChannelMessage& message)
{
    switch (message.type) {
    case SCM_GROUP_VOLUME:
        // Ignored during a fade, since the next Update would write the fade's own volume over it.
        if (!(m_FadeFlags & FADE_ON) && message.values[0] == m_VolumeGroup)
            m_Interface->SetVolume(m_Channel, message.values[1]);
        return 0;
    case SCM_FADE_IN: {
        // A fade of no time at all jumps to its end instead of dividing by zero.
        const int32_t ms = message.values[0] > 0 ? message.values[0] : 1;
        m_FadeDuration = ms;
        m_FadeFlags |= FADE_ON;
        m_FadeElapsed = 0;
        m_FadeStart = 0.0f;
        // Volume per ms: a target of 800 over 2000 ms gives 0.4, which makes 200 after 500 ms.
        m_FadeRate = float(message.values[1]) / float(ms);
        m_Interface->SetVolume(m_Channel, 0);
        return 0;
    }
    case SCM_FADE_OUT: {
        const int32_t ms = message.values[0] > 0 ? message.values[0] : 1;
        m_FadeFlags |= FADE_ON;
        if (message.values[1] != 0)
            m_FadeFlags |= FADE_STOP;
        m_FadeDuration = ms;
        m_FadeElapsed = 0;
        m_FadeStart = float(m_Interface->GetVolume(m_Channel));
        m_FadeRate = -m_FadeStart / float(ms);
        return 0;
    }
    case SCM_STREAM_TIME:
        return m_Interface->GetStreamTime(m_SampleId);
    case SCM_LENGTH:
        return m_Interface->GetLength(m_SampleId);
    default:
        return CSoundChannel::OnMessage(message);
    }
}

void CMusicChannel::Update(int32_t elapsedMs)
{
    if (m_FadeFlags & FADE_ON) {
        m_FadeElapsed += elapsedMs;
        // Clamped so that a late update ends on the target: 1990 + 33 of 2000 ms counts as 2000.
        if (m_FadeElapsed > m_FadeDuration)
            m_FadeElapsed = m_FadeDuration;
        m_Interface->SetVolume(m_Channel, int32_t(float(m_FadeElapsed) * m_FadeRate + m_FadeStart));
        if (m_FadeElapsed >= m_FadeDuration) {
            m_FadeFlags &= ~FADE_ON;
            if (m_FadeFlags & FADE_STOP) {
                m_FadeFlags = 0;
                m_Manager->QueueChannelRelease(m_Channel);
                // Leaves here because the base Update could queue the same channel a second time.
                return;
            }
        }
    }
    CSoundChannel::Update(elapsedMs);
}
