// The logger's game time.
#include "app/GameLogClock.h"

#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerTick.h"

void CGameLogClock::SetGame(const CGameEngine* game)
{
    m_Game = game;
    // Replaces the count other threads read, so they do not go on with that of the game before;
    // with a null game it becomes 0.
    Refresh();
}

int32_t CGameLogClock::GetGameTickCounter() const
{
    // Other threads must leave before m_Game, a plain pointer, is read.
    if (std::this_thread::get_id() != m_GameThread)
        return m_LastSeen.load(std::memory_order_relaxed);
    const CHandleManager* manager = m_Game ? m_Game->GetHandleManager() : nullptr;
    const int32_t ticks = manager ? manager->Tick().GetGameTickCounter() : 0;
    m_LastSeen.store(ticks, std::memory_order_relaxed);
    return ticks;
}
