#pragma once
// SoundInterface: the game's abstract sound output. The sound manager and the playing-sound
// objects reach the sound hardware only through it. Its ids name loaded samples and open
// streams; they start at 1 and a freed id is never handed out again. Channels are numbers the
// sound manager chooses. Volumes are 0..1000 on this side.
//
// Threads: no lock of its own; the sound manager calls it only under its lock.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/Vector3.h"

struct SoundDriverInfo {
    int32_t number = 0;
    std::string name;
    std::string capabilities;
};

class SoundInterface {
public:
    virtual ~SoundInterface() = default;

    virtual void SetPaused(int32_t channel, bool paused) { (void)channel, (void)paused; }
    virtual void GetChannelCounts(int32_t& software, int32_t& hardware) const { (void)software, (void)hardware; }
    virtual int32_t OpenStream(const std::string& file, bool loop) { return (void)file, (void)loop, -1; }
    virtual int32_t OpenMemoryStream(std::vector<uint8_t> buffer, bool loop) { return (void)buffer, (void)loop, -1; }
    virtual bool StopChannel(int32_t channel) { return (void)channel, false; }
    virtual uintptr_t GetOutputHandle() const { return 0; }
    virtual int32_t GetFileLength(const std::string& file) { return (void)file, 0; }
    virtual int32_t GetLength(int32_t id) { return (void)id, 0; }
    virtual void PauseChannel(int32_t channel, bool paused) { (void)channel, (void)paused; }
    virtual bool PlaySound3D(int32_t channel, int32_t id, const Vector3& position, const Vector3* velocity)
    {
        return (void)channel, (void)id, (void)position, (void)velocity, true;
    }
    virtual void Update(int32_t elapsedMs) { (void)elapsedMs; }
    // Flags bit 1 (2): the sample loops.
    virtual int32_t LoadSample(const uint8_t* data, size_t length, int32_t flags)
    {
        return (void)data, (void)length, (void)flags, -1;
    }
    virtual int32_t LoadSample3D(const uint8_t* data, size_t length, int32_t flags, float minDistance, float maxDistance)
    {
        return (void)data, (void)length, (void)flags, (void)minDistance, (void)maxDistance, -1;
    }
    virtual bool FreeSound(int32_t id) { return (void)id, false; }
    virtual bool SetListener(const Vector3& position, const Vector3* velocity, const Vector3& forward, const Vector3& up)
    {
        return (void)position, (void)velocity, (void)forward, (void)up, false;
    }
    virtual bool IsPlaying(int32_t channel) const { return (void)channel, false; }
    // Scales the height of the caller's vector by 0.001 in place before placing the sound.
    virtual bool SetChannelPosition(int32_t channel, Vector3& position, const Vector3* velocity)
    {
        return (void)channel, (void)position, (void)velocity, false;
    }
    virtual int32_t GetVolume(int32_t channel) const { return (void)channel, 0; }
    virtual bool SetVolume(int32_t channel, int32_t volume) { return (void)channel, (void)volume, false; }
    virtual int32_t GetStreamTime(int32_t id) { return (void)id, 0; }
    virtual bool SetStreamTime(int32_t id, int32_t ms) { return (void)id, (void)ms, false; }
    virtual bool SetOutput(int32_t type) { return (void)type, false; }
    virtual bool PlaySound(int32_t id, int32_t channel) { return (void)id, (void)channel, false; }
    virtual void CloseSound(int32_t id) { (void)id; }
    // hardware comes back false when too few hardware channels exist.
    virtual bool Init(int32_t rate, int32_t softwareChannels, int32_t flags, bool& hardware)
    {
        return (void)rate, (void)softwareChannels, (void)flags, (void)hardware, false;
    }
    virtual bool SetDriver(int32_t number) { return (void)number, false; }
    virtual bool GetDrivers(std::vector<SoundDriverInfo>& list) { return (void)list, false; }
    virtual std::string GetLastError() const { return m_LastError; }

protected:
    std::string m_LastError;
};
