/*
 * Carries the arguments of one object creation as a word of flag bits and plain fields with
 * defaults, so a creator sets only what differs.
 */
#pragma once
// What every creator of a game object fills in for CHandleManager::CreateHandle.
#include "engine/maths/Vector3.h"
#include "objects/HID.h"

#include <cstdint>

// Each flag is a bit of its own, so they combine with |: 0x2 | 0x10 gives 0x12.
enum ECreateHandleFlags : uint32_t {
    CREATE_VALID = 0x1,
    CREATE_HAS_POSITION = 0x2,
    CREATE_HAS_SCALE = 0x4,
    CREATE_HAS_XROT = 0x8,
    CREATE_HAS_YROT = 0x10,
    CREATE_HAS_ZROT = 0x20,
    CREATE_LIST_CHOSEN = 0x40,
    CREATE_HAS_COLOR = 0x80,
    CREATE_COUNTS_FOR_PLAYER = 0x100,
    CREATE_FROM_PATTERN = 0x200,
    CREATE_TOWER = 0x400,
    CREATE_COUNTS_FOR_PLAYER2 = 0x800,
};

struct CreateHandleRequest {
    uint32_t flags = 0;
    GUID guid = 0;
    int32_t handleList = 0;
    Vector3 position;
    // Starts at 1 per axis, the neutral factor, where zero would collapse the object.
    Vector3 scale{1.0f, 1.0f, 1.0f};
    float xRot = 0.0f;
    float yRot = 0.0f;
    float zRot = 0.0f;
    int32_t color = 0;
    int32_t patternPID = 0;
    int32_t towerId = 0;
};
