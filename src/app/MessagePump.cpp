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
            // The window has already paired each key-down with its character, as translation
            // would. The one key the loop leaves untranslated (VK_OEM_5) still takes a character
            // that waits behind it, so that character is passed on, never dropped.
            WindowMessage next;
            if (Next(next)) {
                if (next.message == WM_CHAR)
                    character = static_cast<int>(next.wParam);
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
