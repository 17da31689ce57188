#pragma once
// Siege engines are placed only on top of a large tower of the player's own castle: the tower
// standing in the castle cell of the clicked map cell, finished, whole and without an engine.
#include "core/Fixed.h"
#include "objects/HID.h"

#include <cstdint>

class CHandle;
class CHandleManager;
struct CPoint3D;

// Whether the GUID's objects are siege engines.
bool IsSiegeEngineType(const CHandleManager& hm, GUID guid);
// The tower of the player's lots whose castle cell holds map cell (x, z) and on which a siege
// engine may stand; null when there is none.
CHandle* FindSiegeEngineTower(CHandleManager& hm, int32_t player, int32_t x, int32_t z);
// The place on the tower's top, in map cells (its height above the ground at the tower).
CPoint3D SiegeEngineTowerTop(CHandleManager& hm, CHandle& tower);
// Puts the new engine on the tower's top, registered there, and starts setting it up.
void PutSiegeEngineOnTower(CHandleManager& hm, CHandle& engine, CHandle& tower);
