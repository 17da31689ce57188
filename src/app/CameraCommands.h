#pragma once
// The main control's camera commands for the console and the key bindings: "ResetCamera",
// "SetCamera", "savecameraoffset", "recordcam <frames>", "PlayCam" and "MovementView <0|1>".
#include <optional>
#include <string>

class CGameEngine;

// The reply, or nothing when the line is none of these commands. Names match without regard
// to case.
std::optional<std::string> RunCameraCommand(CGameEngine* game, const std::string& line);
