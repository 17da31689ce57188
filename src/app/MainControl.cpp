#include "app/MainControl.h"

#include "app/GameApp.h"
#include "app/MainFrame.h"
#include "app/RenderPasses.h"
#include "app/Settings.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/AdapterEnumerator.h"
#include "engine/device/RenderDevice.h"
#include "gui/2DResourceCache.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"
#include "hud/HudElement.h"
#include "hud/MousePointer.h"
#include "input/Console.h"
#include "input/DIEngine.h"
#include "input/GeneralCommandGroup.h"
#include "net/NetComEngine.h"
#include "sound/SoundCommandGroup.h"
#include "sound/SoundManager.h"

namespace {

const char* const SAVEGAME_FOLDERS[] = {"savegame", "savegame/multiplayer", "savegame/autoplay"};

// Input event types of the input engine mapped to GUI event types; 0 maps to nothing.
int GuiEventType(int32_t inputType)
{
    switch (inputType) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 4;
    case 4: return 9;
    case 5: return 8;
    case 18: return 10;
    case 19: return 11;
    case 45: return 13;
    case 46: return 14;
    default: return 0;
    }
}

bool IsIngameGuiEvent(int32_t inputType)
{
    return inputType == 8 || inputType == 17 || inputType == 24 || inputType == 25 ||
           (inputType >= 27 && inputType <= 33);
}

}  // namespace

const CMainControl::MessageEntry CMainControl::MESSAGE_TABLE[] = {
    {3, &CMainControl::OnCloseDialog},
    {4, &CMainControl::OnCloseDialogNow},
    {5, &CMainControl::OnOpenDialog},
    {6, &CMainControl::OnOpenDialogNow},
    {9, &CMainControl::OnLeaveSession},
    {15, &CMainControl::OnHideIngameOptions},
    {16, &CMainControl::OnHideQuestMenu},
    {19, &CMainControl::OnCloseOptionsPage2},
    {21, &CMainControl::OnWaitForDialogs},
    {23, &CMainControl::OnLobbyOpening},
    {26, &CMainControl::OnSkipFrame},
    {27, &CMainControl::OnIntro},
    {32, &CMainControl::OnDeactivateGame},
    {34, &CMainControl::OnPlaceWindow},
    {37, &CMainControl::OnQuit},
    {40, &CMainControl::OnLeaveVideoContinue},
    {43, &CMainControl::OnEnterVideoMode},
    {44, &CMainControl::OnLeaveVideoMode},
    {45, &CMainControl::OnBackToStart},
    {47, &CMainControl::OnHostMigratedMsg},
    {48, &CMainControl::OnWaitSeconds},
    {49, &CMainControl::OnKIOnNewHost},
    {50, &CMainControl::OnResetKeys},
    {51, &CMainControl::OnActivate},
    {52, &CMainControl::OnCloseAllDialogs},
    {54, &CMainControl::OnRelaunchLobby},
    {56, &CMainControl::OnShowLogo},
    {57, &CMainControl::OnLogoSequenceDone},
    {58, &CMainControl::OnScreenFade},
    // TODO(app): the game, savegame, lobby and network requests 7, 8, 10 to 14, 18, 20, 22,
    // 24, 25, 28 to 31, 33, 35, 36, 38, 39, 41, 42, 46, 53 and 55 arrive with the game
    // engine, savegames, the network engine and the profiles.
};

CMainControl::CMainControl()
{
    // TODO(engine): copy CompressedTextures into the texture cache's compression switch.
    m_pCommandGroup = new CGeneralCommandGroup(this);
    SelectSavegameFolder(1);
    // TODO(app): clear the lobby chat (game set-up and lobby services).
    m_pDesktop = new CGuiDesktop(this, 1280, 1024, true);
    m_Campaign.LoadProfiles("profiles.ini");
}

CMainControl::~CMainControl()
{
    // Everything held by pointer has gone in EndMainControl; this covers a control that
    // was never initialised or ended.
    delete m_pSoundCommandGroup;
    delete m_pConsole;
    delete m_pMenuManager;
    delete m_pNetCom;
    delete m_pHudRoot;
    delete m_pCommandGroup;
    delete m_pDesktop;
}

void CMainControl::SelectSavegameFolder(int folder)
{
    if (folder >= 1 && folder <= 3)
        m_SavegameFolder = SAVEGAME_FOLDERS[folder - 1];
}

bool CMainControl::Init(CMainFrame* window)
{
    m_pWindow = window;
    CSettings& settings = *g_pSettings;

    std::string localisation;
    CEngineFile select;
    if (select.Open("data/TXT/selectlanguage.ini") && select.ReadLine(localisation)) {
        // The first line names the file.
    } else {
        localisation = "data/txt/localisation." + settings.LanguageTAG;
    }
    TextManager().LoadLocalisation(localisation, this);

    MousePointer().EnsureLoaded();
    if (settings.HardwareCursor)
        MousePointer().EnableHardwareCursor(true);
    // TODO(app): the key-binding text table (key texts and dialog requests).

    int width = GetBackBufferWidth();
    int height = GetBackBufferHeight();
    GuiRect full{0, 0, width, height};
    m_pHudRoot = new CHudElement(nullptr, &full, 4);
    m_StateFlags |= MCSTATE_RENDER | MCSTATE_MOUSE;
    m_bShowInfo = settings.IsShowInfo != 0;

    m_pConsole = new CConsole();
    m_pConsole->Init(width, height / 2);
    m_pConsole->SetRootGroup(m_pCommandGroup);
    m_pSoundCommandGroup = new CSoundCommandGroup();
    m_pCommandGroup->AddSubGroup(m_pSoundCommandGroup);

    m_pNetCom = new CNetComEngine(this, m_pCommandGroup);
    SoundManager().SetDistanceLimits(4.0f, 20.0f);
    m_pDesktop->SetScreenSize(width, height);
    m_pMenuManager = new CMenuManager(this, m_pCommandGroup);

    if (settings.NetIsHost == 1 || settings.NetIsHost == 2) {
        // TODO(net): client start (wait, host name, direct connect, turn length 4, auto
        // start 2) and host start (prepare the network game, host, LAN lobby dialogs).
        Logger().Warning("Netzwerkstart noch nicht moeglich, starte als Einzelspieler\n");
    }
    m_pNetCom->SetSinglePlayer();
    m_CampaignDifficulty = settings.CampaignDifficulty;
    if (!settings.LevelFile.empty()) {
        // TODO(app): start that level once levels can be started.
        Logger().Warning("Level %s kann noch nicht gestartet werden\n", settings.LevelFile.c_str());
    } else {
        m_pConsole->ExecuteScript(settings.ScriptFilename);
    }
    if (!m_GameEngine)
        StartLogoSequence();

    m_pConsole->ExecuteScript("data/gifcon/bindings2.ini");
    m_bInitialised = 1;
    return true;
}

void CMainControl::StartLogoSequence()
{
    m_bLogoSequenceDone = false;
    StartScreenFade(1, true);
    QueueMessage(MakeMessage(56, {1, 0, 1500}));
    QueueMessage(MakeMessage(48, {2}));
    QueueMessage(MakeMessage(56, {1, 1, 1500}));
    QueueMessage(MakeMessage(56, {0, 0, 1500}));
    QueueMessage(MakeMessage(57));
    QueueDialogMessage(5, "start");
    QueueMessage(MakeMessage(56, {0, 1, 1000}));
    QueueMessage(MakeMessage(58, {1000, 0}));
}

void CMainControl::QueueDialogMessage(int32_t id, const char* dialog)
{
    MessageBlock block = MakeMessage(id);
    AppendTextParam(block, dialog);
    QueueMessage(block);
}

void CMainControl::EndMainControl()
{
    // TODO(app): EndGame once games exist.
    m_Queues.ClearInputQueue();
    if (m_pNetCom) {
        m_pNetCom->CloseSession();
        delete m_pNetCom;
        m_pNetCom = nullptr;
    }
    delete m_pConsole;
    m_pConsole = nullptr;
    delete m_pMenuManager;
    m_pMenuManager = nullptr;
    if (m_pDesktop) {
        m_pDesktop->DeleteChildren();
        m_pDesktop->ReleaseResources();
    }
    delete m_pHudRoot;
    m_pHudRoot = nullptr;
    delete m_pSoundCommandGroup;
    m_pSoundCommandGroup = nullptr;
    delete m_pCommandGroup;
    m_pCommandGroup = nullptr;
    delete m_pDesktop;
    m_pDesktop = nullptr;
    Logger().Info("EndMainControl wurde ausgef\xFChrt\n");
}

bool CMainControl::DoFrame()
{
    if (!IsDeviceReady())
        return true;
    if (m_pNetCom)
        m_pNetCom->ProcessIncomingMessage();
    HandleKeys();
    if (m_StateFlags & MCSTATE_MOUSE)
        HandleMouse();
    // TODO(game): the game tick, shadow passes, camera transforms and world rendering run
    // here while flag 1 is set and a game exists.
    ClearFrame(0);
    if (BeginScene())
        EndScene();
    if (m_StateFlags & MCSTATE_RENDER)
        FinishFrame();

    if (m_bStartAutoplay) {
        m_bStartAutoplay = false;
        // TODO(app): command playback of ScreenSaverFile.
    } else if (m_bStopAutoplay) {
        m_bStopAutoplay = false;
        // TODO(app): start LevelFile after autoplay.
    }

    m_Queues.ProcessMainQueue([this](const int32_t* block) { ProcessMessage(block); },
                              [this]() { return m_pMenuManager ? m_pMenuManager->GetOpenDialogCount() : 0; },
                              CClock::GetTickCount());
    return true;
}

void CMainControl::FinishFrame()
{
    int32_t now = CClock::GetTimeMs();
    if (m_FrameCount == 0 && m_FramesThisSecond == 0) {
        m_LastFrameTime = now;
        m_NextSecondMark = now + 1000;
    }
    int elapsed = now - m_LastFrameTime;
    m_LastFrameTime = now;

    if (BeginScene()) {
        SetGuiTransforms();
        DrawGui(elapsed);
        if (!m_bAutoplayRunning)
            MousePointer().DrawSoftwareCursor();
        EndScene();
    }
    if (BeginScene()) {
        DrawPicture();
        // TODO(app): developer overlay, version text, profiler.
        if (m_pConsole)
            m_pConsole->Draw();
        EndScene();
    }
    Present();
    // TODO(app): AVI frames and screenshots.

    ++m_FrameCount;
    ++m_FramesThisSecond;
    if (now - m_NextSecondMark >= 0) {
        m_FrameRate = m_FramesThisSecond;
        m_FramesThisSecond = 0;
        m_NextSecondMark += 1000;
    }
}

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
        m_pHudRoot->Render(4);
    if (m_pDesktop)
        m_pDesktop->Render(GuiRect{0, 0, 1280, 1024});
    int alpha = StepScreenFade(elapsedMs);
    if (alpha >= 0)
        DrawScreenCover(alpha);
}

void CMainControl::StartScreenFade(int durationMs, bool toBlack)
{
    if (durationMs <= 0)
        durationMs = 1;
    m_FadeRemainingMs = durationMs;
    if (toBlack) {
        m_FadeTransparency = 255.0f;
        m_FadeMode = 1;
        m_FadeStep = -255.0f / (float)durationMs;
    } else {
        m_FadeTransparency = 0.0f;
        m_FadeMode = 2;
        m_FadeStep = 255.0f / (float)durationMs;
    }
}

void CMainControl::ResetScreenFade()
{
    m_FadeMode = 0;
    m_FadeRemainingMs = 0;
    m_FadeTransparency = 255.0f;
}

int CMainControl::StepScreenFade(int elapsedMs)
{
    if (m_FadeMode != 1 && m_FadeMode != 2)
        return -1;
    m_FadeRemainingMs -= elapsedMs;
    m_FadeTransparency += (float)elapsedMs * m_FadeStep;
    if (m_FadeRemainingMs <= 0) {
        if (m_FadeMode == 1) {
            m_FadeTransparency = 0.0f;
        } else {
            m_FadeTransparency = 255.0f;
            m_FadeMode = 0;
        }
    }
    if (m_FadeTransparency < 0.0f)
        m_FadeTransparency = 0.0f;
    if (m_FadeTransparency > 255.0f)
        m_FadeTransparency = 255.0f;
    return 255 - (int)m_FadeTransparency;
}

void CMainControl::HandleKeys()
{
    while (std::unique_ptr<CKeyChord> chord = DIEngine().PopKeyChord()) {
        m_bScreenshotRequested = DIEngine().GetBindingChord("KD_HARDCOPY").MatchesPressed(*chord);
        if (m_bAutoplayRunning) {
            DIEngine().ClearKeyChords();
            m_bStopAutoplay = true;
            return;
        }
        bool taken = false;
        if (m_pConsole && m_pConsole->IsVisible()) {
            taken = m_pConsole->OnKey(chord.get());
        } else {
            // TODO(gui): "ESCAPE" as message 382 and "RETURN" as 383 to the desktop, then key
            // events into the widget tree, then the console.
            if (m_pConsole)
                taken = m_pConsole->OnKey(chord.get());
        }
        // TODO(input): with a game running, the key map turns a chord nobody took into a
        // console command.
        (void)taken;
    }
}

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
    DispatchInputEvent(InputEvent{6, 0, 0});
}

void CMainControl::DispatchInputEvent(const InputEvent& event)
{
    int guiType = GuiEventType(event.type);
    if (guiType != 0 && m_pDesktop) {
        CGuiEvent guiEvent(guiType, event.x, event.y);
        m_pDesktop->DispatchEvent(&guiEvent);
    } else if (IsIngameGuiEvent(event.type)) {
        // TODO(hud): hand the record to the running game's in-game GUI.
    }
    if (m_pDesktop)
        m_pDesktop->FlushDeletes();
}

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

void CMainControl::RestoreRenderStates()
{
    // TODO(game): re-apply the game's light.
    DefineRenderStates();
}

void CMainControl::LockGameView(bool locked)
{
    if (!m_GameEngine)
        return;
    if (m_pDesktop)
        m_pDesktop->FlushDeletes();
    // TODO(game): lock the game camera.
    MousePointer().SetLocked(locked);
}

void CMainControl::ProcessNextMessage()
{
    MessageBlock block;
    if (m_Queues.TakeInputMessage(block))
        ProcessMessage(block.data());
}

void CMainControl::ProcessMessage(const int32_t* block)
{
    int32_t id = block[0];
    for (const MessageEntry& entry : MESSAGE_TABLE) {
        if (entry.id == id) {
            (this->*entry.handler)(block);
            return;
        }
    }
}

void CMainControl::HandleGameMessage(const int32_t* block)
{
    // TODO(app): the network session messages 0x10000001 to 0x10000015 and player commands
    // for the handle manager.
    (void)block;
}

void CMainControl::ShowPicture(const std::string& file, bool fadeOut, int durationMs)
{
    // TODO(app): load the picture as a texture and draw it faded.
    m_PictureFile = file;
    m_bPictureFadeOut = fadeOut;
    m_PictureDuration = durationMs;
    m_PictureStart = CClock::GetTickCount();
    m_bPictureShown = true;
    m_Queues.SetStopProcessMsgStatus(MSGSTATUS_HOLD);
}

void CMainControl::DrawPicture()
{
    if (!m_bPictureShown)
        return;
    uint32_t elapsed = CClock::GetTickCount() - m_PictureStart;
    if ((int64_t)elapsed >= (int64_t)m_PictureDuration) {
        m_bPictureShown = false;
        m_Queues.SetStopProcessMsgStatus(MSGSTATUS_RUN);
    }
}

// Message handlers.

void CMainControl::OnCloseDialog(const int32_t* block)
{
    std::string name;
    if (m_pMenuManager && ReadTextParam(block, 0, name))
        m_pMenuManager->CloseDialog(name, true);
}

void CMainControl::OnCloseDialogNow(const int32_t* block)
{
    std::string name;
    if (m_pMenuManager && ReadTextParam(block, 0, name))
        m_pMenuManager->CloseDialog(name, false);
}

void CMainControl::OnOpenDialog(const int32_t* block)
{
    std::string name;
    if (m_pMenuManager && ReadTextParam(block, 0, name))
        m_pMenuManager->OpenDialog(name, true);
}

void CMainControl::OnOpenDialogNow(const int32_t* block)
{
    std::string name;
    if (m_pMenuManager && ReadTextParam(block, 0, name))
        m_pMenuManager->OpenDialog(name, false);
}

void CMainControl::OnLeaveSession(const int32_t*)
{
    // TODO(net): CNetComEngine::Shutdown.
}

void CMainControl::OnHideIngameOptions(const int32_t*)
{
    // TODO(game): with a game, hide its in-game options.
    if (!m_GameEngine && m_pMenuManager)
        m_pMenuManager->CloseDialog("ingameoptions", false);
}

void CMainControl::OnHideQuestMenu(const int32_t*)
{
    if (!m_GameEngine && m_pMenuManager)
        m_pMenuManager->CloseDialog("questmenu", false);
}

void CMainControl::OnCloseOptionsPage2(const int32_t*)
{
    if (!m_GameEngine && m_pMenuManager)
        m_pMenuManager->CloseDialog("ingameoptions2", false);
}

void CMainControl::OnWaitForDialogs(const int32_t*)
{
    m_Queues.SetStopProcessMsgStatus(MSGSTATUS_WAIT_DIALOGS);
}

void CMainControl::OnLobbyOpening(const int32_t*)
{
    // TODO(app): clear the lobby chat and show the LAN lobby dialogs.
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

void CMainControl::OnDeactivateGame(const int32_t*)
{
    m_StateFlags &= ~MCSTATE_GAME;
    Logger().Info("Deactivate GAMEENGINE\n");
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
    MousePointer().Show(true);
    MousePointer().SetPointer(0, 0);
    MousePointer().SetPointer(7, 0);
    MousePointer().SetColor(0);
    MousePointer().SetPosition(MousePointer().GetPosition(), false);
    ClearMessageQueue();
    // TODO(app): campaign levels continue with the current campaign entry.
    if (m_pMenuManager)
        m_pMenuManager->OpenDialog("selectcampaign", false);
    if (m_pDesktop)
        m_pDesktop->RestartMenuMusic();
}

void CMainControl::OnEnterVideoMode(const int32_t*)
{
    m_SavedStateFlags = m_StateFlags;
    m_StateFlags = MCSTATE_VIDEO | MCSTATE_RENDER;
    ChangeDisplayMode(640, 480, g_pSettings->ScreenDepth);
    MousePointer().Show(false);
    QueueMessage(MakeMessage(26));
    QueueMessage(MakeMessage(44));
    // TODO(game): fade the game's music out.
}

void CMainControl::OnLeaveVideoMode(const int32_t*)
{
    ChangeDisplayMode(g_pSettings->ScreenXSize, g_pSettings->ScreenYSize, g_pSettings->ScreenDepth);
    MousePointer().Show(true);
    MousePointer().SetPointer(0, 0);
    MousePointer().SetPointer(7, 0);
    MousePointer().SetColor(0);
    MousePointer().SetPosition(MousePointer().GetPosition(), false);
    m_StateFlags = m_SavedStateFlags;
    // TODO(game): with a game, resume its music.
    if (!m_GameEngine && m_pDesktop)
        m_pDesktop->RestartMenuMusic();
}

void CMainControl::OnBackToStart(const int32_t*)
{
    // TODO(app): close the LAN lobby dialogs.
    QueueMessage(MakeMessage(9));
    QueueDialogMessage(5, "start");
}

void CMainControl::OnHostMigratedMsg(const int32_t*)
{
    // TODO(net): with a game, the network engine takes over the host change.
    if (!m_GameEngine) {
        Logger().Info("bekomme eine SETDPNIDTOHOST Nachricht\n");
        QueueMessage(MakeMessage(9));
        // TODO(app): message box with text 15212 that queues {45, 0}.
    }
}

void CMainControl::OnWaitSeconds(const int32_t* block)
{
    if (block[1] < 1)
        return;
    int64_t ms = (int64_t)block[2] * 1000;
    if (ms < 0)
        ms = 0;
    m_Queues.WaitUntil(CClock::GetTickCount() + (uint32_t)ms);
}

void CMainControl::OnKIOnNewHost(const int32_t*)
{
    // TODO(game): start this machine's computer players after a host change.
    Logger().Info("Ki auf neuen Host gestartet\n");
}

void CMainControl::OnResetKeys(const int32_t*)
{
    g_pSettings->m_KeyMap.LoadDefaultKeys("data/gifcon/defaultkeys.ini");
    QueueDialogMessage(3, "controloptions");
    QueueDialogMessage(5, "controloptions");
}

void CMainControl::OnActivate(const int32_t* block)
{
    if (block[1] < 1)
        return;
    // TODO(game): pause a running game that is not paused yet.
    if (m_pWindow)
        m_pWindow->SetPaused(block[2] != 0);
}

void CMainControl::OnCloseAllDialogs(const int32_t*)
{
    if (m_pMenuManager)
        m_pMenuManager->CloseAllDialogs();
}

void CMainControl::OnRelaunchLobby(const int32_t*)
{
    m_bRelaunchLobby = true;
    if (m_pWindow)
        m_pWindow->PostClose();
}

void CMainControl::OnShowLogo(const int32_t* block)
{
    if (block[1] < 3)
        return;
    const char* file = nullptr;
    if (block[2] == 0)
        file = "data/gfx/qmlogo.tga";
    else if (block[2] == 1)
        file = "data/gfx/pvlogo.tga";
    if (file)
        ShowPicture(file, block[3] == 1, block[4]);
}

void CMainControl::OnLogoSequenceDone(const int32_t*)
{
    m_bLogoSequenceDone = true;
}

void CMainControl::OnScreenFade(const int32_t* block)
{
    if (block[1] < 2)
        return;
    StartScreenFade(block[2], block[3] == 1);
}

// Render device.

bool CMainControl::IsDeviceReady() const
{
    return !g_pRenderDevice || g_pRenderDevice->IsDeviceReady();
}

int CMainControl::GetBackBufferWidth() const
{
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

void CMainControl::DrawScreenCover(int alpha)
{
    if (!g_pRenderDevice)
        return;
    float w = (float)GetBackBufferWidth();
    float h = (float)GetBackBufferHeight();
    uint32_t colour = (uint32_t)(alpha & 0xFF) << 24;
    ScreenVertex quad[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f},
        {w, 0.0f, 0.0f, 1.0f, colour, 0, 1.0f, 0.0f},
        {0.0f, h, 0.0f, 1.0f, colour, 0, 0.0f, 1.0f},
        {w, h, 0.0f, 1.0f, colour, 0, 1.0f, 1.0f},
    };
    g_pRenderDevice->ApplyStateBlock("alpharect1");
    g_pRenderDevice->DrawScreenTriangleStrip(quad, 4);
}

bool CMainControl::ChangeDeviceMode(int width, int height, int depth)
{
    if (!g_pRenderDevice)
        return false;
    uint32_t rate = 0;
    if (!g_pRenderDevice->IsWindowed()) {
        CAdapterEnumerator modes;
        modes.Enumerate();
        rate = (uint32_t)ChooseFullScreenRate(modes, width, height, depth, g_pSettings->RefreshRate);
    }
    return g_pRenderDevice->ChangeDisplayMode(width, height, depth, rate);
}

void CMainControl::ApplyGamma()
{
    if (g_pRenderDevice)
        g_pRenderDevice->SetGamma(g_pSettings->Gamma, g_pSettings->Gamma, g_pSettings->Gamma);
}

void CMainControl::DefineRenderStates()
{
    if (g_pRenderDevice)
        CRenderPasses::Define(*g_pRenderDevice, m_EnableFog != 0);
}

int ChooseFullScreenRate(const CAdapterEnumerator& modes, int width, int height, int depth, int wishedRate)
{
    uint32_t format = CAdapterEnumerator::BackBufferFormat(depth);
    if (wishedRate > 0 && modes.HasMode(0, (uint32_t)width, (uint32_t)height, (uint32_t)wishedRate, format)) {
        Logger().Info("setze refreshrate auf %dHz\n", wishedRate);
        return wishedRate;
    }
    int best = modes.BestRefreshRate(0, (uint32_t)width, (uint32_t)height, format);
    if (best < 0)
        best = 0;
    Logger().Info("setze bestrefreshrate auf %dHz\n", best);
    return best;
}
