/*
 * Exercises CMessageQueues from both ends: tests post message blocks and then call
 * ProcessMainQueue as a frame step would, looking at what reaches the handler. A block is a run of
 * int32_t holding an id, a parameter count and then the parameters. The dialog callback and the
 * tick are passed in by the test, so the waiting states run without a user interface or a real
 * clock. The input queue is read directly through TakeInputMessage, and the last test posts from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/MessageQueues.h"

namespace {

// Runs the frame step's share of the main queue, recording what was handled.
struct Recorder {
    std::vector<MessageBlock> handled;
    CMessageQueues::Handler Handler()
    {
        // The end pointer is the two header words plus the parameter count, so {5, 2, 1, 2} copies
        // four ints. The lambda captures this, so the Recorder has to outlive the handler.
        return [this](const int32_t* block) { handled.emplace_back(block, block + block[1] + 2); };
    }
};

int NoDialogs()
{
    return 0;
}

}  // namespace

TEST(MessageQueues, MainQueueHandsOutOneCopyPerFrameInOrder)
{
    CMessageQueues queues;
    Recorder rec;
    MessageBlock a = MakeMessage(5, {1, 2});
    queues.QueueMessage(a.data());
    a[2] = 99;  // the queue holds its own copy
    queues.QueueMessage(MakeMessage(6).data());
    queues.ProcessMainQueue(rec.Handler(), NoDialogs, 0);
    ASSERT_EQ(rec.handled.size(), 1u);
    EXPECT_EQ(rec.handled[0], MakeMessage(5, {1, 2}));
    queues.ProcessMainQueue(rec.Handler(), NoDialogs, 0);
    // This third frame finds the queue empty and must not call the handler, so the count below
    // stays at 2.
    queues.ProcessMainQueue(rec.Handler(), NoDialogs, 0);
    ASSERT_EQ(rec.handled.size(), 2u);
    EXPECT_EQ(rec.handled[1], MakeMessage(6));
}

TEST(MessageQueues, HandlerQueuesAreHandledInLaterFramesAfterWaitingOnes)
{
    CMessageQueues queues;
    std::vector<int32_t> order;
    // The handler posts into the queue that is calling it, so a non-recursive lock held across the
    // call would deadlock here.
    CMessageQueues::Handler handler = [&](const int32_t* block) {
        order.push_back(block[0]);
        if (block[0] == 1) {
            queues.QueueMessage(MakeMessage(10).data());
            queues.QueueMessage(MakeMessage(11).data());
        }
    };
    queues.QueueMessage(MakeMessage(1).data());
    queues.QueueMessage(MakeMessage(2).data());
    // Frame 1 handles 1 and puts 10 and 11 behind the waiting 2; frames 2 to 4 handle those three
    // and the fifth has nothing left.
    for (int frame = 0; frame < 5; ++frame)
        queues.ProcessMainQueue(handler, NoDialogs, 0);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 10, 11}));
}

TEST(MessageQueues, InputQueueDropsARepeatOfTheLastId)
{
    CMessageQueues queues;
    queues.QueueInputMessage(MakeMessage(51, {1}).data());
    // Only the id decides: the parameter differs, yet this block is dropped and the first one,
    // with parameter 1, is kept.
    queues.QueueInputMessage(MakeMessage(51, {0}).data());
    EXPECT_EQ(queues.GetInputCount(), 1u);
    queues.QueueInputMessage(MakeMessage(5).data());
    // Accepted, because the last id is now 5; a repeat counts only against the newest entry.
    queues.QueueInputMessage(MakeMessage(51, {0}).data());
    EXPECT_EQ(queues.GetInputCount(), 3u);
    MessageBlock out;
    ASSERT_TRUE(queues.TakeInputMessage(out));
    EXPECT_EQ(out, MakeMessage(51, {1}));
    queues.ClearInputQueue();
    EXPECT_FALSE(queues.TakeInputMessage(out));
}

TEST(MessageQueues, StatusHoldsTheMainQueue)
{
    CMessageQueues queues;
    Recorder rec;
    int openDialogs = 1;
    auto dialogs = [&]() { return openDialogs; };
    queues.QueueMessage(MakeMessage(7).data());

    // Waiting for dialogs: nothing while one is open; the frame that sees none only clears.
    queues.SetStopProcessMsgStatus(MSGSTATUS_WAIT_DIALOGS);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), MSGSTATUS_WAIT_DIALOGS);
    openDialogs = 0;
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), MSGSTATUS_RUN);
    EXPECT_TRUE(rec.handled.empty());

    // Skip one frame.
    queues.SetStopProcessMsgStatus(MSGSTATUS_SKIP_FRAME);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    EXPECT_TRUE(rec.handled.empty());

    // Wait until a tick, also across the 32-bit wrap of the tick count.
    queues.WaitUntil(0xFFFFFF00u + 3000u);  // wraps to 0xBB8 - 0x100
    // The target wraps to 0xAB8, so a plain "now > target" would already end the wait at this
    // tick.
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0xFFFFFF00u);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), MSGSTATUS_WAIT_TIME);
    // Reaching the target exactly still waits; the tick after it ends the wait, and that frame
    // handles nothing either.
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0xFFFFFF00u + 3000u);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), MSGSTATUS_WAIT_TIME);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0xFFFFFF00u + 3001u);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), MSGSTATUS_RUN);
    EXPECT_TRUE(rec.handled.empty());

    // Hold, and a status nobody knows: both keep the message.
    queues.SetStopProcessMsgStatus(MSGSTATUS_HOLD);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    queues.SetStopProcessMsgStatus(17);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    EXPECT_EQ(queues.GetStopProcessMsgStatus(), 17);
    EXPECT_TRUE(rec.handled.empty());

    // Message 7 from the start of the test has survived each state and is handled once.
    queues.SetStopProcessMsgStatus(MSGSTATUS_RUN);
    queues.ProcessMainQueue(rec.Handler(), dialogs, 0);
    ASSERT_EQ(rec.handled.size(), 1u);
}

TEST(MessageQueues, BlocksWithImpossibleCountsAreRefused)
{
    CMessageQueues queues;
    // Neither array has storage for parameters, so the count has to be checked before anything
    // behind it is read.
    int32_t negative[] = {5, -1};
    int32_t huge[] = {5, MESSAGE_MAX_PARAMS + 1};
    queues.QueueMessage(negative);
    queues.QueueMessage(huge);
    queues.QueueInputMessage(negative);
    queues.QueueMessage(nullptr);
    EXPECT_EQ(queues.GetMessageCount(), 0u);
    EXPECT_EQ(queues.GetInputCount(), 0u);
}

TEST(MessageQueues, TextParametersAreLengthPrefixed)
{
    MessageBlock block = MakeMessage(5);
    // The count grows from 0 to 6: one word for the length and one for each of the five
    // characters.
    AppendTextParam(block, "start");
    EXPECT_EQ(block, (MessageBlock{5, 6, 5, 's', 't', 'a', 'r', 't'}));
    std::string text;
    EXPECT_TRUE(ReadTextParam(block.data(), 0, text));
    EXPECT_EQ(text, "start");

    // A length that runs past the block is refused.
    MessageBlock bad{5, 3, 10, 'a', 'b'};
    // The count of 3 covers the length word and two characters, while the length claims 10.
    EXPECT_FALSE(ReadTextParam(bad.data(), 0, text));
    MessageBlock empty{5, 0};
    EXPECT_FALSE(ReadTextParam(empty.data(), 0, text));
}

// Posting threads and the main thread's frame step share the queue: every message arrives
// exactly once and each thread's messages keep their order.
TEST(MessageQueues, PostsFromOtherThreadsAreHandledOnceInOrder)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    CMessageQueues queues;
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while the threads run; the go flag
        // holds them back so that their posts overlap.
        posters.emplace_back([&, t]() {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < PER_THREAD; ++i)
                queues.QueueMessage(MakeMessage(100 + t, {i}).data());
        });
    }
    // These plain variables rely on ProcessMainQueue calling the handler on this thread.
    std::vector<int> next(THREADS, 0);
    int handled = 0;
    bool inOrder = true;
    CMessageQueues::Handler handler = [&](const int32_t* block) {
        int t = block[0] - 100;
        // Block {102, 1, 7} gives t = 2 and fits only if next[2] is 7; a mismatch leaves next[t]
        // unchanged, so a gap or a swap cannot go unnoticed.
        if (t < 0 || t >= THREADS || block[1] != 1 || block[2] != next[t])
            inOrder = false;
        else
            ++next[t];
        ++handled;
    };
    go = true;
    // Frames that find the queue empty add nothing, so this polls until all 8000 messages have
    // been handled.
    while (handled < THREADS * PER_THREAD)
        queues.ProcessMainQueue(handler, NoDialogs, 0);
    // A std::thread destroyed while still joinable terminates the program, so the joins come
    // before the expectations.
    for (std::thread& th : posters)
        th.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(handled, THREADS * PER_THREAD);
    EXPECT_EQ(queues.GetMessageCount(), 0u);
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(next[t], PER_THREAD);
}
