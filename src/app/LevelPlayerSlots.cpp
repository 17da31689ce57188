/*
 * Scans a level file line by line in two states: outside a section it waits for "[PLAYER]", inside
 * it reads nation and colour until a line "}". Both values live outside the loop, so a section
 * that leaves one out takes the value last read. A record is pushed when its section opens and
 * patched after each further line.
 */
#include "app/LevelPlayerSlots.h"

#include "core/DataLines.h"
#include "core/Logger.h"

namespace {
constexpr int32_t kNationCount = 3;
constexpr int32_t kColourCount = 9;
// More slots than a game has players: the rest of the file is not read for slots.
constexpr size_t kMaxSlots = 8;

std::string TrimLeft(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A reverse search from position 0 can match at the start alone, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}
} // namespace

std::vector<LobbyPlayerRecord> ReadLevelPlayerSlots(CDataLines& lines)
{
    std::vector<LobbyPlayerRecord> slots;
    int32_t nation = 0, colour = 0;
    bool inSection = false;
    std::string line;
    while (lines.Next(line)) {
        const std::string text = TrimLeft(line);
        if (!inSection) {
            if (!StartsWith(text, "[PLAYER]"))
                continue;
            if (slots.size() == kMaxSlots) {
                Logger().Warning("Level: mehr als %d Spielerbl\xF6" "cke, die weiteren bleiben ohne Platz\n",
                                 static_cast<int>(kMaxSlots));
                break;
            }
            inSection = true;
            LobbyPlayerRecord slot;
            // The slot is not in the list yet, so the first gets -1 and the eighth 6.
            slot.netcomId = static_cast<int32_t>(slots.size()) - 1;
            slot.name = u"EMPTY";
            slot.kind = LOBBY_FREE;
            slot.team = slot.netcomId + 1;
            slot.nation = nation;
            slot.colour = colour;
            slots.push_back(slot);
            continue;
        }
        if (text == "}") {
            inSection = false;
        } else if (StartsWith(text, "PLAYER_PLAYER ")) {
            const size_t open = text.find('"');
            // A missing quote leaves the name empty, which then fails the number check below.
            const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            int value = -1;
            const std::string name =
                close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
            if (ScanInt(name, value) && value >= 0 && value < kNationCount)
                nation = value;
            else
                Logger().Error("Nation %s konnte nicht erkannt werden!\n", name.c_str());
        } else if (StartsWith(text, "PLAYER_COLOR ")) {
            int value = -1;
            // 13 is the length of the keyword with its blank.
            if (ScanInt(text.substr(13), value) && value >= 0 && value < kColourCount)
                colour = value;
            else
                Logger().Warning("Level: Spielerfarbe \"%s\" ung\xFCltig\n", text.c_str());
        }
        // back() is valid here, because a section opens together with a push.
        slots.back().nation = nation;
        slots.back().colour = colour;
    }
    return slots;
}
