// CGameEngine: the table of the music files level scripts name by id.
#include "game/GameEngine.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr const char* kMusicTableFile = "data/txt/sound.txt";

// A file the music box opens from the game's folder: a relative path of bare names.
bool IsMusicPath(const std::string& path)
{
    // A leading separator would make the path absolute, so it is refused before the pieces are
    // looked at.
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    size_t start = 0;
    // Hands each piece between separators to IsBareFileName: "a/b" yields "a" and "b", then start
    // is 4, past the size of 3, and the loop ends. The <= lets a trailing separator yield a last,
    // empty piece that is tested too.
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (!IsBareFileName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsMusicId(const std::string& text)
{
    // Nine digits reach at most 999999999, which fits an int32_t, so the later atoi cannot
    // overflow.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

bool CGameEngineQuests::LoadMusicTable(const std::string& path)
{
    // Set before the file is opened, so that after a failed load GetMusicFile does not try the
    // disk again at each call; the table then stays empty.
    m_IsMusicTableRead = true;
    m_MusicTable.clear();
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::string line;
    int32_t number = 0;
    while (file.ReadLine(line)) {
        ++number;
        // A carriage return or space left at the end would become part of the file name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        // The first '=' splits the line. Without one both parts stay empty, and IsMusicId rejects
        // the line.
        const std::string id = equals == std::string::npos ? std::string() : line.substr(0, equals);
        const std::string name = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (!IsMusicId(id) || !IsMusicPath(name)) {
            Logger().Warning("%s: Zeile %d abgelehnt (keine Nummer oder kein Dateiname im Spielordner)\n", path.c_str(),
                             number);
            continue;
        }
        // A later line with the same number replaces the earlier one; "007" and "7" are the same
        // key.
        m_MusicTable[std::atoi(id.c_str())] = name;
    }
    return true;
}

bool CGameEngineQuests::GetMusicFile(int32_t id, std::string& file)
{
    if (!m_IsMusicTableRead)
        LoadMusicTable(kMusicTableFile);
    auto it = m_MusicTable.find(id);
    if (it == m_MusicTable.end())
        return false;
    file = it->second;
    return true;
}
