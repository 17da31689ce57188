#pragma once
// The network engine: every message block of the game passes through PostCommand. In single
// player a block goes straight to the sink's game-message handler (the main control); network threads
// only append to the incoming queue, which the frame step drains one block at a time.
//
// To the running game it is the game's network service: a player command the game posts (the
// HUD's orders among them) waits for the game's next turn, as it would in a network game, and
// goes to the sink when the game asks for that turn (Tick); a paused game asks for none.
//
// TODO(net): sessions (host, connect, enumerate), lockstep turns, lobby records, game
// descriptor, synchronisation checks, host migration and the platform peer underneath.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "game/GameServices.h"
#include "net/NetComSink.h"

class CCommandGroup;

class CNetComEngine : public IGameNetwork {
public:
    // Puts the console group "NET" under group (when given) and takes it away when it goes.
    CNetComEngine(CNetComSink* sink, CCommandGroup* group);
    ~CNetComEngine() override;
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
    bool IsNetworkGame() const override { return m_bNetworkGame; }
    void CloseSession() {}
    // Any thread: a received block for the frame step.
    void AppendIncoming(const int32_t* block);
    // One incoming block per call.
    void ProcessIncomingMessage();
    void PostCommand(const int32_t* block);

    // The game's side.
    int32_t Tick() override;
    bool IsConnected() const override { return true; }
    void AddToChecksum(int32_t) override {}
    void PostCommand(const std::vector<int32_t>& block) override;
    void SendToAll(const std::vector<int32_t>&) override {}
    // Commands that wait for the next turn; dropped when a game ends.
    size_t GetWaitingCount() const { return m_Waiting.size(); }
    void DropWaiting() { m_Waiting.clear(); }

private:
    CNetComSink* m_pSink;
    CCommandGroup* m_pGroup;
    bool m_bNetworkGame = false;
    bool m_bReportChecksumErrors = true;
    std::mutex m_IncomingLock;
    std::deque<std::vector<int32_t>> m_Incoming;
    std::deque<std::vector<int32_t>> m_Waiting;
};
