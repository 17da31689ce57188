// The grid's flat list tables against a vector per list: the same entries in the same order
// through every filing operation, across the move of a crowded list to the overflow store and
// back into place, for both sizes the grid uses.
#include "world/HandleListTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// Stand-ins: the table only keeps and compares the pointers.
CHandle* Object(int32_t n)
{
    // Multiples of 64 give every n from 1 up its own non-null address, Object(2) being 128, so
    // comparing pointers compares numbers. Nothing may dereference the result.
    return reinterpret_cast<CHandle*>(static_cast<uintptr_t>(n) * 64);
}

template <class Table>
std::vector<CHandle*> Listed(const Table& table, size_t list)
{
    const auto entries = table.List(list);
    return {entries.begin(), entries.end()};
}

enum class Op { Push, EraseAll, EraseFirst, MoveAllToBack, MoveFirstToBack, ShiftSecondToBack };

// What each operation must leave, written with the vector operations the grid once used.
struct Model {
    // Indexed by the table's list numbers without a check, so it must be sized to the count given
    // to Init.
    std::vector<std::vector<CHandle*>> lists;
    // Returns what the table's operation returns (as a number).
    size_t Apply(Op op, size_t list, CHandle* h)
    {
        std::vector<CHandle*>& l = lists[list];
        // Looked up before the switch; EraseAll and MoveAllToBack change the vector and must not
        // use this iterator afterwards.
        const auto first = std::find(l.begin(), l.end(), h);
        switch (op) {
        case Op::Push:
            l.push_back(h);
            return 0;
        case Op::EraseAll:
            return std::erase(l, h);
        case Op::EraseFirst:
            if (first == l.end())
                return 0;
            l.erase(first);
            return 1;
        case Op::MoveAllToBack:
            // Every copy goes and one comes back: {1, 2, 1} with 1 becomes {2, 1}. An absent
            // handle is simply appended.
            std::erase(l, h);
            l.push_back(h);
            return 0;
        case Op::MoveFirstToBack:
            // When the last entry already matches, earlier duplicates stay put: {1, 2, 1} with 1
            // is unchanged, where the rotation below would give {2, 1, 1}.
            if (!l.empty() && l.back() == h)
                return 0;
            if (first == l.end()) {
                l.push_back(h);
                // The 1 reports that the handle was absent and has been added.
                return 1;
            }
            // Rotating by one keeps the order of the later entries: {5, 1, 2, 3} with 1 becomes
            // {5, 2, 3, 1}.
            std::rotate(first, first + 1, l.end());
            return 0;
        case Op::ShiftSecondToBack:
            // The handle plays no part: {1, 2, 3, 4} becomes {1, 3, 4, 2}. The size check keeps
            // both iterators inside the vector; with exactly two entries nothing changes.
            if (l.size() >= 2)
                std::rotate(l.begin() + 1, l.begin() + 2, l.end());
            return 0;
        }
        return 0;
    }
};

// Turns the table's void, count and bool results into the numbers Model::Apply returns, so one
// comparison serves every operation.
template <class Table>
size_t Apply(Table& table, Op op, size_t list, CHandle* h)
{
    switch (op) {
    case Op::Push:
        table.PushBack(list, h);
        return 0;
    case Op::EraseAll:
        return table.EraseAll(list, h);
    case Op::EraseFirst:
        return table.EraseFirst(list, h) ? 1 : 0;
    case Op::MoveAllToBack:
        table.MoveAllToBack(list, h);
        return 0;
    case Op::MoveFirstToBack:
        return table.MoveFirstToBack(list, h) ? 1 : 0;
    case Op::ShiftSecondToBack:
        if (table.List(list).size() >= 2)
            table.ShiftToBack(list, 1);
        return 0;
    }
    return 0;
}

struct Step {
    Op op;
    int32_t object;
};
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Both ends are included: Pushes(1, 4) makes four steps.
std::vector<Step> Pushes(int32_t first, int32_t last)
{
    std::vector<Step> steps;
    for (int32_t n = first; n <= last; ++n)
        steps.push_back({Op::Push, n});
    return steps;
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

template <class Table>
void RunCases()
{
    // The limits come from the table type, so the same cases cross the same boundaries for either
    // size.
    constexpr int32_t kInPlace = static_cast<int32_t>(Table::kInline);
    constexpr int32_t kBlock = static_cast<int32_t>(Table::kFirstBlock);
    // In the duplicates case the list is 1 2 1 3 1 4 1 5 1 after the pushes. MoveFirstToBack finds
    // 1 at the back and does nothing, EraseFirst drops the leading 1, MoveAllToBack leaves 2 3 4 5
    // 1, and EraseAll leaves 2 3 4 5.
    const std::vector<Case> cases = {
        {"a few in place",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::MoveAllToBack, 1}, {Op::EraseAll, 2}, {Op::Push, 3},
          {Op::MoveFirstToBack, 1}, {Op::MoveFirstToBack, 3}}},
        {"one past the place moves the list out, an erase brings it back",
         Then(Pushes(1, kInPlace + 1), {{Op::EraseFirst, 2}, {Op::Push, 20}, {Op::EraseAll, 20}})},
        {"moved to the back when crowded",
         Then(Pushes(1, kInPlace + 2), {{Op::MoveAllToBack, 1}, {Op::MoveFirstToBack, 2},
                                        {Op::MoveFirstToBack, kInPlace + 2}, {Op::MoveAllToBack, 30},
                                        {Op::MoveFirstToBack, 31}, {Op::ShiftSecondToBack, 0}})},
        {"duplicates: all go together, the first goes alone",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 1}, {Op::Push, 3}, {Op::Push, 1}, {Op::Push, 4}, {Op::Push, 1},
          {Op::Push, 5}, {Op::Push, 1}, {Op::MoveFirstToBack, 1}, {Op::EraseFirst, 1}, {Op::MoveFirstToBack, 1}, {Op::MoveAllToBack, 1},
          {Op::EraseAll, 1}}},
        {"past the first block and back down",
         Then(Pushes(1, 4 * kBlock + 1),
              {{Op::MoveFirstToBack, 2}, {Op::EraseAll, 9}, {Op::EraseFirst, 1}, {Op::EraseFirst, 3},
               {Op::EraseFirst, 4}})},
        {"erasing what is not there", {{Op::Push, 1}, {Op::EraseAll, 2}, {Op::EraseFirst, 2}, {Op::EraseAll, 1},
                                       {Op::EraseFirst, 1}, {Op::EraseAll, 1}}},
    };
    for (const Case& c : cases) {
        // The list under test between two neighbours that must stay as they are.
        Table table;
        ASSERT_TRUE(table.Init(3));
        Model model{std::vector<std::vector<CHandle*>>(3)};
        for (size_t neighbour : {size_t{0}, size_t{2}}) {
            table.PushBack(neighbour, Object(100 + static_cast<int32_t>(neighbour)));
            model.lists[neighbour].push_back(Object(100 + static_cast<int32_t>(neighbour)));
        }
        // The erases appended here cover objects 1 to 4 * kBlock + 1. Any object a case leaves
        // behind, such as 30 and 31 in the crowded one, must lie in that range, or the final
        // IsEmpty check fails.
        std::vector<Step> steps = c.steps;
        // Down to nothing at the end, through the way back into place.
        for (int32_t n = 1; n <= 4 * kBlock + 1; ++n)
            steps.push_back({Op::EraseAll, n});
        for (size_t i = 0; i < steps.size(); ++i) {
            CHandle* h = Object(steps[i].object);
            const std::string where = std::string(c.name) + ", step " + std::to_string(i);
            // Table and model advance together here, once per step; both results must agree before
            // the contents are compared.
            ASSERT_EQ(Apply(table, steps[i].op, 1, h), model.Apply(steps[i].op, 1, h)) << where;
            // All three lists are compared after each step, so a write into a neighbour shows at
            // the step that made it.
            for (size_t list = 0; list < 3; ++list)
                ASSERT_EQ(Listed(table, list), model.lists[list]) << where << ", list " << list;
        }
        EXPECT_TRUE(table.IsEmpty(1)) << c.name;
    }
}

TEST(HandleListTable, EveryOperationKeepsTheEntriesAndTheirOrder)
{
    RunCases<CHandleListTable<3>>();
    RunCases<CHandleListTable<7>>();
}

template <class Table>
void RunCrowds()
{
    // Lists filling and emptying in turn reuse the store's blocks: each must keep only its own.
    constexpr size_t kLists = 64;
    Table table;
    ASSERT_TRUE(table.Init(kLists));
    Model model{std::vector<std::vector<CHandle*>>(kLists)};
    uint32_t state = 7;
    // The fixed seed repeats the same sequence on each run. The upper 16 bits are used because the
    // low bits of such a generator repeat quickly. From seed 7 the first draw is 52332, so next(8)
    // gives 4 and the first list is 32.
    const auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    // Push stands twice among the seven entries so that lists tend to fill. The bound passed to
    // next when choosing an operation must match this count.
    constexpr Op kOps[] = {Op::Push,          Op::Push,           Op::EraseAll,         Op::EraseFirst,
                           Op::MoveAllToBack, Op::MoveFirstToBack, Op::ShiftSecondToBack};
    for (int32_t round = 0; round < 6000; ++round) {
        // Few lists and few objects: crowds and repeats are common.
        const size_t list = next(8) * 8;
        CHandle* h = Object(1 + static_cast<int32_t>(next(32)));
        const Op op = kOps[next(7)];
        ASSERT_EQ(Apply(table, op, list, h), model.Apply(op, list, h)) << "round " << round;
        // Only the list just touched is compared here; the loop at the end checks all 64,
        // including those never filed into.
        ASSERT_EQ(Listed(table, list), model.lists[list]) << "round " << round;
        if (round % 1000 == 999) {
            // The sweep for an object not found where it should be.
            CHandle* swept = Object(1 + static_cast<int32_t>(next(32)));
            // EraseEverywhere must return the sum of what EraseAll removes from each list,
            // duplicates counted singly.
            size_t expected = 0;
            for (size_t l = 0; l < kLists; ++l)
                expected += model.Apply(Op::EraseAll, l, swept);
            ASSERT_EQ(table.EraseEverywhere(swept), expected) << "round " << round;
        }
    }
    for (size_t list = 0; list < kLists; ++list)
        EXPECT_EQ(Listed(table, list), model.lists[list]) << list;
}

TEST(HandleListTable, ManyCrowdedListsShareTheStoreWithoutMixingTheirEntries)
{
    RunCrowds<CHandleListTable<3>>();
    RunCrowds<CHandleListTable<7>>();
}

TEST(HandleListTable, EntriesReorderInPlace)
{
    CHandleListTable<3> table;
    ASSERT_TRUE(table.Init(2));
    for (int32_t n : {5, 4, 3, 2, 1})
        table.PushBack(1, Object(n));
    // Entries gives a writable view: reversing it reorders the table's own list, which is then
    // read back through List.
    const auto entries = table.Entries(1);
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(Listed(table, 1), (std::vector<CHandle*>{Object(1), Object(2), Object(3), Object(4), Object(5)}));
    EXPECT_TRUE(table.IsEmpty(0));
    table.Clear();
    EXPECT_TRUE(table.empty());
}
} // namespace
