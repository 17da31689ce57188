/*
 * Parses two line-based texts into tables: resource records, kept by object GUID and also in file
 * order, and start objects, kept per game type and nation, with a separate list per nation for
 * supply. Both parsers carry state from line to line: opening keywords set the current values,
 * closing ones store a record or leave a block. A malformed CONFIG_VALUE or PLACEOBJECT line is
 * logged and skipped. Parsing never clears the tables, so a second text adds to the first.
 */
#include "game/StartObjects.h"

#include "core/DataLines.h"
#include "core/Logger.h"

namespace {
// The rest of a keyword line after the keyword, left-trimmed.
std::string_view After(std::string_view line, std::string_view keyword)
{
    return TrimText(line.substr(keyword.size()));
}

// Lets the lookups return a reference even when their arguments are out of range.
const std::vector<DefaultObjectEntry> kNoEntries;
} // namespace

void CStartObjects::ReadResourceConfig(const std::string& file)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines)) {
        Logger().Warning("konnte %s nicht \xf6" "ffnen\n", file.c_str());
        return;
    }
    ParseResourceConfig(lines);
}

// CONFIG_GUID begins a fresh record, CONFIG_VALUE fills it, /CONFIG_GUID appends it to the list,
// and /GUID files the record read last under the current object. A second block for the same
// object replaces the first in the map, while the list keeps both records.
void CStartObjects::ParseResourceConfig(CDataLines& lines)
{
    GUID object = 0;
    ResourceConfigRecord record;
    for (std::string text; lines.Next(text);) {
        const std::string_view line = TrimText(text);
        int value = 0;
        if (StartsWithText(line, "GUID ")) {
            if (ScanInt(After(line, "GUID "), value))
                object = value;
        } else if (StartsWithText(line, "CONFIG_GUID ")) {
            if (ScanInt(After(line, "CONFIG_GUID "), value)) {
                record = ResourceConfigRecord{};
                record.configGuid = value;
            }
        } else if (StartsWithText(line, "CONFIG_VALUE")) {
            // "CONFIG_VALUE <digit> <value>": the value of one resource level.
            const std::string_view rest = line.substr(12);
            // For " 2 500" the digit stands at index 1 and the number starts at index 3, so level
            // 2 gets 500. The size is tested first because the fixed indexes rely on it. A
            // two-digit level fails at index 2, where a blank must stand.
            const bool form = rest.size() >= 4 && (rest[0] == ' ' || rest[0] == '\t') && rest[1] >= '0' &&
                              rest[1] <= '9' && (rest[2] == ' ' || rest[2] == '\t') && ScanInt(rest.substr(3), value);
            const int index = form ? rest[1] - '0' : -1;
            // Digits 4 to 9 pass the form test and are refused here, before they could index the
            // four values.
            if (index < 0 || index >= RESOURCE_LEVELS) {
                Logger().Error("resourcenconfig: Zeile %d: %.*s ung\xfcltig\n", lines.LineNumber(),
                               static_cast<int>(line.size()), line.data());
                continue;
            }
            record.values[static_cast<size_t>(index)] = value;
        } else if (StartsWithText(line, "/GUID")) {
            m_ResourceConfig[object] = record;
        } else if (line == "/CONFIG_GUID") {
            m_ResourceConfigList.push_back(record);
        }
    }
}

// The pointer leads into the map, whose elements do not move; parsing the same GUID again changes
// the record behind it.
const ResourceConfigRecord* CStartObjects::FindResourceConfig(GUID guid) const
{
    const auto it = m_ResourceConfig.find(guid);
    return it == m_ResourceConfig.end() ? nullptr : &it->second;
}

bool CStartObjects::LoadDefaultsUnits(const std::string& file, const NationOf& nationOf)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines))
        return false;
    return ParseDefaultsUnits(lines, nationOf);
}

// The three flags tell which blocks are open, while the numbers outlast the closing lines. A
// PLACEOBJECT line needs an open nation and goes to the game type's list, the supply list, both or
// neither, depending on what else is open.
bool CStartObjects::ParseDefaultsUnits(CDataLines& lines, const NationOf& nationOf)
{
    int32_t supply = -1, gameType = -1, nation = -1;
    bool inSupply = false, inGameType = false, inNation = false;
    for (std::string text; lines.Next(text);) {
        const std::string_view line = TrimText(text);
        int value = 0;
        if (line == "/SUPPLY") {
            inSupply = false;
        } else if (line == "/GAMETYPE") {
            inGameType = false;
        } else if (line == "/NATION") {
            inNation = false;
        } else if (StartsWithText(line, "SUPPLY ")) {
            supply = ScanInt(After(line, "SUPPLY "), value) ? value : -1;
            inSupply = true;
        } else if (StartsWithText(line, "GAMETYPE ")) {
            gameType = ScanInt(After(line, "GAMETYPE "), value) ? value : -1;
            inGameType = true;
        } else if (StartsWithText(line, "NATION ")) {
            std::string name(After(line, "NATION "));
            // Without a lookup function each nation counts as unknown.
            nation = nationOf ? nationOf(name) : -1;
            if (nation < 0 || nation >= START_OBJECT_NATIONS)
                Logger().Error("no valid nationid selected\n");
            // Set for an unknown nation too: its PLACEOBJECT lines are then skipped one by one
            // instead of ending the whole parse.
            inNation = true;
        } else if (StartsWithText(line, "PLACEOBJECT ")) {
            if (!inNation) {
                Logger().Error("parsing error in LoadDefaultsUnits\n");
                return false;
            }
            DefaultObjectEntry entry;
            int fields[3] = {};
            std::string_view rest = After(line, "PLACEOBJECT ");
            bool ok = true;
            for (int& f : fields) {
                const size_t end = rest.find_first_of(DATA_FIELD_SEPARATORS);
                // After one bad field the others are stepped over without being scanned, so ok
                // cannot become true again.
                ok = ok && ScanInt(rest.substr(0, end), f);
                rest = end == std::string_view::npos ? std::string_view() : TrimText(rest.substr(end));
            }
            // A nation, game type or supply out of range has no list to take the entry.
            if (!ok || nation < 0 || nation >= START_OBJECT_NATIONS) {
                Logger().Error("LoadDefaultsUnits: Zeile %d \xfc" "bersprungen\n", lines.LineNumber());
                continue;
            }
            entry.guid = fields[0];
            entry.column = fields[1];
            entry.row = fields[2];
            if (inGameType) {
                // The nations of a game type lie side by side: game type 2 with nation 1 is list
                // 7, and the last pair, 6 and 2, is list 20 of 0 to 20. DefaultObjects has to use
                // the same formula.
                if (gameType >= 0 && gameType < START_OBJECT_GAME_TYPES)
                    m_DefaultObjects[static_cast<size_t>(START_OBJECT_NATIONS * gameType + nation)].push_back(entry);
                else
                    Logger().Error("LoadDefaultsUnits: Spieltyp %d gibt es nicht\n", gameType);
            }
            if (inSupply) {
                // Only supply 0 has lists, so the number itself is not part of the index.
                if (supply == 0)
                    m_SupplyGroups[static_cast<size_t>(nation)].push_back(entry);
                else
                    Logger().Error("LoadDefaultsUnits: Nachschub %d gibt es nicht\n", supply);
            }
        }
    }
    // A game type or nation still open here lacks its closing line. The entries stored so far
    // stay.
    if (inGameType || inNation) {
        Logger().Error("parsing error in LoadDefaultsUnits\n");
        return false;
    }
    return true;
}

const std::vector<DefaultObjectEntry>& CStartObjects::DefaultObjects(int32_t gameType, int32_t nation) const
{
    if (gameType < 0 || gameType >= START_OBJECT_GAME_TYPES || nation < 0 || nation >= START_OBJECT_NATIONS)
        return kNoEntries;
    return m_DefaultObjects[static_cast<size_t>(START_OBJECT_NATIONS * gameType + nation)];
}

const std::vector<DefaultObjectEntry>& CStartObjects::SupplyGroup(int32_t supply, int32_t nation) const
{
    if (supply != 0 || nation < 0 || nation >= START_OBJECT_NATIONS)
        return kNoEntries;
    return m_SupplyGroups[static_cast<size_t>(nation)];
}
