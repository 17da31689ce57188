#pragma once
// A savegame is outside input: what it says about an object (its list, its place, the objects it
// names) must be something a game can make. The manager's load asks these after reading.
#include <cstdint>
#include <map>

#include "objects/HID.h"

class CCollisionPairs;
class CHandle;
class CHandleManager;
struct LoadedPatternHids;

// The list of the object fits its type (trees, resources and neutral objects in their own lists),
// its positions are numbers on or near the map, and its banner formation is one there is.
// False with a log line otherwise.
bool CheckLoadedObject(const CHandleManager& manager, const CHandle& object);
// Every HID that the objects and the manager's lists carry names an object of the kind the field
// expects. False with a log line per fault.
bool CheckLoadedReferences(const CHandleManager& manager);
// A placed pattern, its tower and the tower's entrance stand on the map as objects (gone since
// too). False with a log line per fault.
bool CheckLoadedPatterns(const CHandleManager& manager, const LoadedPatternHids& loaded);
// The collision pairs name objects that move, gone since included. False with a log line per
// fault.
bool CheckLoadedCollisionPairs(const CHandleManager& manager, const CCollisionPairs& pairs);
// The map size a savegame gives: the level's own when one is loaded, else a size a map can have
// (0 without a level).
bool IsLoadedLevelSize(int32_t before, int32_t loaded);
// A HID an object of this level can carry: a list of the game and a slot that list has. Fields
// that take any object a player names (a walk's or an attack's target) can be checked no further.
bool IsPossibleHID(const CHandleManager& manager, HID hid);
// The log line of a HID that names no object of the kind its field expects.
void RefuseReference(HID owner, const char* field, HID named);
// What a saved HID names when its object is there. Objects gone since are right for every kind:
// the game keeps the HIDs of objects that died.
enum class SavedKind {
    Any,      // any object a player or a script names
    OnMap,    // an object of a player or the neutral list: never a tree or a resource
    Walker,   // a unit that walks
    Building, // an object with the building behaviour
};
// True for no HID (0, -1) and a HID an object of that kind can carry; false with a log line
// naming the field otherwise.
bool CheckLoadedHID(const CHandleManager& manager, HID owner, const char* field, HID named, SavedKind kind);
// The manager's head-hunter slots and trigger flags that name what no game makes (a head hunter
// that is none, a HID no object can carry) are dropped, each with a log line.
void DropStrayManagerEntries(const CHandleManager& manager, std::map<HID, uint32_t>& triggerFlags, HID (&headHunters)[3]);
