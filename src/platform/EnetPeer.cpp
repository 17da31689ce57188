// The peer sessions on ENet. One ENet host per peer: it accepts the links of other peers and
// opens its own, and carries the session's few raw datagrams (enumeration) on the same port.
// Only the network thread touches the ENet host; the main thread hands it commands.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Logger.h"
#include "platform/NetPeer.h"

namespace {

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

void InitEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0)
            Logger().Error("CNetPeer - enet_initialize ging schief\n");
    });
}

bool ParseAddress(const NetAddress& in, ENetAddress& out)
{
    out.port = in.port;
    return enet_address_set_host_ip(&out, in.host.c_str()) == 0;
}

std::string AddressText(uint32_t host)
{
    ENetAddress a{};
    a.host = host;
    char text[64] = {};
    enet_address_get_host_ip(&a, text, sizeof text);
    return text;
}

void WriteGuid(CBinaryWriter& w, const NetGuid& g) { w.Bytes(g.data(), g.size()); }
NetGuid ReadGuid(CBinaryReader& r)
{
    NetGuid g{};
    r.Bytes(g.data(), g.size());
    return g;
}

void WriteSession(CBinaryWriter& w, const NetSessionDesc& s, int32_t current)
{
    WriteGuid(w, s.application);
    WriteGuid(w, s.instance);
    w.Int32(s.maxPlayers);
    w.Int32(current);
    w.Text16(s.name, NET_SESSION_NAME_MAX + 1);
    const size_t n = std::min(s.data.size(), NET_SESSION_DATA_MAX);
    w.UInt16(uint16_t(n));
    w.Bytes(s.data.data(), n);
}

bool ReadSession(CBinaryReader& r, NetSessionDesc& s)
{
    s.application = ReadGuid(r);
    s.instance = ReadGuid(r);
    s.maxPlayers = r.Int32();
    s.currentPlayers = r.Int32();
    s.name.clear();
    bool ended = false;
    for (size_t i = 0; i < NET_SESSION_NAME_MAX + 1; ++i) {
        const char16_t c = char16_t(r.UInt16());
        ended = ended || c == 0;
        if (!ended)
            s.name.push_back(c);
    }
    if (s.name.size() > NET_SESSION_NAME_MAX)
        s.name.resize(NET_SESSION_NAME_MAX);
    const uint16_t n = r.UInt16();
    if (!r.Ok() || n > NET_SESSION_DATA_MAX || n > r.Remaining())
        return false;
    s.data.resize(n);
    r.Bytes(s.data.data(), n);
    return r.Ok();
}

class CEnetPeer final : public CNetPeer {
public:
    explicit CEnetPeer(const NetPeerSettings& settings) : m_Settings(settings), m_DropShare(settings.dropShare)
    {
        m_DropState = settings.dropSeed ? settings.dropSeed : 1;
    }
    ~CEnetPeer() override { Close(); }

    bool Host(const NetSessionDesc& desc, std::string& error) override;
    void SetSessionOpen(bool open) override { m_SessionOpen = open; }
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
        enum Kind { HOST, CONNECT, ENUMERATE, STOP_ENUMERATION, SEND, DISCONNECT } kind = SEND;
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

thread_local CEnetPeer* t_ServicedPeer = nullptr;

bool CEnetPeer::Open(std::string& error)
{
    if (m_Host)
        return true;
    InitEnetOnce();
    ENetAddress address{};
    if (!ParseAddress({m_Settings.bindAddress, m_Settings.port}, address)) {
        error = "no IPv4 address: " + m_Settings.bindAddress;
        return false;
    }
    m_Host = enet_host_create(&address, kMaxLinks, CHANNEL_COUNT, 0, 0);
    if (!m_Host) {
        error = "cannot bind " + m_Settings.bindAddress + ":" + std::to_string(m_Settings.port);
        return false;
    }
    m_Host->maximumPacketSize = kMaxPacket;
    m_Host->maximumWaitingData = kMaxPacket * 16;
    m_Host->intercept = &CEnetPeer::InterceptThunk;
    ENetAddress bound{};
    enet_socket_get_address(m_Host->socket, &bound);
    m_Port = bound.port;
    m_Quit = false;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

bool CEnetPeer::Host(const NetSessionDesc& desc, std::string& error)
{
    if (m_InSession) {
        error = "a session is open already";
        return false;
    }
    if (!Open(error))
        return false;
    m_InSession = true;
    m_IsHost = true;
    m_LocalId = 1;
    m_HostId = 1;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_KnownIds = {1};
    }
    Command c;
    c.kind = Command::HOST;
    c.desc = desc;
    PostCommand(std::move(c));
    return true;
}

bool CEnetPeer::StartEnumeration(const NetGuid& application, const std::vector<NetAddress>& targets, bool broadcast,
                                 uint16_t broadcastPort, int32_t tries, int32_t intervalMs)
{
    for (const NetAddress& t : targets) {
        ENetAddress parsed{};
        if (!ParseAddress(t, parsed)) {
            Logger().Error("CNetPeer::StartEnumeration - %s ist keine Adresse\n", t.host.c_str());
            return false;
        }
    }
    std::string error;
    if (!Open(error)) {
        Logger().Error("CNetPeer::StartEnumeration - %s\n", error.c_str());
        return false;
    }
    Command c;
    c.kind = Command::ENUMERATE;
    c.application = application;
    c.targets = targets;
    c.broadcast = broadcast;
    c.broadcastPort = broadcastPort;
    c.tries = tries;
    c.intervalMs = std::max<int32_t>(intervalMs, 1);
    PostCommand(std::move(c));
    return true;
}

void CEnetPeer::StopEnumeration()
{
    if (!m_Host)
        return;
    Command c;
    c.kind = Command::STOP_ENUMERATION;
    PostCommand(std::move(c));
}

bool CEnetPeer::Connect(const NetAddress& address, const NetGuid& application, const NetGuid& instance)
{
    std::string error;
    ENetAddress parsed{};
    if (m_InSession || !ParseAddress(address, parsed)) {
        Logger().Error("CNetPeer::Connect - %s:%u ist keine Adresse oder schon verbunden\n", address.host.c_str(),
                       unsigned(address.port));
        return false;
    }
    if (!Open(error)) {
        Logger().Error("CNetPeer::Connect - %s\n", error.c_str());
        return false;
    }
    m_InSession = true;
    Command c;
    c.kind = Command::CONNECT;
    c.address = address;
    c.application = application;
    c.instance = instance;
    PostCommand(std::move(c));
    return true;
}

bool CEnetPeer::Send(NetPlayerId to, const void* data, size_t bytes, bool guaranteed)
{
    if (!data || bytes == 0 || bytes >= kMaxPacket || to == m_LocalId)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_KnownIds.count(to))
            return false;
    }
    Command c;
    c.kind = Command::SEND;
    c.to = to;
    c.guaranteed = guaranteed;
    c.bytes.reserve(bytes + 1);
    c.bytes.push_back(WIRE_DATA);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    c.bytes.insert(c.bytes.end(), p, p + bytes);
    PostCommand(std::move(c));
    return true;
}

bool CEnetPeer::Poll(NetEvent& event)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Events.empty())
        return false;
    event = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

void CEnetPeer::Close()
{
    if (m_Thread.joinable()) {
        m_Quit = true;
        m_Thread.join();
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Commands.clear();
    m_KnownIds.clear();
    m_InSession = false;
    m_IsHost = false;
    m_LocalId = 0;
    m_HostId = 0;
    m_Port = 0;
}

void CEnetPeer::PostCommand(Command command)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Commands.push_back(std::move(command));
}

void CEnetPeer::PushEvent(NetEvent event)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Events.push_back(std::move(event));
}

void CEnetPeer::PushEvent(NetEventKind kind, NetPlayerId player)
{
    NetEvent e;
    e.kind = kind;
    e.player = player;
    PushEvent(std::move(e));
}

void CEnetPeer::Run()
{
    t_ServicedPeer = this;
    while (!m_Quit) {
        RunCommands();
        const uint32_t now = enet_time_get();
        EnumerationStep(now);
        ExpireIncoming(now);
        ENetEvent event;
        int result = enet_host_service(m_Host, &event, kServiceWaitMs);
        while (result > 0) {
            HandleEvent(event);
            result = enet_host_check_events(m_Host, &event);
        }
    }
    RunCommands();
    // Leave properly, so that the others see this peer go at once instead of after the timeout.
    for (auto& [peer, link] : m_Links)
        enet_peer_disconnect(peer, 0);
    const uint32_t until = enet_time_get() + kCloseFlushMs;
    while (!m_Links.empty() && int32_t(until - enet_time_get()) > 0) {
        ENetEvent event{};
        if (enet_host_service(m_Host, &event, kServiceWaitMs) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            m_Links.erase(event.peer);
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Links.clear();
    m_Players.clear();
    m_HostLink = nullptr;
    m_Enum = Enumeration{};
    m_NextId = 1;
    t_ServicedPeer = nullptr;
}

void CEnetPeer::RunCommands()
{
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        commands.swap(m_Commands);
    }
    for (Command& c : commands) {
        switch (c.kind) {
        case Command::HOST:
            m_Session = c.desc;
            if (m_Session.name.size() > NET_SESSION_NAME_MAX)
                m_Session.name.resize(NET_SESSION_NAME_MAX);
            if (m_Session.data.size() > NET_SESSION_DATA_MAX)
                m_Session.data.resize(NET_SESSION_DATA_MAX);
            m_Players.clear();
            m_Players[1] = Player{};
            m_NextId = 2;
            PushEvent(NetEventKind::PlayerJoined, 1);
            break;
        case Command::CONNECT: {
            ENetAddress address{};
            ParseAddress(c.address, address);
            ENetPeer* peer = enet_host_connect(m_Host, &address, CHANNEL_COUNT, 0);
            if (!peer) {
                m_InSession = false;
                PushEvent(NetEventKind::ConnectFailed, 0);
                break;
            }
            enet_peer_timeout(peer, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
            m_Links[peer] = Link{LinkRole::ToHost, 0, 0, false, false, enet_time_get()};
            m_Session = NetSessionDesc{};
            m_Session.application = c.application;
            m_Session.instance = c.instance;
            break;
        }
        case Command::ENUMERATE:
            m_Enum = Enumeration{};
            m_Enum.running = true;
            m_Enum.application = c.application;
            for (const NetAddress& t : c.targets) {
                ENetAddress a{};
                if (ParseAddress(t, a))
                    m_Enum.targets.push_back(a);
            }
            m_Enum.broadcast = c.broadcast;
            m_Enum.broadcastPort = c.broadcastPort;
            m_Enum.triesLeft = c.tries > 0 ? c.tries : -1;
            m_Enum.intervalMs = c.intervalMs;
            m_Enum.nextAt = enet_time_get();
            if (c.broadcast)
                enet_socket_set_option(m_Host->socket, ENET_SOCKOPT_BROADCAST, 1);
            break;
        case Command::STOP_ENUMERATION:
            m_Enum.running = false;
            break;
        case Command::SEND:
            SendWire(c.to, std::move(c.bytes), c.guaranteed);
            break;
        case Command::DISCONNECT:
            if (m_IsHost)
                RemovePlayer(c.to);
            break;
        }
    }
}

void CEnetPeer::SendPacket(ENetPeer* peer, const std::vector<uint8_t>& packet, bool guaranteed)
{
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (p && enet_peer_send(peer, guaranteed ? CHANNEL_GUARANTEED : CHANNEL_PLAIN, p) != 0)
        enet_packet_destroy(p);
}

void CEnetPeer::SendWire(NetPlayerId to, std::vector<uint8_t> packet, bool guaranteed)
{
    auto it = m_Players.find(to);
    if (it == m_Players.end() || to == m_LocalId)
        return;
    Player& player = it->second;
    auto link = player.link ? m_Links.find(player.link) : m_Links.end();
    if (link != m_Links.end() && link->second.connected) {
        SendPacket(player.link, packet, guaranteed);
        return;
    }
    if (player.waiting.size() < kMaxWaitingSends)
        player.waiting.emplace_back(std::move(packet), guaranteed);
}

void CEnetPeer::HandleEvent(const ENetEvent& event)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        enet_peer_timeout(event.peer, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
        auto it = m_Links.find(event.peer);
        if (it == m_Links.end()) {
            m_Links[event.peer] = Link{LinkRole::Incoming, 0, 0, true, false, enet_time_get()};
            break;
        }
        Link& link = it->second;
        link.connected = true;
        CBinaryWriter w;
        if (link.role == LinkRole::ToHost) {
            w.UInt8(WIRE_JOIN);
            WriteGuid(w, m_Session.application);
            WriteGuid(w, m_Session.instance);
            SendPacket(event.peer, w.Data(), true);
        } else if (link.role == LinkRole::ToPlayer) {
            w.UInt8(WIRE_HELLO);
            w.UInt32(m_LocalId);
            WriteGuid(w, m_Session.instance);
            SendPacket(event.peer, w.Data(), true);
            BindLink(event.peer, link.id);
        }
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE:
        HandleReceive(event.peer, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        HandleLinkLost(event.peer);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void CEnetPeer::HandleReceive(ENetPeer* peer, const uint8_t* data, size_t size)
{
    auto it = m_Links.find(peer);
    if (it == m_Links.end() || size == 0)
        return;
    Link& link = it->second;
    CBinaryReader r(data + 1, size - 1);
    const uint8_t kind = data[0];
    if (link.identified) {
        if (kind == WIRE_DATA) {
            NetEvent e;
            e.kind = NetEventKind::Received;
            e.player = link.id;
            e.data.assign(data + 1, data + size);
            PushEvent(std::move(e));
        } else if (peer == m_HostLink && kind == WIRE_ADDED) {
            HandleAdded(r);
        } else if (peer == m_HostLink && kind == WIRE_LEFT) {
            const NetPlayerId id = r.UInt32();
            if (r.Ok() && id != m_LocalId && id != link.id)
                RemovePlayer(id);
        } else {
            Logger().Warning("CNetPeer - Nachricht %u von Spieler %u ignoriert\n", unsigned(kind), unsigned(link.id));
        }
        return;
    }
    if (link.role == LinkRole::ToHost) {
        if (kind == WIRE_WELCOME) {
            HandleWelcome(peer, r);
            return;
        }
        // A refusal ends the join at once; waiting for the link to close could take the whole
        // drop timeout when both sides close it together.
        Logger().Warning("CNetPeer - Host hat abgelehnt\n");
        FailJoin(peer);
        return;
    }
    if (link.role == LinkRole::Incoming && kind == WIRE_JOIN && m_IsHost) {
        HandleJoin(peer, r);
        return;
    }
    if (link.role == LinkRole::Incoming && kind == WIRE_HELLO && link.claimed == 0) {
        HandleHello(peer, link, r);
        return;
    }
    // Whatever else a stranger sends ends its link.
    Logger().Warning("CNetPeer - unbekannte Verbindung von %s:%u getrennt\n", AddressText(peer->address.host).c_str(),
                     unsigned(peer->address.port));
    enet_peer_disconnect(peer, 0);
}

void CEnetPeer::HandleJoin(ENetPeer* peer, CBinaryReader& r)
{
    const NetGuid application = ReadGuid(r);
    const NetGuid instance = ReadGuid(r);
    const bool fits = int32_t(m_Players.size()) < m_Session.maxPlayers || m_Session.maxPlayers <= 0;
    if (!r.Ok() || application != m_Session.application || instance != m_Session.instance || !m_SessionOpen ||
        !fits) {
        Logger().Warning("CNetPeer::HandleJoin - Spieler von %s abgelehnt\n", AddressText(peer->address.host).c_str());
        SendPacket(peer, {WIRE_REFUSE}, true);
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    const NetPlayerId id = m_NextId++;
    CBinaryWriter welcome;
    welcome.UInt8(WIRE_WELCOME);
    welcome.UInt32(id);
    welcome.UInt32(m_LocalId);
    WriteSession(welcome, m_Session, int32_t(m_Players.size() + 1));
    welcome.UInt32(uint32_t(m_Players.size()));
    for (const auto& [pid, p] : m_Players) {
        welcome.UInt32(pid);
        welcome.UInt32(p.host);
        welcome.UInt16(p.port);
    }
    CBinaryWriter added;
    added.UInt8(WIRE_ADDED);
    added.UInt32(id);
    added.UInt32(peer->address.host);
    added.UInt16(peer->address.port);
    for (const auto& [pid, p] : m_Players)
        if (pid != m_LocalId)
            SendWire(pid, added.Data(), true);
    Player player;
    player.host = peer->address.host;
    player.port = peer->address.port;
    AddPlayer(id, player);
    BindLink(peer, id);
    SendPacket(peer, welcome.Data(), true);
}

void CEnetPeer::HandleWelcome(ENetPeer* peer, CBinaryReader& r)
{
    const NetPlayerId own = r.UInt32();
    const NetPlayerId host = r.UInt32();
    NetSessionDesc session;
    const bool sessionOk = ReadSession(r, session);
    const uint32_t count = r.UInt32();
    if (!sessionOk || !r.HasRecords(count, 10) || own == 0 || host == 0 || own == host ||
        session.instance != m_Session.instance) {
        Logger().Warning("CNetPeer::HandleWelcome - Begr\xFC\xDFung unlesbar\n");
        FailJoin(peer);
        return;
    }
    std::map<NetPlayerId, Player> players;
    for (uint32_t i = 0; i < count; ++i) {
        const NetPlayerId id = r.UInt32();
        Player p;
        p.host = r.UInt32();
        p.port = r.UInt16();
        if (id != 0 && id != own)
            players[id] = p;
    }
    if (!players.count(host)) {
        FailJoin(peer);
        return;
    }
    session.host = {AddressText(peer->address.host), peer->address.port};
    m_Session = session;
    m_LocalId = own;
    m_HostId = host;
    m_HostLink = peer;
    m_Links[peer].role = LinkRole::ToPlayer;
    PushEvent(NetEventKind::Connected, own);
    players[own] = Player{};
    for (auto& [id, p] : players) {
        if (id == host) {
            p.host = peer->address.host;
            p.port = peer->address.port;
        }
        AddPlayer(id, p);
    }
    BindLink(peer, host);
    for (auto& [id, p] : m_Players)
        if (id != own && id != host)
            LinkTo(id, p);
}

void CEnetPeer::FailJoin(ENetPeer* peer)
{
    enet_peer_disconnect_now(peer, 0);
    m_Links.erase(peer);
    m_InSession = false;
    PushEvent(NetEventKind::ConnectFailed, 0);
}

void CEnetPeer::HandleHello(ENetPeer* peer, Link& link, CBinaryReader& r)
{
    const NetPlayerId id = r.UInt32();
    const NetGuid instance = ReadGuid(r);
    if (!r.Ok() || id == 0 || instance != m_Session.instance) {
        enet_peer_disconnect(peer, 0);
        return;
    }
    link.claimed = id;
    auto it = m_Players.find(id);
    // The host announces every player with its address: a link that claims another's id or
    // comes from elsewhere is not that player.
    if (it == m_Players.end())
        return;  // waits for the host's announcement
    if (it->second.link || it->second.host != peer->address.host || it->second.port != peer->address.port) {
        enet_peer_disconnect(peer, 0);
        return;
    }
    BindLink(peer, id);
}

void CEnetPeer::HandleAdded(CBinaryReader& r)
{
    const NetPlayerId id = r.UInt32();
    Player p;
    p.host = r.UInt32();
    p.port = r.UInt16();
    if (!r.Ok() || id == 0 || m_Players.count(id))
        return;
    AddPlayer(id, p);
    for (auto& [peer, link] : m_Links) {
        if (link.role == LinkRole::Incoming && !link.identified && link.claimed == id) {
            if (peer->address.host == p.host && peer->address.port == p.port)
                BindLink(peer, id);
            else
                enet_peer_disconnect(peer, 0);
            break;
        }
    }
}

void CEnetPeer::BindLink(ENetPeer* peer, NetPlayerId id)
{
    Link& link = m_Links[peer];
    link.id = id;
    link.identified = true;
    link.connected = true;
    auto it = m_Players.find(id);
    if (it == m_Players.end())
        return;
    it->second.link = peer;
    for (auto& [packet, guaranteed] : it->second.waiting)
        SendPacket(peer, packet, guaranteed);
    it->second.waiting.clear();
}

void CEnetPeer::AddPlayer(NetPlayerId id, const Player& player)
{
    m_Players[id] = player;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_KnownIds.insert(id);
    }
    PushEvent(NetEventKind::PlayerJoined, id);
}

void CEnetPeer::RemovePlayer(NetPlayerId id)
{
    auto it = m_Players.find(id);
    if (it == m_Players.end() || id == m_LocalId)
        return;
    if (it->second.link) {
        m_Links[it->second.link].identified = false;
        enet_peer_disconnect(it->second.link, 0);
    }
    m_Players.erase(it);
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_KnownIds.erase(id);
    }
    PushEvent(NetEventKind::PlayerLeft, id);
    if (id == m_HostId) {
        // Every peer picks the same successor: the oldest player left, which has the lowest id.
        const NetPlayerId next = m_Players.empty() ? m_LocalId.load() : m_Players.begin()->first;
        m_HostId = next;
        m_HostLink = m_Players.count(next) ? m_Players[next].link : nullptr;
        if (next == m_LocalId) {
            m_IsHost = true;
            m_NextId = std::max(m_NextId, m_Players.rbegin()->first + 1);
        }
        PushEvent(NetEventKind::HostMigrated, next);
    }
    if (m_IsHost) {
        CBinaryWriter left;
        left.UInt8(WIRE_LEFT);
        left.UInt32(id);
        for (const auto& [pid, p] : m_Players)
            if (pid != m_LocalId)
                SendWire(pid, left.Data(), true);
    }
}

void CEnetPeer::HandleLinkLost(ENetPeer* peer)
{
    auto it = m_Links.find(peer);
    if (it == m_Links.end())
        return;
    const Link link = it->second;
    m_Links.erase(it);
    if (link.role == LinkRole::ToHost && !link.identified) {
        m_InSession = false;
        PushEvent(NetEventKind::ConnectFailed, 0);
        return;
    }
    auto player = link.id ? m_Players.find(link.id) : m_Players.end();
    if (player == m_Players.end())
        return;
    if (player->second.link != peer)
        return;
    player->second.link = nullptr;
    if (!link.identified) {
        // A link to a player that could not be made yet: try again while the player is there.
        if (link.role == LinkRole::ToPlayer && link.id != m_HostId)
            LinkTo(link.id, player->second);
        return;
    }
    // Only the host says who has left: a lost link between two other players is made again
    // by the one that made it first, and what is sent meanwhile waits for it.
    if (!m_IsHost && link.id != m_HostId) {
        if (link.role == LinkRole::ToPlayer)
            LinkTo(link.id, player->second);
        return;
    }
    RemovePlayer(link.id);
}

void CEnetPeer::LinkTo(NetPlayerId id, Player& player)
{
    ENetAddress a{};
    a.host = player.host;
    a.port = player.port;
    ENetPeer* link = enet_host_connect(m_Host, &a, CHANNEL_COUNT, 0);
    if (!link)
        return;
    enet_peer_timeout(link, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
    m_Links[link] = Link{LinkRole::ToPlayer, id, 0, false, false, enet_time_get()};
    player.link = link;
}

void CEnetPeer::ExpireIncoming(uint32_t now)
{
    for (auto& [peer, link] : m_Links) {
        if (link.role == LinkRole::Incoming && !link.identified &&
            int32_t(now - link.since) > m_Settings.dropTimeoutMs) {
            link.since = now;
            enet_peer_disconnect(peer, 0);
        }
    }
}

void CEnetPeer::SendRaw(const ENetAddress& to, const std::vector<uint8_t>& bytes)
{
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(m_Host->socket, &to, &buffer, 1);
}

void CEnetPeer::EnumerationStep(uint32_t now)
{
    if (!m_Enum.running || int32_t(now - m_Enum.nextAt) < 0)
        return;
    if (m_Enum.triesLeft == 0) {
        m_Enum.running = false;
        PushEvent(NetEventKind::EnumerationDone, 0);
        return;
    }
    CBinaryWriter query;
    query.Bytes(kQueryMagic, sizeof kQueryMagic);
    WriteGuid(query, m_Enum.application);
    for (const ENetAddress& a : m_Enum.targets)
        SendRaw(a, query.Data());
    if (m_Enum.broadcast) {
        ENetAddress a{};
        a.host = ENET_HOST_BROADCAST;
        a.port = m_Enum.broadcastPort;
        SendRaw(a, query.Data());
    }
    if (m_Enum.triesLeft > 0)
        --m_Enum.triesLeft;
    m_Enum.nextAt = now + uint32_t(m_Enum.intervalMs);
}

bool CEnetPeer::DropThisDatagram()
{
    const double share = m_DropShare;
    if (share <= 0)
        return false;
    m_DropState ^= m_DropState << 13;
    m_DropState ^= m_DropState >> 17;
    m_DropState ^= m_DropState << 5;
    return double(m_DropState % 1000000u) < share * 1000000.0;
}

bool CEnetPeer::Intercept()
{
    if (DropThisDatagram())
        return true;
    const uint8_t* data = m_Host->receivedData;
    const size_t size = m_Host->receivedDataLength;
    if (size < 4)
        return false;
    if (std::memcmp(data, kQueryMagic, 4) == 0 && size == 4 + 16) {
        CBinaryReader r(data + 4, size - 4);
        if (m_IsHost && m_SessionOpen && ReadGuid(r) == m_Session.application) {
            CBinaryWriter answer;
            answer.Bytes(kAnswerMagic, sizeof kAnswerMagic);
            WriteSession(answer, m_Session, int32_t(m_Players.size()));
            SendRaw(m_Host->receivedAddress, answer.Data());
        }
        return true;
    }
    if (std::memcmp(data, kAnswerMagic, 4) == 0) {
        CBinaryReader r(data + 4, size - 4);
        NetEvent e;
        e.kind = NetEventKind::SessionFound;
        if (m_Enum.running && ReadSession(r, e.session) && r.Remaining() == 0 &&
            e.session.application == m_Enum.application) {
            e.session.host = {AddressText(m_Host->receivedAddress.host), m_Host->receivedAddress.port};
            PushEvent(std::move(e));
        }
        return true;
    }
    return false;
}

int ENET_CALLBACK CEnetPeer::InterceptThunk(ENetHost* host, ENetEvent*)
{
    CEnetPeer* self = t_ServicedPeer;
    return self && self->m_Host == host && self->Intercept() ? 1 : 0;
}

}  // namespace

std::unique_ptr<CNetPeer> CNetPeer::Create(const NetPeerSettings& settings)
{
    return std::make_unique<CEnetPeer>(settings);
}
