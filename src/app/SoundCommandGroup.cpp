/*
 * Offers the sound manager's functions as console commands. The constructor registers the names
 * and parameters; Execute then receives a command's number, fetches its parameters by position and
 * passes them on. Its answer is "ok" or a similar word, the manager's last error text, or nothing.
 */
#include "app/SoundCommandGroup.h"

#include "sound/SoundManager.h"

namespace {
// The values count from 0 in the order of the AddCommand calls, so playmusic is 2; a new command
// must take the same place in both lists.
enum SoundCommand : int32_t {
    kListDriver, kChooseDriver, kPlayMusic, kClose, kSetOutput, kFadeOut, kFadeIn, kInit,
};
// Sound-manager values that mean "the stored one" and "reset to the default".
constexpr int32_t kKeep = -1;
}  // namespace

// The number given to AddCommand matches the count of AddParam calls that follow it.
CSoundCommandGroup::CSoundCommandGroup() : CCommandGroup("sound")
{
    AddCommand("listdriver", 0);
    AddCommand("choosedriver", 1);
    AddParam("driverid", PARAM_INT);
    AddCommand("playmusic", 3);
    AddParam("filename", PARAM_STRING);
    AddParam("prio", PARAM_INT);
    AddParam("volume", PARAM_FLOAT);
    AddCommand("close", 1);
    AddParam("id", PARAM_INT);
    AddCommand("setoutput", 1);
    AddParam("output", PARAM_INT);
    AddCommand("fadeout", 2);
    AddParam("id", PARAM_INT);
    AddParam("time", PARAM_INT);
    AddCommand("fadein", 3);
    AddParam("id", PARAM_INT);
    AddParam("time", PARAM_INT);
    AddParam("vol", PARAM_FLOAT);
    AddCommand("init", 0);
}

std::string CSoundCommandGroup::Execute(int32_t commandId)
{
    CSoundManager& sound = SoundManager();
    int32_t a = 0, b = 0;
    std::string text;
    switch (commandId) {
    case kListDriver:
        sound.LogDrivers();
        return std::string();
    case kChooseDriver:
        GetIntParam(0, a);
        return sound.Init(a, kKeep) ? "driver set" : sound.GetLastErrorText();
    case kPlayMusic: {
        GetStringParam(0, text);
        GetIntParam(1, a);
        // The volume is taken and has no effect: music plays at the music group's volume.
        int32_t id = sound.PlayMusicStream(text, a, 0, true);
        // A negative id means failure. Output and driver are then set up again from the stored
        // values and the music is tried once more; only that second result is reported.
        if (id < 0) {
            sound.SetOutput(kKeep);
            sound.Init(kKeep, kKeep);
            id = sound.PlayMusicStream(text, a, 0, true);
        }
        return id < 0 ? sound.GetLastErrorText() : "ok";
    }
    case kClose:
        GetIntParam(0, a);
        // No result is checked, so the answer is "ok" for any id.
        sound.StopSound(a);
        return "ok";
    case kSetOutput:
        GetIntParam(0, a);
        return sound.SetOutput(a) ? "ok" : sound.GetLastErrorText();
    case kFadeOut:
        GetIntParam(0, a);
        GetIntParam(1, b);
        return sound.FadeOut(a, b, true) ? "ok" : sound.GetLastErrorText();
    case kFadeIn:
        GetIntParam(0, a);
        GetIntParam(1, b);
        return sound.FadeIn(a, b, 0) ? "ok" : sound.GetLastErrorText();
    case kInit:
        sound.SetOutput(kKeep);
        sound.Init(kKeep, kKeep);
        return std::string();
    default:
        return std::string();
    }
}
