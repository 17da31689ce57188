/*
 * Maps case byte by byte and cuts paths into directory, file name and title. The two static
 * character mappers carry the case rules, and LastSeparator decides where a path splits, so the
 * directory and file name functions agree on the cut. NormaliseResourceName builds the lookup key
 * for resources from these pieces. The Get functions wrap the Extract functions for callers that
 * want a return value.
 */
#include "core/PathFunctions.h"

#include <cstdint>
#include <cstring>

namespace {

char LowerUmlaut(char c)
{
    // Where char is signed, bytes above 0x7F would be negative and never match the umlaut codes
    // below.
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    if (b == 0xC4 || b == 0xD6 || b == 0xDC)
        return static_cast<char>(b + 0x20);
    return c;
}

char UpperUmlaut(char c)
{
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if (b == 0xE4 || b == 0xF6 || b == 0xFC)
        return static_cast<char>(b - 0x20);
    return c;
}

// Position of the separator that ends the directory part, npos without one.
size_t LastSeparator(const std::string& path)
{
    // A "/" wins even if a backslash follows it: "a/b\c" splits into "a/" and "b\c".
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        return slash;
    return path.rfind('\\');
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

void MakeLowerUmlaut(std::string& text)
{
    for (char& c : text)
        c = LowerUmlaut(c);
}

bool IsBareFileName(const std::string& name)
{
    if (name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

void MakeUpperUmlaut(std::string& text)
{
    for (char& c : text)
        c = UpperUmlaut(c);
}

std::string ToLowerUmlaut(std::string text)
{
    MakeLowerUmlaut(text);
    return text;
}

void LowerCaseUmlautInPlace(char* buffer)
{
    if (!buffer)
        return;
    for (; *buffer; ++buffer)
        *buffer = LowerUmlaut(*buffer);
}

int FindLastChar(const char* text, char character)
{
    if (!text)
        return -1;
    const char* p = strrchr(text, character);
    // strrchr finds the terminator when asked for character 0, so that case is turned into -1
    // here.
    return p && character ? static_cast<int>(p - text) : -1;
}

void ExtractDirectory(const std::string& path, std::string& out)
{
    const size_t sep = LastSeparator(path);
    if (sep == std::string::npos) {
        out.clear();
        return;
    }
    out = path.substr(0, sep + 1);
    MakeLowerUmlaut(out);
}

void ExtractFileName(const std::string& path, std::string& out)
{
    const size_t sep = LastSeparator(path);
    if (sep == std::string::npos) {
        out = path;
        return;
    }
    out = path.substr(sep + 1);
    MakeLowerUmlaut(out);
}

void ExtractTitle(const std::string& path, std::string& out)
{
    ExtractFileName(path, out);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    const size_t dot = out.rfind('.');
    if (dot != std::string::npos)
        out.resize(dot);
}

std::string GetDirectoryPart(const std::string& path)
{
    std::string out;
    ExtractDirectory(path, out);
    return out;
}

std::string GetFileNamePart(const std::string& path)
{
    std::string out;
    ExtractFileName(path, out);
    return out;
}

std::string GetTitlePart(const std::string& path)
{
    std::string out;
    ExtractTitle(path, out);
    return out;
}

std::string NormaliseResourceName(const std::string& path, bool trim)
{
    size_t first = 0, last = path.size();
    if (trim) {
        // Both loops stop where first meets last, so a name of nothing but white space becomes "".
        while (first < last && IsWhite(path[first]))
            ++first;
        while (last > first && IsWhite(path[last - 1]))
            --last;
    }
    std::string name = path.substr(first, last - first);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    MakeLowerUmlaut(name);
    // The dot must go before the slash: ".\Data\A.txt" is "./data/a.txt" by now, then
    // "/data/a.txt", then "data/a.txt". Just one of each is dropped, so "//x" keeps a slash.
    if (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    return name;
}
