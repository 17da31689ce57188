/*
 * Turns three line-based text formats into lookup tables and keeps per-player counters by GUID.
 * Each Read method joins the lines of its file into one text and hands that to its Parse method,
 * so text from memory takes the same path; a file that cannot be opened leaves the tables as they
 * were. The adders all write through Add and the count getters all read through Sum. Groups are
 * resolved only in Sum, so a changed group definition changes the answers but not the stored
 * counts.
 */
#include "objects/GuidGroups.h"

#include "core/DataLines.h"
#include "core/Logger.h"

#include <algorithm>
#include <climits>

namespace {
constexpr char kGroupStart[] = "GROUP ";
constexpr char kGroupEnd[] = "/GROUP";
constexpr char kGroupMember[] = "GUID ";
constexpr char kHero[] = "HERO ";
// Groups nest a few levels at most; deeper means a group that contains itself.
constexpr int32_t kMaxGroupDepth = 16;

bool IsPlayerList(int32_t list)
{
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT;
}
} // namespace

int32_t AtoiLatin1(const std::string& text, size_t from)
{
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // The cap keeps a long run of digits from overflowing 64 bits. It lies one above INT32_MAX so
    // that -2147483648 can still be reached: "99999999999" gives 2147483647, with a minus sign
    // -2147483648.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), static_cast<int64_t>(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool CGuidGroups::ReadGuidGroups(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines)) {
        Logger().Error("konnte GuidGroups %s nicht einladen\n", path.c_str());
        return false;
    }
    std::string line, text;
    while (lines.Next(line))
        text += line + "\n";
    ParseGuidGroups(text);
    return true;
}

void CGuidGroups::ParseGuidGroups(const std::string& text)
{
    CDataLines lines(text);
    std::string line;
    GUID group = 0;
    std::vector<GUID> members;
    while (lines.Next(line)) {
        if (StartsWithText(line, kGroupStart)) {
            group = AtoiLatin1(line, std::char_traits<char>::length(kGroupStart));
            // Members gather here until the end line stores them; a group whose end line is
            // missing is dropped when the next one starts.
            members.clear();
        } else if (line == kGroupEnd) {
            if (members.empty())
                continue;
            if (m_GuidGroups.count(group))
                Logger().Warning("group guid %d schon vergeben, wird wieder gel\xf6scht\n", group);
            // A repeated GUID replaces the whole member list. Groups from earlier texts stay,
            // because the table is not cleared here as the hero and translation tables are.
            m_GuidGroups[group] = members;
        } else if (StartsWithText(line, kGroupMember)) {
            members.push_back(AtoiLatin1(line, std::char_traits<char>::length(kGroupMember)));
        }
    }
}

bool CGuidGroups::ReadHeroes(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines)) {
        Logger().Error("konnte HeroGuids %s nicht \xf6" "ffnen\n", path.c_str());
        return false;
    }
    std::string line, text;
    while (lines.Next(line))
        text += line + "\n";
    ParseHeroes(text);
    return true;
}

void CGuidGroups::ParseHeroes(const std::string& text)
{
    // The order of the HERO lines is the index GetHeroIndex returns; for a GUID listed twice that
    // is the first position.
    m_HeroGuids.clear();
    CDataLines lines(text);
    std::string line;
    while (lines.Next(line))
        if (StartsWithText(line, kHero))
            m_HeroGuids.push_back(AtoiLatin1(line, std::char_traits<char>::length(kHero)));
}

bool CGuidGroups::ReadTranslateIni(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    std::string line, text;
    while (lines.Next(line))
        text += line + "\n";
    ParseTranslate(text);
    return true;
}

void CGuidGroups::ParseTranslate(const std::string& text)
{
    m_TranslateMap.clear();
    CDataLines lines(text);
    std::string line;
    while (lines.Next(line)) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        // The text after the first '=' is kept as it stands, blanks and further '=' included. If a
        // GUID appears twice, the last line wins.
        m_TranslateMap[AtoiLatin1(line.substr(0, eq))] = line.substr(eq + 1);
    }
}

int32_t CGuidGroups::GetHeroIndex(GUID guid) const
{
    auto it = std::find(m_HeroGuids.begin(), m_HeroGuids.end(), guid);
    return it == m_HeroGuids.end() ? -1 : static_cast<int32_t>(it - m_HeroGuids.begin());
}

std::string CGuidGroups::GetTranslation(GUID guid) const
{
    auto it = m_TranslateMap.find(guid);
    return it == m_TranslateMap.end() ? std::string() : it->second;
}

void CGuidGroups::Add(CounterMap* maps, int32_t list, GUID guid, int32_t delta)
{
    // The check also guards the array bound: m_BODYCounter has eight entries where the other two
    // counters have nine. A GUID not counted before starts at 0.
    if (IsPlayerList(list))
        maps[list][guid] += delta;
}

int32_t CGuidGroups::Sum(const CounterMap* maps, int32_t list, GUID guid, int32_t depth) const
{
    if (!IsPlayerList(list))
        return 0;
    auto group = m_GuidGroups.find(guid);
    // For a group only the members count; an amount added under the group's own GUID does not
    // show.
    if (group != m_GuidGroups.end()) {
        int32_t sum = 0;
        // Two of A and three of B give 5 for a group of A and B, and a member listed twice is
        // added twice. A group reached at depth 16 adds 0, which ends the recursion when a group
        // contains itself.
        if (depth < kMaxGroupDepth)
            for (GUID member : group->second)
                sum += Sum(maps, list, member, depth + 1);
        return sum;
    }
    // Looked up with find, so asking for an unknown GUID adds no entry to the maps that are saved.
    auto it = maps[list].find(guid);
    return it == maps[list].end() ? 0 : it->second;
}

void CGuidGroups::AddGuidCount(int32_t list, GUID guid, int32_t delta)
{
    Add(m_GuidCounter, list, guid, delta);
}

int32_t CGuidGroups::GetGuidCount(int32_t list, GUID guid) const
{
    return Sum(m_GuidCounter, list, guid, 0);
}

void CGuidGroups::AddMakingGuidCount(int32_t list, GUID guid, int32_t delta)
{
    Add(m_MakingGuidCounter, list, guid, delta);
}

int32_t CGuidGroups::GetMakingGuidCount(int32_t list, GUID guid) const
{
    return Sum(m_MakingGuidCounter, list, guid, 0);
}

void CGuidGroups::AddBodyCount(int32_t list, GUID guid, int32_t delta)
{
    Add(m_BODYCounter, list, guid, delta);
}

int32_t CGuidGroups::GetBodyCount(int32_t list, GUID guid) const
{
    return Sum(m_BODYCounter, list, guid, 0);
}
