#include "app/GameApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/GameCommandLineInfo.h"
#include "app/GameFrontEnd.h"
#include "app/MainControl.h"
#include "app/MainFrame.h"
#include "app/Screenshot.h"
#include "app/Settings.h"
#include "app/StaleTempFiles.h"
#include "core/Clock.h"
#include "core/CodePage.h"
#include "core/LogDebugOutput.h"
#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "engine/device/AdapterEnumerator.h"
#include "engine/device/GfxConfig.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/maths/Vector3.h"
#include "gui/2DResourceCache.h"
#include "input/DIEngine.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"

Matrix4 g_DefaultView;
Matrix4 g_DefaultProjection;

namespace {

constexpr const char* PRODUCT_TITLE = "Korvanth";
constexpr const char* SETTINGS_FILE = "Engine.ini";
// Temporary files older than this belong to no write still running.
constexpr std::chrono::seconds kStaleTempAge{600};
// "IsLogFileOn" 3: the log file with the debug lines.
constexpr int kLogFileWithDebug = 3;

}  // namespace

CGameApp::CGameApp() = default;

CGameApp::~CGameApp()
{
    // A start-up that ended early: the same order as Shutdown, without its steps.
    m_pPump.reset();
    GameFrontEnd().SetWindow(nullptr);
    m_pMainFrame.reset();
    m_pMainControl.reset();
    ReleaseSettings();
    DestroyRenderDevice();
}

void CGameApp::ReleaseSettings()
{
    // Destroying the settings writes them back.
    g_pSettings = nullptr;
    m_pSettings.reset();
}

bool CGameApp::ReadLobbyInstallDir(std::string& result)
{
    // No registry on this platform: the value can never be read, result stays as it is.
    (void)result;
    return false;
}

void CGameApp::LaunchLobbyClient(const std::string& folder)
{
    // Without an installed client there is nothing to start, and the folder never comes
    // from outside; a client, should one ever exist, starts by posix_spawn with an argument
    // vector, never through a shell.
    (void)folder;
    Logger().Info("kein Lobby-Programm installiert\n");
}

bool CGameApp::InitInstance(const std::vector<std::string>& args)
{
    // Whether the log file is wanted is known only once the settings are read; what the steps
    // before log is kept until then, so a start that fails early still leaves a trace.
    char startTime[32];
    time_t now = time(nullptr);
    strftime(startTime, sizeof(startTime), "%d.%m.%y, %H:%M:%S", localtime(&now));
    Logger().SetOutputFlags(LOGOUT_BUFFER, 0);
    Logger().Info("Logdatei vom %s. Game.exe ist vom %s %s\n\n", startTime, __DATE__, __TIME__);

    // 1. One instance only. The second ends at once, but says why: a player who starts the game
    // again while its window is hidden would otherwise see nothing happen at all.
    if (!m_InstanceLock.Acquire(CInstanceLock::DefaultPath(PRODUCT_TITLE))) {
        Logger().Warning("%s l\xe4uft bereits, ein zweites Mal startet es nicht.\n", PRODUCT_TITLE);
        Logger().EndStartupBuffer(true);
        ShowMessageBox(nullptr, "Korvanth l\xe4uft bereits.", PRODUCT_TITLE, MB_OK | MB_ICONWARNING);
        m_ExitCode = EXIT_OK;
        return false;
    }
    // Left by a run killed while it wrote (only one run at a time gets here).
    for (const char* folder : {".", "savegame", "savegame/multiplayer", "savegame/autoplay"})
        RemoveStaleTempFiles(folder, kStaleTempAge);
    // 2. The accelerator table.
    m_hAccelTable = true;

    // 3. Resource archives.
    const int mounted = ResourceArchive().Mount("kvt");
    if (mounted == CResourceArchive::MOUNT_NO_ARCHIVE) {
        std::error_code error;
        if (std::filesystem::is_directory("data", error))
            Logger().Info("kein Ressourcenarchiv kvt0.qma, die Daten kommen aus dem Ordner data\n");
        else
            Logger().Warning("weder Ressourcenarchiv kvt0.qma noch Datenordner data gefunden\n");
    }
    if (mounted == CResourceArchive::MOUNT_WRONG_HEADER) {
        Logger().Error("Falsche QMA-Versionen gefunden. Abbruch.\n");
        Logger().EndStartupBuffer(true);
        ShowMessageBox(nullptr, "Falsche QMA-Versionen gefunden. Abbruch.", PRODUCT_TITLE, MB_OK | MB_ICONERROR);
        m_ExitCode = EXIT_ARCHIVE_VERSION;
        return false;
    }
    // 4. The graphics card's defaults.
    GfxConfig().Detect();

    // 5. Settings.
    m_pSettings = std::make_unique<CSettings>();
    g_pSettings = m_pSettings.get();
    if (!m_pSettings->Load(SETTINGS_FILE)) {
        Logger().EndStartupBuffer(true);
        ShowMessageBox(nullptr, "Die Einstellungen (Engine.ini) konnten weder gelesen noch geschrieben werden. Abbruch.",
                       PRODUCT_TITLE, MB_OK | MB_ICONERROR);
        m_ExitCode = EXIT_SETTINGS;
        return false;
    }
    CSettings& settings = *m_pSettings;

    // 6. Log output; the lines kept so far open the file.
    uint32_t flags = 0;
    if (settings.IsLogFileOn == 1)
        flags |= LOGOUT_FILE;
    else if (settings.IsLogFileOn == 2)
        flags |= LOGOUT_FILE | LOGOUT_NOFLUSH;
    else if (settings.IsLogFileOn == kLogFileWithDebug)
        flags |= LOGOUT_FILE | LOGOUT_DEBUG_FILE;
    Logger().SetOutputFlags(flags | LOGOUT_LISTENERS, LOGOUT_BUFFER);
    Logger().EndStartupBuffer(false);

    // 7. Command line.
    CGameCommandLineInfo commandLine(settings);
    commandLine.ParseCommandLine(args);

    // 8. Main control.
    m_pMainControl = std::make_unique<CMainControl>();

    // 9. Main frame.
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->SetMainControl(m_pMainControl.get());
    if (!m_pMainFrame->Create(PRODUCT_TITLE, settings)) {
        ShowMessageBox(nullptr, "Das Fenster konnte nicht ge\xF6" "ffnet werden. Abbruch.", PRODUCT_TITLE,
                       MB_OK | MB_ICONERROR);
        m_ExitCode = EXIT_WINDOW;
        return false;
    }

    // 10.-15. Render device.
    if (!CreateRenderDevice(settings)) {
        Logger().Info("konnte DDraw nicht initialisieren\n");
        m_ExitCode = EXIT_DEVICE;
        return false;
    }

    // 16. The GUI's matrices: eye 20000 in front of the origin.
    const float distance = 20000.0f;
    Mat4LookAt(g_DefaultView, Vector3(0.0f, 0.0f, -distance), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
               0.0f);
    Mat4PerspectiveFov(g_DefaultProjection, distance / 2.0f + 100.0f, 100.0f - distance / 2.0f, 0.1f, 1.0f);

    // 17. Animations follow game time from 0.
    SetRealTimeAnimation(false);
    SetAnimationClock(0);

    // 18.-20. Window, lobby, main control's frame.
    m_pMainFrame->PlaceWindow();
    bool lobby = ReadLobbyInstallDir(m_LobbyInstDir);
    m_pMainControl->SetLobbyInstalled(lobby);
    m_pMainControl->SetWindow(m_pMainFrame.get());
    m_pPump = std::make_unique<CMessagePump>(m_pMainFrame->GetWindow(), *this);
    m_pPump->SetAcceleratorTable(m_hAccelTable);

    // 21.-22. Render passes and the main control's second stage.
    m_pMainControl->DefineRenderStates();
    m_pMainControl->Init(m_pMainFrame.get());

    // 23. Input engine.
    bool fullScreen = settings.ScreenFormat == 0;
    CPlatformWindow* window = &m_pMainFrame->GetWindow();
    DIEngine().SetKeyStateQuery([window](uint32_t vk) { return window->IsKeyDown(vk); });
    GameFrontEnd().SetWindow(window);
    DIEngine().SetDoubleClickTimeout(uint32_t(std::max(0, settings.DoubleClickTimeout)));
    DIEngine().Init(fullScreen);
    DIEngine().SetScreenSize(m_pMainControl->GetBackBufferWidth(), m_pMainControl->GetBackBufferHeight());
    DIEngine().Poll();
    DIEngine().SetMouseSpeed(6 * settings.MouseSpeed + 40);

    // 24. Activation messages of the window's creation are stale now.
    m_pMainControl->ClearInputQueue();
    return true;
}

void CGameApp::SetPassLength(int ms)
{
    CClock::SetPassLength(ms);
    if (ms > 0)
        m_InputScript.SetClock([] { return double(CClock::GetTickCount()) / 1000.0; });
    else
        m_InputScript.SetClock(nullptr);
}

void CGameApp::DispatchMessage(const WindowMessage& message)
{
    if (m_pMainFrame)
        m_pMainFrame->DispatchMessage(message);
}

void CGameApp::OnKeyMessage(uint32_t wParam, int32_t lParam, int character)
{
    DIEngine().OnKeyMessage(wParam, lParam, character);
    if (m_pMainControl && character >= 32 && character < 256)
        m_pMainControl->OnTypedCharacter(Cp1252ToUnicode(uint8_t(character)));
}

int CGameApp::Run()
{
    CFrameLimiter limiter(m_Clock);
    double loopStart = m_Clock.NowMs();
    double workMs = 0.0;
    bool quit = false;
    while (!quit) {
        const double passStart = m_Clock.NowMs();
        limiter.BeginPass();
        DIEngine().Poll();
        const uint32_t scriptPass = m_InputScript.BeginPass(m_PassCount);
        if (m_pMainFrame)
            m_InputScript.Inject(scriptPass, m_pMainFrame->GetWindow());
        if (m_pPump && m_pPump->PumpAll(g_pSettings->ActivateAltF4 != 0))
            quit = true;
        // The frames an AVI records are looked at too.
        if (m_DrawnOnlyForScreenshots && m_pRenderDevice)
            if (auto* device = dynamic_cast<CGfxDeviceBase*>(m_pRenderDevice->GetD3DDevice()))
                device->SetBackBufferDrawsSkipped(m_InputScript.ScreenshotsAt(scriptPass).empty() &&
                                                  !(m_pMainControl && m_pMainControl->AviCapture().IsAviRecording()));
        if (m_pMainFrame) {
            if (!m_pMainFrame->IsPaused())
                m_pMainControl->DoFrame();
            m_pMainControl->ProcessNextMessage();
        }
        if (m_pRenderDevice)
            for (const std::string& file : m_InputScript.ScreenshotsAt(scriptPass))
                SaveShownFrame(*m_pRenderDevice, file);
        ++m_PassCount;
        if (m_FrameLimit != 0 && m_PassCount == m_FrameLimit && m_pMainFrame)
            m_pMainFrame->PostClose();
        if (CClock::GetPassLength() > 0) {
            // Paced time: the next pass starts at once, a pass later in the game's time.
            workMs += m_Clock.NowMs() - passStart;
            CClock::EndPass();
        } else {
            limiter.EndPass();
            workMs += limiter.GetLastWorkMs();
        }
    }
    double seconds = (m_Clock.NowMs() - loopStart) / 1000.0;
    Logger().Info("Hauptschleife beendet: %u Durchl\xE4ufe in %.2f s (%.1f pro Sekunde, %.2f ms Arbeit je Durchlauf)\n",
                  m_PassCount, seconds, seconds > 0.0 ? m_PassCount / seconds : 0.0,
                  m_PassCount ? workMs / m_PassCount : 0.0);
    Shutdown();
    return 0;
}

void CGameApp::Shutdown()
{
    if (m_pMainControl && m_pMainControl->IsLobbyRelaunchRequested())
        LaunchLobbyClient(std::string(m_LobbyInstDir));
    if (m_pMainControl)
        m_pMainControl->EndMainControl();
    C2DResourceCache::DeleteAll();
    DIEngine().Release();
    ReleaseSettings();
    DestroyRenderDevice();
    m_pPump.reset();
    GameFrontEnd().SetWindow(nullptr);
    m_pMainFrame.reset();
    m_pMainControl.reset();
}

bool CGameApp::CreateRenderDevice(CSettings& settings)
{
    m_pRenderDevice = std::make_unique<CRenderDevice>();
    g_pRenderDevice = m_pRenderDevice.get();
    CPlatformWindow* window = &m_pMainFrame->GetWindow();
    bool ok;
    if (settings.ScreenFormat != 0) {
        ok = g_pRenderDevice->Init(window, 0, D3DDEVTYPE_HAL, settings.ScreenXSize, settings.ScreenYSize,
                                   settings.CompressedTextures, false, true, 2);
    } else {
        CAdapterEnumerator modes;
        modes.Enumerate();
        int rate = ChooseFullScreenRate(modes, settings.ScreenXSize, settings.ScreenYSize, settings.ScreenDepth,
                                        settings.RefreshRate);
        GfxFormat format = (GfxFormat)CAdapterEnumerator::BackBufferFormat(settings.ScreenDepth);
        ok = g_pRenderDevice->ChooseDepthFormat(window, 0, D3DDEVTYPE_HAL, settings.ScreenXSize, settings.ScreenYSize,
                                                format, (uint32_t)rate, settings.CompressedTextures, false, false,
                                                false, 2);
        // Only a rate the adapter named is worth keeping; 0 would lose the wish for next time.
        if (ok && rate > 0) {
            settings.RefreshRate = rate;
            m_pMainControl->SetRefreshRate(rate);
        }
    }
    if (!ok)
        return false;
    g_pRenderDevice->m_DefaultTextureFormat = settings.ScreenDepth == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4;
    g_pRenderDevice->SetGamma(settings.Gamma, settings.Gamma, settings.Gamma);
    return true;
}

void CGameApp::DestroyRenderDevice()
{
    if (!m_pRenderDevice)
        return;
    m_pRenderDevice->Shutdown();
    g_pRenderDevice = nullptr;
    m_pRenderDevice.reset();
}
