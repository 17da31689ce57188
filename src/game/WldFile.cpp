#include "game/WldFile.h"

#include "core/EngineFile.h"
#include "core/Logger.h"

#include <vector>

bool CWldFile::Open(const std::string& path)
{
    Close();
    CEngineFile file;
    if (!file.Open(path))
        return false;
    if (file.GetLength() > WLD_MAX_FILE_SIZE) {
        Logger().Error("Leveldatei %s ist mit %d Bytes zu gro\xdf, abgewiesen\n", path.c_str(), file.GetLength());
        return false;
    }
    std::vector<uint8_t> data;
    if (!file.ReadAll(data)) {
        Logger().Error("Leveldatei %s konnte nicht gelesen werden\n", path.c_str());
        return false;
    }
    OpenText(path, std::string(data.begin(), data.end()));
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
