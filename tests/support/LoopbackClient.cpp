/*
 * Talks to a listener in the same process over a blocking socket. WaitFor alternates between the
 * caller's poll and a short receive, so one thread can drive both ends, and gathers the answer in
 * m_Received until Take empties it.
 */
#include "support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackClient::LoopbackClient(uint16_t port, int receiveWaitMs)
{
    m_Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_Connected = connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The default 20 ms becomes 20000 microseconds; the wait must stay below 1000 ms, as tv_usec
    // has to be under a million.
    timeval wait{0, receiveWaitMs * 1000};
    setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

LoopbackClient::~LoopbackClient()
{
    close(m_Socket);
}

void LoopbackClient::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that ends the
        // test.
        const ssize_t n = ::send(m_Socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string LoopbackClient::WaitFor(const std::string& part, const std::function<void()>& poll)
{
    // At 20 ms a receive, 200 silent rounds take about 4 seconds plus the polling.
    for (int i = 0; i < 200 && m_Received.find(part) == std::string::npos; ++i) {
        poll();
        char buffer[4096];
        const ssize_t n = recv(m_Socket, buffer, sizeof buffer, 0);
        if (n == 0) {
            m_Closed = true;
            break;
        }
        if (n > 0)
            m_Received.append(buffer, static_cast<size_t>(n));
    }
    return m_Received;
}

std::string LoopbackClient::Take()
{
    std::string text;
    text.swap(m_Received);
    return text;
}
