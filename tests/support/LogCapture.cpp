/*
 * Diverts log output into memory while a capture lives: the constructor switches the logger from
 * file to listeners, OnLogMessage stores each line, and the destructor puts the flags back. The
 * readers share m_Lines with the logging side, so they and Clear take m_Lock.
 */
#include "support/LogCapture.h"

LogCapture::LogCapture()
{
    // Saved before the switch below, as the destructor restores from it.
    m_OldFlags = Logger().GetOutputFlags();
    Logger().SetOutputFlags(LOGOUT_LISTENERS, LOGOUT_FILE);
    Logger().AddListener(this);
}

LogCapture::~LogCapture()
{
    Logger().RemoveListener(this);
    // The complement as second argument clears the flags that were off before, so the old set
    // returns exactly.
    Logger().SetOutputFlags(m_OldFlags, ~m_OldFlags);
}

void LogCapture::OnLogMessage(const char* text, int level, int, int)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Lines.push_back({text ? text : "", level});
}

std::vector<LogCapture::Line> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lines;
}

std::vector<std::string> LogCapture::Texts(int levelMask) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> out;
    // The mask picks by bit, so LOG_ERROR | LOG_WARNING keeps lines of either level.
    for (const Line& line : m_Lines)
        if (line.level & levelMask)
            out.push_back(line.text);
    return out;
}

size_t LogCapture::Count(int levelMask) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t n = 0;
    for (const Line& line : m_Lines)
        if (line.level & levelMask)
            ++n;
    return n;
}

bool LogCapture::Contains(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const Line& line : m_Lines)
        if (line.text.find(part) != std::string::npos)
            return true;
    return false;
}

std::string LogCapture::All() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string all;
    for (const Line& line : m_Lines)
        all += line.text;
    return all;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Lines.clear();
}
