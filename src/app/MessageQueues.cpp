#include "app/MessageQueues.h"

#include <string>

#include "core/Logger.h"

bool CopyMessageBlock(const int32_t* block, MessageBlock& out)
{
    out.clear();
    if (!block)
        return false;
    int32_t n = block[1];
    if (n < 0 || n > MESSAGE_MAX_PARAMS) {
        Logger().Error("Nachricht 0x%08X mit ungueltiger Laenge %d verworfen\n", (unsigned)block[0], n);
        return false;
    }
    out.assign(block, block + n + 2);
    return true;
}

MessageBlock MakeMessage(int32_t id, std::initializer_list<int32_t> params)
{
    MessageBlock block;
    block.reserve(params.size() + 2);
    block.push_back(id);
    block.push_back((int32_t)params.size());
    block.insert(block.end(), params.begin(), params.end());
    return block;
}

void AppendTextParam(MessageBlock& block, const char* text)
{
    std::string s(text ? text : "");
    block.push_back((int32_t)s.size());
    for (unsigned char c : s)
        block.push_back(c);
    block[1] = (int32_t)block.size() - 2;
}

bool ReadTextParam(const int32_t* block, int first, std::string& out)
{
    out.clear();
    int32_t n = block[1];
    if (first < 0 || first >= n)
        return false;
    int32_t len = block[2 + first];
    if (len < 0 || len > n - first - 1)
        return false;
    for (int32_t i = 0; i < len; ++i)
        out.push_back((char)(uint8_t)block[3 + first + i]);
    return true;
}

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
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (m_MainQueue.empty())
            return;
        // Taken off first: the handler may post more or empty the queue.
        MessageBlock block = std::move(m_MainQueue.front());
        m_MainQueue.pop_front();
        handle(block.data());
        return;
    }
    case MSGSTATUS_WAIT_DIALOGS:
        if (!openDialogs || openDialogs() == 0)
            m_StopProcessMsgStatus = MSGSTATUS_RUN;
        return;
    case MSGSTATUS_SKIP_FRAME:
        m_StopProcessMsgStatus = MSGSTATUS_RUN;
        return;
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
