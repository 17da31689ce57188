/*
 * Holds requests between the threads that post them and the main loop that carries them out.
 * Posting copies the block before taking the lock, so the caller keeps its own and a block that
 * cannot be copied is dropped. ProcessMainQueue takes at most one message per call, as the stop
 * status allows.
 */
#include "app/MessageQueues.h"

#include "core/Logger.h"

void CMessageQueues::QueueMessage(const int32_t* block)
{
    MessageBlock copy;
    if (!CopyMessageBlock(block, copy))
        return;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_MainQueue.push_back(std::move(copy));
}

void CMessageQueues::QueueInputMessage(const int32_t* block)
{
    MessageBlock copy;
    if (!CopyMessageBlock(block, copy))
        return;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Compares only the id, and only with the last entry: A, A keeps the first A with its
    // parameters, while A, B, A keeps all three.
    if (!m_InputQueue.empty() && m_InputQueue.back()[0] == copy[0]) {
        Logger().Info("doppelte msg abgefangen\n");
        return;
    }
    m_InputQueue.push_back(std::move(copy));
}

bool CMessageQueues::TakeInputMessage(MessageBlock& out)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_InputQueue.empty())
        return false;
    out = std::move(m_InputQueue.front());
    m_InputQueue.pop_front();
    return true;
}

void CMessageQueues::ClearInputQueue()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_InputQueue.clear();
}

void CMessageQueues::ClearMessageQueue()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_MainQueue.clear();
}

size_t CMessageQueues::GetMessageCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_MainQueue.size();
}

size_t CMessageQueues::GetInputCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_InputQueue.size();
}

void CMessageQueues::ProcessMainQueue(const Handler& handle, const std::function<int()>& openDialogs, uint32_t now)
{
    switch (m_StopProcessMsgStatus) {
    case MSGSTATUS_RUN: {
        // Held while the handler runs; the mutex is recursive, so the handler can post or clear on
        // the same thread.
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (m_MainQueue.empty())
            return;
        // Taken off first: the handler may post more or empty the queue.
        MessageBlock block = std::move(m_MainQueue.front());
        m_MainQueue.pop_front();
        handle(block.data());
        return;
    }
    // The call that ends a wait handles no message itself; the next one does.
    case MSGSTATUS_WAIT_DIALOGS:
        if (!openDialogs || openDialogs() == 0)
            m_StopProcessMsgStatus = MSGSTATUS_RUN;
        return;
    case MSGSTATUS_SKIP_FRAME:
        m_StopProcessMsgStatus = MSGSTATUS_RUN;
        return;
    // The signed difference holds across the wrap: deadline 0xFFFFFFF0 and now 0x10 give 32, so
    // the wait ends. It must stay below 2^31 ms.
    case MSGSTATUS_WAIT_TIME:
        // Wrap-safe "now is past the deadline".
        if ((int32_t)(now - m_WaitDeadline) > 0)
            m_StopProcessMsgStatus = MSGSTATUS_RUN;
        return;
    case MSGSTATUS_HOLD:
        return;
    default:
        Logger().Error("no valid StopProcessMsgStatus %d\n", m_StopProcessMsgStatus);
        return;
    }
}
