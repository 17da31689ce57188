#include "ai/KIGameHandler.h"

#include "ai/KIMessages.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"

#include <map>

namespace {
// Message id -> its entry, built once from the family tables; an id in two tables is a
// programming error the first table wins.
const std::map<int32_t, KIMessageEntry>& KIMessageTable()
{
    static const std::map<int32_t, KIMessageEntry> table = [] {
        std::map<int32_t, KIMessageEntry> out;
        for (auto family : {KISearchMessages(), KIGameMessages(), KIObjectMessages(), KIOrderMessages(), KIServiceMessages()})
            for (const KIMessageEntry& entry : family)
                out.emplace(entry.id, entry);
        return out;
    }();
    return table;
}
} // namespace

CHandleManager& KIMessageContext::Manager() const
{
    return *m_Game.GetHandleManager();
}

CHandle* KIMessageContext::Object(int32_t hid) const
{
    return Manager().GetHandle(static_cast<HID>(hid), false);
}

bool KIMessageContext::Post(int32_t command, const std::vector<int32_t>& params) const
{
    CMessageBlock block = CMessageBlock::WithCount(command, static_cast<int32_t>(params.size()));
    for (size_t i = 0; i < params.size(); ++i)
        block.SetParam(static_cast<int32_t>(i), params[i]);
    // The AI runs inside the game step on every machine alike, so its commands run at once
    // (and are not recorded: a replay's AI gives them again).
    return Manager().Commands().ExecuteCommandFrom(block, Sender(), true, false);
}

bool KIMessageContext::Post(int32_t command, std::initializer_list<int32_t> params) const
{
    return Post(command, std::vector<int32_t>(params));
}

void CKIGameHandler::HandleMessage(std::vector<int32_t>& block)
{
    Run(block, -1);
}

void CKIGameHandler::HandleMessageFrom(int32_t modulePlayer, std::vector<int32_t>& block)
{
    Run(block, modulePlayer);
}

void CKIGameHandler::Run(std::vector<int32_t>& block, int32_t sender)
{
    if (block.size() < 2 || !m_GameEngine || !m_GameEngine->GetHandleManager())
        return;
    // A block whose count disagrees with its length is refused like a wrong count.
    if (block[1] < 0 || static_cast<size_t>(block[1]) + 2 != block.size())
        return;
    const auto& table = KIMessageTable();
    const auto it = table.find(block[0]);
    if (it == table.end()) {
        // Once per id: a module asks it again every round.
        if (m_WarnedIds.insert(block[0]).second)
            Logger().Warning("KI: Nachricht %d hat keine Behandlung, Block bleibt unver\xe4ndert\n", block[0]);
        return;
    }
    if (it->second.slots >= 0 && block[1] != it->second.slots)
        return;
    KIMessageContext context(*m_GameEngine, block, sender);
    it->second.handler(context);
}
