/*
 * Reads the set-up choices for random maps, game types and nations from a text and answers
 * questions about them by index. LoadText sorts the lines into five lists through a table of
 * keywords; the getters then read these lists. An index k means the same entry in a list's texts
 * and in its values, so a choice made among the texts can be handed straight to the value getters.
 */
#include "world/RandomMapTypes.h"

#include "core/DataLines.h"
#include "core/Logger.h"

bool CRandomMapTypes::Load(const std::string& path)
{
    std::string text;
    if (!CDataLines::ReadTextFile(path, text))
        return false;
    LoadText(text);
    return true;
}

void CRandomMapTypes::LoadText(const std::string& text)
{
    struct Kind {
        const char* name;
        const char* value;
        std::vector<RandomMapTypeEntry> CRandomMapTypes::*list;
    };
    static const Kind kKinds[] = {
        {"MNAME ", "MSCRIPT ", &CRandomMapTypes::m_MapOptions}, {"LNAME ", "LTYPE ", &CRandomMapTypes::m_LOptions},
        {"DNAME ", "DTYPE ", &CRandomMapTypes::m_DOptions},     {"GNAME ", "GTYPE ", &CRandomMapTypes::m_GameTypes},
        {"NNAME ", "NTYPE ", &CRandomMapTypes::m_Nations},
    };
    CDataLines lines(text);
    // Survives a value line, so several value lines in a row share the last name number, whichever
    // keyword set it.
    int32_t pending = 0;
    for (std::string line; lines.Next(line);) {
        for (const Kind& kind : kKinds) {
            if (StartsWithText(line, kind.name)) {
                // The five name keywords are six characters long with their blank. The value
                // keywords differ in length, so theirs is measured. "MNAME 120" followed by
                // "MSCRIPT abc" gives the entry {120, "abc"}.
                pending = AtoiText(std::string_view(line).substr(6));
                break;
            }
            if (StartsWithText(line, kind.value)) {
                std::vector<RandomMapTypeEntry>& list = this->*kind.list;
                // The lists are not emptied before reading, so a second load appends and the limit
                // counts old entries too. A refused line is skipped and reading goes on.
                if (static_cast<int32_t>(list.size()) >= kMaxEntries) {
                    Logger().Warning("randommaptypes: mehr als %d Eintr\xe4ge %s, Zeile %d abgewiesen\n", kMaxEntries,
                                     kind.value, lines.LineNumber());
                    break;
                }
                list.push_back({pending, line.substr(std::char_traits<char>::length(kind.value))});
                break;
            }
        }
    }
}

namespace {
void Texts(const std::vector<RandomMapTypeEntry>& list, std::vector<std::u16string>& out,
           const CRandomMapTypes::TextLookup& text)
{
    // Appends to out without clearing it. Without a look-up it still adds one empty text per
    // entry, so positions keep matching the list.
    for (const RandomMapTypeEntry& e : list)
        out.push_back(text ? text(e.m_NameId) : std::u16string());
}
} // namespace

void CRandomMapTypes::GetMapTexts(std::vector<std::u16string>& out, const TextLookup& text) const
{
    Texts(m_MapOptions, out, text);
}
void CRandomMapTypes::GetLTexts(std::vector<std::u16string>& out, const TextLookup& text) const
{
    Texts(m_LOptions, out, text);
}
void CRandomMapTypes::GetDTexts(std::vector<std::u16string>& out, const TextLookup& text) const
{
    Texts(m_DOptions, out, text);
}
void CRandomMapTypes::GetGameTypeTexts(std::vector<std::u16string>& out, const TextLookup& text) const
{
    Texts(m_GameTypes, out, text);
}

std::string CRandomMapTypes::ValueOf(const std::vector<RandomMapTypeEntry>& list, int32_t k)
{
    return k >= 0 && k < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(k)].m_Value : std::string();
}

int32_t CRandomMapTypes::GetGameType(int32_t k) const
{
    // A name number of 15543 gives 3. A result of 0 can mean the first number of the range as well
    // as a bad index.
    return k >= 0 && k < static_cast<int32_t>(m_GameTypes.size()) ? m_GameTypes[static_cast<size_t>(k)].m_NameId - kGameTypeTextBase
                                                                   : 0;
}

int32_t CRandomMapTypes::FindNation(const std::string& tag) const
{
    for (size_t i = 0; i < m_Nations.size(); ++i)
        if (m_Nations[i].m_Value == tag)
            return static_cast<int32_t>(i);
    // An unknown tag is logged as an error, so this is no silent test for whether a nation exists.
    Logger().Error("no valid nationtag %s\n", tag.c_str());
    return -1;
}

std::string CRandomMapTypes::Defines(int32_t map, int32_t land, int32_t daytime) const
{
    // The two commas are there in any case: a bad land index gives "m,,d", which keeps the other
    // values in their places.
    return GetMapValue(map) + "," + GetLValue(land) + "," + GetDValue(daytime);
}
