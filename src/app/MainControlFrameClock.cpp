// The main loop's frame clock.
#include "app/MainControlFrameClock.h"

namespace {
constexpr int32_t kSecondMs = 1000;
}

int CMainControlFrameClock::BeginFrame(int32_t now)
{
    if (m_FrameCount == 0 && m_FramesThisSecond == 0) {
        m_LastFrameTime = now;
        m_NextSecondMark = now + kSecondMs;
    }
    const int elapsed = now - m_LastFrameTime;
    m_LastFrameTime = now;
    return elapsed;
}

bool CMainControlFrameClock::EndFrame(int elapsedMs, int32_t now)
{
    m_FrameMsThisSecond += elapsedMs;
    const bool secondDone = now - m_NextSecondMark >= 0;
    if (secondDone) {
        // This frame is not yet in the count, hence the + 1: 49 counted frames and this one over
        // 1000 ms give 20 ms.
        m_FrameMs = float(m_FrameMsThisSecond) / float(m_FramesThisSecond + 1);
        m_FrameMsThisSecond = 0;
    }
    ++m_FrameCount;
    ++m_FramesThisSecond;
    if (secondDone) {
        m_FrameRate = m_FramesThisSecond;
        m_FramesThisSecond = 0;
        // The mark moves by a fixed step, not from now, so one late frame does not shift the later
        // seconds.
        m_NextSecondMark += kSecondMs;
    }
    return secondDone;
}
