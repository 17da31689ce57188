#pragma once
// Reading a trigger record's parameter strings: numbers as atoi reads them (held at the int's
// ends), missing parameters as 0 and "".
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

inline int32_t ScriptParamInt(const std::vector<std::string>& params, size_t index)
{
    if (index >= params.size())
        return 0;
    const long long value = std::strtoll(params[index].c_str(), nullptr, 10);
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

inline const std::string& ScriptParamText(const std::vector<std::string>& params, size_t index)
{
    static const std::string empty;
    return index < params.size() ? params[index] : empty;
}

// The script's arithmetic wraps like the 32-bit ints it was written for.
inline int32_t WrapScriptInt(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// value x 0.01 x percent, truncated toward zero, as the scripts were timed.
inline int32_t ScriptPercentOf(int32_t value, int32_t percent)
{
    const double scaled = double(value) * 0.01 * double(percent);
    if (scaled >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}
