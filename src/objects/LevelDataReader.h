#pragma once
// CLevelDataReader: one pass over "data/projects/default.dat" or a level's ".lvl" file for the
// handle manager. Lines are trimmed on the left; a keyword counts wherever the line holds it
// (case-sensitive); its value follows it, a number or a text in double quotes.
//
// Value sections ("[CONFIGDATA]", "[UPGRADES]", "[PATTERNS]") nest with a depth counter:
// section (1), object (OBJECT_GUID / UPGRADE_GUID / PATTERN_GUID, 2), configuration id
// (CONFIG_GUID, 3); the line after each of these (its "{") is skipped, and every "}" steps one
// level out, ending the section at level 1. CONFIG_VALUE "text" is translated through the
// dropdown list of its configuration id and stored in the object's value array; default.dat
// stores only values of blocks whose CONFIG_ENABLE line holds "TRUE".
//
// The .lvl file: "[PLAYER]" and "[NEUTRAL]" headers, the level's "[RESOURCES]" block, and per
// player PLAYER_NAME, PLAYER_PLAYER (nation), PLAYER_TYPE, then PLAYER_COLOR n (0..7), which
// sets player n up from the values read so far and reads its resources block and its three
// value sections. Values carry over from one player block to the next.
//
// Bad input (a keyword without its value, a number out of range, a CONFIG_VALUE outside an
// object) is logged and the line skipped; a file that ends inside a block ends it.
#include "objects/HID.h"

#include <cstdint>
#include <functional>
#include <string>

class CDataLines;
class CHandleManager;
class CValueArray;

class CLevelDataReader {
public:
    enum ESection : int32_t { SECTION_CONFIGDATA = 1, SECTION_UPGRADES = 2, SECTION_PATTERNS = 3 };

    CLevelDataReader(CHandleManager& manager, CDataLines& lines, const std::string& fileName);

    void ReadDefaultDat();
    void ReadLevelPlayers();
    // One section from the current line on, into the configuration map of list (or
    // CONFIG_DEFAULT_LIST).
    void ReadConfigSections(int32_t list, int32_t section, bool isDefault);
    void ReadLevelResources();
    // Walks one resources block, handing each CONFIG_VALUE text to onValue with its id.
    void ReadResourceBlock(const std::function<void(int32_t id, const std::string& text)>& onValue);
    void ReadResourcePlayer(int32_t player);

private:
    bool NextLine(std::string& line);
    void SkipLine();
    // The number or quoted text after keyword; false (logged) when it is missing or bad.
    bool NumberAfter(const std::string& line, const char* keyword, int32_t& out);
    bool QuotedAfter(const std::string& line, const char* keyword, std::string& out);
    void SetUpPlayer(int32_t index);

    CHandleManager& m_Manager;
    CDataLines& m_Lines;
    std::string m_FileName;
    // Carried from one player block to the next.
    std::string m_PlayerName;
    int32_t m_PlayerType = 0;
    int32_t m_PlayerNation = 0;
};
