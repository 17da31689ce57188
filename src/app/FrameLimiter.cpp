/*
 * EndPass subtracts the work time since BeginPass from the frame length and sleeps off the rest.
 */
#include "app/FrameLimiter.h"

#include <chrono>
#include <thread>

#include "core/Clock.h"

double CSystemFrameClock::NowMs()
{
    return (double)CClock::QueryCounter() * 1000.0 / (double)CClock::QueryFrequency();
}

void CSystemFrameClock::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CFrameLimiter::BeginPass()
{
    m_PassStart = m_Clock.NowMs();
}

int CFrameLimiter::EndPass()
{
    m_LastWorkMs = m_Clock.NowMs() - m_PassStart;
    double remaining = FRAME_MS - m_LastWorkMs;
    int sleeps = 0;
    if (remaining < 1.0)
        return 0;
    double lastSleep;
    // Each sleep counts at its measured length: with 5 ms left and sleeps of 2 ms, 3 and then 1
    // remain, so it stops after two.
    do {
        double before = m_Clock.NowMs();
        m_Clock.SleepMs(1);
        lastSleep = m_Clock.NowMs() - before;
        remaining -= lastSleep;
        ++sleeps;
    } while (remaining >= lastSleep);
    return sleeps;
}
