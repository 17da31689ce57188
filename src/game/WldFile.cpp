/*
 * Loads a text through CDataLines and hands it out line by line from one cursor, m_Pos, which Open
 * resets by closing the previous text first, so that a failed open leaves nothing to read.
 */
#include "game/WldFile.h"

#include "core/DataLines.h"

#include <utility>

bool CWldFile::Open(const std::string& path)
{
    Close();
    std::string text;
    if (!CDataLines::ReadTextFile(path, text))
        return false;
    OpenText(path, std::move(text));
    return true;
}

void CWldFile::OpenText(const std::string& name, std::string text)
{
    m_Name = name;
    m_Text = std::move(text);
    m_Pos = 0;
    m_Open = true;
}

void CWldFile::Close()
{
    m_Name.clear();
    m_Text.clear();
    m_Text.shrink_to_fit();
    m_Pos = 0;
    m_Open = false;
}

bool CWldFile::ReadLine(std::string& line)
{
    if (!m_Open || m_Pos >= m_Text.size())
        return false;
    size_t end = m_Text.find('\n', m_Pos);
    if (end == std::string::npos)
        end = m_Text.size();
    line.assign(m_Text, m_Pos, end - m_Pos);
    // A last line without a newline puts this one past the text's length, which is why GetProgress
    // caps the position.
    m_Pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int32_t CWldFile::GetProgress() const
{
    if (m_Text.empty())
        return 100;
    const size_t pos = m_Pos > m_Text.size() ? m_Text.size() : m_Pos;
    return static_cast<int32_t>(static_cast<uint64_t>(pos) * 100u / m_Text.size());
}
