/*
 * Measures nested parts of a thread's work and adds each part's own time to thread-local counters.
 * Open scopes form a chain through m_Outer, with the innermost in t_Times; each one reports its
 * full time to its encloser when it ends. Scopes must therefore end in reverse order of opening,
 * on the thread that opened them.
 */
#include "core/MeasuredGameTimes.h"

#include <chrono>

namespace {

double SteadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ThreadTimes {
    MeasuredGameTimes times{};
    MeasuredClock clock = SteadyMs;
    CMeasuredGameTimeScope* innermost = nullptr;
    bool on = false;
};

thread_local ThreadTimes t_Times;

}  // namespace

void SetGameTimesMeasured(bool on, MeasuredClock clock)
{
    // Switching on again while already on keeps the counters.
    if (on != t_Times.on || !on)
        t_Times.times.fill(0.0f);
    t_Times.on = on;
    t_Times.clock = clock ? clock : SteadyMs;
}

bool AreGameTimesMeasured() { return t_Times.on; }

MeasuredGameTimes TakeGameTimes()
{
    const MeasuredGameTimes times = t_Times.times;
    t_Times.times.fill(0.0f);
    return times;
}

CMeasuredGameTimeScope::CMeasuredGameTimeScope(EMeasuredGameTime part) : m_Part(part)
{
    if (!t_Times.on || part < 0 || part >= MEASURED_COUNT)
        return;
    m_Active = true;
    m_Outer = t_Times.innermost;
    t_Times.innermost = this;
    m_Start = t_Times.clock();
}

CMeasuredGameTimeScope::~CMeasuredGameTimeScope()
{
    if (!m_Active)
        return;
    const double spent = t_Times.clock() - m_Start;
    // Switched off meanwhile: the counters were emptied, the scopes still unwind.
    if (t_Times.on) {
        // With 10 ms spent, 4 of them in an inner scope, 6 ms are counted here.
        const double own = spent - m_Inner;
        if (own > 0.0)
            t_Times.times[static_cast<size_t>(m_Part)] += static_cast<float>(own);
    }
    if (m_Outer)
        m_Outer->m_Inner += spent;
    t_Times.innermost = m_Outer;
}
