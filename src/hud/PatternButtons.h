#pragma once
// Messages of the castle build mode's plan buttons that more than one toolbar file answers.
#include <cstdint>

// The next lot of the player's castle plan.
inline constexpr int32_t kNextPlotButton = 332;
