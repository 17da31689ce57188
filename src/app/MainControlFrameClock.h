#pragma once
// CMainControlFrameClock: the main loop's clock between two presented frames and the rates the
// overlay shows. A part of CMainControl; it reads no clock itself, the loop hands it the time
// (ms, wrapping) so that a paced test run counts as a real one does.
//
// Threads: main thread only.
#include <cstdint>

class CMainControlFrameClock {
public:
    // The ms since the previous frame; the first frame's clock starts at now (0 elapsed).
    int BeginFrame(int32_t now);
    // After the frame was presented. True when a full second has gone by: the mean frame time
    // of that second is new (the frame rate follows with this frame counted).
    bool EndFrame(int elapsedMs, int32_t now);

    // Frames presented in the last full second.
    int GetFrameRate() const { return m_FrameRate; }
    uint32_t GetFrameCount() const { return m_FrameCount; }
    // Mean ms per frame over the last full second.
    float GetFrameMs() const { return m_FrameMs; }

private:
    int32_t m_LastFrameTime = 0;
    int32_t m_NextSecondMark = 0;
    int m_FramesThisSecond = 0;
    int m_FrameRate = 0;
    uint32_t m_FrameCount = 0;
    int m_FrameMsThisSecond = 0;
    float m_FrameMs = 0;
};
