#pragma once
// A set of pressed keys, written as key names separated by blanks ("ESCAPE", "CTRL S").
//
// TODO(input): key codes behind the names, localized display text and matching against
// the pressed set.
#include <string>

class CKeyChord {
public:
    CKeyChord() = default;
    explicit CKeyChord(const std::string& keyNames) : m_Text(keyNames) {}
    void GetText(std::string& out) const { out = m_Text; }
    const std::string& GetText() const { return m_Text; }
    bool IsEmpty() const { return m_Text.empty(); }
    // Exact comparison of the names until the key sets exist.
    bool MatchesPressed(const CKeyChord& pressed) const { return !m_Text.empty() && m_Text == pressed.m_Text; }

private:
    std::string m_Text;
};
