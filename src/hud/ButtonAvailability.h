#pragma once
// Whether the local player may use a toolbar or build-menu button now, as the toolbar and the
// build menu ask it.
//
// TODO(hud): these belong to the handle manager (IsButtonLocked) and the game engine
// (CheckButtonAvailability); they move there with the next change of those classes.
#include "objects/HID.h"

#include <cstdint>

class CGameEngine;
class CHandleManager;
struct ButtonDef;

enum ButtonAvailability : int32_t {
    BUTTON_AVAILABLE = 1,
    BUTTON_ALREADY_PRESENT = 2,
    BUTTON_REQUIREMENTS_MISSING = 3,
    BUTTON_NOT_AVAILABLE = 4,
};

// Locked by a trigger, or not allowed by the player's configuration data (value 1 missing or 0).
bool IsButtonLocked(const CHandleManager& hm, int32_t list, GUID guid);
// The button of the message, or the given record; the GUID is the type whose toolbar asks.
int32_t CheckButtonAvailability(const CGameEngine& engine, GUID guid, int32_t buttonMsg, int32_t player,
                                const ButtonDef* def);
