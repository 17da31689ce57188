#include "app/MessagePump.h"

namespace {
// Never dispatched to the window.
constexpr uint32_t MSG_NO_DISPATCH = 0x4D;
}  // namespace

bool CMessagePump::Next(WindowMessage& out)
{
    if (m_Pending) {
        out = *m_Pending;
        m_Pending.reset();
        return true;
    }
    return m_Window.PeekMessage(out);
}

bool CMessagePump::IsAccelerator(const WindowMessage& msg) const
{
    return m_bAccelTable && msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4;
}

bool CMessagePump::PumpAll(bool activateAltF4)
{
    bool quit = false;
    WindowMessage msg;
    while (Next(msg)) {
        if (msg.message == WM_CLOSE || msg.message == WM_QUIT) {
            quit = true;
            continue;
        }
        if (msg.message == WM_CHAR)
            continue;
        bool translated = !activateAltF4 && IsAccelerator(msg);
        int character = 0;
        if (!translated) {
            // The window pairs a character with its key-down as translation would; a
            // key-down that is not translated must not produce one.
            bool translate = !(msg.message == WM_KEYDOWN && msg.wParam == VK_OEM_5);
            WindowMessage next;
            if (Next(next)) {
                if (next.message == WM_CHAR)
                    character = translate ? (int)next.wParam : 0;
                else
                    m_Pending = next;
            }
            if (msg.message != MSG_NO_DISPATCH)
                m_Sink.DispatchMessage(msg);
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN ||
            (msg.message == WM_KEYUP && msg.wParam == VK_SNAPSHOT))
            m_Sink.OnKeyMessage(msg.wParam, msg.lParam, character);
    }
    return quit;
}
