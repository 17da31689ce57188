// The lobby: one record per netcom id on every machine, the host's sent to all clients.
#include <algorithm>

#include "core/Logger.h"
#include "net/NetComEngine.h"

namespace {
// Two units share one word, so 40 units take 20 words. The seven fields after them bring a record
// to 27 words.
constexpr int32_t kNameUnits = 40;
constexpr int32_t kNameWords = kNameUnits / 2;
constexpr int32_t kMaxRecords = 8;
// A chat line's units, its end included.
constexpr int32_t kChatUnits = 80;

bool IsKnownKind(int32_t kind) { return kind == LOBBY_FREE || (kind >= 1 && kind <= 4) || kind == LOBBY_HUMAN; }
}  // namespace

void WriteLobbyRecord(const LobbyPlayerRecord& r, int32_t* words)
{
    // Loops over the full width whatever the name's length, so the unused words are written as 0
    // and nothing is left over from the caller's buffer.
    for (int32_t i = 0; i < kNameWords; ++i) {
        const size_t lo = size_t(2 * i), hi = lo + 1;
        // The last unit stays 0: the name always ends inside its 40 units.
        const uint32_t a = lo < r.name.size() && lo < size_t(kNameUnits - 1) ? r.name[lo] : 0;
        const uint32_t b = hi < r.name.size() && hi < size_t(kNameUnits - 1) ? r.name[hi] : 0;
        // The even unit goes in the low half: "AB" becomes 0x00420041. ReadLobbyRecord unpacks in
        // the same order.
        words[i] = int32_t(a | b << 16);
    }
    // This order is the wire layout. ReadLobbyRecord picks the fields by position, so a change
    // here needs the same change there.
    const int32_t rest[] = {r.kind, r.netcomId, r.nation, r.team, r.handicap, r.colour, r.ready};
    std::copy(std::begin(rest), std::end(rest), words + kNameWords);
}

bool ReadLobbyRecord(const int32_t* words, LobbyPlayerRecord& out)
{
    // Decoded into a local first, so out stays untouched when a field is refused.
    LobbyPlayerRecord r;
    bool ended = false;
    for (int32_t i = 0; i < kNameUnits; ++i) {
        const uint32_t w = uint32_t(words[i / 2]);
        const char16_t c = char16_t(i % 2 == 0 ? w & 0xFFFF : w >> 16);
        // Once set, ended stays set, so units behind the first 0 are ignored. Unit 39 ends the
        // name even if it is not 0, which limits a name to 39 units.
        ended = ended || c == 0 || i == kNameUnits - 1;
        if (!ended)
            r.name.push_back(c);
    }
    const int32_t* rest = words + kNameWords;
    r.kind = rest[0];
    r.netcomId = rest[1];
    r.nation = rest[2];
    r.team = rest[3];
    r.handicap = rest[4];
    r.colour = rest[5];
    r.ready = rest[6];
    const auto within = [](int32_t v, int32_t count) { return v >= 0 && v < count; };
    // The netcom id runs from -1, the host, to 6, the last client. That makes eight ids, as many
    // as kMaxRecords.
    if (!IsKnownKind(r.kind) || r.netcomId < -1 || r.netcomId > 6 || (r.ready != 0 && r.ready != 1) ||
        !(within(r.nation, LOBBY_NATIONS) || r.nation == LOBBY_UNKNOWN_NATION) || !within(r.team, LOBBY_TEAMS) || !within(r.colour, LOBBY_COLOURS) ||
        !within(r.handicap, LOBBY_HANDICAPS))
        return false;
    out = std::move(r);
    return true;
}

bool ReadLobbyBlock(const int32_t* b, std::vector<LobbyPlayerRecord>& records)
{
    // b[1] counts the words after itself; below 1 there is no record count to read in b[2].
    const int32_t n = b[1];
    if (n < 1)
        return false;
    const int32_t k = b[2];
    // All records with a reserved word after them, or a single record.
    const bool whole = k >= 0 && k <= kMaxRecords && n == LOBBY_RECORD_WORDS * k + 2;
    // With one record, 29 is the whole form and 28 the single form that SendLobbyPlayer makes.
    const bool single = k == 1 && n == LOBBY_RECORD_WORDS + 1;
    if (!whole && !single)
        return false;
    // k is between 0 and 8 here, so the size is sound. A whole block with k = 0 and n = 2 passes
    // and gives an empty list.
    std::vector<LobbyPlayerRecord> read(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i)
        if (!ReadLobbyRecord(b + 3 + LOBBY_RECORD_WORDS * i, read[size_t(i)]))
            return false;
    // Handed over only after the last record was read, so one bad record leaves the caller's list
    // as it was.
    records = std::move(read);
    return true;
}

// Judges a proposed record against the lobby. On a refusal the record is overwritten with the
// stored one, so the caller holds a valid state for the slot either way, and the result names the
// reason.
ELobbySlotCheck CheckLobbySlot(const std::vector<LobbyPlayerRecord>& lobby, LobbyPlayerRecord& record)
{
    const LobbyPlayerRecord* stored = nullptr;
    for (const LobbyPlayerRecord& r : lobby)
        if (r.netcomId == record.netcomId)
            stored = &r;
    // A slot new to the lobby has nothing to go back to.
    if (!stored)
        return LOBBYCHECK_KEPT;
    // A player who stays ready may not change these four fields. A record that also takes ready
    // back to 0 gets past this test, and so does a changed kind.
    if (stored->ready != 0 && record.ready != 0 && record.kind == stored->kind &&
        (record.nation != stored->nation || record.team != stored->team || record.colour != stored->colour ||
         record.handicap != stored->handicap)) {
        record = *stored;
        return LOBBYCHECK_READY;
    }
    std::vector<const LobbyPlayerRecord*> others;
    for (const LobbyPlayerRecord& r : lobby)
        if (r.netcomId != record.netcomId && r.kind != LOBBY_FREE)
            others.push_back(&r);
    std::sort(others.begin(), others.end(),
              [](const LobbyPlayerRecord* a, const LobbyPlayerRecord* b) { return a->netcomId < b->netcomId; });
    const bool selfOccupied = stored->kind != LOBBY_FREE || record.kind != LOBBY_FREE;
    // With a single occupied slot there is nobody to clash with. Without this exit a lone player
    // would fail the team test below, because all_of is true for an empty list.
    if (others.size() + (selfOccupied ? 1 : 0) == 1)
        return LOBBYCHECK_KEPT;
    // Free slots were left out of others, so the colour of a player who left can be taken again.
    for (const LobbyPlayerRecord* o : others)
        if (o->colour == record.colour) {
            Logger().Info("es wurde eine korrektur an der Spielerfarbe vorgenommen\n");
            record = *stored;
            return LOBBYCHECK_COLOUR;
        }
    // The lobby must keep at least two teams. With the others on 1 and 1, team 1 is refused; with
    // the others on 1 and 2, it is kept.
    const bool allInTeam =
        std::all_of(others.begin(), others.end(), [&](const LobbyPlayerRecord* o) { return o->team == record.team; });
    if (allInTeam) {
        Logger().Info("es wurde eine korrektur an dem Team vorgenommen\n");
        record = *stored;
        return LOBBYCHECK_TEAM;
    }
    return LOBBYCHECK_KEPT;
}

// Copies the team of the lowest netcom id that is neither free, human nor the record's own. With
// such slots at 3 and 1, slot 1 decides. Without one the record is unchanged.
bool TakeTeamFromOtherSlot(const std::vector<LobbyPlayerRecord>& lobby, LobbyPlayerRecord& record)
{
    const LobbyPlayerRecord* first = nullptr;
    for (const LobbyPlayerRecord& r : lobby)
        if (r.netcomId != record.netcomId && r.kind != LOBBY_FREE && r.kind != LOBBY_HUMAN &&
            (!first || r.netcomId < first->netcomId))
            first = &r;
    if (!first)
        return false;
    record.team = first->team;
    return true;
}

MessageBlock MakeLobbyChatBlock(int32_t netcomId, const std::u16string& text)
{
    const std::u16string line = text.substr(0, size_t(kChatUnits - 1));
    const int32_t length = int32_t(line.size());
    // The count covers the id and the units with their end. Five units give 6 / 2 + 2 = 5, so the
    // block has seven words in all.
    MessageBlock block{NETMSG_LOBBY_CHAT, (length + 1) / 2 + 2, netcomId};
    // Running up to length itself writes the closing 0: a line of four units gets a third word of
    // zeros, a line of five has the 0 in its last high half.
    for (int32_t i = 0; i <= length; i += 2) {
        const uint32_t lo = i < length ? line[size_t(i)] : 0;
        const uint32_t hi = i + 1 < length ? line[size_t(i + 1)] : 0;
        block.push_back(int32_t(lo | hi << 16));
    }
    // Brings the block to the size its count promises: an odd length needs one more word, an even
    // length none.
    block.resize(size_t(block[1]) + 2, 0);
    return block;
}

bool ReadLobbyChatBlock(const int32_t* block, int32_t& netcomId, std::u16string& text)
{
    const int32_t n = block[1];
    if (block[0] != NETMSG_LOBBY_CHAT || n < 2)
        return false;
    std::u16string line;
    // n - 1 words follow the id, two units in each. The loop cannot run past the count even when
    // no 0 comes.
    for (int32_t i = 0; i < 2 * (n - 1); ++i) {
        const uint32_t w = uint32_t(block[3 + i / 2]);
        const char16_t c = char16_t(i % 2 == 0 ? w & 0xFFFF : w >> 16);
        // The results are set only here, so a line without its closing 0 is refused and leaves
        // them unchanged.
        if (c == 0) {
            netcomId = block[2];
            text = line.substr(0, size_t(kChatUnits - 1));
            return true;
        }
        // A chat line is text: no control characters, no markup of the transcript's own.
        if (c < 0x20 || c == u'[' || c == u']')
            return false;
        line.push_back(c);
    }
    return false;
}

void CNetComEngine::SetLobbyPlayer(const LobbyPlayerRecord& record)
{
    for (LobbyPlayerRecord& r : m_Lobby)
        if (r.netcomId == record.netcomId) {
            r = record;
            return;
        }
    // Keeps one record per id. A ninth id is dropped without notice, and records marked free still
    // take up room until they are purged.
    if (m_Lobby.size() < size_t(kMaxRecords))
        m_Lobby.push_back(record);
}

bool CNetComEngine::GetLobbyPlayer(int32_t netcomId, LobbyPlayerRecord& record) const
{
    for (const LobbyPlayerRecord& r : m_Lobby)
        if (r.netcomId == netcomId) {
            record = r;
            return true;
        }
    return false;
}

bool CNetComEngine::HasLobbyPlayer(int32_t netcomId) const
{
    LobbyPlayerRecord unused;
    return GetLobbyPlayer(netcomId, unused);
}

// Records that are not free must all be ready, the non-human ones too, and there must be at least
// two of them.
bool CNetComEngine::AreAllLobbyPlayersReady() const
{
    int32_t players = 0;
    for (const LobbyPlayerRecord& r : m_Lobby) {
        if (r.kind == LOBBY_FREE)
            continue;
        if (r.ready == 0)
            return false;
        ++players;
    }
    return players >= 2;
}

// The record is only marked, not erased, so the next broadcast still carries it and tells the
// clients the slot is free. PurgeRemovedLobbyPlayers erases it later.
void CNetComEngine::RemoveLobbyPlayer(int32_t netcomId)
{
    for (LobbyPlayerRecord& r : m_Lobby)
        if (r.netcomId == netcomId)
            r.kind = LOBBY_FREE;
}

void CNetComEngine::PurgeRemovedLobbyPlayers()
{
    std::erase_if(m_Lobby, [](const LobbyPlayerRecord& r) { return r.kind == LOBBY_FREE; });
}

bool CNetComEngine::SendLobbyPlayer(int32_t target, const LobbyPlayerRecord& record)
{
    // The block's 30 words and one reserved word after it.
    MessageBlock block(size_t(LOBBY_RECORD_WORDS + 4), 0);
    block[0] = target < 0 ? NETMSG_LOBBY_RECORD_TO_HOST : NETMSG_LOBBY_RECORDS;
    // 28 words: the record count and one record. ReadLobbyBlock knows this as the single form, and
    // the reserved word is not counted.
    block[1] = LOBBY_RECORD_WORDS + 1;
    block[2] = 1;
    WriteLobbyRecord(record, &block[3]);
    if (target < 0)
        return SendToHost(block.data(), int32_t(block.size()), true);
    return SendToClient(target, block.data(), int32_t(block.size()), true);
}

void CNetComEngine::BroadcastLobbyPlayers()
{
    const int32_t k = int32_t(m_Lobby.size());
    // Three words of header, the records and a reserved word. Two records make 58 words, and
    // block[1] says 56.
    MessageBlock block(size_t(LOBBY_RECORD_WORDS * k + 4), 0);
    block[0] = NETMSG_LOBBY_RECORDS;
    block[1] = LOBBY_RECORD_WORDS * k + 2;
    block[2] = k;
    for (int32_t i = 0; i < k; ++i)
        WriteLobbyRecord(m_Lobby[size_t(i)], &block[size_t(3 + LOBBY_RECORD_WORDS * i)]);
    for (size_t slot = 0; slot < m_Slots.size(); ++slot)
        if (m_Slots[slot].connected)
            SendToClient(int32_t(slot), block.data(), int32_t(block.size()), true);
}

// Sets a mark and leaves the connection open. RouteSession then refuses lobby records from this
// slot, until AddClientPlayer gives the slot to a new client.
void CNetComEngine::EvictLobbySlot(int32_t slot)
{
    if (m_IsHost && slot >= 0 && size_t(slot) < m_Slots.size() && m_Slots[size_t(slot)].connected)
        m_Slots[size_t(slot)].evicted = true;
}

void CNetComEngine::CheckAutoStart()
{
    if (!m_IsHost || m_AutoStartMode != 1)
        return;
    const int32_t clients = int32_t(m_Slots.size());
    Logger().Info("AnzSpieler: %d MaxClientSpieler:%d\n", GetConnectedClientCount(), clients);
    // Every slot must be taken first. With no client slots at all, this test and the loop below
    // pass at once.
    if (GetConnectedClientCount() < clients)
        return;
    for (int32_t slot = 0; slot < clients; ++slot) {
        LobbyPlayerRecord r;
        // A slot counts once its player's own record has come (the host's own placeholder is free).
        if (!GetLobbyPlayer(slot, r) || r.kind == LOBBY_FREE)
            return;
    }
    Logger().Info("Starte Level\n");
    // The start is posted as an event for the sink; nothing is started in this method.
    const MessageBlock start = MakeMessage(SESSIONEVENT_START_GAME);
    if (m_pSink)
        m_pSink->PostSessionEvent(start.data());
}

// The client's side of the welcome: its own record, as the host made it, becomes this machine's
// player, and goes back to the host.
void CNetComEngine::AddOwnRecord()
{
    // Team and colour stay as the host set them; only the fields assigned below are replaced.
    LobbyPlayerRecord own;
    if (!GetLobbyPlayer(m_NetComID, own)) {
        own = LobbyPlayerRecord{};
        own.netcomId = m_NetComID;
    }
    own.name = m_OwnName.substr(0, size_t(kNameUnits - 1));
    own.kind = LOBBY_HUMAN;
    own.ready = 0;
    own.handicap = 0;
    own.nation = m_OwnNation;
    // Stored before the event is posted, because the event carries the id and not the record.
    SetLobbyPlayer(own);
    const MessageBlock send = MakeMessage(SESSIONEVENT_SEND_LOBBY_PLAYER, {m_NetComID, -1});
    if (m_pSink)
        m_pSink->PostSessionEvent(send.data());
}
