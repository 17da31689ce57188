/*
 * Reads numbered list files into one flat vector of levels and answers queries on it by type or
 * index. Load walks the file numbers upwards and hands each text to ReadList, which appends a
 * level per path line. The position in m_Levels is the index that FindByType gives out and that
 * GetPath and GetName take, so the order must not change while callers hold indices. Names are
 * kept as text numbers and are turned into strings only through the caller's lookup.
 */
#include "world/MultiplayerLevelList.h"

#include <cstdio>

#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"

bool CMultiplayerLevelList::Load(const std::string& folder)
{
    int32_t pendingName = 0;
    for (int32_t i = 0; i < kMaxLists; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/levels%04d.ini", static_cast<int>(i));
        const std::string path = folder + name;
        std::string text;
        if (!FileExists(path) || !CDataLines::ReadTextFile(path, text)) {
            // Only a missing first list is a failure; later the first gap is the normal end, and i
            // is then the number of lists read.
            if (i == 0) {
                Logger().Warning("keine LevelListe eingeladen!\n");
                return false;
            }
            Logger().Info("es wurden %d LevelListen mit insgesamt %d levels eingeladen\n", static_cast<int>(i),
                          static_cast<int>(m_Levels.size()));
            return true;
        }
        ReadList(text, pendingName);
    }
    Logger().Warning("versuchte \xfc" "ber 10000 Listen einzuladen\n");
    return true;
}

void CMultiplayerLevelList::ReadList(const std::string& text, int32_t& pendingName)
{
    CDataLines lines(text);
    // Local to the call, so a type does not reach the next file, unlike the caller's pendingName.
    std::string pendingType;
    for (std::string line; lines.Next(line);) {
        if (StartsWithText(line, "NAME ")) {
            pendingName = AtoiText(std::string_view(line).substr(5));
        } else if (StartsWithText(line, "TYPE ")) {
            pendingType = line.substr(5);
        } else if (StartsWithText(line, "PATH ")) {
            // The count runs over all files together. Reading goes on after a refusal, so each
            // further path line is logged too.
            if (static_cast<int32_t>(m_Levels.size()) >= kMaxLevels) {
                Logger().Warning("LevelListe: mehr als %d levels, Zeile %d abgewiesen\n", kMaxLevels, lines.LineNumber());
                continue;
            }
            // The pending values stay set: after one NAME and one TYPE, two PATH lines give two
            // levels with the same number and type.
            m_Levels.push_back({pendingName, line.substr(5), pendingType});
        }
    }
}

void CMultiplayerLevelList::FindByType(std::vector<std::pair<std::u16string, int32_t>>& result, const std::string& type,
                                       const TextLookup& text) const
{
    // Appends without clearing result, so the logged count includes entries the caller already had
    // in it.
    for (size_t i = 0; i < m_Levels.size(); ++i)
        if (m_Levels[i].m_Type == type)
            result.emplace_back(text ? text(m_Levels[i].m_NameId) : std::u16string(), static_cast<int32_t>(i));
    Logger().Info("found %d levels with match %s\n", static_cast<int>(result.size()), type.c_str());
}

std::string CMultiplayerLevelList::GetPath(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_Levels.size()) ? m_Levels[static_cast<size_t>(index)].m_Path
                                                                        : std::string();
}

std::u16string CMultiplayerLevelList::GetName(int32_t index, const TextLookup& text) const
{
    // An empty lookup is caught here because calling an empty std::function throws.
    if (index < 0 || index >= static_cast<int32_t>(m_Levels.size()) || !text)
        return std::u16string();
    return text(m_Levels[static_cast<size_t>(index)].m_NameId);
}
