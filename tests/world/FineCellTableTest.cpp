// The fine cells' flat table against a vector per cell: the same entries in the same order
// through every filing operation, across the move of a crowded cell to the overflow store and
// back into place.
#include "world/FineCellTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// Stand-ins: the table only keeps and compares the pointers.
CHandle* Object(int32_t n)
{
    // The factor keeps the made-up addresses distinct and aligned. They must never be
    // dereferenced, and numbers start at 1 because 0 would give a null pointer.
    return reinterpret_cast<CHandle*>(static_cast<uintptr_t>(n) * 64);
}

// Copies the entries out so that they can be compared with the model's vector, order included.
std::vector<CHandle*> Listed(const CFineCellTable& table, size_t cell)
{
    const auto entries = table.Cell(cell);
    return {entries.begin(), entries.end()};
}

// The plain reference: one vector per cell, changed by the same calls as the table. Its behaviour
// defines what the table must do, so a change in meaning has to be made in both.
struct Model {
    std::vector<std::vector<CHandle*>> cells;
    void PushBack(size_t cell, CHandle* h) { cells[cell].push_back(h); }
    void EraseAll(size_t cell, CHandle* h) { std::erase(cells[cell], h); }
    // However often the object was listed, it ends up listed once, at the back: 1, 2, 1, 3, 1
    // becomes 2, 3, 1. An object that was not listed is simply added.
    void MoveAllToBack(size_t cell, CHandle* h)
    {
        EraseAll(cell, h);
        PushBack(cell, h);
    }
};

enum class Op { Push, Erase, MoveToBack };

TEST(FineCellTable, EveryOperationKeepsTheEntriesAndTheirOrder)
{
    struct Step {
        Op op;
        int32_t object;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Three entries fit in place. In the second case the cell goes 1, 2, 3, 4, then 1, 3, 4 after
    // the erase, then 1, 3, 4, 5, so it crosses the border three times. The long case grows to 17
    // entries, shrinks to 15, 16, 17, 2 and ends with 3 added. The last one also erases from a
    // cell that is already empty.
    const std::vector<Case> cases = {
        {"in place", {{Op::Push, 1}, {Op::Push, 2}, {Op::MoveToBack, 1}, {Op::Erase, 2}, {Op::Push, 3}}},
        {"a fourth entry moves the cell out, an erase brings it back",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Push, 4}, {Op::Erase, 2}, {Op::Push, 5}}},
        {"moved to the back when crowded", {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Push, 4},
                                            {Op::MoveToBack, 1}, {Op::MoveToBack, 4}, {Op::MoveToBack, 6}}},
        {"duplicates go together and the rest closes up",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 1}, {Op::Push, 3}, {Op::Push, 1}, {Op::MoveToBack, 1},
          {Op::Erase, 1}}},
        {"past the first block and back down",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Push, 4}, {Op::Push, 5}, {Op::Push, 6}, {Op::Push, 7},
          {Op::Push, 8}, {Op::Push, 9}, {Op::Push, 10}, {Op::Push, 11}, {Op::Push, 12}, {Op::Push, 13},
          {Op::Push, 14}, {Op::Push, 15}, {Op::Push, 16}, {Op::Push, 17}, {Op::MoveToBack, 2}, {Op::Erase, 9},
          {Op::Erase, 1}, {Op::Erase, 3}, {Op::Erase, 4}, {Op::Erase, 5}, {Op::Erase, 6}, {Op::Erase, 7},
          {Op::Erase, 8}, {Op::Erase, 10}, {Op::Erase, 11}, {Op::Erase, 12}, {Op::Erase, 13}, {Op::Erase, 14},
          {Op::Push, 3}}},
        {"erasing what is not there", {{Op::Push, 1}, {Op::Erase, 2}, {Op::Erase, 1}, {Op::Erase, 1}}},
    };
    for (const Case& c : cases) {
        // The cell under test between two neighbours that must stay as they are.
        CFineCellTable table;
        ASSERT_TRUE(table.Init(3));
        Model model{std::vector<std::vector<CHandle*>>(3)};
        for (size_t neighbour : {size_t{0}, size_t{2}}) {
            table.PushBack(neighbour, Object(100 + static_cast<int32_t>(neighbour)));
            model.PushBack(neighbour, Object(100 + static_cast<int32_t>(neighbour)));
        }
        for (size_t i = 0; i < c.steps.size(); ++i) {
            CHandle* h = Object(c.steps[i].object);
            switch (c.steps[i].op) {
            case Op::Push:
                table.PushBack(1, h);
                model.PushBack(1, h);
                break;
            case Op::Erase:
                table.EraseAll(1, h);
                model.EraseAll(1, h);
                break;
            case Op::MoveToBack:
                table.MoveAllToBack(1, h);
                model.MoveAllToBack(1, h);
                break;
            }
            // The neighbours are compared after every step too, so a write that strays out of the
            // middle cell shows at the step that caused it. The assertion stops there, as later
            // differences would only follow from the first.
            for (size_t cell = 0; cell < 3; ++cell)
                ASSERT_EQ(Listed(table, cell), model.cells[cell]) << c.name << ", step " << i << ", cell " << cell;
        }
    }
}

TEST(FineCellTable, ManyCrowdedCellsShareTheStoreWithoutMixingTheirEntries)
{
    // Cells filling and emptying in turn reuse the store's blocks: each must keep only its own.
    constexpr size_t kCells = 64;
    CFineCellTable table;
    ASSERT_TRUE(table.Init(kCells));
    Model model{std::vector<std::vector<CHandle*>>(kCells)};
    // A fixed start value makes the sequence the same on every run, so a failing round number can
    // be reproduced.
    uint32_t state = 7;
    const auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after very short
        // periods. The multiplication above wraps, which is well defined for unsigned values.
        return (state >> 16) % below;
    };
    for (int32_t round = 0; round < 4000; ++round) {
        // Few cells and few objects: crowds and repeats are common.
        const size_t cell = next(8) * 8;
        // Adding 1 gives objects 1 to 24 and keeps the null pointer out.
        CHandle* h = Object(1 + static_cast<int32_t>(next(24)));
        switch (next(3)) {
        case 0:
            table.PushBack(cell, h);
            model.PushBack(cell, h);
            break;
        case 1:
            table.EraseAll(cell, h);
            model.EraseAll(cell, h);
            break;
        default:
            table.MoveAllToBack(cell, h);
            model.MoveAllToBack(cell, h);
            break;
        }
        // Only the cell just changed is compared here, which keeps 4000 rounds cheap.
        ASSERT_EQ(Listed(table, cell), model.cells[cell]) << "round " << round;
    }
    // The final pass covers what the rounds did not look at: damage to a cell after its own last
    // change, and the 56 cells that were never used and must still be empty.
    for (size_t cell = 0; cell < kCells; ++cell)
        EXPECT_EQ(Listed(table, cell), model.cells[cell]) << cell;
}

TEST(FineCellTable, EntriesReorderInPlace)
{
    CFineCellTable table;
    ASSERT_TRUE(table.Init(2));
    for (int32_t n : {5, 4, 3, 2, 1})
        table.PushBack(1, Object(n));
    // With five entries the cell is past the three that fit in place, so the view reaches into the
    // overflow store. It is writable, and reversing through it must change the table itself, not a
    // copy.
    const auto entries = table.Entries(1);
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(Listed(table, 1), (std::vector<CHandle*>{Object(1), Object(2), Object(3), Object(4), Object(5)}));
    EXPECT_TRUE(table.IsEmpty(0));
    table.Clear();
    EXPECT_TRUE(table.empty());
}
} // namespace
