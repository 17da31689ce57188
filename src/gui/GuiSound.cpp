#include "gui/GuiSound.h"

#include "sound/SoundManager.h"

// TODO(sound): CSoundManager::PlayEventSound, PlayMusicStream, FadeIn, FadeOut and
// GetSoundLength do not exist yet; until they do, the GUI plays nothing and says so here.
int CGuiSound::PlayEventSound(const std::string&, uint32_t, int, int)
{
    return -1;
}

int CGuiSound::PlayMusicStream(const std::string&, uint32_t, int, bool)
{
    return -1;
}

void CGuiSound::FadeIn(int, int, int) {}

void CGuiSound::FadeOut(int, int, bool) {}

int CGuiSound::GetSoundLength(int)
{
    return 0;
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
