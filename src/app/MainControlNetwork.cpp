// CMainControl: network sessions. The start-up's host and client, the session messages the
// network engine hands on, and the start of a network level, which begins on every machine
// only once all have loaded it.
#include <algorithm>

#include "app/MainControl.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "gui/ControlQuery.h"
#include "gui/MenuManager.h"
#include "net/NetComEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

namespace {
constexpr int32_t kTurnLengthTicks = 4;
constexpr int32_t kAutoStartWhenAllJoined = 1;
constexpr int32_t kAutoJoinFirstGame = 2;
constexpr int32_t kMaxClients = 7;
// The descriptor travels as 103 words, four bytes a word, low byte first.
constexpr int32_t kGameDescriptionWords = int32_t(GAME_DESCRIPTOR_SIZE / 4);

bool IsLoopbackAddress(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "localhost";
}

// The rest of the level description after its path: six values, four bytes each.
std::array<uint8_t, 24> DescriptorRest(const LevelInfo& level)
{
    const int32_t values[] = {level.SpielerCount,  level.MapSize,         level.TerrainID,
                              level.RandomTerrain, level.RandomLandscape, level.RandomDaytime};
    std::array<uint8_t, 24> bytes{};
    for (size_t i = 0; i < 6; ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = uint8_t(uint32_t(values[i]) >> (8 * b));
    return bytes;
}

NetPeerSettings PeerSettingsOf(const CSettings& settings)
{
    NetPeerSettings peer;
    peer.bindAddress = settings.NetBindAddress.empty() ? "127.0.0.1" : settings.NetBindAddress;
    peer.port = settings.NetPort > 0 && settings.NetPort < 65536 ? uint16_t(settings.NetPort) : NET_GAME_PORT;
    return peer;
}

constexpr const char* kNetworkSavegameFolder = "savegame/multiplayer";
constexpr int32_t kLevelNameUnits = 39;

// A saved network game a host names: a bare file in the network savegame folder, nothing else.
bool IsNetworkSavegamePath(const std::string& path)
{
    const std::string folder = std::string(kNetworkSavegameFolder) + "/";
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           IsBareFileName(path.substr(folder.size()));
}

void LogLobby(const std::vector<LobbyPlayerRecord>& lobby)
{
    for (const LobbyPlayerRecord& r : lobby)
        Logger().Info("Spieler %d: Art %d, Team %d, Farbe %d\n", r.netcomId, r.kind, r.team, r.colour);
}
}  // namespace

void DescribeSavegameLevel(const std::string& path, LevelInfo& level)
{
    level = LevelInfo{};
    level.SetPath(path);
    level.LevelType = LEVELTYPE_SAVEGAME;
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (size_t i = 0; i < name.size() && i + 1 < static_cast<size_t>(LEVELINFO_NAME_LENGTH); ++i)
        level.LevelName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
}

bool CMainControlNetwork::IsNetworkSession() const { return NetCom() && NetCom()->IsNetworkGame(); }

bool CMainControlNetwork::StartNetworkFromSettings(const CSettings& settings)
{
    if (settings.NetIsHost != 1 && settings.NetIsHost != 2)
        return false;
    NetPeerSettings peer = PeerSettingsOf(settings);
    const uint16_t port = peer.port;
    // A network game's saves go where the set-up's saved network games are listed.
    m_Main.m_Savegames.SetSavegameFolder(2);
    NetCom()->SetOwnPlayer(std::u16string(settings.NetName.data()), settings.Nation);
    if (settings.NetIsHost == 2) {
        const int32_t clients = std::clamp(settings.NetClients, 0, kMaxClients);
        NetCom()->SetPeerSettings(peer);
        if (!PrepareNetworkGame(clients)) {
            Logger().Warning("Level %s kann nicht gehostet werden, starte als Einzelspieler\n", settings.LevelFile.c_str());
            return false;
        }
        const int32_t slots = std::max(0, GetLobbyPlayerCountOfSession() - 1);
        if (!NetCom()->InitHost(slots)) {
            Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden, starte als Einzelspieler\n");
            NetCom()->Shutdown();
            return false;
        }
        NetCom()->SetTurnLength(kTurnLengthTicks);
        // No lobby page to press start on: the host starts once every slot is taken.
        NetCom()->SetAutoStartMode(kAutoStartWhenAllJoined);
        Logger().Info("Host wartet an %s:%u auf %d Mitspieler\n", peer.bindAddress.c_str(), unsigned(port), slots);
        return true;
    }
    std::string host = settings.NetHostAddress.empty() ? std::string("127.0.0.1") : settings.NetHostAddress;
    if (host.find(':') == std::string::npos)
        host += ":" + std::to_string(port);
    // A host on another machine is reached only from an address beyond the loopback.
    if (!IsLoopbackAddress(host) && settings.NetBindAddress.empty())
        peer.bindAddress = "0.0.0.0";
    peer.port = 0;
    NetCom()->SetPeerSettings(peer);
    NetCom()->SetHostName(host);
    NetCom()->SetAutoStartMode(kAutoJoinFirstGame);
    if (!NetCom()->ConnectDirect()) {
        Logger().Warning("Host %s nicht erreichbar, starte als Einzelspieler\n", host.c_str());
        return false;
    }
    Logger().Info("Client sucht das Spiel von %s\n", host.c_str());
    return true;
}

int32_t CMainControlNetwork::GetLobbyPlayerCountOfSession() const
{
    return NetCom() ? NetCom()->GetLobbyPlayerCount() : 0;
}

bool CMainControlNetwork::FillGameDescriptor(const std::string& levelFile)
{
    const CSettings& s = *g_pSettings;
    m_Main.m_curLevelfile = levelFile;
    m_Main.m_CurLevel = LevelInfo{};
    m_Main.m_CurLevel.LevelType = -1;
    DescribeLevelFile(m_Main.m_curLevelfile, m_Main.m_CurLevel);
    // A game the host cannot describe is one no client could check.
    if (!m_Main.FillLevelInfos(m_Main.m_curLevelfile, m_Main.m_CurLevel, false)) {
        Logger().Warning("Level %s: keine Levelinfos\n", m_Main.m_curLevelfile.c_str());
        return false;
    }
    GameDescriptor d;
    d.levelName = std::u16string(m_Main.m_CurLevel.LevelName);
    d.levelFile = m_Main.m_CurLevel.GetPath();
    d.levelSourceKind = m_Main.m_CurLevel.LevelType;
    d.levelCheck = m_Main.m_CurLevel.LevelCheckSum;
    d.settingsRest = DescriptorRest(m_Main.m_CurLevel);
    d.unitLimit = s.UnitLimit;
    d.mapExplored = s.MapExplored;
    d.gameType = s.GameType;
    d.lockTeams = s.LockTeams;
    d.saveReplay = s.SaveReplay;
    d.resources = s.Resourcen;
    d.timeLimit = s.TimeLimit;
    d.gameSpeed = s.GameSpeed;
    d.checkSumEnabled = s.CheckSumEnabled;
    NetCom()->SetGameDescriptor(d);
    const std::u16string session(s.NetSession.data());
    NetCom()->SetSessionName(session.empty() ? std::u16string(s.NetName.data()) : session);
    return true;
}

bool CMainControlNetwork::PrepareNetworkGame(int32_t clients)
{
    const CSettings& s = *g_pSettings;
    if (!FillGameDescriptor(LevelFileOfName(s.LevelFile)))
        return false;
    // A level offers no more slots than its players.
    if (m_Main.m_CurLevel.SpielerCount > 0 && clients + 1 > m_Main.m_CurLevel.SpielerCount) {
        Logger().Warning("Level %s hat nur %d Spieler\n", m_Main.m_curLevelfile.c_str(), m_Main.m_CurLevel.SpielerCount);
        clients = m_Main.m_CurLevel.SpielerCount - 1;
    }
    NetCom()->ClearLobbyPlayers();
    for (int32_t id = -1; id < clients; ++id) {
        LobbyPlayerRecord r;
        r.netcomId = id;
        r.kind = LOBBY_FREE;
        r.team = id + 1;
        r.colour = id + 1;
        NetCom()->SetLobbyPlayer(r);
    }
    LobbyPlayerRecord host;
    NetCom()->GetLobbyPlayer(-1, host);
    host.kind = LOBBY_HUMAN;
    host.name = std::u16string(s.NetName.data());
    host.handicap = s.Handicap;
    host.nation = s.Nation;
    NetCom()->SetLobbyPlayer(host);
    return true;
}

void CMainControlNetwork::HandleSessionMessage(const int32_t* block)
{
    // The network engine has checked each block's sender and counts before it comes here.
    const int32_t n = block[1];
    switch (block[0]) {
    case NETMSG_NO_HOST:
        // Nobody answered: the network engine is back to single player, the player at the start.
        if (!Game())
            m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        break;
    case NETMSG_START_GAME:
        // No wait for the pages to close: a lobby page still opening when the host starts is
        // never closed, and the wait would hold the start for good. The game's start takes
        // down every page anyway.
        m_Main.m_Menus.ShowLanDialogs(false);
        m_Main.QueueMessage(MakeMessage(MCMSG_START_GAME));
        break;
    case NETMSG_LOBBY_RECORD_TO_HOST:
        OnClientLobbyRecord(block);
        break;
    case NETMSG_LOBBY_CHAT:
        OnLobbyChat(block);
        break;
    case NETMSG_CHECK_LIST:
    case NETMSG_CHECK_HANDLE:
    case NETMSG_CHECK_LIST_EQUAL:
    case NETMSG_CHECK_HANDLE_EQUAL:
    case NETMSG_CHECK_LIST_DIFFERS:
    case NETMSG_CHECK_HANDLE_DIFFERS:
        HandleCheckMessage(block);
        break;
    case NETMSG_DESYNC_SEEN:
    case NETMSG_DESYNC_LISTS:
    case NETMSG_DESYNC_LIST_QUERY:
    case NETMSG_DESYNC_HANDLES:
    case NETMSG_DESYNC_HANDLE_QUERY:
    case NETMSG_DESYNC_RECORD:
    case NETMSG_DESYNC_REPORT:
        HandleDesyncMessage(block);
        break;
    case NETMSG_LOBBY_RECORDS: {
        std::vector<LobbyPlayerRecord> records;
        if (!ReadLobbyBlock(block, records))
            break;
        const std::u16string own = g_pSettings ? std::u16string(g_pSettings->NetName.data()) : u"";
        for (const LobbyPlayerRecord& r : records)
            if (r.netcomId == NetCom()->GetNetComID() && r.name == own)
                m_bOwnLobbyRecordSeen = true;
        for (const LobbyPlayerRecord& r : records) {
            // Until the host has once sent this machine's own record back, its copy here is newer.
            if (r.netcomId == NetCom()->GetNetComID() && !m_bOwnLobbyRecordSeen) {
                Logger().Info("Ignore own playerdata, habe noch keine eigene bekommen\n");
                break;
            }
            NetCom()->SetLobbyPlayer(r);
        }
        RefreshLobbyPage();
        break;
    }
    case NETMSG_GAME_DESCRIPTION:
        OnGameDescription(block);
        break;
    case NETMSG_PAUSE:
        if (n < 1)
            break;
        if (NetCom()->IsConnected())
            NetCom()->SendToClient(-1, block, 3, true);
        if (Game() && Game()->IsPaused() != (block[2] != 0))
            Game()->TogglePause();
        break;
    case NETMSG_PLAYER_JOINED:
        // The new client learns which game the session plays now, the host may have changed it
        // since the session was listed.
        if (NetCom()->IsConnected() && n >= 1 && NetCom()->GetSlotOfPlayer(block[2]) >= 0)
            SendGameDescription(NetCom()->GetSlotOfPlayer(block[2]));
        break;
    case NETMSG_CLOSE_WAIT_DIALOG:
        OnCloseWaitDialog();
        break;
    case NETMSG_GAME_CHAT:
        OnGameChatLine(block);
        break;
    default:
        break;
    }
}

void CMainControlNetwork::SendGameDescription(int32_t slot)
{
    std::vector<uint8_t> bytes = WriteGameDescriptor(NetCom()->GetGameDescriptor());
    bytes.resize(GAME_DESCRIPTOR_SIZE);
    MessageBlock block{NETMSG_GAME_DESCRIPTION, kGameDescriptionWords};
    for (int32_t w = 0; w < kGameDescriptionWords; ++w) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4; ++b)
            word |= uint32_t(bytes[size_t(4 * w) + b]) << (8 * b);
        block.push_back(int32_t(word));
    }
    NetCom()->SendToClient(slot, block.data(), int32_t(block.size()), true);
}

bool CMainControlNetwork::BroadcastGameDescriptor()
{
    if (!NetCom() || !NetCom()->IsConnected() || !FillGameDescriptor(m_Main.m_ChosenLevelFile))
        return false;
    SendGameDescription(-1);
    Logger().Info("Spiel ge\xE4ndert: %s\n", m_Main.m_ChosenLevelFile.c_str());
    return true;
}

void CMainControlNetwork::OnGameDescription(const int32_t* block)
{
    // The host's descriptor of the game the session plays now (the network engine has checked it
    // comes from the host).
    if (block[1] != kGameDescriptionWords || NetCom()->IsConnected())
        return;
    std::vector<uint8_t> bytes(GAME_DESCRIPTOR_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(uint32_t(block[2 + i / 4]) >> (8 * (i % 4)));
    GameDescriptor d;
    if (!ReadGameDescriptor(bytes.data(), bytes.size(), d))
        return;
    NetCom()->SetGameDescriptor(d);
    // The game description here follows: the level's name, path, kind and players.
    m_Main.m_CurLevel = LevelInfo{};
    m_Main.m_CurLevel.SetPath(d.levelFile);
    m_Main.m_CurLevel.LevelType = d.levelSourceKind;
    m_Main.m_CurLevel.LevelCheckSum = d.levelCheck;
    for (size_t i = 0; i < d.levelName.size() && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_Main.m_CurLevel.LevelName[i] = d.levelName[i];
    int32_t rest[6] = {};
    for (size_t i = 0; i < 6; ++i)
        for (size_t b = 0; b < 4; ++b)
            rest[i] |= int32_t(uint32_t(d.settingsRest[4 * i + b]) << (8 * b));
    m_Main.m_CurLevel.SpielerCount = rest[0];
    m_Main.m_CurLevel.MapSize = rest[1];
    m_Main.m_CurLevel.TerrainID = rest[2];
    m_Main.m_CurLevel.RandomTerrain = rest[3];
    m_Main.m_CurLevel.RandomLandscape = rest[4];
    m_Main.m_CurLevel.RandomDaytime = rest[5];
    Logger().Info("Spiel des Hosts: %s\n", d.levelFile.c_str());
    // A host's saved game: this machine plays on from its own copy of the same save.
    if (d.levelSourceKind == LEVELTYPE_SAVEGAME && !m_Main.m_bLoadedNetworkGame)
        LoadMultiplayerSavegameAndJoin();
}

void CMainControlNetwork::OnGameChatLine(const int32_t* block)
{
    // {player, length, one UTF-16 unit a word}; the network engine has checked the player is
    // the sender's.
    const int32_t n = block[1];
    if (!Game() || n < 2 || block[3] < 0 || block[3] > n - 2)
        return;
    std::u16string text;
    for (int32_t i = 0; i < block[3]; ++i)
        text.push_back(char16_t(block[4 + i] & 0xFFFF));
    Game()->GetHandleManager()->GetEconomy().Feedback().AddChatMessage(block[2], text);
    if (NetCom()->IsConnected())
        NetCom()->SendToClient(-1, block, n + 2, true);
}

void CMainControlNetwork::OnCloseWaitDialog()
{
    if (!Game())
        return;
    Game()->CloseNetworkWaitDialog();
    if (!m_Main.m_bLoadedNetworkGame || m_Main.m_bWaitingForNetworkStart || !IsNetworkSession())
        return;
    // Every machine goes on from the loaded turn once all have said so; the host lets no one
    // join any more.
    if (NetCom()->IsHost())
        NetCom()->SetSessionOpen(false);
    m_Main.m_bWaitingForNetworkStart = true;
    Logger().Info("Spielstand geladen, warte auf die anderen Spieler\n");
    NetCom()->ReportReady();
}

void CMainControlNetwork::OnStartClients(const int32_t*)
{
    if (!NetCom() || !NetCom()->IsConnected())
        return;
    const MessageBlock start = MakeMessage(NETMSG_CLOSE_WAIT_DIALOG);
    NetCom()->SendToClient(-1, start.data(), int32_t(start.size()), true);
    HandleSessionMessage(start.data());
}

void CMainControlNetwork::AssignLoadedNetSlots()
{
    // Every machine numbers the loaded game's players alike: the humans in order from the
    // host's -1 on, the others after them, so that no netcom id names two players.
    int32_t next = -1;
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            CPlayer* player = Game()->GetPlayer(i);
            if (player && (player->GetType() == PLAYER_TYPE_HUMAN) == (pass == 0))
                player->SetNetSlot(next++);
        }
}

bool CMainControlNetwork::LoadNetworkSavegame(const std::string& path)
{
    if (!IsNetworkSavegamePath(path))
        return false;
    m_Main.m_bLoadingNetworkSavegame = true;
    const bool loaded = m_Main.LoadGame(path);
    m_Main.m_bLoadingNetworkSavegame = false;
    if (!loaded)
        return false;
    AssignLoadedNetSlots();
    m_Main.m_bLoadedNetworkGame = true;
    m_Main.m_bWaitingForNetworkStart = false;
    m_DesyncTurn = -1;
    m_DesyncClient = -1;
    m_bDesyncDumped = false;
    m_DesyncClientLists.clear();
    return true;
}

void CMainControlNetwork::OnHostMultiplayerSavegame(const int32_t*)
{
    if (!NetCom() || !g_pSettings)
        return;
    m_Main.m_Savegames.SetSavegameFolder(2);
    const std::string name = WideToMultiByteNew(m_Main.m_Savegames.GetSavegameName());
    const std::string path = m_Main.m_Savegames.GetSavegameFolder() + "/" + name;
    const LevelInfo keptLevel = m_Main.m_CurLevel;
    const std::string keptFile = m_Main.m_curLevelfile;
    if (!IsBareFileName(name) || name.empty() || !LoadNetworkSavegame(path)) {
        Logger().Warning("Netzwerkspielstand \"%s\" kann nicht geladen werden\n", path.c_str());
        m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    const int32_t humans = Game()->GetHumanPlayerCount();
    // The loaded game's rules and level, then the save in place of the level.
    if (!FillGameDescriptor(m_Main.m_curLevelfile)) {
        Logger().Warning("Netzwerkspielstand \"%s\": Level fehlt\n", path.c_str());
    }
    GameDescriptor d = NetCom()->GetGameDescriptor();
    LevelInfo saved;
    DescribeSavegameLevel(path, saved);
    saved.SpielerCount = humans;
    d.levelName = std::u16string(saved.LevelName).substr(0, kLevelNameUnits);
    d.levelFile = path;
    d.levelSourceKind = LEVELTYPE_SAVEGAME;
    d.levelCheck = 0;
    d.settingsRest = DescriptorRest(saved);
    d.gameType = Game()->GetGameType();
    NetCom()->SetGameDescriptor(d);
    m_Main.m_CurLevel = keptLevel;
    m_Main.m_curLevelfile = keptFile;
    NetCom()->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    NetCom()->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!NetCom()->InitHost(std::clamp(humans - 1, 0, kMaxClients))) {
        Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden\n");
        NetCom()->Shutdown();
        return;
    }
    // One slot per human of the saved game, ready as it was; the first is the host's own.
    NetCom()->ClearLobbyPlayers();
    int32_t id = -1;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        const CPlayer* player = Game()->GetPlayer(i);
        if (!player || player->GetType() != PLAYER_TYPE_HUMAN)
            continue;
        LobbyPlayerRecord r;
        r.netcomId = id++;
        r.kind = LOBBY_FREE;
        r.ready = 1;
        r.nation = std::clamp(player->GetNationID(), 0, LOBBY_NATIONS - 1);
        r.team = std::clamp(player->GetTeam(), 0, LOBBY_TEAMS - 1);
        r.handicap = std::clamp(player->GetHandicap(), 0, LOBBY_HANDICAPS - 1);
        r.colour = std::clamp(player->GetColor(), 0, LOBBY_COLOURS - 1);
        NetCom()->SetLobbyPlayer(r);
    }
    LobbyPlayerRecord own;
    if (NetCom()->GetLobbyPlayer(-1, own)) {
        own.name = std::u16string(g_pSettings->NetName.data());
        own.kind = LOBBY_HUMAN;
        NetCom()->SetLobbyPlayer(own);
    }
    NetCom()->SetTurnLength(kTurnLengthTicks);
    Logger().Info("Host wartet mit dem Spielstand %s an Port %u auf %d Mitspieler\n", path.c_str(),
                  unsigned(NetCom()->GetPort()), humans - 1);
    Game()->OpenNetworkWaitDialog();
}

bool CMainControlNetwork::LoadMultiplayerSavegameAndJoin()
{
    const std::string path = NetCom()->GetGameDescriptor().levelFile;
    m_Main.m_Menus.ShowLanDialogs(false);
    if (!LoadNetworkSavegame(path)) {
        Logger().Warning("Netzwerkspielstand \"%s\" kann nicht geladen werden\n", path.c_str());
        NetCom()->Shutdown();
        m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return false;
    }
    Logger().Info("Spielstand %s geladen, warte auf den Start des Hosts\n", path.c_str());
    Game()->OpenNetworkWaitDialog();
    return true;
}

bool CMainControlNetwork::IsLevelAvailable(const GameDescriptor& d)
{
    switch (d.levelSourceKind) {
    case 0: {
        // The path came from a host: a level below the game's folder, and the very level.
        LevelInfo here;
        DescribeLevelFile(d.levelFile, here);
        return IsRecordedLevelPathInside(d.levelFile) && m_Main.FillLevelInfos(d.levelFile, here, false) &&
               here.LevelCheckSum == d.levelCheck;
    }
    case 1:
    case -1:
        return true;
    case LEVELTYPE_SAVEGAME: {
        // This machine's own copy of the save the host named, in the network savegame folder.
        std::error_code error;
        return IsNetworkSavegamePath(d.levelFile) && std::filesystem::is_regular_file(FsPathFromGame(d.levelFile), error);
    }
    default:
        return false;
    }
}

bool CMainControlNetwork::StartNetworkLevel()
{
    const GameDescriptor& d = NetCom()->GetGameDescriptor();
    const std::string level = d.levelFile;
    // The level's path came from the host: a level below the game's folder, and the very level
    // the host plays, or the machines would play different games.
    LevelInfo here;
    DescribeLevelFile(level, here);
    if (!IsRecordedLevelPathInside(level) || !m_Main.FillLevelInfos(level, here, false) ||
        here.LevelCheckSum != d.levelCheck) {
        Logger().Warning("Level nicht vorhanden %s\n", level.c_str());
        NetCom()->Shutdown();
        m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return false;
    }
    NetCom()->PurgeRemovedLobbyPlayers();
    m_Main.m_LobbyRecords = NetCom()->GetLobbyPlayers();
    m_DesyncTurn = -1;
    m_DesyncClient = -1;
    m_bDesyncDumped = false;
    m_DesyncClientLists.clear();
    LogLobby(m_Main.m_LobbyRecords);
    m_Main.m_SessionGameType = std::max(0, d.gameType);
    const int32_t speed = d.gameSpeed > 0 ? d.gameSpeed : CMainControl::kNormalGameSpeed;
    if (!m_Main.StartLevel(level, m_Main.m_SessionGameType, true, speed)) {
        Logger().Warning("Level %s kann nicht gestartet werden\n", level.c_str());
        return false;
    }
    return true;
}

void CMainControlNetwork::BeginNetworkPlayWhenStarted()
{
    if (!m_Main.m_bWaitingForNetworkStart || !Game() || !NetCom() || !NetCom()->IsLevelStarted())
        return;
    m_Main.m_bWaitingForNetworkStart = false;
    // Which commands the game takes from whom: every machine decides it from the same lobby.
    CCommandSettings& rules = Game()->GetHandleManager()->GetEconomy().Settings();
    rules.m_IsNetworkGame = true;
    rules.m_HostPlayer = std::max(0, Game()->GetPlayerIndexByNetId(-1));
    Logger().Info("Alle Spieler haben geladen, das Spiel beginnt f\xFCr NetComID %d\n", NetCom()->GetNetComID());
    if (!m_Main.m_bLoadedNetworkGame) {
        m_Main.BeginPlay(NetCom()->GetNetComID() + 1);
        // A level's start camera looks at its first player's camp, the host's; every other
        // machine begins at its own player's start.
        const int32_t local = Game()->GetAktPlayerIndex();
        if (local != rules.m_HostPlayer)
            Game()->CenterCameraOnStartPosition(local);
        return;
    }
    // A loaded game goes on where it was saved, this machine playing its slot's player.
    const int32_t local = Game()->GetPlayerIndexByNetId(NetCom()->GetNetComID());
    if (local < 0)
        return;
    Game()->SetAktPlayer(local);
    const CPlayer* player = Game()->GetPlayer(local);
    Logger().Info("Spieler %d (%s) spielt weiter\n", local, WideToMultiByteNew(player->GetName()).c_str());
}

bool CMainControlNetwork::StartOpenGameSearch()
{
    if (!NetCom() || !g_pSettings)
        return false;
    NetCom()->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    return NetCom()->StartEnumOpenGames();
}

void CMainControlNetwork::StopOpenGameSearch()
{
    if (NetCom())
        NetCom()->StopEnumOpenGames();
}

void CMainControlNetwork::GetOpenGameNames(std::vector<std::u16string>& names)
{
    names.clear();
    if (!NetCom())
        return;
    std::vector<const OpenGameRecord*> games;
    NetCom()->GetOpenGames(games);
    for (const OpenGameRecord* g : games)
        names.push_back(g->sessionName + u": " + g->descriptor.levelName);
}

bool CMainControlNetwork::SelectOpenGame(int index) { return NetCom() && NetCom()->SelectOpenGame(index); }

void CMainControlNetwork::OnJoinGame(const int32_t*)
{
    if (!NetCom() || !g_pSettings)
        return;
    m_Main.m_Savegames.SetSavegameFolder(2);
    ClearLobbyChat();
    m_bOwnLobbyRecordSeen = false;
    NetCom()->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!NetCom()->ConnectToSelectedGame()) {
        m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    Logger().Info("Verbunden mit dem gew\xE4hlten Spiel, warte auf den Start des Hosts\n");
    // A saved game has no lobby: it loads once the host has taken this machine in.
    if (NetCom()->GetGameDescriptor().levelSourceKind != LEVELTYPE_SAVEGAME)
        m_Main.m_Menus.ShowLanDialogs(true);
}

void CMainControlNetwork::OnHostGame(const int32_t*)
{
    if (!NetCom() || !g_pSettings)
        return;
    m_Main.m_Savegames.SetSavegameFolder(2);
    ClearLobbyChat();
    // The set-up page has chosen the level and made its slots, the host's own taken.
    const int32_t clients = std::clamp(m_Main.m_CurLevel.SpielerCount - 1, 0, kMaxClients);
    const std::vector<LobbyPlayerRecord> slots = m_Main.m_LobbyRecords;
    NetCom()->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    NetCom()->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!FillGameDescriptor(m_Main.m_ChosenLevelFile) || !NetCom()->InitHost(clients)) {
        Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden\n");
        NetCom()->Shutdown();
        m_Main.m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    NetCom()->ClearLobbyPlayers();
    for (const LobbyPlayerRecord& r : slots)
        NetCom()->SetLobbyPlayer(r);
    NetCom()->SetTurnLength(kTurnLengthTicks);
    Logger().Info("Host wartet an Port %u auf %d Mitspieler\n", unsigned(NetCom()->GetPort()), clients);
    m_Main.m_Menus.ShowLanDialogs(true);
}

bool CMainControlNetwork::IsSessionHost() const { return NetCom() && NetCom()->IsConnected(); }

void CMainControlNetwork::OnSendLobbyPlayer(const int32_t* block)
{
    LobbyPlayerRecord r;
    if (block[1] >= 2 && NetCom() && NetCom()->GetLobbyPlayer(block[2], r))
        NetCom()->SendLobbyPlayer(block[3], r);
}

CNetComEngine* CMainControlNetwork::NetCom() const
{
    return m_Main.m_pNetCom.get();
}

CGameEngine* CMainControlNetwork::Game() const
{
    return m_Main.m_GameEngine.get();
}

bool CMainControlNetwork::HandleMessage(const int32_t* block)
{
    using Handler = void (CMainControlNetwork::*)(const int32_t* block);
    static const struct {
        int32_t id;
        Handler handler;
    } kMessages[] = {
        {MCMSG_SEND_LOBBY_PLAYER, &CMainControlNetwork::OnSendLobbyPlayer},
        {MCMSG_JOIN_GAME, &CMainControlNetwork::OnJoinGame},
        {MCMSG_HOST_GAME, &CMainControlNetwork::OnHostGame},
        {MCMSG_HOST_MULTIPLAYER_SAVEGAME, &CMainControlNetwork::OnHostMultiplayerSavegame},
        {MCMSG_START_CLIENTS, &CMainControlNetwork::OnStartClients},
    };
    for (const auto& entry : kMessages)
        if (entry.id == block[0]) {
            (this->*entry.handler)(block);
            return true;
        }
    return false;
}
