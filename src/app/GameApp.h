#pragma once
// The application object: start-up, the main loop and the shutdown, in that order.
//
// The program's single instances come in two kinds. Services that need no start-up order
// (logger, resource archive, input engine, mouse pointer, text manager, sound manager) are
// function-local statics reached through an accessor (Logger(), DIEngine(), ...). Objects with
// a start-up and shutdown order (settings, main control, main frame, render device) are owned
// here through std::unique_ptr, created and destroyed in the order InitInstance and Shutdown
// give; where other code needs one of them, a non-owning global pointer (g_pSettings,
// g_pRenderDevice) names it while it lives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLimiter.h"
#include "app/InstanceLock.h"
#include "app/MessagePump.h"
#include "engine/maths/Matrix4.h"
#include "platform/InputScript.h"
#include "platform/Window.h"

class CMainControl;
class CMainFrame;
class CRenderDevice;
class CSettings;

// The GUI's view and projection, computed once at start-up.
extern Matrix4 g_DefaultView;
extern Matrix4 g_DefaultProjection;

class CGameApp : public CMessagePump::CSink {
public:
    // Exit codes of a start-up that did not reach the main loop.
    enum : int {
        EXIT_OK = 0,
        EXIT_ARCHIVE_VERSION = 2,
        EXIT_SETTINGS = 3,
        EXIT_WINDOW = 4,
        EXIT_DEVICE = 5,
    };

    CGameApp();
    ~CGameApp() override;
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    // False ends the program with GetExitCode(); a second instance ends silently with 0.
    bool InitInstance(const std::vector<std::string>& args);
    // The main loop and the shutdown; the program's exit code.
    int Run();
    int GetExitCode() const { return m_ExitCode; }

    // The lobby client's folder; there is no registry, so there never is one.
    bool ReadLobbyInstallDir(std::string& result);
    void LaunchLobbyClient(const std::string& folder);

    // Ends the loop after this many passes (0 = never); for automated runs.
    void SetFrameLimit(uint32_t passes) { m_FrameLimit = passes; }
    // Injected input for tests of the whole program (see platform/InputScript.h).
    bool SetInputScript(const std::string& path) { return m_InputScript.Load(path); }
    // Paced time (core/Clock.h): every pass is ms of the game's time, the script's waits
    // included, and the main loop never sleeps.
    void SetPassLength(int ms);
    // Only the frames the input script takes screenshots of are drawn into the back buffer; the
    // others build the scene and leave the pixels out.
    void SetDrawnOnlyForScreenshots(bool on) { m_DrawnOnlyForScreenshots = on; }
    uint32_t GetPassCount() const { return m_PassCount; }
    CMainControl* GetMainControl() const { return m_pMainControl.get(); }

    // The message pump hands window messages to the frame and keys to the input engine.
    void DispatchMessage(const WindowMessage& message) override;
    void OnKeyMessage(uint32_t wParam, int32_t lParam, int character) override;

private:
    void Shutdown();
    void ReleaseSettings();
    bool CreateRenderDevice(CSettings& settings);
    void DestroyRenderDevice();

    CInstanceLock m_InstanceLock;
    // The accelerator table's one entry, Alt+F4, mapped to a command nobody handles.
    bool m_hAccelTable = false;
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<CRenderDevice> m_pRenderDevice;
    std::unique_ptr<CMainControl> m_pMainControl;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::string m_LobbyInstDir;
    std::unique_ptr<CMessagePump> m_pPump;
    CSystemFrameClock m_Clock;
    uint32_t m_FrameLimit = 0;
    bool m_DrawnOnlyForScreenshots = false;
    CInputScript m_InputScript;
    uint32_t m_PassCount = 0;
    int m_ExitCode = EXIT_OK;
};
