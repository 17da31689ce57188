/*
 * Links the platform window to the main control, the input engine and the mouse pointer.
 * DispatchMessage sorts the window's messages: activation and minimising go through OnActivate,
 * which only queues a pause or resume request, while mouse messages go straight to the input
 * engine. SetPaused does the work of such a request, and on a resume it resets the device and then
 * brings back what depends on it.
 */
#include "app/MainFrame.h"

#include "app/MainControl.h"
#include "app/Settings.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/TgaImage.h"
#include "gui/2DResourceCache.h"
#include "gui/MousePointer.h"
#include "input/DIEngine.h"

#include <vector>

CMainFrame::~CMainFrame()
{
    // The pointer holds the address of m_Cursor, a member of this frame that forwards to the
    // window, so it is detached before either goes.
    MousePointer().SetHardwareCursor(nullptr);
    m_Window.Destroy();
}

bool CMainFrame::CWindowCursor::SetCursorImage(const std::string& file, int hotX, int hotY)
{
    CEngineFile in;
    std::vector<uint8_t> bytes;
    CTgaImage picture;
    if (file.empty() || !in.Open(file) || !in.ReadAll(bytes) || !picture.LoadFromMemory(bytes.data(), bytes.size(), file))
        return false;
    const int w = picture.GetWidth(), h = picture.GetHeight(), bpp = picture.GetBitsPerPixel() / 8;
    // From here bpp counts bytes per pixel; only 24 and 32 bit pictures are taken.
    if (w <= 0 || h <= 0 || (bpp != 3 && bpp != 4) || !picture.GetPixels())
        return false;
    // Stored bottom row first; the cursor wants the top row first and an alpha byte.
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    // Flips the rows: with h = 4, target row 0 reads stored row 3. A picture without alpha becomes
    // fully opaque.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from = picture.GetPixels() + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * size_t(bpp);
            uint8_t* to = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = bpp == 4 ? from[3] : 0xFF;
        }
    return m_Window.SetCursorImage(bgra.data(), w, h, hotX, hotY);
}

bool CMainFrame::Create(const char* title, const CSettings& settings)
{
    bool fullScreen = settings.ScreenFormat == 0;
    if (!m_Window.Create(title, settings.ScreenXSize, settings.ScreenYSize, fullScreen))
        return false;
    // The game draws its own pointer until the input engine and the HUD take over.
    m_Window.ShowCursor(false);
    // Attached only after the window has opened, as the cursor works through it.
    MousePointer().SetHardwareCursor(&m_Cursor);
    return true;
}

void CMainFrame::PlaceWindow()
{
    if (!m_Window.IsOpen() || !g_pRenderDevice)
        return;
    // The client area is the back buffer, windowed or full screen.
    m_Window.SetFullScreen(!g_pRenderDevice->IsWindowed(), g_pRenderDevice->GetWidth(), g_pRenderDevice->GetHeight());
}

void CMainFrame::OnActivate(uint32_t state, bool minimised)
{
    bool windowed = g_pSettings && g_pSettings->ScreenFormat != 0;
    // A window pauses only when minimised and plays on without the focus; full screen runs only in
    // the state WA_ACTIVE. Missing settings count as full screen.
    bool resumed = windowed ? !minimised : state == WA_ACTIVE;
    Logger().Info("%s\n", resumed ? "App resumed" : "App paused");
    // The parameter is 1 for a pause and 0 for a resume.
    if (m_pMainControl)
        m_pMainControl->QueueInputMessage(MakeMessage(MCMSG_ACTIVATE, {resumed ? 0 : 1}));
}

void CMainFrame::SetPaused(bool paused)
{
    if (!m_pMainControl || !m_pMainControl->IsInitialised())
        return;
    if (paused) {
        m_bPaused = 1;
        return;
    }
    // Without a device the resume is not carried out and the frame stays paused.
    if (!g_pRenderDevice)
        return;
    // The order matters: cached 2D resources are given up before the reset and restored on the
    // device after it. Render states, pointer and gamma follow last, since they need the reset
    // device.
    C2DResourceCache::InvalidateAll();
    g_pRenderDevice->ResetDevice();
    C2DResourceCache::RestoreAll();
    m_bPaused = 0;
    DIEngine().AcquireMouse();
    m_pMainControl->RestoreRenderStates();
    MousePointer().ReloadPointer();
    MousePointer().SetPosition(MousePointer().GetPosition(), true);
    m_pMainControl->ApplyGamma();
}

void CMainFrame::DispatchMessage(const WindowMessage& msg)
{
    switch (msg.message) {
    case WM_ACTIVATE:
        // The low word is the activation state, the high word is nonzero for a minimised window.
        OnActivate(msg.wParam & 0xFFFF, m_bMinimised || (msg.wParam >> 16) != 0);
        break;
    case WM_SIZE:
        // m_bMinimised lets only a change through, so repeated size messages do not pause or
        // resume again.
        if (msg.wParam == SIZE_MINIMIZED && !m_bMinimised) {
            m_bMinimised = true;
            OnActivate(WA_INACTIVE, true);
        } else if (msg.wParam != SIZE_MINIMIZED && m_bMinimised) {
            m_bMinimised = false;
            OnActivate(WA_ACTIVE, false);
        }
        break;
    case WM_SYSKEYDOWN:
        // The system's own Alt+F4: close the window.
        if (msg.wParam == VK_F4)
            PostClose();
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (!DIEngine().HoldsMouse()) {
            // The 16-bit halves are signed: 0xFFFB is -5, a position left of or above the client
            // area.
            int x = (int16_t)(msg.lParam & 0xFFFF);
            int y = (int16_t)((uint32_t)msg.lParam >> 16);
            DIEngine().OnMouseMessage(msg.message, x, y);
        }
        break;
    case WM_MOUSEWHEEL:
        if (!DIEngine().HoldsMouse())
            DIEngine().OnWheel((int16_t)(msg.wParam >> 16));
        break;
    default:
        break;
    }
}

// Posts the request instead of destroying the window, which stays open until the message is read.
void CMainFrame::PostClose()
{
    WindowMessage m;
    m.message = WM_CLOSE;
    m_Window.PostMessage(m);
}

void CMainFrame::PostQuit()
{
    WindowMessage m;
    m.message = WM_QUIT;
    m_Window.PostMessage(m);
}
