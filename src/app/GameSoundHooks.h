#pragma once
// The application's sound hooks around a game: the game's sound requests go to the sound
// manager, the game gets its music box, the listener follows the camera every frame, the
// music of the local player's nation starts. Without a sound device all of it runs and stays
// silent; nothing here changes the simulation.
#include <cstdint>
#include <functional>
#include <string>

class CGameEngine;

// Where the game's requests to the application go (the saving page, writing a savegame or a
// checksum dump that a command of every machine's turn asked for, with its file name).
using GameAppMessageTarget = std::function<void(int32_t id, const std::string& name)>;
void SetGameAppMessageTarget(GameAppMessageTarget target);

// A new game (or one being loaded) before its level or savegame is read.
void AttachGameSound(CGameEngine& game);
// The level is loaded and play begins.
void StartGameSound(CGameEngine& game);
// Once per frame while a game runs.
void UpdateGameSound(CGameEngine& game);
// The game ends.
void DetachGameSound();
