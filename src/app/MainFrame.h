#pragma once
// The game's one top-level window. It is sized and styled for windowed or full-screen play,
// keeps the paused state the main loop honours, turns activation into a pause or resume
// message for the main control, restores the device after a resume and hands mouse
// messages to the input engine while that engine does not read the mouse itself.
#include <cstdint>

#include "gui/MousePointer.h"
#include "platform/Window.h"

#include <string>

class CMainControl;
class CSettings;

class CMainFrame {
public:
    CMainFrame() = default;
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    void SetMainControl(CMainControl* control) { m_pMainControl = control; }
    // Opens the window for the settings' screen mode; false without a display.
    bool Create(const char* title, const CSettings& settings);
    // Sizes the window to the device's back buffer.
    void PlaceWindow();
    bool IsPaused() const { return m_bPaused != 0; }
    // Message 51 of the main control: pause, or resume with a device reset.
    void SetPaused(bool paused);
    // The frame's message map; false when nothing handled the message.
    void DispatchMessage(const WindowMessage& message);
    // Activation as the window reports it: pause or resume message into the input queue.
    void OnActivate(uint32_t state, bool minimised);

    // Close requests: the main loop ends on either.
    void PostClose();
    void PostQuit();

    CPlatformWindow& GetWindow() { return m_Window; }
    bool IsMinimised() const { return m_bMinimised; }

private:
    // The window's system cursor as the mouse pointer's hardware cursor.
    class CWindowCursor : public IHardwareCursor {
    public:
        explicit CWindowCursor(CPlatformWindow& window) : m_Window(window) {}
        bool SetCursorImage(const std::string& file, int hotX, int hotY) override;
        // The system cursor already stands where the mouse is.
        void SetCursorPosition(int, int) override {}
        void ShowCursor(bool show) override { m_Window.ShowCursor(show); }

    private:
        CPlatformWindow& m_Window;
    };

    CPlatformWindow m_Window;
    CWindowCursor m_Cursor{m_Window};
    CMainControl* m_pMainControl = nullptr;
    uint8_t m_bPaused = 0;
    bool m_bMinimised = false;
};
