// The map picture of the game set-up page, made from a level's terrain description: the
// tiles in their textures' colours, north up, water over the ground below the water level.
#include "LevelGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// A pixel of the picture (18-byte header, then BGR rows top row first).
Rgb PixelAt(const std::vector<uint8_t>& tga, int size, int x, int y)
{
    const size_t at = 18 + (size_t(y) * size_t(size) + size_t(x)) * 3;
    return {tga[at + 2], tga[at + 1], tga[at]};
}

LevelTerrainDescription Parsed(const std::string& text)
{
    std::istringstream in(text);
    LevelTerrainDescription desc;
    std::string error;
    EXPECT_TRUE(ParseLevelDescription(in, desc, error)) << error;
    return desc;
}

// 32 x 32 tiles of grass, a river from south to north along x = 16, a path across it in the
// south (z = 4) and sand in the north-east corner; the picture 64 pixels a side.
constexpr const char* kLevel = "SIZE 32 32\nCELL 128\nBASE 500\nWATER 400\n"
                               "RIVER 16 0 16 32 2 2 250\nTEXTURES 1 2 3 1000\n"
                               "PATCH 28 28 3 4\nPATH 0 4 10 4 1 5\n"
                               "PREVIEW 64 40 90 160\nCOLOUR 1 90 150 50\nCOLOUR 2 150 140 120\n"
                               "COLOUR 4 210 190 130\nCOLOUR 5 150 120 80\n";

TEST(LevelPreviewPicture, ShowsEachTileInItsTexturesColourNorthUpAndTheWaterOverTheRiverBed)
{
    const LevelTerrainDescription desc = Parsed(kLevel);
    const std::vector<uint8_t> tga = BuildPreviewPicture(desc, ComputeLevelHeights(desc));
    ASSERT_EQ(tga.size(), 18u + 64u * 64u * 3u);
    EXPECT_EQ(tga[2], 2) << "uncompressed true colour";
    EXPECT_EQ(tga[12] | tga[13] << 8, 64);
    EXPECT_EQ(tga[14] | tga[15] << 8, 64);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(tga[17], 0x20) << "top row first";

    struct Row {
        const char* what;
        int x, y;
        Rgb want;
    };
    // Flat ground is drawn in its colour as it stands; z = 4 lies near the bottom (row 55).
    const Row rows[] = {
        {"grass in the west", 8, 32, {90, 150, 50}},
        {"sand in the north-east", 56, 8, {210, 190, 130}},
        {"the path in the south-west", 8, 55, {150, 120, 80}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Rgb got = PixelAt(tga, 64, r.x, r.y);
        EXPECT_EQ(got.r, r.want.r);
        EXPECT_EQ(got.g, r.want.g);
        EXPECT_EQ(got.b, r.want.b);
    }
    // The deep river bed under the water: bluer than anything else.
    const Rgb river = PixelAt(tga, 64, 32, 32);
    EXPECT_GT(river.b, river.g);
    EXPECT_GT(river.b, river.r + 60);
    // Its banks are lit by their slope from the north-west: the west bank, falling towards
    // east, darker than the east bank, which rises towards east.
    const Rgb westBank = PixelAt(tga, 64, 26, 32), eastBank = PixelAt(tga, 64, 37, 32);
    EXPECT_LT(westBank.g, eastBank.g);
}

TEST(LevelPreviewPicture, IsWrittenOnlyWhenTheDescriptionAsksForIt)
{
    EXPECT_EQ(Parsed("SIZE 4 4\n").previewSize, 0);
    struct Bad {
        const char* line;
    };
    for (const Bad& b : {Bad{"PREVIEW 0 1 2 3"}, Bad{"PREVIEW 64 1 2 256"}, Bad{"PREVIEW 2000 1 2 3"},
                         Bad{"COLOUR 1 -1 0 0"}, Bad{"COLOUR 1 2 3"}}) {
        SCOPED_TRACE(b.line);
        std::istringstream in(std::string("SIZE 4 4\n") + b.line + "\n");
        LevelTerrainDescription desc;
        std::string error;
        EXPECT_FALSE(ParseLevelDescription(in, desc, error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

} // namespace
