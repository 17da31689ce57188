#pragma once
// What the simulation tells the player: sounds, info messages, HUD refreshes, production
// progress, chat lines and the save requests of networked games. The application fills it in;
// headless games and tests run without one (every call then does nothing) or with a recorder.
// Nothing here may change the simulation: a game runs the same with or without it.
#include "engine/maths/Vector3.h"
#include "game/GameRecords.h"
#include "objects/HID.h"

#include <cstdint>
#include <string>
#include <vector>

class IGameFeedback {
public:
    virtual ~IGameFeedback() = default;
    // An object's voice or action sound (action, kind, display GUID, running counter, flags).
    virtual void PlayActionSound(int32_t /*action*/, int32_t /*kind*/, GUID /*guid*/, int32_t /*counter*/,
                                 int32_t /*flags*/)
    {
    }
    // A named sound event ("SFX_SIGNAL").
    virtual void PlaySoundEvent(const std::string& /*name*/) {}
    // A sound of the sound table by its GUID, with its play flags (level scripts).
    virtual void PlaySoundGUID(int32_t /*soundGuid*/, int32_t /*flags*/) {}
    // Info message number with its word (position or player word) and style flags.
    virtual void ShowInfoMessage(int32_t /*number*/, int32_t /*word*/, uint32_t /*flags*/) {}
    // Text of the text table shown in a colour for a time.
    virtual void ShowText(int32_t /*textId*/, uint32_t /*colour*/, int32_t /*ms*/) {}
    // The same in one of the info messages' text places (1 bottom, 2 middle, other top).
    virtual void ShowTextOfType(int32_t /*type*/, int32_t /*textId*/, uint32_t /*colour*/, int32_t /*ms*/) {}
    // The same with the text's "%s" places filled in order by the texts of pieceIds.
    virtual void ShowComposedText(int32_t /*type*/, int32_t /*textId*/, const std::vector<int32_t>& /*pieceIds*/,
                                  uint32_t /*colour*/, int32_t /*ms*/)
    {
    }
    // The local player's toolbar redraw mask.
    virtual void RefreshHud(int32_t /*flags*/) {}
    virtual void SetButtonProgress(GUID /*guid*/, int32_t /*progress*/, int32_t /*count*/) {}
    virtual void AddChatMessage(int32_t /*player*/, const std::u16string& /*text*/) {}
    // Application messages of the main control (6 saving page, 11 write savegame, 30 write
    // checksum dump) with the name they use.
    virtual void PostAppMessage(int32_t /*id*/, const std::string& /*name*/) {}
    // The weather a cheat asks for (0 clear, 1 rain, 2 snow); the game engine carries it out.
    virtual void SetWeather(int32_t /*kind*/) {}
    // A named sound event that goes on until stopped (the rain): its sound id, -1 when none.
    virtual int32_t StartSoundEvent(const std::string& /*name*/) { return -1; }
    virtual void StopSound(int32_t /*soundId*/) {}
    // A named sound event heard from a world position: the fight's "SFX_SWORDCLASH",
    // "SFX_BOWRELEASE", "SFX_ARROWHIT" and "SFX_DEATH".
    virtual void PlaySoundEvent3D(const std::string& /*name*/, const Vector3& /*world*/) {}
    // An object type's action sound at a world position: blows, shots, chopping, hammering
    // (action, play flags, type GUID, variant: -1 any of the action's sounds).
    virtual void PlayActionSound3D(int32_t /*action*/, int32_t /*flags*/, const Vector3& /*world*/, GUID /*guid*/,
                                   int32_t /*variant*/)
    {
    }
    // Info message number at a map cell (the minimap is pinged there) with its style flags:
    // 0 no such message, 1 shown, 2 queued, 3 dropped.
    virtual int32_t ShowInfoMessageAtCell(int32_t /*number*/, int32_t /*x*/, int32_t /*z*/, uint32_t /*flags*/)
    {
        return 0;
    }
    // The HUD's scene and dialogue display: id and parameters, no count word (27 letterbox
    // bars, 30/31 portrait shown/hidden, 32/33 text slot shown/hidden).
    virtual void SendGuiMessage(const std::vector<int32_t>& /*block*/) {}
    // The speech stream of a dialogue line: its sound id (-1 none) and its length in ms
    // (-1 unknown). A missing stream leaves the line's text on screen without sound.
    virtual int32_t PlaySpeech(int32_t /*textId*/, int32_t& lengthMs)
    {
        lengthMs = -1;
        return -1;
    }
    // Length in ms of a line's speech stream, -1 when it has none.
    virtual int32_t GetSpeechFileLength(int32_t /*textId*/) { return -1; }
    virtual bool IsSoundPlaying(int32_t /*soundId*/) { return false; }
    virtual void FadeOutSound(int32_t /*soundId*/, int32_t /*ms*/) {}
    // Holds a sound where it is, or lets it go on (the speech of a paused game).
    virtual void PauseSound(int32_t /*soundId*/, bool /*paused*/) {}
    // A framed text over the game view, one per text id; the HUD builds its widget.
    virtual void ShowInfoFrame(const InfoFrameDesc& /*desc*/) {}
    virtual void RemoveInfoFrame(int32_t /*textId*/) {}
    // A command message for the local player's in-game GUI, with its count word: a unit sent
    // to a meeting point on an object lets the GUI order it at that object as a click would,
    // so the order travels as the player's command like any other.
    virtual void SendToolbarMessage(const std::vector<int32_t>& /*block*/) {}
    // A HUD slot's rectangle (design units); false without a HUD.
    virtual bool GetGuiSlotRect(int32_t /*slot*/, RectRecord& /*rect*/) { return false; }
    // A number rising from a world position in a colour (0xRRGGBB): what a delivery brought.
    virtual void ShowWorldNumber(int32_t /*number*/, uint32_t /*colour*/, const Vector3& /*world*/) {}
};
