#pragma once
// The millisecond tick count that GUI timings (carets, slides, refreshes, credits) run on:
// the system's, unaffected by a paused game. Tests may put their own clock in its place.
#include <cstdint>
#include <functional>

uint32_t GuiTickCount();
// An empty function restores the system clock.
void SetGuiTickSource(std::function<uint32_t()> source);
