/*
 * Reads fields one after another from the front of a single text line and checks strings taken
 * from such lines. Each successful read cuts what it consumed off m_Text, so calls must follow the
 * order of the fields. The first mismatch sets m_Stopped, after which further reads return false
 * at once; a number that does not fit also sets m_Fault, which callers ask for after the whole
 * chain.
 */
#include "world/PatternFileScanner.h"

#include "core/PathFunctions.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

bool CPatternFileScanner::Stop(bool fault)
{
    m_Stopped = true;
    m_Fault = m_Fault || fault;
    return false;
}

void CPatternFileScanner::SkipBlanks()
{
    size_t i = 0;
    while (i < m_Text.size() && IsBlank(m_Text[i]))
        ++i;
    m_Text.remove_prefix(i);
}

bool CPatternFileScanner::Lit(std::string_view literal)
{
    if (m_Stopped)
        return false;
    for (char c : literal) {
        if (IsBlank(c)) {
            SkipBlanks();
            continue;
        }
        if (m_Text.empty() || m_Text.front() != c)
            return Stop();
        m_Text.remove_prefix(1);
    }
    return true;
}

template <typename T, typename... Format>
bool CPatternFileScanner::Number(T& out, Format... format)
{
    if (m_Stopped)
        return false;
    SkipBlanks();
    // from_chars takes no plus sign; the files' writer did.
    const bool plus = !m_Text.empty() && m_Text.front() == '+';
    const char* begin = m_Text.data() + (plus ? 1 : 0);
    const char* end = m_Text.data() + m_Text.size();
    // from_chars accepts a minus itself, so without this test "+-5" would read as -5.
    if (plus && begin < end && *begin == '-')
        return Stop();
    T value{};
    const auto [next, error] = std::from_chars(begin, end, value, format...);
    if (error == std::errc::result_out_of_range)
        return Stop(true);
    if (error != std::errc())
        return Stop();
    // Counted from m_Text and not from begin, so a skipped plus is consumed too: "+12 Y" loses
    // three characters.
    m_Text.remove_prefix(static_cast<size_t>(next - m_Text.data()));
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return Stop(true);
    out = value;
    return true;
}

bool CPatternFileScanner::Int(int32_t& out)
{
    return Number(out);
}

bool CPatternFileScanner::Float(float& out)
{
    return Number(out, std::chars_format::general);
}

bool CPatternFileScanner::Word()
{
    if (m_Stopped)
        return false;
    SkipBlanks();
    size_t i = 0;
    while (i < m_Text.size() && !IsBlank(m_Text[i]))
        ++i;
    if (i == 0)
        return Stop();
    m_Text.remove_prefix(i);
    return true;
}

bool QuotedValue(std::string_view line, std::string& out)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    // A lone quote is found by both searches at the same place. An empty pair is accepted and
    // gives an empty text.
    if (first == std::string_view::npos || last == first)
        return false;
    out.assign(line.substr(first + 1, last - first - 1));
    return true;
}

bool CheckPatternFileName(std::string& name)
{
    if (name.empty() || name.size() > PATTERN_NAME_MAX || name.front() == '/' || name.front() == '\\')
        return false;
    size_t start = 0;
    // Runs one step past the last character so that the final path part is tested too: "a/.." is
    // refused, while "a..b" is a single part and passes.
    for (size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        if (!end) {
            // Where char is signed, an umlaut would be negative and count as below 0x20.
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F || c == ':')
                return false;
        }
        if (end || name[i] == '/' || name[i] == '\\') {
            if (name.compare(start, i - start, "..") == 0)
                return false;
            start = i + 1;
        }
    }
    MakeLowerUmlaut(name);
    return true;
}
