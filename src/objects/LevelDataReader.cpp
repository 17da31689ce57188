/*
 * Turns the lines of default.dat or a level file into configuration arrays, level resources and
 * player settings. The functions share one forward-only line source, so each must stop exactly
 * where its block ends and the next one picks up there. ReadLevelPlayers is the outer loop for a
 * level: it gathers player fields in members until a PLAYER_COLOR line makes SetUpPlayer apply
 * them and read that player's nested blocks. The defaults have to be in the store before a level
 * is read, because level objects start as copies of them.
 */
#include "objects/LevelDataReader.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "game/LevelServices.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerLevelData.h"

#include <cstring>
#include <memory>

namespace {

// Both tables are indexed by ESection, which starts at 1, so entry 0 is only a filler.
constexpr const char* kSectionKeywords[] = {"", "[CONFIGDATA]", "[UPGRADES]", "[PATTERNS]"};
constexpr const char* kObjectKeywords[] = {"", "OBJECT_GUID", "UPGRADE_GUID", "PATTERN_GUID"};
constexpr int32_t kDepthSection = 1;
constexpr int32_t kDepthObject = 2;
constexpr int32_t kDepthConfig = 3;
// A PLAYER_NAME of this number is the name itself, not a text-table entry.
constexpr int32_t kLiteralNameNumber = 29320;
// PLAYER_TYPE n gives player type n + 1: 0 human, 1 computer.
constexpr int32_t kPlayerTypeFirst = -1;
constexpr int32_t kPlayerTypeLast = 1;
// Level resources 0..3 are the start amounts of player resources 1, 2, 3 and 0.
constexpr int32_t kStartResourceIds = 4;
constexpr int32_t kStartResourceOf[kStartResourceIds] = {RESOURCE_WOOD, RESOURCE_STONE, RESOURCE_ORE, RESOURCE_GOLD};
// PLAYER_PLAYER texts are translated through the dropdown list with this id.
constexpr GUID kNationDropDown = 0;

bool Contains(const std::string& line, const char* keyword)
{
    return line.find(keyword) != std::string::npos;
}

// Widens byte by byte, since Latin-1 codes equal the first 256 UTF-16 codes. The loop variable
// must be unsigned: 0xFC has to become 0x00FC, while a signed char would be sign-extended to
// 0xFFFC.
std::u16string Latin1ToWide(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (unsigned char c : text)
        wide.push_back(static_cast<char16_t>(c));
    return wide;
}

} // namespace

CLevelDataReader::CLevelDataReader(CHandleManager& manager, CDataLines& lines, const std::string& fileName)
    : m_Manager(manager), m_Lines(lines), m_FileName(fileName)
{
}

// False only when the source has no more lines. A blank line comes back as an empty string with
// true, so it doesn't end a caller's loop.
bool CLevelDataReader::NextLine(std::string& line)
{
    if (!m_Lines.Next(line))
        return false;
    const size_t first = line.find_first_not_of(" \t");
    line.erase(0, first == std::string::npos ? line.size() : first);
    return true;
}

// Reads into its own string, so the caller's current line stays intact and can still be parsed for
// its number afterwards.
void CLevelDataReader::SkipLine()
{
    std::string ignored;
    m_Lines.Next(ignored);
}

// On failure out keeps its former value, so callers must go by the result: after a bad object line
// the variable still holds the previous object's number.
bool CLevelDataReader::NumberAfter(const std::string& line, const char* keyword, int32_t& out)
{
    const size_t at = line.find(keyword);
    int value = 0;
    if (at != std::string::npos && ScanInt(std::string_view(line).substr(at + std::strlen(keyword)), value)) {
        out = value;
        return true;
    }
    Logger().Warning("%s, Zeile %d: %s ohne g\xfcltige Zahl, Zeile \xfc" "bersprungen\n", m_FileName.c_str(),
                     m_Lines.LineNumber(), keyword);
    return false;
}

bool CLevelDataReader::QuotedAfter(const std::string& line, const char* keyword, std::string& out)
{
    const size_t at = line.find(keyword);
    const size_t open = at == std::string::npos ? at : line.find('"', at + std::strlen(keyword));
    // The text runs from the first quote after the keyword to the last quote on the line, so
    // quotes inside it are kept. A single quote makes close equal open and is refused, while ""
    // gives an empty text and true.
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open) {
        Logger().Warning("%s, Zeile %d: %s ohne Text in Anf\xfchrungszeichen, Zeile \xfc" "bersprungen\n",
                         m_FileName.c_str(), m_Lines.LineNumber(), keyword);
        return false;
    }
    out = line.substr(open + 1, close - open - 1);
    return true;
}

// The three sections are found only in ascending order, because each call goes on from the line
// where the one before stopped.
void CLevelDataReader::ReadDefaultDat()
{
    for (int32_t section = SECTION_CONFIGDATA; section <= SECTION_PATTERNS; ++section)
        ReadConfigSections(CONFIG_DEFAULT_LIST, section, true);
}

// Skips lines until the section header, then tracks the current object and configuration id until
// the closing brace. haveObject and haveConfig gate the values below a bad header line, so these
// are dropped instead of landing in the previous object or id.
void CLevelDataReader::ReadConfigSections(int32_t list, int32_t section, bool isDefault)
{
    CConfigValueStore& store = m_Manager.GetConfigStore();
    const char* sectionKeyword = kSectionKeywords[section];
    const char* objectKeyword = kObjectKeywords[section];
    int32_t depth = 0;
    GUID object = 0;
    bool haveObject = false;
    bool firstConfig = false;
    // The array this object line entered as a copy of the defaults: taken without a warning.
    const CValueArray* entered = nullptr;
    CValueArray* current = nullptr;
    int32_t configId = 0;
    bool haveConfig = false;
    bool enabled = false;
    std::string line;
    while (NextLine(line)) {
        if (depth == 0 && Contains(line, sectionKeyword)) {
            SkipLine();
            depth = kDepthSection;
            continue;
        }
        // Tested before the depth 0 check, so a closing brace met while still looking for the
        // header ends the call too.
        if (Contains(line, "}")) {
            if (depth <= kDepthSection)
                return;
            --depth;
            continue;
        }
        if (depth == 0)
            continue;
        if (Contains(line, objectKeyword)) {
            SkipLine();
            depth = kDepthObject;
            haveConfig = false;
            // Forget the previous object's array, otherwise values could reach it before this
            // object's own array is chosen.
            current = nullptr;
            entered = nullptr;
            haveObject = NumberAfter(line, objectKeyword, object);
            firstConfig = true;
            // A level object with defaults starts from a copy of them, so the level needs to list
            // only what differs and the shared defaults stay unchanged. An array already in the
            // list is kept, and the new values are written over it.
            if (haveObject && !isDefault && store.FindOwnData(CONFIG_DEFAULT_LIST, object)) {
                if (store.FindOwnData(list, object)) {
                    Logger().Warning("GUID wurde in .lvl-File doppelt definiert (%d)! Werte werden \xfc" "berschrieben...\n", object);
                } else {
                    auto copy = std::make_unique<CValueArray>();
                    copy->CopyFrom(*store.FindOwnData(CONFIG_DEFAULT_LIST, object));
                    entered = store.EnterOwnData(list, object, std::move(copy));
                }
            }
        } else if (Contains(line, "CONFIG_GUID")) {
            SkipLine();
            depth = kDepthConfig;
            // Each configuration id starts disabled, so in default.dat the CONFIG_ENABLE line must
            // come before its CONFIG_VALUE.
            enabled = false;
            haveConfig = haveObject && NumberAfter(line, "CONFIG_GUID", configId);
            if (!haveObject)
                Logger().Warning("%s, Zeile %d: CONFIG_GUID ohne g\xfcltiges Objekt, \xfc" "bersprungen\n",
                                 m_FileName.c_str(), m_Lines.LineNumber());
            // The array is looked up at the object's first valid CONFIG_GUID. An object without
            // defaults therefore gets no array if no valid id follows, and a bad first id leaves
            // the look-up to the next good one.
            if (haveConfig && firstConfig) {
                firstConfig = false;
                current = store.FindOwnData(list, object);
                // An array other than the copy made at this object line stems from an earlier
                // block with the same number.
                if (current && current != entered)
                    Logger().Warning("GUID wurde doppelt definiert (%d)! Werte werden \xfc" "berschrieben...\n", object);
                if (!current)
                    current = store.EnterOwnData(list, object, std::make_unique<CValueArray>());
            }
        } else if (Contains(line, "CONFIG_ENABLE")) {
            enabled = Contains(line, "TRUE");
        } else if (Contains(line, "CONFIG_VALUE")) {
            std::string text;
            if (!haveConfig || !current || !QuotedAfter(line, "CONFIG_VALUE", text))
                continue;
            if (isDefault && !enabled)
                continue;
            const int32_t value = m_Manager.DropDowns().TranslateDropDownValue(configId, text);
            auto entry = std::make_unique<CValueEntry>();
            entry->SetInt(value);
            // The configuration id is the position in the array, so a level's value goes where the
            // copied default of the same id would be.
            current->SetAt(static_cast<uint32_t>(configId), std::move(entry));
        }
    }
}

// The block's own "{" sets depth 1; lines before it, such as the header, are ignored. The brace
// after CONFIG_GUID is skipped, so that id's "}" leads from 2 back to 1 and the next "}" ends the
// block.
void CLevelDataReader::ReadResourceBlock(const std::function<void(int32_t id, const std::string& text)>& onValue)
{
    int32_t depth = 0;
    int32_t id = 0;
    bool haveId = false;
    std::string line;
    while (NextLine(line)) {
        if (Contains(line, "{")) {
            depth = kDepthSection;
        } else if (Contains(line, "}")) {
            if (depth <= kDepthSection)
                return;
            depth = kDepthSection;
        } else if (depth == 0) {
            continue;
        } else if (Contains(line, "CONFIG_GUID")) {
            SkipLine();
            depth = kDepthObject;
            haveId = NumberAfter(line, "CONFIG_GUID", id);
        } else if (Contains(line, "CONFIG_VALUE")) {
            std::string text;
            if (haveId && QuotedAfter(line, "CONFIG_VALUE", text))
                onValue(id, text);
        }
    }
}

// Stores whatever ids the block holds; ReadResourcePlayer later picks out 0..3. The amounts reach
// only players set up after this block was read.
void CLevelDataReader::ReadLevelResources()
{
    ReadResourceBlock([this](int32_t id, const std::string& text) {
        std::string value = text;
        m_Manager.LevelData().Resources()[id] = m_Manager.DropDowns().TranslateDropDownValue(id, value);
    });
}

// The level's start amounts go in first and the player's own block then overrides them: with 500
// for id 0 in the level and 800 in the block, the player ends up with 800 wood.
void CLevelDataReader::ReadResourcePlayer(int32_t player)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    CPlayer* target = engine ? engine->GetPlayer(player) : nullptr;
    const std::map<int32_t, int32_t>& levelResources = m_Manager.LevelData().Resources();
    for (int32_t id = 0; id < kStartResourceIds; ++id)
        if (auto it = levelResources.find(id); it != levelResources.end() && target)
            target->SetResource(kStartResourceOf[id], it->second);

    // Runs even without a target, since the lines must be consumed for the value sections to be
    // read from the right place.
    ReadResourceBlock([&](int32_t id, const std::string& text) {
        int value = 0;
        if (!ScanInt(text, value)) {
            Logger().Warning("%s, Zeile %d: Ressource %d ohne g\xfcltige Zahl, \xfc" "bersprungen\n",
                             m_FileName.c_str(), m_Lines.LineNumber(), id);
            return;
        }
        if (id < 0 || id >= kStartResourceIds) {
            Logger().Warning("CHandleManager::ReadResourcePlayer: Guid %d sollte als Resource nicht vorkommen\n", id);
            return;
        }
        if (target)
            target->SetResource(kStartResourceOf[id], value);
    });
}

// The index serves both as the player number and as the configuration list. Without an engine or
// player the settings are left out, but the blocks are still read so that the outer loop continues
// behind them.
void CLevelDataReader::SetUpPlayer(int32_t index)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    CPlayer* player = engine ? engine->GetPlayer(index) : nullptr;
    if (player) {
        player->SetActive(true);
        std::u16string name = Latin1ToWide(m_PlayerName);
        // A name holding a positive number is a text-table key: "1200" is replaced by text 1200 if
        // the front end has one.
        const int32_t number = AtoiText(m_PlayerName);
        // Without the text table, or without the entry, the name stays as written.
        IGameFrontEnd* frontEnd = engine->GetFrontEnd();
        const std::u16string text =
            number > 0 && number != kLiteralNameNumber && frontEnd ? frontEnd->GetText(number) : std::u16string();
        if (!text.empty())
            name = text;
        player->SetName(name);
        player->SetType(m_PlayerType + 1);
        player->SetNationID(m_PlayerNation);
        player->SetGameEndStatus(GAMEEND_PLAYING);
    }
    ReadResourcePlayer(index);
    for (int32_t section = SECTION_CONFIGDATA; section <= SECTION_PATTERNS; ++section)
        ReadConfigSections(index, section, false);
    // A player exists only if the engine does, so testing player also covers the engine calls.
    if (player && engine->GetGameType() <= -1 && engine->GetLevelServices())
        engine->GetLevelServices()->SetAccountPlayer(index, player->GetName(), index, m_PlayerNation, index);
}

void CLevelDataReader::ReadLevelPlayers()
{
    std::string line;
    bool anyPlayer = false;
    while (NextLine(line)) {
        if (Contains(line, "[PLAYER]")) {
            anyPlayer = true;
            SkipLine();
        } else if (Contains(line, "[NEUTRAL]")) {
            SkipLine();
            ReadConfigSections(HANDLE_LIST_NEUTRAL, SECTION_CONFIGDATA, false);
        } else if (Contains(line, "[RESOURCES]")) {
            // The line after this header isn't skipped, unlike for the other two headers:
            // ReadResourceBlock needs to see the "{" to start.
            ReadLevelResources();
        } else if (Contains(line, "PLAYER_NAME")) {
            QuotedAfter(line, "PLAYER_NAME", m_PlayerName);
        } else if (Contains(line, "PLAYER_PLAYER")) {
            std::string nation;
            if (QuotedAfter(line, "PLAYER_PLAYER", nation))
                m_PlayerNation = m_Manager.DropDowns().TranslateDropDownValue(kNationDropDown, nation);
        } else if (Contains(line, "PLAYER_TYPE")) {
            int32_t type = 0;
            if (!NumberAfter(line, "PLAYER_TYPE", type))
                continue;
            // An invalid type leaves m_PlayerType as it was, so the player gets the one read
            // before.
            if (type < kPlayerTypeFirst || type > kPlayerTypeLast)
                Logger().Warning("%s, Zeile %d: PLAYER_TYPE %d ung\xfcltig, \xfc" "bersprungen\n", m_FileName.c_str(),
                                 m_Lines.LineNumber(), type);
            else
                m_PlayerType = type;
        } else if (Contains(line, "PLAYER_COLOR")) {
            int32_t slot = 0;
            if (NumberAfter(line, "PLAYER_COLOR", slot) && slot >= 0 && slot < HANDLE_LIST_PLAYER_COUNT)
                SetUpPlayer(slot);
        }
    }
    // A level without players runs, but nobody plays it.
    if (!anyPlayer)
        Logger().Warning("%s: kein [PLAYER]-Block, das Level hat keine Spieler.\n", m_FileName.c_str());
}
