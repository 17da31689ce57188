#include "gui/GuiSound.h"

#include "sound/SoundManager.h"

// The program's GUI sound: each call is the sound manager's call of the same name. Without a
// sound device the manager answers -1 and 0, which the GUI takes as "nothing plays".
int CGuiSound::PlayEventSound(const std::string& eventName, uint32_t flags, int volumeGroup, int arg)
{
    return SoundManager().PlayEventSound(eventName, int32_t(flags), volumeGroup, arg != 0);
}

int CGuiSound::PlayMusicStream(const std::string& file, uint32_t flags, int startMs, bool loop)
{
    return SoundManager().PlayMusicStream(file, int32_t(flags), startMs, loop);
}

void CGuiSound::FadeIn(int soundId, int durationMs, int volumeGroup)
{
    if (soundId != -1)
        SoundManager().FadeIn(soundId, durationMs, volumeGroup);
}

void CGuiSound::FadeOut(int soundId, int durationMs, bool stopAtEnd)
{
    if (soundId != -1)
        SoundManager().FadeOut(soundId, durationMs, stopAtEnd);
}

int CGuiSound::GetSoundLength(int soundId)
{
    return soundId == -1 ? 0 : SoundManager().GetSoundLength(soundId);
}

int CGuiSound::GetVolume(int group)
{
    return SoundManager().GetVolume(group);
}

namespace {
CGuiSound* g_GuiSoundOverride = nullptr;
}  // namespace

CGuiSound& GuiSound()
{
    static CGuiSound program;
    return g_GuiSoundOverride ? *g_GuiSoundOverride : program;
}

void SetGuiSound(CGuiSound* sound)
{
    g_GuiSoundOverride = sound;
}
