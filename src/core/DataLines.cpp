#include "core/DataLines.h"

#include "core/EngineFile.h"

#include <cctype>
#include <cstdint>
#include <vector>

bool CDataLines::FromFile(const std::string& path, CDataLines& out)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::vector<uint8_t> data;
    file.ReadAll(data);
    out = CDataLines(std::string(data.begin(), data.end()));
    return true;
}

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
    return i == line.size() || line[i] == ';' || line.compare(i, 2, "//") == 0;
}
