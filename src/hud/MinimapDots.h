#pragma once
// What the minimap shows of the objects: a dot per object the local player sees (in its
// player's colour, white while selected), what the player remembers of discovered ground,
// filtered by the overlay filter, and the map signals
// as rings of dots that grow for two seconds. Only what the local player's fog lets through
// is listed, so nothing of an undiscovered camp reaches the map.
//
// Threads: main thread only.
#include <cstdint>
#include <vector>

class CHandleManager;
class CMinimap;

struct MinimapDot {
    float x, z;  // world units
    uint32_t colour;
};

inline constexpr uint32_t MINIMAP_SELECTED_COLOUR = 0xFFFFFFFF;
// Shown bits of CHandle::GetShowStatusFor that put an object on the map: seen now, or
// remembered under the fog.
inline constexpr uint32_t MINIMAP_SHOWN_BITS = 0x400001;

// The player colour table by colour index; 8 and above grey.
uint32_t MinimapPlayerColour(int32_t index);
// The dots of the remembered objects of discovered ground (overlay filter 0), then the object
// dots in list and slot order, a selected own building's rally point before its own dot.
std::vector<MinimapDot> CollectMinimapDots(CHandleManager& hm);
// The dots of the signals' rings as they stand (ages as the manager keeps them) on a map
// mapWidth cells wide.
std::vector<MinimapDot> CollectSignalDots(const CHandleManager& hm, int32_t mapWidth);
// Ages the signals by the frame's time and draws objects and rings through the map's transform.
void DrawMinimapDots(CHandleManager& hm, const CMinimap& map, int32_t elapsedMs);
