// The stack machine: each opcode, jumps, module calls and starts, the stack across calls, sleep
// and the limits that stop a module.
#include "KITestModules.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
// Put in front of a case's code. x and y lie at KIMakeRef(0, 0, 0) and (0, 0, 1), the arrays a[0]
// and a[1] at KIMakeRef(2, 0, 0) and (2, 0, 1), in the order declared; the checks below rely on
// this order.
constexpr const char* kHeader = "module 10 T\nvar x\nvar y\narray a 2\nref r\n";

// Bottom of the stack first: pushc 1, pushc 2 gives {1, 2}.
std::vector<int32_t> Stack(const CKIModuleObject& module) { return module.GetStack()->Values(); }
} // namespace

// A case runs its code to the end and compares what is left on the stack as well as x and y, so a
// value that lands in the wrong place shows up too.
TEST(KIMachine, EachOpcodeMovesValuesAsItsTableSays)
{
    struct Case {
        const char* name;
        const char* code;
        std::vector<int32_t> stack;
        int32_t x;
        int32_t y;
    };
    // A word's top four bits are the opcode and the lower 28 its operand: 0x2FFFFFFF is opcode 2
    // with 0x0FFFFFFF, which stays positive. The words 0xA0000000 and 0xF0000005 try both ends of
    // the range 10 to 15. In the last-but-five case pushc y pushes y's reference and push y its
    // value, yet x becomes 4 both ways.
    const Case cases[] = {
        {"push const", "pushc 7\n", {7}, 0, 0},
        {"push const keeps 28 bits", "word 0x2FFFFFFF\n", {0x0FFFFFFF}, 0, 0},
        {"pop direct stores", "pushc 5\npopd x\n", {}, 5, 0},
        {"pop direct without target drops", "pushc 5\npopd -\n", {}, 0, 0},
        {"push var", "pushc 9\npopd y\npush y\n", {9}, 0, 9},
        // After a constant push, POP_VAR stores the content of the slot the constant names.
        {"pop var after a constant reads the slot", "pushc 4\npopd y\npushc y\npop x\n", {}, 4, 4},
        {"pop var after a push var stores the value", "pushc 4\npopd y\npush y\npop x\n", {}, 4, 4},
        {"pop from an empty stack gives 0", "pushc 3\npopd x\npopd x\n", {}, 0, 0},
        {"opcodes 10 to 15 do nothing", "word 0xA0000000\nword 0xF0000005\n", {}, 0, 0},
        {"push var of an array gives its reference", "push a[1]\n", {0x02000001}, 0, 0},
        {"a reference reads 0 without outer data", "push r\n", {0}, 0, 0},
    };
    // A fresh world per case lets the module id 10 be used again and keeps values of one case out
    // of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KIWorld world;
        world.Add(std::string(kHeader) + c.code);
        auto m = world.Instance(10);
        KIWorld::RunToEnd(*m);
        EXPECT_EQ(Stack(*m), c.stack);
        const CDataObject& data = m->GetData();
        EXPECT_EQ(data.GetItem(KIMakeRef(0, 0, 0)), c.x);
        EXPECT_EQ(data.GetItem(KIMakeRef(0, 0, 1)), c.y);
    }
}

TEST(KIMachine, PopVarIntoAnArrayCopiesItsEntriesIntoThePoppedArray)
{
    KIWorld world;
    // a[0] is the popped array, a[1] the target whose entries are copied into it.
    world.Add(std::string(kHeader) + "push a[0]\npop a[1]\n");
    // The arrays belong to the instance's data, so they can be filled only once it exists and
    // before it runs.
    auto m = world.Instance(10);
    CDataObject& data = m->GetData();
    // Key 1 is in both arrays, key 0 only in a[0] and key 5 only in a[1]. Merging {1: 7, 5: 9}
    // into {0: 1, 1: 2} overwrites 2 with 7 and gives three entries.
    data.FindArray(KIMakeRef(2, 0, 0))->SetAt(0, 1);
    data.FindArray(KIMakeRef(2, 0, 0))->SetAt(1, 2);
    data.FindArray(KIMakeRef(2, 0, 1))->SetAt(1, 7);
    data.FindArray(KIMakeRef(2, 0, 1))->SetAt(5, 9);
    KIWorld::RunToEnd(*m);
    const CKIMemoryMap& a = *data.FindArray(KIMakeRef(2, 0, 0));
    EXPECT_EQ(a.Size(), 3u);
    EXPECT_EQ(*a.Entries().Lookup(0), 1);
    EXPECT_EQ(*a.Entries().Lookup(1), 7);
    EXPECT_EQ(*a.Entries().Lookup(5), 9);
    // The source of the copy keeps its own two entries.
    EXPECT_EQ(data.FindArray(KIMakeRef(2, 0, 1))->Size(), 2u);
}

TEST(KIMachine, JumpsPopAndTakeWordIndexes)
{
    struct Case {
        const char* name;
        const char* code;
        std::vector<int32_t> stack;
    };
    // An empty stack pops as 0, so jz jumps and jnz does not. In the fourth case jz takes the 3,
    // goes on because it is not zero, and leaves {9, 1}.
    const Case cases[] = {
        {"jmp skips", "jmp over\npushc 1\nover:\npushc 2\n", {2}},
        {"jz on empty stack jumps", "jz over\npushc 1\nover:\npushc 2\n", {2}},
        {"jnz on empty stack falls through", "jnz over\npushc 1\nover:\npushc 2\n", {1, 2}},
        {"jz pops when it does not jump", "pushc 9\npushc 3\njz over\npushc 1\nover:\n", {9, 1}},
        {"jnz jumps on non-zero", "pushc 3\njnz over\npushc 1\nover:\npushc 2\n", {2}},
        {"a jump far outside ends the module", "jmp @99999\npushc 1\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KIWorld world;
        world.Add(std::string(kHeader) + c.code);
        auto m = world.Instance(10);
        KIWorld::RunToEnd(*m);
        EXPECT_EQ(m->GetStatus(), KIST_ENDED);
        EXPECT_EQ(Stack(*m), c.stack);
    }
}

// The end is noticed at the start of a Run, before a word is fetched. The jump to index 1 of a
// one-word module therefore still reports running, and the next call reports the end; a module
// without words ends on its first call.
TEST(KIMachine, EndsTheRunAfterTheLastWordNotAtIt)
{
    KIWorld world;
    world.Add(kHeader + std::string("jmp end\nend:\n"));
    auto m = world.Instance(10);
    EXPECT_EQ(m->Run(false, 6), KIST_RUNNING);
    EXPECT_EQ(m->Run(false, 6), KIST_ENDED);
    world.Add("module 11 Empty\n");
    auto empty = world.Instance(11);
    EXPECT_EQ(empty->Run(false, 6), KIST_ENDED);
}

TEST(KIMachine, SleepCountsDownBeforeTheNextInstruction)
{
    KIWorld world;
    world.Add(std::string(kHeader) + "pushc 1\npushc 2\n");
    auto m = world.Instance(10);
    // Each Run takes its 6 off the counter: 10, 4, -2. The call that brings it below zero still
    // executes nothing; the third call runs the first push.
    m->SetPauseCounter(10);
    m->Run(false, 6);
    EXPECT_EQ(m->GetPauseCounter(), 4);
    m->Run(false, 6);
    EXPECT_EQ(m->GetPauseCounter(), -2);
    EXPECT_TRUE(Stack(*m).empty());
    m->Run(false, 6);
    EXPECT_EQ(Stack(*m), std::vector<int32_t>{1});
    // Held: nothing runs.
    m->Run(true, 6);
    // Without the hold, this call would have pushed the 2.
    EXPECT_EQ(Stack(*m), std::vector<int32_t>{1});
}

// The stack moves to the child instead of being copied: the caller's is empty while it waits. The
// child adds 10 to the 2 on top, pushes 5 and 6, and the resulting {1, 12, 5, 6} becomes the
// caller's stack.
TEST(KIMachine, AChildTakesTheWholeStackAndHandsItsOwnBack)
{
    KIWorld world;
    world.Add("module 20 Caller\npushc 1\npushc 2\ncall 21\npushc 9\n");
    world.Add("module 21 Child\npushc 10\nsyscall add\npushc 5\npushc 6\n");
    auto m = world.Instance(20);
    m->Run(false, 6);
    m->Run(false, 6);
    m->Run(false, 6); // the call
    EXPECT_EQ(m->GetStatus(), KIST_RUNNING | KIST_WAIT_CHILD);
    EXPECT_TRUE(Stack(*m).empty());
    ASSERT_NE(m->GetChild(), nullptr);
    EXPECT_EQ(m->GetChild()->GetStack()->Values(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m->GetChild()->GetPositionID(), m->GetPositionID());
    // Four child instructions, then the run that finds it ended runs no caller instruction.
    for (int i = 0; i < 4; ++i)
        m->Run(false, 6);
    // The waiting bit is gone again, but pushc 9 needs one more Run.
    EXPECT_EQ(m->Run(false, 6), KIST_RUNNING);
    EXPECT_EQ(m->GetChild(), nullptr);
    EXPECT_EQ(Stack(*m), (std::vector<int32_t>{1, 12, 5, 6}));
    m->Run(false, 6);
    EXPECT_EQ(Stack(*m), (std::vector<int32_t>{1, 12, 5, 6, 9}));
}

// Neither call may lose the caller's stack: the unknown id 77 is passed over with {1} in place,
// and the child of 22 hands {1, 2} back unchanged.
TEST(KIMachine, CallsOfUnknownOrUnreadModules)
{
    KIWorld world;
    world.Add("module 20 Caller\npushc 1\ncall 77\npushc 2\ncall 22\n");
    // A template whose file was never read has no code: its child ends at once with the stack.
    world.control.InsertTemplate(std::make_unique<CKIModuleObject>(nullptr, "N", "", "", "", 22, 0));
    auto m = world.Instance(20);
    KIWorld::RunToEnd(*m);
    EXPECT_EQ(Stack(*m), (std::vector<int32_t>{1, 2}));
}

TEST(KIMachine, StartMakesAnIndependentHandleWithACopyOfTheStack)
{
    KIWorld world;
    world.Add("module 30 Starter\npushc 4\npushc 5\nstart 31\npushc 6\n");
    // The last value pushed is popped first, so b gets 5 and a gets 4. The sleep keeps the module
    // alive after its pops, so that its handle can still be looked at.
    world.Add("module 31 Started\nvar a\nvar b\npopd b\npopd a\npushc 1000\nsyscall KIN_Sleep\n");
    ASSERT_EQ(world.engine->AddHandle(world.control.FindTemplate(30), nullptr), 0);
    world.engine->Tick(3, 20);
    // The starter has ended within this Tick and given up its handle; the started module keeps
    // index 1.
    ASSERT_EQ(world.engine->GetHandleCount(), 1u);
    CKIModuleObject* started = world.engine->GetHandle(1);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->GetParent(), nullptr);
    EXPECT_EQ(started->GetData().GetItem(KIMakeRef(0, 0, 0)), 4);
    EXPECT_EQ(started->GetData().GetItem(KIMakeRef(0, 0, 1)), 5);
    EXPECT_EQ(started->GetSpieler(), 0);
}

TEST(KIMachine, EveryLimitStopsTheModuleWithALogLine)
{
    struct Case {
        const char* name;
        const char* source;
        const char* log;
    };
    // The log texts are matched as parts of the German messages, so rewording a message breaks its
    // case.
    const Case cases[] = {
        {"stack growth", "module 40 S\nloop:\npushc 1\njmp loop\n", "Stapel"},
        {"child depth", "module 40 S\ncall 40\n", "geschachtelte"},
        {"list length", "module 40 S\npushc 1\npushc 7\npushc 2000000000\nsyscall att_append\n", "Liste zu lang"},
        {"START_MODULE forks", "module 40 S\nloop:\nstart 41\njmp loop\n", "zu viele gestartete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KIWorld world;
        world.Add(c.source);
        // Sleeps in an endless loop, so started copies stay alive and their handles pile up until
        // the limit is reached.
        world.Add("module 41 Sleeper\nloop:\npushc 100000\nsyscall KIN_Sleep\njmp loop\n");
        ASSERT_GE(world.engine->AddHandle(world.control.FindTemplate(40), nullptr), 0);
        // The tick bound makes a limit that fails to act end in a failed check below rather than
        // in a hang.
        for (int tick = 0; tick < 3000 && world.engine->GetHandle(0); ++tick)
            world.engine->Tick(3, 20);
        EXPECT_EQ(world.engine->GetHandle(0), nullptr);
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
        EXPECT_LE(world.engine->GetHandleCount(), static_cast<size_t>(KI_HANDLES_MAX));
    }
}

TEST(KIMachine, AStepBudgetSpentInOneGameStepStopsTheModule)
{
    LogCapture log;
    KIWorld world;
    // Four fills of 60000 elements in one game step pass its budget.
    world.Add("module 40 S\nsyscall att_fill\nsyscall att_fill\nsyscall att_fill\nsyscall att_fill\n");
    // The first number is the count of stack values that follow, here 12: three for each of the
    // four fills, together 240000 elements.
    const std::vector<int32_t> params{12, 1, 7, 60000, 1, 7, 60000, 1, 7, 60000, 1, 7, 60000};
    world.engine->AddHandle(world.control.FindTemplate(40), &params);
    world.engine->Tick(3, 20);
    // Four words can also end normally within one Tick, so the log line is what tells a stop from
    // an ordinary end.
    EXPECT_EQ(world.engine->GetHandle(0), nullptr);
    EXPECT_TRUE(log.Contains("zu viele Schritte")) << log.All();
}

TEST(KIMachine, RunModuleToEndIsBounded)
{
    LogCapture log;
    KIWorld world;
    world.Add("module 50 Forever\nloop:\njmp loop\n");
    // The result is true although the module was cut off; the log line is the sign of that.
    EXPECT_TRUE(world.control.RunModuleToEnd(0, 50, nullptr));
    EXPECT_TRUE(log.Contains("l\xE4uft nicht zu Ende")) << log.All();
}

// Module 61 calls itself until the nesting limit stops the innermost child. The stop then passes
// up the chain to 60, the only one with a handle, instead of handing a stack back as a normal end
// does.
TEST(KIMachine, AStoppedChildStopsItsCaller)
{
    LogCapture log;
    KIWorld world;
    world.Add("module 60 Caller\ncall 61\npushc 1\n");
    world.Add("module 61 Deep\ncall 61\n");
    world.engine->AddHandle(world.control.FindTemplate(60), nullptr);
    for (int tick = 0; tick < 100 && world.engine->GetHandle(0); ++tick)
        world.engine->Tick(3, 20);
    EXPECT_EQ(world.engine->GetHandle(0), nullptr);
    EXPECT_TRUE(log.Contains("aufgerufenes Modul angehalten")) << log.All();
}
