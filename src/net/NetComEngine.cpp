#include "net/NetComEngine.h"

#include "core/MessageBlock.h"
#include "input/CommandGroup.h"
#include "net/NetCommandGroup.h"

namespace {
constexpr const char* kNetGroupName = "NET";
}  // namespace

CNetComEngine::CNetComEngine(CNetComSink* sink, CCommandGroup* group) : m_pSink(sink), m_pGroup(group)
{
    if (m_pGroup)
        m_pGroup->AddSubGroup(std::make_unique<CNetCommandGroup>(kNetGroupName, this));
}

CNetComEngine::~CNetComEngine()
{
    if (m_pGroup)
        m_pGroup->RemoveSubGroup(kNetGroupName);
}

void CNetComEngine::AppendIncoming(const int32_t* block)
{
    MessageBlock copy;
    if (!CopyMessageBlock(block, copy))
        return;
    std::lock_guard<std::mutex> guard(m_IncomingLock);
    m_Incoming.push_back(std::move(copy));
}

void CNetComEngine::ProcessIncomingMessage()
{
    std::vector<int32_t> block;
    {
        std::lock_guard<std::mutex> guard(m_IncomingLock);
        if (m_Incoming.empty())
            return;
        block = std::move(m_Incoming.front());
        m_Incoming.pop_front();
    }
    PostCommand(block.data());
}

void CNetComEngine::PostCommand(const int32_t* block)
{
    // TODO(net): in a network game route by the id's top four bits and schedule player
    // commands for their turn.
    if (m_pSink)
        m_pSink->HandleGameMessage(block);
}

void CNetComEngine::PostCommand(const std::vector<int32_t>& block)
{
    // A block shorter than its own count would be read past its end.
    MessageBlock copy;
    if (block.size() < 2 || block[1] < 0 || block.size() - 2 < size_t(block[1]) ||
        !CopyMessageBlock(block.data(), copy))
        return;
    m_Waiting.push_back(std::move(copy));
}

int32_t CNetComEngine::Tick()
{
    // The turn's commands run before its step; what they post themselves waits for the next.
    std::deque<std::vector<int32_t>> turn;
    turn.swap(m_Waiting);
    for (const std::vector<int32_t>& block : turn)
        PostCommand(block.data());
    return 1;
}
