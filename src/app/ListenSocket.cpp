#include "app/ListenSocket.h"

#include <cstring>

bool CListenSocket::Open(const std::string& address, uint16_t port, std::string& error)
{
    return m_Listener.Listen(address, port, error);
}

std::vector<int32_t> CListenSocket::MakeDataBlock(std::string_view bytes)
{
    int32_t first = -1;
    if (bytes.size() >= sizeof first)
        std::memcpy(&first, bytes.data(), sizeof first);
    if (first == 0) {
        // The peer's own block, word for word; the last word is padded with zeros.
        std::vector<int32_t> block((bytes.size() + 3) / 4, 0);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        return block;
    }
    const int32_t count = static_cast<int32_t>(bytes.size() / 4 + 1);
    std::vector<int32_t> block(static_cast<size_t>(count) + 2, 0);
    block[0] = 0;
    block[1] = count;
    std::memcpy(block.data() + 2, bytes.data(), bytes.size());
    return block;
}

void CListenSocket::Poll()
{
    for (int id = m_Listener.Accept(); id >= 0; id = m_Listener.Accept())
        OnAccept(id);
    if (m_Connection < 0)
        return;
    std::string bytes;
    const int connection = m_Connection;
    const bool open = m_Listener.Receive(connection, bytes);
    // The receiver may drop the peer on the way; what it sent after that is not handed on.
    for (size_t at = 0; at < bytes.size() && m_Connection == connection; at += RECEIVE_MAX)
        OnReceive(std::string_view(bytes).substr(at, RECEIVE_MAX));
    if (!open && m_Connection == connection) {
        m_Connection = -1;
        m_Peer.clear();
    }
}

void CListenSocket::OnAccept(int id)
{
    const std::string peer = m_Listener.GetPeerAddress(id);
    if (m_Connection >= 0 && m_AcceptPolicy && !m_AcceptPolicy(peer)) {
        m_Listener.Close(id);
        return;
    }
    // One peer at a time: a new one replaces the one held.
    CloseAll();
    m_Connection = id;
    m_Peer = peer;
    if (m_Receiver)
        m_Receiver({BLOCK_OPENED, 1, m_Number}, std::string_view());
    ++m_Number;
}

void CListenSocket::OnReceive(std::string_view bytes)
{
    if (bytes.empty() || !m_Receiver)
        return;
    m_Receiver(MakeDataBlock(bytes), bytes);
}

bool CListenSocket::Send(std::string_view bytes)
{
    return m_Connection >= 0 && m_Listener.Send(m_Connection, bytes);
}

void CListenSocket::CloseAll()
{
    if (m_Connection >= 0)
        m_Listener.Close(m_Connection);
    m_Connection = -1;
    m_Peer.clear();
    m_Number = 0;
}
