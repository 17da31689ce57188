#pragma once
// What the developer overlay and the profiler take from a running game each frame: the path
// searches' time, the map cells the camera shows, and whether the model loaders are at work.
// With the overlay on, these lines also go to the log (once a second, and the loader line
// whenever it changes), so that they can be read without the screen.
//
// Threads: main thread only, in the frame step.
#include "app/DeveloperOverlay.h"
#include "app/Profiler.h"

class CHandleManager;

// This frame's measured game times for the profiler's row (the path searches' time is taken:
// the next frame starts from 0).
CProfiler::GameTimes TakeMeasuredGameTimes(CHandleManager* handles);
// Also logs those lines, as "Overlay <line>".
void AddOverlayGameCounters(OverlayCounters::Game& game, CHandleManager& handles, const CProfiler& profiler);
