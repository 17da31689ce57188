#pragma once
// CSoundManager: the one object through which the game plays sound. It owns the sound output,
// the channel table (entry i is output channel i: software channels first, then hardware),
// the sample cache, the sound database and event names, the ambients, the listener, three
// group volumes (0 music, 1 effects, 2 speech; 0..1000) and a worker that advances every
// playing sound each 10 ms.
//
// Sound units: positions are world positions / 128 with the height 0. Play flags: bits 0..3
// the priority (6 PRIO_HIGHEST; 8 and 9 exclusive), bits 4..7 the instance limit, 0x100 move
// the farthest instance, 0x200 replace it, 0x400 hardware channels.
//
// Threads: the main thread calls every public operation, the worker runs WorkerPass; m_Lock
// (re-entrant) guards everything but the ambients, whose own lock always comes first. Sound
// is presentation: nothing here is read back by the simulation.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Serializable.h"
#include "engine/maths/Vector3.h"
#include "sound/AmbientManager.h"
#include "sound/SoundChannel.h"
#include "sound/SoundDatabase.h"
#include "sound/SoundInterface.h"

class CTextArchive;

enum ESoundPlayFlags : int32_t {
    SOUND_PRIORITY_MASK = 0xF,
    PRIO_HIGHEST = 6,
    SOUND_PRIO_EXCLUSIVE = 8,
    SOUND_PRIO_EXCLUSIVE_OVERRIDE = 9,
    SOUND_MOVE_FARTHEST = 0x100,
    SOUND_REPLACE_FARTHEST = 0x200,
    SOUND_HARDWARE = 0x400,
};

enum ESoundGroup : int32_t {
    SOUND_GROUP_MUSIC = 0,
    SOUND_GROUP_EFFECTS = 1,
    SOUND_GROUP_SPEECH = 2,
};

class CSoundManager : public CSerializable {
public:
    CSoundManager();
    ~CSoundManager() override;
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // ---- set-up and settings (each may come before Init) ----
    bool SetOutput(int32_t output);
    // -1 keeps the stored value; hardware 1 is on, any other value off.
    bool Init(int32_t driver, int32_t hardware);
    bool LoadDatabase();
    bool LoadOtherEvents(const std::string& file);
    // The settings element "SoundManager"; loading brings the sound system up.
    bool Serialize(CTextArchive& archive) override;
    // Stops the worker and drops the output: the program's end.
    void Shutdown();
    std::string GetLastErrorText() const;
    void LogDrivers() const;
    void GetDriverNames(std::vector<std::u16string>& out) const;
    void SetVolume(int group, int volume);
    // Volume 0..1000 of group 0 (music), 1 (effects) or 2 (speech); 1998 above 2.
    int GetVolume(int group) const;
    // Near distance and audible limit in sound units.
    void SetDistanceLimits(float nearDistance, float farDistance);
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    // The camera's eye and target in world units, once per frame; the eye's height is zeroed.
    bool SetListener(Vector3& eye, const Vector3& target);
    Vector3 GetListenerPosition() const;
    void SetRevertChannels(bool revert) { m_RevertChannels = revert; }
    bool GetRevertChannels() const { return m_RevertChannels; }
    // Whether Init found hardware channels for 3D sound (it turns the wish off when not).
    bool IsHardwareOn() const { return m_IsHardwareOn; }
    int32_t GetDriverID() const { return m_DriverID; }
    // "Channels used %d+%d/%d+%d", or empty with the flag set.
    void GetChannelUsageText(std::string& out, bool empty) const;
    bool StartThread();
    void StopThread();
    // Tests drive the worker's passes themselves: no thread is started while this is off.
    void SetWorkerThreadEnabled(bool enabled) { m_ThreadEnabled = enabled; }
    // One pass of the worker with the given elapsed ms.
    void WorkerPass(int32_t elapsedMs);

    // ---- playing: -1 on failure with the reason in GetLastErrorText ----
    int32_t PlayActionSound3D(int32_t actionId, int32_t flags, const Vector3& world, int32_t objectGuid,
                              int32_t variant, int32_t group);
    int32_t PlayActionSound(int32_t actionId, int32_t flags, int32_t objectGuid, int32_t variant, int32_t group);
    int32_t PlayEventSound3D(const std::string& name, int32_t flags, const Vector3& world, int32_t group);
    int32_t PlayEventSound(const std::string& name, int32_t flags, int32_t group, bool loop);
    int32_t PlaySoundGUID(int32_t soundGuid, int32_t flags, int32_t group, bool loop);
    int32_t PlayFileSound3D(const std::string& file, int32_t flags, const Vector3& world, int32_t group);
    int32_t PlayFileSound(const std::string& file, int32_t flags, int32_t group, bool loop);
    int32_t PlayMusicStream(const std::string& file, int32_t flags, int32_t startMs, bool loop);
    int32_t PlaySpeechStream(const std::string& file, int32_t flags, int32_t* lengthMs, int32_t group);

    // ---- control of a playing sound by its sound id ----
    bool StopSound(int32_t id);
    bool IsSoundPlaying(int32_t id);
    int32_t GetSoundLength(int32_t id);
    bool FadeIn(int32_t id, int32_t ms, int32_t group);
    bool FadeOut(int32_t id, int32_t ms, bool stop);
    int32_t GetStreamTime(int32_t id);
    bool SetSoundVolumeScale(int32_t id, int32_t scale);
    bool PauseSound(int32_t id, bool paused);
    int32_t GetFileLength(const std::string& file);

    // ---- ambients ----
    bool StartAmbient(const std::string& name, const AmbientRect& rect);
    void StopAmbients();
    void SetAmbientsPaused(bool paused) { m_AmbientsPaused = paused; }
    CAmbientManager& GetAmbients() { return *m_Ambients; }

    // ---- for the playing-sound objects ----
    SoundInterface* GetInterface() const { return m_Interface.get(); }
    void QueueChannelRelease(int32_t channel);
    // Channel rules (under the lock): a free or freed channel, or -1.
    int32_t FindChannel(int32_t flags, float distance, int32_t sampleId, const Vector3* position);
    void ReleaseChannel(int32_t channel);

    // ---- inspection ----
    bool IsInitialised() const { return m_Initialised; }
    int32_t GetChannelCount() const { return m_ChannelCount; }
    int32_t GetSoftwareChannels() const { return m_SoftwareChannels; }
    int32_t GetHardwareChannels() const { return m_HardwareChannels; }
    // The object on a channel, or none; only under the lock or without a worker.
    CSoundChannel* GetChannelObject(int32_t channel) const;
    CSoundDatabase& GetDatabase() { return m_Database; }
    int32_t GetEventSoundGUID(const std::string& name) const;
    std::recursive_mutex& GetLock() const { return m_Lock; }

private:
    CSoundChannel* FindSound(int32_t id) const;
    // Sends a message to the sound of an id; -2 when there is none (the reason in m_LastError).
    int32_t SendToSound(int32_t id, const SoundChannelMessage& message, const char* missing);
    int32_t LoadSoundByGUID(int32_t soundGuid, bool positional, bool loop, float& factor);
    int32_t LoadSoundFile(const std::string& file, bool positional, bool loop);
    // Places a 3D sound: the shared tail of the 3D play operations.
    int32_t Start3D(int32_t sampleId, int32_t flags, const Vector3& world, float factor, int32_t group);
    int32_t Start2D(int32_t sampleId, int32_t flags, int32_t group);
    void DropChannelTable();
    bool NotInitialised();
    void WorkerLoop();

    bool m_IsHardwareOn = true;
    bool m_RevertChannels = false;
    std::atomic<bool> m_AmbientsPaused{true};
    int32_t m_MaxSoftwareChannels = 32;
    int32_t m_SoftwareChannels = 0;
    int32_t m_HardwareChannels = 0;
    std::unique_ptr<SoundInterface> m_Interface;
    std::vector<std::unique_ptr<CSoundChannel>> m_Channels;
    std::vector<SoundDriverInfo> m_Drivers;
    bool m_Initialised = false;
    std::string m_LastError;
    int32_t m_ChannelCount = 0;
    int32_t m_NextSoundId = 1;
    std::vector<int32_t> m_ReleaseQueue;
    uint32_t m_LastTick = 0;
    std::map<std::string, int32_t> m_SampleCache;
    CSoundDatabase m_Database;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 1000.0f;
    Vector3 m_ListenerPos;
    int32_t m_DriverID = 0;
    int32_t m_Volumes[3] = {349, 599, 799};
    int32_t m_Output = 0;
    std::map<std::string, int32_t> m_EventSounds;
    std::atomic<bool> m_Running{false};
    std::unique_ptr<CAmbientManager> m_Ambients;
    mutable std::recursive_mutex m_Lock;

    std::thread m_Thread;
    bool m_ThreadEnabled = true;
    // Sample files that did not open, logged once each.
    std::set<std::string> m_MissingFiles;
    bool m_NoOutputLogged = false;
};

// The program-wide instance.
CSoundManager& SoundManager();
