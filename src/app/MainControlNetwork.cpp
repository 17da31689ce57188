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

bool CMainControl::IsNetworkSession() const { return m_pNetCom && m_pNetCom->IsNetworkGame(); }

bool CMainControl::StartNetworkFromSettings(const CSettings& settings)
{
    if (settings.NetIsHost != 1 && settings.NetIsHost != 2)
        return false;
    NetPeerSettings peer = PeerSettingsOf(settings);
    const uint16_t port = peer.port;
    // A network game's saves go where the set-up's saved network games are listed.
    m_Savegames.SetSavegameFolder(2);
    m_pNetCom->SetOwnPlayer(std::u16string(settings.NetName.data()), settings.Nation);
    if (settings.NetIsHost == 2) {
        const int32_t clients = std::clamp(settings.NetClients, 0, kMaxClients);
        m_pNetCom->SetPeerSettings(peer);
        if (!PrepareNetworkGame(clients)) {
            Logger().Warning("Level %s kann nicht gehostet werden, starte als Einzelspieler\n", settings.LevelFile.c_str());
            return false;
        }
        const int32_t slots = std::max(0, GetLobbyPlayerCountOfSession() - 1);
        if (!m_pNetCom->InitHost(slots)) {
            Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden, starte als Einzelspieler\n");
            m_pNetCom->Shutdown();
            return false;
        }
        m_pNetCom->SetTurnLength(kTurnLengthTicks);
        // No lobby page to press start on: the host starts once every slot is taken.
        m_pNetCom->SetAutoStartMode(kAutoStartWhenAllJoined);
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
    m_pNetCom->SetPeerSettings(peer);
    m_pNetCom->SetHostName(host);
    m_pNetCom->SetAutoStartMode(kAutoJoinFirstGame);
    if (!m_pNetCom->ConnectDirect()) {
        Logger().Warning("Host %s nicht erreichbar, starte als Einzelspieler\n", host.c_str());
        return false;
    }
    Logger().Info("Client sucht das Spiel von %s\n", host.c_str());
    return true;
}

int32_t CMainControl::GetLobbyPlayerCountOfSession() const
{
    return m_pNetCom ? m_pNetCom->GetLobbyPlayerCount() : 0;
}

bool CMainControl::FillGameDescriptor(const std::string& levelFile)
{
    const CSettings& s = *g_pSettings;
    m_curLevelfile = levelFile;
    m_CurLevel = LevelInfo{};
    m_CurLevel.LevelType = -1;
    DescribeLevelFile(m_curLevelfile, m_CurLevel);
    // A game the host cannot describe is one no client could check.
    if (!FillLevelInfos(m_curLevelfile, m_CurLevel, false)) {
        Logger().Warning("Level %s: keine Levelinfos\n", m_curLevelfile.c_str());
        return false;
    }
    GameDescriptor d;
    d.levelName = std::u16string(m_CurLevel.LevelName);
    d.levelFile = m_CurLevel.GetPath();
    d.levelSourceKind = m_CurLevel.LevelType;
    d.levelCheck = m_CurLevel.LevelCheckSum;
    d.settingsRest = DescriptorRest(m_CurLevel);
    d.unitLimit = s.UnitLimit;
    d.mapExplored = s.MapExplored;
    d.gameType = s.GameType;
    d.lockTeams = s.LockTeams;
    d.saveReplay = s.SaveReplay;
    d.resources = s.Resourcen;
    d.timeLimit = s.TimeLimit;
    d.gameSpeed = s.GameSpeed;
    d.checkSumEnabled = s.CheckSumEnabled;
    m_pNetCom->SetGameDescriptor(d);
    const std::u16string session(s.NetSession.data());
    m_pNetCom->SetSessionName(session.empty() ? std::u16string(s.NetName.data()) : session);
    return true;
}

bool CMainControl::PrepareNetworkGame(int32_t clients)
{
    const CSettings& s = *g_pSettings;
    if (!FillGameDescriptor(LevelFileOfName(s.LevelFile)))
        return false;
    // A level offers no more slots than its players.
    if (m_CurLevel.SpielerCount > 0 && clients + 1 > m_CurLevel.SpielerCount) {
        Logger().Warning("Level %s hat nur %d Spieler\n", m_curLevelfile.c_str(), m_CurLevel.SpielerCount);
        clients = m_CurLevel.SpielerCount - 1;
    }
    m_pNetCom->ClearLobbyPlayers();
    for (int32_t id = -1; id < clients; ++id) {
        LobbyPlayerRecord r;
        r.netcomId = id;
        r.kind = LOBBY_FREE;
        r.team = id + 1;
        r.colour = id + 1;
        m_pNetCom->SetLobbyPlayer(r);
    }
    LobbyPlayerRecord host;
    m_pNetCom->GetLobbyPlayer(-1, host);
    host.kind = LOBBY_HUMAN;
    host.name = std::u16string(s.NetName.data());
    host.handicap = s.Handicap;
    host.nation = s.Nation;
    m_pNetCom->SetLobbyPlayer(host);
    return true;
}

void CMainControl::HandleSessionMessage(const int32_t* block)
{
    // The network engine has checked each block's sender and counts before it comes here.
    const int32_t n = block[1];
    switch (block[0]) {
    case NETMSG_NO_HOST:
        // Nobody answered: the network engine is back to single player, the player at the start.
        if (!m_GameEngine)
            QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        break;
    case NETMSG_START_GAME:
        // No wait for the pages to close: a lobby page still opening when the host starts is
        // never closed, and the wait would hold the start for good. The game's start takes
        // down every page anyway.
        ShowLanDialogs(false);
        QueueMessage(MakeMessage(MCMSG_START_GAME));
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
            if (r.netcomId == m_pNetCom->GetNetComID() && r.name == own)
                m_bOwnLobbyRecordSeen = true;
        for (const LobbyPlayerRecord& r : records) {
            // Until the host has once sent this machine's own record back, its copy here is newer.
            if (r.netcomId == m_pNetCom->GetNetComID() && !m_bOwnLobbyRecordSeen) {
                Logger().Info("Ignore own playerdata, habe noch keine eigene bekommen\n");
                break;
            }
            m_pNetCom->SetLobbyPlayer(r);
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
        if (m_pNetCom->IsConnected())
            m_pNetCom->SendToClient(-1, block, 3, true);
        if (m_GameEngine && m_GameEngine->IsPaused() != (block[2] != 0))
            m_GameEngine->TogglePause();
        break;
    case NETMSG_PLAYER_JOINED:
        // The new client learns which game the session plays now, the host may have changed it
        // since the session was listed.
        if (m_pNetCom->IsConnected() && n >= 1 && m_pNetCom->GetSlotOfPlayer(block[2]) >= 0)
            SendGameDescription(m_pNetCom->GetSlotOfPlayer(block[2]));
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

void CMainControl::SendGameDescription(int32_t slot)
{
    std::vector<uint8_t> bytes = WriteGameDescriptor(m_pNetCom->GetGameDescriptor());
    bytes.resize(GAME_DESCRIPTOR_SIZE);
    MessageBlock block{NETMSG_GAME_DESCRIPTION, kGameDescriptionWords};
    for (int32_t w = 0; w < kGameDescriptionWords; ++w) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4; ++b)
            word |= uint32_t(bytes[size_t(4 * w) + b]) << (8 * b);
        block.push_back(int32_t(word));
    }
    m_pNetCom->SendToClient(slot, block.data(), int32_t(block.size()), true);
}

bool CMainControl::BroadcastGameDescriptor()
{
    if (!m_pNetCom || !m_pNetCom->IsConnected() || !FillGameDescriptor(m_ChosenLevelFile))
        return false;
    SendGameDescription(-1);
    Logger().Info("Spiel ge\xE4ndert: %s\n", m_ChosenLevelFile.c_str());
    return true;
}

void CMainControl::OnGameDescription(const int32_t* block)
{
    // The host's descriptor of the game the session plays now (the network engine has checked it
    // comes from the host).
    if (block[1] != kGameDescriptionWords || m_pNetCom->IsConnected())
        return;
    std::vector<uint8_t> bytes(GAME_DESCRIPTOR_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(uint32_t(block[2 + i / 4]) >> (8 * (i % 4)));
    GameDescriptor d;
    if (!ReadGameDescriptor(bytes.data(), bytes.size(), d))
        return;
    m_pNetCom->SetGameDescriptor(d);
    // The game description here follows: the level's name, path, kind and players.
    m_CurLevel = LevelInfo{};
    m_CurLevel.SetPath(d.levelFile);
    m_CurLevel.LevelType = d.levelSourceKind;
    m_CurLevel.LevelCheckSum = d.levelCheck;
    for (size_t i = 0; i < d.levelName.size() && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_CurLevel.LevelName[i] = d.levelName[i];
    int32_t rest[6] = {};
    for (size_t i = 0; i < 6; ++i)
        for (size_t b = 0; b < 4; ++b)
            rest[i] |= int32_t(uint32_t(d.settingsRest[4 * i + b]) << (8 * b));
    m_CurLevel.SpielerCount = rest[0];
    m_CurLevel.MapSize = rest[1];
    m_CurLevel.TerrainID = rest[2];
    m_CurLevel.RandomTerrain = rest[3];
    m_CurLevel.RandomLandscape = rest[4];
    m_CurLevel.RandomDaytime = rest[5];
    Logger().Info("Spiel des Hosts: %s\n", d.levelFile.c_str());
    // A host's saved game: this machine plays on from its own copy of the same save.
    if (d.levelSourceKind == LEVELTYPE_SAVEGAME && !m_bLoadedNetworkGame)
        LoadMultiplayerSavegameAndJoin();
}

void CMainControl::OnGameChatLine(const int32_t* block)
{
    // {player, length, one UTF-16 unit a word}; the network engine has checked the player is
    // the sender's.
    const int32_t n = block[1];
    if (!m_GameEngine || n < 2 || block[3] < 0 || block[3] > n - 2)
        return;
    std::u16string text;
    for (int32_t i = 0; i < block[3]; ++i)
        text.push_back(char16_t(block[4 + i] & 0xFFFF));
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().AddChatMessage(block[2], text);
    if (m_pNetCom->IsConnected())
        m_pNetCom->SendToClient(-1, block, n + 2, true);
}

void CMainControl::OnCloseWaitDialog()
{
    if (!m_GameEngine)
        return;
    m_GameEngine->CloseNetworkWaitDialog();
    if (!m_bLoadedNetworkGame || m_bWaitingForNetworkStart || !IsNetworkSession())
        return;
    // Every machine goes on from the loaded turn once all have said so; the host lets no one
    // join any more.
    if (m_pNetCom->IsHost())
        m_pNetCom->SetSessionOpen(false);
    m_bWaitingForNetworkStart = true;
    Logger().Info("Spielstand geladen, warte auf die anderen Spieler\n");
    m_pNetCom->ReportReady();
}

void CMainControl::OnStartClients(const int32_t*)
{
    if (!m_pNetCom || !m_pNetCom->IsConnected())
        return;
    const MessageBlock start = MakeMessage(NETMSG_CLOSE_WAIT_DIALOG);
    m_pNetCom->SendToClient(-1, start.data(), int32_t(start.size()), true);
    HandleSessionMessage(start.data());
}

void CMainControl::AssignLoadedNetSlots()
{
    // Every machine numbers the loaded game's players alike: the humans in order from the
    // host's -1 on, the others after them, so that no netcom id names two players.
    int32_t next = -1;
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            CPlayer* player = m_GameEngine->GetPlayer(i);
            if (player && (player->GetType() == PLAYER_TYPE_HUMAN) == (pass == 0))
                player->SetNetSlot(next++);
        }
}

bool CMainControl::LoadNetworkSavegame(const std::string& path)
{
    if (!IsNetworkSavegamePath(path))
        return false;
    m_bLoadingNetworkSavegame = true;
    const bool loaded = LoadGame(path);
    m_bLoadingNetworkSavegame = false;
    if (!loaded)
        return false;
    AssignLoadedNetSlots();
    m_bLoadedNetworkGame = true;
    m_bWaitingForNetworkStart = false;
    m_DesyncTurn = -1;
    m_DesyncClient = -1;
    m_bDesyncDumped = false;
    m_DesyncClientLists.clear();
    return true;
}

void CMainControl::OnHostMultiplayerSavegame(const int32_t*)
{
    if (!m_pNetCom || !g_pSettings)
        return;
    m_Savegames.SetSavegameFolder(2);
    const std::string name = WideToMultiByteNew(m_Savegames.GetSavegameName());
    const std::string path = m_Savegames.GetSavegameFolder() + "/" + name;
    const LevelInfo keptLevel = m_CurLevel;
    const std::string keptFile = m_curLevelfile;
    if (!IsBareFileName(name) || name.empty() || !LoadNetworkSavegame(path)) {
        Logger().Warning("Netzwerkspielstand \"%s\" kann nicht geladen werden\n", path.c_str());
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    const int32_t humans = m_GameEngine->GetHumanPlayerCount();
    // The loaded game's rules and level, then the save in place of the level.
    if (!FillGameDescriptor(m_curLevelfile)) {
        Logger().Warning("Netzwerkspielstand \"%s\": Level fehlt\n", path.c_str());
    }
    GameDescriptor d = m_pNetCom->GetGameDescriptor();
    LevelInfo saved;
    DescribeSavegameLevel(path, saved);
    saved.SpielerCount = humans;
    d.levelName = std::u16string(saved.LevelName).substr(0, kLevelNameUnits);
    d.levelFile = path;
    d.levelSourceKind = LEVELTYPE_SAVEGAME;
    d.levelCheck = 0;
    d.settingsRest = DescriptorRest(saved);
    d.gameType = m_GameEngine->GetGameType();
    m_pNetCom->SetGameDescriptor(d);
    m_CurLevel = keptLevel;
    m_curLevelfile = keptFile;
    m_pNetCom->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    m_pNetCom->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!m_pNetCom->InitHost(std::clamp(humans - 1, 0, kMaxClients))) {
        Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden\n");
        m_pNetCom->Shutdown();
        return;
    }
    // One slot per human of the saved game, ready as it was; the first is the host's own.
    m_pNetCom->ClearLobbyPlayers();
    int32_t id = -1;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        const CPlayer* player = m_GameEngine->GetPlayer(i);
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
        m_pNetCom->SetLobbyPlayer(r);
    }
    LobbyPlayerRecord own;
    if (m_pNetCom->GetLobbyPlayer(-1, own)) {
        own.name = std::u16string(g_pSettings->NetName.data());
        own.kind = LOBBY_HUMAN;
        m_pNetCom->SetLobbyPlayer(own);
    }
    m_pNetCom->SetTurnLength(kTurnLengthTicks);
    Logger().Info("Host wartet mit dem Spielstand %s an Port %u auf %d Mitspieler\n", path.c_str(),
                  unsigned(m_pNetCom->GetPort()), humans - 1);
    m_GameEngine->OpenNetworkWaitDialog();
}

bool CMainControl::LoadMultiplayerSavegameAndJoin()
{
    const std::string path = m_pNetCom->GetGameDescriptor().levelFile;
    ShowLanDialogs(false);
    if (!LoadNetworkSavegame(path)) {
        Logger().Warning("Netzwerkspielstand \"%s\" kann nicht geladen werden\n", path.c_str());
        m_pNetCom->Shutdown();
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return false;
    }
    Logger().Info("Spielstand %s geladen, warte auf den Start des Hosts\n", path.c_str());
    m_GameEngine->OpenNetworkWaitDialog();
    return true;
}

bool CMainControl::IsLevelAvailable(const GameDescriptor& d)
{
    switch (d.levelSourceKind) {
    case 0: {
        // The path came from a host: a level below the game's folder, and the very level.
        LevelInfo here;
        DescribeLevelFile(d.levelFile, here);
        return IsRecordedLevelPathInside(d.levelFile) && FillLevelInfos(d.levelFile, here, false) &&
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

bool CMainControl::StartNetworkLevel()
{
    const GameDescriptor& d = m_pNetCom->GetGameDescriptor();
    const std::string level = d.levelFile;
    // The level's path came from the host: a level below the game's folder, and the very level
    // the host plays, or the machines would play different games.
    LevelInfo here;
    DescribeLevelFile(level, here);
    if (!IsRecordedLevelPathInside(level) || !FillLevelInfos(level, here, false) ||
        here.LevelCheckSum != d.levelCheck) {
        Logger().Warning("Level nicht vorhanden %s\n", level.c_str());
        m_pNetCom->Shutdown();
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return false;
    }
    m_pNetCom->PurgeRemovedLobbyPlayers();
    m_LobbyRecords = m_pNetCom->GetLobbyPlayers();
    m_DesyncTurn = -1;
    m_DesyncClient = -1;
    m_bDesyncDumped = false;
    m_DesyncClientLists.clear();
    LogLobby(m_LobbyRecords);
    m_SessionGameType = std::max(0, d.gameType);
    const int32_t speed = d.gameSpeed > 0 ? d.gameSpeed : kNormalGameSpeed;
    if (!StartLevel(level, m_SessionGameType, true, speed)) {
        Logger().Warning("Level %s kann nicht gestartet werden\n", level.c_str());
        return false;
    }
    return true;
}

void CMainControl::BeginNetworkPlayWhenStarted()
{
    if (!m_bWaitingForNetworkStart || !m_GameEngine || !m_pNetCom || !m_pNetCom->IsLevelStarted())
        return;
    m_bWaitingForNetworkStart = false;
    // Which commands the game takes from whom: every machine decides it from the same lobby.
    CCommandSettings& rules = m_GameEngine->GetHandleManager()->GetEconomy().Settings();
    rules.m_IsNetworkGame = true;
    rules.m_HostPlayer = std::max(0, m_GameEngine->GetPlayerIndexByNetId(-1));
    Logger().Info("Alle Spieler haben geladen, das Spiel beginnt f\xFCr NetComID %d\n", m_pNetCom->GetNetComID());
    if (!m_bLoadedNetworkGame) {
        BeginPlay(m_pNetCom->GetNetComID() + 1);
        // A level's start camera looks at its first player's camp, the host's; every other
        // machine begins at its own player's start.
        const int32_t local = m_GameEngine->GetAktPlayerIndex();
        if (local != rules.m_HostPlayer)
            m_GameEngine->CenterCameraOnStartPosition(local);
        return;
    }
    // A loaded game goes on where it was saved, this machine playing its slot's player.
    const int32_t local = m_GameEngine->GetPlayerIndexByNetId(m_pNetCom->GetNetComID());
    if (local < 0)
        return;
    m_GameEngine->SetAktPlayer(local);
    const CPlayer* player = m_GameEngine->GetPlayer(local);
    Logger().Info("Spieler %d (%s) spielt weiter\n", local, WideToMultiByteNew(player->GetName()).c_str());
}

bool CMainControl::StartOpenGameSearch()
{
    if (!m_pNetCom || !g_pSettings)
        return false;
    m_pNetCom->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    return m_pNetCom->StartEnumOpenGames();
}

void CMainControl::StopOpenGameSearch()
{
    if (m_pNetCom)
        m_pNetCom->StopEnumOpenGames();
}

void CMainControl::GetOpenGameNames(std::vector<std::u16string>& names)
{
    names.clear();
    if (!m_pNetCom)
        return;
    std::vector<const OpenGameRecord*> games;
    m_pNetCom->GetOpenGames(games);
    for (const OpenGameRecord* g : games)
        names.push_back(g->sessionName + u": " + g->descriptor.levelName);
}

bool CMainControl::SelectOpenGame(int index) { return m_pNetCom && m_pNetCom->SelectOpenGame(index); }

void CMainControl::OnJoinGame(const int32_t*)
{
    if (!m_pNetCom || !g_pSettings)
        return;
    m_Savegames.SetSavegameFolder(2);
    ClearLobbyChat();
    m_bOwnLobbyRecordSeen = false;
    m_pNetCom->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!m_pNetCom->ConnectToSelectedGame()) {
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    Logger().Info("Verbunden mit dem gew\xE4hlten Spiel, warte auf den Start des Hosts\n");
    // A saved game has no lobby: it loads once the host has taken this machine in.
    if (m_pNetCom->GetGameDescriptor().levelSourceKind != LEVELTYPE_SAVEGAME)
        ShowLanDialogs(true);
}

void CMainControl::OnHostGame(const int32_t*)
{
    if (!m_pNetCom || !g_pSettings)
        return;
    m_Savegames.SetSavegameFolder(2);
    ClearLobbyChat();
    // The set-up page has chosen the level and made its slots, the host's own taken.
    const int32_t clients = std::clamp(m_CurLevel.SpielerCount - 1, 0, kMaxClients);
    const std::vector<LobbyPlayerRecord> slots = m_LobbyRecords;
    m_pNetCom->SetPeerSettings(PeerSettingsOf(*g_pSettings));
    m_pNetCom->SetOwnPlayer(std::u16string(g_pSettings->NetName.data()), g_pSettings->Nation);
    if (!FillGameDescriptor(m_ChosenLevelFile) || !m_pNetCom->InitHost(clients)) {
        Logger().Warning("Netzwerkspiel kann nicht er\xF6" "ffnet werden\n");
        m_pNetCom->Shutdown();
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "lan1");
        return;
    }
    m_pNetCom->ClearLobbyPlayers();
    for (const LobbyPlayerRecord& r : slots)
        m_pNetCom->SetLobbyPlayer(r);
    m_pNetCom->SetTurnLength(kTurnLengthTicks);
    Logger().Info("Host wartet an Port %u auf %d Mitspieler\n", unsigned(m_pNetCom->GetPort()), clients);
    ShowLanDialogs(true);
}

bool CMainControl::IsSessionHost() const { return m_pNetCom && m_pNetCom->IsConnected(); }

void CMainControl::OnSendLobbyPlayer(const int32_t* block)
{
    LobbyPlayerRecord r;
    if (block[1] >= 2 && m_pNetCom && m_pNetCom->GetLobbyPlayer(block[2], r))
        m_pNetCom->SendLobbyPlayer(block[3], r);
}
