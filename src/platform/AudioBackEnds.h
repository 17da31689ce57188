#pragma once
// The back ends behind CreateAudioOutput; only platform audio's own files use these.
#include "platform/Audio.h"

std::unique_ptr<IAudioOutput> CreateOpenALAudio(bool loopback);
std::unique_ptr<IAudioOutput> CreateNullAudio();
