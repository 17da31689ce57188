#pragma once
// Real-time measurement for frame pacing, profiling and timing logs. Nothing here may
// feed the simulation, which runs on game ticks only.
#include <cstdint>

class CClock {
public:
    virtual ~CClock() = default;
    // Milliseconds from an arbitrary origin; only differences mean anything.
    static int32_t GetTimeMs();
    // The system's millisecond tick count (32-bit, wraps after 49 days).
    static uint32_t GetTickCount();
    // Monotonic counter and its frequency (counts per second).
    static int64_t QueryCounter();
    static int64_t QueryFrequency();

    // Paced time for automated runs of the real program: with a pass length set, the tick count
    // and the millisecond time stand still within a main-loop pass and move on by that length at
    // EndPass, so the game does per pass what it does on a machine that draws exactly that fast,
    // however slow or busy this one is. 0 (the default) is the wall clock. The counter above
    // stays real: it measures work.
    static void SetPassLength(int ms);
    static int GetPassLength();
    static void EndPass();
};

// Shared rules of both stopwatch kinds.
struct StopwatchFields {
    int64_t m_Frequency;
    int64_t m_Start = 0;
    int32_t m_HasPerformanceCounter;
    int32_t m_Count = 0;
    double m_Mean = 0.0;
    double m_Last = 0.0;
    double m_Min = 0.0;
    double m_Max = 0.0;
    bool m_Running = false;

    explicit StopwatchFields(bool usePerformanceCounter = true);
    int64_t Now() const;
    void Start();
    void Stop();
    // Records one interval as if measured; also serves tests of the statistics.
    void AddInterval(double ms);
};

class CStopwatch {
public:
    CStopwatch() = default;
    // Without a performance counter intervals come from the millisecond tick count.
    explicit CStopwatch(bool usePerformanceCounter) : m_Fields(usePerformanceCounter) {}
    virtual ~CStopwatch() = default;
    void Start() { m_Fields.Start(); }
    void Stop() { m_Fields.Stop(); }
    double GetLastMs() const { return m_Fields.m_Last; }
    double GetMeanMs() const { return m_Fields.m_Mean; }
    double GetMinMs() const { return m_Fields.m_Min; }
    double GetMaxMs() const { return m_Fields.m_Max; }
    int32_t GetCount() const { return m_Fields.m_Count; }
    bool IsRunning() const { return m_Fields.m_Running; }
    StopwatchFields& Fields() { return m_Fields; }

private:
    StopwatchFields m_Fields;
};

// Same behaviour without a virtual table, for the engine's model loading.
class CEngineStopwatch {
public:
    CEngineStopwatch() = default;
    void Start() { m_Fields.Start(); }
    void Stop() { m_Fields.Stop(); }
    double GetLastMs() const { return m_Fields.m_Last; }
    double GetMeanMs() const { return m_Fields.m_Mean; }
    int32_t GetCount() const { return m_Fields.m_Count; }

private:
    StopwatchFields m_Fields;
};
