/*
 * Moves message blocks between the peer, this machine's game and the sink. ProcessIncomingMessage
 * turns the peer's events into queued blocks, then takes one block and lets Route send it on by
 * its sender and by the class in the top four bits of its id. Sender 0 stands for this machine,
 * and such blocks go on to PostCommand. In a network game PostCommand gathers the game's commands
 * for the turns; in single player, blocks posted as vectors wait for the next Tick.
 */
#include "net/NetComEngine.h"

#include "core/Clock.h"
#include "core/Logger.h"
#include "core/MessageBlock.h"
#include "input/CommandGroup.h"
#include "net/NetCommandGroup.h"

namespace {
constexpr const char* kNetGroupName = "NET";
// A peer whose blocks are refused this often, or who has this many waiting, is dropped.
constexpr int32_t kRejectLimit = 16;
constexpr size_t kQueuedPerPeerLimit = 4096;
}  // namespace

const NetGuid kKorvanthApplication = {0xD7, 0x05, 0xD7, 0x12, 0xCC, 0x1E, 0x11, 0xD1,
                                      0xB6, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB3};

CNetComEngine::CNetComEngine(CNetComSink* sink, CCommandGroup* group) : m_pSink(sink), m_pGroup(group)
{
    if (m_pGroup)
        m_pGroup->AddSubGroup(std::make_unique<CNetCommandGroup>(kNetGroupName, this));
}

CNetComEngine::~CNetComEngine()
{
    if (m_Peer)
        m_Peer->Close();
    // The subgroup was built with this engine's pointer, so it has to go with it; the group must
    // therefore outlive the engine.
    if (m_pGroup)
        m_pGroup->RemoveSubGroup(kNetGroupName);
}

void CNetComEngine::AppendIncoming(const int32_t* block)
{
    MessageBlock copy;
    if (!CopyMessageBlock(block, copy))
        return;
    std::lock_guard<std::mutex> guard(m_QueueLock);
    m_IncomingQueue.push_back({0, std::move(copy)});
}

void CNetComEngine::RejectFrom(int32_t from, const char* why)
{
    Logger().Warning("CNetComEngine::ProcessIncomingMessage - Block von %d verworfen: %s\n", from, why);
    // The == makes the drop happen once, at the 16th refusal; later ones are only logged. A client
    // counts refusals too but drops nobody.
    if (++m_Rejected[from] == kRejectLimit && m_IsHost && m_Peer) {
        Logger().Warning("CNetComEngine::ProcessIncomingMessage - %d schickt nur M\xFCll und wird getrennt\n", from);
        DropClient(from);
        m_Peer->Disconnect(NetPlayerId(from));
    }
}

// The peer's events become blocks of the incoming queue: received data as the sender's block,
// the peer's notices as the session messages the engine made of them.
void CNetComEngine::TakePeerEvents()
{
    if (!m_Peer)
        return;
    // Counted once and carried on below, so the limit spans calls: a peer with 4000 blocks still
    // queued gets 96 more in, and the 97th is refused.
    std::map<int32_t, size_t> waiting;
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        for (const Incoming& in : m_IncomingQueue)
            ++waiting[in.from];
    }
    NetEvent e;
    while (m_Peer->Poll(e)) {
        const int32_t from = int32_t(e.player);
        // The peer's notices keep sender 0, which Route takes for this machine's own; received
        // data gets the sender's id below and is checked by class there.
        Incoming in{0, {}};
        switch (e.kind) {
        case NetEventKind::Received: {
            const size_t words = e.data.size() / 4;
            if (e.data.size() % 4 != 0 || words < 2) {
                RejectFrom(from, "keine Wortfolge");
                continue;
            }
            MessageBlock block(words);
            // Low byte first whatever the machine's own order, as SendBlock writes it: 01 00 00 30
            // becomes 0x30000001.
            for (size_t i = 0; i < words; ++i)
                block[i] = int32_t(uint32_t(e.data[4 * i]) | uint32_t(e.data[4 * i + 1]) << 8 |
                                   uint32_t(e.data[4 * i + 2]) << 16 | uint32_t(e.data[4 * i + 3]) << 24);
            // One block per send: its count must match; single lobby records carry one
            // reserved word after the block.
            const int64_t n = block[1];
            // With n = 3 a block has 5 words, or 6 with the reserved one, which the resize below
            // cuts off.
            if (n < 0 || n > MESSAGE_MAX_PARAMS || (int64_t(words) != n + 2 && int64_t(words) != n + 3)) {
                RejectFrom(from, "L\xE4nge passt nicht");
                continue;
            }
            block.resize(size_t(n + 2));
            if (++waiting[from] > kQueuedPerPeerLimit) {
                RejectFrom(from, "zu viele Bl\xF6" "cke");
                continue;
            }
            in = {from, std::move(block)};
            break;
        }
        case NetEventKind::PlayerJoined:
            if (!m_IsHost || e.player == m_Peer->GetLocalId())
                continue;
            if (!m_SessionOpen) {
                Logger().Info("Zu sp\xE4t die Session l\xE4\xDFt niemanden mehr ins Spiel!\n");
                continue;
            }
            Logger().Info("Bekomme neuen Spieler\n");
            in.block = MakeMessage(NETMSG_PLAYER_JOINED, {from});
            break;
        case NetEventKind::PlayerLeft:
            if (!m_IsHost)
                continue;
            in.block = MakeMessage(NETMSG_PLAYER_LEFT, {from});
            break;
        case NetEventKind::HostMigrated:
            Logger().Info("Host migrated\n");
            // Handled at once, so blocks received earlier can still wait in the queue when the
            // host changes.
            OnHostMigrated(from);
            continue;
        case NetEventKind::ConnectFailed:
        case NetEventKind::EnumerationDone:
            // Either event counts as "no host" only while this machine has neither joined a host
            // nor is one.
            if (m_ConnectedToHost || m_IsHost)
                continue;
            Logger().Info("CNetComInterface::DispatchDirectPlayMsg - no host found timeout\n");
            in.block = MakeMessage(NETMSG_NO_HOST);
            break;
        case NetEventKind::SessionFound:
            OnSessionFound(e.session);
            continue;
        case NetEventKind::Connected:
            continue;
        }
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_IncomingQueue.push_back(std::move(in));
    }
}

// Every answer of an enumeration becomes an open game; the descriptor is read field by field.
void CNetComEngine::OnSessionFound(const NetSessionDesc& session)
{
    OpenGameRecord record;
    if (!ReadGameDescriptor(session.data.data(), session.data.size(), record.descriptor)) {
        Logger().Warning("CNetComEngine::OnOpenGameFound - Spielbeschreibung unlesbar\n");
        return;
    }
    Logger().Info("CNetComInterface::DispatchDirectPlayMsg - session: %s\n",
                  std::string(session.name.begin(), session.name.end()).c_str());
    record.sessionName = session.name.substr(0, 39);
    record.instance = session.instance;
    record.host = session.host;
    record.maxPlayers = session.maxPlayers;
    record.freeSlots = session.maxPlayers - session.currentPlayers;
    OnOpenGameFound(record);
}

void CNetComEngine::ProcessIncomingMessage()
{
    TakePeerEvents();
    // The block is moved out under the lock and routed after its release, so that a handler can
    // call AppendIncoming or ClearQueues, which lock the same non-recursive mutex.
    Incoming in;
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        if (m_IncomingQueue.empty())
            return;
        in = std::move(m_IncomingQueue.front());
        m_IncomingQueue.pop_front();
    }
    Route(in);
}

// What arrives from a peer never runs as this machine's own command: turn and session messages
// are checked against their sender, game commands travel only inside turns.
void CNetComEngine::Route(const Incoming& in)
{
    if (in.from == 0) {
        PostCommand(in.block.data());
        return;
    }
    switch (MessageClassOf(in.block[0])) {
    case MSGCLASS_TURN:
        HandleSyncMessage(in);
        break;
    case MSGCLASS_SESSION:
        RouteSession(in);
        break;
    case MSGCLASS_APPLICATION:
        if (m_pSink)
            m_pSink->HandleGameMessage(in.block.data());
        break;
    // Game and player commands land here too: a peer that sends one outside a turn collects a
    // refusal.
    default:
        RejectFrom(in.from, "kein Block f\xFCr das Netz");
        break;
    }
}

// Without a network every block goes to the sink at once. In a network game the class decides:
// game and player commands only wait in m_LocalCommands, tagged with m_SenderId, and unknown
// classes are dropped without a log line. The caller must own as many words as the block's count
// says, since a bare pointer carries no length to check.
void CNetComEngine::PostCommand(const int32_t* block)
{
    if (!block)
        return;
    if (!m_IsNetworked) {
        if (m_pSink)
            m_pSink->HandleGameMessage(block);
        return;
    }
    MessageBlock copy;
    if (!CopyMessageBlock(block, copy))
        return;
    switch (MessageClassOf(block[0])) {
    case MSGCLASS_SESSION:
        RouteSession({0, std::move(copy)});
        break;
    case MSGCLASS_APPLICATION:
        if (m_pSink)
            m_pSink->HandleGameMessage(block);
        break;
    case MSGCLASS_TURN:
        HandleSyncMessage({0, std::move(copy)});
        break;
    case MSGCLASS_GAME:
    case MSGCLASS_PLAYER_COMMAND:
        m_LocalCommands.push_back({m_SenderId, std::move(copy)});
        break;
    default:
        break;
    }
}

void CNetComEngine::PostCommand(const std::vector<int32_t>& block)
{
    // A block shorter than its own count would be read past its end.
    MessageBlock copy;
    // The size test must come first: for a single word, size() - 2 would wrap round to a huge
    // number and hide the short block.
    if (block.size() < 2 || block[1] < 0 || block.size() - 2 < size_t(block[1]) ||
        !CopyMessageBlock(block.data(), copy))
        return;
    if (m_IsNetworked) {
        PostCommand(copy.data());
        return;
    }
    m_Waiting.push_back(std::move(copy));
}

// A host reaches its connected clients, a client only its host. Just block[1] + 2 words go out, so
// extra words at the end of the vector stay behind.
void CNetComEngine::SendToAll(const std::vector<int32_t>& block)
{
    if (!m_IsNetworked || block.size() < 2 || block[1] < 0 || block.size() - 2 < size_t(block[1]))
        return;
    const int32_t words = block[1] + 2;
    if (m_IsHost)
        SendToClient(-1, block.data(), words, true);
    else
        SendToHost(block.data(), words, true);
}

bool CNetComEngine::SendBlock(int32_t dpnid, const int32_t* block, int32_t words, bool guaranteed)
{
    if (!m_Peer || !block || words <= 0)
        return false;
    std::vector<uint8_t> bytes(size_t(words) * 4);
    for (int32_t i = 0; i < words; ++i) {
        const uint32_t w = uint32_t(block[i]);
        for (int b = 0; b < 4; ++b)
            bytes[size_t(i) * 4 + size_t(b)] = uint8_t(w >> (8 * b));
    }
    if (m_Peer->Send(NetPlayerId(dpnid), bytes.data(), bytes.size(), guaranteed))
        return true;
    Logger().Error("CNetComInterface::SendTo - retry: %d error: %s\n", guaranteed ? 1 : 0, "unbekannter Spieler");
    return false;
}

// A negative slot means every connected client; the first failed send ends the round, so the slots
// after it get nothing.
bool CNetComEngine::SendToClient(int32_t slot, const int32_t* block, int32_t words, bool guaranteed)
{
    if (slot >= 0) {
        if (size_t(slot) >= m_Slots.size())
            return false;
        return SendBlock(m_Slots[size_t(slot)].dpnid, block, words, guaranteed);
    }
    for (const Slot& s : m_Slots)
        if (s.connected && !SendBlock(s.dpnid, block, words, guaranteed))
            return false;
    return true;
}

bool CNetComEngine::SendToHost(const int32_t* block, int32_t words, bool guaranteed)
{
    if (!m_IsNetworked)
        return false;
    return SendBlock(m_HostDpnid, block, words, guaranteed);
}

int32_t CNetComEngine::SlotOfPeer(int32_t dpnid) const
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].connected && m_Slots[i].dpnid == dpnid)
            return int32_t(i);
    return -1;
}

// This machine's own blocks (sender 0) never count as the host's, and on the host itself the
// answer is always false.
bool CNetComEngine::FromHost(const Incoming& in) const
{
    return !m_IsHost && in.from != 0 && m_Peer && NetPlayerId(in.from) == m_Peer->GetHostId();
}

// Forgets the client slots and refusal counts along with the queues, so clients have to be added
// anew; the lobby and the peer stay.
void CNetComEngine::ClearQueues()
{
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_IncomingQueue.clear();
    }
    m_LocalCommands.clear();
    m_ExecuteList.clear();
    m_Waiting.clear();
    m_Slots.clear();
    m_Rejected.clear();
    Logger().Info("NetComEngine wurde zur\xFC" "ckgesetzt\n");
}

// Starts the queues, slots and turn state again but neither closes the peer nor clears the lobby.
// Single player is isHost true with networked false.
void CNetComEngine::Reset(bool isHost, bool networked)
{
    ClearQueues();
    m_ExecutionPoint = m_TurnLength;
    m_IsHost = isHost;
    m_IsNetworked = networked;
    m_TickCount = 0;
    m_LastSyncMsg.clear();
    m_RunningChecksum = 0;
    m_LatchedChecksum = 0;
    m_NextChecksumLog = 0;
    m_ConnectedToHost = false;
    m_HostSynced = false;
    m_LevelStarted = false;
    m_ResendCountdown = m_ResendInterval;
    m_TurnLength = 2;
    m_NextTurnLength = 2;
}

int32_t CNetComEngine::Tick()
{
    if (m_IsNetworked)
        return m_IsHost ? HostTick() : ClientTick();
    // The turn's commands run before its step; what they post themselves waits for the next.
    std::deque<MessageBlock> turn;
    // Swapping first also keeps the loop valid: a command posted from the sink would otherwise
    // grow the deque being walked.
    turn.swap(m_Waiting);
    for (const MessageBlock& block : turn)
        PostCommand(block.data());
    return NETTICK_RUN;
}
