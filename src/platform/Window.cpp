/*
 * Runs one SDL window behind a message queue in the Win32 style. PeekMessage hands out queued
 * messages and calls Pump when there are none; Pump records which keys and buttons are held,
 * translates the SDL events and converts mouse positions. The picture has its own size, set by
 * Create and SetFullScreen, and FitPicture scales it into the window with black bars where the
 * shapes differ. Mouse coordinates cross between the two through WindowToPicture and
 * PictureToWindow. Destroy leaves SDL's video subsystem running, so that Create can be called
 * again.
 */
#include "platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Logger.h"
#include "platform/MessageBox.h"
#include "platform/SdlEventTranslation.h"

namespace {
SDL_Window* Sdl(void* window) { return static_cast<SDL_Window*>(window); }

// Relies on the Win32 numbering, where the button messages lie between WM_MOUSEMOVE and
// WM_MOUSEWHEEL.
bool IsMouseMessage(uint32_t message) { return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL; }
} // namespace

bool ApplyNativeWindowMode(void* sdlWindow, bool fullScreen, int width, int height)
{
    SDL_Window* window = Sdl(sdlWindow);
    if (!window) return false;
    if (fullScreen) {
        // The window first covers the display itself: without a window manager (a bare X server,
        // a virtual display) nobody acts on the full-screen request, and the window would keep
        // its old size while SDL takes it for the display's.
        SDL_Rect bounds{};
        // SDL gives a negative index when it cannot tell the display; the first one is used then.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        // The desktop variant keeps the display's current mode, so width and height have no effect
        // in this branch.
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Logger().Warning("Vollbild nicht m\xf6glich: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }
    const bool wasFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Full screen has to end before the border and size are set, so that these apply to the normal
    // window.
    if (wasFullScreen && SDL_SetWindowFullscreen(window, 0) != 0) {
        Logger().Warning("Bildschirmmodus konnte nicht gewechselt werden: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, width, height);
    // Recentred only on leaving full screen, where the window was moved to the display's corner. A
    // plain change of size leaves the window where the user put it.
    if (wasFullScreen) SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
}

PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    // With no usable size there is no ratio to keep, and the divisions below could divide by zero;
    // the whole window is returned, with negative sizes taken as 0.
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return PictureRect{0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
    // Compares the two shapes by cross-multiplying, without fractions. An 800x600 picture in a
    // 1920x1080 window: 1920 * 600 is more than 1080 * 800, so the height fills the window, the
    // width becomes 1080 * 800 / 600 = 1440, and x = (1920 - 1440) / 2 = 240.
    PictureRect r;
    // In 64 bits: sizes multiply past 2^31 on a large desktop.
    if (int64_t(windowWidth) * pictureHeight <= int64_t(windowHeight) * pictureWidth) {
        r.width = windowWidth;
        r.height = int(int64_t(windowWidth) * pictureHeight / pictureWidth);
    } else {
        r.height = windowHeight;
        r.width = int(int64_t(windowHeight) * pictureWidth / pictureHeight);
    }
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

#if defined(__SANITIZE_ADDRESS__)
#define KORVANTH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANTH_ASAN 1
#endif
#endif

#if defined(KORVANTH_ASAN)
// The display libraries keep allocations until the process ends (the OpenGL driver's code
// generator, the window system's connection); they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libLLVM\nleak:libgallium\nleak:swrast_dri\nleak:libGLX_mesa\nleak:libSDL2\nleak:libdbus-1\nleak:libX11\n";
}
#endif

CPlatformWindow::~CPlatformWindow() { Destroy(); }

bool CPlatformWindow::Create(const char* title, int width, int height, bool fullScreen)
{
    // A repeated Create replaces the window; the old one's cursor, queued messages and held keys
    // go with it.
    Destroy();
    // Closing the window must arrive as WM_CLOSE only, not also as a quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Logger().Error("Kein Bildschirm verf\xfcgbar: %s\n", SDL_GetError());
        return false;
    }
    // The OpenGL library stays loaded for the life of the process: drivers do not survive
    // being unloaded and loaded again cleanly.
    static bool glLoaded = false;
    // This extra load holds its own reference to the library, so destroying the window does not
    // unload it. A failed load is tried again on the next Create.
    if (!glLoaded && SDL_GL_LoadLibrary(nullptr) == 0) glLoaded = true;
    // SDL chooses the window's pixel format from these attributes, so they have to be set before
    // SDL_CreateWindow. The compatibility profile keeps the fixed-function calls available.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    const std::string utf8 = Cp1252ToUtf8(title ? title : "");
    // Full screen is made before the window shows, so that it never shows at another size.
    const uint32_t flags = SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_HIDDEN : 0);
    SDL_Window* window = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        Logger().Error("Fenster konnte nicht erzeugt werden: %s\n", SDL_GetError());
        return false;
    }
    if (fullScreen) {
        ApplyNativeWindowMode(window, true, width, height);
        SDL_ShowWindow(window);
    }
    m_Window = window;
    m_FullScreen = fullScreen;
    m_PictureWidth = width;
    m_PictureHeight = height;
    // SDL sends typed characters as text events only while text input is on.
    SDL_StartTextInput();
    // SDL has no event for this, so WM_CREATE is queued by hand for the message loop to find.
    WindowMessage created;
    created.message = WM_CREATE;
    m_Queue.push_back(created);
    return true;
}

void CPlatformWindow::Destroy()
{
    // Comes before the window check, so a cursor set without a window is freed too.
    if (m_Cursor) {
        SDL_FreeCursor(static_cast<SDL_Cursor*>(m_Cursor));
        m_Cursor = nullptr;
    }
    if (!m_Window) return;
    SDL_DestroyWindow(Sdl(m_Window));
    m_Window = nullptr;
    // Messages of the old window must not reach the next one. The held state is cleared as well,
    // because the matching release events may never arrive.
    m_Queue.clear();
    m_DownScancodes.reset();
    m_DownButtons = 0;
    // The video subsystem stays up for the next window (a mode change, another test): closing
    // the display would unload the OpenGL driver, which does not come back cleanly.
}

void CPlatformWindow::TrackDownState(const void* sdlEvent)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Scancodes outside the set are ignored. A repeated key-down just sets the same bit again.
        if (event.key.keysym.scancode >= 0 && size_t(event.key.keysym.scancode) < m_DownScancodes.size())
            m_DownScancodes.set(size_t(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
        break;
    // SDL_BUTTON turns a button number into its bit, so right, number 3, becomes 4. IsKeyDown
    // tests the same bits through the SDL_BUTTON_*MASK constants.
    case SDL_MOUSEBUTTONDOWN: m_DownButtons |= SDL_BUTTON(event.button.button); break;
    case SDL_MOUSEBUTTONUP: m_DownButtons &= ~SDL_BUTTON(event.button.button); break;
    default: break;
    }
}

void CPlatformWindow::Pump()
{
    SDL_Event event;
    std::vector<WindowMessage> messages;
    while (SDL_PollEvent(&event)) {
        TrackDownState(&event);
        // One event can give several messages or none, so the list is emptied before each
        // translation; otherwise earlier messages would be queued again.
        messages.clear();
        TranslateSdlEvent(event, messages);
        for (WindowMessage& m : messages) {
            if (IsMouseMessage(m.message)) {
                // lParam packs x in the low and y in the high 16 bits. The int16_t casts bring the
                // sign back: 0xFFFB is -5, a position left of the window.
                int x = int16_t(m.lParam & 0xFFFF), y = int16_t(uint32_t(m.lParam) >> 16);
                WindowToPicture(x, y);
                m.lParam = MakeLParam(x, y);
                const PictureRect r = PictureInWindow();
                if (r.width > 0 && r.height > 0) {
                    // Movement is scaled like positions but without the offset of the bars: with
                    // an 800-wide picture shown 1440 wide, 9 window pixels become 9 * 800 / 1440 =
                    // 5.
                    m.dx = int32_t(int64_t(m.dx) * m_PictureWidth / r.width);
                    m.dy = int32_t(int64_t(m.dy) * m_PictureHeight / r.height);
                }
            }
            m_Queue.push_back(m);
        }
    }
}

bool CPlatformWindow::PeekMessage(WindowMessage& out)
{
    // New events are read only when the queue is empty, so what is already queued, posted messages
    // included, is delivered first and in order. Without a window only queued messages come out.
    if (m_Queue.empty() && m_Window) Pump();
    if (m_Queue.empty()) return false;
    out = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void CPlatformWindow::PostMessage(const WindowMessage& message) { m_Queue.push_back(message); }

void CPlatformWindow::SetTitle(const char* title)
{
    if (!m_Window) return;
    SDL_SetWindowTitle(Sdl(m_Window), Cp1252ToUtf8(title ? title : "").c_str());
}

bool CPlatformWindow::SetFullScreen(bool fullScreen, int width, int height)
{
    if (!m_Window) return false;
    // Width and height are the picture's size in both modes. In full screen the window takes the
    // display's size and FitPicture scales the picture into it.
    m_PictureWidth = width;
    m_PictureHeight = height;
    if (!ApplyNativeWindowMode(m_Window, fullScreen, width, height)) return false;
    m_FullScreen = fullScreen;
    return true;
}

PictureRect CPlatformWindow::PictureInWindow() const
{
    int w = 0, h = 0;
    GetClientSize(w, h);
    return FitPicture(m_PictureWidth, m_PictureHeight, w, h);
}

void CPlatformWindow::WindowToPicture(int& x, int& y) const
{
    const PictureRect r = PictureInWindow();
    if (r.width <= 0 || r.height <= 0 || m_PictureWidth <= 0 || m_PictureHeight <= 0) return;
    // Floor, also left of the picture: a position on a black bar lies outside it.
    auto map = [](int v, int offset, int size, int picture) {
        // Integer division alone would round towards zero and put the bar's last pixel into the
        // picture. With offset 240, size 1440 and picture 800, v = 239 gives d = -800 and the
        // result -1, not 0.
        const int64_t d = int64_t(v - offset) * picture;
        return int(d >= 0 ? d / size : -((-d + size - 1) / size));
    };
    x = map(x, r.x, r.width, m_PictureWidth);
    y = map(y, r.y, r.height, m_PictureHeight);
}

void CPlatformWindow::PictureToWindow(int& x, int& y) const
{
    const PictureRect r = PictureInWindow();
    if (r.width <= 0 || r.height <= 0 || m_PictureWidth <= 0 || m_PictureHeight <= 0) return;
    // Rounded up, so that WindowToPicture gives the same picture position back.
    auto map = [](int v, int offset, int size, int picture) {
        // With the same sizes, picture position 1 gives (1440 + 799) / 800 = 2, so window position
        // 242, which maps back to 1600 / 1440 = 1. Rounding down would give 241 and map back to 0.
        const int64_t d = int64_t(v) * size;
        return offset + int(d >= 0 ? (d + picture - 1) / picture : -(-d / picture));
    };
    x = map(x, r.x, r.width, m_PictureWidth);
    y = map(y, r.y, r.height, m_PictureHeight);
}

void CPlatformWindow::GetClientSize(int& width, int& height) const
{
    // Without a window both stay 0. The fitted rectangle is then empty, and the coordinate
    // conversions leave their arguments unchanged.
    width = height = 0;
    if (m_Window) SDL_GetWindowSize(Sdl(m_Window), &width, &height);
}

void CPlatformWindow::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

bool CPlatformWindow::SetCursorImage(const uint8_t* bgra, int width, int height, int hotX, int hotY)
{
    if (!bgra || width <= 0 || height <= 0)
        return false;
    // Little-endian B, G, R, A bytes are SDL's ARGB8888.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgra), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // SDL_CreateColorCursor makes its own copy of the image, so the surface can go at once, and
    // the caller's pixels, which the surface only borrows, are needed just during this call.
    SDL_FreeSurface(surface);
    if (!cursor)
        return false;
    // The new cursor becomes active before the old one is freed, so the one in use is not
    // destroyed. When creation fails above, the old cursor stays.
    SDL_SetCursor(cursor);
    if (m_Cursor)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(m_Cursor));
    m_Cursor = cursor;
    return true;
}

void CPlatformWindow::SetRelativeMouseMode(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

void CPlatformWindow::WarpMouse(int x, int y)
{
    if (!m_Window) return;
    // Callers give picture coordinates, the same space in which Pump reports the mouse.
    PictureToWindow(x, y);
    SDL_WarpMouseInWindow(Sdl(m_Window), x, y);
}

bool CPlatformWindow::HasFocus() const
{
    return m_Window && (SDL_GetWindowFlags(Sdl(m_Window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Answers from the events pumped so far, not from the message being handled: Pump drains SDL's
// whole queue, so this can already show a key released while its key-down message still waits.
bool CPlatformWindow::IsKeyDown(uint32_t vk) const
{
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        const uint32_t mask = vk == VK_LBUTTON ? SDL_BUTTON_LMASK : vk == VK_RBUTTON ? SDL_BUTTON_RMASK : SDL_BUTTON_MMASK;
        return (m_DownButtons & mask) != 0;
    }
    // Goes through the held scancodes and translates each with the current keyboard layout, since
    // several physical keys may give the same virtual key.
    for (size_t sc = 0; sc < m_DownScancodes.size(); ++sc) {
        if (!m_DownScancodes.test(sc)) continue;
        const SDL_Scancode scancode = SDL_Scancode(sc);
        const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
        const uint32_t code = SdlKeyToVirtualKey(key, scancode);
        if (code == vk) return true;
        // The side of Shift, Ctrl or Alt is decided by the scancode, so the left and right codes
        // match even where the translation gives another code.
        if ((vk == VK_LSHIFT && scancode == SDL_SCANCODE_LSHIFT) || (vk == VK_RSHIFT && scancode == SDL_SCANCODE_RSHIFT) ||
            (vk == VK_LCONTROL && scancode == SDL_SCANCODE_LCTRL) || (vk == VK_RCONTROL && scancode == SDL_SCANCODE_RCTRL) ||
            (vk == VK_LMENU && scancode == SDL_SCANCODE_LALT) || (vk == VK_RMENU && scancode == SDL_SCANCODE_RALT))
            return true;
    }
    return false;
}
