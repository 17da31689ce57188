#pragma once
// The peer sessions on ENet, shared by the files of the one implementation (EnetPeer.cpp: the
// calls and the network thread; EnetPeerLinks.cpp: joining, links and players; EnetPeerEnum.cpp:
// enumeration and the raw datagrams). One ENet host per peer: it accepts the links of other
// peers and opens its own, and carries the session's few raw datagrams on the same port. Only
// the network thread touches the ENet host; the main thread hands it commands.
#include <enet/enet.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "platform/NetPeer.h"

namespace enetpeer {

// Session messages between peers: the first byte of every packet.
enum WireKind : uint8_t {
    WIRE_JOIN = 1,     // to the host: application, instance
    WIRE_WELCOME = 2,  // host to the new player: ids, session, players
    WIRE_ADDED = 3,    // host to the others: id, address
    WIRE_HELLO = 4,    // new player to an existing one: id, instance
    WIRE_LEFT = 5,     // host to all: id
    WIRE_DATA = 6,     // the application's bytes
    WIRE_REFUSE = 7,   // host to a player it does not admit
};

enum Channel : uint8_t { CHANNEL_GUARANTEED = 0, CHANNEL_PLAIN = 1, CHANNEL_COUNT = 2 };

constexpr uint8_t kQueryMagic[4] = {'K', 'V', 'N', 'Q'};
constexpr uint8_t kAnswerMagic[4] = {'K', 'V', 'N', 'R'};
constexpr size_t kMaxLinks = 64;
constexpr size_t kMaxPacket = 1 << 16;
// Messages for a player whose link is still being made; more than this and the link is hopeless.
constexpr size_t kMaxWaitingSends = 4096;
constexpr uint32_t kServiceWaitMs = 2;
constexpr uint32_t kCloseFlushMs = 200;

void InitEnetOnce();
bool ParseAddress(const NetAddress& in, ENetAddress& out);
std::string AddressText(uint32_t host);
void WriteGuid(CBinaryWriter& w, const NetGuid& g);
NetGuid ReadGuid(CBinaryReader& r);
void WriteSession(CBinaryWriter& w, const NetSessionDesc& s, int32_t current);
bool ReadSession(CBinaryReader& r, NetSessionDesc& s);

class CEnetPeer final : public CNetPeer {
public:
    explicit CEnetPeer(const NetPeerSettings& settings) : m_Settings(settings), m_DropShare(settings.dropShare)
    {
        m_DropState = settings.dropSeed ? settings.dropSeed : 1;
    }
    ~CEnetPeer() override { Close(); }

    bool Host(const NetSessionDesc& desc, std::string& error) override;
    void SetSessionOpen(bool open) override { m_SessionOpen = open; }
    void SetSessionData(const std::vector<uint8_t>& data) override;
    bool StartEnumeration(const NetGuid& application, const std::vector<NetAddress>& targets, bool broadcast,
                          uint16_t broadcastPort, int32_t tries, int32_t intervalMs) override;
    void StopEnumeration() override;
    bool Connect(const NetAddress& address, const NetGuid& application, const NetGuid& instance) override;
    bool Send(NetPlayerId to, const void* data, size_t bytes, bool guaranteed) override;
    bool Poll(NetEvent& event) override;
    void Disconnect(NetPlayerId player) override
    {
        if (!m_IsHost || !m_Host)
            return;
        Command c;
        c.kind = Command::DISCONNECT;
        c.to = player;
        PostCommand(std::move(c));
    }
    void Close() override;
    NetPlayerId GetLocalId() const override { return m_LocalId; }
    NetPlayerId GetHostId() const override { return m_HostId; }
    bool IsHost() const override { return m_IsHost; }
    uint16_t GetPort() const override { return m_Port; }
    std::vector<NetPlayerId> GetPlayers() const override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return {m_KnownIds.begin(), m_KnownIds.end()};
    }
    void SetDropShare(double share) override { m_DropShare = share; }

private:
    enum class LinkRole { Incoming, ToHost, ToPlayer };
    struct Link {
        LinkRole role = LinkRole::Incoming;
        NetPlayerId id = 0;       // the player behind it, once known
        NetPlayerId claimed = 0;  // an incoming link's HELLO, before the host announced it
        bool connected = false;
        bool identified = false;
        uint32_t since = 0;
    };
    struct Player {
        ENetPeer* link = nullptr;
        uint32_t host = 0;
        uint16_t port = 0;
        std::vector<std::pair<std::vector<uint8_t>, bool>> waiting;
    };
    struct Command {
        enum Kind { HOST, SESSION_DATA, CONNECT, ENUMERATE, STOP_ENUMERATION, SEND, DISCONNECT } kind = SEND;
        NetPlayerId to = 0;
        std::vector<uint8_t> bytes;
        bool guaranteed = false;
        NetSessionDesc desc;
        NetAddress address;
        NetGuid application{}, instance{};
        std::vector<NetAddress> targets;
        bool broadcast = false;
        uint16_t broadcastPort = 0;
        int32_t tries = 0, intervalMs = 0;
    };

    bool Open(std::string& error);
    void PostCommand(Command command);
    void PushEvent(NetEvent event);
    void PushEvent(NetEventKind kind, NetPlayerId player);
    void Run();
    void RunCommands();
    void HandleEvent(const ENetEvent& event);
    void HandleReceive(ENetPeer* peer, const uint8_t* data, size_t size);
    void HandleJoin(ENetPeer* peer, CBinaryReader& r);
    void HandleWelcome(ENetPeer* peer, CBinaryReader& r);
    void HandleHello(ENetPeer* peer, Link& link, CBinaryReader& r);
    void FailJoin(ENetPeer* peer);
    void HandleAdded(CBinaryReader& r);
    void HandleLinkLost(ENetPeer* peer);
    void AddPlayer(NetPlayerId id, const Player& player);
    void RemovePlayer(NetPlayerId id);
    void BindLink(ENetPeer* peer, NetPlayerId id);
    void LinkTo(NetPlayerId id, Player& player);
    void SendWire(NetPlayerId to, std::vector<uint8_t> packet, bool guaranteed);
    static void SendPacket(ENetPeer* peer, const std::vector<uint8_t>& packet, bool guaranteed);
    void ExpireIncoming(uint32_t now);
    void EnumerationStep(uint32_t now);
    void SendRaw(const ENetAddress& to, const std::vector<uint8_t>& bytes);
    bool Intercept();
    bool DropThisDatagram();
    static int ENET_CALLBACK InterceptThunk(ENetHost* host, ENetEvent* event);
    // The peer whose network thread is servicing its ENet host, for the intercept callback.
    static thread_local CEnetPeer* s_Serviced;

    const NetPeerSettings m_Settings;

    // Shared with the network thread.
    mutable std::mutex m_Lock;
    std::deque<Command> m_Commands;
    std::deque<NetEvent> m_Events;
    std::set<NetPlayerId> m_KnownIds;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_SessionOpen{true};
    std::atomic<bool> m_InSession{false};
    std::atomic<bool> m_IsHost{false};
    std::atomic<NetPlayerId> m_LocalId{0};
    std::atomic<NetPlayerId> m_HostId{0};
    std::atomic<double> m_DropShare;
    std::atomic<uint16_t> m_Port{0};
    std::thread m_Thread;

    // The network thread's own.
    ENetHost* m_Host = nullptr;
    std::map<ENetPeer*, Link> m_Links;
    std::map<NetPlayerId, Player> m_Players;
    NetSessionDesc m_Session;
    NetPlayerId m_NextId = 1;
    ENetPeer* m_HostLink = nullptr;
    uint32_t m_DropState = 1;
    struct Enumeration {
        bool running = false;
        NetGuid application{};
        std::vector<ENetAddress> targets;
        bool broadcast = false;
        uint16_t broadcastPort = 0;
        int32_t triesLeft = 0;  // -1: until stopped
        int32_t intervalMs = 0;
        uint32_t nextAt = 0;
    } m_Enum;
};

}  // namespace enetpeer
