/*
 * Translates key chords between text and lists of virtual key codes and compares them with each
 * other and with the keys held down. A static name table, built on first use, serves both
 * directions, and code 0 marks a name that was not found. Left and right modifiers are folded to
 * SHIFT, CONTROL or ALT through Generic, though IsPressed and Match apply this differently. Match
 * does the comparing for MatchesPressed and Contains, which differ in how they treat an empty
 * chord.
 */
#include "gui/KeyChord.h"

#include <array>
#include <cstdio>

#include "core/PathFunctions.h"
#include "gui/TextManager.h"

namespace {

struct NamedCode {
    uint32_t code;
    const char* name;
};

// The named virtual keys; every other code carries its "0x%02X" placeholder.
const NamedCode kNamed[] = {
    {1, "LBUTTON"}, {2, "RBUTTON"}, {3, "CANCEL"}, {4, "MBUTTON"}, {8, "BACK"}, {9, "TAB"}, {12, "CLEAR"},
    {13, "RETURN"}, {16, "SHIFT"}, {17, "CONTROL"}, {18, "ALT"}, {19, "PAUSE"}, {20, "CAPITAL"}, {21, "KANA"},
    {23, "JUNJA"}, {24, "FINAL"}, {25, "HANJA"}, {27, "ESCAPE"}, {28, "CONVERT"}, {29, "NONCONVERT"},
    {30, "ACCEPT"}, {31, "MODECHANGE"}, {32, "SPACE"}, {33, "PRIOR"}, {34, "NEXT"}, {35, "END"}, {36, "HOME"},
    {37, "LEFT"}, {38, "UP"}, {39, "RIGHT"}, {40, "DOWN"}, {41, "SELECT"}, {42, "PRINT"}, {43, "EXECUTE"},
    {44, "SNAPSHOT"}, {45, "INSERT"}, {46, "DELETE"}, {47, "HELP"}, {91, "LWIN"}, {92, "RWIN"}, {93, "APPS"},
    {106, "MULTIPLY"}, {107, "ADD"}, {108, "SEPARATOR"}, {109, "SUBTRACT"}, {110, "DECIMAL"}, {111, "DIVIDE"},
    {144, "NUMLOCK"}, {145, "SCROLL"}, {160, "LSHIFT"}, {161, "RSHIFT"}, {162, "LCONTROL"}, {163, "RCONTROL"},
    {164, "LALT"}, {165, "RALT"}, {187, "+"}, {188, ","}, {189, "-"}, {190, "."}, {191, "#"}, {219, "\xDF"},
    {220, "GRAVE"}, {246, "ATTN"}, {247, "CRSEL"}, {248, "EXSEL"}, {249, "EREOF"}, {250, "PLAY"}, {251, "ZOOM"},
    {252, "NONAME"}, {253, "PA1"}, {254, "OEM_CLEAR"},
};

constexpr uint32_t VK_SHIFT_CODE = 16, VK_CONTROL_CODE = 17, VK_ALT_CODE = 18;
constexpr size_t kDisplayLimit = 99;

const std::array<std::string, CKeyChord::NAME_COUNT>& Names()
{
    static const std::array<std::string, CKeyChord::NAME_COUNT> names = [] {
        std::array<std::string, CKeyChord::NAME_COUNT> n;
        // Every code first gets its placeholder; the steps after this overwrite it where a real
        // name exists, so this loop must come first.
        for (int c = 0; c < CKeyChord::NAME_COUNT; ++c) {
            char buffer[8];
            snprintf(buffer, sizeof(buffer), "0x%02X", c);
            n[size_t(c)] = buffer;
        }
        for (int c = '0'; c <= '9'; ++c)
            n[size_t(c)] = std::string(1, char(c));
        for (int c = 'A'; c <= 'Z'; ++c)
            n[size_t(c)] = std::string(1, char(c));
        for (int i = 0; i < 10; ++i)
            n[size_t(96 + i)] = "NUMPAD" + std::to_string(i);
        // Code 112 becomes F1 and 135 becomes F24.
        for (int i = 0; i < 24; ++i)
            n[size_t(112 + i)] = "F" + std::to_string(i + 1);
        for (const NamedCode& e : kNamed)
            n[e.code] = e.name;
        return n;
    }();
    return names;
}

// The generic modifier a side-specific code stands for; the code itself otherwise.
uint32_t Generic(uint32_t code)
{
    switch (code) {
    case 160:
    case 161: return VK_SHIFT_CODE;
    case 162:
    case 163: return VK_CONTROL_CODE;
    case 164:
    case 165: return VK_ALT_CODE;
    default: return code;
    }
}

// A generic modifier matches either side, whichever argument it is: 16 matches 160 and 161. Two
// different sides, 160 and 161, do not match.
bool KeysMatch(uint32_t a, uint32_t b)
{
    if (a == b)
        return true;
    const bool aGeneric = a >= VK_SHIFT_CODE && a <= VK_ALT_CODE;
    const bool bGeneric = b >= VK_SHIFT_CODE && b <= VK_ALT_CODE;
    return (aGeneric && Generic(b) == a) || (bGeneric && Generic(a) == b);
}

} // namespace

const std::string& CKeyChord::KeyName(uint32_t code)
{
    // The result is a reference, so the empty answer for a code out of range needs a static string
    // to refer to.
    static const std::string none;
    return code < uint32_t(NAME_COUNT) ? Names()[code] : none;
}

uint32_t CKeyChord::KeyCode(const std::string& name)
{
    const auto& names = Names();
    // Searches upwards, so the lowest code wins if two share a name; 0 is the answer for an
    // unknown one.
    for (size_t c = 0; c < names.size(); ++c)
        if (names[c] == name)
            return uint32_t(c);
    return 0;
}

// Trims the text, converts its case and looks up each name: " SHIFT  F1 " becomes {16, 112}. An
// unknown name is not dropped but stays in the chord as 0, which is what IsValidText looks for.
void CKeyChord::Parse(const std::string& source)
{
    m_Keys.clear();
    std::string text = source;
    const size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    MakeUpperUmlaut(text);
    // An empty text is one empty token: the chord {0}.
    do {
        const size_t blank = text.find(' ');
        if (blank == std::string::npos) {
            m_Keys.push_back(KeyCode(text));
            break;
        }
        m_Keys.push_back(KeyCode(text.substr(0, blank)));
        const size_t next = text.find_first_not_of(" \t\r\n", blank);
        text = next == std::string::npos ? std::string() : text.substr(next);
    } while (!text.empty());
}

bool CKeyChord::IsValidText(const std::string& text)
{
    CKeyChord chord(text);
    for (uint32_t key : chord.m_Keys)
        if (key == 0)
            return false;
    return true;
}

std::string CKeyChord::GetText() const
{
    std::string text;
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        if (i)
            text += ' ';
        text += KeyName(m_Keys[i]);
    }
    return text;
}

std::u16string CKeyChord::GetDisplayText() const
{
    std::u16string text;
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        // Texts for key names are numbered by key code from DISPLAY_TEXT_BASE. The fallback below
        // shows this whole id, base included, not the bare key code.
        const int id = DISPLAY_TEXT_BASE + int(m_Keys[i]);
        // Key names in the chosen language; a key without a text shows its number.
        const char16_t* localised = nullptr;
        std::u16string name = TextManager().FindText(id, &localised) && localised ? localised : u"";
        if (name.empty())
            for (char c : std::to_string(id))
                name += char16_t(c);
        text += name;
        if (i + 1 < m_Keys.size())
            text += u' ';
    }
    // Counts UTF-16 units, so a long chord may end in the middle of a name.
    if (text.size() > kDisplayLimit)
        text.resize(kDisplayLimit);
    return text;
}

// True when every key of the chord is held; further held keys do not matter, and a chord without
// keys is true. The folding goes one way only: a chord key 160 accepts a held 160 or 16, but a
// chord key 16 accepts only 16.
bool CKeyChord::IsPressed(const PressedKeyList& pressed) const
{
    for (uint32_t key : m_Keys) {
        bool held = false;
        for (uint32_t p : pressed)
            if (p == key || (Generic(key) != key && p == Generic(key)))
                held = true;
        if (!held)
            return false;
    }
    return true;
}

// Counts the keys of this chord that occur in the other, in any order, and is true when none is
// missing. {17, 65} against {162, 65, 16} finds 2 of 2 and matches; the other way round 16 finds
// no partner. An empty chord on either side gives false with a count of 0.
bool CKeyChord::Match(const CKeyChord& other, int& matched) const
{
    matched = 0;
    if (IsEmpty() || other.IsEmpty())
        return false;
    for (uint32_t d : m_Keys)
        for (uint32_t c : other.m_Keys)
            if (KeysMatch(c, d)) {
                // Leaving the inner loop counts each key of this chord once, even if several keys
                // of the other match it.
                ++matched;
                break;
            }
    return matched == GetCount();
}

bool CKeyChord::MatchesPressed(const CKeyChord& binding, const CKeyChord& pressed)
{
    int matched = 0;
    return binding.Match(pressed, matched);
}

bool CKeyChord::Contains(const CKeyChord& pressed, const CKeyChord& part)
{
    int matched = 0;
    part.Match(pressed, matched);
    // The count is compared instead of using Match's answer, so an empty part is contained in any
    // chord, whereas MatchesPressed refuses an empty binding.
    return matched == part.GetCount();
}

// Independent of key order and of the modifier's side: 160 with 65 and 161 with 65 both give 81.
// Equal sums do not prove equal chords: {16, 67} and {17, 66} both give 83.
uint32_t CKeyChord::GetKeySum() const
{
    uint32_t sum = 0;
    for (uint32_t key : m_Keys)
        sum += Generic(key);
    return sum;
}
