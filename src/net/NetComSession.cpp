// Sessions: hosting and joining, client slots and netcom ids, the ready handshake that starts
// the level on every machine at once, and players leaving.
#include <algorithm>
#include <charconv>
#include <chrono>

#include "core/Clock.h"
#include "core/Logger.h"
#include "net/NetComEngine.h"
#include "objects/PlayerCommandIds.h"

namespace {
// Lobby records travel as 27 words each.
constexpr int32_t kLobbyRecordWords = 27;
constexpr int32_t kDirectTries = 10;
constexpr int32_t kDirectIntervalMs = 1000;
// Three asking intervals: a game stays listed through a missed answer and goes once its host has
// fallen silent.
constexpr uint32_t kOpenGameLifeMs = 3000;

bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

NetGuid NewInstance()
{
    // Tells one hosting from the next; not part of any simulation.
    static uint32_t counter = 0;
    // The counter sits in the top 16 bits, so two hostings within one clock tick still get
    // different stamps.
    const uint64_t stamp = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(++counter) << 48);
    NetGuid g{};
    for (size_t i = 0; i < 8; ++i)
        g[i] = uint8_t(stamp >> (8 * i));
    g[8] = uint8_t(counter);
    // A fixed nonzero byte, so the id cannot come out as all zeros.
    g[15] = 1;
    return g;
}
}  // namespace

void CNetComEngine::SetHostName(const std::string& address)
{
    // Set first as the fallback: if no usable port follows, the whole text stays the host name
    // with the default port.
    m_HostAddress = {address, NET_GAME_PORT};
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return;
    uint16_t port = 0;
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    const auto [end, ec] = std::from_chars(first, last, port);
    if (ec == std::errc() && end == last && port != 0)
        m_HostAddress = {address.substr(0, colon), port};
}

bool CNetComEngine::InitHost(int32_t clients)
{
    // At most seven clients, with netcom ids 0 to 6, beside the host. Zero is allowed.
    if (clients < 0 || clients > 7) {
        Logger().Error("CNetComInterface::InitHost - Host ging schief %s\n", "Spielerzahl");
        return false;
    }
    // The old peer is closed before its successor is created, so the two are not open side by
    // side.
    if (m_Peer)
        m_Peer->Close();
    m_Peer = CNetPeer::Create(m_PeerSettings);
    // The host goes by -1, which leaves 0 and up for the clients, whose ids are their slot
    // indices.
    m_NetComID = -1;
    m_SenderId = -1;
    Reset(true, true);
    SetMaxClients(clients);
    m_HostReady = false;
    m_NextBoundary = 0;
    m_SessionOpen = true;
    NetSessionDesc desc;
    desc.application = kKorvanthApplication;
    desc.instance = NewInstance();
    desc.name = m_SelectedGame.sessionName.empty() ? std::u16string(u"Korvanth") : m_SelectedGame.sessionName;
    // The host counts as a player of the session too.
    desc.maxPlayers = clients + 1;
    desc.data = WriteGameDescriptor(m_SelectedGame.descriptor);
    std::string error;
    if (!m_Peer->Host(desc, error)) {
        Logger().Error("CNetComInterface::InitHost - Host ging schief %s\n", error.c_str());
        // A failed hosting leaves no peer behind, so later calls that test m_Peer see none.
        m_Peer.reset();
        Reset(true, false);
        return false;
    }
    m_Peer->SetSessionOpen(true);
    return true;
}

bool CNetComEngine::ConnectDirect()
{
    MakePeer(0);
    // Only a provisional id. The real one comes with the host's welcome, through AddHostPlayer.
    m_NetComID = 0;
    Reset(false, true);
    m_NextBoundary = m_TurnLength;
    if (m_HostAddress.host.empty())
        SetHostName("127.0.0.1");
    // True means the search has begun, not that a host was found. A failure to begin shuts the
    // whole session down.
    if (!m_Peer->StartEnumeration(kKorvanthApplication, {m_HostAddress}, false, 0, kDirectTries, kDirectIntervalMs)) {
        Logger().Error("CNetComInterface::ConnectDirect - enumhost failed %s\n", m_HostAddress.host.c_str());
        Shutdown();
        return false;
    }
    return true;
}

bool CNetComEngine::MakePeer(uint16_t port)
{
    if (m_Peer)
        m_Peer->Close();
    // The port is changed in a copy, so m_PeerSettings keeps the configured one for InitHost and
    // the searches.
    NetPeerSettings settings = m_PeerSettings;
    settings.port = port;
    m_Peer = CNetPeer::Create(settings);
    return true;
}

bool CNetComEngine::StartEnumOpenGames()
{
    // A peer that is not hosting is reused. A hosting one is closed and replaced, which ends its
    // session.
    if (!m_Peer || m_Peer->IsHost())
        MakePeer(0);
    const bool broadcast = !IsLoopback(m_PeerSettings.bindAddress);
    // Bound to loopback there is no broadcast, so the machine itself becomes the target. The list
    // is then no longer empty, and a second call adds nothing.
    if (m_EnumTargets.empty() && !broadcast)
        m_EnumTargets.push_back({"127.0.0.1", m_PeerSettings.port ? m_PeerSettings.port : NET_GAME_PORT});
    const uint16_t port = m_PeerSettings.port ? m_PeerSettings.port : NET_GAME_PORT;
    if (!m_Peer->StartEnumeration(kKorvanthApplication, m_EnumTargets, broadcast, port, 0,
                                  kDirectIntervalMs)) {
        Logger().Error("CNetComInterface::ConnectDirect - enumhost failed %s\n", "open games");
        return false;
    }
    return true;
}

void CNetComEngine::StopEnumOpenGames()
{
    if (m_Peer)
        m_Peer->StopEnumeration();
}

// Keeps the list of open games by instance: a known game is refreshed or, when full, removed, and
// a new one must pass the checks on room, build and level.
void CNetComEngine::OnOpenGameFound(const OpenGameRecord& record)
{
    const uint32_t now = CClock::GetTickCount();
    for (auto it = m_OpenGames.begin(); it != m_OpenGames.end(); ++it) {
        if (it->instance != record.instance)
            continue;
        if (record.freeSlots >= 1) {
            *it = record;
            // Must follow the copy, which has just overwritten the expiry.
            it->expiry = now + kOpenGameLifeMs;
            Logger().Info("Game korrigiert\n");
        } else {
            // The erase invalidates the iterator, so the loop must not go on; the return below
            // sees to that.
            m_OpenGames.erase(it);
            Logger().Info("Game rausgeschmissen\n");
        }
        return;
    }
    if (record.freeSlots < 1)
        return;
    if (record.descriptor.buildNumber != GAME_BUILD_NUMBER) {
        Logger().Info("Host hat andere Buildnummer %d\n", record.descriptor.buildNumber);
        return;
    }
    if (m_pSink && !m_pSink->IsLevelAvailable(record.descriptor)) {
        // insert reports whether the instance was new, so the missing level is logged once per
        // game and not at each answer.
        if (m_GamesWithoutLevel.insert(record.instance).second)
            Logger().Info("Level des Spiels fehlt hier: %s\n", record.descriptor.levelFile.c_str());
        return;
    }
    m_OpenGames.push_back(record);
    m_OpenGames.back().expiry = now + kOpenGameLifeMs;
    Logger().Info("neues Game gefunden, Count: %d\n", int32_t(m_OpenGames.size()));
    Logger().Info("LevelName: %s\n",
                  std::string(record.descriptor.levelName.begin(), record.descriptor.levelName.end()).c_str());
    // With an auto start mode set, the first game that passes the checks is joined at once, unless
    // this machine hosts or is already connected.
    if (m_AutoStartMode != 0 && !m_ConnectedToHost && !m_IsHost) {
        m_SelectedGame = record;
        StopEnumOpenGames();
        ConnectToSelectedGame();
    }
}

// Appends to games without clearing it. The pointers lead into m_OpenGames and hold only until
// that list changes.
void CNetComEngine::GetOpenGames(std::vector<const OpenGameRecord*>& games)
{
    const uint32_t now = CClock::GetTickCount();
    // The signed difference survives the wrap of the tick counter: with expiry 0x100 and now
    // 0xFFFFFF00 it is 512, so the game is kept, where a plain comparison would drop it.
    std::erase_if(m_OpenGames, [now](const OpenGameRecord& g) { return int32_t(g.expiry - now) < 0; });
    for (const OpenGameRecord& g : m_OpenGames)
        games.push_back(&g);
}

bool CNetComEngine::SelectOpenGame(int32_t index)
{
    if (index < 0 || size_t(index) >= m_OpenGames.size())
        return false;
    // A copy, so the choice outlives the list entry when that expires.
    m_SelectedGame = m_OpenGames[size_t(index)];
    return true;
}

bool CNetComEngine::ConnectToSelectedGame()
{
    if (!m_Peer || m_Peer->IsHost())
        MakePeer(0);
    m_NetComID = 0;
    Reset(false, true);
    m_NextBoundary = m_TurnLength;
    // Unlike ConnectDirect, a failure here keeps the peer, so another game can be tried with it.
    if (!m_Peer->Connect(m_SelectedGame.host, kKorvanthApplication, m_SelectedGame.instance)) {
        Logger().Error("CNetComInterface::Connect - failed %s\n", m_SelectedGame.host.host.c_str());
        return false;
    }
    return true;
}

void CNetComEngine::CloseSession()
{
    if (m_Peer)
        m_Peer->Close();
}

// CloseSession ends the connection but keeps the peer object and the lobby. This also drops both
// and returns to single player with the id -1.
void CNetComEngine::Shutdown()
{
    CloseSession();
    m_Peer.reset();
    ClearLobbyPlayers();
    SetSinglePlayer();
    m_NetComID = -1;
    m_SenderId = -1;
}

// True on a hosting machine only. A client that has joined gets false here; its own state is in
// m_ConnectedToHost.
bool CNetComEngine::IsConnected() const { return m_Peer && m_Peer->IsHost(); }

void CNetComEngine::SetSessionOpen(bool open)
{
    m_SessionOpen = open;
    if (m_Peer)
        m_Peer->SetSessionOpen(open);
}

// Replaces all slots with empty ones, so connected clients would be forgotten. It belongs before
// anyone joins, or in OnStartMessage, which fills the slots again.
void CNetComEngine::SetMaxClients(int32_t clients)
{
    m_Slots.assign(size_t(std::max(clients, 0)), Slot{});
}

int32_t CNetComEngine::GetConnectedClientCount() const
{
    int32_t count = 0;
    for (const Slot& s : m_Slots)
        count += s.connected ? 1 : 0;
    return count;
}

bool CNetComEngine::AddClientPlayer(int32_t dpnid)
{
    // The lowest unconnected slot is taken, and its index becomes the client's netcom id. The slot
    // of a player who left is thus given out again.
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        Slot& s = m_Slots[i];
        if (s.connected)
            continue;
        // Clears the ready and evicted marks of whoever had the slot before.
        s = Slot{};
        s.dpnid = dpnid;
        s.connected = true;
        const int32_t hostDpnid = m_Peer ? int32_t(m_Peer->GetLocalId()) : 0;
        const int32_t k = int32_t(m_Lobby.size());
        MessageBlock welcome(size_t(kLobbyRecordWords * k + 6), 0);
        welcome[0] = NETMSG_WELCOME;
        // Counts the words after itself: two records give 58 in a block of 60. RouteSession
        // accepts the welcome only with exactly this count.
        welcome[1] = kLobbyRecordWords * k + 4;
        // The client compares this with the sender of the message.
        welcome[2] = hostDpnid;
        welcome[3] = int32_t(i);
        welcome[4] = k;
        for (int32_t r = 0; r < k; ++r)
            WriteLobbyRecord(m_Lobby[size_t(r)], &welcome[size_t(5 + kLobbyRecordWords * r)]);
        SendToClient(int32_t(i), welcome.data(), int32_t(welcome.size()), true);
        Logger().Info("CNetComEngine::AddClientPlayer - client %X added, netcomid: %d\n", unsigned(dpnid), int32_t(i));
        return true;
    }
    Logger().Warning("Keinen freien Spieler mehr gefunden f\xFCr %d\n", dpnid);
    // Without a free slot the newcomer has no id to speak under, so the connection is cut.
    if (m_Peer)
        m_Peer->Disconnect(NetPlayerId(dpnid));
    return false;
}

bool CNetComEngine::AddHostPlayer(int32_t hostDpnid, int32_t netComId)
{
    m_HostDpnid = hostDpnid;
    // The ids must be set before AddOwnRecord, which looks up and writes the record under
    // m_NetComID.
    m_NetComID = netComId;
    m_SenderId = netComId;
    m_ConnectedToHost = true;
    Logger().Info("CNetComEngine::AddHostPlayer - host %X added, netcomid: %d\n", unsigned(hostDpnid), netComId);
    AddOwnRecord();
    return true;
}

void CNetComEngine::DropClient(int32_t dpnid)
{
    // A peer without a slot, such as one turned away by AddClientPlayer, has nothing to clean up.
    const int32_t slot = SlotOfPeer(dpnid);
    if (slot < 0)
        return;
    // The player who left is out of the game on every machine, at the same turn.
    const int32_t player = m_LevelStarted && m_pSink ? m_pSink->GetPlayerOfNetComId(slot) : -1;
    // Sent as a command instead of being applied here, and only once the level runs. Before that,
    // freeing the slot and the lobby record is enough.
    if (player >= 0)
        PostCommand(MakeMessage(PCMD_SET_GAME_END_STATUS, {player, 1}).data());
    Logger().Info("Client %d wird abgeschaltet!\n", slot);
    m_Slots[size_t(slot)].connected = false;
    RemoveLobbyPlayer(slot);
}

void CNetComEngine::StopAcceptingPlayers()
{
    if (!m_IsHost || !m_IsNetworked)
        return;
    SetSessionOpen(false);
    const MessageBlock start = MakeMessage(NETMSG_START_GAME);
    SendToClient(-1, start.data(), int32_t(start.size()), true);
}

// The result differs by role. Alone the level starts at once; on the host, true means this call
// started it; on a client, it tells only whether the report was sent.
bool CNetComEngine::ReportReady()
{
    if (!m_IsNetworked) {
        m_LevelStarted = true;
        return true;
    }
    if (m_IsHost) {
        m_HostReady = true;
        return TryStartGame();
    }
    const MessageBlock ready = MakeMessage(NETMSG_CLIENT_READY, {m_NetComID});
    return SendToHost(ready.data(), int32_t(ready.size()), true);
}

bool CNetComEngine::SetClientReady(int32_t slot)
{
    if (slot < 0 || size_t(slot) >= m_Slots.size())
        return false;
    m_Slots[size_t(slot)].ready = true;
    return TryStartGame();
}

bool CNetComEngine::TryStartGame()
{
    // The host must be ready itself, and the level starts once: a late report finds m_LevelStarted
    // set and changes nothing.
    if (!m_HostReady || m_LevelStarted)
        return false;
    // Empty slots do not hold up the start.
    for (const Slot& s : m_Slots)
        if (s.connected && !s.ready)
            return false;
    // One word per slot, 0 for an empty one, so the position remains the netcom id. Three slots
    // with the middle one empty give 3, a, 0, b.
    MessageBlock start{NETMSG_START_LEVEL, int32_t(m_Slots.size())};
    for (const Slot& s : m_Slots)
        start.push_back(s.connected ? s.dpnid : 0);
    SendToClient(-1, start.data(), int32_t(start.size()), true);
    m_LevelStarted = true;
    return true;
}

void CNetComEngine::OnStartMessage(const int32_t* block)
{
    const int32_t m = block[1];
    // block[1] is both the word count and the number of slots. This machine's own id must lie
    // among them, so id 2 needs at least 3. A repeated start is ignored.
    if (m_NetComID < 0 || m <= m_NetComID || m > 7 || m_LevelStarted)
        return;
    // The client builds the host's slot table anew, so ids and peers match on both sides.
    SetMaxClients(m);
    for (int32_t i = 0; i < m; ++i) {
        m_Slots[size_t(i)].dpnid = block[2 + i];
        m_Slots[size_t(i)].connected = block[2 + i] != 0;
    }
    m_LevelStarted = true;
}

// The session messages the engine answers itself. Notices the engine makes of the peer's
// events (joined, left, no host) are taken only from this machine; what a peer sends only from
// the peer that may send it.
void CNetComEngine::RouteSession(const Incoming& in)
{
    const MessageBlock& b = in.block;
    const int32_t n = b[1];
    const bool local = in.from == 0;
    const bool fromHost = local || FromHost(in);
    // A local message has no slot. The value -2 fails the tests for slot >= 0, which is why the
    // cases ask for local separately.
    const int32_t slot = local ? -2 : SlotOfPeer(in.from);
    bool accepted = true;
    switch (b[0]) {
    case NETMSG_WELCOME:
        // The order matters: n is tested before b[3] and b[4] are read, and b[4] is limited before
        // it is multiplied. With no records n must be 4.
        accepted = !m_IsHost && fromHost && n >= 4 && b[4] >= 0 && b[4] <= 8 && n == kLobbyRecordWords * b[4] + 4 &&
                   b[3] >= 0 && b[3] < 7 && (local || b[2] == in.from);
        if (accepted) {
            // All records are decoded before the first is stored, so a welcome with one bad record
            // leaves the lobby alone.
            std::vector<LobbyPlayerRecord> records(static_cast<size_t>(b[4]));
            for (int32_t r = 0; r < b[4] && accepted; ++r)
                accepted = ReadLobbyRecord(&b[size_t(5 + kLobbyRecordWords * r)], records[size_t(r)]);
            // Leaves the switch, not the method, so the message still reaches the refusal at the
            // end.
            if (!accepted)
                break;
            // The lobby is filled before AddHostPlayer, so that AddOwnRecord finds the record the
            // host made for this machine.
            for (const LobbyPlayerRecord& r : records)
                SetLobbyPlayer(r);
            AddHostPlayer(b[2], b[3]);
        }
        break;
    case NETMSG_LOBBY_RECORD_TO_HOST: {
        // A client speaks only for its own slot, and only as the human at its machine.
        LobbyPlayerRecord r;
        // Only checked here, not stored: the block goes on to the sink. The count must be that of
        // the single form, 28.
        accepted = m_IsHost && n == kLobbyRecordWords + 1 && b[2] == 1 && ReadLobbyRecord(&b[3], r) &&
                   (local || (slot >= 0 && r.netcomId == slot && r.kind == LOBBY_HUMAN &&
                              !m_Slots[size_t(slot)].evicted));
        break;
    }
    case NETMSG_LOBBY_RECORDS: {
        std::vector<LobbyPlayerRecord> records;
        // The decoded records serve as a check and are then dropped; the sink gets the raw block.
        accepted = !m_IsHost && fromHost && ReadLobbyBlock(b.data(), records);
        break;
    }
    case NETMSG_LOBBY_CHAT: {
        // A client speaks for itself; the host passes on every machine's lines.
        int32_t speaker = 0;
        std::u16string text;
        accepted = ReadLobbyChatBlock(b.data(), speaker, text) &&
                   (local || (m_IsHost ? slot >= 0 && speaker == slot : fromHost && HasLobbyPlayer(speaker)));
        break;
    }
    case NETMSG_PLAYER_JOINED:
        accepted = local && m_IsHost && n == 1;
        if (accepted) {
            Logger().Info("CreateNewClientPlayer %d\n", b[2]);
            AddClientPlayer(b[2]);
        }
        break;
    case NETMSG_PLAYER_LEFT:
        accepted = local && m_IsHost && n == 1;
        if (accepted)
            DropClient(b[2]);
        break;
    case NETMSG_NO_HOST:
        accepted = local;
        // The session is already torn down when the sink gets this notice below.
        if (accepted)
            Shutdown();
        break;
    case NETMSG_START_GAME:
        accepted = !m_IsHost && fromHost;
        if (accepted)
            m_SessionOpen = false;
        break;
    case NETMSG_START_LEVEL:
        accepted = !m_IsHost && fromHost;
        // OnStartMessage may ignore the message, for example a repeated one. It still counts as
        // accepted and goes on to the sink.
        if (accepted)
            OnStartMessage(b.data());
        break;
    case NETMSG_CLIENT_READY:
        accepted = m_IsHost && n == 1 && (local || slot == b[2]);
        if (accepted)
            SetClientReady(b[2]);
        break;
    case NETMSG_DESYNC_SEEN:
    case NETMSG_DESYNC_LISTS:
    case NETMSG_DESYNC_HANDLES:
    case NETMSG_DESYNC_RECORD:
        // A client's answers name the client: only its own.
        accepted = m_IsHost && n >= 1 && (local || (slot >= 0 && b[2] == slot));
        break;
    case NETMSG_GAME_DESCRIPTION:
        // Which game the session plays is the host's word alone.
        accepted = local || (!m_IsHost && fromHost);
        break;
    case NETMSG_CLOSE_WAIT_DIALOG:
        // Only the host starts a loaded game.
        accepted = local || (!m_IsHost && fromHost);
        break;
    // n covers the player and length words as well, so with n = 7 the length may be at most 5. A
    // length beyond that would reach past the block.
    case NETMSG_GAME_CHAT:
        // {player, length, the units}: a machine speaks only as its own player; the host passes
        // on every machine's lines.
        accepted = n >= 2 && b[3] >= 0 && b[3] <= n - 2 &&
                   (local || (m_IsHost ? slot >= 0 && m_pSink && m_pSink->GetPlayerOfNetComId(slot) == b[2]
                                       : fromHost));
        break;
    case NETMSG_DESYNC_LIST_QUERY:
    case NETMSG_DESYNC_HANDLE_QUERY:
    case NETMSG_DESYNC_REPORT:
        accepted = !m_IsHost && fromHost;
        break;
    default:
        // The main control's own messages: from the host to a client, from a client to the host.
        accepted = local || (m_IsHost ? slot >= 0 : fromHost);
        break;
    }
    if (!accepted) {
        // A refused message from this machine is just dropped; one from a peer is reported against
        // its sender.
        if (!local)
            RejectFrom(in.from, "Sitzungsnachricht vom falschen Absender");
        return;
    }
    // The sink comes last, so it sees the slots and the lobby as the engine has just changed them.
    // Refused messages do not get here.
    if (m_pSink)
        m_pSink->HandleGameMessage(b.data());
}
