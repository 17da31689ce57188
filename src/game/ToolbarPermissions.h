#pragma once
// The level script's switches of toolbar sections, carried to the local player's in-game GUI as
// {TOOLBAR_PERMISSION_MESSAGE, 2, section, on} through IGameFeedback::SendToolbarMessage. The
// simulation may not reach the HUD itself; presentation only, nothing is read back.
#include <cstdint>

inline constexpr int32_t TOOLBAR_PERMISSION_MESSAGE = 465;
inline constexpr int32_t TOOLBAR_PERMISSION_WORDS = 2;
// The toolbar's mode bits the permissions guard: the economy section with the build menu, and
// the minimap.
inline constexpr int32_t TOOLBAR_PERMISSION_ECONOMY = 0x40;
inline constexpr int32_t TOOLBAR_PERMISSION_MINIMAP = 0x100;
