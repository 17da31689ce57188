// Key names, parsing, matching and the pressed test of key chords.
#include <gtest/gtest.h>

#include <set>

#include "gui/KeyChord.h"

namespace {

using Keys = std::vector<uint32_t>;

// The 256 names, written out from the Windows virtual-key table; the codes without a name
// carry "0x" and two upper-case hex digits.
std::string ExpectedName(uint32_t c)
{
    // Consulted only after the digit, letter, number pad and function key ranges below, so codes
    // from those ranges have no entry here. The table is built on the first call and kept, since
    // the test asks for each code more than once.
    static const std::map<uint32_t, std::string> named = {
        {1, "LBUTTON"}, {2, "RBUTTON"}, {3, "CANCEL"}, {4, "MBUTTON"}, {8, "BACK"}, {9, "TAB"}, {12, "CLEAR"},
        {13, "RETURN"}, {16, "SHIFT"}, {17, "CONTROL"}, {18, "ALT"}, {19, "PAUSE"}, {20, "CAPITAL"}, {21, "KANA"},
        {23, "JUNJA"}, {24, "FINAL"}, {25, "HANJA"}, {27, "ESCAPE"}, {28, "CONVERT"}, {29, "NONCONVERT"},
        {30, "ACCEPT"}, {31, "MODECHANGE"}, {32, "SPACE"}, {33, "PRIOR"}, {34, "NEXT"}, {35, "END"}, {36, "HOME"},
        {37, "LEFT"}, {38, "UP"}, {39, "RIGHT"}, {40, "DOWN"}, {41, "SELECT"}, {42, "PRINT"}, {43, "EXECUTE"},
        {44, "SNAPSHOT"}, {45, "INSERT"}, {46, "DELETE"}, {47, "HELP"}, {91, "LWIN"}, {92, "RWIN"}, {93, "APPS"},
        {106, "MULTIPLY"}, {107, "ADD"}, {108, "SEPARATOR"}, {109, "SUBTRACT"}, {110, "DECIMAL"}, {111, "DIVIDE"},
        {144, "NUMLOCK"}, {145, "SCROLL"}, {160, "LSHIFT"}, {161, "RSHIFT"}, {162, "LCONTROL"}, {163, "RCONTROL"},
        {164, "LALT"}, {165, "RALT"}, {187, "+"}, {188, ","}, {189, "-"}, {190, "."}, {191, "#"}, {219, "\xDF"},
        {220, "GRAVE"}, {246, "ATTN"}, {247, "CRSEL"}, {248, "EXSEL"}, {249, "EREOF"}, {250, "PLAY"},
        {251, "ZOOM"}, {252, "NONAME"}, {253, "PA1"}, {254, "OEM_CLEAR"},
    };
    if (c >= '0' && c <= '9')
        return std::string(1, char(c));
    if (c >= 'A' && c <= 'Z')
        return std::string(1, char(c));
    if (c >= 96 && c <= 105)
        return "NUMPAD" + std::to_string(c - 96);
    // Subtracting 111 makes code 112 F1 and code 135 F24, the last of the range.
    if (c >= 112 && c <= 135)
        return "F" + std::to_string(c - 111);
    const auto it = named.find(c);
    if (it != named.end())
        return it->second;
    const char* hex = "0123456789ABCDEF";
    // The high four bits pick the first digit and the low four the second, so code 5 becomes 0x05
    // and 255 becomes 0xFF. The index stays within the sixteen digits only for codes below 256.
    return std::string("0x") + hex[c >> 4] + hex[c & 15];
}

TEST(KeyNames, AllTwoHundredFiftySixNamesAndTheirCodes)
{
    std::set<std::string> seen;
    for (uint32_t c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CKeyChord::KeyName(c), ExpectedName(c));
        seen.insert(CKeyChord::KeyName(c));
        // A named code parses back to itself; a placeholder never does (it holds a lower-case x).
        const bool placeholder = ExpectedName(c).rfind("0x", 0) == 0;
        // Text that names no key parses to a chord with the single code 0, not to an empty chord.
        // Code 8 goes out as BACK and comes back as 8, while code 5 goes out as 0x05 and comes
        // back as 0.
        EXPECT_EQ(CKeyChord(CKeyChord::KeyName(c)).GetKeys(), Keys{placeholder ? 0u : c});
    }
    EXPECT_EQ(seen.size(), 256u) << "every name is different";
    // 256 is the first code past the range and gives an empty name, not a placeholder.
    EXPECT_EQ(CKeyChord::KeyName(256), "");
}

TEST(KeyChordText, ParsesLikeTheFilesAreWritten)
{
    // Case and extra blanks do not matter on input, and GetText gives upper-case names with one
    // blank between. Order and repeats are kept, so "a a" stays two keys. F25 lies one past the
    // last function key and ends up as code 0, like the empty text.
    const struct {
        const char* text;
        Keys keys;
        const char* name;
    } cases[] = {
        {"  control   a  ", {17, 65}, "CONTROL A"},
        {"lshift", {160}, "LSHIFT"},
        {"\xDF", {219}, "\xDF"},
        {"GRAVE", {220}, "GRAVE"},
        {"0x05", {0}, "0x00"},
        {"F25", {0}, "0x00"},
        {"", {0}, "0x00"},
        {"CONTROL SHIFT F1", {17, 16, 112}, "CONTROL SHIFT F1"},
        {"a a", {65, 65}, "A A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CKeyChord chord(std::string(c.text));
        EXPECT_EQ(chord.GetKeys(), c.keys);
        EXPECT_EQ(chord.GetText(), c.name);
    }
}

TEST(KeyChordMatch, GenericModifiersStandForEitherSide)
{
    // Code 16 is met by 160 or 161 and the other way round, but 160 and 161 never meet each other.
    // An empty list on either side is no match.
    const struct {
        Keys binding, pressed;
        bool match;
    } cases[] = {
        {{16, 65}, {17, 16, 65}, true}, {{160}, {16}, true},     {{16}, {161}, true},  {{160}, {161}, false},
        {{16, 65}, {65}, false},        {{65}, {65, 66}, true},  {{}, {65}, false},    {{65}, {}, false},
    };
    for (const auto& c : cases) {
        CKeyChord binding(c.binding), pressed(c.pressed);
        EXPECT_EQ(CKeyChord::MatchesPressed(binding, pressed), c.match);
    }
    // Contains accepts an empty second chord, unlike MatchesPressed, where an empty binding
    // matches nothing.
    EXPECT_TRUE(CKeyChord::Contains(CKeyChord(Keys{65}), CKeyChord()));
    EXPECT_TRUE(CKeyChord::Contains(CKeyChord(), CKeyChord()));
    // The left shift counts as the generic one, so both chords sum to 16 + 65 = 81 and not to 160
    // + 65 = 225.
    EXPECT_EQ(CKeyChord(Keys{160, 65}).GetKeySum(), 81u);
    EXPECT_EQ(CKeyChord(Keys{16, 65}).GetKeySum(), 81u);
    EXPECT_EQ(CKeyChord().GetKeySum(), 0u);
}

TEST(KeyChordPressed, EveryKeyHeldExtraKeysDoNotMatter)
{
    const struct {
        const char* binding;
        Keys held;
        bool pressed;
    } cases[] = {
        {"SHIFT A", {16, 65}, true}, {"SHIFT A", {16, 65, 17}, true}, {"SHIFT A", {65}, false},
        {"LSHIFT", {16}, true},      {"RCONTROL", {17}, true},        {"LALT", {17}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(CKeyChord(std::string(c.binding)).IsPressed(c.held), c.pressed);
    }
    // With no key to wait for, the empty chord counts as pressed even when nothing is held.
    EXPECT_TRUE(CKeyChord().IsPressed({}));
}

TEST(KeyChordText, CharacterStaysWithTheChordAndValidityOfTexts)
{
    CKeyChord chord(std::string("A"));
    chord.SetChar(u'\xE4');
    // Parsing replaces the keys but must leave the character set before it alone.
    chord.Parse("B");
    EXPECT_EQ(chord.GetChar(), u'\xE4');
    EXPECT_EQ(chord.GetCharByte(), 0xE4);
    EXPECT_TRUE(CKeyChord::IsValidText("control a"));
    EXPECT_FALSE(CKeyChord::IsValidText("control banana"));
    EXPECT_FALSE(CKeyChord::IsValidText("0x05"));
    // Each key shows as 50000 plus its code, here 27 and 32, joined by a blank.
    EXPECT_EQ(CKeyChord(std::string("ESCAPE SPACE")).GetDisplayText(), u"50027 50032");
}

}  // namespace
