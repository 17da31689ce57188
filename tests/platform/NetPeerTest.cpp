// The peer sessions on the loopback address: joining, ids, delivery under loss, players that
// vanish, the host leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "platform/NetPeer.h"

namespace {

using Clock = std::chrono::steady_clock;

const NetGuid kApplication = {0xD7, 0x05, 0xD7, 0x12, 0xCC, 0x1E, 0x11, 0xD1, 0xB6, 0xEF, 0, 0, 0, 0, 0, 0xB3};
// A client has to name this instance to be admitted. The refusal test passes NetGuid{9}, which
// differs from it in the first byte.
const NetGuid kInstance = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One peer and everything it reported.
struct TestPeer {
    std::unique_ptr<CNetPeer> peer;
    // Kept in the order polled and only ever appended to by PumpUntil, so the queries below see
    // the whole history unless a test clears it.
    std::vector<NetEvent> events;

    // Keeps order and duplicates, so a test can tell an event reported twice from one reported
    // once.
    std::vector<NetPlayerId> Ids(NetEventKind kind) const
    {
        std::vector<NetPlayerId> ids;
        for (const NetEvent& e : events)
            if (e.kind == kind)
                ids.push_back(e.player);
        return ids;
    }
    // Replays joins and leaves in the order they came. A peer's own id counts too, since Join
    // waits until each peer has as many players here as there are peers.
    std::set<NetPlayerId> Present() const
    {
        std::set<NetPlayerId> present;
        for (const NetEvent& e : events) {
            if (e.kind == NetEventKind::PlayerJoined)
                present.insert(e.player);
            if (e.kind == NetEventKind::PlayerLeft)
                present.erase(e.player);
        }
        return present;
    }
};

// By default nothing is lost. Tests that need loss raise the share with SetDropShare after
// joining, so that the joining itself runs on a clean link.
NetPeerSettings Loopback(int32_t dropTimeoutMs = 5000, double dropShare = 0.0, uint32_t seed = 1)
{
    NetPeerSettings s;
    s.bindAddress = "127.0.0.1";
    s.dropTimeoutMs = dropTimeoutMs;
    s.dropShare = dropShare;
    s.dropSeed = seed;
    return s;
}

NetSessionDesc Session(int32_t maxPlayers)
{
    NetSessionDesc d;
    d.application = kApplication;
    d.instance = kInstance;
    d.name = u"Burg am See";
    d.maxPlayers = maxPlayers;
    d.data.assign(412, 0);
    // A recognisable pattern, so that shifted or cut data does not compare equal. The bytes wrap
    // at 256: i = 36 gives 252 and i = 37 gives 259 - 256 = 3. As 7 is odd, the pattern repeats
    // only after 256 bytes.
    for (size_t i = 0; i < d.data.size(); ++i)
        d.data[i] = uint8_t(i * 7);
    return d;
}

// Polls every peer until done() holds or the generous bound runs out.
bool PumpUntil(std::vector<TestPeer*> peers, const std::function<bool()>& done, int boundMs = 20000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (Clock::now() < until) {
        for (TestPeer* p : peers) {
            NetEvent e;
            // Empties each peer's queue before done() is asked, so the condition sees everything
            // that was ready in this round. A peer that is not in the list is not polled here.
            while (p->peer->Poll(e))
                p->events.push_back(std::move(e));
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the bound; with a bound of 0 the loop never runs and the condition is
    // still tested once.
    return done();
}

// A host and clients-1 joined peers, every one knowing all.
void Join(std::vector<TestPeer>& peers, int count, const NetPeerSettings& settings)
{
    // Sized once, before any pointer is taken: the callers and the pump below hold pointers to the
    // elements, which a later resize could leave dangling.
    peers.resize(size_t(count));
    peers[0].peer = CNetPeer::Create(settings);
    std::string error;
    // The ASSERT macros return without a value, so this function has to be void and hands the
    // peers back through its parameter.
    ASSERT_TRUE(peers[0].peer->Host(Session(count), error)) << error;
    for (int i = 1; i < count; ++i) {
        NetPeerSettings s = settings;
        // Each peer gets its own seed: with a base of 17 and three peers, the host has 17 and the
        // clients 18 and 19.
        s.dropSeed = settings.dropSeed + uint32_t(i);
        peers[size_t(i)].peer = CNetPeer::Create(s);
        // True means only that the attempt has begun. The outcome arrives as events, so the
        // clients can all connect here before anyone is polled.
        ASSERT_TRUE(peers[size_t(i)].peer->Connect({"127.0.0.1", peers[0].peer->GetPort()}, kApplication, kInstance));
    }
    std::vector<TestPeer*> all;
    for (TestPeer& p : peers)
        all.push_back(&p);
    ASSERT_TRUE(PumpUntil(all, [&] {
        for (const TestPeer& p : peers)
            if (p.Present().size() != size_t(count))
                return false;
        return true;
    })) << "not every peer saw every player join";
}

TEST(NetPeer, EightPeersJoinWithTheSameIdsEverywhere)
{
    std::vector<TestPeer> peers;
    Join(peers, 8, Loopback());
    std::set<NetPlayerId> own;
    const std::set<NetPlayerId> expected = peers[0].Present();
    for (const TestPeer& p : peers) {
        EXPECT_EQ(p.Present(), expected);
        EXPECT_EQ(p.peer->GetHostId(), peers[0].peer->GetLocalId());
        own.insert(p.peer->GetLocalId());
        // Nobody is reported twice, and nobody is 0.
        const std::vector<NetPlayerId> joined = p.Ids(NetEventKind::PlayerJoined);
        // A repeated join would not change Present(), which is a set, so the raw list is compared
        // with its set of distinct ids.
        EXPECT_EQ(std::set<NetPlayerId>(joined.begin(), joined.end()).size(), joined.size());
        EXPECT_EQ(expected.count(0), 0u);
    }
    // Join made sure that expected holds eight ids. Two peers sharing a local id would leave only
    // seven in own.
    EXPECT_EQ(own, expected);
    EXPECT_TRUE(peers[0].peer->IsHost());
    EXPECT_FALSE(peers[3].peer->IsHost());
}

TEST(NetPeer, GuaranteedMessagesArriveOnceAndInOrderOnALossyLink)
{
    std::vector<TestPeer> peers;
    // A long drop timeout: this is about delivery, and a link that loses a fifth of its
    // datagrams may wait long for one of them.
    Join(peers, 3, Loopback(30000, 0.0, 17));
    for (TestPeer& p : peers)
        p.peer->SetDropShare(0.2);
    // More than 256, so the number needs both bytes: 299 is sent as 0x2B, 0x01 and read back as 43
    // + 256.
    constexpr uint32_t kCount = 300;
    // Client to host, and client to client over the link the clients made between them.
    const NetPlayerId host = peers[0].peer->GetLocalId();
    const NetPlayerId other = peers[2].peer->GetLocalId();
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint8_t bytes[4] = {uint8_t(i), uint8_t(i >> 8), 0xAB, 0xCD};
        // True says that the message was accepted, not that it arrived. All 600 are handed over
        // before any peer is polled again.
        ASSERT_TRUE(peers[1].peer->Send(host, bytes, sizeof bytes, true));
        ASSERT_TRUE(peers[1].peer->Send(other, bytes, sizeof bytes, true));
    }
    // Picks out the numbers sent by peer 1, in order of arrival. Sender, length and the two marker
    // bytes must all match, so nothing else is counted.
    auto received = [&](const TestPeer& p) {
        std::vector<uint32_t> got;
        for (const NetEvent& e : p.events)
            if (e.kind == NetEventKind::Received && e.player == peers[1].peer->GetLocalId() && e.data.size() == 4 &&
                e.data[2] == 0xAB && e.data[3] == 0xCD)
                got.push_back(uint32_t(e.data[0]) | uint32_t(e.data[1]) << 8);
        return got;
    };
    // Every lost datagram waits for its resend, and those after it for it: on a busy small
    // machine the 600 messages take far longer than the default bound.
    ASSERT_TRUE(PumpUntil({&peers[0], &peers[1], &peers[2]},
                          [&] { return received(peers[0]).size() >= kCount && received(peers[2]).size() >= kCount; },
                          90000));
    for (const TestPeer* p : {&peers[0], &peers[2]}) {
        const std::vector<uint32_t> got = received(*p);
        // The wait accepts 300 or more, so a duplicate that came in by then fails here. Exactly
        // 300 entries with got[i] equal to i rule out loss, repetition and reordering together.
        ASSERT_EQ(got.size(), kCount);
        for (uint32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(got[i], i) << "out of order at " << i;
    }
}

TEST(NetPeer, SendsToNobodyAreRefused)
{
    std::vector<TestPeer> peers;
    Join(peers, 2, Loopback());
    const uint8_t byte = 1;
    struct Row {
        const char* name;
        NetPlayerId to;
        const void* data;
        size_t bytes;
    } rows[] = {
        {"unknown player", 99, &byte, 1},
        {"own id", peers[1].peer->GetLocalId(), &byte, 1},
        {"empty message", peers[0].peer->GetLocalId(), &byte, 0},
        {"no data", peers[0].peer->GetLocalId(), nullptr, 1},
    };
    for (const Row& r : rows)
        EXPECT_FALSE(peers[1].peer->Send(r.to, r.data, r.bytes, true)) << r.name;
    // The counterpart to the rows: a known other player and one byte of data are accepted, here
    // without the guarantee.
    EXPECT_TRUE(peers[1].peer->Send(peers[0].peer->GetLocalId(), &byte, 1, false));
}

TEST(NetPeer, AVanishedPeerIsReportedAsLeftByEveryone)
{
    // Short, to keep the test quick. The limit checked below is eight times this, 8 s, which
    // leaves room for a slow machine and still lies well under the pump's 20 s.
    constexpr int32_t kDropTimeoutMs = 1000;
    std::vector<TestPeer> peers;
    Join(peers, 3, Loopback(kDropTimeoutMs));
    const NetPlayerId gone = peers[2].peer->GetLocalId();
    const auto start = Clock::now();
    // Losing everything silences the peer without a Close(), so the others can notice only by the
    // timeout.
    peers[2].peer->SetDropShare(1.0);
    auto reported = [&](const TestPeer& p) {
        const std::vector<NetPlayerId> left = p.Ids(NetEventKind::PlayerLeft);
        // Exactly one: a second report seen in the same round would keep the wait from ending.
        return std::count(left.begin(), left.end(), gone) == 1;
    };
    ASSERT_TRUE(PumpUntil({&peers[0], &peers[1]}, [&] { return reported(peers[0]) && reported(peers[1]); }));
    // The drop timeout of the settings decides, not ENet's half minute.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kDropTimeoutMs * 8));
    // The host counts itself, so it and peer 1 remain.
    EXPECT_EQ(peers[0].peer->GetPlayers().size(), 2u);
    const uint8_t byte = 1;
    EXPECT_FALSE(peers[0].peer->Send(gone, &byte, 1, true));
}

TEST(NetPeer, TheOldestPlayerTakesOverWhenTheHostLeaves)
{
    std::vector<TestPeer> peers;
    Join(peers, 4, Loopback(1000));
    // Noted while the host is still in the session, for comparison after Close().
    const NetPlayerId oldHost = peers[0].peer->GetLocalId();
    std::vector<TestPeer*> rest = {&peers[1], &peers[2], &peers[3]};
    // The clients joined in no fixed order; the one that came first has the lowest id.
    std::sort(rest.begin(), rest.end(),
              [](TestPeer* a, TestPeer* b) { return a->peer->GetLocalId() < b->peer->GetLocalId(); });
    const NetPlayerId successor = rest[0]->peer->GetLocalId();
    peers[0].peer->Close();
    ASSERT_TRUE(PumpUntil(rest, [&] {
        for (TestPeer* p : rest)
            if (p->Ids(NetEventKind::HostMigrated).empty())
                return false;
        return true;
    }));
    for (TestPeer* p : rest) {
        // Nothing is polled between the wait and these checks, so each peer must have reported the
        // old host's leaving no later than the migration. Comparing whole lists also demands
        // exactly one event of each kind.
        EXPECT_EQ(p->Ids(NetEventKind::PlayerLeft), std::vector<NetPlayerId>{oldHost});
        EXPECT_EQ(p->Ids(NetEventKind::HostMigrated), std::vector<NetPlayerId>{successor});
        EXPECT_EQ(p->peer->GetHostId(), successor);
    }
    EXPECT_TRUE(rest[0]->peer->IsHost());
    EXPECT_FALSE(rest[1]->peer->IsHost());
    EXPECT_FALSE(rest[2]->peer->IsHost());
    // The session goes on: the new host hears a client, and a newcomer joins at its port.
    const uint8_t byte = 42;
    ASSERT_TRUE(rest[2]->peer->Send(successor, &byte, 1, true));
    TestPeer late;
    late.peer = CNetPeer::Create(Loopback());
    ASSERT_TRUE(late.peer->Connect({"127.0.0.1", rest[0]->peer->GetPort()}, kApplication, kInstance));
    TestPeer* newHost = rest[0];
    rest.push_back(&late);
    ASSERT_TRUE(PumpUntil(rest, [&] {
        // The four players less the old host make three, so the survivors reach 4 only when the
        // newcomer has joined. The newcomer reaches it by hearing of all three and itself.
        for (TestPeer* p : rest)
            if (p->Present().size() != 4)
                return false;
        return !newHost->Ids(NetEventKind::Received).empty();
    }));
    // The first three entries of rest are still sorted, so rest[2] has the highest id among the
    // survivors. A newcomer has to come above it, or the lowest id would no longer mark the oldest
    // player.
    EXPECT_GT(late.peer->GetLocalId(), rest[2]->peer->GetLocalId());
}

TEST(NetPeer, EnumerationFindsOpenSessionsOnly)
{
    TestPeer host;
    host.peer = CNetPeer::Create(Loopback());
    std::string error;
    ASSERT_TRUE(host.peer->Host(Session(4), error)) << error;
    TestPeer seeker;
    seeker.peer = CNetPeer::Create(Loopback());
    const NetAddress at{"127.0.0.1", host.peer->GetPort()};
    ASSERT_TRUE(seeker.peer->StartEnumeration(kApplication, {at}, false, 0, 0, 50));
    // Returns a pointer into seeker.events, good only until that vector grows or is cleared.
    auto found = [&] {
        for (const NetEvent& e : seeker.events)
            if (e.kind == NetEventKind::SessionFound)
                return &e.session;
        // Both returns of the lambda must have the same type, and a bare nullptr would not match
        // the pointer above.
        return static_cast<const NetSessionDesc*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil({&host, &seeker}, [&] { return found() != nullptr; }));
    const NetSessionDesc& s = *found();
    EXPECT_EQ(s.name, u"Burg am See");
    EXPECT_EQ(s.instance, kInstance);
    EXPECT_EQ(s.maxPlayers, 4);
    // The host alone already counts as one player.
    EXPECT_EQ(s.currentPlayers, 1);
    EXPECT_EQ(s.data, Session(4).data);
    EXPECT_EQ(s.host.port, host.peer->GetPort());
    seeker.peer->StopEnumeration();

    // The host's session data changes (another level): later answers carry the new bytes. An
    // answer to the first enumeration may still be on its way, so the new bytes are waited for.
    const std::vector<uint8_t> changed(40, 0x5A);
    host.peer->SetSessionData(changed);
    // Drops the answers with the old bytes, and with them the description that s refers to, so s
    // must not be used from here on.
    seeker.events.clear();
    ASSERT_TRUE(seeker.peer->StartEnumeration(kApplication, {at}, false, 0, 0, 50));
    ASSERT_TRUE(PumpUntil({&host, &seeker}, [&] {
        for (const NetEvent& e : seeker.events)
            if (e.kind == NetEventKind::SessionFound && e.session.data == changed)
                return true;
        return false;
    })) << "no answer carried the changed session data";
    seeker.peer->StopEnumeration();

    // A closed session stays silent; a bounded enumeration then ends by itself.
    host.peer->SetSessionOpen(false);
    // A fresh peer, because a late answer to the earlier enumerations could still reach the seeker
    // and pass for a find.
    TestPeer late;
    late.peer = CNetPeer::Create(Loopback());
    ASSERT_TRUE(late.peer->StartEnumeration(kApplication, {at}, false, 0, 3, 20));
    // That nothing was found means something only once the enumeration is over, so its end is
    // awaited first.
    ASSERT_TRUE(PumpUntil({&host, &late}, [&] { return !late.Ids(NetEventKind::EnumerationDone).empty(); }));
    EXPECT_TRUE(late.Ids(NetEventKind::SessionFound).empty());
}

TEST(NetPeer, TheHostRefusesWhomItDoesNotAdmit)
{
    struct Row {
        const char* name;
        NetGuid instance;
        bool open;
        int32_t maxPlayers;
    } rows[] = {
        {"another session", NetGuid{9}, true, 4},
        {"closed session", kInstance, false, 4},
        {"full session", kInstance, true, 1},
    };
    // Each row spoils one condition and gets a new host and client. In the last, a limit of one
    // player is used up by the host itself.
    for (const Row& r : rows) {
        TestPeer host;
        host.peer = CNetPeer::Create(Loopback());
        std::string error;
        ASSERT_TRUE(host.peer->Host(Session(r.maxPlayers), error)) << error;
        host.peer->SetSessionOpen(r.open);
        TestPeer client;
        client.peer = CNetPeer::Create(Loopback());
        // Connect succeeds even where the host will refuse; the refusal comes later as
        // ConnectFailed.
        ASSERT_TRUE(client.peer->Connect({"127.0.0.1", host.peer->GetPort()}, kApplication, r.instance));
        ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return !client.Ids(NetEventKind::ConnectFailed).empty(); }))
            << r.name;
        EXPECT_TRUE(client.Ids(NetEventKind::Connected).empty()) << r.name;
        // Only the host itself is left, so the refused client was never announced as a player.
        EXPECT_EQ(host.Present().size(), 1u) << r.name;
    }
}

}  // namespace
