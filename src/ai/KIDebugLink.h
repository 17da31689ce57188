#pragma once
// CKIDebugLink: the AI debugger's connection protocol over a transport the application provides
// (a TCP listener of the platform layer). Off unless a setting turns it on; the application
// listens on the loopback address unless a setting names another.
//
// Protocol: text lines. A connection first sends "AUTH <token>"; any other first line, or a
// wrong token, is answered "ERR token" and the connection is closed. Then each line is a
// request: its id and parameters as decimal numbers ("1400 1 195235 0"), carried out as the
// block {0, id, n, parameters}. The link answers "OK <id>" or "REFUSED ..." and passes on what
// the control replies (engine list, the selected handle's state and variables, events).
// Requests that change the AI are refused in a network game. The token is never logged.
#include "ai/KIControl.h"

#include <cstdint>
#include <map>
#include <string>

class IKIDebugTransport {
public:
    virtual ~IKIDebugTransport() = default;
    // A new connection's id, or -1.
    virtual int Accept() = 0;
    // Appends the bytes that arrived; false when the connection is gone.
    virtual bool Receive(int id, std::string& bytes) = 0;
    virtual void Send(int id, const std::string& text) = 0;
    virtual void Close(int id) = 0;
};

class CKIDebugLink : public IKIDebugConnections {
public:
    // Longest request line (an upload carries a module file as numbers).
    static constexpr size_t kLineMax = 4u << 20;
    // Before its token a connection may hold no more than a token line, and only so many may
    // wait for theirs: a new one beyond them closes the one that has waited longest.
    static constexpr size_t kAuthLineMax = 512;
    static constexpr size_t kPendingMax = 8;

    CKIDebugLink(IKIDebugTransport& transport, std::string token);
    ~CKIDebugLink() override;
    // Accepts, reads and answers; control is the running game's AI (none between games).
    void Poll(CKIControl* control);
    void CloseAll() override;
    void ControlGone() override { m_Control = nullptr; }
    size_t GetConnectionCount() const { return m_Connections.size(); }

private:
    struct Connection {
        bool authorised = false;
        std::string buffer;
    };
    void Attach(CKIControl* control);
    // False when the connection must close.
    bool HandleLine(int id, Connection& connection, const std::string& line);
    bool TokenMatches(const std::string& given) const;
    void FlushReplies();
    void CloseNow();
    void AcceptNew();

    IKIDebugTransport& m_Transport;
    std::string m_Token;
    std::map<int, Connection> m_Connections;
    CKIControl* m_Control = nullptr;
    bool m_CloseRequested = false;
};
