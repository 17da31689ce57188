#pragma once
// Wall-clock time of the parts of the game step the profiler shows on their own (its game-tick
// details): point-to-point walking, path planning, the fog and its transfer to the grids and the
// display, and the attack searches. A part's scope counts only its own time: a scope opened
// inside another (a path planned during a walk) is kept out of the enclosing one, so the parts
// never add up to more than the step.
//
// Nothing is measured until the thread asks for it (SetGameTimesMeasured): the simulation, the
// tools and the tests pay one test of a flag per scope. The times never feed the simulation.
//
// Threads: per thread; each thread that runs a game has its own counters.
#include <array>
#include <cstdint>

enum EMeasuredGameTime : int {
    MEASURED_PTTOPT = 0,
    MEASURED_PATHPLANNER,
    MEASURED_FOG,
    MEASURED_FOG_TRANSFER,
    MEASURED_ATTACK_SEARCH,
    MEASURED_COUNT,
};

using MeasuredGameTimes = std::array<float, MEASURED_COUNT>;
// Milliseconds from an arbitrary origin.
using MeasuredClock = double (*)();

// Turns measuring on or off for this thread; off also empties the counters. clock: null is the
// steady clock (tests give their own).
void SetGameTimesMeasured(bool on, MeasuredClock clock = nullptr);
bool AreGameTimesMeasured();
// This thread's counters since the last call, in milliseconds; they start again from 0.
MeasuredGameTimes TakeGameTimes();

class CMeasuredGameTimeScope {
public:
    explicit CMeasuredGameTimeScope(EMeasuredGameTime part);
    ~CMeasuredGameTimeScope();
    CMeasuredGameTimeScope(const CMeasuredGameTimeScope&) = delete;
    CMeasuredGameTimeScope& operator=(const CMeasuredGameTimeScope&) = delete;

private:
    CMeasuredGameTimeScope* m_Outer = nullptr;
    double m_Start = 0.0;
    double m_Inner = 0.0;  // time of the scopes opened inside this one
    EMeasuredGameTime m_Part;
    bool m_Active = false;
};
