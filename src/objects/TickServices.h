#pragma once
// The services other subsystems run inside the handle manager's game tick, each at its fixed
// place; a service left empty is skipped.
//
// Threads: game thread only.
#include <cstdint>

enum ETickService : int32_t {
    TICKSERVICE_PLAYBACK,            // every call, first: recorded commands that are due
    TICKSERVICE_COMBAT_NOTE_QUEUES,  // cycle start: the combat behaviours note their target queues
    TICKSERVICE_PATH_RESET,          // cycle start: the path searches drop their per-tick state
    TICKSERVICE_TOURNAMENT_TIMERS,   // cycle start, with elapsed
    TICKSERVICE_COLLISION_PAIRS,     // cycle start
    TICKSERVICE_COMBAT_QUEUE_BUDGET, // every call: entries that may leave the target queues
    TICKSERVICE_RECORD_CAMERA,       // every call while recording with a new camera
    TICKSERVICE_COUNTER_UPGRADES,    // second half
    TICKSERVICE_WORKER_POOLS,        // second half
    TICKSERVICE_PRODUCTION_QUEUES,   // second half
    TICKSERVICE_BUILDING_PLACEMENT,  // second half, between the kill list and the move list
    TICKSERVICE_COMBAT_QUEUE_CHECK,  // second half, last
    TICKSERVICE_TEMP_VIEWS,          // every call, with 50
    TICKSERVICE_FOG,                 // every call, last
    TICKSERVICE_RECORD_CHECKSUM,     // every call, before the playback, while recording: the checksum marker
    TICKSERVICE_LOT_HANDOVER,        // second half, before the kill list: castle lots that change hands
    TICKSERVICE_COUNT
};
