#pragma once
// Slot layouts of unit formations: where slot i of a group stands relative to its centre.
// Rows of five: slot 0 in the middle, then alternately left and right; negative slots are the
// rows in front. Rings: slot 0 in the centre, then square rings outwards, each front row
// first. Positions are exact multiples of the spacing, so every machine gets the same ones.
#include "core/Fixed.h"
#include "core/Point2D.h"

#include <cstdint>

inline constexpr int32_t FORMATION_ROW_WIDTH = 5;
inline constexpr int32_t FORMATION_LAST_RING = 9;

CPoint2D FormationRowOffset(int32_t index, Fixed spacing);
CPoint2D FormationRingOffset(int32_t index, Fixed spacing);
