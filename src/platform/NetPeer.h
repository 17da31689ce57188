#pragma once
// The peer session contract: the stand-in for DirectPlay 8's peer interface.
//
// One machine hosts a session; others find it (by an explicit list of addresses, or by a
// broadcast on the local network) and join it. Every peer of a session is linked to every
// other, so that the session survives its host: when the host leaves or vanishes, the oldest
// remaining player becomes the host on every peer alike, and the session goes on.
//
// Conventions every implementation guarantees:
// - Player ids are given by the host, never 0 and never reused within a session, and name the
//   same player on every peer. The host is the first player; a joining peer learns every
//   existing player (itself included) in id order before anything else of the session.
// - Guaranteed sends arrive once and in the order sent per pair of players; unguaranteed
//   sends may be lost, but never arrive damaged or twice.
// - A player who leaves, or whose link stays silent for longer than the drop timeout, is
//   reported as left once on every peer; nothing from it is delivered afterwards.
// - Session data (the application's descriptor of the game) travels as bytes; the
//   application reads and writes it field by field.
// - Addresses are numeric IPv4 texts. Nothing listens beyond the bind address of the
//   settings, which is the loopback address unless a setting names another.
//
// Threads: the peer runs its own network thread. Every method is for one thread at a time (the
// main thread); events are collected under a lock and taken with Poll, so the game decides
// when a message is handled.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using NetPlayerId = uint32_t;
using NetGuid = std::array<uint8_t, 16>;

struct NetAddress {
    std::string host;  // numeric IPv4
    uint16_t port = 0;
};

// A session as its host describes it; what an enumeration finds.
struct NetSessionDesc {
    NetGuid application{};  // sessions of other applications are neither seen nor joined
    NetGuid instance{};     // chosen by Host; names one session among those of a host
    std::u16string name;    // at most NET_SESSION_NAME_MAX characters travel
    int32_t maxPlayers = 0;
    int32_t currentPlayers = 0;
    std::vector<uint8_t> data;  // at most NET_SESSION_DATA_MAX bytes
    NetAddress host;            // where an enumeration answer came from
};

constexpr size_t NET_SESSION_NAME_MAX = 39;
constexpr size_t NET_SESSION_DATA_MAX = 412;

enum class NetEventKind {
    PlayerJoined,     // player: also the own player and, on joining, every existing one
    PlayerLeft,       // player
    Received,         // player: the sender; data
    HostMigrated,     // player: the new host, which may be this peer
    SessionFound,     // session: an answer of an enumeration
    EnumerationDone,  // a bounded enumeration sent all its tries
    Connected,        // player: the own id; the join is complete
    ConnectFailed,    // the host refused or did not answer
};

struct NetEvent {
    NetEventKind kind = NetEventKind::Received;
    NetPlayerId player = 0;
    std::vector<uint8_t> data;
    NetSessionDesc session;
};

struct NetPeerSettings {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port (GetPort tells which); the host's is the game's port
    int32_t dropTimeoutMs = 5000;
    // For tests of the protocol above: the share (0 to 1) of arriving datagrams thrown away,
    // chosen by a generator seeded here, so that a lossy link can be played on loopback.
    double dropShare = 0.0;
    uint32_t dropSeed = 1;
};

class CNetPeer {
public:
    static std::unique_ptr<CNetPeer> Create(const NetPeerSettings& settings);
    virtual ~CNetPeer() = default;

    // Binds the port and opens a session with this peer as its first player. False, with the
    // reason in error, when the port cannot be bound or a session is open already.
    virtual bool Host(const NetSessionDesc& desc, std::string& error) = 0;
    // Whether the host admits new players and answers enumerations.
    virtual void SetSessionOpen(bool open) = 0;
    // The host's session data from now on, in every enumeration answer and welcome.
    virtual void SetSessionData(const std::vector<uint8_t>& data) = 0;
    // Asks every target (and, with broadcast, the local network on port broadcastPort) for
    // sessions of the application: tries times, intervalMs apart, or until Stop when tries is 0.
    virtual bool StartEnumeration(const NetGuid& application, const std::vector<NetAddress>& targets,
                                  bool broadcast, uint16_t broadcastPort, int32_t tries,
                                  int32_t intervalMs) = 0;
    virtual void StopEnumeration() = 0;
    // Joins the session instance of the host at address; the answer comes as Connected or
    // ConnectFailed.
    virtual bool Connect(const NetAddress& address, const NetGuid& application, const NetGuid& instance) = 0;
    // False for an empty message, an unknown player or the own id.
    virtual bool Send(NetPlayerId to, const void* data, size_t bytes, bool guaranteed) = 0;
    // Host only: ends the link of a player, who is then reported as left everywhere.
    virtual void Disconnect(NetPlayerId player) = 0;
    // The next event, false when none is waiting.
    virtual bool Poll(NetEvent& event) = 0;
    // Leaves the session (the others see this peer leave) and frees the port.
    virtual void Close() = 0;

    virtual NetPlayerId GetLocalId() const = 0;
    virtual NetPlayerId GetHostId() const = 0;
    virtual bool IsHost() const = 0;
    virtual uint16_t GetPort() const = 0;
    virtual std::vector<NetPlayerId> GetPlayers() const = 0;
    // Test transport: changes the share of arriving datagrams thrown away (1 makes this peer
    // vanish to the others without leaving).
    virtual void SetDropShare(double share) = 0;
};
