#pragma once
// One input event handed down the widget tree: a mouse event at a screen position, or a key
// event holding its own copy of the key chord and the character the window paired with it.
#include <memory>

#include "gui/KeyChord.h"

class CGuiEvent {
public:
    // Event types (the main control produces 3, 4, 5, 8 to 11, 13 to 15).
    enum : int {
        GUIEVENT_NONE = 0,
        GUIEVENT_MOVE = 3,
        GUIEVENT_LEFT_DOWN = 4,
        GUIEVENT_LEFT_UP = 5,
        GUIEVENT_MIDDLE_DOWN = 6,
        GUIEVENT_MIDDLE_UP = 7,
        GUIEVENT_RIGHT_DOWN = 8,
        GUIEVENT_RIGHT_UP = 9,
        GUIEVENT_RIGHT_DBLCLK = 10,
        GUIEVENT_LEFT_DBLCLK = 11,
        GUIEVENT_MIDDLE_DBLCLK = 12,
        GUIEVENT_WHEEL_UP = 13,
        GUIEVENT_WHEEL_DOWN = 14,
        GUIEVENT_KEY = 15,
    };

    CGuiEvent(int type, int x, int y) : m_X(x), m_Y(y), m_Type(type) {}
    // `character` is the typed character (UTF-16) that came with the key, 0 for none.
    explicit CGuiEvent(const CKeyChord& chord, char16_t character = 0)
        : m_Type(GUIEVENT_KEY), m_KeyChord(std::make_unique<CKeyChord>(chord)), m_Character(character)
    {
    }
    virtual ~CGuiEvent() = default;
    CGuiEvent(const CGuiEvent&) = delete;
    CGuiEvent& operator=(const CGuiEvent&) = delete;

    int GetType() const { return m_Type; }
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    const CKeyChord* GetKeyChord() const { return m_KeyChord.get(); }
    char16_t GetCharacter() const { return m_Character; }

private:
    int m_X = 0;
    int m_Y = 0;
    int m_Type;
    std::unique_ptr<CKeyChord> m_KeyChord;
    char16_t m_Character = 0;
};
