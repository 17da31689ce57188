/*
 * Reads line-based text into lookup tables and answers from them which sound to play and from
 * which file. Parse depends on the order of the lines: a GUID opens an object, an ACTIONID an
 * action in it, and SOUNDGUID lines add sounds to that action. At play time GetSoundGUID picks a
 * sound and GetSoundFile splits its stored text into factor and file. Event names go separately
 * into a map of the caller.
 */
#include "sound/SoundDatabase.h"

#include <cstdio>

#include "core/DataLines.h"
#include "core/Logger.h"
#include <atomic>

namespace {

std::string_view TrimLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// "KEY" + one separator character + a number; false when the line has no number there.
bool KeyNumber(std::string_view line, std::string_view key, int32_t& value)
{
    // At least one character must follow the separator, so "GUID=" is refused and the substr below
    // stays inside the line.
    if (!StartsWithText(line, key) || line.size() <= key.size() + 1)
        return false;
    int number = 0;
    if (!ScanInt(line.substr(key.size() + 1), number))
        return false;
    value = number;
    return true;
}

}  // namespace

int32_t SoundRand()
{
    static std::atomic<uint32_t> seed{1};
    uint32_t x = seed.load();
    uint32_t next;
    do {
        // A failed exchange reloads x, so next is worked out again from the other thread's seed
        // and no step is given out twice. From the first seed 1, next is 2745024 and the draw is
        // 41.
        next = x * 214013u + 2531011u;
    } while (!seed.compare_exchange_weak(x, next));
    return int32_t((next >> 16) & 0x7FFF);
}

bool CSoundDatabase::Load(const std::string& file)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines))
        return false;
    Parse(lines, [](const std::string& name, CDataLines& out) { return CDataLines::FromFile(name, out); });
    return true;
}

void CSoundDatabase::ReadList(CDataLines& lines, std::map<int32_t, std::string>& out)
{
    std::string raw;
    while (lines.Next(raw)) {
        const std::string_view line = TrimLeadingBlanks(raw);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        int number = 0;
        if (!ScanInt(line.substr(0, eq), number))
            continue;
        // A repeated number replaces the earlier text. "12=0.5:a.wav" is stored under 12 as
        // "0.5:a.wav" and split later.
        out[number] = std::string(line.substr(eq + 1));
    }
}

void CSoundDatabase::Parse(CDataLines& lines, const FileOpener& opener)
{
    // Both point into maps whose elements do not move when others are added, so they stay valid
    // from line to line.
    std::map<int32_t, std::vector<int32_t>>* object = nullptr;
    std::vector<int32_t>* action = nullptr;
    std::string raw;
    while (lines.Next(raw)) {
        const std::string_view line = TrimLeadingBlanks(raw);
        int32_t value = 0;
        // Tested first because these keys also begin with SOUNDGUID and ACTIONID, which later
        // branches match.
        if (StartsWithText(line, "SOUNDGUIDLIST=") || StartsWithText(line, "ACTIONIDLIST=")) {
            const bool sounds = line[0] == 'S';
            const std::string file(line.substr(sounds ? 14 : 13));
            CDataLines list("");
            if (opener && opener(file, list))
                ReadList(list, sounds ? m_SoundFiles : m_ActionNames);
            else
                Logger().Warning("Soundliste %s fehlt\n", file.c_str());
        } else if (StartsWithText(line, "GUID")) {
            if (!KeyNumber(line, "GUID", value))
                continue;
            auto found = GuidActionIDList.find(value);
            if (found != GuidActionIDList.end())
                Logger().Warning("achtung doppelte guid in GuidActionIDList: %d\n", value);
            // A repeated GUID keeps its earlier actions and gains the new ones.
            object = &GuidActionIDList[value];
            // Otherwise a SOUNDGUID before the next ACTIONID would land in the previous object's
            // action.
            action = nullptr;
        } else if (StartsWithText(line, "ACTIONID")) {
            if (!object || !KeyNumber(line, "ACTIONID", value))
                continue;
            if (object->count(value))
                Logger().Warning("achtung doppelte Actionid in GAMAP: %d\n", value);
            action = &(*object)[value];
        } else if (StartsWithText(line, "SOUNDGUID")) {
            if (action && KeyNumber(line, "SOUNDGUID", value))
                action->push_back(value);
        }
    }
}

int32_t CSoundDatabase::GetSoundGUID(int32_t objectGuid, int32_t actionId, int32_t variant) const
{
    auto object = GuidActionIDList.find(objectGuid);
    if (object == GuidActionIDList.end())
        return -1;
    auto action = object->second.find(actionId);
    if (action == object->second.end() || action->second.empty())
        return -1;
    const std::vector<int32_t>& sounds = action->second;
    const int32_t count = int32_t(sounds.size());
    int32_t pick = variant;
    if (variant == -1)
        pick = m_Random ? m_Random() : SoundRand();
    // The empty list was ruled out above, so count is not 0. The remainder keeps its sign, hence
    // the correction: with 3 sounds, 7 picks index 1, and -2 becomes 1.
    pick %= count;
    if (pick < 0)
        pick += count;
    return sounds[size_t(pick)];
}

bool CSoundDatabase::GetSoundFile(int32_t soundGuid, std::string& file, float& factor) const
{
    auto it = m_SoundFiles.find(soundGuid);
    if (it == m_SoundFiles.end())
        return false;
    const std::string& text = it->second;
    const size_t colon = text.find(':');
    factor = 1.0f;
    if (colon == std::string::npos) {
        file = text;
        return true;
    }
    float f = 1.0f;
    // A prefix that is no number is dropped and the factor stays 1; "0.5:a.wav" gives 0.5 and
    // "a.wav".
    if (sscanf(text.substr(0, colon).c_str(), "%f", &f) == 1)
        factor = f;
    file = text.substr(colon + 1);
    return true;
}

void ParseEventNames(CDataLines& lines, std::map<std::string, int32_t>& events)
{
    std::string line;
    while (lines.Next(line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        // Names are taken as written, leading blanks included. A repeated name takes the later
        // number, even over one already in the map.
        events[line.substr(0, eq)] = AtoiText(std::string_view(line).substr(eq + 1));
    }
}

bool LoadEventNames(const std::string& file, std::map<std::string, int32_t>& events)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines))
        return false;
    ParseEventNames(lines, events);
    return true;
}
