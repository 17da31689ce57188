// The local path searches of the handle lists.
#include "objects/HandleManagerPathSearch.h"

#include "objects/HandleManager.h"

#include "core/TextArchive.h"
#include "path/BStar2.h"

#include <cstdio>

namespace {
constexpr int32_t kPathSearchNodes = 10000;
// The last index of m_Searches, right behind the player lists 0 to 7; it must stay below kCount.
constexpr size_t kSharedPathSearch = 8;
} // namespace

CHandleManagerPathSearches::CHandleManagerPathSearches(CHandleManager& manager) : m_Manager(manager) {}

CHandleManagerPathSearches::~CHandleManagerPathSearches() = default;

BStar2* CHandleManagerPathSearches::Get(int32_t list)
{
    // List 3 gets search 3, while -1 and 8 both get the shared one. The sign is tested before the
    // cast, which would turn -1 into a huge index.
    const size_t index = list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? static_cast<size_t>(list) : kSharedPathSearch;
    return At(index);
}

// Makes the search on first use and hands out the same one afterwards. The index is not checked
// here, and the pointer stays owned by m_Searches.
BStar2* CHandleManagerPathSearches::At(size_t index)
{
    std::unique_ptr<BStar2>& search = m_Searches[index];
    if (!search) {
        search = std::make_unique<BStar2>();
        search->Init(kPathSearchNodes, m_Manager.GetSectorGrid(), &m_Manager);
    }
    return search.get();
}

void CHandleManagerPathSearches::NewTick()
{
    for (const std::unique_ptr<BStar2>& search : m_Searches)
        if (search)
            search->NewTick();
}

float CHandleManagerPathSearches::TakeFrameTime()
{
    float ms = 0.0f;
    for (const std::unique_ptr<BStar2>& search : m_Searches)
        if (search)
            ms += search->TakeFrameTime();
    return ms;
}

void CHandleManagerPathSearches::Serialize(CTextArchive& a)
{
    // Searches run over several ticks: a loaded game goes on with them. Older savegames have
    // none, and their searches start again.
    if (a.IsLoading() && !a.HasMember("m_PathSearches"))
        return;
    if (!a.BeginSection("m_PathSearches", 0))
        return;
    char name[16];
    for (size_t index = 0; index < kCount; ++index) {
        std::snprintf(name, sizeof name, "Search%zu", index);
        // On loading the savegame decides which searches are read, on saving the existing ones are
        // written: if only list 3 has searched, only Search3 appears.
        if (a.IsLoading() ? !a.HasMember(name) : !m_Searches[index])
            continue;
        // On loading this makes the search and runs its Init first, so that Serialize fills one
        // already bound to the grid.
        BStar2* search = At(index);
        if (a.BeginSection(name, 0)) {
            search->Serialize(a);
            a.EndSection(name);
        }
    }
    a.EndSection("m_PathSearches");
}
