// The peer's calls and its network thread.
#include "platform/EnetPeer.h"

#include <algorithm>

#include "core/Logger.h"

namespace enetpeer {

// The flag is shared by all peers in the process, so only the first call initialises ENet,
// whichever thread it comes from.
void InitEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0)
            Logger().Error("CNetPeer - enet_initialize ging schief\n");
    });
}

// Reads a numeric address without a name lookup, so host names are rejected. The port is filled in
// either way.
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

// Run sets this to its own peer on entry and clears it at the end. Being thread-local, it lets
// several peers run side by side without overwriting each other's value.
thread_local CEnetPeer* CEnetPeer::s_Serviced = nullptr;

// Creates the ENet host and starts its thread. Host, StartEnumeration and Connect all come through
// here, so an enumeration and a later session share one socket and port.
bool CEnetPeer::Open(std::string& error)
{
    // Run sets m_Host back to null before its thread ends and Close waits for that, so a closed
    // peer can be opened again.
    if (m_Host)
        return true;
    InitEnetOnce();
    ENetAddress address{};
    if (!ParseAddress({m_Settings.bindAddress, m_Settings.port}, address)) {
        error = "no IPv4 address: " + m_Settings.bindAddress;
        return false;
    }
    // The two zeros leave incoming and outgoing bandwidth unlimited.
    m_Host = enet_host_create(&address, kMaxLinks, CHANNEL_COUNT, 0, 0);
    if (!m_Host) {
        error = "cannot bind " + m_Settings.bindAddress + ":" + std::to_string(m_Settings.port);
        return false;
    }
    m_Host->maximumPacketSize = kMaxPacket;
    m_Host->maximumWaitingData = kMaxPacket * 16;
    m_Host->intercept = &CEnetPeer::InterceptThunk;
    // With port 0 in the settings the system picks a free one, so the socket is asked for the port
    // it really got.
    ENetAddress bound{};
    enet_socket_get_address(m_Host->socket, &bound);
    m_Port = bound.port;
    m_Quit = false;
    // Started last, because from here on the thread services m_Host and ENet does not lock a host
    // against use from two threads.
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
    // Set on the caller's thread, so SetSessionData is accepted as soon as Host returns; its
    // command queues up behind HOST.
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

void CEnetPeer::SetSessionData(const std::vector<uint8_t>& data)
{
    if (!m_IsHost || !m_InSession)
        return;
    Command c;
    c.kind = Command::SESSION_DATA;
    c.desc.data = data;
    PostCommand(std::move(c));
}

bool CEnetPeer::StartEnumeration(const NetGuid& application, const std::vector<NetAddress>& targets, bool broadcast,
                                 uint16_t broadcastPort, int32_t tries, int32_t intervalMs)
{
    // All targets are checked before anything starts, so one bad address means that no socket is
    // opened and no command is queued.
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
    // Without a host no thread is there to take the command, and it would sit in the queue.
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
    // True from Connect only means that the attempt was queued. If ENet cannot start it,
    // RunCommands clears this flag again and reports ConnectFailed.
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
    // One type byte goes in front of the data, so kMaxPacket - 1 bytes is the longest payload that
    // fits.
    if (!data || bytes == 0 || bytes >= kMaxPacket || to == m_LocalId)
        return false;
    {
        // The network thread works on m_Players without this lock, so the check on the caller's
        // side goes through m_KnownIds.
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_KnownIds.count(to))
            return false;
    }
    Command c;
    c.kind = Command::SEND;
    c.to = to;
    c.guaranteed = guaranteed;
    c.bytes.reserve(bytes + 1);
    // The type byte sets game data apart from the peer's own messages. The payload is copied
    // behind it, so the caller may reuse its buffer once Send returns.
    c.bytes.push_back(WIRE_DATA);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    c.bytes.insert(c.bytes.end(), p, p + bytes);
    PostCommand(std::move(c));
    return true;
}

// Hands out the oldest event, one per call; a caller that wants them all repeats it until it
// returns false.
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
        // The join must happen before m_Lock is taken: the thread needs that lock to fetch
        // commands and push events, and would never finish if Close held it. Expect a wait, since
        // Run still says goodbye to its links.
        m_Quit = true;
        m_Thread.join();
    }
    // m_Events is left alone, so events from before Close can still be polled.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Commands.clear();
    m_KnownIds.clear();
    m_InSession = false;
    m_IsHost = false;
    m_LocalId = 0;
    m_HostId = 0;
    m_Port = 0;
}

// Hands work from the caller's thread to the network thread. Commands run in the order they were
// posted, on a later pass of Run.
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

// Body of the network thread. Each pass runs the queued commands, then the timed work, then waits
// up to kServiceWaitMs for traffic, so that wait also bounds how quickly commands and m_Quit are
// noticed.
void CEnetPeer::Run()
{
    s_Serviced = this;
    while (!m_Quit) {
        RunCommands();
        const uint32_t now = enet_time_get();
        EnumerationStep(now);
        ExpireIncoming(now);
        ENetEvent event;
        int result = enet_host_service(m_Host, &event, kServiceWaitMs);
        // Drains the events that are already there without waiting again, so a busy link does not
        // cost one service wait per event.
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
    // The signed difference keeps working when the millisecond clock wraps: until = 5 and now =
    // 0xFFFFFFFB leave 10 ms.
    while (!m_Links.empty() && int32_t(until - enet_time_get()) > 0) {
        ENetEvent event{};
        if (enet_host_service(m_Host, &event, kServiceWaitMs) <= 0)
            continue;
        // A confirmed disconnect removes its link, and the loop ends early once none are left.
        // Packets that still arrive are not read but must be destroyed, because the receiver owns
        // them.
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            m_Links.erase(event.peer);
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    // The keys point to peers inside the host just destroyed, so they must not be used again.
    m_Links.clear();
    m_Players.clear();
    m_HostLink = nullptr;
    m_Enum = Enumeration{};
    m_NextId = 1;
    s_Serviced = nullptr;
}

void CEnetPeer::RunCommands()
{
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Takes the whole batch under the lock and runs it without. PushEvent, called below, takes
        // the same non-recursive mutex and would deadlock otherwise.
        commands.swap(m_Commands);
    }
    for (Command& c : commands) {
        switch (c.kind) {
        case Command::HOST:
            m_Session = c.desc;
            // Names and data that are too long are cut, not refused, so m_Session stays within its
            // limits.
            if (m_Session.name.size() > NET_SESSION_NAME_MAX)
                m_Session.name.resize(NET_SESSION_NAME_MAX);
            if (m_Session.data.size() > NET_SESSION_DATA_MAX)
                m_Session.data.resize(NET_SESSION_DATA_MAX);
            m_Players.clear();
            // The host itself is player 1 and has no link; the next free id is 2.
            m_Players[1] = Player{};
            m_NextId = 2;
            PushEvent(NetEventKind::PlayerJoined, 1);
            break;
        case Command::SESSION_DATA:
            m_Session.data = c.desc.data;
            if (m_Session.data.size() > NET_SESSION_DATA_MAX)
                m_Session.data.resize(NET_SESSION_DATA_MAX);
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
            // Minimum and maximum are equal, so an unanswered link is dropped after dropTimeoutMs
            // regardless of the retry count; the 0 keeps ENet's default for that count.
            enet_peer_timeout(peer, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
            // Entered before the connection is up, so that HandleEvent recognises it as an
            // outgoing link and sends the join message.
            m_Links[peer] = Link{LinkRole::ToHost, 0, 0, false, false, enet_time_get()};
            m_Session = NetSessionDesc{};
            m_Session.application = c.application;
            m_Session.instance = c.instance;
            break;
        }
        case Command::ENUMERATE:
            // A new enumeration replaces one that is still running, along with its targets and
            // remaining tries.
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
            // Sockets refuse to send to a broadcast address until this option is set.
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
            // Only the host removes players; on any other peer the command has no effect.
            if (m_IsHost)
                RemovePlayer(c.to);
            break;
        }
    }
}

void CEnetPeer::SendPacket(ENetPeer* peer, const std::vector<uint8_t>& packet, bool guaranteed)
{
    // ENet copies the bytes here, so the vector need not outlive the call. Without the reliable
    // flag a packet may get lost, and one that arrives late is discarded.
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
    // Once the send is accepted ENet owns the packet; only a refused one is still ours to destroy.
    if (p && enet_peer_send(peer, guaranteed ? CHANNEL_GUARANTEED : CHANNEL_PLAIN, p) != 0)
        enet_packet_destroy(p);
}

void CEnetPeer::SendWire(NetPlayerId to, std::vector<uint8_t> packet, bool guaranteed)
{
    auto it = m_Players.find(to);
    // The player may have left between the check in Send and the moment the command runs.
    if (it == m_Players.end() || to == m_LocalId)
        return;
    Player& player = it->second;
    auto link = player.link ? m_Links.find(player.link) : m_Links.end();
    if (link != m_Links.end() && link->second.connected) {
        SendPacket(player.link, packet, guaranteed);
        return;
    }
    // The link is not up yet, so the packet waits with the player, together with its delivery
    // mode. The cap bounds the memory spent on a link that never comes up.
    if (player.waiting.size() < kMaxWaitingSends)
        player.waiting.emplace_back(std::move(packet), guaranteed);
}

void CEnetPeer::HandleEvent(const ENetEvent& event)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        enet_peer_timeout(event.peer, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
        // Links this peer opened are in the map already, and on them it speaks first: WIRE_JOIN
        // towards the host, WIRE_HELLO towards another player. An unknown peer has dialled in; it
        // is only noted as Incoming, with the time, and nothing is sent.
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
        // The packet is destroyed right after the call, so HandleReceive must copy whatever it
        // wants to keep.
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

}  // namespace enetpeer

std::unique_ptr<CNetPeer> CNetPeer::Create(const NetPeerSettings& settings)
{
    return std::make_unique<enetpeer::CEnetPeer>(settings);
}
