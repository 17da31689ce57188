#pragma once
// What the developer overlay and the profiler take from a running game each frame: the path
// searches' time, the map cells the camera shows, and whether the model loaders are at work.
// With the overlay on, these lines also go to the log (once a second, and the loader line
// whenever it changes), so that they can be read without the screen.
//
// Threads: main thread only, in the frame step.
#include "app/DeveloperOverlay.h"
#include "app/Profiler.h"

class CGameEngine;
class CHandleManager;

// This frame's measured game times for the profiler's row (taken: the next frame starts from 0).
// The game's parts are measured only while the mode shows them (the game-tick details, 3 and
// 4); handles null: no game runs.
CProfiler::GameTimes TakeMeasuredGameTimes(CHandleManager* handles, int profilerMode);
// Also logs those lines, as "Overlay <line>".
void AddOverlayGameCounters(OverlayCounters::Game& game, CHandleManager& handles, const CProfiler& profiler);
// After each step of a level load: marks the step and moves the models' and the animations'
// loading time of it into their slots (taken from the game: the next step starts from 0).
void MarkLevelLoadStep(CProfiler& profiler, CGameEngine& game);
