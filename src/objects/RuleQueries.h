#pragma once
// Queries that the match rules and an object's services send to the walking behaviour; the
// answers the callers rely on are stated here.
#include <cstdint>

// The object's unit group id; negative without a group.
inline constexpr int32_t MSG_QUERY_GROUP_ID = 0x1500;
// The kind of the object's unit group (1..3 formations); -1 without a group.
inline constexpr int32_t MSG_QUERY_GROUP_KIND = 0x1300;
// 1 for a unit that others give way to in a collision.
inline constexpr int32_t MSG_QUERY_COLLISION_RANK = 0x2800;
