#pragma once
// The sounds and music the GUI asks for (click sounds by event name, the menu music stream
// with its fades), in the shape of the sound manager's calls. The GUI calls only this; the
// program's implementation hands each call to the sound manager.
#include <cstdint>
#include <string>

class CGuiSound {
public:
    virtual ~CGuiSound() = default;
    // Answer: a sound id, -1 when nothing plays. A non-zero arg loops the event's sound.
    virtual int PlayEventSound(const std::string& eventName, uint32_t flags, int volumeGroup, int arg);
    virtual int PlayMusicStream(const std::string& file, uint32_t flags, int startMs, bool loop);
    // Fades in to the current volume of the group (0 music, 1 effects, 2 speech).
    virtual void FadeIn(int soundId, int durationMs, int volumeGroup);
    virtual void FadeOut(int soundId, int durationMs, bool stopAtEnd);
    virtual int GetSoundLength(int soundId);
    virtual int GetVolume(int group);
};

// The sound output of the GUI (the program's unless a test sets another; null restores it).
CGuiSound& GuiSound();
void SetGuiSound(CGuiSound* sound);
