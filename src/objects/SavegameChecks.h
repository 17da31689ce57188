#pragma once
// A savegame is outside input: what it says about an object (its list, its place, the objects it
// names) must be something a game can make. The manager's load asks these after reading.
#include <cstdint>

class CHandle;
class CHandleManager;

// The list of the object fits its type (trees, resources and neutral objects in their own lists),
// its positions are numbers on or near the map, and its banner formation is one there is.
// False with a log line otherwise.
bool CheckLoadedObject(const CHandleManager& manager, const CHandle& object);
// Every HID that the objects and the manager's lists carry names an object of the kind the field
// expects. False with a log line per fault.
bool CheckLoadedReferences(const CHandleManager& manager);
// The map size a savegame gives: the level's own when one is loaded, else a size a map can have
// (0 without a level).
bool IsLoadedLevelSize(int32_t before, int32_t loaded);
