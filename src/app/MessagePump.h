#pragma once
// The main loop's share of the window messages: all waiting messages in every pass. A close
// or quit request ends the loop and is not dispatched; a character message taken on its own
// is dropped, because every character reaches the input engine together with the key-down
// it belongs to.
#include <cstdint>
#include <optional>

#include "platform/Window.h"

class CMessagePump {
public:
    // Where handled messages go: the frame window and the input engine.
    class CSink {
    public:
        virtual ~CSink() = default;
        virtual void DispatchMessage(const WindowMessage& message) = 0;
        virtual void OnKeyMessage(uint32_t wParam, int32_t lParam, int character) = 0;
    };

    CMessagePump(CPlatformWindow& window, CSink& sink) : m_Window(window), m_Sink(sink) {}

    // Loads the accelerator table: its one entry swallows Alt+F4 while "ActivateAltF4" is 0.
    void SetAcceleratorTable(bool loaded) { m_bAccelTable = loaded; }
    // Handles every waiting message; true when a close or quit request was among them.
    bool PumpAll(bool activateAltF4);

private:
    bool Next(WindowMessage& out);
    bool IsAccelerator(const WindowMessage& msg) const;

    CPlatformWindow& m_Window;
    CSink& m_Sink;
    bool m_bAccelTable = false;
    // A message read while looking for a key's character, handed out next.
    std::optional<WindowMessage> m_Pending;
};
