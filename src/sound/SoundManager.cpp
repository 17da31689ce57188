#include "sound/SoundManager.h"

#include <cstdio>

#include "core/TextArchive.h"

CSoundManager& SoundManager()
{
    static CSoundManager instance;
    return instance;
}

bool CSoundManager::Serialize(CTextArchive& ar)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    ar.MemberInt("m_Output", m_Output, 0);
    ar.MemberInt("m_DriverID", m_DriverID, 0);
    ar.MemberBool("m_IsHardwareOn", m_IsHardwareOn, 0);
    ar.MemberBool("m_RevertChannels", m_RevertChannels, 0);
    ar.MemberIntArray("m_Volumes", m_Volumes, 3, 0);
    // TODO(sound): after loading, LoadDatabase, SetOutput(-1) and Init(-1, -1).
    return true;
}

void CSoundManager::SetDistanceLimits(float nearDistance, float farDistance)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_MinDistance = nearDistance;
    m_MaxDistance = farDistance;
    // TODO(sound): apply them to the sound output.
}

int CSoundManager::GetVolume(int group) const
{
    if (group > 2)
        return 1998;
    if (group < 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Volumes[group];
}

void CSoundManager::GetChannelUsageText(std::string& out, bool empty) const
{
    if (empty) {
        out.clear();
        return;
    }
    // TODO(sound): count the busy channels of both groups.
    char text[96];
    snprintf(text, sizeof(text), "Channels used %d+%d/%d+%d", 0, 0, (int)m_SoftwareChannels, (int)m_HardwareChannels);
    out = text;
}
