#pragma once
// Where the running game's sound requests meet the sound manager: the sound half of the game's
// feedback service (unit responses, named events) and of the walking presentation (steps and
// splashes at a position). Neither ever answers anything back into the simulation.
#include "behaviours/locomotion/WalkPresentation.h"
#include "game/GameFeedback.h"

class CSoundManager;

class CGameSoundFeedback : public IGameFeedback {
public:
    explicit CGameSoundFeedback(CSoundManager& manager) : m_Manager(manager) {}
    // (action, play flags, display GUID, variant, volume group).
    void PlayActionSound(int32_t action, int32_t kind, GUID guid, int32_t counter, int32_t flags) override;
    void PlaySoundEvent(const std::string& name) override;
    void PlaySoundGUID(int32_t soundGuid, int32_t flags) override;
    int32_t StartSoundEvent(const std::string& name) override;
    void StopSound(int32_t soundId) override;
    void PlaySoundEvent3D(const std::string& name, const Vector3& world) override;
    void PlayActionSound3D(int32_t action, int32_t flags, const Vector3& world, GUID guid, int32_t variant) override;
    // Speech streams are named by text id in their folder.
    int32_t PlaySpeech(int32_t textId, int32_t& lengthMs) override;
    int32_t GetSpeechFileLength(int32_t textId) override;
    bool IsSoundPlaying(int32_t soundId) override;
    void FadeOutSound(int32_t soundId, int32_t ms) override;
    void PauseSound(int32_t soundId, bool paused) override;
    static std::string SpeechFile(int32_t textId);

private:
    CSoundManager& m_Manager;
};

// Only the step sounds: the effects (dust, footprints, wakes, surf rings) are shown by
// CEffectWalkPresentation, which hands the sounds on to this one.
class CWalkSound : public IWalkPresentation {
public:
    explicit CWalkSound(CSoundManager& manager) : m_Manager(manager) {}
    int32_t AttachDummyEffect(HID unit, const std::string& dummy, const std::string& effectFile) override;
    void StopEffect(HID unit, int32_t effectId) override;
    void PlaceEffect(const Vector3& world, const std::string& effectFile) override;
    void AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type) override;
    void AddSurfRing(const Vector3& world) override;
    void PlaySound(const std::string& name, const Vector3& world) override;
    void PlayActionSound(int32_t action, int32_t channel, const Vector3& world, GUID type) override;

private:
    CSoundManager& m_Manager;
};
