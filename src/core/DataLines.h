#pragma once
// The lines of a text data file, as the game's line reader hands them out: a line ends after LF,
// CR bytes are dropped, nothing else is changed; a last line without LF is still delivered.
#include <cstdint>
#include <string>
#include <string_view>

// Text data files (types, rules, levels, projects) are held whole in memory while they are read;
// none of ours comes near this, and a larger one is refused before anything is allocated.
inline constexpr int64_t DATA_TEXT_MAX_FILE_SIZE = 64 * 1024 * 1024;

// Blanks that separate the fields of a data line.
inline constexpr const char* DATA_FIELD_SEPARATORS = " \t";

class CDataLines {
public:
    explicit CDataLines(std::string text) : m_Text(std::move(text)) {}
    // The whole file through the engine's file access; false when it cannot be opened, is larger
    // than DATA_TEXT_MAX_FILE_SIZE or cannot be read (both logged with the file's name).
    static bool FromFile(const std::string& path, CDataLines& out);
    // The same for a reader that keeps the text itself.
    static bool ReadTextFile(const std::string& path, std::string& text);

    bool Next(std::string& line);
    // Line number of the line Next returned last (from 1).
    int LineNumber() const { return m_LineNumber; }

private:
    std::string m_Text;
    size_t m_Pos = 0;
    int m_LineNumber = 0;
};

// A number field as "%d" reads it: blanks skipped, an optional sign, at least one digit, within
// the 32-bit range. False (out untouched) otherwise.
bool ScanInt(std::string_view text, int& out);

// Blank lines and lines whose first non-blank characters are ";" or "//".
bool IsCommentOrBlank(const std::string& line);

// True when the line begins with the keyword, exactly as written.
inline bool StartsWithText(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// The text without leading and trailing blanks, tabs, CR and LF.
std::string_view TrimText(std::string_view text);

// A number as atoi reads it: blanks skipped, an optional sign, the digits that follow; 0 when
// there are none. Values beyond the 32-bit range stop at its ends.
int AtoiText(std::string_view text);
