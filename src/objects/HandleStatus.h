#pragma once
// Status bits of a game object; the names are the status words of the match rules.
#include <cstdint>

enum EHandleStatus : uint32_t {
    STATUS_MOVE = 0x1,
    STATUS_FIGHTING = 0x2,
    STATUS_WALK_WAITING = 0x10, // set by walking while the unit waits for another
    STATUS_CONSTRUCT = 0x20,
    STATUS_MINING = 0x40,
    STATUS_LUMBERING = 0x80,
    STATUS_QUARTERED = 0x100,
    STATUS_HARVESTING = 0x400,
    STATUS_PATHSEARCH_ENDED = 0x800, // set by walking, cleared by the tick
    STATUS_IGNOREREGION = 0x1000,    // set by wall walking and multi-part behaviours
    STATUS_ISMOUNTED = 0x2000,
    STATUS_CARRIING = 0x4000,
    STATUS_ISMOUNTEDONBOAT = 0x8000,
    STATUS_SWIMMING = 0x10000,
    STATUS_DIVING = 0x20000,
    STATUS_DIED = 0x40000,
    STATUS_HEAL = 0x80000,
    STATUS_MASKED = 0x100000,
    STATUS_EVOKING = 0x200000,
    STATUS_WAITING4KILLING = 0x400000,
    STATUS_DONTCHANGEANIM = 0x800000,
    STATUS_CREW_A = 0x1000000,
    STATUS_ONWALL = 0x2000000,
    STATUS_CREW_B = 0x4000000,
    STATUS_ISCREW = STATUS_CREW_A | STATUS_CREW_B,
};
// An object with none of these bits waits for its next deferred command.
inline constexpr uint32_t STATUS_NOTWAITING_MASK =
    ~static_cast<uint32_t>(STATUS_IGNOREREGION | STATUS_ISMOUNTED | STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT |
                           STATUS_SWIMMING | STATUS_DIVING | STATUS_MASKED | STATUS_CREW_A | STATUS_ONWALL | STATUS_CREW_B);
