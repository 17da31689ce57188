#pragma once
// A test's own end of a TCP connection to a listener of the game on 127.0.0.1: blocking sends,
// receives that wait a short while, and a loop that polls the game's side until an answer
// arrives.
#include <cstdint>
#include <functional>
#include <string>

class LoopbackClient {
public:
    explicit LoopbackClient(uint16_t port, int receiveWaitMs = 20);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connected() const { return m_Connected; }
    void Send(const std::string& bytes);
    // Polls the other side until the received text holds part (or the peer closed); all
    // received text so far.
    std::string WaitFor(const std::string& part, const std::function<void()>& poll);
    // The received text, which is then forgotten.
    std::string Take();
    bool Closed() const { return m_Closed; }

private:
    int m_Socket = -1;
    bool m_Connected = false;
    bool m_Closed = false;
    std::string m_Received;
};
