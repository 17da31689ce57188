#include "core/Clock.h"

#include <chrono>

namespace {
using SteadyClock = std::chrono::steady_clock;

int64_t Nanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}
}

int64_t CClock::QueryCounter() { return Nanoseconds(); }
int64_t CClock::QueryFrequency() { return 1000000000LL; }

uint32_t CClock::GetTickCount()
{
    return (uint32_t)(Nanoseconds() / 1000000);
}

int32_t CClock::GetTimeMs()
{
    return (int32_t)(QueryCounter() * 1000 / QueryFrequency());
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
    if (!m_Running) {
        m_Last = 0.0;
        return;
    }
    int64_t diff = Now() - m_Start;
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
    m_Mean = m_Mean + (interval - m_Mean) / m_Count;
    if (first) {
        m_Min = interval;
        m_Max = interval;
    }
    if (!(interval >= m_Min)) m_Min = interval;
    if (interval > m_Max) m_Max = interval;
}
