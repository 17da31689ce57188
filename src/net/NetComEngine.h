#pragma once
// The network engine: every message block of the game passes through PostCommand. In single
// player a block goes straight to the sink's game-message handler (the main control); in a
// network game the game's commands are gathered into turns, collected by the host and run on
// every machine at the same tick, and one checksum word per turn shows whether the machines
// still agree.
//
// To the running game it is the game's network service: a player command the game posts (the
// HUD's orders among them) waits for the game's next turn, as it would in a network game, and
// goes to the sink when the game asks for that turn (Tick); a paused game asks for none.
//
// Nothing from a peer is trusted: a block is taken only when its length matches its count, a
// turn only from the peer that owns its slot, and the commands in it run as that slot's
// player, which every machine learns from the host's turn. A peer that keeps sending junk or
// floods the queue is dropped.
//
// Threads: the peer's network thread only fills the peer's own queue; everything here runs on
// the main thread (ProcessIncomingMessage from the frame, Tick from the game tick).
//
// The lobby: every machine keeps one record per netcom id (-1 the host, 0 and up the client
// slots); the host's copy is the one that counts, and it sends it to every client whenever a
// client's own record changes.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/MessageBlock.h"
#include "game/GameServices.h"
#include "gui/MenuHost.h"
#include "net/GameDescriptor.h"
#include "net/NetComSink.h"
#include "platform/NetPeer.h"

class CCommandGroup;

// One open game found on the network.
struct OpenGameRecord {
    std::u16string sessionName;
    NetGuid instance{};
    NetAddress host;
    int32_t maxPlayers = 0;
    int32_t freeSlots = 0;
    uint32_t expiry = 0;  // system tick count; the entry goes when no answer renews it by then
    GameDescriptor descriptor;
};

// The top four bits of a message id route it.
enum MessageIdClass : int32_t {
    MSGCLASS_SESSION = 0x1,
    MSGCLASS_APPLICATION = 0x2,
    MSGCLASS_TURN = 0x3,
    MSGCLASS_GAME = 0x4,
    MSGCLASS_PLAYER_COMMAND = 0x5,
};
constexpr int32_t MessageClassOf(int32_t id) { return int32_t(uint32_t(id) >> 28); }

// Turn messages.
inline constexpr int32_t NETMSG_CLIENT_SYNC = 0x30000001;
inline constexpr int32_t NETMSG_HOST_SYNC = 0x30000002;
inline constexpr int32_t NETMSG_CHECKSUM_STOP = 0x30000003;
// Inside a host's turn: the commands that follow are the given slot's (-1 the host's).
inline constexpr int32_t NETMSG_COMMAND_SENDER = 0x30000010;

// Session messages.
inline constexpr int32_t NETMSG_WELCOME = 0x10000001;
inline constexpr int32_t NETMSG_PLAYER_JOINED = 0x10000002;
inline constexpr int32_t NETMSG_START_GAME = 0x10000004;
inline constexpr int32_t NETMSG_START_LEVEL = 0x10000005;
inline constexpr int32_t NETMSG_CLIENT_READY = 0x10000006;
// The handle-list check: the host's list {list, checksum} and object {HID, checksum}; the
// client's answers {list} and {HID}.
inline constexpr int32_t NETMSG_CHECK_LIST = 0x10000007;
inline constexpr int32_t NETMSG_CHECK_HANDLE = 0x10000008;
inline constexpr int32_t NETMSG_CHECK_LIST_EQUAL = 0x10000009;
inline constexpr int32_t NETMSG_CHECK_HANDLE_EQUAL = 0x1000000A;
inline constexpr int32_t NETMSG_CHECK_LIST_DIFFERS = 0x1000000B;
inline constexpr int32_t NETMSG_CHECK_HANDLE_DIFFERS = 0x1000000C;
inline constexpr int32_t NETMSG_PLAYER_LEFT = 0x1000000d;
inline constexpr int32_t NETMSG_NO_HOST = 0x1000000e;
inline constexpr int32_t NETMSG_LOBBY_RECORD_TO_HOST = 0x1000000f;
inline constexpr int32_t NETMSG_LOBBY_RECORDS = 0x10000010;
// The main control's own session messages.
inline constexpr int32_t NETMSG_CLOSE_WAIT_DIALOG = 0x10000011;
inline constexpr int32_t NETMSG_LOBBY_CHAT = 0x10000012;
inline constexpr int32_t NETMSG_GAME_CHAT = 0x10000013;
inline constexpr int32_t NETMSG_GAME_DESCRIPTION = 0x10000014;
// The report of a game that drifted apart: the client that saw it tells the host {netcom id,
// turn}; after every machine has written its dump at one turn the host asks that client for its
// handle lists' checksums {netcom id, tick, 9 sums}, then for one list's objects {list} ->
// {netcom id, list, k, k pairs of HID and checksum}, then for one object's checksum record
// {HID} -> {netcom id, HID, its text four bytes a word}; the host names turn, object and member
// to every client {turn, HID, member, the client's value, the host's value, as texts}.
inline constexpr int32_t NETMSG_DESYNC_SEEN = 0x10000016;
inline constexpr int32_t NETMSG_DESYNC_LISTS = 0x10000017;
inline constexpr int32_t NETMSG_DESYNC_LIST_QUERY = 0x10000018;
inline constexpr int32_t NETMSG_DESYNC_HANDLES = 0x10000019;
inline constexpr int32_t NETMSG_DESYNC_HANDLE_QUERY = 0x1000001A;
inline constexpr int32_t NETMSG_DESYNC_RECORD = 0x1000001B;
inline constexpr int32_t NETMSG_DESYNC_REPORT = 0x1000001C;

// The application events the session posts to the main control (PostSessionEvent), with the
// main control's own numbers.
enum ESessionEvent : int32_t {
    SESSIONEVENT_START_GAME = 13,
    SESSIONEVENT_KI_ON_NEW_HOST = 49,
    SESSIONEVENT_SEND_LOBBY_PLAYER = 53,  // netcom id, receiver
};

// A lobby record travels as 27 words: the name (40 UTF-16 units, two a word, low half first),
// kind, netcom id, nation, team, handicap, colour, ready.
inline constexpr int32_t LOBBY_RECORD_WORDS = 27;
void WriteLobbyRecord(const LobbyPlayerRecord& record, int32_t* words);
// The choices a slot offers; a record outside them is refused.
inline constexpr int32_t LOBBY_NATIONS = 3;
// A level's slot whose nation the level names wrongly.
inline constexpr int32_t LOBBY_UNKNOWN_NATION = -1;
inline constexpr int32_t LOBBY_TEAMS = 8;
inline constexpr int32_t LOBBY_COLOURS = 9;
inline constexpr int32_t LOBBY_HANDICAPS = 6;
// False for a record no machine may hold: a netcom id outside -1 to 6, an unknown kind, a
// ready word other than 0 or 1, a nation, team, colour or handicap no slot offers.
bool ReadLobbyRecord(const int32_t* words, LobbyPlayerRecord& record);
// What the slot check did to a changed record.
enum ELobbySlotCheck : int32_t { LOBBYCHECK_KEPT, LOBBYCHECK_COLOUR, LOBBYCHECK_TEAM, LOBBYCHECK_READY };
// The colour and team check of a record a player has just changed, against the lobby as it is
// stored (the changed record's own slot included): a colour another occupied slot has, or a
// team that would put every occupied slot into one, takes the record back to its stored copy.
// With one occupied slot nothing is checked. A ready slot keeps its nation, team, colour and
// handicap until its player clears ready or the host gives it to another kind of player
// (LOBBYCHECK_READY).
ELobbySlotCheck CheckLobbySlot(const std::vector<LobbyPlayerRecord>& lobby, LobbyPlayerRecord& record);
// The team of the first other occupied slot that is a computer player's (netcom-id order);
// false when there is none.
bool TakeTeamFromOtherSlot(const std::vector<LobbyPlayerRecord>& lobby, LobbyPlayerRecord& record);
// A lobby chat line {0x10000012, n, netcom id, text two units a word, low half first, with its
// end}; the text is cut to 79 units.
MessageBlock MakeLobbyChatBlock(int32_t netcomId, const std::u16string& text);
// The sender's netcom id and the text of such a block; false when the block holds no ended text.
bool ReadLobbyChatBlock(const int32_t* block, int32_t& netcomId, std::u16string& text);
// The records of a lobby block (0x10000010 with all records or with one); false when its
// counts do not fit or a record is refused.
bool ReadLobbyBlock(const int32_t* block, std::vector<LobbyPlayerRecord>& records);

// Tick's answers.
enum NetTickResult : int32_t { NETTICK_RUN = 1, NETTICK_WAIT = 2, NETTICK_STOPPED = 4 };

// The port a host listens on unless a setting names another.
inline constexpr uint16_t NET_GAME_PORT = 2302;

// The application GUID of every session of the game.
extern const NetGuid kKorvanthApplication;

class CNetComEngine : public IGameNetwork {
public:
    // Puts the console group "NET" under group (when given) and takes it away when it goes.
    CNetComEngine(CNetComSink* sink, CCommandGroup* group);
    ~CNetComEngine() override;
    CNetComEngine(const CNetComEngine&) = delete;
    CNetComEngine& operator=(const CNetComEngine&) = delete;

    void SetSinglePlayer() { Reset(true, false); }
    void Reset(bool isHost, bool networked);
    CCommandGroup* GetCommandGroup() const { return m_pGroup; }

    // ---- sessions (NetComSession.cpp) ----
    // Where peers bind and how long a silent one is kept; before the first session.
    void SetPeerSettings(const NetPeerSettings& settings) { m_PeerSettings = settings; }
    // The host to join directly: a numeric address, the port after a colon (else the game's).
    void SetHostName(const std::string& address);
    bool InitHost(int32_t clients);
    bool ConnectDirect();
    void Shutdown();
    void CloseSession();
    void SetMaxClients(int32_t clients);
    bool AddClientPlayer(int32_t dpnid);
    bool AddHostPlayer(int32_t hostDpnid, int32_t netComId);
    void DropClient(int32_t dpnid);
    void StopAcceptingPlayers();
    bool ReportReady();
    bool SetClientReady(int32_t slot);
    bool TryStartGame();
    void OnStartMessage(const int32_t* block);
    void OnHostMigrated(int32_t dpnid);
    bool IsHost() const { return m_IsHost; }
    // True while this machine hosts a session.
    bool IsConnected() const override;
    int32_t GetNetComID() const { return m_NetComID; }
    int32_t GetConnectedClientCount() const;
    // The client slot of a connected player, -1 for none.
    int32_t GetSlotOfPlayer(int32_t dpnid) const { return SlotOfPeer(dpnid); }
    bool IsConnectedToHost() const { return m_ConnectedToHost; }
    // Every machine has loaded and the level runs; this machine plays the player of its netcom id.
    bool IsLevelStarted() const { return m_LevelStarted; }
    void SetSessionOpen(bool open);
    bool IsSessionOpen() const { return m_SessionOpen; }
    // Open games: asked for at the addresses of the list and, when the peers are bound beyond the
    // loopback address, by a broadcast on the local network.
    void SetEnumTargets(const std::vector<NetAddress>& targets) { m_EnumTargets = targets; }
    bool StartEnumOpenGames();
    void StopEnumOpenGames();
    void OnOpenGameFound(const OpenGameRecord& record);
    // Drops entries not renewed in time and lists the rest, in the order they were found; the
    // pointers stay valid until the list changes.
    void GetOpenGames(std::vector<const OpenGameRecord*>& games);
    bool SelectOpenGame(int32_t index);
    const OpenGameRecord& GetSelectedGame() const { return m_SelectedGame; }
    bool ConnectToSelectedGame();
    // 0 none; 1 the host starts once every slot is taken; any other value makes a client join
    // the first suitable game it finds.
    void SetAutoStartMode(int32_t mode) { m_AutoStartMode = mode; }
    bool IsAutoStartMode(int32_t mode) const { return m_AutoStartMode == mode; }
    // The game a host publishes, or the one a client joined; a hosted session lists it from now on.
    void SetGameDescriptor(const GameDescriptor& descriptor)
    {
        m_SelectedGame.descriptor = descriptor;
        if (m_Peer && m_IsHost && m_IsNetworked)
            m_Peer->SetSessionData(WriteGameDescriptor(descriptor));
    }
    // The name a host's session is listed under.
    void SetSessionName(const std::u16string& name) { m_SelectedGame.sessionName = name.substr(0, 39); }
    const GameDescriptor& GetGameDescriptor() const { return m_SelectedGame.descriptor; }
    uint16_t GetPort() const { return m_Peer ? m_Peer->GetPort() : 0; }

    // ---- lobby (NetComLobby.cpp) ----
    // What this machine's own record says of its player when it joins a host.
    void SetOwnPlayer(const std::u16string& name, int32_t nation)
    {
        m_OwnName = name;
        m_OwnNation = nation;
    }
    void SetLobbyPlayer(const LobbyPlayerRecord& record);
    bool GetLobbyPlayer(int32_t netcomId, LobbyPlayerRecord& record) const;
    bool HasLobbyPlayer(int32_t netcomId) const;
    const std::vector<LobbyPlayerRecord>& GetLobbyPlayers() const { return m_Lobby; }
    int32_t GetLobbyPlayerCount() const { return int32_t(m_Lobby.size()); }
    bool AreAllLobbyPlayersReady() const;
    void RemoveLobbyPlayer(int32_t netcomId);
    void PurgeRemovedLobbyPlayers();
    void ClearLobbyPlayers() { m_Lobby.clear(); }
    // Below 0: the own record to the host; else this one record to that client slot.
    bool SendLobbyPlayer(int32_t target, const LobbyPlayerRecord& record);
    void BroadcastLobbyPlayers();
    // Host: the client slot's machine no longer speaks for it (the host made it free or a
    // computer player's); a machine that joins the slot anew does.
    void EvictLobbySlot(int32_t slot);
    void CheckAutoStart();

    // ---- turns (NetComTurns.cpp) ----
    // Only the host sets the turn length (in game ticks).
    bool SetTurnLength(int32_t ticks);
    void SetReportChecksumErrors(bool report);
    bool GetReportChecksumErrors() const { return m_StopOnChecksumError; }
    bool IsNetworkGame() const override { return m_IsNetworked; }
    bool HasClientSynced(int32_t slot) const;
    bool IsStopped() const { return m_Stopped; }
    bool HasChecksumError() const { return m_ChecksumError; }
    int32_t GetChecksumErrorCount() const { return m_ChecksumErrorCount; }
    int32_t GetTickCount() const { return m_TickCount; }
    std::string GetStatusText() const;

    // ---- routing (NetComEngine.cpp) ----
    // Any thread: a block for the frame step, as if this machine had received it.
    void AppendIncoming(const int32_t* block);
    // Takes what the peer received and handles one incoming block per call.
    void ProcessIncomingMessage();
    void PostCommand(const int32_t* block);
    bool SendToClient(int32_t slot, const int32_t* block, int32_t words, bool guaranteed);
    bool SendToHost(const int32_t* block, int32_t words, bool guaranteed);

    // The game's side.
    int32_t Tick() override;
    void AddToChecksum(int32_t value) override { m_RunningChecksum += value; }
    void PostCommand(const std::vector<int32_t>& block) override;
    void SendToAll(const std::vector<int32_t>& block) override;
    // Commands that wait for the next turn; dropped when a game ends.
    size_t GetWaitingCount() const { return m_Waiting.size() + m_LocalCommands.size(); }
    void DropWaiting()
    {
        m_Waiting.clear();
        m_LocalCommands.clear();
    }

private:
    // A command with the netcom id of the machine that gave it (-1 the host).
    struct TurnCommand {
        int32_t sender = -1;
        MessageBlock block;
    };
    using CommandList = std::deque<TurnCommand>;
    struct Incoming {
        int32_t from = 0;  // the peer's player id; 0 for this machine's own
        MessageBlock block;
    };
    struct Slot {
        bool synced = true;
        int32_t countdown = 0;
        bool ready = false;
        int32_t dpnid = 0;
        bool connected = false;
        // The host gave this machine's slot to another: its records are no longer heard.
        bool evicted = false;
    };

    // routing
    void Route(const Incoming& in);
    void TakePeerEvents();
    void RouteSession(const Incoming& in);
    void OnSessionFound(const NetSessionDesc& session);
    bool MakePeer(uint16_t port);
    bool FromHost(const Incoming& in) const;
    int32_t SlotOfPeer(int32_t dpnid) const;
    void RejectFrom(int32_t from, const char* why);
    bool SendBlock(int32_t dpnid, const int32_t* block, int32_t words, bool guaranteed);
    void AddOwnRecord();
    // turns
    void HandleSyncMessage(const Incoming& in);
    void NetComClientSync(const Incoming& in);
    void NetComHostSync(const Incoming& in);
    int32_t HostTick();
    int32_t ClientTick();
    MessageBlock BuildHostSync(int32_t timeIndex, int32_t turnLength);
    static MessageBlock PackCommandList(CommandList& list, bool withSenders);
    // False (list unchanged) when the packed words do not hold what their counts say, or hold
    // anything but game commands; sender markers are taken only where allowed.
    static bool UnpackCommandList(CommandList& list, const int32_t* packed, int32_t words, int32_t sender,
                                  bool sendersAllowed);
    void ExecuteCommands();
    // The running sum and the game's state word at a turn's execution; the sum starts again.
    int32_t LatchChecksum();
    void ClearQueues();

    CNetComSink* m_pSink;
    CCommandGroup* m_pGroup;
    // The host's port is the game's unless a setting (or a test) names another.
    NetPeerSettings m_PeerSettings{"127.0.0.1", NET_GAME_PORT};
    std::unique_ptr<CNetPeer> m_Peer;
    NetAddress m_HostAddress;
    std::vector<NetAddress> m_EnumTargets;
    OpenGameRecord m_SelectedGame;
    std::deque<OpenGameRecord> m_OpenGames;
    // Games found whose level this machine lacks: told once, never listed.
    std::set<NetGuid> m_GamesWithoutLevel;
    int32_t m_AutoStartMode = 0;

    bool m_SessionOpen = false;
    bool m_ChecksumError = false;
    bool m_StopOnChecksumError = true;
    bool m_IsHost = true;
    bool m_IsNetworked = false;
    bool m_HostSynced = false;
    bool m_HostReady = false;
    bool m_Stopped = false;
    bool m_ConnectedToHost = false;
    bool m_DumpRequested = false;
    bool m_LevelStarted = false;
    int32_t m_ChecksumGrace = 0;
    int32_t m_TickCount = 0;
    int32_t m_TurnLength = 2;
    int32_t m_NextTurnLength = 2;
    int32_t m_NextBoundary = 0;
    int32_t m_LatchedChecksum = 0;
    int32_t m_RunningChecksum = 0;
    int32_t m_HostDpnid = 0;
    int32_t m_ResendInterval = 10;
    int32_t m_ResendCountdown = 10;
    int32_t m_ExecutionPoint = 0;
    int32_t m_NetComID = -1;
    // Whose commands this machine gives: its slot, kept when it takes over as host, so that its
    // player stays the same on every machine.
    int32_t m_SenderId = -1;
    int32_t m_ChecksumErrorCount = 0;
    // The next tick from which a latched checksum goes into the log.
    static constexpr int32_t kChecksumLogTicks = 500;
    int32_t m_NextChecksumLog = 0;
    MessageBlock m_LastSyncMsg;
    std::vector<Slot> m_Slots;
    std::vector<LobbyPlayerRecord> m_Lobby;
    std::u16string m_OwnName;
    int32_t m_OwnNation = 0;

    std::mutex m_QueueLock;
    std::deque<Incoming> m_IncomingQueue;
    CommandList m_LocalCommands;
    CommandList m_ExecuteList;
    // Single player: the game's commands until its next tick.
    std::deque<MessageBlock> m_Waiting;
    // Per peer: blocks refused so far; past a limit the peer is dropped.
    std::map<int32_t, int32_t> m_Rejected;
};
