#pragma once
// The main control's application messages (core/AppMessages.h) and what belongs to them.
#include <cstdint>

#include "core/AppMessages.h"

// The player command message 39 becomes: a player's game-end status, for every machine.
constexpr int32_t MC_GAME_END_STATUS_COMMAND = 0x50000056;

// The start logos of message MCMSG_SHOW_LOGO.
enum EStartLogo : int32_t {
    LOGO_QM = 0,
    LOGO_PV = 1,
};
