#pragma once
// The ARGB colours of the player colour indices, as the objects wear them.
#include <cstdint>

// Grey for an index without a player colour.
uint32_t PlayerColourOfIndex(int32_t color);

// The tint of the world markers by colour index: the player colours, white from 8 on.
struct MarkerColour {
    float r, g, b;
};
MarkerColour MarkerColourOfIndex(int32_t color);
