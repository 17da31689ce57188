#pragma once
// The control-group commands of the key bindings: "Game.HM.SetGroup <0..9>" stores the
// selection as the local player's group, "Game.HM.SelectGroup <0..9>" selects the group (a
// second press soon after moves the view along its clusters). Groups are the local player's
// and never leave this machine.
#include <optional>
#include <string>

class CGameEngine;

// The reply, or nothing when the line is none of these commands (names match without regard
// to case).
std::optional<std::string> RunGroupCommand(CGameEngine* game, const std::string& line);
