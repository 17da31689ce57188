/*
 * Drives the program: it owns the game, menus, console, network engine and HUD and runs them once
 * per frame. DoFrame takes network traffic and input, steps the game, draws the world and then the
 * GUI in separate scenes, and last works through the main message queue. ProcessMessage looks a
 * message up in a table of handlers and offers what it does not find to the network part and then
 * to the menus. Handlers with several steps queue further messages. The state flags decide which
 * parts of a frame run; Init sets them first and the handlers change them.
 */
#include "app/MainControl.h"

#include "app/AviRecorder.h"
#include "app/ConsoleSocket.h"
#include "app/GeneralCommandGroup.h"
#include "app/GameApp.h"
#include "app/GameFrameSteps.h"
#include "app/GameFrontEnd.h"
#include "app/GameSoundHooks.h"
#include "app/GroupCommands.h"
#include "app/MainFrame.h"
#include "app/MenuCommandGroups.h"
#include "app/RenderPasses.h"
#include "app/Screenshot.h"
#include "app/Settings.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/device/AdapterEnumerator.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "app/GuiTextValues.h"
#include "gui/2DResourceCache.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuListener.h"
#include "gui/MenuManager.h"
#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "hud/HudElement.h"
#include "hud/IngameGui.h"
#include "gui/MousePointer.h"
#include "render/effects/EffectManager.h"
#include "input/Console.h"
#include "input/DIEngine.h"
#include "gui/KeyChord.h"
#include "net/NetComEngine.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "render/world/GameView.h"
#include "sound/MusicBox.h"
#include "app/SoundCommandGroup.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Input event types of the input engine and the GUI event each becomes.
struct GuiEventMapping {
    int32_t inputType;
    int guiType;
};
constexpr GuiEventMapping GUI_EVENT_TYPES[] = {
    {CDIEngine::MOUSE_MOVE, CGuiEvent::GUIEVENT_MOVE},
    {CDIEngine::MOUSE_LEFT_UP, CGuiEvent::GUIEVENT_LEFT_UP},
    {CDIEngine::MOUSE_LEFT_DOWN, CGuiEvent::GUIEVENT_LEFT_DOWN},
    {CDIEngine::MOUSE_RIGHT_UP, CGuiEvent::GUIEVENT_RIGHT_UP},
    {CDIEngine::MOUSE_RIGHT_DOWN, CGuiEvent::GUIEVENT_RIGHT_DOWN},
    {CDIEngine::MOUSE_RIGHT_DBLCLK, CGuiEvent::GUIEVENT_RIGHT_DBLCLK},
    {CDIEngine::MOUSE_LEFT_DBLCLK, CGuiEvent::GUIEVENT_LEFT_DBLCLK},
    {CDIEngine::MOUSE_WHEEL_UP, CGuiEvent::GUIEVENT_WHEEL_UP},
    {CDIEngine::MOUSE_WHEEL_DOWN, CGuiEvent::GUIEVENT_WHEEL_DOWN},
};

// In-game GUI messages travel the same path and belong to the running game's in-game GUI
// object, not to the desktop.
// The in-game GUI's message ids (17 hides the toolbar, 27 is the cinema scope); unnamed here
// because the HUD owns their meaning.
constexpr int32_t INGAME_GUI_MESSAGES[] = {8, 17, 24, 25, 27, 28, 29, 30, 31, 32, 33};

// The widget tree's design space.
constexpr uint32_t kVersionTextColour = 0xC8FFFFFF;
// The desktop is built and rendered in this size; the real screen size reaches it separately
// through SetScreenSize.
constexpr int DESIGN_WIDTH = 1280;
constexpr int DESIGN_HEIGHT = 1024;

// The HUD tree is drawn from this layer down.
constexpr int HUD_ROOT_LAYER = 4;

// Pointer images selected when the pointer comes back after a video: first the reset image,
// then the normal one.
constexpr int POINTER_RESET = 0;
constexpr int POINTER_NORMAL = 7;
constexpr int POINTER_COLOUR_DEFAULT = 0;

// The player's screenshots, beside the savegames.
constexpr const char* kScreenshotFolder = "ScreenShots";

// "The host has left the game" (without a game of this machine running).
constexpr int32_t kTextHostLeft = 15212;

}  // namespace

// ProcessMessage stops at the first entry with the id, so an id listed here does not reach the
// network part or the menus, and a second entry with the same id would have no effect.
const CMainControl::MessageEntry CMainControl::MESSAGE_TABLE[] = {
    {MCMSG_LEAVE_SESSION, &CMainControl::OnLeaveSession},
    {MCMSG_SKIP_FRAME, &CMainControl::OnSkipFrame},
    {MCMSG_INTRO, &CMainControl::OnIntro},
    {MCMSG_PLAY_VIDEO, &CMainControl::OnPlayVideo},
    {MCMSG_DEACTIVATE_GAME, &CMainControl::OnDeactivateGame},
    {MCMSG_ACTIVATE_LEVEL, &CMainControl::OnActivateLevel},
    {MCMSG_PLACE_WINDOW, &CMainControl::OnPlaceWindow},
    {MCMSG_VIDEO_ENDED, &CMainControl::OnVideoEnded},
    {MCMSG_QUIT, &CMainControl::OnQuit},
    {MCMSG_GAME_END_STATUS, &CMainControl::OnGameEndStatus},
    {MCMSG_LEAVE_VIDEO_CONTINUE, &CMainControl::OnLeaveVideoContinue},
    {MCMSG_ENTER_VIDEO_MODE, &CMainControl::OnEnterVideoMode},
    {MCMSG_LEAVE_VIDEO_MODE, &CMainControl::OnLeaveVideoMode},
    {MCMSG_BACK_TO_START, &CMainControl::OnBackToStart},
    {MCMSG_HOST_MIGRATED, &CMainControl::OnHostMigratedMsg},
    {MCMSG_WAIT_SECONDS, &CMainControl::OnWaitSeconds},
    {MCMSG_KI_ON_NEW_HOST, &CMainControl::OnKIOnNewHost},
    {MCMSG_RESET_KEYS, &CMainControl::OnResetKeys},
    {MCMSG_ACTIVATE, &CMainControl::OnActivate},
    {MCMSG_START_NEXT_LEVEL, &CMainControl::OnStartNextLevel},
    {MCMSG_CLOSE_SESSION_AND_START, &CMainControl::OnCloseSessionAndStart},
    {MCMSG_RESTART_LEVEL, &CMainControl::OnRestartLevel},
    {MCMSG_START_GAME, &CMainControl::OnStartGameMsg},
    {MCMSG_REPLACE_PLAYER_NET_ID, &CMainControl::OnReplacePlayerNetId},
    {MCMSG_RELAUNCH_LOBBY, &CMainControl::OnRelaunchLobby},
    {MCMSG_SHOW_LOGO, &CMainControl::OnShowLogo},
    {MCMSG_LOGO_SEQUENCE_DONE, &CMainControl::OnLogoSequenceDone},
    {MCMSG_SCREEN_FADE, &CMainControl::OnScreenFade},
    {MCMSG_LOAD_SAVEGAME, &CMainControl::OnLoadSavegame},
    {MCMSG_SAVE_GAME, &CMainControl::OnSaveGame},
    {MCMSG_CHECKSUM_DUMP, &CMainControl::OnChecksumDump},
    {MCMSG_SEND_SAVE_COMMAND, &CMainControl::OnSendSaveCommand},
    {MCMSG_PLAY_RECORDING, &CMainControl::OnPlayRecording},
    // TODO(net): still unhandled, each waiting for its receiver: 7, 8, 18, 20 and 53 for the
    // network engine's sessions and lobby records (join, host, host a saved game, start the
    // clients, pass a lobby record on).
};

// Besides creating the parts that need no window, this wires the callbacks through which the
// game's front end reaches this object. They capture this, so each callback set on the front end
// or as message target here needs its counterpart in the destructor that sets it back to null.
CMainControl::CMainControl()
{
    // Without settings the switch is off. Init, in contrast, needs the settings object to exist.
    TextureCompressionSwitch = g_pSettings && g_pSettings->CompressedTextures;
    m_pCommandGroup = std::make_unique<CGeneralCommandGroup>(this);
    m_Savegames.SelectSavegameFolder(1);
    m_Network.ClearLobbyChat();
    SetGameAppMessageTarget([this](int32_t id, const std::string& name) { OnGameAppMessage(id, name); });
    m_Profiler.ReceiveGameMarks();
    m_pDesktop = std::make_unique<CGuiDesktop>(this, DESIGN_WIDTH, DESIGN_HEIGHT, true);
    // Each page name leads to the open method that suits it, and a name not listed is ignored.
    // Chat windows are matched by their beginning, so "chatwindow2" is passed on with its full
    // name.
    GameFrontEnd().SetMenuOpener([this](const std::string& page) {
        if (page == "ingameoptions")
            m_Menus.OpenIngameMenu();
        else if (page == "questmenu" || page == "diplomatie")
            m_Menus.OpenPageOverGame(page);
        else if (page == "ingameloadgame")
            m_Menus.OpenIngameLoadPage();
        else if (page.rfind("chatwindow", 0) == 0)
            m_Menus.OpenChatWindow(page);
        else if (page == "lan4")
            m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "lan4");
    });
    // The game's menu state is reset only when the manager reports the dialog closed and a game
    // exists.
    GameFrontEnd().SetMenuCloser([this](const std::string& page) {
        if (m_pMenuManager && m_pMenuManager->CloseDialog(page, false) && m_GameEngine)
            m_GameEngine->SetMenuState(MENUSTATE_NONE);
    });
    GameFrontEnd().SetSaveRequester([this](const std::u16string& name) { return m_Menus.RequestQuickSave(name); });
    GameFrontEnd().SetAutosaveRequester([this] { m_Menus.RequestAutosave(); });
    GameFrontEnd().SetCampaign(&m_Campaign);
    // Fog is part of the render state definitions, so switching it means defining them anew.
    GameFrontEnd().SetFogSwitch([this](bool on) {
        m_EnableFog = on ? 1 : 0;
        DefineRenderStates();
    });
    GameFrontEnd().SetScreenFader([this](int32_t ms, bool toBlack) { m_ScreenCover.StartScreenFade(ms, toBlack); });
    GameFrontEnd().SetCinemaRecorder([this](bool on) { m_AviCapture.OnCinemaScope(on); });
    GameFrontEnd().SetAutoplayRequester([this] { RequestAutoplay(); });
    // The menu background waits for the logo sequence.
    m_pDesktop->SetHostQueries([this] { return !m_GameEngine && m_bLogoSequenceDone; },
                               [this] { return !m_GameEngine || !m_bGameActive; });
    m_Campaign.Load("data/gifcon/campaign.ini");
    m_RandomMapTypes.Load();
    m_LevelLists.Load();
    m_Campaign.LoadProfiles("profiles.ini");
}

// Whatever EndMainControl has not released yet (a control never initialised or ended) goes
// with its owners, in reverse order of declaration.
CMainControl::~CMainControl()
{
    // These callbacks hold this pointer; they are taken back before the members they use are
    // destroyed.
    SetGameAppMessageTarget(nullptr);
    GameFrontEnd().SetMenuOpener(nullptr);
    GameFrontEnd().SetMenuCloser(nullptr);
    GameFrontEnd().SetSaveRequester(nullptr);
    GameFrontEnd().SetAutosaveRequester(nullptr);
    GameFrontEnd().SetCampaign(nullptr);
    GameFrontEnd().SetFogSwitch(nullptr);
    GameFrontEnd().SetScreenFader(nullptr);
    GameFrontEnd().SetCinemaRecorder(nullptr);
    GameFrontEnd().SetAutoplayRequester(nullptr);
    // The logger must not keep asking a game clock that goes with this control.
    if (m_GameEngine)
        Logger().SetClockSource(nullptr);
    // The source is cleared only if it is still this control's own: EndMainControl may have
    // cleared it already, and a source set by someone else must stay.
    if (m_pTextValues && TextManager().GetValueSource() == m_pTextValues.get())
        TextManager().SetValueSource(nullptr);
}

// Builds the parts in the order they need each other: the console before the services and the
// socket that use it, the network engine before a session starts, the menu manager before a level
// or the start page can open dialogs. A socket or debug link that fails to start is dropped and
// the rest goes on, so the result is true on each path.
bool CMainControl::Init(CMainFrame* window)
{
    m_pWindow = window;
    CSettings& settings = *g_pSettings;

    std::string localisation;
    CEngineFile select;
    if (select.Open("data/TXT/selectlanguage.ini") && select.ReadLine(localisation)) {
        // The first line names the file.
    } else {
        // Used when the selection file is missing or has no line. A LanguageTAG of DE gives
        // data/txt/localisation.DE.
        localisation = "data/txt/localisation." + settings.LanguageTAG;
    }
    TextManager().LoadLocalisation(localisation, this);
    m_pTextValues = std::make_unique<CGuiTextValues>(*this);
    // The text manager gets a plain pointer while the object stays owned here, so the pointer has
    // to be cleared before the object is freed.
    TextManager().SetValueSource(m_pTextValues.get());

    MousePointer().EnsureLoaded();
    if (settings.HardwareCursor)
        MousePointer().EnableHardwareCursor(true);
    int width = GetBackBufferWidth();
    int height = GetBackBufferHeight();
    GuiRect full{0, 0, width, height};
    m_pHudRoot = std::make_unique<CHudElement>(nullptr, &full, HUD_ROOT_LAYER);
    m_StateFlags |= MCSTATE_RENDER | MCSTATE_MOUSE;
    m_bShowInfo = settings.IsShowInfo != 0;

    m_pConsole = std::make_unique<CConsole>();
    // The console takes the full width and half the height; ChangeDisplayMode repeats this rule
    // for a new size.
    m_pConsole->Init(width, height / 2);
    m_pConsole->SetRootGroup(m_pCommandGroup.get());
    // A callback and not a stored pointer, because games are made and ended while the console
    // lives on.
    m_pConsole->SetPathPlannerSource([this] { return m_GameEngine ? m_GameEngine->GetPathPlanner() : nullptr; });
    // The control-group commands of the key bindings.
    m_pConsole->SetMainCommands([this](const std::string& line) { return RunGroupCommand(m_GameEngine.get(), line); });
    m_pCommandGroup->AddSubGroup(std::make_unique<CSoundCommandGroup>());
    m_LevelServices.SetConsole(m_pConsole.get());
    if (settings.ConsoleSocket != 0) {
        m_pConsoleSocket = std::make_unique<CConsoleSocket>(*m_pConsole);
        // The object is kept only if it starts, so DoFrame can take a set pointer as a sign that
        // there is something to poll. The debug link below follows the same pattern.
        if (!m_pConsoleSocket->Start(settings.ConsoleSocketAddress, settings.ConsoleSocketPort,
                                     settings.ConsoleSocketToken))
            m_pConsoleSocket.reset();
    }

    m_pNetCom = std::make_unique<CNetComEngine>(this, m_pCommandGroup.get());
    if (settings.KIDebugger != 0) {
        m_KIDebug = std::make_unique<CKIDebugService>();
        if (!m_KIDebug->Start(settings))
            m_KIDebug.reset();
    }
    SoundManager().SetDistanceLimits(4.0f, 20.0f);
    m_pDesktop->SetScreenSize(width, height);
    m_pMenuManager = std::make_unique<CMenuManager>(&m_Menus, m_pDesktop.get());
    RegisterMenuCommands(*m_pCommandGroup, *m_pMenuManager);
    m_pMenuManager->GetListener()->SetDisplayModes(OfferedDisplayModes());

    // TODO(net): the LAN lobby pages for the host and client of the command line.
    const bool networked = m_Network.StartNetworkFromSettings(settings);
    if (!networked)
        m_pNetCom->SetSinglePlayer();
    m_Menus.SetCampaignDifficulty(settings.CampaignDifficulty);
    // There are three ways on: a network session waits for its players, a level file named in the
    // settings is started at once, and otherwise the start script runs. If this yields neither a
    // session nor a game, the logo sequence follows, so a level that fails to start still leads to
    // the start page.
    if (networked) {
        // The session's game starts once its players are there.
    } else if (!settings.LevelFile.empty()) {
        if (!StartLevel(LevelFileOfName(settings.LevelFile), GAMETYPE_SINGLE_LEVEL, true))
            Logger().Warning("Level %s kann nicht gestartet werden\n", settings.LevelFile.c_str());
    } else {
        m_pConsole->ExecuteScript(settings.ScriptFilename);
    }
    if (!m_GameEngine && !networked)
        StartLogoSequence();

    // Runs last on each of these paths, so its lines act after those of the start script.
    m_pConsole->ExecuteScript("data/gifcon/bindings2.ini");
    m_bInitialised = 1;
    return true;
}

// Queues the whole opening at once and leaves the pacing to the queue. The order carries meaning:
// the menu background is held back until the done message sets its flag, so that message stands
// before the one for the start page, and the fade out of black comes last, when the page has
// already been asked for.
void CMainControl::StartLogoSequence()
{
    m_bLogoSequenceDone = false;
    // A fade of one millisecond turns the screen black practically at once, before the first logo
    // message is handled.
    m_ScreenCover.StartScreenFade(1, true);
    QueueMessage(MakeMessage(MCMSG_SHOW_LOGO, {LOGO_PV, 0, 1500}));
    QueueMessage(MakeMessage(MCMSG_WAIT_SECONDS, {2}));
    QueueMessage(MakeMessage(MCMSG_SHOW_LOGO, {LOGO_PV, 1, 1500}));
    QueueMessage(MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM, 0, 1500}));
    QueueMessage(MakeMessage(MCMSG_LOGO_SEQUENCE_DONE));
    m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
    QueueMessage(MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM, 1, 1000}));
    QueueMessage(MakeMessage(MCMSG_SCREEN_FADE, {1000, 0}));
}

// Takes the parts down so that each can still reach what it uses. The game goes first, the session
// is closed before its engine is freed, the level services and the socket let go of the console
// before it is deleted, and the menu manager goes before the desktop it was given. The members are
// tested before use, so a control that was not fully initialised can be ended too.
void CMainControl::EndMainControl()
{
    EndGame();
    m_Queues.ClearInputQueue();
    if (m_pNetCom) {
        m_pNetCom->CloseSession();
        m_pNetCom.reset();
    }
    m_LevelServices.SetConsole(nullptr);
    m_pConsoleSocket.reset();
    m_pConsole.reset();
    // The menu commands were registered with the group and refer to the manager, so they are
    // removed while both still exist.
    if (m_pMenuManager && m_pCommandGroup)
        UnregisterMenuCommands(*m_pCommandGroup);
    m_pMenuManager.reset();
    m_ScreenCover.ReleasePicture();
    if (m_pDesktop) {
        m_pDesktop->DeleteChildren();
        m_pDesktop->ReleaseResources();
    }
    m_pIngameGui.reset();
    m_pHudRoot.reset();
    m_pCommandGroup.reset();
    m_pDesktop.reset();
    SoundManager().Shutdown();
    // The text manager must let go of the source before the next line frees it, or it would keep a
    // dangling pointer.
    TextManager().SetValueSource(nullptr);
    m_pTextValues.reset();
    Logger().Info("EndMainControl wurde ausgef\xFChrt\n");
}

// Runs one frame. While the device is not ready the whole frame is left out, including the game
// step and the message queue; the result is true in that case as well.
bool CMainControl::DoFrame()
{
    if (!IsDeviceReady())
        return true;
    // Network traffic is taken before input and before the game's tick, so the step of this frame
    // can already act on it.
    if (m_pNetCom)
        m_pNetCom->ProcessIncomingMessage();
    m_Network.BeginNetworkPlayWhenStarted();
    HandleKeys();
    if (m_StateFlags & MCSTATE_MOUSE)
        HandleMouse();
    ProfileMark(CProfiler::SLOT_SYSTEM);
    if (m_pIngameGui)
        m_pIngameGui->Update();
    ProfileMark(CProfiler::SLOT_GUITICK);
    // Both tests are needed: OnDeactivateGame clears the flag but leaves the game object in place,
    // and such a game must be neither stepped nor drawn.
    if ((m_StateFlags & MCSTATE_GAME) && m_GameEngine) {
        // The game marks its own parts: the step, the computer players, the frame's work.
        m_GameEngine->Tick();
        m_GameLogClock.Refresh();
        m_Menus.OpenGameEndPage();
    } else {
        // A running game sets this mark itself, so it is set here only without one; that way each
        // frame marks the slot.
        ProfileMark(CProfiler::SLOT_GAMETICK);
    }
    if (m_pConsoleSocket)
        m_pConsoleSocket->Poll();
    // A deactivated game is passed as null, so the link does not work on a game that is not being
    // stepped.
    if (m_KIDebug)
        m_KIDebug->Poll((m_StateFlags & MCSTATE_GAME) ? m_GameEngine.get() : nullptr);
    // Taken after the tick and the polls, so that it reflects what they left behind.
    const bool gameRuns = (m_StateFlags & MCSTATE_GAME) && m_GameEngine;
    if (gameRuns)
        UpdateGameSound(*m_GameEngine);
    if (gameRuns && g_pRenderDevice)
        RunGameShadowPasses(*m_GameEngine, *g_pRenderDevice, g_pSettings ? g_pSettings->ShadowQuality : 0,
                            (m_StateFlags & MCSTATE_RENDER) != 0);
    ProfileMark(CProfiler::SLOT_SHADOW_PRERENDER);
    ClearFrame(GameFrameClearColour(gameRuns ? m_GameEngine.get() : nullptr, m_EnableFog != 0));
    if (BeginScene()) {
        if ((m_StateFlags & MCSTATE_GAME) && m_GameEngine && g_pRenderDevice)
            CGameView::Render(*m_GameEngine, *g_pRenderDevice);
        EndScene();
    }
    ProfileMark(CProfiler::SLOT_RENDER_HANDLES);
    // Closed before FinishFrame, so the marks for the GUI and the flip are set after this row has
    // ended.
    CloseProfileRow();
    if (m_StateFlags & MCSTATE_RENDER)
        FinishFrame();

    // The two flags are acted on here, when the code above has finished with the game, because
    // both may replace it. Start wins over stop: if both are set, the stop flag stays and is
    // handled in the next frame.
    if (m_bStartAutoplay) {
        m_bStartAutoplay = false;
        StartScreenSaverDemo();
    } else if (m_bStopAutoplay) {
        m_bStopAutoplay = false;
        if (g_pSettings && !g_pSettings->LevelFile.empty()) {
            m_bPlaybackActive = false;
            m_bAutoplayRunning = false;
            StartLevel(LevelFileOfName(g_pSettings->LevelFile), GAMETYPE_SINGLE_LEVEL, true);
        }
    }

    // Messages are worked off at the end, so a handler can end or replace the game without pulling
    // it from under the frame's own steps. The second callback tells the queue how many menu
    // children there are, zero without a manager; the tick count is on the same clock that
    // OnWaitSeconds uses for its end time.
    m_Queues.ProcessMainQueue([this](const int32_t* block) { ProcessMessage(block); },
                              [this]() { return m_pMenuManager ? m_pMenuManager->GetInnerMenuChildCount() : 0; },
                              CClock::GetTickCount());
    return true;
}

// Saves the back buffer under the next unused name and reports whether a file was written; without
// a device there is nothing to save.
bool CMainControl::TakeScreenshot()
{
    if (!g_pRenderDevice)
        return false;
    std::error_code error;
    std::filesystem::create_directories(kScreenshotFolder, error);
    // Whether the folder can be used is judged here and not by the error of the creation, so a
    // folder that already exists is fine and a plain file of that name ends in false.
    if (!std::filesystem::is_directory(kScreenshotFolder, error))
        return false;
    const EScreenshotFormat format = ScreenshotFormatOfSetting(g_pSettings ? g_pSettings->ScreenshotFormat : 0);
    const std::string path = NextScreenshotName(kScreenshotFolder, format);
    return !path.empty() && SaveScreenshot(*g_pRenderDevice, path, format);
}

// Draws the upper layers in two scenes and shows the frame. The first holds the GUI with the
// software pointer over it; the second puts the picture, debug information, profiler, version text
// and console on top in that order, so an open console covers the others.
void CMainControl::FinishFrame()
{
    const int32_t now = CClock::GetTimeMs();
    // The time since the last frame also drives the screen fade in DrawGui, which keeps a fade's
    // length independent of the frame rate.
    const int elapsed = m_FrameClock.BeginFrame(now);

    if (BeginScene()) {
        SetGuiTransforms();
        DrawGui(elapsed);
        if (!m_bAutoplayRunning)
            MousePointer().DrawSoftwareCursor();
        EndScene();
    }
    ProfileMark(CProfiler::SLOT_RENDER_GUI);
    if (BeginScene()) {
        m_ScreenCover.DrawPicture();
        if (m_bShowInfo)
            DrawDebugInfo();
        if (m_ProfilerMode != 0 && g_pRenderDevice)
            m_Profiler.Draw(*g_pRenderDevice, TextManager().GetFont("TextFont"), m_RefreshRate);
        // With neither the game nor the video flag set the menus are showing, and only there does
        // the version text appear.
        if (!(m_StateFlags & (MCSTATE_GAME | MCSTATE_VIDEO)))
            DrawVersionText();
        if (m_pConsole)
            m_pConsole->Draw();
        EndScene();
    }
    ProfileMark(CProfiler::SLOT_BEFORE_FLIP);
    Present();
    ProfileMark(CProfiler::SLOT_FLIP_WAIT);
    m_AviCapture.AddAviFrame();
    if (m_FrameClock.EndFrame(elapsed, now))
        LogFrameTime();
    // An AVI being recorded keeps the request until it ends.
    if (m_bScreenshotRequested && !(m_StateFlags & MCSTATE_AVI)) {
        m_bScreenshotRequested = false;
        TakeScreenshot();
    }
}

// Draws from back to front: the HUD, the desktop over it, and the fade cover over both. In video
// mode the menu background alone is drawn and the fade does not advance; during autoplay nothing
// is drawn and the fade stands still as well.
void CMainControl::DrawGui(int elapsedMs)
{
    if (m_bAutoplayRunning)
        return;
    if (m_StateFlags & MCSTATE_VIDEO) {
        if (m_pDesktop)
            m_pDesktop->DrawMenuBackground(GuiRect{0, 0, 0, 0});
        return;
    }
    if (m_pHudRoot)
        m_pHudRoot->Render(HUD_ROOT_LAYER);
    if (m_pDesktop)
        m_pDesktop->Render(GuiRect{0, 0, DESIGN_WIDTH, DESIGN_HEIGHT});
    int alpha = m_ScreenCover.StepScreenFade(elapsedMs);
    // A negative alpha means that there is no cover to draw; 0 still counts as one.
    if (alpha >= 0)
        m_ScreenCover.DrawScreenCover(alpha);
}

// Offers each chord to one receiver after the other until one takes it: a visible console, or else
// the desktop and then the hidden console, after that the in-game menu for ESCAPE, and last the
// command bound in the key map.
void CMainControl::HandleKeys()
{
    while (std::unique_ptr<CKeyChord> chord = DIEngine().PopKeyChord()) {
        // A later key of the same frame does not take the request back.
        if (CKeyChord::MatchesPressed(DIEngine().GetChordForKey("KD_HARDCOPY"), *chord))
            m_bScreenshotRequested = true;
        // The first chord ends autoplay, and the remaining chords are dropped so that they do not
        // act on what follows. The screenshot key does both, as its request is set before this
        // test. The stop itself waits for the end of DoFrame.
        if (m_bAutoplayRunning) {
            DIEngine().ClearKeyChords();
            m_bStopAutoplay = true;
            return;
        }
        bool taken = false;
        if (m_pConsole && m_pConsole->IsVisible()) {
            // A visible console keeps the desktop from seeing the chord, even one it does not
            // take.
            taken = m_pConsole->OnKey(chord.get());
        } else {
            if (m_pDesktop)
                taken = m_pDesktop->OnKeyDown(*chord, 0);
            if (!taken && m_pConsole)
                taken = m_pConsole->OnKey(chord.get());
        }
        // If the menu does not open, taken stays false and a command bound to ESCAPE can still
        // run.
        if (!taken && chord->GetText() == "ESCAPE")
            taken = m_Menus.OpenIngameMenu();
        // With a game running, a chord nobody took runs the console command bound to it.
        std::string command;
        if (!taken && m_GameEngine && (m_StateFlags & MCSTATE_GAME) && g_pSettings && m_pConsole &&
            g_pSettings->m_KeyMap.FindCommand(chord->GetText(), command))
            m_pConsole->AddText(m_pConsole->ExecuteLine(command));
    }
    // Typed characters go to the widget with the keyboard focus (edit fields), after the keys.
    std::u16string typed = std::move(m_TypedCharacters);
    // A moved-from string has no guaranteed content, so it is cleared explicitly. With the console
    // visible the characters collected so far are discarded and not kept for a later edit field.
    m_TypedCharacters.clear();
    if (m_pDesktop && !(m_pConsole && m_pConsole->IsVisible()))
        for (char16_t c : typed)
            m_pDesktop->OnCharacter(c);
}

// Collects text for the next HandleKeys. Codes below 32 are control characters, such as 8 for
// backspace, and are left out; once the buffer is full, further characters are dropped.
void CMainControl::OnTypedCharacter(char16_t character)
{
    // A frame without a key pass must not let the buffer grow without bound.
    if (character >= 32 && m_TypedCharacters.size() < MAX_TYPED_CHARACTERS)
        m_TypedCharacters.push_back(character);
}

// Passes on the frame's mouse events but folds the moves into one. For move (10, 10), left down,
// move (20, 20) the receivers see left down and then move (20, 20). Buttons carry their own
// position, so they do not depend on the moves left out.
void CMainControl::HandleMouse()
{
    if (m_bAutoplayRunning)
        return;
    InputEvent event{};
    InputEvent lastMove{};
    bool haveMove = false;
    while (DIEngine().PopMouseEvent(&event.type, &event.x, &event.y)) {
        if (event.type == CDIEngine::MOUSE_MOVE) {
            lastMove = event;
            haveMove = true;
        } else {
            DispatchInputEvent(event);
        }
    }
    if (haveMove)
        DispatchInputEvent(lastMove);
    // Closes each pass, even one without input. The type has no entry in the table of GUI events,
    // so the desktop gets no event from it, but its pending deletions are still flushed.
    DispatchInputEvent(InputEvent{CDIEngine::MOUSE_FLUSH, 0, 0});
}

// Sends a mapped event to the desktop as a CGuiEvent, or one of the in-game GUI's ids to that
// object as a block of three words. A type found in neither list goes no further.
void CMainControl::DispatchInputEvent(const InputEvent& event)
{
    int guiType = GuiEventType(event.type);
    if (guiType != CGuiEvent::GUIEVENT_NONE && m_pDesktop) {
        CGuiEvent guiEvent(guiType, event.x, event.y);
        m_pDesktop->DispatchEvent(&guiEvent);
    } else if (IsIngameGuiEvent(event.type) && m_pIngameGui) {
        // The value of these events stands in the count word (17, 25, 28).
        int32_t block[] = {event.type, event.x, event.y};
        m_pIngameGui->OnMessage(block);
    }
    // Deletions are carried out once the event has returned, so a widget asked to go while it
    // handles the event is not destroyed under its own code.
    if (m_pDesktop)
        m_pDesktop->FlushDeletes();
}

// Changes the resolution and brings the parts that depend on it into line. GUI resources are
// invalidated before the device changes and restored only if that works, whereas sizes, window,
// pointer and gamma are set in either case. Depths other than 16 and 32 are ignored.
void CMainControl::ChangeDisplayMode(int width, int height, int depth)
{
    if (depth != 16 && depth != 32)
        return;
    C2DResourceCache::InvalidateAll();
    bool ok = ChangeDeviceMode(width, height, depth);
    if (ok) {
        C2DResourceCache::RestoreAll();
        DIEngine().AcquireMouse();
        RestoreRenderStates();
    }
    // After a success the device's real size counts, which need not be the one asked for; after a
    // failure the requested size is used for the layout.
    int w = ok ? GetBackBufferWidth() : width;
    int h = ok ? GetBackBufferHeight() : height;
    if (m_pDesktop)
        m_pDesktop->SetScreenSize(w, h);
    if (m_pConsole)
        m_pConsole->Init(w, h / 2);
    DIEngine().SetScreenSize(w, h);
    if (m_pWindow)
        m_pWindow->PlaceWindow();
    MousePointer().ReloadPointer();
    ApplyGamma();
}

// The cast gives null for a music box of another type, and there is none without a game, so
// callers must test the result.
CMusicBox* CMainControl::GameMusicBox() const
{
    // The music box the game plays is the one this program gave it (GameSoundHooks).
    return m_GameEngine ? dynamic_cast<CMusicBox*>(m_GameEngine->GetMusicBox()) : nullptr;
}

void CMainControl::RestoreRenderStates()
{
    // The game's light needs nothing here: the world sets it on the device every frame.
    DefineRenderStates();
    // The device reset took every state block, the effects' too.
    if (CEffectManager* effects = GetEffectManager())
        effects->CreateStateBlocks(effects->GetDevice(), effects->GetModelManager());
}

void CMainControl::LockGameView(bool locked)
{
    if (!m_GameEngine)
        return;
    if (m_pDesktop)
        m_pDesktop->FlushDeletes();
    // Camera and pointer are locked and released as a pair, so neither moves while the other
    // stands still.
    m_GameEngine->LockCamera(locked);
    MousePointer().SetLocked(locked);
}

// Takes one message from the input queue, which is separate from the main queue DoFrame works
// through. The block is a local copy, so a handler may change the queue while it runs.
void CMainControl::ProcessNextMessage()
{
    MessageBlock block;
    if (m_Queues.TakeInputMessage(block))
        ProcessMessage(block.data());
}

// A block starts with the id, then the number of parameters, then the parameters themselves. A
// wait of {2} seconds arrives with block[1] = 1 and block[2] = 2, which is why handlers that read
// parameters by index compare block[1] first.
void CMainControl::ProcessMessage(const int32_t* block)
{
    int32_t id = block[0];
    for (const MessageEntry& entry : MESSAGE_TABLE) {
        if (entry.id == id) {
            (this->*entry.handler)(block);
            return;
        }
    }
    if (!m_Network.HandleMessage(block))
        m_Menus.HandleMessage(block);
}

// Carries out commands that belong to this machine. Saving and the end status are handled directly
// in single play alone; in a network game those ids fail the first two tests and fall through to
// the test for player commands.
void CMainControl::HandleGameMessage(const int32_t* block)
{
    if (MessageClassOf(block[0]) == MSGCLASS_SESSION) {
        m_Network.HandleSessionMessage(block);
        return;
    }
    // A missing network engine counts as single play.
    const bool single = !(m_pNetCom && m_pNetCom->IsNetworkGame());
    if (block[0] == PCMD_SAVE_GAME && single)
        SaveGameFromCommand(block);
    else if (block[0] == MC_GAME_END_STATUS_COMMAND && single)
        ApplyGameEndStatus(block);
    else if (IsPlayerCommandId(block[0]) && m_GameEngine && m_GameEngine->GetHandleManager())
        // The local player's own commands (the HUD's orders), at the turn the network engine
        // gave them; the record keeps them with their sender.
        m_GameEngine->GetHandleManager()->Commands().ExecuteCommandFrom(CMessageBlock::FromWords(block),
                                                             m_GameEngine->GetAktPlayerIndex(), true, true);
}

int32_t CMainControl::GetStateChecksum()
{
    return m_Network.GetStateChecksum();
}

bool CMainControl::IsLevelAvailable(const GameDescriptor& descriptor)
{
    return m_Network.IsLevelAvailable(descriptor);
}

void CMainControl::OnChecksumError(int32_t turn)
{
    m_Network.OnChecksumError(turn);
}

// Splits a turn's commands in two: ids that are not player commands take the local route of
// HandleGameMessage, the others run under the player index found for the sender. Using the local
// index, as that method does, would book another machine's order to the wrong player.
void CMainControl::HandleTurnCommand(const int32_t* block, int32_t netComId)
{
    // A network turn's command runs for the player of the machine that gave it; a machine
    // without a player gives none (it must never run as the game's own).
    if (!IsPlayerCommandId(block[0])) {
        HandleGameMessage(block);
        return;
    }
    if (!m_GameEngine || !m_GameEngine->GetHandleManager())
        return;
    const int32_t player = m_GameEngine->GetPlayerIndexByNetId(netComId);
    if (player < 0) {
        Logger().Warning("CMainControl::HandleTurnCommand - Befehl %X von NetComID %d ohne Spieler verworfen\n",
                         unsigned(block[0]), netComId);
        return;
    }
    m_GameEngine->GetHandleManager()->Commands().ExecuteCommandFrom(CMessageBlock::FromWords(block), player, true, true);
}

int32_t CMainControl::GetPlayerOfNetComId(int32_t netComId) const
{
    return m_GameEngine ? m_GameEngine->GetPlayerIndexByNetId(netComId) : -1;
}

// Places the text in the lower right corner by its measured size: on a 1280 x 1024 back buffer a
// text of 100 x 16 pixels starts at (1180, 1008).
void CMainControl::DrawVersionText()
{
    CFontResource* font = TextManager().GetFont("TextFont");
    if (!font || !g_pRenderDevice)
        return;
    const char* text = GetVersionText();
    const GuiPoint size = font->GetTextExtent(text);
    font->DrawText(GetBackBufferWidth() - size.x, GetBackBufferHeight() - size.y, text, kVersionTextColour);
}

// Message handlers.

void CMainControl::OnLeaveSession(const int32_t*)
{
    if (m_pNetCom)
        m_pNetCom->Shutdown();
}

void CMainControl::OnSkipFrame(const int32_t*)
{
    m_Queues.SetStopProcessMsgStatus(MSGSTATUS_SKIP_FRAME);
}

void CMainControl::OnIntro(const int32_t* block)
{
    if (block[1] < 1)
        return;
    int32_t intro = block[2];
    if (intro < 0 || intro > 2)
        Logger().Error("sorry no valid intro playable...\n");
}

void CMainControl::OnPlayVideo(const int32_t*)
{
    // There is no video player: the name is not used, only the screen is prepared.
    ChangeDisplayMode(VIDEO_SCREEN_WIDTH, VIDEO_SCREEN_HEIGHT, g_pSettings->ScreenDepth);
    MousePointer().Show(false);
}

void CMainControl::OnVideoEnded(const int32_t*)
{
    ChangeDisplayMode(g_pSettings->ScreenXSize, g_pSettings->ScreenYSize, g_pSettings->ScreenDepth);
    // Comes after the mode change, since ChangeDisplayMode reloads the pointer and would undo part
    // of this.
    ResetMousePointer();
    m_StateFlags &= ~MCSTATE_VIDEO;
}

// Does not apply the status itself. It copies the block under another id and posts that as a
// command, so the status takes its place among the game's other commands and is applied in
// HandleGameMessage. A paused game is set going first.
void CMainControl::OnGameEndStatus(const int32_t* block)
{
    if (m_GameEngine && m_GameEngine->IsPaused())
        m_GameEngine->TogglePause();
    MessageBlock command;
    if (!m_pNetCom || !CopyMessageBlock(block, command))
        return;
    command[0] = MC_GAME_END_STATUS_COMMAND;
    m_pNetCom->PostCommand(command.data());
}

void CMainControl::ResetMousePointer()
{
    MousePointer().Show(true);
    MousePointer().SetPointer(POINTER_RESET, 0);
    MousePointer().SetPointer(POINTER_NORMAL, 0);
    MousePointer().SetColor(POINTER_COLOUR_DEFAULT);
    MousePointer().SetPosition(MousePointer().GetPosition(), false);
}

void CMainControl::OnDeactivateGame(const int32_t*)
{
    m_StateFlags &= ~MCSTATE_GAME;
    Logger().Info("Deactivate GAMEENGINE\n");
}

void CMainControl::OnPlayRecording(const int32_t*)
{
    PlayRecordedGame();
}

void CMainControl::OnActivateLevel(const int32_t* block)
{
    std::string name;
    if (!ReadTextParam(block, 0, name))
        return;
    // The name stays below the level folder: every part of it a bare name.
    bool inside = true;
    // Checks each part between slashes on its own. "maps/one" passes if both parts are bare names;
    // "/one", "maps//one" and "maps/" fail because one part is empty. The <= lets the loop run for
    // an empty last part and for an empty name, so both are refused.
    for (size_t start = 0; inside && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        inside = end > start && IsBareFileName(name.substr(start, end - start));
        start = end + 1;
    }
    if (!inside) {
        Logger().Warning("Activate Level: Name \"%s\" abgelehnt\n", name.c_str());
        return;
    }
    ActivateLevel(LevelFileOfName(name));
}

void CMainControl::OnPlaceWindow(const int32_t*)
{
    if (m_pWindow)
        m_pWindow->PlaceWindow();
}

void CMainControl::OnQuit(const int32_t*)
{
    if (m_pWindow)
        m_pWindow->PostQuit();
}

void CMainControl::OnLeaveVideoContinue(const int32_t*)
{
    m_StateFlags &= ~MCSTATE_VIDEO;
    ChangeDisplayMode(g_pSettings->ScreenXSize, g_pSettings->ScreenYSize, g_pSettings->ScreenDepth);
    ResetMousePointer();
    m_SessionGameType = GAMETYPE_SINGLE_LEVEL;
    // Has to come before the next level is queued below, as clearing later would throw that
    // message away too.
    ClearMessageQueue();
    // A running campaign goes on with its level after the video.
    if (m_Menus.IsCampaignLevel() && m_Menus.GetCurLevelEntry() == CAMPAIGN_ENTRY_LEVEL) {
        m_Menus.SelectCampaignLevel(m_Menus.GetCurLevelID());
        QueueMessage(MakeMessage(MCMSG_START_NEXT_LEVEL));
        return;
    }
    // Without a campaign level to go on with, the player returns to the campaign page and its
    // music.
    if (m_pMenuManager)
        m_pMenuManager->OpenDialog("selectcampaign", false);
    if (m_pDesktop)
        m_pDesktop->RestartMenuMusic();
}

void CMainControl::OnEnterVideoMode(const int32_t*)
{
    // The flags are saved as a whole and replaced, so the game is not stepped and the mouse not
    // read in this mode. There is one saved set, so entering and leaving must alternate.
    m_SavedStateFlags = m_StateFlags;
    m_StateFlags = MCSTATE_VIDEO | MCSTATE_RENDER;
    ChangeDisplayMode(VIDEO_SCREEN_WIDTH, VIDEO_SCREEN_HEIGHT, g_pSettings->ScreenDepth);
    MousePointer().Show(false);
    // No video runs that could report its end, so leaving is queued right away, behind a message
    // that skips a frame.
    QueueMessage(MakeMessage(MCMSG_SKIP_FRAME));
    QueueMessage(MakeMessage(MCMSG_LEAVE_VIDEO_MODE));
    if (CMusicBox* music = GameMusicBox())
        music->StopMusic();
}

void CMainControl::OnLeaveVideoMode(const int32_t*)
{
    ChangeDisplayMode(g_pSettings->ScreenXSize, g_pSettings->ScreenYSize, g_pSettings->ScreenDepth);
    ResetMousePointer();
    m_StateFlags = m_SavedStateFlags;
    // With a game its own music goes on where it was stopped; without one the menu's music starts
    // again.
    if (m_GameEngine) {
        if (CMusicBox* music = GameMusicBox())
            music->ResumeMusic();
    } else if (m_pDesktop) {
        m_pDesktop->RestartMenuMusic();
    }
}

void CMainControl::OnBackToStart(const int32_t*)
{
    m_Menus.ShowLanDialogs(false);
    // Leaving the session is queued ahead of the start page, so the page opens without one.
    QueueMessage(MakeMessage(MCMSG_LEAVE_SESSION));
    m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
}

void CMainControl::OnHostMigratedMsg(const int32_t*)
{
    // TODO(net): with a game, the network engine takes over the host change.
    if (!m_GameEngine) {
        Logger().Info("bekomme eine SETDPNIDTOHOST Nachricht\n");
        QueueMessage(MakeMessage(MCMSG_LEAVE_SESSION));
        const MessageBlock backToStart = MakeMessage(MCMSG_BACK_TO_START);
        m_Menus.OpenMessageBox(TextManager().GetText(kTextHostLeft), backToStart.data(), nullptr);
    }
}

void CMainControl::OnWaitSeconds(const int32_t* block)
{
    if (block[1] < 1)
        return;
    // Multiplied in 64 bits, as 3,000,000 seconds would already overflow 32 signed bits as
    // milliseconds; a negative wait counts as zero. The wait holds back the message queue and not
    // the frames, so drawing goes on meanwhile.
    int64_t ms = (int64_t)block[2] * 1000;
    if (ms < 0)
        ms = 0;
    m_Queues.WaitUntil(CClock::GetTickCount() + (uint32_t)ms);
}

void CMainControl::OnKIOnNewHost(const int32_t*)
{
    // The computer players ran on the old host; this machine takes them over.
    if (m_GameEngine)
        m_GameEngine->RestartMultiplayerKI();
    Logger().Info("Ki auf neuen Host gestartet\n");
}

void CMainControl::OnResetKeys(const int32_t*)
{
    g_pSettings->m_KeyMap.LoadDefaultKeys("data/gifcon/defaultkeys.ini");
    // Closing and reopening the page makes it show the default keys just loaded.
    m_Menus.QueueDialogMessage(MCMSG_CLOSE_DIALOG, "controloptions");
    m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG, "controloptions");
}

// A value other than zero pauses the game and the window. The pause state is tested first because
// TogglePause would set a paused game going again. Zero releases the window alone, and the game
// stays paused until something else resumes it.
void CMainControl::OnActivate(const int32_t* block)
{
    if (block[1] < 1)
        return;
    if (m_GameEngine && block[2] != 0 && !m_GameEngine->GetPauseState())
        m_GameEngine->TogglePause();
    if (m_pWindow)
        m_pWindow->SetPaused(block[2] != 0);
}

void CMainControl::OnStartNextLevel(const int32_t*)
{
    StartLevel(m_NextLevelFile, GAMETYPE_SINGLE_LEVEL, true);
}

// Ends playback, closes the session to newcomers and starts what was set up. A network session
// takes precedence, then a chosen or random level that goes through the menus' set-up, and last
// the plain start.
void CMainControl::OnCloseSessionAndStart(const int32_t* block)
{
    m_bPlaybackActive = false;
    if (m_pNetCom)
        m_pNetCom->SetSessionOpen(false);
    if (m_Network.IsNetworkSession())
        m_Network.StartNetworkLevel();
    else if (m_Menus.IsLevelChosen() || m_CurLevel.LevelType == LEVELTYPE_RANDOM)
        m_Menus.OnStartSetUpGame(block);
    else
        StartGame();
}

void CMainControl::OnRestartLevel(const int32_t*)
{
    if (!m_GameEngine)
        return;
    // Type and path are copied out before EndGame, because the engine they are read from or depend
    // on is gone afterwards.
    const int32_t gameType = m_GameEngine->GetGameType();
    const std::string level = m_CurLevel.GetPath();
    EndGame();
    StartLevel(level, gameType, true);
}

void CMainControl::OnStartGameMsg(const int32_t*)
{
    if (m_Network.IsNetworkSession())
        m_Network.StartNetworkLevel();
    else
        StartGame();
}

// Takes two parameters: the net id a player has now and the slot to give it. An id no player holds
// yields a negative index, and nothing changes.
void CMainControl::OnReplacePlayerNetId(const int32_t* block)
{
    if (block[1] < 2 || !m_GameEngine)
        return;
    const int32_t index = m_GameEngine->GetPlayerIndexByNetId(block[2]);
    if (CPlayer* player = index >= 0 ? m_GameEngine->GetPlayer(index) : nullptr)
        player->SetNetSlot(block[3]);
}

void CMainControl::OnRelaunchLobby(const int32_t*)
{
    m_bRelaunchLobby = true;
    if (m_pWindow)
        m_pWindow->PostClose();
}

// The first parameter picks the picture, the second counts as set only when it is 1, and the third
// is passed on as it is. {LOGO_QM, 1, 1000} shows data/gfx/qmlogo.tga with the switch on and 1000;
// an unknown picture id shows nothing.
void CMainControl::OnShowLogo(const int32_t* block)
{
    if (block[1] < 3)
        return;
    const char* file = nullptr;
    if (block[2] == LOGO_QM)
        file = "data/gfx/qmlogo.tga";
    else if (block[2] == LOGO_PV)
        file = "data/gfx/pvlogo.tga";
    if (file)
        m_ScreenCover.ShowPicture(file, block[3] == 1, block[4]);
}

void CMainControl::OnLogoSequenceDone(const int32_t*)
{
    m_bLogoSequenceDone = true;
}

// {1000, 0} fades for 1000 ms out of black, since only a second value of 1 means towards black.
void CMainControl::OnScreenFade(const int32_t* block)
{
    if (block[1] < 2)
        return;
    m_ScreenCover.StartScreenFade(block[2], block[3] == 1);
}

// Render device.

bool CMainControl::IsDeviceReady() const
{
    // No device counts as ready, so frames still run without one; the helpers below then do
    // nothing.
    return !g_pRenderDevice || g_pRenderDevice->IsDeviceReady();
}

int CMainControl::GetBackBufferWidth() const
{
    // The size from the settings stands in as long as there is no device or it reports no width;
    // the height follows the same rule.
    return g_pRenderDevice && g_pRenderDevice->GetWidth() > 0 ? g_pRenderDevice->GetWidth() : g_pSettings->ScreenXSize;
}

int CMainControl::GetBackBufferHeight() const
{
    return g_pRenderDevice && g_pRenderDevice->GetHeight() > 0 ? g_pRenderDevice->GetHeight()
                                                                : g_pSettings->ScreenYSize;
}

void CMainControl::ClearFrame(uint32_t colour)
{
    if (g_pRenderDevice)
        g_pRenderDevice->Clear(colour, 1.0f);
}

// True only if the scene was really opened. Callers draw and call EndScene inside that condition,
// because Direct3D treats ending an unopened scene as an error.
bool CMainControl::BeginScene()
{
    IGfxDevice* device = g_pRenderDevice ? g_pRenderDevice->GetD3DDevice() : nullptr;
    return device && device->BeginScene() == D3D_OK;
}

void CMainControl::EndScene()
{
    if (IGfxDevice* device = g_pRenderDevice ? g_pRenderDevice->GetD3DDevice() : nullptr)
        device->EndScene();
}

void CMainControl::Present()
{
    if (g_pRenderDevice)
        g_pRenderDevice->Present();
}

void CMainControl::SetGuiTransforms()
{
    if (!g_pRenderDevice)
        return;
    g_pRenderDevice->SetViewTransform(g_DefaultView);
    g_pRenderDevice->SetProjectionTransform(g_DefaultProjection);
}

bool CMainControl::ChangeDeviceMode(int width, int height, int depth)
{
    if (!g_pRenderDevice)
        return false;
    uint32_t rate = 0;
    // A refresh rate is chosen for full screen only; a window keeps 0, as Direct3D expects.
    if (!g_pRenderDevice->IsWindowed()) {
        CAdapterEnumerator modes;
        modes.Enumerate();
        rate = (uint32_t)ChooseFullScreenRate(modes, width, height, depth, g_pSettings->RefreshRate);
    }
    return g_pRenderDevice->ChangeDisplayMode(width, height, depth, rate);
}

void CMainControl::ApplyGamma()
{
    // One setting drives the three colour channels alike, so gamma changes brightness and not the
    // tint.
    if (g_pRenderDevice)
        g_pRenderDevice->SetGamma(g_pSettings->Gamma, g_pSettings->Gamma, g_pSettings->Gamma);
}

// Must run again whenever the fog switch changes or a device reset has dropped the state blocks.
void CMainControl::DefineRenderStates()
{
    if (g_pRenderDevice)
        CRenderPasses::Define(*g_pRenderDevice, m_EnableFog != 0);
}

// Gives GUIEVENT_NONE for a type without an entry, which tells DispatchInputEvent to try the
// in-game GUI's ids instead.
int GuiEventType(int32_t inputType)
{
    for (const GuiEventMapping& m : GUI_EVENT_TYPES)
        if (m.inputType == inputType)
            return m.guiType;
    return CGuiEvent::GUIEVENT_NONE;
}

bool IsIngameGuiEvent(int32_t inputType)
{
    for (int32_t id : INGAME_GUI_MESSAGES)
        if (id == inputType)
            return true;
    return false;
}

// Takes the wished rate only if the first adapter lists it for exactly this size and format. A
// wish of 75 at 1024 x 768 without such a mode, or a wish of 0, falls through to the best rate
// listed.
int ChooseFullScreenRate(const CAdapterEnumerator& modes, int width, int height, int depth, int wishedRate)
{
    uint32_t format = CAdapterEnumerator::BackBufferFormat(depth);
    if (wishedRate > 0 && modes.HasMode(0, (uint32_t)width, (uint32_t)height, (uint32_t)wishedRate, format)) {
        Logger().Info("setze refreshrate auf %dHz\n", wishedRate);
        return wishedRate;
    }
    int best = modes.BestRefreshRate(0, (uint32_t)width, (uint32_t)height, format);
    // A negative result means no matching mode; 0 then leaves the rate to the device's default.
    if (best < 0)
        best = 0;
    Logger().Info("setze bestrefreshrate auf %dHz\n", best);
    return best;
}
