#pragma once
// Holds the main loop to 60 passes a second. A pass that took less than a frame sleeps the
// rest in 1 ms steps and stops as soon as another step would overshoot, so a pass ends up
// to one sleep short of the target rather than past it; a pass that took more than
// 15.67 ms never waits.

// Time and sleep for the limiter; the real one uses the monotonic counter, tests their own.
class CFrameClock {
public:
    virtual ~CFrameClock() = default;
    virtual double NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

class CSystemFrameClock : public CFrameClock {
public:
    double NowMs() override;
    void SleepMs(int ms) override;
};

class CFrameLimiter {
public:
    static constexpr double FRAME_MS = 16.666666;

    explicit CFrameLimiter(CFrameClock& clock) : m_Clock(clock) {}
    void BeginPass();
    // Waits out the rest of the pass; returns how many 1 ms sleeps it took.
    int EndPass();
    // Length of the last pass without its wait, in milliseconds.
    double GetLastWorkMs() const { return m_LastWorkMs; }

private:
    CFrameClock& m_Clock;
    double m_PassStart = 0.0;
    double m_LastWorkMs = 0.0;
};
