#pragma once
// CGameLogClock: the logger's game time, the running game's tick counter (0 without a game).
// Only the thread that sets the game reads it; lines logged by other threads (sound, network)
// take the count that thread last saw, since the game may step or end under them.
//
// Threads: made on the thread that runs the game; read from any.
#include <atomic>
#include <cstdint>
#include <thread>

#include "core/Logger.h"

class CGameEngine;

class CGameLogClock : public CLogClockSource {
public:
    void SetGame(const CGameEngine* game);
    // After each game step, for the other threads' lines.
    void Refresh() { GetGameTickCounter(); }
    int32_t GetGameTickCounter() const override;

private:
    const CGameEngine* m_Game = nullptr;
    const std::thread::id m_GameThread = std::this_thread::get_id();
    mutable std::atomic<int32_t> m_LastSeen{0};
};
