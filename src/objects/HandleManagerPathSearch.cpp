// The local path searches of the handle lists.
#include "objects/HandleManager.h"

#include "core/TextArchive.h"
#include "path/BStar2.h"

#include <cstdio>

namespace {
constexpr int32_t kPathSearchNodes = 10000;
constexpr size_t kSharedPathSearch = 8;
} // namespace

BStar2* CHandleManager::GetPathSearch(int32_t list)
{
    const size_t index = list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? static_cast<size_t>(list) : kSharedPathSearch;
    return GetPathSearchAt(index);
}

BStar2* CHandleManager::GetPathSearchAt(size_t index)
{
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

void CHandleManager::SerializePathSearches(CTextArchive& a)
{
    // Searches run over several ticks: a loaded game goes on with them. Older savegames have
    // none, and their searches start again.
    if (a.IsLoading() && !a.HasMember("m_PathSearches"))
        return;
    if (!a.BeginSection("m_PathSearches", 0))
        return;
    char name[16];
    for (size_t index = 0; index < kPathSearchCount; ++index) {
        std::snprintf(name, sizeof name, "Search%zu", index);
        if (a.IsLoading() ? !a.HasMember(name) : !m_PathSearches[index])
            continue;
        BStar2* search = GetPathSearchAt(index);
        if (a.BeginSection(name, 0)) {
            search->Serialize(a);
            a.EndSection(name);
        }
    }
    a.EndSection("m_PathSearches");
}
