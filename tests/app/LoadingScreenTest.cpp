// Loading-screen descriptions and the geometry of the progress bar.
#include "app/LoadingScreen.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

// Loads two descriptions into one screen object. In the first file the second text block names
// only its TextGuid, so its rectangle, colour and font can only come from the block before it; the
// id 20101 is its own.
TEST(LoadingScreen, TextBlocksInheritWhatEarlierBlocksSet)
{
    ScratchFolder folder("loadingscreen");
    // The input is untidy on purpose: LoadingTimber is indented by two blanks, LoadingRect ends in
    // CR LF, and "TextGuidx 5" and "Unknown line" match no keyword. The last two must neither fail
    // the load nor change a block, so the ids read back are still 20100 and 20101.
    ASSERT_TRUE(folder.Write("level.ldg", "LoadingScreen gfx/load.tga\n"
                                          "  LoadingTimber gfx/bar.tga\n"
                                          "LoadingRect 100 900 1180 940\r\n"
                                          "LoadingColor FF80C0FF\n"
                                          "LoadingVertical extra\n"
                                          "StartTextBlock\n"
                                          "TextExtent 10 20 300 400\n"
                                          "TextColor FF00FF00\n"
                                          "TextFont BigFont\n"
                                          "TextGuid 20100\n"
                                          "EndTextBlock\n"
                                          "StartTextBlock\n"
                                          "TextGuid 20101\n"
                                          "EndTextBlock\n"
                                          "TextGuidx 5\n"
                                          "Unknown line\n"));
    CLoadingScreen screen;
    ASSERT_TRUE(screen.Load(folder.File("level.ldg")));
    EXPECT_EQ(screen.GetBackgroundName(), "gfx/load.tga");
    EXPECT_EQ(screen.GetProgressName(), "gfx/bar.tga");
    EXPECT_EQ(screen.GetProgressColour(), 0xFF80C0FFu);
    // "LoadingVertical" must be the whole line.
    EXPECT_FALSE(screen.IsVertical());
    ASSERT_EQ(screen.GetTextBlocks().size(), 2u);
    const LoadingTextBlock& second = screen.GetTextBlocks()[1];
    EXPECT_EQ(second.textId, 20101);
    EXPECT_EQ(std::vector<int32_t>(second.extent, second.extent + 4), (std::vector<int32_t>{10, 20, 300, 400}));
    EXPECT_EQ(second.colour, 0xFF00FF00u);
    EXPECT_EQ(second.font, "BigFont");
    // Inheritance runs forward only: the id of the second block must not reach back into the
    // first.
    EXPECT_EQ(screen.GetTextBlocks()[0].textId, 20100);

    // A second file starts from the defaults again.
    ASSERT_TRUE(folder.Write("plain.ldg", "LoadingVertical\nStartTextBlock\nEndTextBlock\n"));
    ASSERT_TRUE(screen.Load(folder.File("plain.ldg")));
    EXPECT_TRUE(screen.IsVertical());
    EXPECT_EQ(screen.GetProgressColour(), 0xFFFFFFFFu);
    ASSERT_EQ(screen.GetTextBlocks().size(), 1u);
    const LoadingTextBlock& defaults = screen.GetTextBlocks()[0];
    EXPECT_EQ(defaults.textId, 20012);
    EXPECT_EQ(std::vector<int32_t>(defaults.extent, defaults.extent + 4), (std::vector<int32_t>{20, 20, 800, 600}));
    EXPECT_EQ(defaults.font, "LoadingFont");

    // A load that fails also drops the text block left by plain.ldg, so no stale text stays in the
    // screen.
    EXPECT_FALSE(screen.Load(folder.File("missing.ldg")));
    EXPECT_TRUE(screen.GetTextBlocks().empty());
}

// The rectangle in the file is in a 1280 by 1024 design space. It is scaled to the screen size and
// then cut to the loaded share, along x or, with LoadingVertical, from the bottom up.
TEST(LoadingScreen, ProgressCoversItsShareOfTheScaledRectangle)
{
    ScratchFolder folder("loadingscreen_bar");
    ASSERT_TRUE(folder.Write("h.ldg", "LoadingRect 128 512 1152 612\n"));
    ASSERT_TRUE(folder.Write("v.ldg", "LoadingRect 128 512 1152 612\nLoadingVertical\n"));
    struct Case {
        const char* name;
        const char* file;
        int percent;
        int width, height;
        RectRecord expected;
    };
    // Half of 128..1152 is 512 wide, so the right edge is 128 + 512 = 640. At 640 by 512 the
    // coordinates halve, 1152 to 576 and 612 to 306. Vertically 40 % of the height of 100 is 40,
    // so the top is 612 - 40 = 572. A percentage of 250 counts as 100 and -1 as 0.
    const Case cases[] = {
        {"empty", "h.ldg", 0, 1280, 1024, {128, 512, 128, 612}},
        {"half, design size", "h.ldg", 50, 1280, 1024, {128, 512, 640, 612}},
        {"full, half size", "h.ldg", 100, 640, 512, {64, 256, 576, 306}},
        {"past the end", "h.ldg", 250, 1280, 1024, {128, 512, 1152, 612}},
        {"the end of a load", "h.ldg", -1, 1280, 1024, {128, 512, 128, 612}},
        {"vertical: the lowest 40 %", "v.ldg", 40, 1280, 1024, {128, 572, 1152, 612}},
        {"vertical full", "v.ldg", 100, 1280, 1024, {128, 512, 1152, 612}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoadingScreen screen;
        ASSERT_TRUE(screen.Load(folder.File(c.file)));
        screen.SetPercent(c.percent);
        EXPECT_EQ(screen.GetProgressRect(c.width, c.height), c.expected);
    }
}
