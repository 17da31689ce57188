#include "game/GameEngine.h"

#include "objects/HandleManager.h"

CGameEngine::CGameEngine()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        m_Players[static_cast<size_t>(i)] = std::make_unique<CPlayer>(i);
    m_HandleManager = std::make_unique<CHandleManager>(this);
}

CGameEngine::~CGameEngine()
{
    // The objects go before the players they may still refer to.
    m_HandleManager.reset();
}

CPlayer* CGameEngine::GetPlayer(int32_t index) const
{
    return index >= 0 && index < MAX_PLAYERS ? m_Players[static_cast<size_t>(index)].get() : nullptr;
}
