#pragma once
// printf-style formatting into a std::string, for log, console and overlay lines.
#include <cstdio>
#include <string>

template <class... Args>
std::string FormatText(const char* format, Args... args)
{
    char text[160];
    const int length = std::snprintf(text, sizeof text, format, args...);
    if (length < 0)
        return {};
    if (size_t(length) < sizeof text)
        return std::string(text, size_t(length));
    std::string long_text(size_t(length) + 1, '\0');
    std::snprintf(long_text.data(), long_text.size(), format, args...);
    long_text.resize(size_t(length));
    return long_text;
}
