#include "input/DIEngine.h"

#include <algorithm>

namespace {
// Window message ids of the mouse, as the window layer delivers them.
constexpr uint32_t MSG_MOUSEMOVE = 0x0200;
constexpr uint32_t MSG_LBUTTONDOWN = 0x0201;
constexpr uint32_t MSG_LBUTTONUP = 0x0202;
constexpr uint32_t MSG_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t MSG_RBUTTONDOWN = 0x0204;
constexpr uint32_t MSG_RBUTTONUP = 0x0205;
constexpr uint32_t MSG_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t MSG_MBUTTONDOWN = 0x0207;
constexpr uint32_t MSG_MBUTTONUP = 0x0208;
constexpr size_t MAX_QUEUED = 256;
}  // namespace

CDIEngine& DIEngine()
{
    static CDIEngine instance;
    return instance;
}

bool CDIEngine::Init(bool relativeMouse)
{
    // TODO(input): relative mouse in full screen; until then the window's messages serve.
    (void)relativeMouse;
    m_HoldsMouse = false;
    return true;
}

void CDIEngine::SetScreenSize(int width, int height)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

void CDIEngine::Poll()
{
    // TODO(input): per-frame key state update.
}

void CDIEngine::OnKeyMessage(uint32_t wParam, int32_t lParam, int character)
{
    // TODO(input): key state and chords from key codes.
    (void)wParam;
    (void)lParam;
    (void)character;
}

void CDIEngine::PushMouse(int32_t type, int x, int y)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_MouseX = x;
    m_MouseY = y;
    if (m_MouseEvents.size() >= MAX_QUEUED)
        m_MouseEvents.pop_front();
    m_MouseEvents.push_back({type, x, y});
}

void CDIEngine::OnMouseMessage(uint32_t message, int x, int y)
{
    switch (message) {
    case MSG_MOUSEMOVE: PushMouse(MOUSE_MOVE, x, y); break;
    case MSG_LBUTTONDOWN: m_Buttons |= 1; PushMouse(MOUSE_LEFT_DOWN, x, y); break;
    case MSG_LBUTTONUP: m_Buttons &= ~1u; PushMouse(MOUSE_LEFT_UP, x, y); break;
    case MSG_LBUTTONDBLCLK: PushMouse(MOUSE_LEFT_DBLCLK, x, y); break;
    case MSG_RBUTTONDOWN: m_Buttons |= 4; PushMouse(MOUSE_RIGHT_DOWN, x, y); break;
    case MSG_RBUTTONUP: m_Buttons &= ~4u; PushMouse(MOUSE_RIGHT_UP, x, y); break;
    case MSG_RBUTTONDBLCLK: PushMouse(MOUSE_RIGHT_DBLCLK, x, y); break;
    case MSG_MBUTTONDOWN: m_Buttons |= 2; break;
    case MSG_MBUTTONUP: m_Buttons &= ~2u; break;
    default: break;
    }
}

void CDIEngine::OnWheel(int delta)
{
    if (delta == 0)
        return;
    PushMouse(delta > 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN, m_MouseX, m_MouseY);
}

bool CDIEngine::PopMouseEvent(int32_t* type, int32_t* x, int32_t* y)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_MouseEvents.empty())
        return false;
    const MouseEvent& e = m_MouseEvents.front();
    *type = e.type;
    *x = e.x;
    *y = e.y;
    m_MouseEvents.pop_front();
    return true;
}

std::unique_ptr<CKeyChord> CDIEngine::PopKeyChord()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_KeyChords.empty())
        return nullptr;
    std::unique_ptr<CKeyChord> chord = std::move(m_KeyChords.front());
    m_KeyChords.pop_front();
    return chord;
}

void CDIEngine::ClearKeyChords()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_KeyChords.clear();
}

CKeyChord CDIEngine::GetBindingChord(const std::string& bindingName) const
{
    // TODO(input): the bindings of "data/gifcon/keymap.ini".
    (void)bindingName;
    return CKeyChord();
}

void CDIEngine::Release()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_MouseEvents.clear();
    m_KeyChords.clear();
    m_HoldsMouse = false;
}
