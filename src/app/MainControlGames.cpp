// Starting and ending games, and the loading screen.
#include "app/MainControl.h"
#include "gui/MousePointer.h"
#include "render/world/GameWorldView.h"

#include "app/DeveloperOverlayGame.h"
#include "app/DispatcherGameEngine.h"
#include "app/GeneralCommandGroup.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "app/GameSoundHooks.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "gui/GuiDesktop.h"
#include "gui/IconSet.h"
#include "gui/MenuManager.h"
#include "app/GameFrontEnd.h"
#include "hud/HudInfo.h"
#include "hud/IngameGui.h"
#include "input/Console.h"
#include "input/KVTCamera.h"
#include "net/NetComEngine.h"
#include "core/File.h"
#include "core/PathFunctions.h"
#include "objects/CommandRecordHeader.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "render/effects/EffectWalkPresentation.h"
#include "render/effects/WorldEffects.h"
#include "render/handles/RenderContext.h"

#include <algorithm>
#include <cctype>

namespace {
const char* const kMultiplayerLoadingScreen = "data/gifcon/multiplayer.ldg";
const char* const kDefaultLoadingScreen = "data/gifcon/default.ldg";
// Where the loading bar stands once a random map is made.
constexpr int32_t kRandomMapMadePercent = 50;
const char* const kLevelFolder = "data/levels/";
const char* const kLevelExtension = ".lvl";
constexpr size_t kLevelExtensionLength = 4;
// "IsAutoRecord" 2 records only when no playback runs.
constexpr int kAutoRecordUnlessPlayback = 2;
constexpr int32_t kMsPerSecond = 1000;
// From this texture quality on, every model draws its level of detail whatever the distance.
constexpr int32_t kAlwaysLodTextureQuality = 2;

bool EndsWithLevelExtension(const std::string& name)
{
    if (name.size() < kLevelExtensionLength)
        return false;
    std::string tail = name.substr(name.size() - kLevelExtensionLength);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == kLevelExtension;
}

} // namespace

void DescribeLevelFile(const std::string& levelFile, LevelInfo& level)
{
    level = LevelInfo{};
    level.SetPath(levelFile);
    level.LevelType = LEVELTYPE_FILE;
    const size_t slash = levelFile.find_last_of("/\\");
    std::string name = slash == std::string::npos ? levelFile : levelFile.substr(slash + 1);
    if (EndsWithLevelExtension(name))
        name.resize(name.size() - kLevelExtensionLength);
    for (size_t i = 0; i < name.size() && i + 1 < static_cast<size_t>(LEVELINFO_NAME_LENGTH); ++i)
        level.LevelName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
}

namespace {
// The menus' lobby slots as the game takes them; the kinds share their numbers.
static_assert(LOBBY_FREE == LOBBY_KIND_EMPTY && LOBBY_COMPUTER == LOBBY_KIND_COMPUTER_LAST &&
              LOBBY_HUMAN == LOBBY_KIND_HUMAN);
std::vector<SLobbyRecord> GameLobbyRecords(const std::vector<LobbyPlayerRecord>& lobby)
{
    std::vector<SLobbyRecord> records;
    records.reserve(lobby.size());
    for (const LobbyPlayerRecord& r : lobby) {
        SLobbyRecord g;
        g.m_NetId = r.netcomId;
        g.m_Name = r.name;
        g.m_Kind = r.kind;
        g.m_Nation = r.nation;
        g.m_Team = r.team;
        g.m_Handicap = r.handicap;
        g.m_Color = r.colour;
        records.push_back(std::move(g));
    }
    return records;
}
} // namespace

static_assert(CMainControl::kNormalGameSpeed == GAME_SPEED_NORMAL);

std::string LevelFileOfName(const std::string& name)
{
    if (EndsWithLevelExtension(name))
        return name;
    return kLevelFolder + name + kLevelExtension;
}

void CMainControl::PrepareGameDrawing(CGameEngine& game)
{
    // The terrain is made anew for the quality only while it is still empty, so this comes
    // before the level's terrain block.
    auto camera = std::make_unique<CKVTCamera>();
    if (g_pSettings) {
        game.SetDrawingQuality(g_pSettings->TerrainQuality, g_pSettings->ShadowQuality);
        camera->m_FogColor = g_pSettings->FogColor;
        camera->UpdateMaxDistance(g_pSettings->CamMaxDistance);
        CGameEngine::CameraControlSettings control;
        control.mouseScroll = g_pSettings->MouseScroll;
        control.keyboardScroll = g_pSettings->KeyboardScroll;
        control.enableMouseScroll = g_pSettings->EnableMouseScroll != 0;
        control.enableZoom = g_pSettings->EnableZoom != 0;
        control.lockCamera = g_pSettings->LockCamera != 0;
        game.SetCameraControlSettings(control);
        game.SetShowOccludedSetting(g_pSettings->ShowOccluded);
        // The AI and the level scripts wait for the AI debugger when the settings say so.
        game.SetKIStartState(g_pSettings->WaitForKIDebugger);
    }
    game.SetCamera(std::move(camera));
    AttachGameSound(game);
    AttachEffectPresentation();
    CWorldEffects::SetParticlesQuality(g_pSettings ? g_pSettings->ParticlesQuality : 2);
    game.SetFrontEnd(&GameFrontEnd());
    CRenderContext& context = AttachGameWorldView(game, g_pRenderDevice);
    if (g_pSettings) {
        // Models beyond the threshold draw their "lod_" stage; high texture quality draws it always.
        context.m_LodLevelFixed = g_pSettings->TextureQuality >= kAlwaysLodTextureQuality;
        context.m_LodLevel = context.m_LodLevelFixed ? 1 : g_pSettings->LODMinLevel;
        context.m_LodDistance = static_cast<int32_t>(g_pSettings->LODThreshold);
        context.m_SkipFrames = g_pSettings->SkipFrames;
        context.m_SkipThreshold = g_pSettings->SkipThreshold;
    }
}

bool CMainControl::StartLevel(const std::string& levelFile, int32_t gameType, bool fillRecords, int32_t gameSpeed)
{
    m_bPlaybackActive = false;
    // TODO(net): the rest of the game descriptor (teams unlocked, map hidden, unit limit 1,
    // "SaveReplay", "CheckSumEnabled") waits for the network engine's descriptor; the game type
    // and speed are kept here.
    DescribeLevelFile(levelFile, m_CurLevel);
    // A lobby the set-up page has filled keeps its players; a level started without one (the
    // console, a campaign) takes the level's player sections as its slots.
    if (!FillLevelInfos(levelFile, m_CurLevel, fillRecords && m_LobbyRecords.empty()))
        Logger().Warning("Level %s: keine Levelinfos\n", levelFile.c_str());
    m_DescriptorGameType = gameType;
    // The game end pages tell a campaign's level (-1) from a skirmish by it.
    m_SessionGameType = gameType;
    m_DescriptorGameSpeed = gameSpeed;
    Logger().Info("Spielgeschwindigkeit %d\n", gameSpeed);
    return StartGame();
}

bool IsRecordedLevelPathInside(const std::string& path)
{
    if (path.empty())
        return false;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end == start || !IsBareFileName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool CMainControl::StartPlayback(const std::string& file)
{
    EndGame();
    m_PlaybackFile = file;
    Logger().Info("Autoplayfile: %s\n", file.c_str());
    CFile in;
    if (!in.Open(file, CFile::modeRead | CFile::typeBinary)) {
        Logger().Warning("Recordfile \"%s\" kann nicht ge\xF6" "ffnet werden.\n", file.c_str());
        return false;
    }
    CommandRecordHeader header;
    RecordedGame game;
    if (!header.Read(in) || !ReadRecordedGame(header, game))
        return false;
    const LevelInfo& level = game.level;
    // A level file or a random map (the record carries its description) is replayed; a saved
    // game would need what the record does not carry.
    const bool randomMap = level.LevelType == LEVELTYPE_RANDOM;
    if (!randomMap && (level.LevelType != LEVELTYPE_FILE || !IsRecordedLevelPathInside(level.GetPath()))) {
        Logger().Warning("Recordfile \"%s\": Level \"%s\" abgelehnt.\n", file.c_str(), level.GetPath().c_str());
        return false;
    }
    m_PlaybackOffset = in.GetPosition();
    in.Close();
    m_CurLevel = level;
    // The recorded session's players and rules, so that the same game starts again.
    m_DescriptorGameType = game.rules.GameType;
    m_SessionGameType = game.rules.GameType;
    m_DescriptorGameSpeed = game.rules.GameSpeed;
    m_PlaybackRules = game.rules;
    m_LobbyRecords.clear();
    for (const SLobbyRecord& player : game.lobby) {
        LobbyPlayerRecord record;
        record.netcomId = player.m_NetId;
        record.name = player.m_Name;
        record.kind = player.m_Kind;
        record.nation = player.m_Nation;
        record.team = player.m_Team;
        record.handicap = player.m_Handicap;
        record.colour = player.m_Color;
        record.ready = 1;
        m_LobbyRecords.push_back(std::move(record));
    }
    m_bPlaybackActive = true;
    if (StartGame())
        return true;
    m_bPlaybackActive = false;
    return false;
}

CommandRecordHeader CMainControl::SessionRecordHeader() const
{
    RecordedGame game;
    game.level = m_CurLevel;
    game.rules.GameType = m_DescriptorGameType;
    game.rules.GameSpeed = m_DescriptorGameSpeed;
    if (m_GameEngine)
        game.rules.CheckSumEnabled = m_GameEngine->GetCheckSumTime();
    game.lobby = GameLobbyRecords(m_LobbyRecords);
    return MakeCommandRecordHeader(game);
}

bool CMainControl::PlayRecordedGame()
{
    std::string name;
    for (char16_t c : m_Savegames.GetSavegameName()) {
        if (c == 0)
            break;
        name += static_cast<char>(c < 0x80 ? c : '_');
    }
    const std::string file = m_Savegames.GetSavegameFolder() + "/" + name;
    if (g_pSettings)
        g_pSettings->IsAutoRecord = 0;
    m_Savegames.SetSavegameFolder(2);
    // The savegame list offers names only, but the name buffer is the menu's to write.
    if (!IsBareFileName(name)) {
        Logger().Warning("Recordfile \"%s\" abgelehnt.\n", file.c_str());
        return false;
    }
    return StartPlayback(file);
}

bool CMainControl::ActivateLevel(const std::string& levelFile)
{
    Logger().Info("Activate Level %s\n", levelFile.c_str());
    if (m_GameEngine)
        m_StateFlags |= MCSTATE_GAME;
    else
        StartLevel(levelFile, GAMETYPE_NO_CONTROL, true);
    return true;
}

bool CMainControl::StartGame()
{
    // A network host admits nobody once its game starts.
    if (m_pNetCom)
        m_pNetCom->StopAcceptingPlayers();
    if (m_pNetCom)
        m_pNetCom->PurgeRemovedLobbyPlayers();
    EndGame();
    // A level activated without a controlling player keeps the menus' dialogs.
    if (m_pDesktop && m_DescriptorGameType != GAMETYPE_NO_CONTROL) {
        if (m_pMenuManager)
            m_pMenuManager->Reset();
        m_pDesktop->ReleaseResources();
        m_pDesktop->EndMenu();
    }
    ShowLoadProgress(0);
    m_GameEngine = std::make_unique<CGameEngine>();
    // From the first game on, icon sets load at once rather than at their first drawing.
    CIconSet::SetLoadImmediately(true);
    DefineRenderStates();
    GameStartSettings start;
    start.gameType = m_DescriptorGameType;
    start.gameSpeed = m_DescriptorGameSpeed;
    start.randomMap = m_CurLevel.LevelType == LEVELTYPE_RANDOM;
    if (m_bPlaybackActive) {
        // The replay flag stays clear, so that the replay is not recorded again.
        start.checkSumTime = m_PlaybackRules.CheckSumEnabled;
    } else if (g_pSettings) {
        start.saveReplay = g_pSettings->SaveReplay != 0;
        start.checkSumTime = g_pSettings->CheckSumEnabled;
    }
    m_GameEngine->ApplyStartSettings(start);
    m_GameEngine->SetLobbyRecords(GameLobbyRecords(m_LobbyRecords));
    m_GameLogClock.SetGame(m_GameEngine.get());
    Logger().SetClockSource(&m_GameLogClock);
    if (m_pNetCom) {
        m_pNetCom->DropWaiting();
        m_GameEngine->SetNetwork(m_pNetCom.get());
    }
    m_Accounting.Reset();
    m_GameEngine->GetHandleManager()->GetEconomy().SetAccounting(&m_Accounting);
    m_GameEngine->SetLevelServices(&m_LevelServices);
    PrepareGameDrawing(*m_GameEngine);
    switch (m_CurLevel.LevelType) {
    case LEVELTYPE_FILE: {
        m_curLevelfile = m_CurLevel.GetPath();
        LoadLevelLoadingScreen(m_curLevelfile, m_pNetCom && m_pNetCom->IsNetworkGame());
        ShowLoadProgress(0);
        if (!m_GameEngine->StartLoadingLevel(m_curLevelfile, m_bAutoplayRunning)) {
            Logger().SetClockSource(nullptr);
            m_GameLogClock.SetGame(nullptr);
            m_GameEngine.reset();
            EndLoadingScreen();
            return false;
        }
        m_GameEngine->PreloadModels();
        if (!LoadLevelWithProgress()) {
            // A level refused half-way leaves no half-built game behind.
            Logger().Warning("StartGame: Level \"%s\" wurde abgewiesen.\n", m_curLevelfile.c_str());
            Logger().SetClockSource(nullptr);
            m_GameLogClock.SetGame(nullptr);
            m_GameEngine.reset();
            EndLoadingScreen();
            return false;
        }
        FinishGameStart();
        break;
    }
    case LEVELTYPE_RANDOM: {
        // Making the map fills the loading bar to half, reading its level the rest.
        bool made = StartRandomMap(false);
        if (made) {
            m_GameEngine->PreloadModels();
            made = LoadLevelWithProgress(kRandomMapMadePercent);
        }
        if (!made) {
            Logger().Warning("StartGame: die Zufallskarte wurde abgewiesen.\n");
            Logger().SetClockSource(nullptr);
            m_GameLogClock.SetGame(nullptr);
            m_GameEngine.reset();
            EndLoadingScreen();
            return false;
        }
        FinishGameStart();
        break;
    }
    default:
        break;
    }
    return true;
}

bool CMainControl::LoadLevelWithProgress(int32_t firstPercent)
{
    // The pointer would stand still over the loading screen until the game's first frame.
    MousePointer().Show(false);
    int32_t shown = -1;
    while (true) {
        const int32_t percent = m_GameEngine->LoadNextWldSection(false);
        MarkLevelLoadStep(m_Profiler, *m_GameEngine);
        if (percent < 0)
            break;
        if (percent != shown) {
            shown = percent;
            ShowLoadProgress(firstPercent + percent * (100 - firstPercent) / 100);
        }
    }
    MousePointer().Show(true);
    return !m_GameEngine->HasLevelFailed();
}

void CMainControl::FinishGameStart()
{
    EndLoadingScreen();
    // A console script held while the game started goes on with it.
    if (m_pConsole)
        m_pConsole->ContinueScript();
    // The console's list of commands kept out of records holds for every game.
    PushUnrecordedCommands();
    const int autoRecord = g_pSettings ? g_pSettings->IsAutoRecord : 0;
    if (m_GameEngine && autoRecord != 0 && !m_bAutoplayRunning &&
        !(autoRecord == kAutoRecordUnlessPlayback && m_bPlaybackActive)) {
        if (!m_GameEngine->GetHandleManager()->Recording().StartRecording(m_RecordFile, autoRecord, SessionRecordHeader()))
            Logger().Warning("Aufnahme \"%s\" kann nicht angelegt werden.\n", m_RecordFile.c_str());
    }
    // A requested playback replays from its first command with the whole map shown.
    if (m_GameEngine && m_bPlaybackActive) {
        CHandleManager* handles = m_GameEngine->GetHandleManager();
        if (!handles->Recording().StartPlayback(m_PlaybackFile, m_PlaybackOffset))
            Logger().Warning("Recordfile \"%s\" kann nicht abgespielt werden.\n", m_PlaybackFile.c_str());
        handles->GetFog().SetShowMode(0);
        // The replayed commands select for the recorded player; the watcher selects nothing.
        handles->GetSelection().DisableSelection();
        // TODO(hud): {0x11, 1} goes to the HUD root once a HUD element answers it.
    }
    StartAutoRecording();
    DefineRenderStates();
    if (m_GameEngine && !m_bAutoplayRunning && g_pSettings)
        m_GameEngine->SetScreenSaverTimeOut(g_pSettings->ScreenSaverTime * kMsPerSecond);
    // A network game begins once every machine has loaded it; a single-player game at once.
    if (m_GameEngine && m_Network.IsNetworkSession()) {
        m_bWaitingForNetworkStart = true;
        Logger().Info("Level geladen, warte auf die anderen Spieler\n");
        m_pNetCom->ReportReady();
    } else if (m_GameEngine) {
        BeginPlay(0);
    }
}

int32_t CMainControl::ChooseLocalPlayer(int slot) const
{
    int humans = 0;
    for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
        const CPlayer* player = m_GameEngine->GetPlayer(index);
        if (player && player->GetType() == PLAYER_TYPE_HUMAN && humans++ == slot)
            return index;
    }
    return 0;
}

std::u16string CMainControl::LocalPlayerName(const std::u16string& levelName) const
{
    // A level started from the command line passes no menu that copies the profile's name into
    // "NetName": an empty one falls back to the current profile's, then to the level's own
    // name, so that the player never goes nameless.
    const std::u16string netName(g_pSettings ? g_pSettings->NetName.data() : u"");
    if (!netName.empty())
        return netName;
    if (m_Campaign.GetCurProfileIndex() >= 0)
        return m_Campaign.GetCurrentName();
    return levelName;
}

void CMainControl::BeginPlay(int slot)
{
    m_ScreenCover.ResetScreenFade();
    if (!m_GameEngine)
        return;
    int32_t local = -1;
    if (m_pNetCom && m_pNetCom->IsNetworkGame())
        local = m_GameEngine->GetPlayerIndexByNetId(slot - 1);
    else if (m_DescriptorGameType > GAMETYPE_SINGLE_LEVEL)
        local = m_GameEngine->GetPlayerIndexByNetId(-1);
    if (local < 0)
        local = ChooseLocalPlayer(slot);
    m_GameEngine->SetAktPlayer(local);
    if (g_pSettings && m_DescriptorGameType <= GAMETYPE_SINGLE_LEVEL) {
        if (CPlayer* player = m_GameEngine->GetAktPlayer()) {
            const std::u16string name = LocalPlayerName(player->GetName());
            player->SetName(name);
            m_Accounting.SetPlayerName(local, name);
        }
    }
    OpenGameControls();
    m_bGameActive = true;
    // The new game's finish: clocks, level script and computer players. A playback starts them
    // too: their commands are not recorded, so the replay would be another game without them.
    m_GameEngine->StartLevel(false, false);
    m_StateFlags |= MCSTATE_GAME;
    StartGameSound(*m_GameEngine);
}

void CMainControl::OpenGameControls()
{
    // The local player's key bindings: no object type yet, the nation's subgroup, group 0.
    if (g_pSettings) {
        if (const CPlayer* player = m_GameEngine->GetAktPlayer()) {
            CKeyMap& keys = g_pSettings->m_KeyMap;
            keys.SetGuidContext(0);
            keys.SelectSubgroup(player->GetNationID() + 1);
            keys.SelectBindingGroup(0);
            keys.SetGroupMask(0);
        }
    }
    m_pIngameGui = std::make_unique<CIngameGui>(m_GameEngine.get(), m_pDesktop.get());
    if (g_pSettings)
        m_pIngameGui->GetCommandController().m_KeyMap = &g_pSettings->m_KeyMap;
    // The panel's diplomacy button opens its page over the game.
    m_pIngameGui->GetCommandController().m_ShowDiplomacyMenu = [this](int32_t show) {
        if (m_GameEngine)
            m_GameEngine->ShowDiplomacyMenu(show != 0);
    };
    if (g_pSettings && m_pIngameGui->GetHudInfo())
        m_pIngameGui->GetHudInfo()->ApplySettings(g_pSettings->IsStatusBar != 0, g_pSettings->EnhancedTooltips != 0,
                                                    g_pSettings->TimePerChar);
    if (g_pSettings)
        m_pIngameGui->SetToolbarSwitch(g_pSettings->IsToolbar != 0);
    m_pIngameGui->RefreshToolbarMode();
    if (m_pCommandGroup)
        m_pCommandGroup->AddSubGroup(MakeGameCommandGroups(
            m_GameEngine.get(), m_pIngameGui.get(), m_Savegames.GetSavegameFolder(),
            {m_pConsole.get(), m_Savegames.GetSavegameFolder(), [this] { return SessionRecordHeader(); }, {}}));
}

void CMainControl::ConnectLoadedGame()
{
    // Ending the game it replaces let go of the presentation hooks this one took while it
    // loaded; without them nothing of the world's effects and sounds would show or sound.
    AttachGameSound(*m_GameEngine);
    AttachEffectPresentation();
    // Loaded from the start page: its menus go as they do for a new game.
    if (m_pDesktop) {
        if (m_pMenuManager)
            m_pMenuManager->Reset();
        m_pDesktop->ReleaseResources();
        m_pDesktop->EndMenu();
    }
    // The player's commands reach the game through the network engine, as in a new game.
    if (m_pNetCom) {
        m_pNetCom->DropWaiting();
        m_GameEngine->SetNetwork(m_pNetCom.get());
    }
    m_GameEngine->SetLevelServices(&m_LevelServices);
}

bool CMainControl::EndGame()
{
    // The recording ends with the game it records, with the frames written so far.
    m_AviCapture.StopAviRecording();
    // No console line may reach the game, its AI or its GUI once they start to go.
    if (m_pCommandGroup)
        m_pCommandGroup->RemoveSubGroup(kGameGroupName);
    m_pIngameGui.reset();
    if (m_pNetCom)
        m_pNetCom->DropWaiting();
    if (m_bGameActive || m_GameEngine) {
        LockGameView(false);
        Logger().SetClockSource(nullptr);
        m_GameLogClock.SetGame(nullptr);
        m_GameEngine.reset();
        DetachEffectPresentation();
        DetachGameSound();
        m_StateFlags = MCSTATE_RENDER | MCSTATE_MOUSE;
        m_bGameActive = false;
    }
    m_GameEngine.reset();
    m_bLoadedNetworkGame = false;
    Logger().Info("EndGame wurde ausgef\xFChrt\n");
    return true;
}

// ---- loading screen ----

bool CMainControl::LoadLoadingScreen(const std::string& path)
{
    return m_pLoadingScreen->Load(path);
}

void CMainControl::LoadLevelLoadingScreen(const std::string& levelFile, bool networkGame)
{
    if (networkGame) {
        LoadLoadingScreen(kMultiplayerLoadingScreen);
        return;
    }
    std::string own = levelFile.size() >= kLevelExtensionLength
                          ? levelFile.substr(0, levelFile.size() - kLevelExtensionLength) + ".ldg"
                          : levelFile + ".ldg";
    if (LoadLoadingScreen(own))
        return;
    LoadLoadingScreen(m_DescriptorGameType >= 0 ? kMultiplayerLoadingScreen : kDefaultLoadingScreen);
}

void CMainControl::ShowLoadProgress(int percent)
{
    m_pLoadingScreen->SetPercent(percent);
    if (!IsDeviceReady())
        return;
    if (BeginScene()) {
        DrawLoadingScreen();
        if (m_pConsole)
            m_pConsole->Draw();
        DrawVersionText();
        EndScene();
    }
    Present();
}

void CMainControl::DrawLoadingScreen()
{
    m_pLoadingScreen->Draw(GetBackBufferWidth(), GetBackBufferHeight(),
                           g_pSettings && g_pSettings->RenderDebugBlock != 0);
}

void CMainControl::EndLoadingScreen()
{
    m_pLoadingScreen->Release();
}

void CMainControl::ApplyGameEndStatus(const int32_t* block)
{
    if (block[1] < 2 || !m_GameEngine)
        return;
    const int32_t player = block[2];
    const int32_t status = block[3];
    if (!m_GameEngine->GetPlayer(player) || status < GAMEEND_PLAYING || status > GAMEEND_NOT_PLAYING)
        return;
    // The game decides the others' outcome and, for the local player, opens the page.
    m_GameEngine->SetGameEndStatus(player, status);
}
