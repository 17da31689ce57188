// Finding sessions: the raw query and answer datagrams beside ENet's own, and the test
// transport's loss.
#include <cstring>

#include "platform/EnetPeer.h"

namespace enetpeer {

// Turns session descriptions into bytes and back, and runs the search for sessions.
// EnumerationStep sends a round of queries whenever one is due. InterceptThunk gets a received
// datagram before ENet parses it and hands it to Intercept, where an open host answers a matching
// query and a searching peer turns an answer into SessionFound. WriteSession and ReadSession must
// keep the same field order, since the answer and the WELCOME message both depend on it.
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
    // Reads on past the terminator, because the name field has a fixed width and the data length
    // is read right behind it.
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

void CEnetPeer::SendRaw(const ENetAddress& to, const std::vector<uint8_t>& bytes)
{
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(m_Host->socket, &to, &buffer, 1);
}

void CEnetPeer::EnumerationStep(uint32_t now)
{
    // The signed difference survives a wrap of the millisecond clock: now 0xFFFFFFFB and nextAt 5
    // give -10, so the round is not due yet.
    if (!m_Enum.running || int32_t(now - m_Enum.nextAt) < 0)
        return;
    // The end comes one interval after the last round, leaving time for answers. Two tries send on
    // two due steps and finish on the third; -1 is not counted down and runs until stopped.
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
    // A xorshift step: a zero state would stay zero, so the constructor turns seed 0 into 1. A
    // share of 0.25 drops the datagram when the remainder is below 250000.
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
    CEnetPeer* self = s_Serviced;
    return self && self->m_Host == host && self->Intercept() ? 1 : 0;
}

}  // namespace enetpeer
