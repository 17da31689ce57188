#pragma once
// The main control's two request queues. Any thread may post a message block to the main
// queue; the frame step carries out one at a time on the main thread, with the lock held,
// so a posting thread waits while a long request (a savegame load) runs. The input queue
// takes the window's activation messages and is drained once per main-loop pass.
//
// Each queue keeps its own copy of a block's n + 2 integers (core/MessageBlock.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/MessageBlock.h"

// What the frame step does with the main queue.
enum EStopProcessMsgStatus : int32_t {
    MSGSTATUS_RUN = 0,          // one message per frame
    MSGSTATUS_WAIT_DIALOGS = 1, // wait until no menu dialog is open
    MSGSTATUS_SKIP_FRAME = 2,   // one frame without a message
    MSGSTATUS_WAIT_TIME = 3,    // wait until the deadline tick
    MSGSTATUS_HOLD = 4,         // until a handler changes it
};

class CMessageQueues {
public:
    using Handler = std::function<void(const int32_t* block)>;

    // Any thread.
    void QueueMessage(const int32_t* block);
    // Drops the block when the last waiting input message has the same id.
    void QueueInputMessage(const int32_t* block);

    // Main thread: takes the first input message; false when there is none.
    bool TakeInputMessage(MessageBlock& out);
    void ClearInputQueue();
    void ClearMessageQueue();

    // The frame step's share of the main queue, by StopProcessMsgStatus. openDialogs is
    // asked only while waiting for dialogs; now is the millisecond tick count.
    void ProcessMainQueue(const Handler& handle, const std::function<int()>& openDialogs, uint32_t now);

    int32_t GetStopProcessMsgStatus() const { return m_StopProcessMsgStatus; }
    void SetStopProcessMsgStatus(int32_t status) { m_StopProcessMsgStatus = status; }
    // Holds the main queue until the tick count passes now + ms.
    void WaitUntil(uint32_t deadline)
    {
        m_WaitDeadline = deadline;
        m_StopProcessMsgStatus = MSGSTATUS_WAIT_TIME;
    }

    size_t GetMessageCount();
    size_t GetInputCount();
    std::recursive_mutex& Lock() { return m_Lock; }

private:
    std::recursive_mutex m_Lock;
    std::deque<MessageBlock> m_MainQueue;
    std::deque<MessageBlock> m_InputQueue;
    int32_t m_StopProcessMsgStatus = MSGSTATUS_RUN;
    uint32_t m_WaitDeadline = 0;
};
