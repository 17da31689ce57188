/*
 * Forwards the sound requests of the game and of walking units to the sound manager, filling in
 * play flags, volume groups and file names that the callers do not supply. Named events without a
 * position get their flags from a small table, while sounds at a position use fixed flags or the
 * caller's. Nothing is stored beyond the manager reference, so the sound ids handed out are the
 * manager's own.
 */
#include "sound/GameSound.h"

#include <cstring>
#include <string>

#include "sound/SoundManager.h"

namespace {

// Play flags of the named events the game raises without a position.
struct EventFlags {
    const char* name;
    int32_t flags;
};
// Names must match exactly. SFX_BANNERBILDEN alone differs from the default of 20 that
// FlagsOfEvent gives to unlisted names.
const EventFlags EVENT_FLAGS[] = {
    {"SFX_SIGNAL", 20},
    {"SFX_BANNERBILDEN", 34},
    {"SFX_HEADHUNTERSTART", 20},
};
constexpr int32_t kDefaultEventFlags = 20;
// Sounds of a fight at a position: priority 2, at most four at once, a far one making way.
constexpr int32_t kPositionalEventFlags = 0x42 | 0x200;
// Splashes of walking through water.
constexpr int32_t kWalkEventFlags = 17;
constexpr int32_t kAnyVariant = -1;
constexpr int32_t kSpeechFlags = 41;
constexpr int32_t kSpeechGroup = 2;

int32_t FlagsOfEvent(const std::string& name)
{
    for (const EventFlags& e : EVENT_FLAGS)
        if (name == e.name)
            return e.flags;
    return kDefaultEventFlags;
}

}  // namespace

// Shared by playing and measuring, so both address the same file: text id 1234 gives
// data/sprache/1234.ogg.
std::string CGameSoundFeedback::SpeechFile(int32_t textId)
{
    return "data/sprache/" + std::to_string(textId) + ".ogg";
}

int32_t CGameSoundFeedback::PlaySpeech(int32_t textId, int32_t& lengthMs)
{
    // Set first, so the caller reads -1 if the manager leaves the length unwritten.
    lengthMs = -1;
    return m_Manager.PlaySpeechStream(SpeechFile(textId), kSpeechFlags, &lengthMs, kSpeechGroup);
}

int32_t CGameSoundFeedback::GetSpeechFileLength(int32_t textId)
{
    const int32_t length = m_Manager.GetFileLength(SpeechFile(textId));
    // Zero and negative lengths all become -1, which leaves callers one value to test.
    return length > 0 ? length : -1;
}

bool CGameSoundFeedback::IsSoundPlaying(int32_t soundId)
{
    return m_Manager.IsSoundPlaying(soundId);
}

void CGameSoundFeedback::FadeOutSound(int32_t soundId, int32_t ms)
{
    m_Manager.FadeOut(soundId, ms, true);
}

void CGameSoundFeedback::PauseSound(int32_t soundId, bool paused)
{
    m_Manager.PauseSound(soundId, paused);
}

// Unlike PlaySoundEvent, this adds neither flags nor a group of its own; all five arguments pass
// through in order.
void CGameSoundFeedback::PlayActionSound(int32_t action, int32_t kind, GUID guid, int32_t counter, int32_t flags)
{
    m_Manager.PlayActionSound(action, kind, guid, counter, flags);
}

void CGameSoundFeedback::PlaySoundEvent(const std::string& name)
{
    m_Manager.PlayEventSound(name, FlagsOfEvent(name), SOUND_GROUP_EFFECTS, false);
}

void CGameSoundFeedback::PlaySoundGUID(int32_t soundGuid, int32_t flags)
{
    m_Manager.PlaySoundGUID(soundGuid, flags, SOUND_GROUP_EFFECTS, false);
}

// Differs from PlaySoundEvent in the last argument and in returning the id, which StopSound,
// PauseSound and FadeOutSound take.
int32_t CGameSoundFeedback::StartSoundEvent(const std::string& name)
{
    return m_Manager.PlayEventSound(name, FlagsOfEvent(name), SOUND_GROUP_EFFECTS, true);
}

void CGameSoundFeedback::StopSound(int32_t soundId)
{
    m_Manager.StopSound(soundId);
}

void CGameSoundFeedback::PlaySoundEvent3D(const std::string& name, const Vector3& world)
{
    m_Manager.PlayEventSound3D(name, kPositionalEventFlags, world, SOUND_GROUP_EFFECTS);
}

void CGameSoundFeedback::PlayActionSound3D(int32_t action, int32_t flags, const Vector3& world, GUID guid,
                                           int32_t variant)
{
    m_Manager.PlayActionSound3D(action, flags, world, int32_t(guid), variant, SOUND_GROUP_EFFECTS);
}

// No effect is created here, so -1 stands in for an effect id and StopEffect has nothing to undo.
int32_t CWalkSound::AttachDummyEffect(HID, const std::string&, const std::string&) { return -1; }
void CWalkSound::StopEffect(HID, int32_t) {}
void CWalkSound::PlaceEffect(const Vector3&, const std::string&) {}
void CWalkSound::AddFootprint(const Vector3&, float, int32_t, int32_t) {}
void CWalkSound::AddSurfRing(const Vector3&) {}

void CWalkSound::PlaySound(const std::string& name, const Vector3& world)
{
    m_Manager.PlayEventSound3D(name, kWalkEventFlags, world, SOUND_GROUP_EFFECTS);
}

// The channel goes where CGameSoundFeedback::PlayActionSound3D passes its flags, and the variant
// is fixed at kAnyVariant.
void CWalkSound::PlayActionSound(int32_t action, int32_t channel, const Vector3& world, GUID type)
{
    m_Manager.PlayActionSound3D(action, channel, world, type, kAnyVariant, SOUND_GROUP_EFFECTS);
}
