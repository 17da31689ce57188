#pragma once
// The program's one window and its message loop.
//
// The game's input and application code is written against Win32 window messages, so the
// window hands out exactly those: message ids (WM_KEYDOWN 0x100, WM_CHAR 0x102, WM_MOUSEMOVE
// 0x200, ...), virtual-key codes (VK_*) in wParam and Win32's lParam packing (key repeat and
// scan code bits, client coordinates x | y << 16). Key bindings and saved key maps carry the
// VK numbers, which is why they must not change.
//
// A key that produces a character is followed by its WM_CHAR, as TranslateMessage would do:
// printable characters in the Windows-1252 code of the character (characters outside it are
// dropped), control characters from the key itself (Return 13, Backspace 8, Tab 9, Escape 27,
// Ctrl+A..Ctrl+Z 1..26). With Alt held keys arrive as WM_SYSKEYDOWN/WM_SYSKEYUP.
//
// Mouse messages carry coordinates in the game's picture (client coordinates whenever the
// window has the picture's size); WM_MOUSEMOVE additionally carries the relative motion
// (dx, dy), which is all that moves in relative mode.
//
// Events are pumped on the main thread only (PeekMessage). A window needs SDL's video
// subsystem; Create fails (with a log line) when no display can be opened, and headless code
// runs without a window.
#include <bitset>
#include <cstdint>
#include <deque>
#include <string>

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_USER = 0x0400,
};
// wParam of mouse messages.
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };
// wParam of WM_SIZE and WM_ACTIVATE.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1 };
constexpr int WHEEL_DELTA = 120;

enum : uint32_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
    // '0'..'9' = 0x30..0x39, 'A'..'Z' = 0x41..0x5A
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7,
    VK_NUMPAD8, VK_NUMPAD9,
    VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

struct WindowMessage {
    uint32_t message = WM_NULL;
    uint32_t wParam = 0;
    int32_t lParam = 0;
    int32_t dx = 0, dy = 0; // WM_MOUSEMOVE: relative motion
    uint32_t time = 0;      // milliseconds, the event's own time stamp
};

inline int32_t MakeLParam(int32_t low, int32_t high) { return int32_t((uint32_t(low) & 0xFFFF) | (uint32_t(high) << 16)); }

// Where the game's picture sits in a window of another size: as large as fits with its aspect
// kept, centred, the rest black. Full screen keeps the desktop's mode (a virtual display or a
// desktop without a mode switch has only that one), so this is how the picture fills it.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
// Full screen: the window covers its display in the desktop's mode (no mode switch, which
// fails on many desktops and on a virtual display). Windowed: a bordered window of the given
// size. For CPlatformWindow and the graphics back end, which holds the SDL_Window*.
bool ApplyNativeWindowMode(void* sdlWindow, bool fullScreen, int width, int height);

class CPlatformWindow {
public:
    CPlatformWindow() = default;
    ~CPlatformWindow();
    CPlatformWindow(const CPlatformWindow&) = delete;
    CPlatformWindow& operator=(const CPlatformWindow&) = delete;

    // Title is Windows-1252 game text. The window carries an OpenGL 2.1+ compatibility context's pixel format.
    bool Create(const char* title, int width, int height, bool fullScreen);
    void Destroy();
    bool IsOpen() const { return m_Window != nullptr; }

    // The next message, pumping the system when the queue is empty; false when there is none.
    bool PeekMessage(WindowMessage& out);
    // Queues a message behind the pending ones (WM_QUIT, WM_USER + n, injected input).
    void PostMessage(const WindowMessage& message);

    void SetTitle(const char* title);
    bool SetFullScreen(bool fullScreen, int width, int height);
    bool IsFullScreen() const { return m_FullScreen; }
    void GetClientSize(int& width, int& height) const;
    void ShowCursor(bool show);
    // The system cursor's picture: B8G8R8A8 pixels, top row first, with its hot spot. False
    // (the cursor keeps its picture) when the system refuses it.
    bool SetCursorImage(const uint8_t* bgra, int width, int height, int hotX, int hotY);
    // Relative mode hides the pointer and reports only motion (dx, dy).
    void SetRelativeMouseMode(bool on);
    // Puts the system cursor at a picture position; its motion arrives as a mouse message.
    void WarpMouse(int x, int y);
    // Mouse messages carry positions in the game's picture (the size given to Create or
    // SetFullScreen), wherever FitPicture put it in the window; these convert between the two.
    void WindowToPicture(int& x, int& y) const;
    void PictureToWindow(int& x, int& y) const;
    bool HasFocus() const;
    // Down state of a virtual key right now (GetAsyncKeyState's top bit as a bool), as the
    // events pumped so far tell it: injected input (see InputScript.h) counts like real keys.
    bool IsKeyDown(uint32_t vk) const;

    void* GetNativeWindow() const { return m_Window; } // SDL_Window*, for the graphics back end

private:
    void Pump();
    void TrackDownState(const void* sdlEvent);
    PictureRect PictureInWindow() const;

    void* m_Window = nullptr;
    void* m_Cursor = nullptr; // SDL_Cursor* of the last SetCursorImage
    bool m_FullScreen = false;
    int m_PictureWidth = 0, m_PictureHeight = 0;
    std::deque<WindowMessage> m_Queue;
    std::bitset<512> m_DownScancodes;
    uint32_t m_DownButtons = 0; // SDL button masks
};
