// Bit, byte and fog grids: sizes, stamping, masks, fading and saved sizes.
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "support/LogCapture.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/FogMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A 61 x 61 disc, as the sight update uses.
CBitGrid Disc()
{
    CBitGrid disc;
    disc.Create(61, 61, 1);
    // Centre and radius are both 30, so the disc just touches the edges: (0, 30) gives 900 and is
    // set, the corner (0, 0) gives 1800 and stays clear.
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 61; ++x)
            disc.SetBit(x, y, (x - 30) * (x - 30) + (y - 30) * (y - 30) <= 30 * 30);
    return disc;
}

std::string Save(CSerializable& grid)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject("grid", grid, 0);
    // The text is copied with its explicit length, since the file and its buffer end with this
    // function.
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

void Load(const std::string& text, CSerializable& grid)
{
    CMemFile file(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive archive;
    // A failed assertion returns from Load only; the calling test goes on with the grid as it was.
    ASSERT_TRUE(archive.Attach(&file, true));
    archive.MemberObject("grid", grid, 0);
}
} // namespace

TEST(MapGrids, BitGridWordsPerRow)
{
    struct Case {
        int32_t x, y, words, perRow;
    };
    // Each row starts on a new 32-bit word: 33 columns need 2 words per row, so 2 rows take 4,
    // while 32 columns fit in one.
    for (const Case& c : {Case{33, 2, 4, 2}, Case{32, 1, 1, 1}, Case{1, 5, 5, 1}, Case{64, 3, 6, 2}}) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        CBitGrid grid;
        ASSERT_TRUE(grid.Create(c.x, c.y, 1));
        EXPECT_EQ(grid.GetIntXSize(), c.perRow);
        EXPECT_EQ(static_cast<int32_t>(grid.GetWords().size()), c.words);
    }
    CBitGrid grid;
    grid.Create(33, 2, 1);
    // Row 1 starts at word 2 and column 32 is the first bit of the row's second word, so word 3
    // must read 1.
    grid.SetBit(32, 1, true);
    EXPECT_EQ(grid.GetWords()[3], 1u);
    grid.SetBit(33, 1, true); // outside: nothing
    grid.SetBit(-1, 0, true);
    EXPECT_EQ(grid.GetWords()[0] | grid.GetWords()[1] | grid.GetWords()[2], 0u);
}

TEST(MapGrids, StampScalesAndClips)
{
    const CBitGrid disc = Disc();
    CByteGrid grid;
    grid.Create(300, 300);

    // Width 61 copies one to one.
    grid.StampMask(0, 0, disc, 61, 61, 0x04, false);
    // Comparing both conditions for equality catches cells stamped where the disc is clear as well
    // as cells missed where it is set.
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 61; ++x)
            ASSERT_EQ(grid.Get(x, y) == 0x04, disc.GetBit(x, y)) << x << "," << y;

    struct Case {
        const char* name;
        int32_t maskSize;
        int32_t width;
        int32_t columns; // stamped columns of a full mask
    };
    // The width is held between 2 and 256. A 4-wide mask stretched over 256 columns gives each bit
    // 64 of them, and half such a span, 32, ends up clear: 224 remain. At 32 wide a bit spans 8
    // columns, half of that is 4, and 252 remain.
    const Case cases[] = {
        {"width 1 stamps 2", 128, 1, 2},
        {"width 300 stamps 256", 130, 300, 256},
        {"width 7", 128, 7, 7},
        // Scaled up past twice its size, the last columns fall one past the mask: clear.
        {"4 wide at 300 leaves the last 32", 4, 300, 224},
        {"32 wide at 300 reads nothing past the mask", 32, 300, 252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitGrid full;
        full.Create(c.maskSize, c.maskSize, 1);
        for (int32_t y = 0; y < c.maskSize; ++y)
            for (int32_t x = 0; x < c.maskSize; ++x)
                full.SetBit(x, y, true);
        // The grid is shared by the cases and still holds the previous stamp, which would be
        // counted again.
        grid.Clear();
        grid.StampMask(10, 10, full, c.width, c.width, 1, true);
        int32_t stamped = 0;
        // Stamping with the value 1 makes the sum over row 10 the number of stamped columns.
        for (int32_t x = 0; x < 300; ++x)
            stamped += grid.Get(x, 10);
        EXPECT_EQ(stamped, c.columns);
    }

    // Half outside on every side: only the inside cells change, nothing else is written.
    CBitGrid full;
    full.Create(4, 4, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            full.SetBit(x, y, true);
    CByteGrid small;
    small.Create(10, 10);
    // Placed at -5 with a width of 20, the stamp reaches from -5 to 14 and so covers all 100 cells
    // of the grid.
    small.StampMask(-5, -5, full, 20, 20, 0x80, false);
    int32_t set = 0;
    for (uint8_t cell : small.GetBytes())
        set += cell == 0x80;
    EXPECT_EQ(set, 100);
    EXPECT_EQ(small.GetBytes().size(), 100u);
}

TEST(MapGrids, IntersectMaskKeepsOnlyWhatBothHold)
{
    struct Case {
        const char* name;
        uint8_t cell, partner, result;
    };
    // Only bit 0x04 is compared with the partner. The cell's 0x01 survives although the partner
    // lacks it in the first row, and a bit held by the partner alone is not taken over in the
    // third.
    const Case cases[] = {
        {"both hold the bit", 0x05, 0x04, 0x05},
        {"partner lost it", 0x05, 0x01, 0x01},
        {"cell never held it", 0x01, 0x04, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteGrid a, b;
        a.Create(2, 1);
        b.Create(2, 1);
        a.Set(1, 0, c.cell);
        b.Set(1, 0, c.partner);
        a.IntersectMask(b, 0x04);
        EXPECT_EQ(a.Get(1, 0), c.result);
    }
    CByteGrid a, other;
    a.Create(2, 2);
    a.Fill(true);
    other.Create(3, 2);
    // The other grid is new and holds zeros, so if either call went ahead it would show as a cell
    // no longer 0xFF.
    a.IntersectMask(other, 0xFF);
    a.CopyFrom(other);
    EXPECT_EQ(a.Get(1, 1), 0xFF) << "grids of different sizes are left alone";
}

TEST(MapGrids, FogMapSizesAndFading)
{
    LogCapture log;
    CFogMap fog;
    fog.Init(1024, 1024);
    EXPECT_EQ(fog.GetXSize(), 0);
    EXPECT_TRUE(fog.IsEmpty());
    EXPECT_TRUE(log.Contains("CFogMap::Init wurde mit ung\xfcltigen Werten aufgerufen: xsize=1024, ysize=1024\n"));
    // The limit is on the number of cells, not on a side: 1024 x 1024 is 1048576 and refused,
    // while 1023 x 1025 is one less and accepted.
    fog.Init(1023, 1025);
    EXPECT_EQ(fog.GetCellCount(), 1023u * 1025u);
    // A side of 0 must also empty a map that already had cells.
    fog.Init(0, 5);
    EXPECT_TRUE(fog.IsEmpty());

    struct Case {
        const char* name;
        uint16_t level, target;
        uint32_t last, now;
        uint16_t shown;
        uint32_t stamp;
    };
    // One step takes 10 ms. After 35 ms the level moves 3 and the stamp advances only to 1030, so
    // the remaining 5 ms count next time. From 130, ten steps would reach 120, but the target 128
    // stops them. Equal levels take the clock as it is, so idle time does not build up into a
    // later jump.
    const Case cases[] = {
        {"fades in 3 steps after 35 ms", 0, 255, 1000, 1035, 3, 1030},
        {"fades out, not below the target", 130, 128, 0, 100, 128, 100},
        {"equal levels take the clock", 128, 128, 5, 77, 128, 77},
        {"under 10 ms nothing moves", 10, 255, 100, 109, 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FogCell cell{c.level, c.target, c.last};
        cell.Fade(c.now);
        EXPECT_EQ(cell.m_Level, c.shown);
        EXPECT_EQ(cell.m_LastFadeMs, c.stamp);
    }
}

TEST(MapGrids, SavedGridsMustHaveTheLevelsSize)
{
    CBitGrid bits;
    bits.Create(40, 3, 1);
    // The last bit of the last row lies in the row's second word, so a record cut short would lose
    // it.
    bits.SetBit(39, 2, true);
    CByteGrid bytes;
    bytes.Create(5, 4);
    bytes.Set(4, 3, 9);
    const std::string savedBits = Save(bits);
    const std::string savedBytes = Save(bytes);

    CBitGrid sameBits;
    sameBits.Create(40, 3, 1);
    Load(savedBits, sameBits);
    EXPECT_TRUE(sameBits.GetBit(39, 2));
    CByteGrid sameBytes;
    sameBytes.Create(5, 4);
    Load(savedBytes, sameBytes);
    EXPECT_EQ(sameBytes.Get(4, 3), 9);

    LogCapture log;
    CBitGrid smallerBits;
    smallerBits.Create(8, 3, 1);
    // The stored 40 columns do not fit a grid of 8, so the load must leave its size and its 3
    // words alone.
    Load(savedBits, smallerBits);
    EXPECT_EQ(smallerBits.GetXSize(), 8);
    EXPECT_EQ(smallerBits.GetWords().size(), 3u);
    CByteGrid smallerBytes;
    smallerBytes.Create(2, 2);
    Load(savedBytes, smallerBytes);
    EXPECT_EQ(smallerBytes.GetBytes().size(), 4u);
    EXPECT_EQ(smallerBytes.Get(1, 1), 0);
    // Each of the two refused loads logs one warning; the matching loads came before the capture
    // began.
    EXPECT_EQ(log.Count(LOG_WARNING), 2u);

    // A grid not created yet takes the stored size.
    CByteGrid empty;
    Load(savedBytes, empty);
    EXPECT_EQ(empty.Get(4, 3), 9);
}
