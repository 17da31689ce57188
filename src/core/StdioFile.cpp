/*
 * Adds text writing and line reading to CFile, fetching a line byte by byte.
 */
#include "core/StdioFile.h"

#include <cstring>

bool CStdioFile::WriteString(const char* text)
{
    const size_t n = text ? strlen(text) : 0;
    if (n == 0)
        return true;
    return Write(text, static_cast<uint32_t>(n));
}

bool CStdioFile::ReadString(std::string& line)
{
    line.clear();
    char c;
    // Tells an empty line (true) from the file's end (false).
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}
