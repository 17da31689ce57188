#pragma once
// The input engine: key and mouse input of the main window go in; mouse events, key chords
// and "is this binding held" answers come out.
//
// Threads: SDL is pumped on the main thread only, so every entry point is called there; the
// window layer's mouse messages are handed in through the same locked queue a device thread
// would fill, so PopMouseEvent may be called from any thread. Key state, chords and bindings
// belong to the main thread.
//
// Held keys: a key-down message adds its code to the pressed-key set; Poll drops the codes
// the key-state query (the window's down state) reports up. Mouse buttons sit in the set as
// the virtual keys 1 (left), 2 (right) and 4 (middle) while they are held.
//
// Bindings: "name = key names" lines of the key-binding file ("data/gifcon/keymap.ini"); game
// code asks IsKeyActive("KD_CAM_MOVE_LEFT").
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/KeyChord.h"

struct MouseEvent {
    int32_t type;
    int32_t x;
    int32_t y;
};

class CDIEngine {
public:
    // Mouse event codes handed to the main control.
    enum : int32_t {
        MOUSE_MOVE = 1,
        MOUSE_LEFT_UP = 2,
        MOUSE_LEFT_DOWN = 3,
        MOUSE_RIGHT_UP = 4,
        MOUSE_RIGHT_DOWN = 5,
        MOUSE_FLUSH = 6, // no input: only lets the widget tree carry out pending deletions
        MOUSE_RIGHT_DBLCLK = 18,
        MOUSE_LEFT_DBLCLK = 19,
        MOUSE_MIDDLE_UP = 42,
        MOUSE_MIDDLE_DOWN = 43,
        MOUSE_MIDDLE_DBLCLK = 44,
        MOUSE_WHEEL_UP = 45,
        MOUSE_WHEEL_DOWN = 46,
    };
    // Bits of the input block mask.
    enum : uint32_t { BLOCK_CONSOLE = 1, BLOCK_MENU = 2 };
    // Button state bits.
    enum : uint32_t { BUTTON_LEFT = 1, BUTTON_MIDDLE = 2, BUTTON_RIGHT = 4 };
    // A file binding longer than this is refused.
    static constexpr int MAX_BINDING_KEYS = 4;
    static constexpr const char* KEYMAP_FILE = "data/gifcon/keymap.ini";

    using KeyStateQuery = std::function<bool(uint32_t virtualKey)>;
    using Clock = std::function<uint32_t()>;

    // The mouse comes from the window's messages in both screen modes (the window layer
    // reports absolute positions in full screen too); loads the key bindings.
    bool Init(bool fullScreen);
    // Where Poll asks whether a key is still down (the window); none: keys never come up.
    void SetKeyStateQuery(KeyStateQuery query) { m_KeyState = std::move(query); }
    // Milliseconds for key times and double clicks; the platform clock by default.
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetDoubleClickTimeout(uint32_t ms) { m_DoubleClickTimeout = ms; }
    void SetScreenSize(int width, int height);
    void SetMouseSpeed(int speed) { m_MouseSpeed = speed; }
    void Poll();
    void OnKeyMessage(uint32_t virtualKey, int32_t keyData, int character);
    void OnMouseMessage(uint32_t message, int x, int y);
    void OnWheel(int movement);
    bool PopMouseEvent(int32_t* type, int32_t* x, int32_t* y);
    // The caller owns the chord; none when the queue is empty.
    std::unique_ptr<CKeyChord> PopKeyChord();
    void ClearKeyChords();
    // Whether the named binding is held; false while input is blocked unless forced.
    bool IsKeyActive(const std::string& name, bool force = false) const;
    // A copy of the bound chord; empty when the name has no binding.
    CKeyChord GetChordForKey(const std::string& bindingName) const;
    void SetInputBlock(uint32_t bits, bool set);
    uint32_t GetInputBlock() const { return m_InputBlock; }
    // -1, 0 or 1 for the last wheel turn; a turn is reported once.
    int GetWheelStep();
    void AcquireMouse() {}
    // Replaces the bindings by a file's; false when it does not open. Bad lines are refused
    // with a log line.
    bool LoadKeyMap(const std::string& path);
    // The same from text (tests, fuzzing); source names the text in log lines.
    void LoadKeyMapText(const std::string& text, const std::string& source);
    void Release();

    bool HoldsMouse() const { return false; }
    int GetMouseSpeed() const { return m_MouseSpeed; }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    int GetMouseX() const { return m_MouseX; }
    int GetMouseY() const { return m_MouseY; }
    void SetMousePosition(int x, int y);
    uint32_t GetButtons() const { return m_Buttons; }
    // The pressed-key set in iteration order: 17 buckets by (code >> 4) % 17, the most
    // recently added key of a bucket first.
    PressedKeyList PressedKeys() const;
    size_t GetBindingCount() const { return m_Bindings.size(); }

private:
    static constexpr int PRESSED_BUCKETS = 17;
    void QueueMouseChanges(int oldX, int oldY, uint32_t oldButtons, int newX, int newY, uint32_t newButtons);
    void SetPressed(uint32_t code, uint32_t time);
    uint32_t Now() const;

    mutable std::mutex m_Lock; // the mouse-event queue
    std::deque<MouseEvent> m_MouseEvents;
    std::deque<std::unique_ptr<CKeyChord>> m_KeyChords;
    // Bucket -> (code, time) in insertion order.
    std::vector<std::pair<uint32_t, uint32_t>> m_Pressed[PRESSED_BUCKETS];
    std::map<std::string, CKeyChord> m_Bindings;
    KeyStateQuery m_KeyState;
    Clock m_Clock;
    uint32_t m_DoubleClickTimeout = 200;
    uint32_t m_LastRelease[3] = {0, 0, 0}; // left, middle, right
    int m_MouseSpeed = 100;
    int m_ScreenWidth = 640;
    int m_ScreenHeight = 480;
    int m_MouseX = 320;
    int m_MouseY = 240;
    uint32_t m_Buttons = 0;
    int m_LastWheel = 0;
    uint32_t m_InputBlock = 0;
};

// The program-wide instance.
CDIEngine& DIEngine();
