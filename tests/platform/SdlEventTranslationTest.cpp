// SDL events must come out as the Win32 messages the input code was written for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/SdlEventTranslation.h"

namespace {

// Builds SDL events by hand, runs them through TranslateSdlEvent and compares the Win32 style
// messages that come out, field by field. Key fills a zeroed keyboard event, and Translate gives
// each event a fresh output vector, so the message count belongs to that event alone. Keyboard,
// text, mouse and window events are covered in turn, and the character table that text relies on
// is tried directly at the end. No window or SDL start-up is involved, because the events are
// plain structs passed straight to the translator.
SDL_Event Key(uint32_t type, SDL_Keycode key, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, uint8_t repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

std::vector<WindowMessage> Translate(const SDL_Event& e)
{
    std::vector<WindowMessage> out;
    TranslateSdlEvent(e, out);
    return out;
}

// One key press and the messages expected from it. The keycode follows the user's layout and the
// scancode the place on the keyboard, so a row can set them apart. With SDLK_z on the Y position
// the keycode wins and gives 'Z', while SDLK_UNKNOWN on the semicolon position falls back to the
// place and gives VK_OEM_1.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint16_t mod;
    uint32_t message;
    uint32_t vk;
    int character; // -1: no WM_CHAR follows
};

TEST(SdlEventTranslation, KeyDownGivesVirtualKeyAndPairedControlCharacter)
{
    // Control characters are expected right behind the key because SDL sends no text event for
    // them. With Ctrl held a letter becomes its place in the alphabet: 'A' is 65, less 64 gives 1,
    // and 'Z' is 90, which gives 26. Printable keys have -1 here, since their character comes from
    // SDL_TEXTINPUT and would otherwise arrive twice.
    const KeyCase cases[] = {
        {"Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, WM_KEYDOWN, VK_RETURN, 13},
        {"Keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, WM_KEYDOWN, VK_RETURN, 13},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, WM_KEYDOWN, VK_BACK, 8},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, WM_KEYDOWN, VK_ESCAPE, 27},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, WM_KEYDOWN, VK_TAB, 9},
        {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, WM_KEYDOWN, 'A', 1},
        {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, WM_KEYDOWN, 'Z', 26},
        {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, WM_KEYDOWN, VK_BACK, 127},
        {"plain letter waits for its text", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, WM_KEYDOWN, 'A', -1},
        {"German z on the y position", SDLK_z, SDL_SCANCODE_Y, KMOD_NONE, WM_KEYDOWN, 'Z', -1},
        {"digit", SDLK_7, SDL_SCANCODE_7, KMOD_NONE, WM_KEYDOWN, '7', -1},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, WM_KEYDOWN, VK_F1, -1},
        {"F10 is a system key", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, VK_F10, -1},
        {"Alt+F4", SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, WM_SYSKEYDOWN, VK_F4, -1},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, WM_KEYDOWN, VK_SHIFT, -1},
        {"right control", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, WM_KEYDOWN, VK_CONTROL, -1},
        {"arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, WM_KEYDOWN, VK_LEFT, -1},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, WM_KEYDOWN, VK_NEXT, -1},
        {"delete has no character", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, WM_KEYDOWN, VK_DELETE, -1},
        {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, WM_KEYDOWN, VK_NUMPAD5, -1},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, WM_KEYDOWN, VK_ADD, -1},
        {"umlaut key by position", SDLK_UNKNOWN, SDL_SCANCODE_SEMICOLON, KMOD_NONE, WM_KEYDOWN, VK_OEM_1, -1},
        {"circumflex key by position", SDLK_CARET, SDL_SCANCODE_GRAVE, KMOD_NONE, WM_KEYDOWN, VK_OEM_3, -1},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, WM_KEYDOWN, VK_SPACE, -1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Translate(Key(SDL_KEYDOWN, c.key, c.scancode, c.mod));
        // The count must be settled before indexing: out[1] exists just for rows with a character.
        // It also catches a stray WM_CHAR on rows that expect none.
        ASSERT_EQ(out.size(), c.character >= 0 ? 2u : 1u);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(out[0].wParam, c.vk);
        // The low word of lParam is the Win32 repeat count, which is 1 for a single press.
        EXPECT_EQ(out[0].lParam & 0xFFFF, 1);
        if (c.character >= 0) {
            EXPECT_EQ(out[1].message, WM_CHAR);
            EXPECT_EQ(out[1].wParam, uint32_t(c.character));
        }
    }
}

TEST(SdlEventTranslation, KeyUpAndRepeatCarryWin32StateBits)
{
    auto up = Translate(Key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN));
    ASSERT_EQ(up.size(), 1u); // no character on release
    EXPECT_EQ(up[0].message, WM_KEYUP);
    EXPECT_EQ(up[0].wParam, VK_RETURN);
    // Bit 31 marks a release and bit 30 says the key was down before. A release has both set,
    // hence 0xC0000000.
    EXPECT_EQ(uint32_t(up[0].lParam) & 0xC0000000u, 0xC0000000u);

    auto repeat = Translate(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 1));
    ASSERT_EQ(repeat.size(), 1u);
    // An auto-repeat is still a press, so bit 31 stays clear, but the key was already down, so bit
    // 30 is set. Input code can tell held keys from new ones by this bit.
    EXPECT_EQ(uint32_t(repeat[0].lParam) & 0xC0000000u, 0x40000000u);

    auto first = Translate(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    EXPECT_EQ(uint32_t(first[0].lParam) & 0xC0000000u, 0u);

    // Alt in the modifiers turns the release of an ordinary key into the system variant, matching
    // what Alt+F4 does on the way down.
    auto altUp = Translate(Key(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LALT));
    EXPECT_EQ(altUp[0].message, WM_SYSKEYUP);
}

TEST(SdlEventTranslation, TextBecomesWindows1252Characters)
{
    // UTF-8 input and the single-byte codes expected from it, one WM_CHAR per code. An empty list
    // means the text yields no message at all.
    struct Case {
        const char* utf8;
        std::vector<uint32_t> chars;
    } cases[] = {
        {"a", {'a'}},
        {"Z", {'Z'}},
        {"\xC3\xA4", {0xE4}},                 // ä
        {"\xC3\x9F", {0xDF}},                 // ß
        {"\xE2\x82\xAC", {0x80}},             // € lives at 0x80 in Windows-1252
        {"\xE2\x80\x9E", {0x84}},             // „
        {"\xE4\xB8\xAD", {}},                 // not representable: dropped
        {"ab\xC3\x96", {'a', 'b', 0xD6}},     // several at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed array inside the struct, so the string is copied in,
        // bounded by the array's size and terminated.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", c.utf8);
        const auto out = Translate(e);
        // Comparing sizes first proves that an unrepresentable character vanishes instead of
        // turning into a placeholder. The last row has four bytes of UTF-8 but three characters,
        // so it must give three messages.
        ASSERT_EQ(out.size(), c.chars.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].message, WM_CHAR);
            EXPECT_EQ(out[i].wParam, c.chars[i]);
        }
    }
}

TEST(SdlEventTranslation, MouseMessagesCarryButtonsAndClientCoordinates)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 300;
    move.motion.y = 200;
    move.motion.xrel = -4;
    move.motion.yrel = 7;
    // SDL and Win32 number the buttons differently: the right button is mask 4 in SDL but
    // MK_RBUTTON is 2. Left and right together are 5 here and must come out as 3, so the mask
    // cannot simply be passed through.
    move.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    auto out = Translate(move);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(out[0].wParam, MK_LBUTTON | MK_RBUTTON);
    // Client coordinates are packed with x in the low word and y in the high word: 300 + 200 *
    // 65536 = 13107500. The relative motion has no place in lParam and travels in dx and dy.
    EXPECT_EQ(out[0].lParam, 300 | (200 << 16));
    EXPECT_EQ(out[0].dx, -4);
    EXPECT_EQ(out[0].dy, 7);

    struct Case {
        uint32_t type;
        uint8_t button;
        // SDL reports the running click count on the press. A count of 2 must replace the plain
        // button-down with the double-click message, not add one after it, which the size check
        // below enforces.
        uint8_t clicks;
        uint32_t message;
    } cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, WM_LBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, WM_RBUTTONDOWN},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, WM_RBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, WM_MBUTTONDOWN},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, WM_MBUTTONUP},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = c.type;
        e.button.button = c.button;
        e.button.clicks = c.clicks;
        e.button.x = 10;
        e.button.y = 20;
        out = Translate(e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(out[0].lParam, 10 | (20 << 16));
        const bool down = c.type == SDL_MOUSEBUTTONDOWN;
        const uint32_t mk = c.button == SDL_BUTTON_LEFT ? MK_LBUTTON : c.button == SDL_BUTTON_RIGHT ? MK_RBUTTON : MK_MBUTTON;
        // As in Win32, wParam describes the buttons after the event: a press includes its own
        // button, a release no longer does.
        EXPECT_EQ((out[0].wParam & mk) != 0, down) << std::hex << c.message;
    }

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    out = Translate(wheel);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
    // The wheel distance is the signed high word of wParam. One notch towards the user is -120,
    // stored as 0xFF88, so the cast to int16_t is needed to get the sign back.
    EXPECT_EQ(int16_t(out[0].wParam >> 16), -WHEEL_DELTA);
}

TEST(SdlEventTranslation, WindowEventsBecomeActivationSizeAndClose)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    auto out = Translate(e);
    // Losing the focus gives three messages in a fixed order: application, window, keyboard focus.
    // The checks below go by position.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(out[0].wParam, 0u);
    EXPECT_EQ(out[1].message, WM_ACTIVATE);
    EXPECT_EQ(out[1].wParam, WA_INACTIVE);
    EXPECT_EQ(out[2].message, WM_KILLFOCUS);

    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    out = Translate(e);
    EXPECT_EQ(out[0].wParam, 1u);
    EXPECT_EQ(out[2].message, WM_SETFOCUS);

    // The event is reused, so its type is still SDL_WINDOWEVENT. The new width is in data1 and the
    // height in data2, packed like mouse coordinates.
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 800;
    e.window.data2 = 600;
    out = Translate(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_SIZE);
    EXPECT_EQ(out[0].lParam, 800 | (600 << 16));

    e.window.event = SDL_WINDOWEVENT_CLOSE;
    out = Translate(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_CLOSE);

    // SDL_QUIT is an event type of its own, not a window event. It must arrive as WM_CLOSE like
    // the close button, so both ways of leaving take the same path through the message handler.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    out = Translate(quit);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_CLOSE);

    // Events without a counterpart give no message, so callers must cope with an empty result.
    SDL_Event other{};
    other.type = SDL_JOYAXISMOTION;
    EXPECT_TRUE(Translate(other).empty());
}

TEST(SdlEventTranslation, Windows1252Table)
{
    // ASCII and the upper Latin-1 range keep their value, while characters such as the euro sign
    // move into 0x80 to 0x9F. A result of 0 means there is no such character, as for U+4E2D, the
    // one the text test expects to be dropped.
    EXPECT_EQ(UnicodeToWindows1252('A'), 'A');
    EXPECT_EQ(UnicodeToWindows1252(0xFC), 0xFC);
    EXPECT_EQ(UnicodeToWindows1252(0x20AC), 0x80);
    EXPECT_EQ(UnicodeToWindows1252(0x2122), 0x99);
    EXPECT_EQ(UnicodeToWindows1252(0x81), 0); // a C1 control, not a character
    EXPECT_EQ(UnicodeToWindows1252(0x4E2D), 0);
}

} // namespace
