#pragma once
// The end of a player's game: the game type whose rules the demo set's skirmish uses and the
// menu states of the game-end pages. The engine sets its menu state to a page's; the main
// control sees it after the step and opens the page (the simulation cannot reach the menus).
#include <cstdint>

inline constexpr int32_t GAMETYPE_SKIRMISH = 0;
// Hold the flags, or more than half of them, for the time limit.
inline constexpr int32_t GAMETYPE_HOLD_FLAGS = 3;
inline constexpr int32_t GAMETYPE_HOLD_MOST_FLAGS = 4;
inline constexpr int32_t MENUSTATE_VICTORY = 6;
inline constexpr int32_t MENUSTATE_DEFEAT = 7;
