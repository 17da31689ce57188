#pragma once
// The player's building click (the placement command and its form at an object's place).
#include "objects/HID.h"
#include "world/CastleTools.h"

#include <cstdint>

class CHandle;
class CHandleManager;
struct Vector3;

// Whether the player may place the GUID now: its build button, what that requires, and the
// costs.
bool TestBuildable(CHandleManager& hm, int32_t list, GUID guid);
// Places a building for a player at a clicked position, paid in full and handed to the
// player's workers; false when nothing was placed.
bool SetBuildingClick(CHandleManager& hm, const BuildingClick& click);
// A building site of the GUID for the player at a world position, paid in full (unless paid
// already, as a castle plan's sites are) and handed to the player's workers; null (and nothing
// paid) when it cannot be made.
CHandle* CreateBuildingSite(CHandleManager& hm, int32_t player, GUID guid, const Vector3& world, float yRot,
                            bool pay = true);
