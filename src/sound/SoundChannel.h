#pragma once
// The playing-sound objects of the sound manager's channel table: one per busy output channel.
// The manager speaks to them only by messages and the worker's Update; they speak to the
// output directly. All of them run under the manager's lock.
#include <cstdint>
#include <cstring>

#include "engine/maths/Vector3.h"

class CSoundManager;
class SoundInterface;

// {type, n, n values}; floats travel as their 32-bit patterns.
struct SoundChannelMessage {
    int32_t type = 0;
    int32_t n = 0;
    int32_t values[4] = {};
};

enum ESoundChannelMessage : int32_t {
    SCM_GROUP_VOLUME = 1,
    SCM_START = 2,
    SCM_VOLUME_OFFSET = 3,
    SCM_VOLUME_SCALE = 4,
    SCM_FADE_IN = 0x10000,
    SCM_FADE_OUT = 0x10001,
    SCM_STREAM_TIME = 0x10002,
    SCM_LENGTH = 0x10003,
    SCM_MOVE = 0x20001,
};

inline int32_t FloatBits(float f)
{
    int32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float BitsFloat(int32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

class CSoundChannel {
public:
    CSoundChannel(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel, int32_t group,
                  CSoundManager* manager);
    virtual ~CSoundChannel() = default;
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    // -1 for a message this class does not handle.
    virtual int32_t OnMessage(const SoundChannelMessage& message);
    virtual void Update(int32_t elapsedMs);

    int32_t GetSoundId() const { return m_SoundId; }
    int32_t GetFlags() const { return m_Flags; }
    int32_t GetPriority() const { return m_Flags & 0xF; }
    int32_t GetSampleId() const { return m_SampleId; }
    int32_t GetChannel() const { return m_Channel; }
    float GetDistance() const { return m_Distance; }
    int32_t GetVolumeGroup() const { return m_VolumeGroup; }

protected:
    // (offset + 1000) x scale / 1000 x group volume / 1000, truncating.
    int32_t Volume() const;

    int32_t m_SoundId;
    int32_t m_Flags;
    int32_t m_SampleId;
    int32_t m_Channel;
    float m_Distance;
    CSoundManager* m_Manager;
    SoundInterface* m_Interface;
    int32_t m_VolumeGroup;
    int32_t m_VolumeOffset = 0;
    int32_t m_VolumeScale = 1000;
};

// A positional sample; it starts on construction.
class CSoundChannel3D : public CSoundChannel {
public:
    CSoundChannel3D(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel, int32_t group,
                    CSoundManager* manager, const Vector3& position, int32_t volumeFactor);
    int32_t OnMessage(const SoundChannelMessage& message) override;

private:
    Vector3 m_Position;
    int32_t m_VolumeFactor;
};

// A music or speech stream; it owns its stream and fades.
class CMusicChannel : public CSoundChannel {
public:
    CMusicChannel(int32_t soundId, int32_t flags, float distance, int32_t sampleId, int32_t channel, int32_t group,
                  CSoundManager* manager);
    ~CMusicChannel() override;
    int32_t OnMessage(const SoundChannelMessage& message) override;
    void Update(int32_t elapsedMs) override;

private:
    enum : int32_t { FADE_ON = 1, FADE_STOP = 2 };
    float m_FadeStart = 0.0f;
    float m_FadeRate = 0.0f;
    int32_t m_FadeElapsed = 0;
    int32_t m_FadeDuration = 0;
    int32_t m_FadeFlags = 0;
};
