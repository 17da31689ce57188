#pragma once
// The types a head hunter may be hired against, as the HUD proposes them once the player has
// chosen whom to hunt: the first three unit types the hunted player has, in the order of his
// list, and his first building type for when none of them can be offered.
#include "objects/HID.h"

#include <array>
#include <cstdint>

class CHandleManager;

std::array<GUID, 4> HuntTargetCandidates(CHandleManager& manager, int32_t player);
