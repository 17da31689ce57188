/*
 * Exercises the queue of deferred commands an object holds: entries go in through AddToMsgQueue
 * and are started by RunMsgQueue or by the world's tick. An entry is a whole command wrapped in an
 * outer block whose kind decides whether it runs once or comes round again. QueueWorld supplies
 * two units of one player and executors that note the first parameter of each started command in
 * ran, so the tests read the order of execution from there. The later tests load an edited
 * savegame text, record the markers drawn for queued group orders and look up marker colours.
 */
#include "ObjectTestWorld.h"
#include "objects/GroupCommandMsg.h"
#include "objects/HandleManager.h"
#include "objects/PlayerColours.h"
#include "objects/VisualProxy.h"
#include "support/LogCapture.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {
constexpr int32_t kPlayer = 0;
// Two ordinary player commands for the queue; the executor notes which ran for whom.
constexpr int32_t kCmdMove = 0x50000010;
constexpr int32_t kCmdAttack = 0x50000011;

// Copies the inner block's words, its id and count included, into the parameters of an outer
// block. CMessageBlock(kCmdMove, {7}) becomes an entry with the parameters kCmdMove, 1, 7, so
// Param(0) of an entry is the inner command's id and the inner parameters begin at Param(2).
CMessageBlock Entry(int32_t kind, const CMessageBlock& inner)
{
    CMessageBlock entry = CMessageBlock::WithCount(kind, static_cast<int32_t>(inner.Size()));
    for (size_t i = 0; i < inner.Size(); ++i)
        entry.SetParam(static_cast<int32_t>(i), inner.Words()[i]);
    return entry;
}

CMessageBlock GroupInner(const std::vector<HID>& units, int32_t tag)
{
    // The group object is local, so its block is returned by value. The tag goes into the first
    // order word, which the executors of QueueWorld read back as Param(0).
    CGroupCommandMsg group;
    group.Create(static_cast<int32_t>(units.size()), tag, 0, 0, 0, 0, 0, 0);
    for (HID hid : units)
        group.AddUnit(hid);
    return *group.GetBlock();
}

// The executors capture this, so a QueueWorld has to stay where it was built. The units belong to
// the world and are not deleted here.
struct QueueWorld {
    QueueWorld()
    {
        // One function serves plain and group commands alike. Queued commands must arrive with
        // direct set to false.
        for (int32_t id : {kCmdMove, kCmdAttack, PCMD_GROUP_ORDER})
            world.hm().Commands().SetCommandExecutor(id, [this](CHandleManager&, const CMessageBlock& cmd, bool direct) {
                EXPECT_FALSE(direct);
                ran.push_back(cmd.Param(0)); // the tag: first parameter, first order word of a group
            });
        a = world.Create(GUID_SOLDIER, kPlayer);
        b = world.Create(GUID_SOLDIER, kPlayer);
    }
    ObjectTestWorld world;
    std::vector<int32_t> ran;
    CHandle* a = nullptr;
    CHandle* b = nullptr;
};
} // namespace

TEST(DeferredCommands, QueueIsBoundedAt25WithALogLine)
{
    QueueWorld w;
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {i}))));
    // Capturing starts after the queue is full, so the message found below comes from the 26th
    // entry.
    LogCapture log;
    EXPECT_FALSE(w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {99}))));
    EXPECT_EQ(w.a->GetMsgQueue().size(), 25u);
    EXPECT_TRUE(log.Contains("soll ich wirklich mehr als 25 Nachrichten speichern?\n"));
}

TEST(DeferredCommands, PlainAndGroupEntriesReplaceEachOther)
{
    QueueWorld w;
    const std::vector<HID> units = {w.a->GetHID(), w.b->GetHID()};
    // Each member keeps its own copy of the shared order, which is why a change of group on one
    // unit has to reach the other's queue as well.
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, GroupInner(units, 1)));
    w.b->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, GroupInner(units, 1)));
    // Same units in the same order: kept.
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, GroupInner(units, 2)));
    // The tags 1 and 2 differ, but the unit lists are equal, so the second order joins the first
    // instead of replacing it.
    EXPECT_EQ(w.a->GetMsgQueue().size(), 2u);
    // Other units: the old group commands go, and are released in the other members.
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, GroupInner({units[1], units[0]}, 3)));
    // The same two units in swapped order count as another group. Both older entries of a go and
    // the one with tag 3 remains.
    EXPECT_EQ(w.a->GetMsgQueue().size(), 1u);
    // a's slot in b's copy is empty now.
    const CMessageBlock& bEntry = w.b->GetMsgQueue().front();
    // Eight words precede the units in the inner block and two more come from the wrapping, so the
    // two units sit at 10 and 11. The multiset leaves open which of the two slots was emptied.
    std::multiset<HID> left = {bEntry.Param(10), bEntry.Param(11)};
    EXPECT_EQ(left, (std::multiset<HID>{HID_NONE, units[1]}));
    // A plain command drops every group command.
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {7})));
    ASSERT_EQ(w.a->GetMsgQueue().size(), 1u);
    EXPECT_EQ(w.a->GetMsgQueue().front().Param(0), kCmdMove);
}

TEST(DeferredCommands, OnceEntriesRunOnceAndCyclesRepeat)
{
    QueueWorld w;
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {5})));
    EXPECT_TRUE(w.a->RunMsgQueue());
    EXPECT_TRUE(w.a->GetMsgQueue().empty());
    // Running an empty queue returns false and leaves the object marked as waiting. The group test
    // below depends on that mark to let a second member start the shared order.
    EXPECT_FALSE(w.a->RunMsgQueue());
    EXPECT_TRUE(HandleProbe(*w.a).m_IsWaiting);
    EXPECT_EQ(w.ran, std::vector<int32_t>{5});

    w.ran.clear();
    // The group kind also repeats plain commands: a started entry stays in the queue and its turn
    // comes again after the others. Five runs over two entries give 0, 1, 0, 1, 0.
    w.b->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, CMessageBlock(kCmdMove, {0})));
    w.b->AddToMsgQueue(Entry(PCMD_MSGQUEUE_GROUP, CMessageBlock(kCmdAttack, {1})));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(w.b->RunMsgQueue());
    EXPECT_EQ(w.ran, (std::vector<int32_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(w.b->GetMsgQueue().size(), 2u);
}

TEST(DeferredCommands, GroupMembersStepTogetherAndOnlyOneExecutes)
{
    QueueWorld w;
    const std::vector<HID> units = {w.a->GetHID(), w.b->GetHID()};
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, GroupInner(units, 4)));
    w.b->AddToMsgQueue(Entry(PCMD_MSGQUEUE, GroupInner(units, 4)));
    // b is not waiting yet: a keeps waiting.
    EXPECT_FALSE(w.a->RunMsgQueue());
    EXPECT_TRUE(w.ran.empty());
    // b starts it (a is waiting); a's copy is gone with it.
    EXPECT_TRUE(w.b->RunMsgQueue());
    // Both members held the order, yet the tag 4 is noted once: the member that completes the
    // group executes it for both.
    EXPECT_EQ(w.ran, std::vector<int32_t>{4});
    EXPECT_TRUE(w.a->GetMsgQueue().empty());
    EXPECT_TRUE(w.b->GetMsgQueue().empty());
}

TEST(DeferredCommands, BrokenEntriesAreDroppedWithALogLine)
{
    QueueWorld w;
    LogCapture log;
    // The kind 0x1234 is neither of the two queue kinds, so the entry cannot be unpacked.
    w.a->AddToMsgQueue(CMessageBlock(0x1234, {kCmdMove, 0}));
    EXPECT_FALSE(w.a->RunMsgQueue());
    // An inner count that claims more words than the entry holds.
    w.a->AddToMsgQueue(CMessageBlock(PCMD_MSGQUEUE, {kCmdMove, 40, 1}));
    EXPECT_FALSE(w.a->RunMsgQueue());
    EXPECT_TRUE(w.a->GetMsgQueue().empty());
    // One error for each of the two broken entries. They are removed, so a bad entry cannot block
    // those behind it.
    EXPECT_EQ(log.Count(LOG_ERROR), 2u);
    EXPECT_TRUE(log.Contains("wrong msg in msgqueue gespeichert...\n"));
    EXPECT_TRUE(w.ran.empty());
}

TEST(DeferredCommands, TheTickStartsTheNextCommandWhenTheObjectIsIdle)
{
    QueueWorld w;
    w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {8})));
    // A moving object is not idle, so the first tick leaves the entry alone. Clearing the bit lets
    // the next tick start it.
    w.a->SetStatus(STATUS_MOVE, true);
    w.world.TickCycle();
    EXPECT_TRUE(w.ran.empty());
    w.a->SetStatus(STATUS_MOVE, false);
    w.world.TickCycle();
    EXPECT_EQ(w.ran, std::vector<int32_t>{8});
}

TEST(DeferredCommands, UnknownCommandsAreIgnoredQuietly)
{
    ObjectTestWorld world;
    LogCapture log;
    // This world has no executors of QueueWorld. An id nobody handles returns false without a
    // warning.
    for (int32_t id : {0x50000094, 0x50000000, 0x50000005, 0x40000001}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(world.hm().Commands().ExecuteCommand(CMessageBlock(id, {}), true, false));
    }
    EXPECT_EQ(log.Count(LOG_WARNING), 0u);
}

TEST(DeferredCommands, ASavegameCannotOverfillTheQueue)
{
    QueueWorld w;
    for (int i = 0; i < 25; ++i)
        w.a->AddToMsgQueue(Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {i})));
    std::string text = SaveObject(*w.a);
    // One entry more than the queue may hold, written after the 25th.
    const std::string size = "<m_MsgQueue><listsize>25</>";
    const size_t at = text.find(size);
    ASSERT_NE(at, std::string::npos);
    // Entries are numbered from 0, so the 25th is i0024.
    const size_t last = text.find("<i0024>", at);
    ASSERT_NE(last, std::string::npos);
    const size_t lastEnd = text.find("</></>", last);
    ASSERT_NE(lastEnd, std::string::npos);
    // The six characters of the closing marks are stepped over, so the new entry follows the last
    // one. The insertion lies behind the list size, so the position at still holds for the
    // replacement below.
    text.insert(lastEnd + 6, "<i0025><MsgID>1342177403</><MsgSize>3</><MsgParm00>1342177296</><MsgParm01>1</>"
                             "<MsgParm02>99</></>");
    text.replace(at, size.size(), "<m_MsgQueue><listsize>26</>");
    LogCapture log;
    CHandle loaded(&w.world.hm(), w.a->GetHID());
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetMsgQueue().size(), 25u);
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
}

namespace {
// Notes the markers the objects ask to be drawn; draws nothing else.
class MarkerRecorder : public IHandleDrawing {
public:
    struct Marker {
        Fixed x, z;
        int32_t colour;
        bool operator==(const Marker&) const = default;
    };
    // Keeps a reference, so the vector must outlive the recorder, which is itself handed over to
    // the visuals.
    explicit MarkerRecorder(std::vector<Marker>& out) : m_Out(out) {}
    void RefreshRenderLists() override {}
    void RefreshRenderedHandles() override {}
    void RenderHandles(uint32_t) override {}
    void DrawHandleMarkers(uint32_t) override {}
    void DrawMarkerModel(const CPoint3D& point, int32_t colorIndex) override
    {
        m_Out.push_back({point.m_x, point.m_z, colorIndex});
    }
    CHandle* PickHandleAt(int32_t, int32_t, bool) override { return nullptr; }
    bool FindMouseTarget(MouseTarget&, int32_t, int32_t, int32_t) override { return false; }
    bool IsHandleInScreenRect(CHandle&, int32_t, int32_t, int32_t, int32_t) const override { return false; }

private:
    std::vector<Marker>& m_Out;
};

// Unlike in GroupInner, the first two order words are the target's x and z, which the markers are
// expected to show.
CMessageBlock GroupMoveTo(const std::vector<HID>& units, Fixed x, Fixed z)
{
    CGroupCommandMsg group;
    group.Create(static_cast<int32_t>(units.size()), x, z, -1, 0, 0, -1, 0);
    for (HID hid : units)
        group.AddUnit(hid);
    return *group.GetBlock();
}
} // namespace

TEST(DeferredCommands, QueuedGroupOrdersMarkTheirTargetsInTheObjectsColour)
{
    using Marker = MarkerRecorder::Marker;
    struct Row {
        const char* name;
        std::vector<CMessageBlock> queued;
        std::vector<Marker> marked;  // of an object wearing colour 3
    };
    QueueWorld w;
    const std::vector<HID> units = {w.a->GetHID(), w.b->GetHID()};
    // The added 2048 and 1024 are fractions of a unit, so a marker rounded to whole units would
    // not match.
    const Fixed x1 = IntToFixed(12) + 2048, z1 = IntToFixed(30), x2 = IntToFixed(40), z2 = IntToFixed(7) + 1024;
    const Row rows[] = {
        {"nothing queued", {}, {}},
        {"one queued walk", {Entry(PCMD_MSGQUEUE, GroupMoveTo(units, x1, z1))}, {{x1, z1, 3}}},
        {"a patrol's two points in queue order",
         {Entry(PCMD_MSGQUEUE_GROUP, GroupMoveTo(units, x1, z1)), Entry(PCMD_MSGQUEUE_GROUP, GroupMoveTo(units, x2, z2))},
         {{x1, z1, 3}, {x2, z2, 3}}},
        {"an order for one unit has no group target", {Entry(PCMD_MSGQUEUE, CMessageBlock(kCmdMove, {x1, z1}))}, {}},
    };
    std::vector<Marker> drawn;
    w.world.hm().Visuals().SetHandleDrawing(std::make_unique<MarkerRecorder>(drawn));
    w.a->SetColorID(3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Entries left from the previous row would be drawn too, or be replaced by the new ones.
        w.a->ClearMsgQueue();
        for (const CMessageBlock& entry : row.queued)
            ASSERT_TRUE(w.a->AddToMsgQueue(entry));
        drawn.clear();
        w.a->DrawGroupCommandMarkers();
        EXPECT_EQ(drawn, row.marked);
    }
    // The vector drawn is declared after w and so is destroyed first. Taking the recorder out here
    // keeps the world from holding one with a dangling reference.
    w.world.hm().Visuals().SetHandleDrawing(nullptr);
}

TEST(DeferredCommands, MarkerColoursArePlayerTintsAndWhiteBeyondThem)
{
    struct Row {
        int32_t index;
        MarkerColour colour;
    };
    // Indices 8 and 10 lie just past the player tints, -1 and 99 far outside; they give white
    // instead of reading beyond the table.
    const Row rows[] = {{0, {1.0f, 0.805f, 0.081f}}, {1, {0.0f, 0.451f, 0.902f}}, {3, {0.769f, 0.094f, 0.0f}},
                        {7, {0.0f, 0.659f, 0.659f}}, {8, {1.0f, 1.0f, 1.0f}},     {10, {1.0f, 1.0f, 1.0f}},
                        {-1, {1.0f, 1.0f, 1.0f}},    {99, {1.0f, 1.0f, 1.0f}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const MarkerColour c = MarkerColourOfIndex(row.index);
        EXPECT_FLOAT_EQ(c.r, row.colour.r);
        EXPECT_FLOAT_EQ(c.g, row.colour.g);
        EXPECT_FLOAT_EQ(c.b, row.colour.b);
    }
}
