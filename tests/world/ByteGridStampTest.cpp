// Stamping a mask into a byte grid (every unit's sight, every time it enters a cell) must mark
// exactly the cells the plain per-cell rule marks: the mask scaled to width x height by
// nearest cell, clipped to the grid, the value or-ed in or written over.
#include "world/BitGrid.h"
#include "world/ByteGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The rule, cell by cell, on a copy of the grid's bytes.
std::vector<uint8_t> StampLiterally(const CByteGrid& grid, int32_t x0, int32_t y0, const CBitGrid& mask, int32_t width,
                                    int32_t height, uint8_t value, bool overwrite)
{
    std::vector<uint8_t> cells = grid.GetBytes();
    const auto clamp = [](int32_t v) { return v < 2 ? 2 : (v > 255 ? 256 : v); };
    width = clamp(width);
    height = clamp(height);
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            const int32_t x = x0 + i, y = y0 + j;
            const int32_t sc = (width / 2 + i * mask.GetXSize()) / width;
            const int32_t sr = (height / 2 + j * mask.GetYSize()) / height;
            if (x < 0 || y < 0 || x >= grid.GetXSize() || y >= grid.GetYSize() || !mask.IsInside(sc, sr) ||
                !mask.GetBit(sc, sr))
                continue;
            uint8_t& cell = cells[static_cast<size_t>(y * grid.GetXSize() + x)];
            cell = overwrite ? value : static_cast<uint8_t>(cell | value);
        }
    return cells;
}

// A ring with a notch and a stripe: no symmetry that would hide a swapped row or column.
CBitGrid OddMask(int32_t w, int32_t h)
{
    CBitGrid mask;
    mask.Create(w, h, 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = 2 * x - w, dy = 2 * y - h;
            const int32_t d = dx * dx + dy * dy;
            mask.SetBit(x, y, (d <= w * h && d >= w * h / 4 && !(x > w / 2 && y < h / 3)) || x == 1);
        }
    return mask;
}

TEST(ByteGridStamp, MarksTheCellsOfThePlainRule)
{
    struct Case {
        const char* name;
        int32_t maskW, maskH;
        int32_t x0, y0, width, height;
        bool overwrite;
    };
    const Case cases[] = {
        {"one to one inside", 61, 61, 5, 7, 61, 61, false},
        {"sight of 21 with its margin", 61, 61, 20, 30, 25, 25, false},
        {"scaled down, odd size", 61, 61, 3, 3, 13, 9, false},
        {"scaled up past twice the mask", 7, 5, 10, 2, 40, 33, true},
        {"a mask wider than one word", 70, 40, 0, 0, 100, 60, false},
        {"cut at the left and top", 61, 61, -17, -9, 41, 41, false},
        {"cut at the right and bottom", 61, 61, 70, 50, 41, 41, true},
        {"larger than the grid on every side", 33, 33, -20, -20, 140, 130, false},
        {"wholly left of the grid", 61, 61, -80, 10, 41, 41, false},
        {"wholly below the grid", 61, 61, 10, 200, 41, 41, false},
        {"sizes clamped: 1 and 300", 61, 61, 4, 4, 1, 300, false},
        {"a small sight: runs of one to seven cells", 61, 61, 30, 30, 7, 7, false},
        {"runs a few cells past a word", 61, 61, 40, 20, 13, 11, false},
        {"touching the last column and row", 61, 61, 36, 22, 61, 61, false},
        {"one past the last column", 61, 61, 37, 22, 61, 61, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBitGrid mask = OddMask(c.maskW, c.maskH);
        CByteGrid grid;
        grid.Create(97, 83);
        for (int32_t y = 0; y < grid.GetYSize(); ++y)
            for (int32_t x = 0; x < grid.GetXSize(); ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(grid.GetXSize()) + static_cast<size_t>(x);
                grid.Set(x, y, static_cast<uint8_t>((i * 37) & 0x0F));
            }
        const std::vector<uint8_t> expected =
            StampLiterally(grid, c.x0, c.y0, mask, c.width, c.height, 0x40, c.overwrite);
        grid.StampMask(c.x0, c.y0, mask, c.width, c.height, 0x40, c.overwrite);
        ASSERT_EQ(grid.GetBytes().size(), expected.size());
        int32_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            differing += grid.GetBytes()[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

// One set of runs serves grids of several widths (its row offsets are kept for the last width
// stamped into): each stamp must still land where the plain rule puts it.
TEST(ByteGridStamp, TheSameRunsStampGridsOfDifferentWidthsInTurn)
{
    const CBitGrid mask = OddMask(61, 61);
    CMaskRuns runs;
    runs.Build(mask, 25, 25);
    const int32_t widths[] = {97, 60, 60, 97, 41};
    for (const int32_t width : widths) {
        SCOPED_TRACE(width);
        CByteGrid grid;
        grid.Create(width, 50);
        const std::vector<uint8_t> expected = StampLiterally(grid, 8, 11, mask, 25, 25, 0x04, false);
        grid.StampRuns(8, 11, runs, 0x04, false);
        EXPECT_EQ(grid.GetBytes(), expected);
    }
}

} // namespace
