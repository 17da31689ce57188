#pragma once
// The network engine: every message block of the game passes through PostCommand. In single
// player a block goes straight to the sink's game-message handler (the main control); network threads
// only append to the incoming queue, which the frame step drains one block at a time.
//
// TODO(net): sessions (host, connect, enumerate), lockstep turns, lobby records, game
// descriptor, synchronisation checks, host migration and the platform peer underneath.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "net/NetComSink.h"

class CGeneralCommandGroup;

class CNetComEngine {
public:
    CNetComEngine(CNetComSink* sink, CGeneralCommandGroup* group) : m_pSink(sink), m_pGroup(group) {}

    void SetSinglePlayer() { m_bNetworkGame = false; }
    CGeneralCommandGroup* GetCommandGroup() const { return m_pGroup; }
    bool IsNetworkGame() const { return m_bNetworkGame; }
    void CloseSession() {}
    // Any thread: a received block for the frame step.
    void AppendIncoming(const int32_t* block);
    // One incoming block per call.
    void ProcessIncomingMessage();
    void PostCommand(const int32_t* block);

private:
    CNetComSink* m_pSink;
    CGeneralCommandGroup* m_pGroup;
    bool m_bNetworkGame = false;
    std::mutex m_IncomingLock;
    std::deque<std::vector<int32_t>> m_Incoming;
};
