/*
 * Picks keywords, quoted text and numbers out of single .pef lines. Reading numbers stops at the
 * first field that does not parse, and the outputs from there on keep what the caller put in them,
 * so defaults must be set before the call.
 */
#include "render/effects/EffectKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pef {

bool Has(const std::string& line, const char* keyword) { return line.find(keyword) != std::string::npos; }

std::string Quoted(const std::string& line)
{
    const size_t first = line.find('"'), last = line.rfind('"');
    // No quote, or a single one that is both first and last, gives an empty string.
    if (first == std::string::npos || last == first)
        return {};
    return line.substr(first + 1, std::min<size_t>(last - first - 1, 255));
}

namespace {
// After the first blank-separated word.
const char* Values(const std::string& line)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    return p;
}
} // namespace

void ReadInts(const std::string& line, int32_t* out, int count)
{
    const char* p = Values(line);
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            return;
        out[i] = int32_t(v);
        p = end;
    }
}

void ReadFloats(const std::string& line, float* out, int count)
{
    const char* p = Values(line);
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
            return;
        out[i] = v;
        p = end;
    }
}

} // namespace pef

void EffectCurve::ReadPoints(const std::string& line, float factor)
{
    const char* p = line.c_str();
    // 0 on the line means Min and 64 means Max: with Min 0, Max 128 and factor 1, a 16 becomes 32.
    // No leading word is skipped here.
    const float unit = (Max - Min) / 64.0f;
    for (float& value : Values) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
            return;
        value = (Min + unit * v) * factor;
        p = end;
    }
}
