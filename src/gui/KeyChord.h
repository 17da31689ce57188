#pragma once
// A set of virtual-key codes held together plus the character the last key typed. Written in
// files and settings as key names separated by blanks ("CONTROL A"), one fixed name per code.
//
// Generic modifiers (SHIFT 16, CONTROL 17, ALT 18) stand for either side: the window layer
// reports only the generic codes, so a binding of LSHIFT is satisfied by a held SHIFT.
#include <cstdint>
#include <string>
#include <vector>

// The pressed-key set of the input engine: a code and the time of its last key-down, in the
// order the input engine iterates it (see CDIEngine::PressedKeys).
using PressedKeyList = std::vector<uint32_t>;

class CKeyChord {
public:
    static constexpr int NAME_COUNT = 256;

    CKeyChord() = default;
    explicit CKeyChord(uint32_t key) : m_Keys{key} {}
    // Parsed from text; unknown names become code 0, which is never held.
    explicit CKeyChord(const std::string& text) { Parse(text); }
    explicit CKeyChord(const PressedKeyList& pressed) : m_Keys(pressed) {}
    virtual ~CKeyChord() = default;
    CKeyChord(const CKeyChord&) = default;
    CKeyChord& operator=(const CKeyChord&) = default;

    // Replaces the keys; the character stays.
    void Parse(const std::string& text);
    std::string GetText() const;
    void GetText(std::string& out) const { out = GetText(); }
    // Text-table ids of the localised names (50000 + code), blank-separated, at most 99 characters.
    std::u16string GetDisplayText() const;

    uint16_t GetChar() const { return m_Char; }
    uint8_t GetCharByte() const { return uint8_t(m_Char & 0xFF); }
    void SetChar(uint16_t c) { m_Char = c; }

    bool IsEmpty() const { return m_Keys.empty(); }
    int GetCount() const { return int(m_Keys.size()); }
    const std::vector<uint32_t>& GetKeys() const { return m_Keys; }

    // Every key of this chord is in the pressed set (generic modifiers satisfy either side).
    bool IsPressed(const PressedKeyList& pressed) const;
    // Every key of this chord occurs in other; matched counts the keys found. False for an empty chord.
    bool Match(const CKeyChord& other, int& matched) const;
    static bool MatchesPressed(const CKeyChord& binding, const CKeyChord& pressed);
    // Every key of part occurs in pressed; an empty part is contained in any chord.
    static bool Contains(const CKeyChord& pressed, const CKeyChord& part);
    uint32_t GetKeySum() const;

    // The name of a code ("0x05" for codes without one); the code of a name, 0 when unknown.
    static const std::string& KeyName(uint32_t code);
    static uint32_t KeyCode(const std::string& upperName);
    // Whether a text names only known keys (every token has a code other than 0).
    static bool IsValidText(const std::string& text);

    // Text id of the localised name of code c.
    static constexpr int DISPLAY_TEXT_BASE = 50000;

private:
    std::vector<uint32_t> m_Keys;
    uint16_t m_Char = 0;
};
