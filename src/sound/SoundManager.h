#pragma once
// The one sound manager of the program. The settings store its output choice and volumes
// in their element "SoundManager".
//
// TODO(sound): the sound output and its channels, the sound database, samples, streams,
// ambient sounds, the 10 ms worker thread and everything that plays; after loading its
// settings it must load the database and initialise the output and driver again.
#include <cstdint>
#include <mutex>
#include <string>

#include "core/Serializable.h"

class CTextArchive;

class CSoundManager : public CSerializable {
public:
    CSoundManager() = default;
    ~CSoundManager() override = default;

    bool Serialize(CTextArchive& archive) override;

    // Near distance and audible limit in sound units.
    void SetDistanceLimits(float nearDistance, float farDistance);
    // Volume 0..1000 of group 0 (music), 1 (effects) or 2 (speech); 1998 above 2.
    int GetVolume(int group) const;
    // "Channels used %d+%d/%d+%d", or empty with the flag set.
    void GetChannelUsageText(std::string& out, bool empty) const;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    mutable std::recursive_mutex m_Lock;
    bool m_IsHardwareOn = true;
    bool m_RevertChannels = false;
    int32_t m_SoftwareChannels = 0;
    int32_t m_HardwareChannels = 0;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 1000.0f;
    int32_t m_DriverID = 0;
    int32_t m_Volumes[3] = {349, 599, 799};
    int32_t m_Output = 0;
};

// The program-wide instance.
CSoundManager& SoundManager();
