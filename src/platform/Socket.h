#pragma once
// Platform sockets: the stand-in for the MFC asynchronous sockets. A listener accepts TCP
// connections on one address and port; everything is non-blocking and polled from the main
// loop (no threads, no callbacks), so the game decides when a connection's bytes are handled.
//
// Use: Listen once, then every frame Accept until it gives -1 and Receive from each connection;
// a false Receive means the peer is gone (the connection is closed then). Addresses are numeric
// IPv4 texts; the callers pass the loopback address unless a setting names another.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CTcpListener {
public:
    CTcpListener() = default;
    ~CTcpListener();
    CTcpListener(const CTcpListener&) = delete;
    CTcpListener& operator=(const CTcpListener&) = delete;

    // Port 0 takes a free port (GetPort tells which). False, with the reason in error, when the
    // address is no IPv4 address or the port cannot be bound.
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    bool IsListening() const { return m_Socket >= 0; }
    uint16_t GetPort() const { return m_Port; }
    // The id of a newly accepted connection, or -1 when none is waiting.
    int Accept();
    // Appends what has arrived; false when the peer closed or the connection failed.
    bool Receive(int id, std::string& bytes);
    // Queues bytes and sends what the connection takes now; the rest follows on later calls.
    bool Send(int id, std::string_view bytes);
    void Close(int id);
    void CloseAll();
    // "a.b.c.d:port" of the peer of a connection; empty when unknown.
    std::string GetPeerAddress(int id) const;
    void Stop();
    std::vector<int> GetConnections() const;

private:
    struct Connection {
        int socket = -1;
        std::string pending;
    };
    bool Flush(Connection& connection);

    int m_Socket = -1;
    uint16_t m_Port = 0;
    int m_NextId = 0;
    std::map<int, Connection> m_Connections;
};
