#pragma once
// A TCP listener that holds one peer at a time and hands what arrives to its owner as message
// blocks: {0x7FFFFFFF, 1, number} when a peer is taken, {0, n / 4 + 1, the n bytes} for each
// piece received (a piece that begins with four zero bytes is passed on as it came: the peer
// sent a block of its own). The window loop of the platform is replaced by Poll, called once
// per frame on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Socket.h"

class CListenSocket {
public:
    static constexpr int32_t BLOCK_OPENED = 0x7FFFFFFF;
    static constexpr size_t RECEIVE_MAX = 4092;
    // The block and the bytes it was made of; a receiver reads no further than those bytes.
    using Receiver = std::function<void(const std::vector<int32_t>& block, std::string_view bytes)>;
    // Whether a new peer may replace the one held (otherwise the new one is turned away).
    using AcceptPolicy = std::function<bool(const std::string& peer)>;

    bool Open(const std::string& address, uint16_t port, std::string& error);
    bool IsOpen() const { return m_Listener.IsListening(); }
    uint16_t GetPort() const { return m_Listener.GetPort(); }
    void SetReceiver(Receiver receiver) { m_Receiver = std::move(receiver); }
    void SetAcceptPolicy(AcceptPolicy policy) { m_AcceptPolicy = std::move(policy); }
    // Takes waiting peers and hands on what arrived.
    void Poll();
    bool Send(std::string_view bytes);
    // Drops the peer held; the next one gets number 0 again.
    void CloseAll();
    bool HasPeer() const { return m_Connection >= 0; }
    const std::string& GetPeer() const { return m_Peer; }

    static std::vector<int32_t> MakeDataBlock(std::string_view bytes);

private:
    void OnAccept(int id);
    void OnReceive(std::string_view bytes);

    CTcpListener m_Listener;
    Receiver m_Receiver;
    AcceptPolicy m_AcceptPolicy;
    int m_Connection = -1;
    int32_t m_Number = 0;
    std::string m_Peer;
};
