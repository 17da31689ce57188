#pragma once
// The records a level description fills: areas, cameras, fog, placed objects and patterns,
// castle-template entries. Plain data shared by the level reader, the level start and the
// services that ask for areas and cameras.
#include "engine/maths/Vector3.h"
#include "objects/CreateHandleRequest.h"

#include <cstdint>
#include <string>
#include <vector>

// A named map rectangle in cells, bounds inclusive.
struct SArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const SArea&) const = default;
};

// A named camera of the level. The time word is left to the camera flights.
struct SCameraRecord {
    Vector3 m_From;
    Vector3 m_At;
    float m_Reserved[3] = {0.0f, 0.0f, 0.0f};
    float m_Roll = 0.0f;
    int32_t m_Time = 0;
    int32_t m_Zero = 0;
    int32_t m_One = 1;
};

struct SFogSettings {
    uint32_t m_Color = 0xFF000000u;  // 0xFFRRGGBB
    float m_Start = 0.0f;
    float m_End = 0.0f;
};

// Flag word of an [OBJECT] record before any keyword, and of a [PATTERN] record.
inline constexpr uint32_t LEVEL_OBJECT_FLAGS = CREATE_COUNTS_FOR_PLAYER;
inline constexpr uint32_t LEVEL_PATTERN_FLAGS = CREATE_COUNTS_FOR_PLAYER | CREATE_FROM_PATTERN;
// Stand-on values: the object starts on a wall of the first or the second wall-start list.
inline constexpr int32_t STAND_ON_WALL_FIRST = 1;
inline constexpr int32_t STAND_ON_WALL_SECOND = 2;
// An [OBJECT] of this GUID marks where a player's start units go.
inline constexpr GUID PLAYER_START_MARKER_GUID = 9999;

struct SLevelObjectRecord {
    CreateHandleRequest m_Request;  // handleList is the owning player when CREATE_LIST_CHOSEN is set
    int32_t m_StandOn = 0;
};

// Demolition levels a [PATTERN] record may list; more are skipped with a log line.
inline constexpr size_t PATTERN_MAX_DEMOLITION_LEVELS = 64;

struct SLevelPatternRecord {
    uint32_t m_Flags = LEVEL_PATTERN_FLAGS;
    GUID m_GUID = -1;
    std::string m_Name;
    Vector3 m_Position;
    float m_YRot = 0.0f;
    int32_t m_Player = -1;
    int32_t m_Color = -1;
    int32_t m_UpgradeLevel = -1;
    std::vector<int32_t> m_DemolitionLevels;
    GUID m_TowerGUID = -1;
    int32_t m_TowerType = -1;
    int32_t m_TowerDemolitionLevel = -1;
    GUID m_EntranceGUID = -1;
    int32_t m_EntranceIndex = -1;
    int32_t m_EntranceDemolitionLevel = -1;
};

// One entry of a castle-template area. The first entry of an area holds its height in m_Row
// and its width in m_Column; object entries only the offsets; pattern entries the offsets / 3
// and, in m_YRot, the bits of their float turn about y.
struct SCastleAreaEntry {
    GUID m_GUID = 0;
    int32_t m_YRot = 0;
    int32_t m_Row = 0;
    int32_t m_Column = 0;
    GUID m_TowerGUID = -1;
    int32_t m_TowerType = -1;
    int32_t m_EntranceIndex = -1;
    bool operator==(const SCastleAreaEntry&) const = default;
};
inline constexpr int32_t CASTLE_AREA_LIST_COUNT = 100;
// The castle grid is 3 x 3 cells.
inline constexpr int32_t CASTLE_GRID_CELLS = 3;

// One lobby slot as the level start takes it over (network ids -1..6).
struct SLobbyRecord {
    int32_t m_NetId = -1;
    std::u16string m_Name;
    int32_t m_Kind = 0;  // LOBBY_KIND_*
    int32_t m_Nation = 0;
    int32_t m_Team = 0;
    int32_t m_Handicap = 0;
    int32_t m_Color = 0;
};
inline constexpr int32_t LOBBY_KIND_EMPTY = 0;
inline constexpr int32_t LOBBY_KIND_COMPUTER_FIRST = 1;
inline constexpr int32_t LOBBY_KIND_COMPUTER_LAST = 4;
inline constexpr int32_t LOBBY_KIND_HUMAN = 999;
