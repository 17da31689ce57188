#pragma once
// What the game engine's part classes share: the engine's constants and the records of its
// savegame, and the base every part stands on.
#include "engine/maths/Vector3.h"

#include <cstdint>

class CGameEngine;
class CTextArchive;

inline constexpr int32_t MAX_PLAYERS = 8;
// AI modules of the level start: the single-player module and the multiplayer module.
inline constexpr int32_t KI_MODULE_SINGLEPLAYER = 351152;
inline constexpr int32_t KI_MODULE_MULTIPLAYER = 195235;
// The players' records and a ninth spare that is never saved.
inline constexpr int32_t PLAYER_RECORD_COUNT = 9;

inline constexpr int32_t GAME_RANDOM_TABLE_SIZE = 1000;
inline constexpr int32_t GAME_STEP_MS = 50;
// Each object's elapsed time per tick: it is ticked every second step.
inline constexpr int32_t GAME_OBJECT_TICK_MS = 100;
inline constexpr int32_t GAME_SPEED_MIN = 0;
inline constexpr int32_t GAME_SPEED_NORMAL = 10;
inline constexpr int32_t GAME_SPEED_MAX = 19;
// A frame runs at most this many steps; the held speed-up key multiplies them.
inline constexpr int32_t GAME_MAX_STEPS_PER_FRAME = 2;
inline constexpr int32_t GAME_SPEEDUP_FACTOR = 5;
// Win and loss are first decided once this much game time has passed (the 20th step).
inline constexpr int32_t GAME_END_CHECK_DELAY_MS = 1000;
inline constexpr int32_t GAME_DEFAULT_MAX_LIVINGSPACE = 125;
inline constexpr int32_t GAME_FLAG_OWNER_NOBODY = 8;
inline constexpr int32_t TERRAIN_ANIMATION_STEP_MS = 25;
// How far the AI's reachable-cell question looks (cells).
inline constexpr int32_t KI_REACHABLE_RADIUS = 32;

// Game types: 0..6 skirmish and multiplayer, -1 a single-player level, below -1 modes in which
// the player does not steer (pause, quick save and quick load do nothing).
inline constexpr int32_t GAMETYPE_SINGLE_LEVEL = -1;
inline constexpr int32_t GAMETYPE_NO_CONTROL = -2;

// In-game menu that stops the game even in a network game.
inline constexpr int32_t MENUSTATE_NONE = 0;
inline constexpr int32_t MENUSTATE_STOPS_NETWORK_GAME = 5;
// AI control state in which the simulation halts.
inline constexpr int32_t KI_STATE_HALTED = 1;

// Network message: the game was paused (1) or resumed (0) by a player.
inline constexpr int32_t NETMSG_PAUSE = 0x10000015;
// Player command that changes the game speed at the same turn on every machine.
inline constexpr int32_t PCMD_SET_GAMESPEED = 0x5000006E;

// Stamps of m_TimeCounters.
enum ETimeCounter : int32_t {
    TIMECOUNTER_FRAME = 0,   // N: the current frame's clock
    TIMECOUNTER_TICK = 1,    // B: real time already turned into steps
    TIMECOUNTER_FRAMEMS = 2, // C: real time already turned into frame game time
    TIMECOUNTER_TERRAIN = 3, // A: terrain animation
    TIMECOUNTER_COUNT = 4,
};

// Quest entries of the savegame.
struct QuestEntry {
    int32_t Flag = 0;
    int32_t TextID = 0;
};
bool SerializeRecord(CTextArchive& archive, QuestEntry& entry, int flags);

// A light of the savegame: position, ARGB colour, intensity.
struct GameLight {
    Vector3 Pos;
    uint32_t Color = 0xFFFFFFFFu;
    int32_t Intensity = 100;
};
bool SerializeRecord(CTextArchive& archive, GameLight& light, int flags);

// What a new game takes over from the lobby's game descriptor.
struct GameStartSettings {
    int32_t gameType = GAMETYPE_SINGLE_LEVEL;
    bool lockTeams = false;
    bool saveReplay = false;
    bool mapExplored = false;
    int32_t resourceLevel = 0;
    // A generated map: its players' start resources always come from the resource configuration.
    bool randomMap = false;
    int32_t gameSpeed = GAME_SPEED_NORMAL;
    int32_t checkSumTime = 0;
    int32_t timeLimitMinutes = 0;
    int32_t difficulty = 1;
};

// One group of the engine's services, in a class and header of its own: CGameEngine derives
// from every part, so callers reach a part's services on the engine itself. A part's own code
// reaches the rest of the engine through Game().
template <class Part>
class CGameEnginePart {
protected:
    CGameEngine& Game() { return static_cast<CGameEngine&>(static_cast<Part&>(*this)); }
    const CGameEngine& Game() const { return static_cast<const CGameEngine&>(static_cast<const Part&>(*this)); }
};
