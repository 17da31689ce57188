#pragma once
// CHandleManagerFogDisplay: the fog map that ground and objects are darkened by, its target
// values taken from the local player's fog grids or the wall tool's overlay. A part of the
// handle manager: the map itself is the world part's (objects/HandleManagerWorld.h).
//
// Threads: game thread only.
#include <cstdint>

class CByteGrid;
class CHandleManager;
struct MatchRule;

class CHandleManagerFogDisplay {
public:
    explicit CHandleManagerFogDisplay(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerFogDisplay(const CHandleManagerFogDisplay&) = delete;
    CHandleManagerFogDisplay& operator=(const CHandleManagerFogDisplay&) = delete;

    // Target display values of the fog map from the local player's fog grids (or the wall
    // tool's overlay); immediate also sets the shown values.
    void UpdateFogDisplay(bool immediate);
    // Bit `player` in a disc of `size` around each of the player's objects that pass the chain;
    // a copy of the visible grid when none does.
    void StampMatchingHandles(int32_t player, const MatchRule& chain, CByteGrid& grid, int32_t size);
    // Brightness 0..1 the fog of war leaves the cell for drawing; the cell's shown level first
    // fades toward its target by the animation clock.
    float GetFogBrightness(int32_t x, int32_t z);

private:
    // The grid the fog display reads: the visible grid, or the wall tool's overlay built in temp.
    const CByteGrid& FogDisplaySource(int32_t player, CByteGrid& temp);

    CHandleManager& m_Manager;
};
