// The frame-time rule: while the frame update runs, an object's queueing entries refuse, so that
// nothing queued depends on how often a machine draws.
#include "objects/ObjectTestWorld.h"

#include "core/Assert.h"
#include "objects/FrameTime.h"
#include "objects/Order.h"
#include "objects/PlayerCommandIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t kFramePlayer = 1;
constexpr int32_t kFrameRecordSlot = 20;

// One way of queueing on an object, paired with the name that the trace prints. The callable hands
// back the entry's own result, where false means that the message was refused.
struct QueueEntry {
    const char* name;
    std::function<bool(CHandle&)> queue;
};

std::vector<QueueEntry> QueueEntries()
{
    // The id is (1 << 8) | 20 = 276. Its low eight bits hold the slot number at which the refusal
    // test installs its recorder, so a message that slipped through would have a listener there.
    const CMessageBlock msg((1 << 8) | kFrameRecordSlot, {});
    return {
        {"PostMessage", [msg](CHandle& h) { return h.PostMessage(msg, false); }},
        {"QueueOrder", [msg](CHandle& h) { return h.QueueOrder(COrder(msg), false); }},
        {"IssueOrder", [msg](CHandle& h) { return h.IssueOrder(COrder(msg)); }},
        {"AddToMsgQueue",
         [](CHandle& h) { return h.AddToMsgQueue(CMessageBlock(PCMD_MSGQUEUE, {1, int32_t(PCMD_MSGQUEUE)})); }},
    };
}

TEST(FrameTimeRule, ScopesNestAndClose)
{
    EXPECT_FALSE(CFrameTimeScope::IsOpen());
    {
        const CFrameTimeScope outer;
        {
            const CFrameTimeScope inner;
            EXPECT_TRUE(CFrameTimeScope::IsOpen());
        }
        // Closing the inner scope must leave the outer one open, so the end of a nested scope may
        // not simply switch the state off.
        EXPECT_TRUE(CFrameTimeScope::IsOpen());
    }
    EXPECT_FALSE(CFrameTimeScope::IsOpen());
    EXPECT_FALSE(RefusedAtFrameTime(0, 0)) << "outside the frame update nothing is refused";
}

#if KORVANTH_ASSERTS_ACTIVE
TEST(FrameTimeRuleDeathTest, QueueingAtFrameTimeIsAProgrammersError)
{
    for (const QueueEntry& entry : QueueEntries()) {
        SCOPED_TRACE(entry.name);
        ObjectTestWorld world;
        CHandle* soldier = world.Create(GUID_SOLDIER, kFramePlayer);
        // The statement runs in a child process that is expected to die, so the scope it opens
        // stays closed in the test's own process.
        EXPECT_DEATH(
            {
                const CFrameTimeScope frameTime;
                entry.queue(*soldier);
            },
            "frame-time code queued a message");
    }
}
#else
TEST(FrameTimeRule, QueueingAtFrameTimeIsRefusedAndLogged)
{
    for (const QueueEntry& entry : QueueEntries()) {
        SCOPED_TRACE(entry.name);
        ObjectTestWorld world;
        CHandle* soldier = world.Create(GUID_SOLDIER, kFramePlayer);
        world.Record(soldier, kFrameRecordSlot);
        // Taken after creation and recording, so that only entries added by the queueing call can
        // change the count.
        const size_t heard = world.journal.size();
        LogCapture log;
        {
            // The inner block closes the scope before the queues, the log and the journal are
            // examined.
            const CFrameTimeScope frameTime;
            EXPECT_FALSE(entry.queue(*soldier));
        }
        EXPECT_TRUE(soldier->GetMessageQueue().IsEmpty());
        EXPECT_TRUE(soldier->GetMsgQueue().empty());
        // The capture is made anew for each entry, so this asks for exactly one warning per
        // refused call.
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
        EXPECT_EQ(world.journal.size(), heard) << "no behaviour heard of the refused message";
    }
}
#endif

} // namespace
