#pragma once
// The lines of the castle's tile and object files, scanned as the files' writer scanned them:
// blanks before a number are skipped, a blank in a literal skips any number of blanks, every
// other character of a literal must match, and scanning stops at the first field that does not
// parse, fields not reached keeping their values. Numbers beyond their type and "nan" or "inf"
// stop it too, and are a fault the reader refuses the file for.
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>

// Names in these files are lower-cased paths of further data files; longer ones were never
// written.
inline constexpr size_t PATTERN_NAME_MAX = 255;

class CPatternFileScanner {
public:
    // The line from character `from` on; a shorter line scans nothing.
    explicit CPatternFileScanner(std::string_view line, size_t from = 0)
        : m_Text(from <= line.size() ? line.substr(from) : std::string_view{}), m_Stopped(from > line.size())
    {
    }

    bool Lit(std::string_view literal);
    bool Int(int32_t& out);
    bool Float(float& out);
    bool Vector(Vector3& out) { return Float(out.x) && Float(out.y) && Float(out.z); }
    // "%s": a word up to the next blank.
    bool Word();
    bool HasFault() const { return m_Fault; }

private:
    bool Stop(bool fault = false);
    template <typename T, typename... Format>
    bool Number(T& out, Format... format);
    void SkipBlanks();

    std::string_view m_Text;
    bool m_Stopped = false;
    bool m_Fault = false;
};

// The text between the first and the last double quote of the line; false without two quotes.
bool QuotedValue(std::string_view line, std::string& out);
// A data file named by another: a relative path below the game folder, no "..", drive colon or
// control character, at most PATTERN_NAME_MAX characters. Lower-cased on success.
bool CheckPatternFileName(std::string& name);
