#pragma once
// The input engine: key and mouse messages of the main window go in, mouse events and key
// chords come out for the main control. The window's mouse messages arrive on the main
// thread; the queues have their own lock because the full-screen mouse thread fills them too.
//
// TODO(input): the relative full-screen mouse and its thread, the key state and turning
// key messages into chords with the names of "data/gifcon/keymap.ini", the input-block bit
// of the console, double clicks and the binding lookup.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "input/KeyChord.h"

struct MouseEvent {
    int32_t type;
    int32_t x;
    int32_t y;
};

class CDIEngine {
public:
    // Mouse event types handed to the main control.
    enum : int32_t {
        MOUSE_MOVE = 1,
        MOUSE_LEFT_UP = 2,
        MOUSE_LEFT_DOWN = 3,
        MOUSE_RIGHT_UP = 4,
        MOUSE_RIGHT_DOWN = 5,
        MOUSE_FLUSH = 6, // no input: only lets the widget tree carry out pending deletions
        MOUSE_RIGHT_DBLCLK = 18,
        MOUSE_LEFT_DBLCLK = 19,
        MOUSE_WHEEL_UP = 45,
        MOUSE_WHEEL_DOWN = 46,
    };

    bool Init(bool relativeMouse);
    void SetScreenSize(int width, int height);
    void SetMouseSpeed(int speed) { m_MouseSpeed = speed; }
    void Poll();
    void OnKeyMessage(uint32_t wParam, int32_t lParam, int character);
    void OnMouseMessage(uint32_t message, int x, int y);
    void OnWheel(int delta);
    bool PopMouseEvent(int32_t* type, int32_t* x, int32_t* y);
    // The caller owns the chord; none when the queue is empty.
    std::unique_ptr<CKeyChord> PopKeyChord();
    void ClearKeyChords();
    CKeyChord GetBindingChord(const std::string& bindingName) const;
    void AcquireMouse() {}
    void Release();
    // The mouse is read by the engine itself (full screen) and not from window messages.
    bool HoldsMouse() const { return m_HoldsMouse; }
    int GetMouseSpeed() const { return m_MouseSpeed; }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    uint32_t GetButtons() const { return m_Buttons; }

private:
    void PushMouse(int32_t type, int x, int y);

    mutable std::mutex m_Lock;
    std::deque<MouseEvent> m_MouseEvents;
    std::deque<std::unique_ptr<CKeyChord>> m_KeyChords;
    bool m_HoldsMouse = false;
    int m_MouseSpeed = 100;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    int m_MouseX = 0;
    int m_MouseY = 0;
    uint32_t m_Buttons = 0;
};

// The program-wide instance.
CDIEngine& DIEngine();
