#pragma once
// The camera commands of the console and the key bindings, on the running game (none: the
// reply says there is no game).
#include <cstdint>
#include <string>

class CGameEngine;

std::string ResetCameraCommand(CGameEngine* game);
std::string SetCameraCommand(CGameEngine* game);
std::string SaveCameraOffsetCommand(CGameEngine* game);
std::string RecordCameraCommand(CGameEngine* game, int32_t frames);
std::string PlayCameraCommand(CGameEngine* game);
std::string MovementViewCommand(CGameEngine* game, bool on);

inline constexpr const char* kCommandNoGame = "Kein Spiel vorhanden.";
