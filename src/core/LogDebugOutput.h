#pragma once
// Output flag of the logger (beside LOGOUT_* in Logger.h, a bit they leave free): DEBUG lines
// go to the log file too. Without it they reach only the listeners, since behaviours and
// worker pools write them every tick and would drown everything else in the file.
#include <cstdint>

inline constexpr uint32_t LOGOUT_DEBUG_FILE = 4;
