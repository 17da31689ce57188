/*
 * Turns four small text files into lookup values for combat. Each reader that takes a path opens
 * its file and hands the lines to its Lines counterpart, which can also be called directly with
 * lines from another source. Bonus entries are merged into the tables already held, whereas armour
 * factors and endurance values are cleared before parsing. A reader's result tells only whether
 * the file could be opened: lines that do not parse are logged and do not make it false. The two
 * bonus tables can also come from a savegame archive.
 */
#include "objects/CombatSettings.h"

#include "core/Logger.h"
#include "core/DataLines.h"
#include "core/TextArchive.h"

#include <string_view>

namespace {
struct BonusKeyword {
    std::string_view keyword;
    uint32_t key;
};
// Compared in this order against the line's beginning.
constexpr BonusKeyword kBonusKeywords[] = {
    {"ATTACKBONUS_SWORD_PEEK", ATTACKBONUS_SWORD_PEEK},
    {"ATTACKBONUS_PEEK_MOUNTY", ATTACKBONUS_PEEK_MOUNTY},
    {"ATTACKBONUS_MOUNTY_SWORD", ATTACKBONUS_MOUNTY_SWORD},
    {"ATTACKBONUS_CANNON_BUILDING", ATTACKBONUS_CANNON_BUILDING},
    {"ATTACKBONUS_FIRE_BUILDING", ATTACKBONUS_FIRE_BUILDING},
    {"ATTACKBONUS_MELEE_ARTILLERY", ATTACKBONUS_MELEE_ARTILLERY},
    {"ATTACKBONUS_MELEE_MELEEARTILLERY", ATTACKBONUS_MELEE_MELEEARTILLERY},
    {"ATTACKBONUS_UNIT_BUILDING", ATTACKBONUS_UNIT_BUILDING},
};
constexpr std::string_view kMountyBonus = "MOUNTY_BONUS";

// In the order of EEndurance.
constexpr std::string_view kEnduranceKeys[ENDURANCE_VALUE_COUNT] = {
    "HITPOINT_RUN_THRESHOLD=",
    "HITPOINT_FIGHT_THRESHOLD=",
    "ENDURANCE_RUN_THRESHOLD=",
    "ENDURANCE_FIGHT_THRESHOLD=",
    "ENDURANCE_REGENERATION_STAND=",
    "ENDURANCE_REGENERATION_MOVE=",
    "ENDURANCE_LOSS_RUN=",
    "ENDURANCE_REGENERATION_HITPOINT_FACTOR=",
    "ENDURANCE_ATTACK_FACTOR=",
};
constexpr std::string_view kESThresholdKey = "ES_THRESHHOLD=";
// Whole numbers that still fit a Fixed.
constexpr int kFixedIntMin = -524288;
// The bounds are -2^19 and 2^19 - 1, the range of a signed 20-bit whole number.
constexpr int kFixedIntMax = 524287;
constexpr int kThresholdPercent = 100;


bool OpenLines(const std::string& path, CDataLines& lines)
{
    if (CDataLines::FromFile(path, lines))
        return true;
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // two letters f would become part of the character code.
    Logger().Warning("Konnte Datei %s nicht \xf6" "ffnen.\n", path.c_str());
    return false;
}

// The text after a keyword and the one character that follows it.
std::string_view AfterKeyword(std::string_view line, std::string_view keyword)
{
    // The following character is dropped unseen, so "=" and a blank both serve: "MOUNTY_BONUS=7
    // 50" leaves "7 50". A line no longer than the keyword gives an empty view, which keeps substr
    // from starting past the end.
    return line.size() > keyword.size() ? line.substr(keyword.size() + 1) : std::string_view();
}

// Asked only about lines that failed to parse, to keep blank lines and comments out of the log.
bool IsSkippedLine(std::string_view line)
{
    line = TrimText(line);
    return line.empty() || line.front() == '#' || IsCommentOrBlank(std::string(line));
}

// Two numbers as "%d %d" reads them.
bool ScanTwoInts(std::string_view text, int& a, int& b)
{
    text = TrimText(text);
    size_t end = text.find_first_of(DATA_FIELD_SEPARATORS);
    if (end == std::string_view::npos)
        return false;
    // Both numbers go into locals first, so a and b keep their values when the line is refused.
    int first = 0;
    int second = 0;
    if (!ScanInt(text.substr(0, end), first) || !ScanInt(text.substr(end), second))
        return false;
    // "%d" stops at the first non-digit: "5x 60" does not read.
    std::string_view head = text.substr(0, end);
    const size_t digits = head.front() == '-' || head.front() == '+' ? 1 : 0;
    if (head.find_first_not_of("0123456789", digits) != std::string_view::npos)
        return false;
    a = first;
    b = second;
    return true;
}
} // namespace

bool CCombatSettings::ReadBonusIni(const std::string& path)
{
    CDataLines lines("");
    if (!OpenLines(path, lines))
        return false;
    ReadBonusLines(lines);
    return true;
}

// The attack keywords are tried first, then MOUNTY_BONUS, which carries a value id and a
// percentage: "MOUNTY_BONUS 12 25" stores 25 under 12. The last line for a key wins, and keys the
// lines do not name keep their earlier value.
void CCombatSettings::ReadBonusLines(CDataLines& lines)
{
    std::string raw;
    while (lines.Next(raw)) {
        const std::string_view line = TrimText(raw);
        if (line.empty() || line.front() == '#')
            continue;
        bool parsed = false;
        for (const BonusKeyword& entry : kBonusKeywords) {
            if (!line.starts_with(entry.keyword))
                continue;
            int value = 0;
            // The enum is unsigned but the table's keys are signed: 0x80000000 is stored as
            // -2147483648, so a lookup has to cast the key the same way.
            if ((parsed = ScanInt(AfterKeyword(line, entry.keyword), value)))
                m_AttackBonusTable[static_cast<int32_t>(entry.key)] = value;
            // A matching keyword ends the search even when its number did not scan; the line then
            // ends up in the warning below.
            break;
        }
        if (!parsed && line.starts_with(kMountyBonus)) {
            std::string_view rest = AfterKeyword(line, kMountyBonus);
            // With nothing but blanks left, the search returns npos; min turns that into the full
            // length, because remove_prefix must not go beyond the view.
            rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
            const size_t sep = rest.find_first_of(DATA_FIELD_SEPARATORS);
            int valueId = 0;
            int percent = 0;
            if (sep != std::string_view::npos && ScanInt(rest.substr(0, sep), valueId) &&
                ScanInt(rest.substr(sep), percent)) {
                m_MountyBonusTable[valueId] = percent;
                parsed = true;
            }
        }
        if (!parsed)
            Logger().Warning("Konnte in Bonus.ini folgende Zeile nicht parsen:\n%s\n", std::string(line).c_str());
    }
}

bool CCombatSettings::ReadArmorFactors(const std::string& path)
{
    CDataLines lines("");
    if (!OpenLines(path, lines))
        return false;
    ReadArmorLines(lines);
    return true;
}

void CCombatSettings::ReadArmorLines(CDataLines& lines)
{
    // Emptied first, so a class that the new lines no longer list falls back to
    // ARMOR_FACTOR_DEFAULT.
    m_ArmorFactors.clear();
    std::string raw;
    while (lines.Next(raw)) {
        // A comment may follow the numbers: "3 80 # text" is cut to "3 80" and sets class 3 to 80.
        // Without a '#', find returns npos and substr keeps the whole line.
        const std::string_view line = TrimText(std::string_view(raw).substr(0, raw.find('#')));
        if (line.empty())
            continue;
        int armourClass = 0;
        int percent = 0;
        if (ScanTwoInts(line, armourClass, percent))
            m_ArmorFactors[armourClass] = percent;
        else
            Logger().Warning("ArmorFactors.ini: Zeile %d nicht lesbar, \xfc" "bersprungen.\n", lines.LineNumber());
    }
}

int32_t CCombatSettings::GetArmorFactor(int32_t armourClass) const
{
    auto it = m_ArmorFactors.find(armourClass);
    return it == m_ArmorFactors.end() ? ARMOR_FACTOR_DEFAULT : it->second;
}

bool CCombatSettings::ReadEnduranceIni(const std::string& path)
{
    m_Endurance.fill(0);
    CDataLines lines("");
    if (!OpenLines(path, lines))
        return false;
    ReadEnduranceLines(lines);
    return true;
}

void CCombatSettings::ReadEnduranceLines(CDataLines& lines)
{
    // Cleared here as well, because this method can be called without ReadEnduranceIni.
    m_Endurance.fill(0);
    std::string line;
    while (lines.Next(line)) {
        bool parsed = false;
        // The position of a key is also its EEndurance index: "ENDURANCE_LOSS_RUN=4" writes 4 to
        // slot 6. The line is not trimmed here, so the key has to be its very beginning.
        for (size_t i = 0; i < m_Endurance.size() && !parsed; ++i)
            if (line.starts_with(kEnduranceKeys[i]))
                parsed = ScanInt(std::string_view(line).substr(kEnduranceKeys[i].size()), m_Endurance[i]);
        if (!parsed && !IsSkippedLine(line))
            Logger().Warning("endurance.ini: Zeile %d nicht lesbar, \xfc" "bersprungen.\n", lines.LineNumber());
    }
}

bool CCombatSettings::ReadESThreshold(const std::string& path)
{
    CDataLines lines("");
    if (!OpenLines(path, lines))
        return false;
    ReadESThresholdLines(lines);
    return true;
}

void CCombatSettings::ReadESThresholdLines(CDataLines& lines)
{
    std::string line;
    while (lines.Next(line)) {
        int percent = 0;
        if (!line.starts_with(kESThresholdKey) ||
            !ScanInt(std::string_view(line).substr(kESThresholdKey.size()), percent)) {
            if (!IsSkippedLine(line))
                Logger().Warning("eSThreshhold.ini: Zeile %d nicht lesbar, \xfc" "bersprungen.\n", lines.LineNumber());
            continue;
        }
        if (percent < kFixedIntMin || percent > kFixedIntMax) {
            Logger().Warning("eSThreshhold.ini: Wert %d in Zeile %d au\xdf" "erhalb des Bereichs, \xfc" "bersprungen.\n",
                             percent, lines.LineNumber());
            continue;
        }
        // Converting before dividing keeps the fraction: 25 becomes a quarter, where 25 / 100 in
        // whole numbers would be 0. With several valid lines the last one stands.
        m_ESThreshold = IntToFixed(percent) / kThresholdPercent;
    }
}

bool CCombatSettings::SerializeBonusTables(CTextArchive& archive)
{
    // A savegame without the tables keeps those of bonus.ini.
    if (archive.IsLoading() && archive.HasMember("m_AttackBonusTable"))
        m_AttackBonusTable.clear();
    // Each table is tested for itself, so a savegame that holds just one of them replaces just
    // that one.
    if (archive.IsLoading() && archive.HasMember("m_MountyBonusTable"))
        m_MountyBonusTable.clear();
    bool ok = archive.MemberMap("m_AttackBonusTable", m_AttackBonusTable, 0);
    ok = archive.MemberMap("m_MountyBonusTable", m_MountyBonusTable, 0) && ok;
    return ok;
}
