/*
 * A non-blocking IPv4 TCP server meant to be polled: the caller comes back on later frames for
 * whatever is not ready yet. Listen opens the port, Accept gives each connection an integer id,
 * and the other calls find the connection by it. Outgoing bytes queue per connection and are
 * pushed by both Send and Receive, so leftovers go out only while one of them is still called.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool MakeSocketNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}
// Largest piece read per call; a connection that keeps sending is read on the next frames.
constexpr size_t kSocketReadChunk = 65536;
constexpr int kSocketReadsPerCall = 16;
// Connections the system holds until the next frame accepts them: a burst of tools connecting
// at once is taken in, not reset.
constexpr int kListenBacklog = 64;
} // namespace

CTcpListener::~CTcpListener() { Stop(); }

bool CTcpListener::Listen(const std::string& address, uint16_t port, std::string& error)
{
    // Drops the old listener and its connections first, so a Listen that fails leaves nothing
    // open.
    Stop();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error = "no IPv4 address: " + address;
        return false;
    }
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, kListenBacklog) != 0 || !MakeSocketNonBlocking(s)) {
        // errno is read before close, which could overwrite it.
        error = std::strerror(errno);
        close(s);
        return false;
    }
    // With port 0 the system picks a free port, and this finds out which.
    socklen_t length = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
    m_Port = ntohs(addr.sin_port);
    m_Socket = s;
    return true;
}

int CTcpListener::Accept()
{
    if (m_Socket < 0)
        return -1;
    const int s = accept4(m_Socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return -1;
    // Ids count up, unlike socket numbers, which the system reuses after a close, so an old id
    // does not reach a newer connection.
    const int id = m_NextId++;
    m_Connections[id].socket = s;
    return id;
}

std::string CTcpListener::GetPeerAddress(int id) const
{
    const auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return std::string();
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(it->second.socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
        return std::string();
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

// True means the connection is still open, even when nothing arrived. On false, bytes may still
// hold data read just before the end.
bool CTcpListener::Receive(int id, std::string& bytes)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return false;
    if (!Flush(it->second)) {
        Close(id);
        return false;
    }
    char buffer[kSocketReadChunk];
    for (int i = 0; i < kSocketReadsPerCall; ++i) {
        const ssize_t n = recv(it->second.socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        Close(id);
        return false;
    }
    // Reached after 16 reads of up to 65536 bytes, 1 MiB at most, so one busy sender cannot hold
    // the caller; the rest waits in the system's buffer.
    return true;
}

bool CTcpListener::Flush(Connection& connection)
{
    while (!connection.pending.empty()) {
        const ssize_t n = send(connection.socket, connection.pending.data(), connection.pending.size(), MSG_NOSIGNAL);
        if (n > 0) {
            connection.pending.erase(0, static_cast<size_t>(n));
            continue;
        }
        // A full send buffer counts as success and the rest stays queued. MSG_NOSIGNAL makes a
        // vanished peer an error here instead of a SIGPIPE.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

bool CTcpListener::Send(int id, std::string_view bytes)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return false;
    // New bytes go behind older leftovers to keep their order; a true result means taken, not
    // delivered.
    it->second.pending.append(bytes);
    if (Flush(it->second))
        return true;
    Close(id);
    return false;
}

void CTcpListener::Close(int id)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return;
    close(it->second.socket);
    m_Connections.erase(it);
}

void CTcpListener::CloseAll()
{
    for (auto& [id, connection] : m_Connections)
        close(connection.socket);
    m_Connections.clear();
}

void CTcpListener::Stop()
{
    CloseAll();
    if (m_Socket >= 0)
        close(m_Socket);
    m_Socket = -1;
    m_Port = 0;
}

std::vector<int> CTcpListener::GetConnections() const
{
    // A copy of the ids, so the caller may close connections while walking it.
    std::vector<int> ids;
    for (const auto& entry : m_Connections)
        ids.push_back(entry.first);
    return ids;
}
