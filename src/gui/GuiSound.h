#pragma once
// The sounds and music the GUI asks for (click sounds by event name, the menu music stream
// with its fades), in the shape of the sound manager's calls. The GUI calls only this; the
// program's implementation hands each call to the sound manager.
#include <cstdint>
#include <string>

class CGuiSound {
public:
    virtual ~CGuiSound() = default;
    // Answer: a sound id, -1 when nothing plays.
    virtual int PlayEventSound(const std::string& eventName, uint32_t flags, int volumeGroup, int arg);
    virtual int PlayMusicStream(const std::string& file, uint32_t flags, int startMs, bool loop);
    virtual void FadeIn(int soundId, int durationMs, int volume);
    virtual void FadeOut(int soundId, int durationMs, bool stopAtEnd);
    virtual int GetSoundLength(int soundId);
    virtual int GetVolume(int group);
};

// The sound output of the GUI (the program's unless a test sets another; null restores it).
CGuiSound& GuiSound();
void SetGuiSound(CGuiSound* sound);
