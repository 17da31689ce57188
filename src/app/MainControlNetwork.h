#pragma once
// CMainControlNetwork: the main control's network sessions: hosting and joining, the lobby and
// its chat, the open games' search, a saved network game, and the checks and the report of a
// game that drifted apart (MainControlNetwork.cpp, MainControlLobby.cpp, MainControlCheck.cpp,
// MainControlDesync.cpp). A part of CMainControl; the network engine, the session's lobby
// records and the running game stay the control's.
//
// Threads: main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/MessageBlock.h"
#include "gui/MenuHost.h"
#include "net/GameDescriptor.h"

class CGameEngine;
class CHandleManager;
class CMainControl;
class CNetComEngine;
class CSettings;

class CMainControlNetwork {
public:
    explicit CMainControlNetwork(CMainControl& main) : m_Main(main) {}
    CMainControlNetwork(const CMainControlNetwork&) = delete;
    CMainControlNetwork& operator=(const CMainControlNetwork&) = delete;

    // The start-up's host or client start by the settings the command line wrote; false when
    // neither was asked for.
    bool StartNetworkFromSettings(const CSettings& settings);
    bool IsNetworkSession() const;
    // Session events of the network engine ({0x10000000 + n, ...}).
    void HandleSessionMessage(const int32_t* block);
    // Starts the level of the session's descriptor with the session's lobby; every machine
    // loads the same game and waits for the others before it begins.
    bool StartNetworkLevel();
    // Once every machine has loaded, the game begins here for this machine's player.
    void BeginNetworkPlayWhenStarted();
    // The host's descriptor {0x10000014, 103 words} to one client slot, -1 to every client.
    void SendGameDescription(int32_t slot);
    // The session's descriptor of the level file and the settings' rules; false when the level
    // cannot be read.
    bool FillGameDescriptor(const std::string& levelFile);

    // ---- the open games and the lobby (the menu pages') ----
    bool StartOpenGameSearch();
    void StopOpenGameSearch();
    void GetOpenGameNames(std::vector<std::u16string>& names);
    bool SelectOpenGame(int index);
    bool IsSessionHost() const;
    bool BroadcastGameDescriptor();
    int GetNetComID() const;
    bool UpdateLobbyPlayer(const LobbyPlayerRecord& record);
    const char16_t* GetLobbyChatText() const { return m_LobbyChatText.c_str(); }
    void SendLobbyChat();
    // A lobby chat line of the machine with this netcom id; none without its lobby record.
    void AddLobbyChatLine(int32_t netcomId, const std::u16string& text);
    void ClearLobbyChat();

    // ---- a game that drifts apart ----
    // The handle-list check with one client; false without a hosted game.
    bool CheckProcedure(int32_t client);
    int32_t GetStateChecksum();
    bool IsLevelAvailable(const GameDescriptor& descriptor);
    void OnChecksumError(int32_t turn);
    void OnDesyncDumpWritten();

    // The messages of network sessions; false for a message that is none of theirs.
    bool HandleMessage(const int32_t* block);

private:
    // The host's game of the command line: the descriptor of the level "LevelFile" and one
    // lobby record per slot, the host's own taken; false when the level cannot be read.
    bool PrepareNetworkGame(int32_t clients);
    void OnSendLobbyPlayer(const int32_t* block);
    void OnJoinGame(const int32_t* block);
    void OnHostGame(const int32_t* block);
    // A saved network game: the host loads it and waits for the players who were in it; a
    // client loads its own copy of the same save once it has joined.
    void OnHostMultiplayerSavegame(const int32_t* block);
    void OnStartClients(const int32_t* block);
    bool LoadMultiplayerSavegameAndJoin();
    bool LoadNetworkSavegame(const std::string& path);
    void AssignLoadedNetSlots();
    void OnCloseWaitDialog();
    void OnGameChatLine(const int32_t* block);
    void OnGameDescription(const int32_t* block);
    void RefreshLobbyPage();
    void OnClientLobbyRecord(const int32_t* block);
    void OnLobbyChat(const int32_t* block);
    void ComposeLobbyChat();
    int32_t GetLobbyPlayerCountOfSession() const;
    void CheckNextList(int32_t previous);
    void CheckHandleFrom(int32_t list, int32_t slot);
    void HandleCheckMessage(const int32_t* block);
    void ApplyTestDesync(CHandleManager& handles);
    void HandleDesyncMessage(const int32_t* block);
    std::vector<int32_t> DesyncListSums() const;
    std::vector<std::pair<int32_t, int32_t>> DesyncListHandles(int32_t list) const;
    void SendDesyncReport(int32_t hid, const std::string& member, const std::string& client, const std::string& host);
    void ReportDesync(int32_t turn, int32_t hid, const std::string& member, const std::string& client,
                      const std::string& host);

    // The control's network engine and running game; either may be null.
    CNetComEngine* NetCom() const;
    CGameEngine* Game() const;

    CMainControl& m_Main;
    // The lobby chat's last lines, oldest first, and the text the chat label shows.
    struct LobbyChatLine {
        std::u16string text;
        std::u16string name;
    };
    static constexpr size_t kLobbyChatLines = 5;
    std::array<LobbyChatLine, kLobbyChatLines> m_LobbyChat;
    std::u16string m_LobbyChatText;
    // The client the host checks the handle lists with (-1 none).
    int32_t m_CheckClient = -1;
    // The drift report: the turn it began (-1 none), the client that saw it (host), whether this
    // machine has written its dump, and the client's lists when they came before it.
    int32_t m_DesyncTurn = -1;
    int32_t m_DesyncClient = -1;
    bool m_bDesyncDumped = false;
    bool m_bTestDesyncDone = false;
    MessageBlock m_DesyncClientLists;
    // The host's lobby has once held this machine's own record (a client's own flag).
    bool m_bOwnLobbyRecordSeen = false;
};
