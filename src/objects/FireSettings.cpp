// CFireSettings: the fire settings of "data/gifcon/fire.ini" and the model-dummy effects of
// "data/effects/effectlist.ini".
#include "objects/FireSettings.h"

#include "core/DataLines.h"
#include "core/Logger.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {
// One row of the key table. Its position is the index into a player's record, so the row order
// must agree with constants such as FIRE_ARROW_FIRE_DAMAGE, which is 9.
struct FireKey {
    const char* key;
    int32_t defaultValue;
};
// In record order; a line takes the first key it begins with.
constexpr FireKey kFireKeys[FIRE_SETTING_COUNT] = {
    {"MAX_DAMAGE_PER_SECOND", 20},
    {"FIREGUARD_EFFICIENCY", 4},
    {"DOUSEABILITY", 150},
    {"DYNAMIC_SELFINCREASE_PER_SECOND", 300},
    {"STATIC_SELFINCREASE_PER_SECOND", 0},
    {"SELFEXTINGUISH", 50},
    {"THRESHOLD_FOR_BACKDRAFT", 70},
    {"MIN_BACKDRAFT_TIME", 20},
    {"MAX_BACKDRAFT_TIME", 100},
    {"ARROW_FIRE_DAMAGE", 5},
    {"SIEGEENGINE_STATIC_SELFDECREASE_PER_SECOND", 100},
    {"SIEGEENGINE_MAX_DAMAGE_PER_SECOND", 100},
};

constexpr std::string_view kDummyKey = "DUMMYOBJECT";
// Eleven characters of keyword and one separator: "DUMMYOBJECT abc" gives the prefix "abc".
constexpr size_t kDummyPrefixColumn = 12;
constexpr std::string_view kEffectKey = "EFFECT";
constexpr size_t kEffectValueColumn = 7;
constexpr size_t kEffectFileMax = 255;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "%f %s" from text: a number and one word of at most 255 characters.
bool ScanEffectLine(std::string_view text, float& number, std::string& word)
{
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    // from_chars takes no leading plus sign, while "%f" does, so one is stepped over: "+1.5" reads
    // 1.5.
    if (pos < text.size() && text[pos] == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    // A missing or out-of-range number ends here with number and word unchanged.
    if (error != std::errc())
        return false;
    // The search for the word resumes right behind the number. No blank is required between them:
    // "1.5abc" gives 1.5 and "abc".
    pos = static_cast<size_t>(end - text.data());
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    size_t stop = pos;
    // A longer word is cut at 255 characters and the rest of the line is ignored.
    while (stop < text.size() && !IsBlank(text[stop]) && stop - pos < kEffectFileMax)
        ++stop;
    // A number alone is not enough; the line fails and word keeps its old content.
    if (stop == pos)
        return false;
    word.assign(text.substr(pos, stop - pos));
    return true;
}
} // namespace

// The constructor calls this too, so the table holds defaults before any file is read.
void CFireSettings::ResetFireSettings()
{
    for (auto& record : m_FireValues)
        for (int32_t i = 0; i < FIRE_SETTING_COUNT; ++i)
            record[i] = kFireKeys[i].defaultValue;
}

int32_t CFireSettings::GetFireSetting(int32_t list, int32_t index) const
{
    if (index < 0 || index >= FIRE_SETTING_COUNT)
        return 0;
    // A list outside the players, negative ones included, reads player 0's record.
    const int32_t player = list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? list : 0;
    return m_FireValues[player][index];
}

void CFireSettings::SetFireSetting(int32_t player, int32_t index, int32_t value)
{
    // Unlike GetFireSetting, a list outside the players is not mapped to player 0; the call does
    // nothing.
    if (player >= 0 && player < HANDLE_LIST_PLAYER_COUNT && index >= 0 && index < FIRE_SETTING_COUNT)
        m_FireValues[player][index] = value;
}

bool CFireSettings::ReadFireIni(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    // The values are gathered here and start from the defaults, not from the current records. A
    // key the file leaves out therefore returns to its default even after SetFireSetting changed
    // it.
    int32_t values[FIRE_SETTING_COUNT];
    for (int32_t i = 0; i < FIRE_SETTING_COUNT; ++i)
        values[i] = kFireKeys[i].defaultValue;
    std::string raw;
    while (lines.Next(raw)) {
        const std::string_view line = TrimText(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // No key is the beginning of another, so the table order does not affect which one
        // matches. When a key occurs twice, the later line wins.
        const FireKey* match = std::find_if(std::begin(kFireKeys), std::end(kFireKeys),
                                            [&](const FireKey& k) { return line.starts_with(k.key); });
        if (match == std::end(kFireKeys)) {
            const std::string text(line);
            Logger().Warning("Konnte in Fire.ini folgende Zeile nicht parsen:\n%s\n", text.c_str());
            continue;
        }
        // The value starts one character after the key, so "KEY=5" and "KEY 5" both read 5.
        const size_t column = std::strlen(match->key) + 1;
        // The row's distance from the table start is the setting's index, 2 for DOUSEABILITY. A
        // key with nothing behind it sets 0, not the default.
        values[match - kFireKeys] = column < line.size() ? AtoiText(line.substr(column)) : 0;
    }
    for (auto& record : m_FireValues)
        std::copy(std::begin(values), std::end(values), record);
    return true;
}

bool CFireSettings::ReadEffectList(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    // The prefix carries over from line to line: each EFFECT line takes that of the last
    // DUMMYOBJECT line before it, or an empty one when there was none.
    std::string prefix;
    std::string line;
    while (lines.Next(line)) {
        const std::string_view text(line);
        // The lines are not trimmed, so a keyword counts only in the first column; other lines are
        // passed over without a log line.
        if (text.starts_with(kDummyKey)) {
            prefix = text.size() > kDummyPrefixColumn ? line.substr(kDummyPrefixColumn) : std::string();
        } else if (text.starts_with(kEffectKey)) {
            EffectListEntry entry;
            const std::string_view value =
                text.size() > kEffectValueColumn ? text.substr(kEffectValueColumn) : std::string_view();
            if (!ScanEffectLine(value, entry.number, entry.effectFile)) {
                Logger().Warning("effectlist.ini: Zeile %d ohne Zahl und Effektdatei \xFC" "bersprungen: %s\n",
                                 lines.LineNumber(), line.c_str());
                continue;
            }
            entry.dummyPrefix = prefix;
            // Entries are added behind those already held, so reading a second file extends the
            // list.
            m_EffectList.push_back(std::move(entry));
        }
    }
    return true;
}
