// Joining a session, the links between its players, and players coming and going.
#include <algorithm>

#include "core/Logger.h"
#include "platform/EnetPeer.h"

namespace enetpeer {

// Sorts packets by the state of their link and keeps m_Links and m_Players in step as peers join,
// connect and leave. The host answers a JOIN by announcing the new id with ADDED and sending
// WELCOME; the joiner then opens links to the other players, which match its HELLO with the
// announcement in whichever order the two arrive. BindLink marks a link identified, and DATA is
// delivered only from such links. HandleLinkLost reconnects or calls RemovePlayer, which also
// picks a new host. FailJoin erases the link entry, so a caller must not use its Link reference
// afterwards.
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
    // The host counts as a player too: with maxPlayers 4, a join passes while 3 are listed and is
    // refused at 4. Zero or less means no limit.
    const bool fits = int32_t(m_Players.size()) < m_Session.maxPlayers || m_Session.maxPlayers <= 0;
    if (!r.Ok() || application != m_Session.application || instance != m_Session.instance || !m_SessionOpen ||
        !fits) {
        Logger().Warning("CNetPeer::HandleJoin - Spieler von %s abgelehnt\n", AddressText(peer->address.host).c_str());
        SendPacket(peer, {WIRE_REFUSE}, true);
        // Unlike an immediate disconnect, this lets the queued refusal go out first.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    const NetPlayerId id = m_NextId++;
    CBinaryWriter welcome;
    welcome.UInt8(WIRE_WELCOME);
    welcome.UInt32(id);
    welcome.UInt32(m_LocalId);
    WriteSession(welcome, m_Session, int32_t(m_Players.size() + 1));
    // The list is written before AddPlayer, so the newcomer is not in it, though the session's
    // current count already includes it: with 3 players present, the count says 4 and 3 records
    // follow.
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
    // The player entry must exist before BindLink, which looks it up to store the link.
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
    // A record takes 10 bytes: id 4, address 4, port 2. Checking the count against the remaining
    // bytes first keeps a false count from driving the loop below.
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
    // The join is over, so this link now counts as one to a player; m_HostLink is what still marks
    // it as the host's and lets its ADDED and LEFT through.
    m_Links[peer].role = LinkRole::ToPlayer;
    PushEvent(NetEventKind::Connected, own);
    players[own] = Player{};
    for (auto& [id, p] : players) {
        // The address this peer actually reached the host at replaces the one in the host's own
        // list.
        if (id == host) {
            p.host = peer->address.host;
            p.port = peer->address.port;
        }
        AddPlayer(id, p);
    }
    BindLink(peer, host);
    // The newcomer makes the links and the existing players wait for its HELLO, so a pair does not
    // connect from both sides.
    for (auto& [id, p] : m_Players)
        if (id != own && id != host)
            LinkTo(id, p);
}

// Ends a join that did not succeed. enet_peer_disconnect_now raises no disconnect event on this
// side, so the entry is erased and ConnectFailed reported here rather than in HandleLinkLost.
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
    // Kept even if the player is still unknown: HandleAdded later looks for this claim and
    // completes the link.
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
    // A HELLO may have overtaken the host's announcement, as the two travel over different links.
    // The waiting link is bound if its address agrees with the announced one, otherwise it is
    // closed.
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

// Ties a link to its player, then sends what was queued for that player in its original order.
// Without a player entry, only the link itself is marked.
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
        // Guards the id set that GetPlayers copies for the main thread; m_Players needs no lock,
        // as it belongs to the network thread. The scope ends before PushEvent because m_Lock is
        // not recursive.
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
        // Packets still arriving during the disconnect are then no longer delivered as this
        // player's data. When the loss is reported later, HandleLinkLost finds no player and stops
        // there.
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
            // The new host must not reuse an id still in the game. If host 1 leaves 2, 3 and 5
            // behind, player 2 takes over and gives the next newcomer id 6.
            m_NextId = std::max(m_NextId, m_Players.rbegin()->first + 1);
        }
        PushEvent(NetEventKind::HostMigrated, next);
    }
    // Tested after the migration, so a peer that has just become host also announces that the old
    // one left. Receivers that already removed that player find no entry and do nothing.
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
    // Copied and erased before any LinkTo: ENet can hand out the same peer slot again, and a later
    // erase would then remove the new link's entry.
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
    // The player has another link by now, so losing this one changes nothing.
    if (player->second.link != peer)
        return;
    // Clearing the link lets HandleHello accept a new one from this player, and keeps RemovePlayer
    // from disconnecting a peer that is already gone.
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
    // Reached when the host loses a player, or when another peer loses the host, which starts the
    // migration.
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
    // With equal minimum and maximum, the link is given up only once a reliable packet has gone
    // unacknowledged for the whole drop timeout; 0 keeps ENet's default limit.
    enet_peer_timeout(link, 0, uint32_t(m_Settings.dropTimeoutMs), uint32_t(m_Settings.dropTimeoutMs));
    m_Links[link] = Link{LinkRole::ToPlayer, id, 0, false, false, enet_time_get()};
    player.link = link;
}

void CEnetPeer::ExpireIncoming(uint32_t now)
{
    for (auto& [peer, link] : m_Links) {
        if (link.role == LinkRole::Incoming && !link.identified &&
            int32_t(now - link.since) > m_Settings.dropTimeoutMs) {
            // Restarting the clock keeps the disconnect from being requested again on each pass.
            // The entry itself stays until HandleLinkLost erases it.
            link.since = now;
            enet_peer_disconnect(peer, 0);
        }
    }
}

}  // namespace enetpeer
