#include "ai/KIGameHandler.h"

#include <algorithm>
#include <iterator>

namespace {
using KIMessageHandler = void (*)(CGameEngine& game, std::vector<int32_t>& block);
struct KIMessageEntry {
    int32_t id;
    int32_t slots;
    KIMessageHandler handler;
};
// Message id -> expected slot count and handler; empty until the game side is built.
const KIMessageEntry* const kKIMessages = nullptr;
constexpr size_t kKIMessageCount = 0;
} // namespace

void CKIGameHandler::HandleMessage(std::vector<int32_t>& block)
{
    if (block.size() < 2 || !m_GameEngine)
        return;
    for (size_t i = 0; i < kKIMessageCount; ++i) {
        const KIMessageEntry& entry = kKIMessages[i];
        if (entry.id != block[0])
            continue;
        if (entry.slots >= 0 && block[1] != entry.slots)
            return;
        entry.handler(*m_GameEngine, block);
        return;
    }
}
