#pragma once
// Collects the log lines written while it lives, and keeps them out of the log file.
// Tests of one executable may run side by side in separate processes, never in threads,
// so one capture at a time per process is enough.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/Logger.h"

class LogCapture : public CLogListener {
public:
    struct Line {
        std::string text;
        int level = 0;
    };

    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void OnLogMessage(const char* text, int level, int objectId, int propertyId) override;

    // Copies, so a test may read while another thread still logs.
    std::vector<Line> Lines() const;
    std::vector<std::string> Texts(int levelMask = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG) const;
    size_t Count(int levelMask = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG) const;
    size_t ErrorCount() const { return Count(LOG_ERROR); }
    bool Contains(const std::string& part) const;
    // Every line, one after the other (for failure messages).
    std::string All() const;
    void Clear();

private:
    mutable std::mutex m_Lock;
    std::vector<Line> m_Lines;
    uint32_t m_OldFlags = 0;
};
