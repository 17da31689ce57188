// Starting and ending games, and the loading screen.
#include "app/MainControl.h"

#include "app/Settings.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "net/NetComEngine.h"

namespace {
const char* const kMultiplayerLoadingScreen = "data/gifcon/multiplayer.ldg";
const char* const kDefaultLoadingScreen = "data/gifcon/default.ldg";
constexpr size_t kLevelExtensionLength = 4;
} // namespace

bool CMainControl::StartGame()
{
    // TODO(net): the network engine stops accepting players and purges the lobby records of
    // players who left; unless the game type is -2 the menus drop their dialogs and the
    // desktop releases its picture and stops its menu music.
    EndGame();
    ShowLoadProgress(0);
    auto game = std::make_unique<CGameEngine>();
    DefineRenderStates();
    // TODO(game): the game takes the network engine's game descriptor (ApplyGameDescriptor),
    // the network engine and the command group; the statistics are reset for 8 players.
    switch (m_CurLevel.LevelType) {
    case LEVELTYPE_FILE: {
        m_curLevelfile = m_CurLevel.GetPath();
        LoadLevelLoadingScreen(m_curLevelfile, m_pNetCom && m_pNetCom->IsNetworkGame());
        ShowLoadProgress(0);
        // TODO(game): CGameEngine::StartLoadingLevel, PreloadModels and the level loaded section by
        // section with the loading screen (LoadLevelWithProgress) come with the level loader.
        Logger().Warning("StartGame: Level \"%s\" kann noch nicht geladen werden.\n", m_curLevelfile.c_str());
        Logger().SetClockSource(nullptr);
        EndLoadingScreen();
        return false;
    }
    case LEVELTYPE_RANDOM:
        // TODO(app): random maps (StartRandomMap) come with the random-map generator.
        Logger().Warning("StartGame: Zufallskarten gibt es noch nicht.\n");
        return false;
    default:
        break;
    }
    return true;
}

void CMainControl::FinishGameStart()
{
    EndLoadingScreen();
    // TODO(net): ReportReady; TODO(input): the console's script continues (ContinueScript).
    // TODO(app): automatic recording ("IsAutoRecord" into m_RecordFile, StartAutoRecording) and the
    // start of a requested playback (its header skipped, StartPlayback from its first command,
    // whole map shown, selection locked) once the running game starts levels.
    DefineRenderStates();
}

void CMainControl::BeginPlay(int slot)
{
    ResetScreenFade();
    // TODO(game): the local player by network slot or nth human player (SetAktPlayer) named
    // "NetName", and CGameEngine::FinishStart for a new game.
    (void)slot;
    m_bGameActive = true;
    m_StateFlags |= MCSTATE_GAME;
}

bool CMainControl::EndGame()
{
    if (m_bGameActive || m_GameEngine) {
        LockGameView(false);
        Logger().SetClockSource(nullptr);
        m_GameEngine.reset();
        m_StateFlags = MCSTATE_RENDER | MCSTATE_MOUSE;
        m_bGameActive = false;
    }
    m_GameEngine.reset();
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
    // TODO(game): the game-type value comes from the network engine's game descriptor; until
    // then every game is a single-player level.
    LoadLoadingScreen(kDefaultLoadingScreen);
}

void CMainControl::ShowLoadProgress(int percent)
{
    m_pLoadingScreen->SetPercent(percent);
    if (!IsDeviceReady())
        return;
    if (BeginScene()) {
        DrawLoadingScreen();
        // TODO(input): the console and the version text over the loading screen.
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
