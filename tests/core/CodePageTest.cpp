// The game's one text converter: Windows-1252 <-> Unicode, UTF-8 and UTF-16.
#include "core/CodePage.h"
#include "core/FsName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row is checked in four directions, byte to UTF-16 unit and to UTF-8 and back again. The
// unassigned bytes 0x81 and 0x9D map to the code points of the same number, so they are not lost
// on the way.
TEST(CodePage, TheUpperControlRangeHoldsWindows1252Characters)
{
    // Code points from the Unicode mapping table of the code page, not from our table.
    struct Case {
        const char* name;
        uint8_t byte;
        char16_t unicode;
        const char* utf8;
    };
    const Case cases[] = {
        {"ASCII", 0x41, u'A', "A"},
        {"euro sign", 0x80, 0x20AC, "\xE2\x82\xAC"},
        {"low quote", 0x84, 0x201E, "\xE2\x80\x9E"},
        {"S caron", 0x8A, 0x0160, "\xC5\xA0"},
        {"en dash", 0x96, 0x2013, "\xE2\x80\x93"},
        {"trade mark", 0x99, 0x2122, "\xE2\x84\xA2"},
        {"Y diaeresis", 0x9F, 0x0178, "\xC5\xB8"},
        {"unassigned 0x81", 0x81, 0x0081, "\xC2\x81"},
        {"unassigned 0x9D", 0x9D, 0x009D, "\xC2\x9D"},
        {"no-break space", 0xA0, 0x00A0, "\xC2\xA0"},
        {"u umlaut", 0xFC, 0x00FC, "\xC3\xBC"},
        {"sharp s", 0xDF, 0x00DF, "\xC3\x9F"},
        {"y diaeresis", 0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode);
        EXPECT_EQ(UnicodeToCp1252(c.unicode), c.byte);
        const std::string game(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUtf8(game), c.utf8);
        std::string back;
        EXPECT_TRUE(Utf8ToCp1252(c.utf8, back));
        EXPECT_EQ(back, game);
    }
}

TEST(CodePage, EveryByteSurvivesTheTripThroughUtf8AndUtf16)
{
    // Holds all 256 byte values in order, the zero first. The UTF-8 trip works by length and keeps
    // it; the 16-bit comparisons leave it out with substr(1), because there it would end the text
    // at once.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string back;
    EXPECT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
    // The 16-bit names stop at the zero byte.
    EXPECT_EQ(WideToMultiByteNew(MultiByteToWideNew(all.substr(1))), all.substr(1));
    // The direct way to UTF-16 and the detour through UTF-8 must agree for every byte but zero.
    EXPECT_EQ(Utf8ToUtf16(Cp1252ToUtf8(all.substr(1))), MultiByteToWideNew(all.substr(1)));
}

TEST(CodePage, WhatTheCodePageLacksBecomesAQuestionMark)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string game;
    };
    // A well-formed character that the code page lacks costs one question mark however long it is:
    // the four emoji bytes give one. In malformed input each bad byte gives its own, so the
    // overlong slash gives two and the surrogate three.
    const Case cases[] = {
        {"A with macron", "A\xC4\x80" "B", "A?B"},
        {"full-width slash is no separator", "\xEF\xBC\x8F", "?"},
        {"emoji", "x\xF0\x9F\x98\x80y", "x?y"},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"truncated sequence", "ab\xE2\x82", "ab??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string game;
        // False reports the loss, but the output is still filled, with the replacements in place.
        EXPECT_FALSE(Utf8ToCp1252(c.utf8, game));
        EXPECT_EQ(game, c.game);
    }
    // UTF-16 has a replacement character of its own, so a bad byte becomes U+FFFD here and not a
    // question mark.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // A code point above U+FFFF has to come out as a surrogate pair, two 16-bit units.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(CodePage, SixteenBitNamesRoundTripAndStopAtZero)
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string wide;
    } both_ways[] = {
        {"empty", "", u""},
        {"ASCII", "Mill", u"Mill"},
        {"umlauts", "M\xFChle \xC4\xD6\xDC\xDF", u"M\u00FChle \u00C4\u00D6\u00DC\u00DF"},
        {"upper controls", "\x80 \x8A \x9F", u"\u20AC \u0160 \u0178"},
        {"unassigned bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
    };
    for (const auto& c : both_ways) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MultiByteToWideNew(c.bytes), c.wide);
        EXPECT_EQ(WideToMultiByteNew(c.wide), c.bytes);
    }
    EXPECT_EQ(WideToMultiByteNew(u"A\u0100B"), "A?B");
    EXPECT_EQ(WideToMultiByteNew(u"\uFF0F"), "?");
    // The emoji is two units in the input but one character, so it gives a single question mark.
    EXPECT_EQ(WideToMultiByteNew(u"x\U0001F600y"), "x?y");
    // The explicit length of 5 puts the zero inside the string; a plain literal would already end
    // there and prove nothing about the converter.
    EXPECT_EQ(WideToMultiByteNew(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(MultiByteToWideNew(std::string("ab\0cd", 5)), u"ab");
}

TEST(CodePage, FileNamesUseTheSameConversion)
{
    // On the disk side names are UTF-8, in the game they are Windows-1252: the one byte 0xFC
    // becomes the two bytes C3 BC.
    EXPECT_EQ(FsNameFromGame("men\xFC \x80"), "men\xC3\xBC \xE2\x82\xAC");
    std::string game;
    EXPECT_TRUE(GameNameFromFs("men\xC3\xBC \xE2\x82\xAC", game));
    EXPECT_EQ(game, "men\xFC \x80");
}

} // namespace
