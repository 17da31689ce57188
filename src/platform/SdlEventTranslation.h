#pragma once
// SDL events to Win32-style window messages. Internal to the window layer (and its tests):
// the game never sees SDL types.
#include <SDL2/SDL.h>

#include <vector>

#include "platform/Window.h"

// Appends the messages one SDL event stands for (none, one, or a key message and its WM_CHAR).
void TranslateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out);
// Virtual-key code of a key (0 for keys without one).
uint32_t SdlKeyToVirtualKey(SDL_Keycode key, SDL_Scancode scancode);
// Windows-1252 byte of a Unicode character; 0 when it has none.
uint8_t UnicodeToWindows1252(uint32_t codePoint);
