// The local path searches of the handle lists.
#include "objects/HandleManager.h"

#include "path/BStar2.h"

namespace {
constexpr int32_t kPathSearchNodes = 10000;
constexpr size_t kSharedPathSearch = 8;
} // namespace

BStar2* CHandleManager::GetPathSearch(int32_t list)
{
    const size_t index = list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? static_cast<size_t>(list) : kSharedPathSearch;
    std::unique_ptr<BStar2>& search = m_PathSearches[index];
    if (!search) {
        search = std::make_unique<BStar2>();
        search->Init(kPathSearchNodes, m_SectorGrid.get(), this);
    }
    return search.get();
}

void CHandleManager::NewPathSearchTick()
{
    for (const std::unique_ptr<BStar2>& search : m_PathSearches)
        if (search)
            search->NewTick();
}
