/*
 * Loads a text file of limited size into memory and hands it out line by line, with helpers to
 * read numbers and skip comments. FromFile fills a CDataLines through ReadTextFile, and Next then
 * moves m_Pos through the text. ScanInt rejects bad numbers, while AtoiText always yields one.
 */
#include "core/DataLines.h"

#include "core/EngineFile.h"
#include "core/Logger.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

// out is replaced only on success.
bool CDataLines::FromFile(const std::string& path, CDataLines& out)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return false;
    out = CDataLines(std::move(text));
    return true;
}

bool CDataLines::ReadTextFile(const std::string& path, std::string& text)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    // The length of a loose file stops at 2 GB; anything near that is past the limit anyway.
    if (file.GetLength() > DATA_TEXT_MAX_FILE_SIZE) {
        Logger().Error("Datei \"%s\" ist gr\xF6\xDF" "er als %lld Bytes, nicht gelesen.\n", path.c_str(),
                       static_cast<long long>(DATA_TEXT_MAX_FILE_SIZE));
        return false;
    }
    std::vector<uint8_t> data;
    if (!file.ReadAll(data)) {
        Logger().Error("Datei \"%s\" konnte nicht ganz gelesen werden.\n", path.c_str());
        return false;
    }
    text.assign(data.begin(), data.end());
    return true;
}

// "a\r\n\nb\n" gives "a", "" and "b"; the final newline adds no empty line. At the end, line keeps
// its old content.
bool CDataLines::Next(std::string& line)
{
    if (m_Pos >= m_Text.size())
        return false;
    line.clear();
    while (m_Pos < m_Text.size()) {
        const char c = m_Text[m_Pos++];
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    ++m_LineNumber;
    return true;
}

// Text after the digits is ignored, so "12abc" gives 12. out stays untouched on false.
bool ScanInt(std::string_view text, int& out)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // 2147483648 itself must pass here, because with a minus sign it is INT32_MIN. Stopping
        // above it also keeps value from overflowing.
        if (value > int64_t{1} << 31)
            return false;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool IsCommentOrBlank(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    // The end test comes first, so line[i] is a real character. A comment mark after other text
    // does not count.
    return i == line.size() || line[i] == ';' || line.compare(i, 2, "//") == 0;
}

// The result points into the caller's characters and must not outlive them.
std::string_view TrimText(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Without digits the result is 0.
int AtoiText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Capping at 2147483648 prevents overflow: "9999999999" ends as 2147483647, with a minus sign
    // as INT32_MIN.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
