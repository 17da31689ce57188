/*
 * Picks the audio output the program gets: a back end set by code wins, otherwise the
 * KORVANTH_AUDIO variable decides, and OpenAL is used when it is unset or unknown.
 */
#include "platform/AudioBackEnds.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

AudioBackEnd BackEndFromEnvironment()
{
    const char* name = getenv("KORVANTH_AUDIO");
    if (name && strcmp(name, "null") == 0)
        return AudioBackEnd::Null;
    if (name && strcmp(name, "loopback") == 0)
        return AudioBackEnd::OpenALLoopback;
    return AudioBackEnd::OpenAL;
}

// -1 means nothing was set.
std::atomic<int> g_BackEnd{-1};

}  // namespace

void SetAudioBackEnd(AudioBackEnd backEnd) { g_BackEnd = int(backEnd); }

AudioBackEnd GetAudioBackEnd()
{
    // Loaded once, so the test and the cast see the same value even if another thread stores in
    // between.
    const int chosen = g_BackEnd;
    return chosen < 0 ? BackEndFromEnvironment() : AudioBackEnd(chosen);
}

std::unique_ptr<IAudioOutput> CreateAudioOutput() { return CreateAudioOutput(GetAudioBackEnd()); }

std::unique_ptr<IAudioOutput> CreateAudioOutput(AudioBackEnd backEnd)
{
    switch (backEnd) {
    case AudioBackEnd::Null:
        return CreateNullAudio();
    case AudioBackEnd::OpenALLoopback:
        return CreateOpenALAudio(true);
    case AudioBackEnd::OpenAL:
        break;
    }
    return CreateOpenALAudio(false);
}
