// The markup formatter: words placed with the widths the font measures, wrapping and cutting
// at the width, line breaks, colours, fonts, icons in the text, centring, tags split at ";",
// tags that insert text, and text that is no valid markup (unclosed or unknown tags).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/FontResource.h"
#include "gui/IconSet.h"
#include "gui/TextManager.h"
#include "gui/TextValueSource.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Formats short markup texts through the shared text manager and compares the resulting pieces
// with positions worked out from the font's own measurements, so no pixel width is written down
// for the words. The fixture first installs a headless device, which empties the manager, and then
// defines two fonts and an icon set by localisation lines. Its Format helper clears the layout,
// formats, and copies the pieces into plain values that can be compared and printed. Tests that
// need fonts, icons or sizes read the layout itself afterwards, before the next call clears it.
// The scanner test at the end needs none of this.
struct PieceView {
    std::u16string text; // empty for an icon
    int x, y;
    uint32_t colour;
    // Compares text, position and colour together, so one EXPECT_EQ on two vectors checks a whole
    // layout.
    bool operator==(const PieceView&) const = default;
};

// GoogleTest prints pieces with this when a comparison fails. Characters are narrowed to one byte,
// which is enough for the Latin letters used here, and the stream goes back to decimal so that the
// next piece's coordinates are not printed in hex.
std::ostream& operator<<(std::ostream& out, const PieceView& p)
{
    std::string t;
    for (char16_t c : p.text)
        t.push_back(char(c));
    return out << "{\"" << t << "\" " << p.x << "," << p.y << " " << std::hex << p.colour << std::dec << "}";
}

class Markup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size and name lines do not say which font they mean, so they must directly follow
        // the Font line they belong to.
        for (const char* line : {"Font Test", "FontSize 16", "FontName Arial", "Font Big", "FontSize 30",
                                 "FontName Arial"})
            TextManager().ParseLocalisationLine(line);
        font = TextManager().GetFont("Test");
        big = TextManager().GetFont("Big");
        // A fatal failure in SetUp keeps the test body from running, so W and the tests can use
        // the font without checking it again.
        ASSERT_NE(font, nullptr);
        ASSERT_GT(W(u"a"), 0);
        lineHeight = font->GetTextExtentW(u"X").y;
        ASSERT_GT(lineHeight, 0);
        // 64 x 32 pixels cut into 16 x 16 icons give four by two, eight in all, so icon 5 used
        // below exists.
        ASSERT_TRUE(guitest::WriteTga(folder.File("icons.tga"), 64, 32, [](int, int) { return 0xFFFFFFFFu; }));
        for (const std::string& line : std::vector<std::string>{"Icons TESTICONS", "IconsName " + folder.File("icons.tga"), "IconsSize 16 16"})
            TextManager().ParseLocalisationLine(line);
    }
    int W(const char16_t* text) const { return font->GetTextExtentW(text).x; }
    std::vector<PieceView> Format(const std::u16string& text, int width, uint32_t flags = 0x46)
    {
        CTextFormat format;
        format.m_Flags = flags;
        format.m_FontStyle = "Test";
        format.m_Color = 0xFFAABBCC;
        format.m_Value = 42;
        // Formatting adds to what a layout already holds, so without this a second call in the
        // same test would start below the first one's lines.
        TextManager().ClearLayout(&layout);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(TextManager().FormatText(text.c_str(), &width, format, &layout));
        std::vector<PieceView> out;
        for (const auto& p : layout.m_Pieces)
            out.push_back(PieceView{p->m_Text, p->m_X, p->m_Y, p->m_Color});
        return out;
    }

    // Must stay the first member: its constructor empties the text manager before SetUp fills it,
    // and it is destroyed last, after the layout whose pieces point to the manager's fonts and
    // icon sets.
    guitest::DeviceScope scope;
    ScratchFolder folder{"gui_markup"};
    CFontResource* font = nullptr;
    CFontResource* big = nullptr;
    int lineHeight = 0;
    CTextLayout layout;
};

// The colour Format passes in, so a piece that shows it was not recoloured by a tag.
constexpr uint32_t C = 0xFFAABBCC;

TEST_F(Markup, WordsWrapAtTheWidthAndKeepTheirBlank)
{
    // The third word would fit up to "Tu" but not as a whole, so it has to move to the next line
    // complete instead of being split.
    const int first = W(u"Burg "), second = W(u"und ");
    // Room for the first two words only.
    const int width = first + second + W(u"Tu") ;
    const std::vector<PieceView> expected = {
        {u"Burg ", 0, 0, C}, {u"und ", first, 0, C}, {u"Turm", 0, lineHeight, C}};
    EXPECT_EQ(Format(u"Burg und Turm", width), expected);
    EXPECT_EQ(layout.m_Height, 2 * lineHeight);
    // The layout is as wide as its widest line, and the blank at the end of the first line counts.
    EXPECT_EQ(layout.m_Width, std::max(first + second, W(u"Turm")));
    // Without the wrap flag the line overhangs.
    const std::vector<PieceView> overhang = {
        {u"Burg ", 0, 0, C}, {u"und ", first, 0, C}, {u"Turm", first + second, 0, C}};
    EXPECT_EQ(Format(u"Burg und Turm", width, 0x06), overhang);
}

TEST_F(Markup, LineBreaksTable)
{
    // The tests below use a width of 1000, far more than these letters need, so only a [CR] can
    // start a new line.
    const int h = lineHeight;
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<PieceView> expected;
    };
    const Case cases[] = {
        {"a break", u"a[CR]b", {{u"a", 0, 0, C}, {u"b", 0, h, C}}},
        {"two breaks make one", u"a[CR][CR]b", {{u"a", 0, 0, C}, {u"b", 0, h, C}}},
        {"a blank between makes an empty line", u"a[CR] [CR]b", {{u"a", 0, 0, C}, {u" ", 0, h, C}, {u"b", 0, 2 * h, C}}},
        {"a break before the first piece moves nothing", u"[CR]a", {{u"a", 0, 0, C}}},
        {"tags joined by ; act one after the other", u"a[CR;COLOR FF00FF00]b",
         {{u"a", 0, 0, C}, {u"b", 0, h, 0xFF00FF00}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.text, 1000), c.expected) << c.name;
}

TEST_F(Markup, ColoursTable)
{
    // Flags 0x42 lack the 0x04 of the usual 0x46, and then the colour in the format is not taken
    // as the default, so [DEFAULTCOLOR] gives white. Player numbers outside the palette, 9 and -1,
    // leave the current colour as it is.
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t flags;
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {"COLOR then DEFAULTCOLOR", u"a[COLOR FF102030]b[DEFAULTCOLOR]c", 0x46, {C, 0xFF102030, C}},
        {"a 0x prefix", u"[COLOR 0x80FFFFFF]a", 0x46, {0x80FFFFFF}},
        {"DEFAULTCOLOR without a given colour is white", u"[COLOR FF000000]a[DEFAULTCOLOR]b", 0x42,
         {0xFF000000, 0xFFFFFFFF}},
        {"player colour 3", u"[SETPLAYERCOLOR 3]a", 0x46, {0xFFC41800}},
        {"player colour 9 changes nothing", u"[SETPLAYERCOLOR 9]a", 0x46, {C}},
        {"player colour -1 changes nothing", u"[SETPLAYERCOLOR -1]a", 0x46, {C}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> colours;
        for (const PieceView& p : Format(c.text, 1000, c.flags))
            colours.push_back(p.colour);
        EXPECT_EQ(colours, c.colours) << c.name;
    }
}

TEST_F(Markup, IconsInText)
{
    const int a = W(u"Holz ");
    std::vector<PieceView> pieces = Format(u"Holz [ICON TESTICONS 5]x", 1000);
    ASSERT_EQ(pieces.size(), 3u);
    // The icon starts where the measured text ends and is white, not in the format's colour.
    EXPECT_EQ(pieces[1], (PieceView{u"", a, 0, 0xFFFFFFFF}));
    const CTextPiece& icon = *layout.m_Pieces[1];
    EXPECT_FALSE(icon.IsText());
    EXPECT_EQ(icon.m_IconIndex, 5);
    EXPECT_EQ(icon.m_IconSet, TextManager().GetIconSet("TESTICONS"));
    EXPECT_EQ(icon.m_Width, 16); // 16 design pixels at 1280 wide
    EXPECT_EQ(pieces[2].x, a + 16);
    // An icon never gets cut; an icon set nobody defined falls back to the info icons.
    EXPECT_NE(TextManager().GetIconSet("NIEMAND"), nullptr);
}

TEST_F(Markup, IconsScaleWithTheScreen)
{
    // The second scope empties the text manager, so the icon set is defined again and the
    // fixture's two font pointers must not be used from here on. 640 is half of 1280, which turns
    // 16 design pixels into 8.
    guitest::DeviceScope small(640, 512);
    for (const std::string& line : std::vector<std::string>{"Icons TESTICONS", "IconsName " + folder.File("icons.tga"), "IconsSize 16 16"})
        TextManager().ParseLocalisationLine(line);
    Format(u"[ICON TESTICONS 0]", 1000, 0x40);
    ASSERT_EQ(layout.m_Pieces.size(), 1u);
    EXPECT_EQ(layout.m_Pieces[0]->m_Width, 8);
    EXPECT_EQ(layout.m_Pieces[0]->m_Height, 8);
}

TEST_F(Markup, CuttingAtTheWidth)
{
    // Cut mode: the word that crosses the width is cut left of it; nothing after it shows.
    const int width = W(u"Burg ") + W(u"Tu");
    // 0xC6 is the usual 0x46 with the cut bit 0x80 added. The width ends inside the second word,
    // so part of it remains and the third word is gone.
    std::vector<PieceView> cut = Format(u"Burg Turmzimmer Keller", width, 0xC6);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].text, u"Burg ");
    EXPECT_LT(cut[1].x + W(cut[1].text.c_str()), width);
    EXPECT_EQ(cut[1].text.substr(0, 1), u"T");
    // Wrap mode: a first word wider than the width is cut likewise and the rest dropped.
    std::vector<PieceView> first = Format(u"Donaudampfschiff f\u00E4hrt", W(u"Donau"), 0x46);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_LT(W(first[0].text.c_str()), W(u"Donau"));
}

TEST_F(Markup, CentringMovesEveryLine)
{
    const int width = 400;
    // [CENTER] stands at the very end and still moves both lines, each by half of its own free
    // space.
    std::vector<PieceView> pieces = Format(u"ab[CR]c[CENTER]", width, 0x46);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].x, (width - W(u"ab")) / 2);
    EXPECT_EQ(pieces[1].x, (width - W(u"c")) / 2);
    // Without the wrap flag CENTER does nothing.
    EXPECT_EQ(Format(u"ab[CENTER]", width, 0x06)[0].x, 0);
    // CENTERXPOS starts the cursor at the middle.
    EXPECT_EQ(Format(u"[CENTERXPOS]ab", width, 0x46)[0].x, width / 2);
}

TEST_F(Markup, FontTagChangesTheMeasure)
{
    std::vector<PieceView> pieces = Format(u"a [FONT Big]b", 1000);
    ASSERT_EQ(pieces.size(), 2u);
    // The tag splits the text, so "a " keeps the first font and only the piece after it carries
    // the big one and its height.
    EXPECT_EQ(layout.m_Pieces[1]->m_Font, big);
    EXPECT_EQ(layout.m_Pieces[1]->m_Height, big->GetTextExtentW(u"b").y);
}

TEST_F(Markup, InsertedTexts)
{
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t flags;
        std::vector<std::u16string> words;
    };
    // The 42 is the value Format puts into every format, and 0x66 adds the percent bit 0x20.
    // Format sets no text number, so [GUIDNAME] asks for text 0, which is not defined, and shows
    // the number.
    const Case cases[] = {
        {"PROGRESS with the percent flag", u"[PROGRESS]", 0x66, {u"42%"}},
        {"PROGRESS without it", u"[PROGRESS]", 0x46, {u"42"}},
        {"GUIDNAME of a missing text shows its number", u"[GUIDNAME]", 0x46, {u"0"}},
        {"game tags insert nothing without a game", u"a[PLAYERNAME 1]b", 0x46, {u"a", u"b"}},
        {"KEYID needs its flag", u"a[KEYID 3]", 0x46, {u"a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> words;
        for (const PieceView& p : Format(c.text, 1000, c.flags))
            words.push_back(p.text);
        EXPECT_EQ(words, c.words) << c.name;
    }
}

TEST_F(Markup, GameTagsAskTheValueSource)
{
    struct Game : CTextValueSource {
        bool IsGameRunning() const override { return true; }
        bool ExpandTag(MarkupTag tag, const std::string& args, const CTextFormat&, std::u16string& insert) override
        {
            // Returning false leaves the tag unanswered, so only player 1's name is supplied.
            if (tag != MarkupTag::PLAYERNAME || args != "1")
                return false;
            insert = u"Bertha [COLOR FF00FF00]gr\u00FCn";
            return true;
        }
        int GetTaskStatus(int id) override { return id == 7 ? 2 : 0; }
    } game;
    TextManager().SetValueSource(&game);
    std::vector<PieceView> pieces = Format(u"[PLAYERNAME 1] [TASKSTATUS 7]x", 1000);
    // The manager holds a plain pointer to the local object, so it is taken back before the first
    // ASSERT, which could leave the test early.
    TextManager().SetValueSource(nullptr);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text, u"Bertha ");
    // The inserted text's own tags act: "grün" in green, with the blank that followed the tag.
    EXPECT_EQ(pieces[1], (PieceView{u"gr\u00FCn ", W(u"Bertha "), 0, 0xFF00FF00}));
    // [TASKSTATUS 7] inserts no text: status 2 only changes the colour of what follows, so x sits
    // right behind the two words.
    EXPECT_EQ(pieces[2], (PieceView{u"x", W(u"Bertha ") + W(u"gr\u00FCn "), 0, 0xFFFF9696}));
}

TEST_F(Markup, TextThatIsNoValidMarkupIsShownAsWritten)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> words;
    };
    // Whatever is not a closed, known, upper-case tag stays in the text with its brackets. A known
    // tag with a bad argument is still swallowed and draws nothing, as the last two rows show.
    const Case cases[] = {
        {"unclosed tag at the end", u"abc [COLOR FF", {u"abc ", u"[COLOR FF"}},
        {"unclosed tag after words", u"x [CR", {u"x ", u"[CR"}},
        {"lower-case tag", u"[cr]a", {u"[cr]", u"a"}},
        {"unknown tag", u"[BURG]", {u"[BURG]"}},
        {"lone bracket", u"]a", {u"]a"}},
        {"colour without digits keeps the colour", u"[COLOR zz]a", {u"a"}},
        {"icon without a number draws nothing", u"[ICON TESTICONS]a", {u"a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> words;
        for (const PieceView& p : Format(c.text, 1000))
            words.push_back(p.text);
        EXPECT_EQ(words, c.words) << c.name;
    }
    CTextFormat format;
    EXPECT_FALSE(TextManager().FormatText(nullptr, nullptr, format, &layout));
}

TEST_F(Markup, ATextThatInsertsItselfStops)
{
    // Text 5 is an "a" followed by a tag that asks for text 5 again, so expanding it would never
    // end without a limit.
    std::vector<uint8_t> table = guitest::Utf16Bytes(u"5=a[GUIDNAME]\n");
    ASSERT_TRUE(TextManager().ParseTextTable(table.data(), table.size(), "self.txt"));
    CTextFormat format;
    format.m_Flags = 0x46;
    format.m_FontStyle = "Test";
    format.m_Guid = 5;
    // Wide enough for all the letters on one line, so wrapping or cutting cannot change the count
    // of pieces.
    const int width = 100000;
    // Started after the table is read, so only warnings from the formatting are counted, and the
    // limit must warn once, not once per tag.
    LogCapture log;
    EXPECT_TRUE(TextManager().FormatText(u"[GUIDNAME]", &width, format, &layout));
    EXPECT_EQ(layout.m_Pieces.size(), 256u); // one "a" per expansion, then no more
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
}

TEST_F(Markup, FormattingTwiceStacksAndClearingEmpties)
{
    Format(u"a", 1000);
    CTextFormat format;
    format.m_Flags = 0x46;
    format.m_FontStyle = "Test";
    const int width = 1000;
    // Called directly, as the Format helper would clear the layout first. The second text starts
    // one line below the first.
    TextManager().FormatText(u"b", &width, format, &layout);
    ASSERT_EQ(layout.m_Pieces.size(), 2u);
    EXPECT_EQ(layout.m_Pieces[1]->m_Y, lineHeight);
    TextManager().ClearLayout(&layout);
    EXPECT_TRUE(layout.m_Pieces.empty());
    EXPECT_EQ(layout.m_Height, 0);
}

TEST(MarkupScanner, TokensAndSemicolons)
{
    std::u16string text = u"ab [CR;COLOR FF]c";
    size_t pos = 0;
    std::u16string token;
    std::vector<std::pair<int, std::u16string>> tokens;
    // The loop ends only because each call moves pos past the token it returns.
    while (pos < text.size()) {
        int kind = CTextManager::NextToken(text, pos, token);
        tokens.emplace_back(kind, token);
    }
    // Kind 1 is text and kind 2 a tag. The one bracket pair with a semicolon comes out as two
    // tags, each with brackets of its own, so later steps never see a joined tag.
    const std::vector<std::pair<int, std::u16string>> expected = {
        {1, u"ab "}, {2, u"[CR]"}, {2, u"[COLOR FF]"}, {1, u"c"}};
    EXPECT_EQ(tokens, expected);
}

}  // namespace
