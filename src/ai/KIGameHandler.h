#pragma once
// CKIGameHandler: answers the AI's message blocks from the running game. Every message is one
// entry of its table; an id without an entry leaves the block as it is, so the native pushes
// what slot 0 already holds (the module's player for most natives). That is the one answer of
// every message whose game side is not there yet.
//
// TODO: the messages themselves (searches and counts, players, game, map and economy, questions
// about objects and types, orders to units and buildings, group moves, castle plans, walls and
// siege engines, and the debugger's step blocks 30000 and 30001) are not built yet; until
// then the table is empty.
#include "ai/KINatives.h"

#include <cstdint>
#include <vector>

class CGameEngine;

class CKIGameHandler : public CKIMessageReceiver {
public:
    explicit CKIGameHandler(CGameEngine* engine) : m_GameEngine(engine) {}
    void HandleMessage(std::vector<int32_t>& block) override;
    CGameEngine* GetGameEngine() const { return m_GameEngine; }

private:
    CGameEngine* m_GameEngine;
};
