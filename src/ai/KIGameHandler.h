#pragma once
// CKIGameHandler: answers the AI's message blocks from the running game. Every message is one
// entry of its table; an id without an entry leaves the block as it is, so the native pushes
// what slot 0 already holds (the module's player for most natives), and the first block of
// each such id logs a warning.
//
// The messages are the tables of the families (KIMessages.h); the castle plans and siege
// engines answer "not possible" (0) until castles and siege engines play.
// TODO: the rows that no family table lists yet leave the block as it is.
#include "ai/KINatives.h"

#include <cstdint>
#include <set>
#include <vector>

class CGameEngine;

class CKIGameHandler : public CKIMessageReceiver {
public:
    explicit CKIGameHandler(CGameEngine* engine) : m_GameEngine(engine) {}
    void HandleMessage(std::vector<int32_t>& block) override;
    void HandleMessageFrom(int32_t modulePlayer, std::vector<int32_t>& block) override;
    CGameEngine* GetGameEngine() const { return m_GameEngine; }

private:
    void Run(std::vector<int32_t>& block, int32_t sender);

    CGameEngine* m_GameEngine;
    std::set<int32_t> m_WarnedIds;
};
