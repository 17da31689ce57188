/*
 * Supplies real or paced milliseconds and a nanosecond counter, and builds the stopwatch
 * statistics on them. The tick count and the millisecond time share one source, which switches to
 * the paced value while a pass length is set; the counter stays on the steady clock. A stopwatch
 * takes its readings from the counter or the tick count, as chosen at construction.
 */
#include "core/Clock.h"

#include <atomic>
#include <chrono>

namespace {
using SteadyClock = std::chrono::steady_clock;

int64_t Nanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// Read from every thread; set before the main loop starts.
std::atomic<int> s_PassMs{0};
std::atomic<int64_t> s_PacedMs{0};

int64_t Milliseconds()
{
    return s_PassMs.load(std::memory_order_relaxed) > 0 ? s_PacedMs.load(std::memory_order_relaxed)
                                                        : Nanoseconds() / 1000000;
}
}

int64_t CClock::QueryCounter() { return Nanoseconds(); }
int64_t CClock::QueryFrequency() { return 1000000000LL; }

uint32_t CClock::GetTickCount()
{
    return (uint32_t)Milliseconds();
}

int32_t CClock::GetTimeMs()
{
    return (int32_t)Milliseconds();
}

void CClock::SetPassLength(int ms)
{
    // Paced time goes on from the wall clock's reading, so no difference taken across the
    // switch goes backwards.
    if (ms > 0 && s_PassMs.load() <= 0)
        s_PacedMs = Nanoseconds() / 1000000;
    // Zero and negative lengths both go back to the wall clock. Changing one positive length for
    // another keeps the paced time reached so far.
    s_PassMs = ms > 0 ? ms : 0;
}

int CClock::GetPassLength() { return s_PassMs.load(); }

void CClock::EndPass()
{
    if (const int ms = s_PassMs.load(std::memory_order_relaxed); ms > 0)
        s_PacedMs.fetch_add(ms, std::memory_order_relaxed);
}

StopwatchFields::StopwatchFields(bool usePerformanceCounter)
    : m_Frequency(usePerformanceCounter ? CClock::QueryFrequency() : 1000),
      m_HasPerformanceCounter(usePerformanceCounter ? 1 : 0)
{
}

int64_t StopwatchFields::Now() const
{
    return m_HasPerformanceCounter ? CClock::QueryCounter() : (int64_t)CClock::GetTickCount();
}

void StopwatchFields::Start()
{
    m_Start = Now();
    m_Running = true;
}

void StopwatchFields::Stop()
{
    // A stop without a start clears the last interval but leaves count, mean, minimum and maximum
    // alone.
    if (!m_Running) {
        m_Last = 0.0;
        return;
    }
    int64_t diff = Now() - m_Start;
    // With a start at 0xFFFFFFF0 and a stop at 0x10 the difference is negative, and the cast turns
    // it into the true 32 ms.
    if (!m_HasPerformanceCounter)
        diff = (int64_t)(uint32_t)diff; // the tick count wraps as a 32-bit value
    AddInterval((double)((long double)diff / (long double)m_Frequency * 1000.0L));
    m_Running = false;
}

void StopwatchFields::AddInterval(double interval)
{
    bool first = m_Count == 0;
    m_Count = m_Count + 1;
    m_Last = interval;
    // Running mean without a stored sum; m_Count already includes this interval. After 10 and then
    // 20 it is 10 + (20 - 10) / 2 = 15.
    m_Mean = m_Mean + (interval - m_Mean) / m_Count;
    if (first) {
        m_Min = interval;
        m_Max = interval;
    }
    if (!(interval >= m_Min)) m_Min = interval;
    if (interval > m_Max) m_Max = interval;
}
