// The text table: UTF-16 files with the byte-order mark, "number=text" lines, every line end,
// long lines in pieces, later definitions replacing earlier ones, missing numbers shown as
// their number, and files refused with a log line; the localisation file's font styles.
#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"

namespace {

using guitest::Utf16Bytes;

// Copies the characters into a string, so that EXPECT_EQ compares contents; with the bare pointers
// from GetText it would compare addresses.
std::u16string Text(int id)
{
    return TextManager().GetText(id);
}

bool Load(const std::u16string& content)
{
    // Utf16Bytes puts the byte-order mark in front unless its second argument is false, so tests
    // going through Load meet the parser with a well-formed file start.
    std::vector<uint8_t> bytes = Utf16Bytes(content);
    return TextManager().ParseTextTable(bytes.data(), bytes.size(), "test.txt");
}

TEST(TextTable, LookUpsByNumber)
{
    guitest::DeviceScope scope;
    ASSERT_TRUE(Load(u"17 = Burg\r\n12=a=b\r\n\r\n\r\n13=\n14=  Leerzeichen  \r15=Gr\u00FC\u00DFe\n-3=negativ\n"));
    struct Case {
        int id;
        std::u16string expected;
    };
    const Case cases[] = {
        {17, u" Burg"},               // the text starts right after the first "="
        {12, u"a=b"},                 // further "=" are text
        {13, u""},                    // nothing after "=": the empty string
        {14, u"  Leerzeichen  "},     // blanks kept on both sides
        {15, u"Gr\u00FC\u00DFe"},     // umlauts stay UTF-16
        {-3, u"negativ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.id), c.expected) << c.id;
    // The six are 17, 12, 13, 14, 15 and -3. The two empty lines after 12 add nothing, while 13
    // counts although its text is empty.
    EXPECT_EQ(TextManager().GetTextCount(), 6u);
}

TEST(TextTable, LineEndsOfEveryKindGiveTheSameTable)
{
    // The last ending puts two empty lines between the definitions. In each round "3=drei" has no
    // line end at all, so the text up to the end of the data must be kept as well.
    for (const char16_t* ending : {u"\r\n", u"\n", u"\r", u"\n\n\r\n"}) {
        guitest::DeviceScope scope;
        const std::u16string e(ending);
        ASSERT_TRUE(Load(u"1=eins" + e + u"2=zwei" + e + u"3=drei"));
        EXPECT_EQ(Text(1), u"eins");
        EXPECT_EQ(Text(2), u"zwei");
        EXPECT_EQ(Text(3), u"drei");
    }
}

TEST(TextTable, LaterDefinitionsReplaceEarlierOnes)
{
    guitest::DeviceScope scope;
    ASSERT_TRUE(Load(u"12=alt\n12=neu\n"));
    EXPECT_EQ(Text(12), u"neu");
    // There is no Clear before this second parse: a definition from a later file has to win over
    // the entry made by the earlier one.
    ASSERT_TRUE(Load(u"12=aus der zweiten Datei\n"));
    EXPECT_EQ(Text(12), u"aus der zweiten Datei");
}

TEST(TextTable, LongLinesAreTakenInPiecesOf4096)
{
    guitest::DeviceScope scope;
    // 5000 characters: "1=" and 4094 x; the next 904 characters form a line of their own.
    std::u16string line = u"1=" + std::u16string(4094, u'x') + u"9=" + std::u16string(902, u'y');
    ASSERT_TRUE(Load(line));
    // "1=" and 4094 x fill the first 4096 characters exactly. Read as one line, text 1 would have
    // 4998 characters and run on through "9=" and the y.
    EXPECT_EQ(Text(1), std::u16string(4094, u'x'));
    // The second piece is parsed as a line only because it starts right on the "9". With 4095 x it
    // would start with "x9=", with 4093 x with "=", and neither gives the number 9.
    EXPECT_EQ(Text(9), std::u16string(902, u'y'));
}

TEST(TextTable, EachMissingNumberKeepsItsOwnText)
{
    guitest::DeviceScope scope;
    // The bare pointer is kept on purpose: the checks below are about how long it stays valid,
    // which a copy made by Text would hide.
    const char16_t* first = TextManager().GetText(4711);
    EXPECT_EQ(std::u16string(first), u"4711");
    const char16_t* second = TextManager().GetText(-42);
    EXPECT_EQ(std::u16string(second), u"-42");
    // A control that took the first text still shows its own number.
    EXPECT_EQ(std::u16string(first), u"4711");
    // Asking again gives the same pointer, not merely equal text, so repeated look-ups of a
    // missing number share one stored string.
    EXPECT_EQ(TextManager().GetText(4711), first);
    TextManager().Clear();
    EXPECT_EQ(std::u16string(first), u"4711");
    const char16_t* found = nullptr;
    // Unlike GetText, FindText tells the caller that a number is missing: it answers false and
    // gives no pointer, even though GetText has already made a text for 4711.
    EXPECT_FALSE(TextManager().FindText(4711, &found));
    EXPECT_EQ(found, nullptr);
}

TEST(TextTable, BadFilesAreRefusedWithALogLine)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logPart;
    };
    // The mark and the seven characters take 16 bytes, and the extra one makes 17. The mark itself
    // is right, so only the byte count can be the reason for refusing.
    std::vector<uint8_t> odd = Utf16Bytes(u"1=eins\n");
    odd.push_back('x');
    const Case cases[] = {
        {"odd byte count", odd, "ungerade"},
        {"no byte-order mark", Utf16Bytes(u"1=eins\n", false), "UTF-16"},
        {"big-endian mark", {0xFE, 0xFF, 0x00, '1', 0x00, '='}, "UTF-16"},
        {"empty", {}, "UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::DeviceScope scope;
        LogCapture log;
        EXPECT_FALSE(TextManager().ParseTextTable(c.bytes.data(), c.bytes.size(), "bad.txt"));
        EXPECT_EQ(TextManager().GetTextCount(), 0u);
        // The part of the log line shows which check refused the file. Zero bytes are an even
        // count, so the empty file has to fail on the missing mark.
        EXPECT_TRUE(log.Contains(c.logPart)) << log.All();
    }
}

TEST(TextTable, LinesWithoutANumberAreSkippedAndReported)
{
    guitest::DeviceScope scope;
    LogCapture log;
    // Only the line with 5 gives an entry. The others have no number before "=", no "=" at all, or
    // a number beyond the 32-bit range.
    ASSERT_TRUE(Load(u"ohne Nummer=x\n5=f\u00FCnf\nkein Gleichheitszeichen\n99999999999=zu gro\u00DF\n"));
    EXPECT_EQ(TextManager().GetTextCount(), 1u);
    EXPECT_EQ(Text(5), u"f\u00FCnf");
    EXPECT_TRUE(log.Contains("2 Zeilen")) << log.All();
}

TEST(Localisation, FontStylesAndSwitches)
{
    guitest::DeviceScope scope;
    CTextManager& tm = TextManager();
    // The lines work as a sequence: "Font" opens a style, the following lines fill it in, and
    // "FontName" completes it. Reordering them changes which style a size or weight belongs to.
    for (const char* line : {"Font Klein", "FontSize 14", "FontName Arial", "Font Gross", "Weight 700", "Italic",
                             "FontName Times New Roman", "Font Lang", "FontName 0123456789012345678901234567890123456789",
                             "Font Ohne", "BloodModeEnabled "})
        tm.ParseLocalisationLine(line);
    CFontResource* klein = tm.GetFont("Klein");
    CFontResource* gross = tm.GetFont("Gross");
    CFontResource* lang = tm.GetFont("Lang");
    ASSERT_NE(klein, nullptr);
    ASSERT_NE(gross, nullptr);
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(klein->GetDesc().height, 14);
    EXPECT_EQ(gross->GetDesc().height, 14); // the size of the style before
    EXPECT_EQ(gross->GetDesc().flags, FontDesc::FONT_WEIGHT | FontDesc::FONT_ITALIC);
    EXPECT_EQ(gross->GetDesc().weight, 700);
    // The name given has 40 characters. The face falls back to Arial and not to Times New Roman,
    // which the style just before it used.
    EXPECT_STREQ(lang->GetDesc().face, "Arial"); // a face of more than 31 characters
    // Weight and italic of "Gross" do not carry over into the next style, whereas the size did
    // carry over from "Klein" to "Gross".
    EXPECT_EQ(lang->GetDesc().flags, 0);
    // A style without its FontName line, and one never named, get the fallback.
    EXPECT_EQ(tm.GetFont("Ohne"), tm.GetFont("nie definiert"));
    EXPECT_STREQ(tm.GetFont("Ohne")->GetDesc().face, "MS Sanserif");
    // "BloodModeEnabled" must be the whole line.
    EXPECT_FALSE(tm.IsBloodModeEnabled());
    tm.ParseLocalisationLine("BloodModeEnabled");
    EXPECT_TRUE(tm.IsBloodModeEnabled());
    tm.ToggleBloodMode();
    EXPECT_FALSE(tm.IsBloodModeEnabled());
}

TEST(Localisation, DemoLanguagesFromTheSettingsTag)
{
    struct Case {
        const char* tag;
        std::u16string ok, colour;
    };
    const Case cases[] = {{"eng", u"OK", u"Green"}, {"deu", u"OK", u"Gr\u00FCn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        GameFolder folder(std::string("gui_language_") + c.tag);
        guitest::DeviceScope scope;
        // GTEST_SKIP leaves the whole test and not just this round, so a missing archive at the
        // first tag also skips the second.
        if (!folder.HasArchive())
            GTEST_SKIP() << "demo archive not built";
        ASSERT_TRUE(TextManager().LoadLocalisation(std::string("data/txt/localisation.") + c.tag, nullptr));
        EXPECT_EQ(Text(30001), c.ok);
        // This is the text that tells the languages apart; 30001 reads "OK" in both.
        EXPECT_EQ(Text(15152), c.colour);
        // An undefined name gives the fallback font, so a different pointer proves that the file
        // defined "MenuButton".
        EXPECT_NE(TextManager().GetFont("MenuButton"), TextManager().GetFont("undefined"));
        EXPECT_GE(TextManager().GetTextCount(), 30u);
    }
}

TEST(TextConversion, LatinOneBothWays)
{
    char16_t wide[8] = {};
    // The result is the number of characters copied, without the terminator: G, r and two umlaut
    // bytes make 4.
    EXPECT_EQ(CopyToWide(wide, "Gr\xFC\xDF", 8), 4);
    EXPECT_EQ(std::u16string(wide), u"Gr\u00FC\u00DF"); // the byte values, not sign-extended
    char narrow[8] = {};
    EXPECT_EQ(CopyToNarrow(narrow, wide, 8), 4);
    EXPECT_STREQ(narrow, "Gr\xFC\xDF");
    EXPECT_EQ(CopyToWide(wide, "abc", 0), 0);
    EXPECT_EQ(CopyToWide(nullptr, "abc", 3), 0);
    std::string s = "alt";
    // A count of 0 leaves the target as it was instead of emptying it.
    EXPECT_EQ(SetCStringFromWide(s, u"neu", 0), 0);
    EXPECT_EQ(s, "alt");
    // The count cuts the source: the first 3 of the 10 characters in "neuer Text" are "neu".
    EXPECT_EQ(SetCStringFromWide(s, u"neuer Text", 3), 3);
    EXPECT_EQ(s, "neu");
    EXPECT_EQ(ToWideString("\xE4"), u"\u00E4");
}

}  // namespace
