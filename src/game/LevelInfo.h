#pragma once
// The description of the game to play ("m_CurLevel" of the savegame): level name and file,
// kind of level and the options of a random map.
#include <cstdint>
#include <string>

struct CommandRecordHeader;

class CTextArchive;

inline constexpr int32_t LEVELINFO_NAME_LENGTH = 40;
inline constexpr int32_t LEVELINFO_PATH_LENGTH = 260;

enum ELevelType : int32_t {
    LEVELTYPE_FILE = 0,
    LEVELTYPE_RANDOM = 1,
    LEVELTYPE_SAVEGAME = 2,
};

struct LevelInfo {
    char16_t LevelName[LEVELINFO_NAME_LENGTH] = {};
    char LevelPath[LEVELINFO_PATH_LENGTH] = {};
    int32_t LevelType = LEVELTYPE_FILE;
    int32_t LevelCheckSum = 0;
    int32_t SpielerCount = 0;
    int32_t MapSize = 0;
    int32_t TerrainID = 0;
    int32_t RandomTerrain = 0;
    int32_t RandomLandscape = 0;
    int32_t RandomDaytime = 0;

    // The path up to its first zero byte.
    std::string GetPath() const;
    // Cut to the array, always zero-terminated.
    void SetPath(const std::string& path);
};

// "LevelName" (40 code units as numbers), "LevelPath" (260 signed bytes "%d"), then the ints.
// A loaded name and path always end in a zero, whatever the file holds.
bool SerializeRecord(CTextArchive& archive, LevelInfo& info, int flags);

// The header of a command record of this game: the game descriptor (the 372 bytes of the level
// description, little-endian, then its ten rule values, left 0 here) and no lobby records.
// TODO(net): the rule values and the lobby records come from the network engine's session.
CommandRecordHeader MakeCommandRecordHeader(const LevelInfo& level);
// The level description a record header carries (the inverse of MakeCommandRecordHeader); the
// name and path always end in a zero.
LevelInfo LevelInfoOfCommandRecordHeader(const CommandRecordHeader& header);
