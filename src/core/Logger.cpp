/*
 * Turns each log call into one message under a recursive lock. The public calls drop out early
 * while no output flag is set; the others store level, object and property in the m_Cur fields and
 * pass the text to Output. Output hands it unchanged to the listeners, then builds a prefix and a
 * UTF-8 body for the file. While start-up buffers, those lines gather in m_Buffered until
 * SetOutputFlags, EndStartupBuffer or a direct write deals with them. The file is opened when
 * there is something to put in it.
 */
#include "core/Logger.h"

#include "core/LogDebugOutput.h"

#include "core/Clock.h"
#include "core/FsName.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

CLogger& Logger()
{
    // Constructed at the first call, so code running in another file's static initialiser can
    // already log.
    static CLogger instance;
    return instance;
}

namespace {
// Lines kept while start-up buffers: far more than a start-up writes.
constexpr size_t BUFFER_MAX = 256 * 1024;
}  // namespace

CLogger::CLogger() = default;

CLogger::~CLogger()
{
    if (m_File)
        fclose(m_File);
}

void CLogger::Error(const char* format, ...)
{
    // The flags are atomic, so this test needs no lock and spares the formatting while the log is
    // off.
    if (!m_OutputFlags) return;
    va_list args;
    va_start(args, format);
    Formatted(LOG_ERROR, -1, format, args);
    va_end(args);
}

void CLogger::Warning(const char* format, ...)
{
    if (!m_OutputFlags) return;
    va_list args;
    va_start(args, format);
    Formatted(LOG_WARNING, -1, format, args);
    va_end(args);
}

void CLogger::WarningObject(int objectId, const char* format, ...)
{
    if (!m_OutputFlags) return;
    va_list args;
    va_start(args, format);
    Formatted(LOG_WARNING, objectId, format, args);
    va_end(args);
}

void CLogger::Info(const char* format, ...)
{
    if (!m_OutputFlags) return;
    va_list args;
    va_start(args, format);
    Formatted(LOG_INFO, -1, format, args);
    va_end(args);
}

void CLogger::InfoObject(int objectId, const char* format, ...)
{
    if (!m_OutputFlags) return;
    va_list args;
    va_start(args, format);
    Formatted(LOG_INFO, objectId, format, args);
    va_end(args);
}

void CLogger::WarningTagged(int objectId, int propertyId, const char* text)
{
    if (!m_OutputFlags) return;
    Tagged(LOG_WARNING, objectId, propertyId, text);
}

void CLogger::DebugTagged(int objectId, int propertyId, const char* text)
{
    if (!m_OutputFlags) return;
    // A debug line has two possible takers, the listeners and the file with its debug bit. With
    // neither set it is dropped here, before the lock, even while start-up buffers.
    if (!(m_OutputFlags & (LOGOUT_LISTENERS | LOGOUT_DEBUG_FILE))) return;
    Tagged(LOG_DEBUG, objectId, propertyId, text);
}

// Formats into the shared m_Text, so the lock is taken before vsnprintf and held until Output has
// finished with the text. Longer texts are cut to TEXT_MAX bytes; Tagged passes its text on uncut.
// The property is set to -1 (none) so that the one of an earlier tagged message does not stick.
void CLogger::Formatted(int level, int objectId, const char* format, va_list args)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    vsnprintf(m_Text, sizeof(m_Text), format, args);
    m_CurLevel = level;
    m_CurObject = objectId;
    m_CurProperty = -1;
    Output(m_Text);
}

void CLogger::Tagged(int level, int objectId, int propertyId, const char* text)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_CurLevel = level;
    m_CurObject = objectId;
    m_CurProperty = propertyId;
    Output(text ? text : "");
}

void CLogger::Output(const char* text)
{
    if (!*text) return;
    if (m_OutputFlags & LOGOUT_LISTENERS) {
        for (CLogListener* listener : m_Listeners)
            listener->OnLogMessage(text, m_CurLevel, m_CurObject, m_CurProperty);
    }
    const uint32_t flags = m_OutputFlags;
    // The file bit outranks the buffer bit: with both set, the line goes straight to the file.
    const bool buffering = (flags & LOGOUT_BUFFER) && !(flags & LOGOUT_FILE);
    if (!(flags & LOGOUT_FILE) && !buffering)
        return;
    if (m_CurLevel == LOG_DEBUG && !(flags & LOGOUT_DEBUG_FILE))
        return;
    std::string prefix = FormatPrefix(m_CurLevel, m_CurObject, m_CurProperty);
    std::string body;
    body.reserve(strlen(text) + 16);
    // Line feeds become CR LF before the conversion, which passes bytes below 0x80 through
    // unchanged.
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') body += "\r\n";
        else body += *p;
    }
    body = ToUtf8(body.c_str());
    if (buffering) {
        // A line that would push the buffer past BUFFER_MAX is dropped whole. The trouble mark is
        // set even then, so an error that found no room still makes EndStartupBuffer(false) write
        // what was kept.
        if (m_Buffered.size() + prefix.size() + body.size() <= BUFFER_MAX) {
            m_Buffered += prefix;
            m_Buffered += body;
        }
        if (m_CurLevel == LOG_ERROR || m_CurLevel == LOG_WARNING)
            m_BufferedTrouble = true;
        return;
    }
    if (!OpenLogFile())
        return;
    // Kept lines go out ahead of this one, so the file stays in the order of logging.
    WriteBuffered();
    fwrite(prefix.data(), 1, prefix.size(), m_File);
    fwrite(body.data(), 1, body.size(), m_File);
    if (!(flags & LOGOUT_NOFLUSH))
        fflush(m_File);
}

void CLogger::WriteBuffered()
{
    if (m_Buffered.empty() || !m_File)
        return;
    fwrite(m_Buffered.data(), 1, m_Buffered.size(), m_File);
    // Flushed whatever LOGOUT_NOFLUSH says.
    fflush(m_File);
    m_Buffered.clear();
    m_Buffered.shrink_to_fit();
    m_BufferedTrouble = false;
}

void CLogger::SetOutputFlags(uint32_t set, uint32_t clear)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Bits in both arguments end up set. With flags 17 (listeners and buffer), set 2 and clear 16
    // give 3: listeners and file.
    m_OutputFlags = set | (m_OutputFlags.load() & ~clear);
    // Lines kept from before the file was wanted come first in it.
    if ((m_OutputFlags & LOGOUT_FILE) && !m_Buffered.empty() && OpenLogFile())
        WriteBuffered();
}

void CLogger::EndStartupBuffer(bool always)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The bit goes first, so later lines are no longer kept. The buffer is emptied below in every
    // case, also when the file cannot be opened.
    m_OutputFlags = m_OutputFlags.load() & ~LOGOUT_BUFFER;
    if (!m_Buffered.empty() && (always || m_BufferedTrouble) && OpenLogFile())
        WriteBuffered();
    m_Buffered.clear();
    m_Buffered.shrink_to_fit();
    m_BufferedTrouble = false;
}

void CLogger::AddListener(CLogListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Listeners.push_front(listener);
}

void CLogger::RemoveListener(CLogListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Listeners.remove(listener);
}

void CLogger::SetLogFolder(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_LogFolder = folder;
}

std::string CLogger::GetLogFileName()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_LogFileName;
}

// Bytes below 0x80 are copied; the others become two or three bytes, depending on their Unicode
// value. For example 0xFC (U+00FC) gives C3 BC, and 0x80, the euro sign U+20AC, gives E2 82 AC.
std::string CLogger::ToUtf8(const char* text)
{
    std::string out;
    out.reserve(strlen(text));
    for (const char* p = text; *p; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte < 0x80) {
            out += *p;
            continue;
        }
        const char16_t unit = Cp1252ToUnicode(byte);
        if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

std::string CLogger::FormatPrefix(int level, int objectId, int propertyId) const
{
    char objectPart[24] = "";
    char propertyPart[24] = "";
    // An id of -1 means none and adds nothing to the prefix.
    if (objectId != -1)
        snprintf(objectPart, sizeof(objectPart), "0x%08X: ", (unsigned)objectId);
    if (propertyId != -1)
        snprintf(propertyPart, sizeof(propertyPart), "PID %2d: ", propertyId);

    std::string prefix;
    if (level != -1) {
        if (const CLogClockSource* clock = m_ClockSource.load(std::memory_order_acquire)) {
            // Ticks become milliseconds, shown as minutes, seconds and hundredths. Tick 754 is
            // 75400 ms and prints [01:15:40]; the minutes start again at 0 after an hour.
            int32_t t = clock->GetGameTickCounter() * 100;
            char time[40];
            snprintf(time, sizeof(time), "[%02d:%02d:%02d]", (t / 60000) % 60, (t / 1000) % 60, (t / 10) % 100);
            prefix = time;
            switch (level) {
            case LOG_ERROR: prefix += " ERROR  :"; break;
            case LOG_WARNING: prefix += " WARNING:"; break;
            case LOG_INFO: prefix += " INFO   :"; break;
            case LOG_DEBUG: prefix += " DEBUG  :"; break;
            default: prefix += "         "; break;
            }
        } else {
            switch (level) {
            case LOG_ERROR: prefix = "ERROR  :"; break;
            case LOG_WARNING: prefix = "WARNING:"; break;
            case LOG_INFO: prefix = "INFO   :"; break;
            case LOG_DEBUG: prefix = "DEBUG  :"; break;
            default: prefix = "        "; break;
            }
        }
    }
    prefix += objectPart;
    prefix += propertyPart;
    return prefix;
}

bool CLogger::OpenLogFile()
{
    if (m_File) return true;
    // A failed open is remembered, so later lines do not try the disk again until CloseLogFile
    // resets the mark.
    if (m_OpenFailed) return false;
    char host[256] = {};
    char name[300];
    unsigned tick = (unsigned)CClock::GetTickCount();
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0]) {
        // Cuts the host name to 15 characters; a shorter one already ends earlier.
        host[15] = '\0';
        // A host name is outside input for a file name: keep it a bare name.
        for (char* p = host; *p; ++p)
            if (*p == '/' || *p == '\\' || (unsigned char)*p < 32) *p = '_';
        snprintf(name, sizeof(name), "%s_%d.log", host, (int)tick);
    } else {
        snprintf(name, sizeof(name), "LOGFILE_%d.log", (int)tick);
    }
    std::string path = m_LogFolder.empty() ? std::string(name) : m_LogFolder + "/" + name;
    // Binary mode keeps the CR LF pairs and UTF-8 bytes as Output built them.
    m_File = fopen(path.c_str(), "wb");
    if (!m_File) {
        m_OpenFailed = true;
        return false;
    }
    m_LogFileName = path;
    return true;
}

void CLogger::CloseLogFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_File) fclose(m_File);
    m_File = nullptr;
    m_OpenFailed = false;
    m_LogFileName.clear();
}
