#pragma once
// The running game. So far it holds the players and the handle manager, which is what the
// game objects need of it.
// TODO: level loading, the game tick with game time and speed, the random table, savegame root,
// camera, AI and trigger engines are not built yet.
#include "game/Player.h"

#include <array>
#include <cstdint>
#include <memory>

class CHandleManager;

inline constexpr int32_t MAX_PLAYERS = 8;

class CGameEngine {
public:
    CGameEngine();
    ~CGameEngine();
    CGameEngine(const CGameEngine&) = delete;
    CGameEngine& operator=(const CGameEngine&) = delete;

    CHandleManager* GetHandleManager() const { return m_HandleManager.get(); }
    // Null outside 0..7.
    CPlayer* GetPlayer(int32_t index) const;

    // -1: a single-player level; 0..6 skirmish and multiplayer game types.
    int32_t m_GameType = -1;

private:
    std::array<std::unique_ptr<CPlayer>, MAX_PLAYERS> m_Players;
    std::unique_ptr<CHandleManager> m_HandleManager;
};
