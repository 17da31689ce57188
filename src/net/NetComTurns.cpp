// The lockstep turns: the host gathers every machine's commands for a boundary and announces
// the tick at which all of them run; each machine latches its checksum there, and the next
// turn carries it to be compared.
#include "core/Logger.h"
#include "net/NetComEngine.h"
#include "objects/PlayerCommandIds.h"

namespace {
// Words of a sync message before its packed list.
constexpr int32_t kSyncHeader = 6;
// The stop needs more than ten mismatches, so the eleventh triggers it. A matching, non-zero
// checksum in between sets the count back to zero.
constexpr int32_t kChecksumErrorsBeforeStop = 10;
// NetComHostSync counts this down before it tests it: from 10, nine host syncs pass uncompared and
// the tenth is compared again.
constexpr int32_t kMigrationGrace = 10;
}  // namespace

// Flattens the list to {count, block, block, ...} and empties it. With senders, a marker block
// goes before each run of commands from one machine: A from -1 and B from 2 become {4, marker -1,
// A, marker 2, B}. The markers count as entries.
MessageBlock CNetComEngine::PackCommandList(CommandList& list, bool withSenders)
{
    MessageBlock packed{0};
    // The host is -1 and slots start at 0, so -2 equals neither and the first command gets its
    // marker.
    int32_t sender = -2;
    int32_t count = 0;
    for (TurnCommand& c : list) {
        if (withSenders && c.sender != sender) {
            sender = c.sender;
            packed.insert(packed.end(), {NETMSG_COMMAND_SENDER, 1, sender});
            ++count;
        }
        packed.insert(packed.end(), c.block.begin(), c.block.end());
        ++count;
    }
    packed[0] = count;
    // A command is packed into one turn only; a resend repeats the stored message instead of
    // packing again.
    list.clear();
    return packed;
}

// The reverse of PackCommandList, all or nothing: on false the caller's list is unchanged. The
// given sender holds until a marker names another one.
bool CNetComEngine::UnpackCommandList(CommandList& list, const int32_t* packed, int32_t words, int32_t sender,
                                      bool sendersAllowed)
{
    // An empty list is still one word, the count 0.
    if (words < 1 || packed[0] < 0)
        return false;
    CommandList taken;
    int32_t at = 1;
    for (int32_t i = 0; i < packed[0]; ++i) {
        if (words - at < 2)
            return false;
        const int32_t n = packed[at + 1];
        // The size is compared by subtraction, so a huge n cannot overflow the sum. With 5 words,
        // at = 1 and n = 2, exactly 5 - 1 - 2 = 2 words remain, which fits, and at moves to 5.
        if (n < 0 || n > MESSAGE_MAX_PARAMS || words - at - 2 < n)
            return false;
        const int32_t* block = packed + at;
        at += n + 2;
        // Where senders are not allowed, a marker goes on to the class test like any other block
        // and cannot change the sender; a client's commands thus stay credited to its own slot.
        if (block[0] == NETMSG_COMMAND_SENDER && sendersAllowed && n == 1) {
            sender = block[2];
            continue;
        }
        // Session and sync messages must not come in as commands of a turn, so one block of
        // another class refuses the whole list.
        const int32_t cls = MessageClassOf(block[0]);
        if (cls != MSGCLASS_GAME && cls != MSGCLASS_PLAYER_COMMAND)
            return false;
        taken.push_back({sender, MessageBlock(block, block + n + 2)});
    }
    // Words left over mean that the count and the length disagree.
    if (at != words)
        return false;
    // Appended only now, because the target may already hold commands of other machines for the
    // same turn.
    for (TurnCommand& c : taken)
        list.push_back(std::move(c));
    return true;
}

// Runs the turn's commands in the order the host packed them, which is the same on every machine.
void CNetComEngine::ExecuteCommands()
{
    // The list is taken out first, so a handler that leads to new entries in m_ExecuteList does
    // not disturb the loop; they wait for a later turn.
    CommandList turn;
    turn.swap(m_ExecuteList);
    for (const TurnCommand& c : turn)
        if (m_pSink)
            m_pSink->HandleTurnCommand(c.block.data(), c.sender);
}

// Packs the gathered commands into the message {id, n, tick, checksum, turn length, packed size,
// packed list} and queues them here too. With no commands the packed list is the single word 0, so
// n is 5 and the message has 7 words.
MessageBlock CNetComEngine::BuildHostSync(int32_t timeIndex, int32_t turnLength)
{
    const MessageBlock packed = PackCommandList(m_LocalCommands, true);
    MessageBlock sync{NETMSG_HOST_SYNC, int32_t(packed.size()) + 4, timeIndex, m_LatchedChecksum, turnLength,
                      int32_t(packed.size())};
    sync.insert(sync.end(), packed.begin(), packed.end());
    // The host reads back the very words it sends, so it runs the same commands with the same
    // senders and in the same order as the clients.
    UnpackCommandList(m_ExecuteList, packed.data(), int32_t(packed.size()), -1, true);
    return sync;
}

// The host alternates two points: at a boundary it closes the turn and announces it, one turn
// length later it runs it. With length 5 and a boundary at 10, the commands run at 15 and the next
// boundary is 20. While a client is missing, the tick does not advance.
int32_t CNetComEngine::HostTick()
{
    if (m_TickCount == m_NextBoundary) {
        bool waiting = false;
        for (size_t i = 0; i < m_Slots.size(); ++i) {
            Slot& s = m_Slots[i];
            if (!s.connected || s.synced)
                continue;
            waiting = true;
            // Counts calls, not game ticks, as the tick stands still here. A silent client may
            // have missed the last announcement, so that is sent again; a client that cannot be
            // sent to is dropped.
            if (--s.countdown > 0)
                continue;
            if (SendToClient(int32_t(i), m_LastSyncMsg.data(), int32_t(m_LastSyncMsg.size()), true))
                s.countdown = m_ResendInterval;
            else
                DropClient(s.dpnid);
        }
        // A client dropped just now still makes this call wait.
        if (waiting)
            return NETTICK_WAIT;
        // The turn now announced still uses the old length, and the new one travels in the
        // message. With 5 changing to 8 at boundary 20 - 5 = 15 on a client, both sides switch for
        // the turn after.
        const int32_t length = m_TurnLength;
        m_LastSyncMsg = BuildHostSync(m_TickCount + length, m_NextTurnLength);
        m_ExecutionPoint = m_TickCount + length;
        for (Slot& s : m_Slots) {
            s.synced = false;
            s.countdown = m_ResendInterval;
        }
        SendToClient(-1, m_LastSyncMsg.data(), int32_t(m_LastSyncMsg.size()), false);
        // One length until the commands run, a second one for the clients' answers to arrive. The
        // clients name this tick in their sync.
        m_NextBoundary = m_TickCount + 2 * length;
        m_TurnLength = m_NextTurnLength;
    }
    // A stop takes effect only here, before the latch and the commands, and the tick stays at this
    // point on later calls.
    if (m_TickCount == m_ExecutionPoint) {
        if (m_Stopped)
            return NETTICK_STOPPED;
        // Latched before the commands run, as in ClientTick; in another order the machines would
        // sum different states.
        m_LatchedChecksum = LatchChecksum();
        ExecuteCommands();
    }
    ++m_TickCount;
    return NETTICK_RUN;
}

// A client has one point per turn, the tick at which the host's commands run: there it latches,
// runs them and sends its own for the next turn. Without the host's sync it stays on that tick.
int32_t CNetComEngine::ClientTick()
{
    if (m_TickCount == m_NextBoundary) {
        if (m_Stopped)
            return NETTICK_STOPPED;
        if (!m_HostSynced) {
            // The host may be waiting for this client's last sync, so it is repeated at intervals.
            // Before the first turn there is none to send.
            if (--m_ResendCountdown <= 0) {
                if (!m_LastSyncMsg.empty())
                    SendToHost(m_LastSyncMsg.data(), int32_t(m_LastSyncMsg.size()), true);
                m_ResendCountdown = m_ResendInterval;
            }
            return NETTICK_WAIT;
        }
        m_LatchedChecksum = LatchChecksum();
        m_ResendCountdown = m_ResendInterval;
        // Cleared so that NetComHostSync accepts the message of the following turn.
        m_HostSynced = false;
        ExecuteCommands();
        // Packed without senders, as the host enters the slot itself.
        const MessageBlock packed = PackCommandList(m_LocalCommands, false);
        // The named tick is the host's next boundary: at 15 with length 5 it is 20, and
        // NetComClientSync refuses any other.
        m_LastSyncMsg = {NETMSG_CLIENT_SYNC, int32_t(packed.size()) + 4, m_NetComID, m_TickCount + m_TurnLength,
                         m_LatchedChecksum, int32_t(packed.size())};
        m_LastSyncMsg.insert(m_LastSyncMsg.end(), packed.begin(), packed.end());
        SendToHost(m_LastSyncMsg.data(), int32_t(m_LastSyncMsg.size()), false);
        // The rest of the old turn plus the new one: at 15, with 5 changing to 8, the next point
        // is 28. The host gets there as well, from boundary 20 plus 8.
        m_NextBoundary += m_TurnLength + m_NextTurnLength;
        m_TurnLength = m_NextTurnLength;
    }
    ++m_TickCount;
    return NETTICK_RUN;
}

void CNetComEngine::HandleSyncMessage(const Incoming& in)
{
    switch (in.block[0]) {
    case NETMSG_CLIENT_SYNC:
        NetComClientSync(in);
        break;
    case NETMSG_HOST_SYNC:
        NetComHostSync(in);
        break;
    case NETMSG_CHECKSUM_STOP: {
        // The parameter count is tested before the parameter is read, and the slot's range before
        // the slot. A sender of 0 skips the comparison with the slot's peer.
        if (!m_IsHost || in.block[1] < 1 || in.block[2] < 0 || size_t(in.block[2]) >= m_Slots.size() ||
            (in.from != 0 && m_Slots[size_t(in.block[2])].dpnid != in.from))
            break;
        Logger().Info("Achtung Checksumerror von Client %d gemeldet!\n", in.block[2]);
        Logger().Info("Will stop on Position %d\n", m_ExecutionPoint);
        // Only marks the stop; HostTick halts when it reaches an execution point.
        m_Stopped = true;
        break;
    }
    default:
        break;
    }
}

// Takes one client's commands for the turn the host is closing. The fields are slot, tick,
// checksum and packed size; checksums are compared on the clients, in NetComHostSync.
void CNetComEngine::NetComClientSync(const Incoming& in)
{
    const MessageBlock& b = in.block;
    if (!m_IsHost || b[1] < 4)
        return;
    const int32_t slot = b[2];
    if (slot < 0 || size_t(slot) >= m_Slots.size())
        return;
    // A turn counts only from the peer that holds the slot it names.
    if (in.from != 0 && (!m_Slots[size_t(slot)].connected || m_Slots[size_t(slot)].dpnid != in.from)) {
        RejectFrom(in.from, "fremder Slot");
        return;
    }
    // Repeats are normal, since a waiting client resends. Taking one twice would run its commands
    // twice.
    if (m_Slots[size_t(slot)].synced) {
        Logger().Info("CNetComEngine::NetComClientSync - NetComID %d hat schon gesynct\n", slot);
        return;
    }
    // A late copy from an earlier turn names an older tick and must not count for this one.
    if (b[3] != m_NextBoundary) {
        Logger().Info("CNetComEngine::NetComClientSync - falscher timeindex %d %d\n", b[3], m_NextBoundary);
        return;
    }
    const int32_t words = b[1] - 4;
    if (b[5] != words || !UnpackCommandList(m_LocalCommands, b.data() + kSyncHeader, words, slot, false)) {
        RejectFrom(in.from, "Befehlsliste unlesbar");
        return;
    }
    // Set only once the commands are in the list, since this lets HostTick close the turn.
    m_Slots[size_t(slot)].synced = true;
}

// Takes the host's announcement of the client's next turn: the checks come first, then the
// checksum comparison, and last the commands are queued for ClientTick.
void CNetComEngine::NetComHostSync(const Incoming& in)
{
    const MessageBlock& b = in.block;
    if (m_IsHost || b[1] < 4)
        return;
    if (in.from != 0 && !FromHost(in)) {
        RejectFrom(in.from, "nicht vom Host");
        return;
    }
    if (m_HostSynced) {
        Logger().Info("CNetComEngine::NetComHostSync - wurde schon von Host gesynced\n");
        return;
    }
    // The announced tick must be the one this client will stop at, or the commands would run at
    // another tick than on the host.
    if (b[2] != m_NextBoundary) {
        Logger().Info("CNetComEngine::NetComHostSync - falscher timestamp wird ignoriert %d %d\n", b[2],
                      m_NextBoundary);
        return;
    }
    const int32_t words = b[1] - 4;
    CommandList commands;
    // Unpacked into a local list, so a refused message changes nothing. A turn length below 1 is
    // refused because the next boundary would not move ahead properly.
    if (b[5] != words || b[4] < 1 || !UnpackCommandList(commands, b.data() + kSyncHeader, words, -1, true)) {
        RejectFrom(in.from, "Befehlsliste unlesbar");
        return;
    }
    m_NextTurnLength = b[4];
    m_ChecksumGrace = std::max(m_ChecksumGrace - 1, 0);
    // Both sums belong to the same tick: the host's was latched when the last commands ran, and
    // the client has not latched again since.
    if (b[3] != m_LatchedChecksum && m_ChecksumGrace == 0) {
        Logger().Error("CNetComEngine::NetComHostSync - checksumerror #%d %d|%d\n", m_ChecksumErrorCount,
                       m_LatchedChecksum, b[3]);
        Logger().Error("CNetComEngine::NetComHostSync - checksumtime: %d\n", b[2] - m_TurnLength);
        ++m_ChecksumErrorCount;
        // Once: the host has every machine write its dump at one turn, and the dumps name
        // where the games differ.
        if (m_ChecksumErrorCount == 1 && !m_DumpRequested) {
            m_DumpRequested = true;
            if (m_pSink)
                m_pSink->OnChecksumError(b[2] - m_TurnLength);
        }
        if (m_ChecksumErrorCount > kChecksumErrorsBeforeStop) {
            Logger().Info("Will stop on Position %d\n", m_NextBoundary);
            m_ChecksumError = true;
            // The report goes out once; this client then halts at its next boundary.
            if (m_StopOnChecksumError && !m_Stopped) {
                m_Stopped = true;
                const MessageBlock report = MakeMessage(NETMSG_CHECKSUM_STOP, {m_NetComID});
                SendToHost(report.data(), int32_t(report.size()), true);
            }
        }
    } else if (m_LatchedChecksum != 0) {
        // Isolated mismatches do not add up to a stop. A latched sum of 0 is no proof of agreement
        // and leaves the count as it is.
        m_ChecksumErrorCount = 0;
    }
    m_HostSynced = true;
    for (TurnCommand& c : commands)
        m_ExecuteList.push_back(std::move(c));
}

// Adds the sink's state word to the running sum and starts that sum afresh, so it must be called
// once per turn; a second call would give a different value.
int32_t CNetComEngine::LatchChecksum()
{
    const int32_t sum = m_RunningChecksum + (m_pSink ? m_pSink->GetStateChecksum() : 0);
    m_RunningChecksum = 0;
    // Every machine latches at the same ticks: now and then one in the log, so that the logs of
    // a session's machines show whether they still play one game.
    if (m_IsNetworked && m_TickCount >= m_NextChecksumLog) {
        Logger().Info("Runde %d: Pr\xFC" "fsumme %08X\n", m_TickCount, unsigned(sum));
        // Rounds up to the next multiple, so the machines log at the same ticks. With an interval
        // of 100, a line at tick 250 makes 300 the next one.
        m_NextChecksumLog = (m_TickCount / kChecksumLogTicks + 1) * kChecksumLogTicks;
    }
    return sum;
}

// Changes only the length to be announced; HostTick takes it over at its next boundary, together
// with the clients. Clients and lengths below 1 get false.
bool CNetComEngine::SetTurnLength(int32_t ticks)
{
    if (!m_IsHost || ticks < 1)
        return false;
    m_NextTurnLength = ticks;
    return true;
}

void CNetComEngine::SetReportChecksumErrors(bool report)
{
    // The host only hears reports; whether to stop is each client's own choice.
    if (!m_IsHost || !m_IsNetworked)
        m_StopOnChecksumError = report;
}

bool CNetComEngine::HasClientSynced(int32_t slot) const
{
    // An empty or unknown slot counts as synced, as there is nobody to wait for.
    if (slot < 0 || size_t(slot) >= m_Slots.size() || !m_Slots[size_t(slot)].connected)
        return true;
    return m_Slots[size_t(slot)].synced;
}

// Runs on the machines that remain. The one whose slot belongs to the new host takes over the
// host's role in mid-turn; the others only note the new peer and keep their boundary.
void CNetComEngine::OnHostMigrated(int32_t dpnid)
{
    int32_t slot = -1;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].dpnid == dpnid)
            slot = int32_t(i);
    if (slot < 0) {
        Logger().Error("sorry, habe den neuen Host nicht gefunden!\n");
        return;
    }
    // The new host is no longer a client, so no turn may wait for its old slot.
    m_Slots[size_t(slot)].connected = false;
    if (slot != m_NetComID) {
        m_HostDpnid = dpnid;
        m_ChecksumGrace = kMigrationGrace;
        return;
    }
    // The old host's player leaves the game at this turn on every machine, as its own command:
    // the game's host player stays the old host's, and only a player may give up for itself.
    const int32_t oldHostPlayer = m_LevelStarted && m_pSink ? m_pSink->GetPlayerOfNetComId(-1) : -1;
    // At the front, so that it runs before the commands already waiting here.
    if (oldHostPlayer >= 0)
        m_LocalCommands.push_front({-1, MakeMessage(PCMD_SET_GAME_END_STATUS, {oldHostPlayer, 1})});
    m_IsHost = true;
    m_NetComID = -1;
    m_HostReady = true;
    m_SessionOpen = false;
    // The clients wait at the boundary this machine had as a client: the turn taken there runs
    // at that tick here too, and the host's rhythm goes on one turn later.
    const int32_t boundary = m_NextBoundary;
    m_LastSyncMsg = BuildHostSync(boundary, m_TurnLength);
    m_ChecksumGrace = kMigrationGrace;
    for (Slot& s : m_Slots) {
        s.synced = false;
        s.countdown = m_ResendInterval;
    }
    SendToClient(-1, m_LastSyncMsg.data(), int32_t(m_LastSyncMsg.size()), true);
    m_NextTurnLength = m_TurnLength;
    m_ExecutionPoint = boundary;
    // Fits the answers of the clients: at boundary 28 with length 8 they run this turn and send a
    // sync for 36.
    m_NextBoundary = boundary + m_TurnLength;
    // The computer players ran on the old host; from now on they run here.
    if (m_LevelStarted && m_pSink)
        m_pSink->PostSessionEvent(MakeMessage(SESSIONEVENT_KI_ON_NEW_HOST).data());
}

// Joins the parts that apply, each closed by a bar. A host still waiting with two clients gives
// "|host|waiting for clients|2 clients connected|".
std::string CNetComEngine::GetStatusText() const
{
    std::string text;
    if (m_IsHost)
        text += "|host|";
    else if (m_ConnectedToHost)
        text += "|clientid " + std::to_string(m_NetComID) + "|";
    else
        text += "|searching host|";
    if (m_ChecksumError)
        text += "checksumerror|";
    if (m_Stopped)
        text += "game stopped|";
    if (m_IsHost && !m_HostReady)
        text += "waiting for clients|" + std::to_string(GetConnectedClientCount()) + " clients connected|";
    if (!m_IsHost && m_ConnectedToHost)
        text += "connected with host|";
    return text;
}
