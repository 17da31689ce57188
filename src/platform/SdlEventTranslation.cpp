/*
 * Turns one SDL event at a time into the Win32-style messages it stands for and appends them to
 * the caller's list. Keys go through two tables, position first and layout second, to find a
 * virtual-key code. Typed characters come from two sources that must not overlap: control
 * characters from key presses, the others from text input events, converted to Windows-1252 bytes.
 * Nothing is stored between calls, but mouse messages also ask SDL for its current modifier or
 * button state.
 */
#include "platform/SdlEventTranslation.h"

#include <string_view>

#include "core/CodePage.h"

namespace {

struct KeyEntry {
    SDL_Keycode key;
    uint32_t vk;
};

// Keys whose code does not depend on the layout position.
const KeyEntry kKeyTable[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_CLEAR, VK_CLEAR}, {SDLK_RETURN, VK_RETURN},
    {SDLK_PAUSE, VK_PAUSE}, {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, VK_END}, {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP}, {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
    {SDLK_SELECT, VK_SELECT}, {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE}, {SDLK_HELP, VK_HELP}, {SDLK_LGUI, VK_LWIN}, {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS}, {SDLK_F1, VK_F1}, {SDLK_F2, VK_F2}, {SDLK_F3, VK_F3}, {SDLK_F4, VK_F4},
    {SDLK_F5, VK_F5}, {SDLK_F6, VK_F6}, {SDLK_F7, VK_F7}, {SDLK_F8, VK_F8}, {SDLK_F9, VK_F9},
    {SDLK_F10, VK_F10}, {SDLK_F11, VK_F11}, {SDLK_F12, VK_F12}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    // Win32 reports the generic modifier codes in key messages.
    {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU},
};

struct ScanEntry {
    SDL_Scancode scancode;
    uint32_t vk;
};

// Keypad and punctuation by position (the US names of the OEM keys).
const ScanEntry kScanTable[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_KP_1, VK_NUMPAD1}, {SDL_SCANCODE_KP_2, VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3}, {SDL_SCANCODE_KP_4, VK_NUMPAD4}, {SDL_SCANCODE_KP_5, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6}, {SDL_SCANCODE_KP_7, VK_NUMPAD7}, {SDL_SCANCODE_KP_8, VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

uint32_t MouseKeys(uint32_t buttons)
{
    uint32_t mk = 0;
    if (buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
    // The button bits come from the caller, but Shift and Ctrl are read from SDL's state at the
    // time of translation.
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
    if (mod & KMOD_CTRL) mk |= MK_CONTROL;
    return mk;
}

// The control character a key produces by itself (TranslateMessage's job); 0 for none.
uint8_t ControlCharacter(const SDL_KeyboardEvent& key)
{
    const SDL_Keycode k = key.keysym.sym;
    const uint16_t mod = key.keysym.mod;
    // With Ctrl held this branch decides alone: Ctrl+Tab returns 0, not the 9 that Tab gives
    // below.
    if (mod & KMOD_CTRL) {
        // Letters give 1 to 26: for Ctrl+C, 'c' - 'a' + 1 = 3.
        if (k >= SDLK_a && k <= SDLK_z) return uint8_t(k - SDLK_a + 1);
        if (k == SDLK_BACKSPACE) return 127;
        if (k == SDLK_RETURN) return 10;
        if (k == SDLK_LEFTBRACKET) return 27;
        return 0;
    }
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return 0;
    }
}

} // namespace

uint32_t SdlKeyToVirtualKey(SDL_Keycode key, SDL_Scancode scancode)
{
    // Position wins over layout for these keys: the key right of L is VK_OEM_1 even where the
    // layout puts an umlaut on it.
    for (const ScanEntry& e : kScanTable)
        if (e.scancode == scancode) return e.vk;
    // Letters follow the layout: on a German keyboard the key at the US Y position reports SDLK_z
    // and becomes 'Z'.
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
    for (const KeyEntry& e : kKeyTable)
        if (e.key == key) return e.vk;
    // Letters of other layouts (umlauts) sit on OEM positions: fall back to the position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return uint32_t('A' + (scancode - SDL_SCANCODE_A));
    // Digit row of layouts that type other signs there, such as French. SDL numbers these
    // scancodes 1 to 9 and then 0, so 0 needs its own test: the offset would give '1' + 9, which
    // is ':'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return uint32_t('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

uint8_t UnicodeToWindows1252(uint32_t c)
{
    // Controls (C0, DEL, C1) are no typed characters.
    if (c == 0 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return 0;
    // A negative result means the code page has no byte for the character. It becomes 0, which is
    // free to mean none because U+0000 was refused above.
    const int b = UnicodeToCp1252(char32_t(c));
    return b < 0 ? 0 : uint8_t(b);
}

void TranslateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out)
{
    // The same object is pushed for each message of an event, so they share its timestamp, and a
    // field keeps its value for the next push unless it is set again.
    WindowMessage m;
    m.time = event.common.timestamp;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_KeyboardEvent& key = event.key;
        const uint32_t vk = SdlKeyToVirtualKey(key.keysym.sym, key.keysym.scancode);
        if (vk == 0) return;
        const bool down = event.type == SDL_KEYDOWN;
        // Alt makes it a system key, as does F10 on its own.
        const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU || vk == VK_F10;
        m.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = vk;
        // Worked values without Alt: first press 0x00000001, held repeat 0x40000001, release
        // 0xC0000001, which is negative as an int32_t.
        uint32_t lp = 1;                          // repeat count
        if (key.repeat || !down) lp |= 1u << 30;  // previous key state
        if (!down) lp |= 1u << 31;                // transition state
        // The alt flag is also true for F10 alone, so the modifier is tested again: F10 by itself
        // is a system key message with bit 29 clear.
        if (alt && (key.keysym.mod & KMOD_ALT)) lp |= 1u << 29; // context code
        m.lParam = int32_t(lp);
        out.push_back(m);
        if (down) {
            const uint8_t c = ControlCharacter(key);
            if (c != 0) {
                // The character directly follows its key message and copies its time and lParam.
                // Repeated presses get here too, so holding Backspace repeats character 8.
                // Printable keys give 0 and wait for SDL_TEXTINPUT.
                WindowMessage ch = m;
                ch.message = (key.keysym.mod & KMOD_ALT) ? WM_SYSCHAR : WM_CHAR;
                ch.wParam = c;
                out.push_back(ch);
            }
        }
        return;
    }
    case SDL_TEXTINPUT: {
        const std::string_view text(event.text.text);
        size_t i = 0;
        while (i < text.size()) {
            char32_t cp;
            if (!DecodeUtf8(text, i, cp)) continue;
            const uint8_t c = UnicodeToWindows1252(uint32_t(cp));
            // This also drops characters without a Windows-1252 byte, since those come back as 0;
            // the loop then goes on with the rest of the text.
            if (c < 0x20) continue; // control characters come from their keys
            m.message = WM_CHAR;
            m.wParam = c;
            m.lParam = 1;
            out.push_back(m);
        }
        return;
    }
    case SDL_MOUSEMOTION:
        m.message = WM_MOUSEMOVE;
        m.wParam = MouseKeys(event.motion.state);
        m.lParam = MakeLParam(event.motion.x, event.motion.y);
        m.dx = event.motion.xrel;
        m.dy = event.motion.yrel;
        out.push_back(m);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const bool dbl = down && event.button.clicks == 2;
        uint32_t base;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
        case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
        case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
        default: return;
        }
        // Win32 numbers a button's messages down, up, double click in a row: for the left button
        // 0x201, 0x202 and 0x203. A third quick press has clicks == 3 and is a plain down again.
        m.message = base + (down ? (dbl ? 2 : 0) : 1);
        // wParam shows the buttons held after the event, as Win32 does.
        uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
        const uint32_t mask = SDL_BUTTON(event.button.button);
        buttons = down ? (buttons | mask) : (buttons & ~mask);
        m.wParam = MouseKeys(buttons);
        m.lParam = MakeLParam(event.button.x, event.button.y);
        out.push_back(m);
        return;
    }
    case SDL_MOUSEWHEEL: {
        int32_t delta = event.wheel.y * WHEEL_DELTA;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
        if (delta == 0) return;
        int x = 0, y = 0;
        const uint32_t buttons = SDL_GetMouseState(&x, &y);
        m.message = WM_MOUSEWHEEL;
        // The signed delta fills the high word: one notch down is -120, or 0xFF88 in 16 bits, so
        // wParam is 0xFF880000 plus the key flags.
        m.wParam = (uint32_t(uint16_t(int16_t(delta))) << 16) | MouseKeys(buttons);
        m.lParam = MakeLParam(x, y);
        out.push_back(m);
        return;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            const bool active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // A focus change is three messages in fixed order: application, window, then keyboard
            // focus. wParam is set anew for each because the object is reused.
            m.message = WM_ACTIVATEAPP;
            m.wParam = active ? 1 : 0;
            out.push_back(m);
            m.message = WM_ACTIVATE;
            m.wParam = active ? WA_ACTIVE : WA_INACTIVE;
            out.push_back(m);
            m.message = active ? WM_SETFOCUS : WM_KILLFOCUS;
            m.wParam = 0;
            out.push_back(m);
            return;
        }
        // SDL sends this for size changes by the user and by the program alike.
        // SDL_WINDOWEVENT_RESIZED falls to the default, so it adds no second WM_SIZE.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m.message = WM_SIZE;
            m.wParam = SIZE_RESTORED;
            m.lParam = MakeLParam(event.window.data1, event.window.data2);
            out.push_back(m);
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            m.message = WM_SIZE;
            m.wParam = SIZE_MINIMIZED;
            out.push_back(m);
            return;
        case SDL_WINDOWEVENT_MOVED:
            m.message = WM_MOVE;
            m.lParam = MakeLParam(event.window.data1, event.window.data2);
            out.push_back(m);
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            m.message = WM_PAINT;
            out.push_back(m);
            return;
        case SDL_WINDOWEVENT_CLOSE:
            m.message = WM_CLOSE;
            out.push_back(m);
            return;
        default: return;
        }
    case SDL_QUIT:
        // A signal or the session ending: ask to close like the window's close button.
        m.message = WM_CLOSE;
        out.push_back(m);
        return;
    default: return;
    }
}
