// Glyphs from installed TrueType fonts: face-name mapping, Windows-1252 codes, the logical
// font's height rule, clipping to the cell and refused requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "platform/GlyphRasterizer.h"
#include "support/LogCapture.h"

namespace {

std::unique_ptr<CGlyphRasterizer> Open(const char* face, int height, int weight = 400, bool italic = false)
{
    return CGlyphRasterizer::Create(GlyphFontRequest{face, height, weight, italic});
}

TEST(GlyphRasterizer, WindowsFaceNamesMapToInstalledFonts)
{
    struct Case {
        const char* face;
        bool bold, italic;
        const char* file;
    };
    const Case cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"  ARIAL ", true, false, "LiberationSans-Bold.ttf"},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", false, true, "LiberationSerif-Italic.ttf"},
        {"Courier New", false, false, "LiberationMono-Regular.ttf"},
        {"Arial Narrow", false, false, "LiberationSansNarrow-Regular.ttf"},
        {"Tahoma", false, false, "DejaVuSans.ttf"},
        {"", false, false, "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << (c.bold ? " bold" : "") << (c.italic ? " italic" : ""));
        bool synthBold = true, synthItalic = true;
        const std::string path = CGlyphRasterizer::FindFontFile(c.face, c.bold, c.italic, synthBold, synthItalic);
        if (path.empty() || std::filesystem::path(path).filename() != c.file) {
            // Only a font package that lacks the style may lead elsewhere, and then the style
            // is synthesised.
            if (!std::filesystem::exists("/usr/share/fonts/truetype/liberation/" + std::string(c.file)) &&
                !std::filesystem::exists("/usr/share/fonts/truetype/dejavu/" + std::string(c.file))) {
                EXPECT_FALSE(path.empty()) << c.face;
                continue;
            }
            ADD_FAILURE() << c.face << " -> " << path;
        }
        EXPECT_FALSE(synthBold) << c.face;
        EXPECT_FALSE(synthItalic) << c.face;
    }
}

TEST(GlyphRasterizer, Windows1252CodesBecomeUnicode)
{
    const std::pair<uint8_t, char32_t> cases[] = {
        {0x41, U'A'}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
        {0x81, 0x81}, {0x9D, 0x9D},   {0xA0, 0xA0},   {0xE4, 0xE4},   {0xFF, 0xFF},
    };
    for (auto [code, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(code));
        EXPECT_EQ(CGlyphRasterizer::Windows1252ToUnicode(code), expected);
    }
}

TEST(GlyphRasterizer, HeightsFollowTheLogicalFontRule)
{
    for (int height : {8, 13, 20, 33, 65}) {
        auto font = Open("Arial", height);
        ASSERT_TRUE(font) << height;
        const GlyphTextMetrics& m = font->GetTextMetrics();
        EXPECT_EQ(m.tmHeight, height); // positive: the cell height
        EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
        EXPECT_GT(m.tmAscent, m.tmDescent);
    }
    // Negative: the em size; the cell is taller.
    auto em = Open("Arial", -20);
    ASSERT_TRUE(em);
    // Liberation Sans: Windows ascent + descent = 1.117 em.
    EXPECT_GE(em->GetTextMetrics().tmHeight, 22);
    EXPECT_LE(em->GetTextMetrics().tmHeight, 23);
    auto standard = Open("Arial", 0);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->GetTextMetrics().tmHeight, 16);

    LogCapture log;
    EXPECT_FALSE(Open("Arial", CGlyphRasterizer::MAX_HEIGHT + 1));
    EXPECT_FALSE(Open("Arial", -CGlyphRasterizer::MAX_HEIGHT - 1));
    EXPECT_EQ(log.Count(), 2u);
}

TEST(GlyphRasterizer, AdvancesAndStyles)
{
    auto regular = Open("Arial", 20);
    auto bold = Open("Arial", 20, 700);
    ASSERT_TRUE(regular && bold);
    const int i = regular->GetCharWidth('i'), w = regular->GetCharWidth('W');
    EXPECT_GT(i, 0);
    EXPECT_GT(w, 2 * i);
    EXPECT_GE(bold->GetCharWidth('W'), w);
    EXPECT_EQ(regular->GetCharWidth(10), 0);   // control codes take no room
    EXPECT_EQ(regular->GetCharWidth(0x81), 0); // no character in Windows-1252
    EXPECT_GT(regular->GetCharWidth(0x80), 0); // the euro sign
    auto mono = Open("Courier New", 20);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->GetCharWidth('i'), mono->GetCharWidth('W'));
}

TEST(GlyphRasterizer, DrawingStaysInsideTheCellAndSitsOnTheBaseline)
{
    auto font = Open("Arial", 20);
    ASSERT_TRUE(font);
    const GlyphTextMetrics& m = font->GetTextMetrics();
    constexpr int kSize = 64;
    auto covered = [](const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += p[size_t(y) * kSize + size_t(x)] != 0;
        return n;
    };
    // A wide letter in a narrow cell: nothing outside the rectangle.
    std::vector<uint8_t> pixels(kSize * kSize, 0);
    const GlyphRect narrow{10, 10, 18, 40};
    EXPECT_EQ(font->DrawChar('W', pixels.data(), kSize, kSize, kSize, narrow), m.tmHeight);
    EXPECT_GT(covered(pixels, 10, 10, 18, 40), 0);
    EXPECT_EQ(covered(pixels, 0, 0, kSize, kSize), covered(pixels, 10, 10, 18, 40));

    // A full stop sits just above the baseline; an underscore below it.
    std::vector<uint8_t> dot(kSize * kSize, 0);
    font->DrawChar('.', dot.data(), kSize, kSize, kSize, GlyphRect{0, 0, 32, 32});
    EXPECT_GT(covered(dot, 0, m.tmAscent - 4, 32, m.tmAscent), 0);
    EXPECT_EQ(covered(dot, 0, 0, 32, m.tmAscent - 5), 0);
    EXPECT_EQ(covered(dot, 0, m.tmAscent + 1, 32, 32), 0);

    // Control codes draw nothing but still report the line height; a cell reaching past
    // the picture is clipped to it.
    std::vector<uint8_t> none(kSize * kSize, 0);
    EXPECT_EQ(font->DrawChar(9, none.data(), kSize, kSize, kSize, GlyphRect{0, 0, 32, 32}), m.tmHeight);
    EXPECT_EQ(covered(none, 0, 0, kSize, kSize), 0);
    EXPECT_EQ(font->DrawChar('M', none.data(), kSize, kSize, kSize, GlyphRect{50, 50, 90, 90}), m.tmHeight);
    EXPECT_EQ(font->DrawChar('M', nullptr, kSize, kSize, kSize, GlyphRect{0, 0, 32, 32}), 0);
}

} // namespace
