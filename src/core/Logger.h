#pragma once
// The program's one log. Callers pass German texts in Windows-1252; the logger only adds the
// prefix (game time while a game runs, level tag, object and property ids) to file lines and
// writes them as UTF-8. Listeners (the consoles) get the raw 8-bit text, called under the
// logger's lock: a listener must never log itself.
//
// Start-up logs before it knows whether the log file is wanted: with LOGOUT_BUFFER set the
// file lines are kept in memory until the file bit is set (they are then written first) or
// EndStartupBuffer decides.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>

enum ELogLevel : int32_t {
    LOG_ERROR = 1,
    LOG_WARNING = 2,
    LOG_INFO = 4,
    LOG_DEBUG = 8,
};

// Output flags, a set of their own (not the level bits).
enum ELogOutput : uint32_t {
    LOGOUT_LISTENERS = 1,
    LOGOUT_FILE = 2,
    LOGOUT_NOFLUSH = 8,
    LOGOUT_BUFFER = 16,
};

// Receives every message while the listener bit is set (the console implements it).
class CLogListener {
public:
    virtual ~CLogListener() = default;
    virtual void OnLogMessage(const char* text, int level, int objectId, int propertyId) = 0;
};

// Game time for the line prefix; the running game's handle manager implements it.
class CLogClockSource {
public:
    virtual ~CLogClockSource() = default;
    // Ticks of 100 ms since the level started.
    virtual int32_t GetGameTickCounter() const = 0;
};

class CLogger {
public:
    static constexpr int TEXT_MAX = 512;

    CLogger();
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WarningObject(int objectId, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WarningTagged(int objectId, int propertyId, const char* text);
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void InfoObject(int objectId, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DebugTagged(int objectId, int propertyId, const char* text);

    // flags = set | (flags & ~clear)
    void SetOutputFlags(uint32_t set, uint32_t clear);
    uint32_t GetOutputFlags() const { return m_OutputFlags; }
    // Safe while other threads log: the list only changes under the lock.
    void AddListener(CLogListener* listener);
    void RemoveListener(CLogListener* listener);
    void SetClockSource(const CLogClockSource* source) { m_ClockSource.store(source, std::memory_order_release); }
    std::string FormatPrefix(int level, int objectId, int propertyId) const;
    bool OpenLogFile();

    // Where the log file is created ("" = current folder); for tests and tools.
    void SetLogFolder(const std::string& folder);
    std::string GetLogFileName();
    // Closes the file and forgets an earlier failure, so the next line opens a new one.
    void CloseLogFile();
    // Ends buffering: the kept lines go to the file when always is set, or when one of them
    // is an error or a warning (a start-up that went wrong leaves a trace even with the log
    // switched off); otherwise they are dropped.
    void EndStartupBuffer(bool always);

    // Windows-1252 -> UTF-8; line ends stay as they are.
    static std::string ToUtf8(const char* text);

private:
    void Formatted(int level, int objectId, const char* format, va_list args);
    void Tagged(int level, int objectId, int propertyId, const char* text);
    void Output(const char* text);
    void WriteBuffered();

    std::recursive_mutex m_Lock;
    FILE* m_File = nullptr;
    std::atomic<uint32_t> m_OutputFlags{0};
    bool m_OpenFailed = false;
    std::list<CLogListener*> m_Listeners;
    int m_CurObject = -1;
    int m_CurProperty = -1;
    int m_CurLevel = -1;
    char m_Text[TEXT_MAX + 1] = {};
    // Set by the main thread while the sound and network threads log.
    std::atomic<const CLogClockSource*> m_ClockSource{nullptr};
    std::string m_LogFolder;
    std::string m_LogFileName;
    // File lines kept while buffering (bounded), and whether one of them is a warning or worse.
    std::string m_Buffered;
    bool m_BufferedTrouble = false;
};

// The one instance, alive from static construction to static destruction.
CLogger& Logger();
