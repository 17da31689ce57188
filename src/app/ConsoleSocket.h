#pragma once
// The console reachable over TCP, for developers' tools: off unless a setting turns it on,
// on the loopback address unless a setting names another, and only for a peer that first
// sends the token from the settings (never logged). Then each line is a console command and
// the reply is its result. A peer that has given the token is not turned out by a new one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/ListenSocket.h"

class CConsole;

// Lines that every connection writes, at most one a second: a burst of connections leaves a
// line and a count, not a line each.
class CLogRateLimit {
public:
    static constexpr uint32_t INTERVAL_MS = 1000;
    // True when a line may be written at now (milliseconds); skipped then holds how many were
    // held back since the last one.
    bool Allow(uint32_t now, int& skipped);

private:
    bool m_Logged = false;
    uint32_t m_LastMs = 0;
    int m_Skipped = 0;
};

// One peer's conversation: bytes in, replies out; the first line must be the token.
class CConsoleSession {
public:
    static constexpr size_t MAX_LINE_BYTES = 4096;

    CConsoleSession(CConsole& console, std::string token) : m_Console(console), m_Token(std::move(token)) {}
    // The replies to the lines the bytes complete; close is set when the peer must go.
    std::string Feed(std::string_view bytes, const std::string& peer, bool& close);
    void Reset();
    bool IsAuthenticated() const { return m_Authenticated; }

private:
    std::string OnLine(const std::string& line, const std::string& peer, bool& close);

    CConsole& m_Console;
    std::string m_Token;
    bool m_Authenticated = false;
    std::string m_Line;
    bool m_Cutting = false;
    CLogRateLimit m_TokenLog;
};

class CConsoleSocket {
public:
    explicit CConsoleSocket(CConsole& console) : m_Console(console) {}
    // False (logged) without a token or when the address cannot be bound.
    bool Start(const std::string& address, int port, const std::string& token);
    void Poll();
    uint16_t GetPort() const { return m_Socket.GetPort(); }
    bool IsAuthenticated() const { return m_Session && m_Session->IsAuthenticated(); }

private:
    void OnBlock(const std::vector<int32_t>& block, std::string_view bytes);

    CConsole& m_Console;
    CListenSocket m_Socket;
    std::unique_ptr<CConsoleSession> m_Session;
    CLogRateLimit m_ConnectionLog;
};
