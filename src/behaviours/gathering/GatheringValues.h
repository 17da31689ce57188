#pragma once
// Numbers the gathering behaviours and the animals share.
#include <cstdint>

namespace gather {
// The order came from the player, not from the worker pool.
inline constexpr int32_t kWorkerByPlayer = 1;
// Type value: how much a gatherer carries at once.
inline constexpr int32_t kCapacityValue = 17;
// The path planes a way to a resource is searched on.
inline constexpr int32_t kFirstPlane = 0, kLastPlane = 3;
// The region number of a cell that lies in no region.
inline constexpr int32_t kNoRegion = 0xFFFF;
}  // namespace gather
