// The system-call operators on plain values, engine values and lists, and the dispatch of
// unassigned numbers, each run as one syscall instruction on a prepared stack.
#include "KITestModules.h"
#include "ai/KIEngine.h"
#include "ai/KINativeTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string_view>

namespace {
// Runs "syscall number" with the stack given (bottom first) in a module of world; the stack
// afterwards.
std::vector<int32_t> RunCall(KIWorld& world, uint32_t number, const std::vector<int32_t>& stack)
{
    // The template is added on first use and then found again, so a number can be run many times
    // in one world. Its id is 900 + number: a test's own module 950 would be taken for number 50.
    // The variables and arrays declared give references on the stack something to name.
    if (!world.control.FindTemplate(900 + static_cast<int32_t>(number)))
        world.Add("module " + std::to_string(900 + number) + " Op\nvar v 8\narray arr 2\nsyscall " +
                  std::to_string(number) + "\n");
    // Each call gets a new instance, so the stack and variables start afresh; only what the engine
    // keeps passes from one call to the next.
    auto m = world.Instance(900 + static_cast<int32_t>(number), stack);
    m->Run(false, 6);
    return m->GetStack()->Values();
}

// Stacks are listed bottom first, so the last number is the one popped first.
struct Case {
    const char* name;
    uint32_t number;
    std::vector<int32_t> stack;
    std::vector<int32_t> result;
};
} // namespace

TEST(KISystemCalls, OperatorsOnPlainValues)
{
    // The right operand is on top: {5, 3} gives 5 - 3. Arithmetic keeps the low 32 bits, so
    // 0x10000 * 0x10000 = 2^32 becomes 0. Division rounds towards zero, and the remainder takes
    // the sign of the dividend: -7 / 2 = -3, rest -1. The rectangle of 190 leaves out its right
    // and bottom edges, so x = 10 is outside 0 to 10.
    const Case cases[] = {
        {"5 - 3", 2, {5, 3}, {2}},
        {"7 + 5", 1, {7, 5}, {12}},
        {"add wraps", 1, {INT_MAX, 1}, {INT_MIN}},
        {"mul keeps the low 32 bits", 3, {0x10000, 0x10000}, {0}},
        {"7 / 0 divides by 1", 4, {7, 0}, {7}},
        {"-7 / 2 truncates", 4, {-7, 2}, {-3}},
        {"INT_MIN / -1 wraps", 4, {INT_MIN, -1}, {INT_MIN}},
        {"-7 mod 2", 8, {-7, 2}, {-1}},
        {"mod by 0", 8, {7, 0}, {0}},
        {"INT_MIN mod -1", 8, {INT_MIN, -1}, {0}},
        {"and", 5, {6, 3}, {2}},
        {"or", 6, {6, 3}, {7}},
        {"xor", 7, {6, 3}, {5}},
        {"3 > 5", 10, {3, 5}, {0}},
        {"3 < 5", 11, {3, 5}, {1}},
        {"equal, another number", 282, {4, 4}, {1}},
        {"not equal", 285, {4, 4}, {0}},
        {">=", 14, {5, 5}, {1}},
        {"<=", 15, {6, 5}, {0}},
        {"2 and 3", 20, {2, 3}, {1}},
        {"0 or 0", 21, {0, 0}, {0}},
        {"not -7", 22, {-7}, {0}},
        {"not 0", 22, {0}, {1}},
        {"pop from empty gives 0", 2, {}, {0}},
        {"unassigned 9 clears the stack", 9, {1, 2, 3}, {}},
        {"unassigned 2841 clears the stack", 2841, {1, 2, 3}, {}},
        {"unassigned 0", 0, {1}, {}},
        {"182 at 4069", 182, {4069}, {1}},
        {"182 at 4070", 182, {4070}, {0}},
        {"190 inside", 190, {0, 0, 10, 10, 5, 5}, {1}},
        {"190 on the right edge", 190, {0, 0, 10, 10, 10, 5}, {0}},
        {"190 on the bottom edge", 190, {0, 0, 10, 10, 5, 10}, {0}},
        {"288 of 4", 288, {4}, {2005}},
        {"288 of 7", 288, {7}, {0}},
        {"308", 308, {}, {5010}},
        {"209 pops and pushes 0", 209, {3, 4}, {3, 0}},
        {"distance 3 4", 137, {0, 0, 3, 4}, {5}},
        {"distance 1 1", 137, {0, 0, 1, 1}, {1}},
        {"distance far apart", 137, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {static_cast<int32_t>(0xFFFFFFFFu)}},
        {"own player", 130, {}, {0}},
        // The game side of the natives answers nothing yet: slot 0 keeps the player.
        {"a native without answer pushes the player", 131, {}, {0}},
        {"69 pushes slot 1", 69, {}, {0}},
        {"376 pops one", 376, {8, 9}, {8}},
        {"374 pops two", 374, {8, 9}, {}},
        {"433 pops the player too", 433, {8, 9}, {8}},
        {"430 pops one and pushes one", 430, {8, 9}, {8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps values stored by one operator out of the next row.
        KIWorld world;
        EXPECT_EQ(RunCall(world, c.number, c.stack), c.result);
    }
}

TEST(KISystemCalls, NumbersOfOneNativeShareIt)
{
    // Three numbers in a row lead to the same native, so each must give the same message, slots,
    // pops and pushes.
    for (uint32_t n : {72u, 73u, 74u}) {
        const KINativeEntry* entry = FindNative(n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->message, 20002);
        EXPECT_EQ(entry->slots, 6);
        EXPECT_EQ(entry->pops, 4);
        EXPECT_EQ(entry->pushes, 1);
    }
    EXPECT_EQ(FindNative(2841), nullptr);
    ASSERT_NE(FindNative(2840), nullptr);
    size_t count = 0;
    const KINativeEntry* table = NativeTable(count);
    size_t numbers = 0;
    // Both ends of a row's range belong to it, hence the 1: a row from 72 to 74 counts as three
    // numbers. Numbers covered by two rows would be counted twice and spoil the total.
    for (size_t i = 0; i < count; ++i)
        numbers += table[i].last - table[i].first + 1;
    // The stored modules' 401 and the castle lot's two of our own (2009, 2010).
    EXPECT_EQ(numbers, 403u);
    ASSERT_NE(FindNative(2009), nullptr);
    EXPECT_EQ(FindNative(2009)->message, 50000);
    ASSERT_NE(FindNative(2010), nullptr);
    EXPECT_EQ(FindNative(2010)->message, 50001);
}

TEST(KISystemCalls, SearchesPutTheModuleToSleep)
{
    KIWorld world;
    world.Add("module 70 S\nsyscall 85\n");
    auto m = world.Instance(70, {1, 2, 3, 4});
    m->Run(false, 6);
    // The call sets a pause of 500 in the module itself. Its four operands are gone and a single 0
    // is left as the answer.
    EXPECT_EQ(m->GetPauseCounter(), 500);
    EXPECT_EQ(m->GetStack()->Values(), std::vector<int32_t>{0});
}

TEST(KISystemCalls, ArrayNativesCheckTheirCount)
{
    KIWorld world;
    // 261: array, start, count -> message 20390 with count elements.
    struct Recorder : CKIMessageReceiver {
        void HandleMessage(std::vector<int32_t>& block) override { blocks.push_back(block); }
        std::vector<std::vector<int32_t>> blocks;
    };
    auto recorder = std::make_unique<Recorder>();
    // Ownership goes to the natives in the next statement, so this plain pointer is what the test
    // reads through; it holds as long as the receiver stays set.
    Recorder* seen = recorder.get();
    world.control.GetNatives()->SetReceiver(std::move(recorder));
    // Three calls that differ only in their count: 2, then 100, then 0. Just the first may send a
    // message.
    world.Add("module 71 A\narray a\npushc a\npushc 0\npushc 2\nsyscall 261\npushc a\npushc 0\npushc 100\nsyscall 261\n"
              "pushc a\npushc 0\npushc 0\nsyscall 261\n");
    auto m = world.Instance(71);
    m->GetData().FindArray(KIMakeRef(2, 0, 0))->SetAt(1, 44);
    KIWorld::RunToEnd(*m);
    ASSERT_EQ(seen->blocks.size(), 1u);
    // Four slots follow the header: player 0, the count 2 and the two elements. Element 0 was
    // never set and is sent as 0.
    EXPECT_EQ(seen->blocks[0], (std::vector<int32_t>{20390, 4, 0, 2, 0, 44}));
    // The operands are popped for the refused counts too; otherwise they would shift the operands
    // of whatever the script calls next.
    EXPECT_TRUE(m->GetStack()->Values().empty());
}

// The array tests over messages 20008 and 20012 ask element by element and stop where the
// answer decides; an element that names no object leaves the answer before it.
TEST(KISystemCalls, ArrayTestsAskEachElementAndStopWhereTheAnswerDecides)
{
    constexpr int32_t kNoObject = 99;
    constexpr int32_t kAttackers = 179;
    struct Answers : CKIMessageReceiver {
        void HandleMessage(std::vector<int32_t>& block) override
        {
            ids.push_back(block[0]);
            // Taken out first, since the answer with the position writes x over the slot that held
            // the element.
            const int32_t element = block[3];
            // The position's answer says whether there is an object; the others leave slot 0.
            if (element == kNoObject) {
                if (block[0] == 20012)
                    block[2] = 0;
                return;
            }
            // Only 11 and 13 match, and only for target 5; a question about the attackers' target
            // gets 0 for every element.
            if (block[0] == 20008)
                block[2] = (element == 11 || element == 13) && block[4] == 5 ? 1 : 0;
            if (block[0] == 20405)
                block[2] = element == 11 ? 1 : 0;
            if (block[0] == 20012) {
                block[2] = 1;
                // Element 21 is 3 and 4 tiles away from (10, 10), so its distance is exactly 5 and
                // just within the reach of 5 asked for.
                block[3] = element == 21 ? 13 : 20;
                block[4] = element == 21 ? 14 : 10;
            }
        }
        std::vector<int32_t> ids;
    };
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> elements, args;
        int32_t result;
        size_t asked;
    };
    // The last number is the count of messages, which shows where the test stopped. With the
    // attackers' target, a pair costs three questions per element: target 5, target 179 and the
    // attack state. Element 13 alone thus takes 3, and 13 followed by 11 takes 6. With 6 as the
    // second target the attack state is not asked, which leaves 2.
    const Row rows[] = {
        {"all: stops at the first miss", 275, {11, 12, 13}, {5}, 0, 2},
        {"all: every element matches", 286, {11, 13}, {5}, 1, 2},
        {"all: no object keeps the answer before", 275, {11, kNoObject}, {5}, 1, 2},
        {"any: stops at the first match", 277, {12, 13, 11}, {5}, 1, 2},
        {"any: none matches", 289, {12}, {5}, 0, 1},
        // Element 21 stands at (13, 14), five tiles from (10, 10); element 22 at (20, 10), ten.
        {"within: one too far", 274, {21, 22}, {10, 10, 5}, 0, 2},
        {"within: objects in reach, none at all skipped", 279, {21, kNoObject}, {10, 10, 5}, 1, 2},
        // Element 11 matches target 5, not the attackers' target, and attacks; 13 does not attack.
        {"pairs: a match of one target alone passes when not attacking", 276, {13}, {5, kAttackers}, 1, 3},
        {"pairs: an attacking element fails", 287, {13, 11}, {5, kAttackers}, 0, 6},
        {"pairs: without the attackers' target no attack state is asked", 276, {13}, {5, 6}, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KIWorld world;
        auto answers = std::make_unique<Answers>();
        Answers* seen = answers.get();
        world.control.GetNatives()->SetReceiver(std::move(answers));
        // The array, the start and the count go on the stack before the other operands, so the
        // row's args end up on top in the order listed.
        std::string script = "module 72 T\narray a\npushc a\npushc 0\npushc " + std::to_string(row.elements.size()) + "\n";
        for (int32_t a : row.args)
            script += "pushc " + std::to_string(a) + "\n";
        world.Add(script + "syscall " + std::to_string(row.number) + "\n");
        auto m = world.Instance(72);
        // Filled from outside, before the script runs, through a reference to the first array the
        // module declares.
        for (size_t i = 0; i < row.elements.size(); ++i)
            m->GetData().FindArray(KIMakeRef(2, 0, 0))->SetAt(static_cast<uint32_t>(i), row.elements[i]);
        KIWorld::RunToEnd(*m);
        EXPECT_EQ(m->GetStack()->Values(), std::vector<int32_t>{row.result});
        EXPECT_EQ(seen->ids.size(), row.asked);
    }
}

TEST(KISystemCalls, AFightModeOfTwoOrThreeBringsItsAttackMode)
{
    // 440 pops the mode; the own player fills slot 0. Modes 3 and 2 also set the player's
    // attack mode {4, 2} and {4, 1}, each block marked with the module's player.
    struct FightRecorder : CKIMessageReceiver {
        void HandleMessageFrom(int32_t player, std::vector<int32_t>& block) override
        {
            std::vector<int32_t> seen = block;
            // Puts the player in front, so one list compares both: {0, 20475, 2, 0, 3} is player
            // 0, message 20475 and two slots, the own player and mode 3.
            seen.insert(seen.begin(), player);
            blocks.push_back(seen);
        }
        std::vector<std::vector<int32_t>> blocks;
    };
    struct FightCase {
        const char* name;
        int32_t mode;
        std::vector<std::vector<int32_t>> blocks;
    };
    // The order of the blocks counts as well: the fight mode is sent first and the attack mode
    // follows it.
    const FightCase cases[] = {
        {"mode 3", 3, {{0, 20475, 2, 0, 3}, {0, 20445, 3, 0, 4, 2}}},
        {"mode 2", 2, {{0, 20475, 2, 0, 2}, {0, 20445, 3, 0, 4, 1}}},
        {"mode 1 alone", 1, {{0, 20475, 2, 0, 1}}},
        {"mode 0 alone", 0, {{0, 20475, 2, 0, 0}}},
    };
    for (const FightCase& c : cases) {
        SCOPED_TRACE(c.name);
        KIWorld world;
        auto recorder = std::make_unique<FightRecorder>();
        FightRecorder* seen = recorder.get();
        world.control.GetNatives()->SetReceiver(std::move(recorder));
        EXPECT_EQ(RunCall(world, 440, {c.mode}), std::vector<int32_t>{});
        EXPECT_EQ(seen->blocks, c.blocks);
    }
}

TEST(KISystemCalls, EngineValuesMarksAndSemaphores)
{
    // One world serves the whole test, because the values, marks and semaphores belong to the
    // engine and must outlast the module that set them.
    KIWorld world;
    EXPECT_EQ(RunCall(world, 31, {7}), std::vector<int32_t>{0});
    RunCall(world, 30, {7, 70});
    EXPECT_EQ(RunCall(world, 31, {7}), std::vector<int32_t>{70});
    // The amount comes first and the key second, the other way round than in 30: 5 is added to
    // value 7, and 70 becomes 75.
    RunCall(world, 296, {5, 7});
    EXPECT_EQ(RunCall(world, 31, {7}), std::vector<int32_t>{75});
    RunCall(world, 297, {1, 8});
    // Value 8 was never set, and 297 must not bring it into being.
    EXPECT_FALSE(world.engine->GetValues().contains(8));
    EXPECT_EQ(RunCall(world, 84, {3}), std::vector<int32_t>{1});
    // Asking for the same mark again still answers 1; the mark stays until 219 removes it.
    EXPECT_EQ(RunCall(world, 84, {3}), std::vector<int32_t>{1});
    RunCall(world, 219, {3});
    EXPECT_FALSE(world.engine->GetGotoMarks().contains(3));
    RunCall(world, 48, {9});
    // Number 48 on a semaphore that does not exist creates none, and 49 then reads it as 0. Only
    // 47 brings it up to 1.
    EXPECT_FALSE(world.engine->GetSemaphores().contains(9));
    EXPECT_EQ(RunCall(world, 49, {9}), std::vector<int32_t>{0});
    RunCall(world, 47, {9});
    EXPECT_EQ(RunCall(world, 49, {9}), std::vector<int32_t>{1});
}

TEST(KISystemCalls, GlobalListAndArrays)
{
    KIWorld world;
    RunCall(world, 34, {0});
    // A 0 is not appended.
    EXPECT_TRUE(world.engine->GetGlobalList().empty());
    RunCall(world, 34, {5});
    RunCall(world, 34, {6});
    // With two items, index 2 is the end of the list and the insertion is refused; index 1 lies
    // inside and pushes the 6 back.
    RunCall(world, 35, {9, 2});
    EXPECT_EQ(world.engine->GetGlobalList(), (std::vector<int32_t>{5, 6}));
    RunCall(world, 35, {9, 1});
    EXPECT_EQ(world.engine->GetGlobalList(), (std::vector<int32_t>{5, 9, 6}));
    EXPECT_EQ(RunCall(world, 29, {9}), std::vector<int32_t>{1});
    // Reads the first item and leaves it there; it is 33 that takes it away, which brings the
    // count from three to two.
    EXPECT_EQ(RunCall(world, 32, {}), std::vector<int32_t>{5});
    RunCall(world, 33, {});
    EXPECT_EQ(RunCall(world, 40, {}), std::vector<int32_t>{2});

    for (int k = 1; k <= 3; ++k)
        RunCall(world, 36, {4, k, 10 * k});
    EXPECT_EQ(RunCall(world, 2800, {4, 2}), std::vector<int32_t>{20});
    // Removing index 2 handed out its 20 and moved the 30 from index 3 down into its place.
    EXPECT_EQ(world.engine->GetGlobal(4, 2), 30);
    EXPECT_EQ(RunCall(world, 2800, {4, 5}), std::vector<int32_t>{0});
    // The calls with 4 hand out 1, 2 and 3, the numbers below the limit, and then -1. With a limit
    // of 1 there is nothing to hand out, and that first call uses up no number.
    EXPECT_EQ(RunCall(world, 447, {6, 1}), std::vector<int32_t>{-1});
    for (int32_t expected : {1, 2, 3, -1})
        EXPECT_EQ(RunCall(world, 447, {6, 4}), std::vector<int32_t>{expected});
}

TEST(KISystemCalls, RecordTables)
{
    KIWorld world;
    // Appends a record of seven fields to table 3 and answers its position, 0 and then 1. The
    // number of records is kept under GetGlobal(0, 3).
    EXPECT_EQ(RunCall(world, 271, {3, 1, 2, 3, 4, 5, 6, 7}), std::vector<int32_t>{0});
    EXPECT_EQ(RunCall(world, 271, {3, 11, 12, 13, 14, 15, 16, 17}), std::vector<int32_t>{1});
    EXPECT_EQ(world.engine->GetGlobal(0, 3), 2);
    // The second record begins 11, 12, yet the pair is found as 12, 11 and not in the order it was
    // stored.
    EXPECT_EQ(RunCall(world, 316, {3, 12, 11}), std::vector<int32_t>{1});
    EXPECT_EQ(RunCall(world, 316, {3, 11, 12}), std::vector<int32_t>{0});
    // Take record 0 into v[0..6].
    const int32_t v = static_cast<int32_t>(KIMakeRef(0, 0, 0));
    world.Add("module 950 Take\nvar v 7\nsyscall 272\n");
    auto m = world.Instance(950, {3, 0, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6});
    m->Run(false, 6);
    EXPECT_EQ(m->GetStack()->Values(), std::vector<int32_t>{0});
    EXPECT_EQ(m->GetData().GetItem(KIMakeRef(0, 0, 6)), 7);
    EXPECT_EQ(world.engine->GetGlobal(0, 3), 1);
    // Taking record 0 moves the next one down, so the first field at position 0, kept under the
    // table's number plus 10000, is now 11.
    EXPECT_EQ(world.engine->GetGlobal(3 + 10000, 0), 11);
    // An empty table still stores zeros and pushes -1.
    auto empty = world.Instance(950, {8, 0, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6});
    empty->Run(false, 6);
    EXPECT_EQ(empty->GetStack()->Values(), std::vector<int32_t>{-1});
    EXPECT_EQ(empty->GetData().GetItem(KIMakeRef(0, 0, 6)), 0);
}

TEST(KISystemCalls, ScriptArrays)
{
    KIWorld world;
    world.Add("module 960 Arr\narray a 2\nvar x\n"
              "pushc a\npushc 3\npushc 33\nsyscall array_set\n"   // a[3] = 33
              "pushc a\npushc 3\nsyscall array_get\n"             // 33
              "pushc a\npushc 4\nsyscall array_get\n"             // 0, key 4 now exists
              "pushc x\npushc 3\nsyscall array_get\n");           // x is no array: nothing
    auto m = world.Instance(960);
    KIWorld::RunToEnd(*m);
    // The last call names no array: its operands are popped and nothing is pushed.
    EXPECT_EQ(m->GetStack()->Values(), (std::vector<int32_t>{33, 0}));
    // Key 3 was written, and key 4 exists only because it was read.
    EXPECT_EQ(m->GetData().FindArray(KIMakeRef(2, 0, 0))->Size(), 2u);
}

TEST(KISystemCalls, PositionSetsStayOrderedByDistance)
{
    KIWorld world;
    // Values 200 and 201 are both set to 0 beforehand; the order expected below is that of the
    // distances from (0, 0).
    RunCall(world, 30, {200, 0});
    RunCall(world, 30, {201, 0});
    // The answer is the size of the set. The points (3, 4), (1, 0) and (6, 8) lie 5, 1 and 10
    // away, so type 8 comes first, then 7, then 9.
    EXPECT_EQ(RunCall(world, 267, {2, 7, 3, 4}), std::vector<int32_t>{1});
    EXPECT_EQ(RunCall(world, 267, {2, 8, 1, 0}), std::vector<int32_t>{2});
    EXPECT_EQ(RunCall(world, 267, {2, 9, 6, 8}), std::vector<int32_t>{3});
    for (auto [index, type] : {std::pair{0, 8}, std::pair{1, 7}, std::pair{2, 9}})
        EXPECT_EQ(RunCall(world, 269, {2, index}), std::vector<int32_t>{type});
    // Type 7 is already in the set, so the size stays 3. It also keeps its place at index 1,
    // although (10, 10) would be the farthest of all.
    EXPECT_EQ(RunCall(world, 267, {2, 7, 10, 10}), std::vector<int32_t>{3});
    EXPECT_EQ(RunCall(world, 269, {2, 1}), std::vector<int32_t>{7});
    EXPECT_EQ(RunCall(world, 267, {5, 7, 1, 1}), std::vector<int32_t>{0});
    // Units: slot 8 is refused, type of slot 6 reads 0.
    world.Add("module 970 U\nvar x\nvar y\nsyscall unit_put\n");
    // The operator takes the position as references to x and y rather than as plain numbers, which
    // is why it needs a module with variables of its own.
    auto put = world.Instance(970, {6, 3, static_cast<int32_t>(KIMakeRef(0, 0, 0)), static_cast<int32_t>(KIMakeRef(0, 0, 1))});
    put->Run(false, 6);
    EXPECT_EQ(put->GetStack()->Values(), std::vector<int32_t>{1});
    EXPECT_EQ(RunCall(world, 330, {6}), std::vector<int32_t>{1});
    EXPECT_EQ(RunCall(world, 338, {6, 0}), std::vector<int32_t>{0});
    // Remove inside the square around (5, 5) with R = 1.
    for (auto [t, x, y] : {std::tuple{1, 4, 4}, std::tuple{2, 6, 5}, std::tuple{3, 5, 6}})
        RunCall(world, 267, {4, t, x, y});
    world.Add("module 971 B\nvar x\nvar y\nsyscall building_put\n");
    for (auto [t, x, y] : {std::tuple{1, 4, 4}, std::tuple{2, 6, 5}, std::tuple{3, 5, 6}}) {
        auto m = world.Instance(971, {1, t, static_cast<int32_t>(KIMakeRef(0, 0, 0)), static_cast<int32_t>(KIMakeRef(0, 0, 1))});
        // The position is put into the variables before the module runs, because the operator
        // reads it through the references on the stack.
        m->GetData().SetValue(KIMakeRef(0, 0, 0), x);
        m->GetData().SetValue(KIMakeRef(0, 0, 1), y);
        m->Run(false, 6);
    }
    RunCall(world, 326, {1, 5, 5, 1});
    // The square around (5, 5) reaches from 4 up to but not including 6. Only the building at (4,
    // 4) falls inside; those at (6, 5) and (5, 6) lie on the open edges, and two are left.
    EXPECT_EQ(RunCall(world, 328, {1}), std::vector<int32_t>{2});
}

TEST(KISystemCalls, AttackerListsQueuesAndEngines)
{
    KIWorld world;
    // Copies the list anew at each call, so it shows the state after the operators run so far.
    auto list = [&] { return std::vector<int32_t>(world.engine->GetAttackers(2).begin(), world.engine->GetAttackers(2).end()); };
    for (int32_t v : {4, 1, 4, 4})
        RunCall(world, 350, {2, v, 1});
    // The last operand is how many to remove, counted from the front: {4, 1, 4, 4} loses its first
    // two 4s and leaves {1, 4}.
    RunCall(world, 351, {2, 4, 2});
    EXPECT_EQ(list(), (std::vector<int32_t>{1, 4}));
    RunCall(world, 356, {2, 4, 1});
    RunCall(world, 350, {2, 1, 1});
    RunCall(world, 350, {2, 4, 1});
    // A count of 0 removes every 4. The single 1 that remains is the one appended just before, so
    // 356 had already taken the older one out.
    RunCall(world, 351, {2, 4, 0});
    EXPECT_EQ(list(), (std::vector<int32_t>{1}));
    RunCall(world, 351, {2, 1, 0});
    EXPECT_TRUE(list().empty());
    // Lists outside 0..19 touch nothing.
    EXPECT_EQ(RunCall(world, 350, {20, 5, 3}), std::vector<int32_t>{});
    EXPECT_EQ(RunCall(world, 354, {-1}), std::vector<int32_t>{0});
    EXPECT_EQ(RunCall(world, 361, {25, 0}), std::vector<int32_t>{-1});
    // With -1 nothing is pushed at all, while 5 answers 0; a script must not expect a result in
    // the first case.
    EXPECT_EQ(RunCall(world, 392, {3, -1}), std::vector<int32_t>{});
    EXPECT_EQ(RunCall(world, 392, {3, 5}), std::vector<int32_t>{0});
    RunCall(world, 388, {12, 3});
    RunCall(world, 388, {13, 0});
    RunCall(world, 390, {1});
    EXPECT_EQ(RunCall(world, 387, {}), std::vector<int32_t>{1});
    RunCall(world, 2200, {0});
    RunCall(world, 2200, {4});
    RunCall(world, 2200, {4});
    // Three calls leave an answer of 1: the 0 is not taken, and the second 4 adds nothing to the
    // first.
    EXPECT_EQ(RunCall(world, 2202, {}), std::vector<int32_t>{1});
}

// The assembler names an operator by its lowest number; the numbers that share its executor have
// no name of their own, so that a disassembled module assembles to the same numbers.
TEST(KISystemCalls, OperatorNamesStandForTheirLowestNumber)
{
    const struct {
        uint32_t number;
        const char* name;  // "" when the number has no name
    } cases[] = {
        {1, "add"},        {12, "eq"},           {280, ""},           {282, ""},
        {13, "ne"},        {285, ""},            {36, "global_set"},  {44, ""},
        {186, "global_remove3"}, {189, ""},      {2800, "global_remove"}, {2820, "glist_sweep"},
        {264, ""},         {54, "array_set_item"}, {68, ""},          {265, "res_count"},
        {2744, "point_remove"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SystemCallName(c.number), c.name);
        // The way back from name to number exists only for named numbers; the others are written
        // as plain numbers in a script.
        if (*c.name) {
            EXPECT_EQ(FindSystemCallNumber(c.name), c.number);
        }
    }
    // Each name stands for one number only.
    std::set<std::string_view> names;
    for (const CKIEngine::ValueOperator& row : CKIEngine::ValueOperators()) {
        EXPECT_NE(row.run, nullptr) << row.number;
        if (!row.name.empty()) {
            // The insertion reports false for a name already present, so a name used by two rows
            // fails here with that name as message.
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
        }
        // Compares addresses, not contents: looking up a row's number must lead to that very row,
        // so a number listed in two rows fails for one of them.
        EXPECT_EQ(CKIEngine::FindValueOperator(row.number), &row);
    }
    EXPECT_EQ(CKIEngine::FindValueOperator(9), nullptr);
    // The name res_count above still resolves to 265, so the names cover more than this table.
    EXPECT_EQ(CKIEngine::FindValueOperator(265), nullptr) << "a list operator's";
}
