#pragma once
// The description of the game to play ("m_CurLevel" of the savegame): level name and file,
// kind of level and the options of a random map.
#include "game/LevelRecords.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The ten rule values after the level description in the game descriptor, in their order.
struct GameDescriptorRules {
    int32_t UnitLimit = 0;
    int32_t MapExplored = 0;
    int32_t GameType = 0;
    int32_t LockTeams = 0;
    int32_t SaveReplay = 0;
    int32_t Resourcen = 0;
    int32_t TimeLimit = 0;
    int32_t GameSpeed = 0;
    int32_t BuildNumber = 277;
    int32_t CheckSumEnabled = 0;
};

// What a command record must carry to start the same game again: the level, its rules and the
// lobby's players (the computer players among them).
struct RecordedGame {
    LevelInfo level;
    GameDescriptorRules rules;
    std::vector<SLobbyRecord> lobby;
};

// The header of a command record of this game: the game descriptor (the 372 bytes of the level
// description, then its ten rule values, little-endian) and one 108-byte record per lobby
// player (name, kind, netcom id, nation, team, handicap, colour, ready).
CommandRecordHeader MakeCommandRecordHeader(const RecordedGame& game);
// A game of that level with default rules and no lobby players.
CommandRecordHeader MakeCommandRecordHeader(const LevelInfo& level);
// The game a record header carries (the inverse of MakeCommandRecordHeader); the name and path
// always end in a zero. False, with the log line of a record of another format, when the
// descriptor is not of this build: records written before the header carried the rules and the
// players hold zeros there and would start another game.
bool ReadRecordedGame(const CommandRecordHeader& header, RecordedGame& game);
// The level description alone, whatever the rest of the header holds.
LevelInfo LevelInfoOfCommandRecordHeader(const CommandRecordHeader& header);
