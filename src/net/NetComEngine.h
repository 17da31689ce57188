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

class CCommandGroup;

class CNetComEngine {
public:
    // Puts the console group "NET" under group (when given) and takes it away when it goes.
    CNetComEngine(CNetComSink* sink, CCommandGroup* group);
    ~CNetComEngine();
    CNetComEngine(const CNetComEngine&) = delete;
    CNetComEngine& operator=(const CNetComEngine&) = delete;

    void SetSinglePlayer() { m_bNetworkGame = false; }
    CCommandGroup* GetCommandGroup() const { return m_pGroup; }
    // Session set-up; without sessions no machine hosts and no connection opens.
    bool IsHost() const { return false; }
    bool ConnectDirect() { return false; }
    bool InitHost(int32_t clients) { (void)clients; return false; }
    // Only the host sets the turn length.
    bool SetTurnLength(int32_t ms) { (void)ms; return IsHost(); }
    void SetReportChecksumErrors(bool report) { m_bReportChecksumErrors = report; }
    bool GetReportChecksumErrors() const { return m_bReportChecksumErrors; }
    bool IsNetworkGame() const { return m_bNetworkGame; }
    void CloseSession() {}
    // Any thread: a received block for the frame step.
    void AppendIncoming(const int32_t* block);
    // One incoming block per call.
    void ProcessIncomingMessage();
    void PostCommand(const int32_t* block);

private:
    CNetComSink* m_pSink;
    CCommandGroup* m_pGroup;
    bool m_bNetworkGame = false;
    bool m_bReportChecksumErrors = true;
    std::mutex m_IncomingLock;
    std::deque<std::vector<int32_t>> m_Incoming;
};
