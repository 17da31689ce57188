#pragma once
// The colour of a map cell in the ground's developer overlay (showRaster, the movement view):
// what the running game knows of the cell, the first matching rule deciding.
#include <cstdint>

class CGameEngine;

// ARGB with alpha 200.
uint32_t GroundHighlightColour(const CGameEngine& game, int32_t x, int32_t z);
