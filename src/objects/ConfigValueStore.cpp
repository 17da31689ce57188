/*
 * Keeps one GUID-to-array map per handle list and one default map, and owns the arrays in them.
 * Entering an array under a GUID already present destroys the old one, so pointers handed out
 * earlier last only until that entry is replaced or Clear runs. GetConfigData falls back to the
 * default by whole array, GetConfigValue by single value, and FindOwnData not at all.
 */
#include "objects/ConfigValueStore.h"

#include <algorithm>

bool CConfigValueStore::SetConfigData(int32_t list, GUID guid, std::unique_ptr<CValueArray> values)
{
    if (list < 0 || list >= HANDLE_LIST_COUNT)
        return false;
    m_Lists[list][guid] = std::move(values);
    return true;
}

void CConfigValueStore::SetDefaultData(GUID guid, std::unique_ptr<CValueArray> values)
{
    m_Default[guid] = std::move(values);
}

const CValueArray* CConfigValueStore::Find(const GuidMap& map, GUID guid)
{
    // Looks up with find because operator[] would insert an empty entry for an unknown GUID.
    auto it = map.find(guid);
    return it == map.end() ? nullptr : it->second.get();
}

const CValueArray* CConfigValueStore::GetConfigData(int32_t list, GUID guid) const
{
    if (list < 0)
        return Find(m_Default, guid);
    // Lists beyond the neutral one share its map, which also keeps a list number of any size
    // inside m_Lists. GetConfigValue does not do this.
    const int32_t mapIndex = std::min(list, HANDLE_LIST_NEUTRAL);
    if (const CValueArray* values = Find(m_Lists[mapIndex], guid))
        return values;
    return Find(m_Default, guid);
}

int32_t CConfigValueStore::GetConfigValue(int32_t list, GUID guid, uint32_t id) const
{
    if (list < 0 || list >= HANDLE_LIST_COUNT)
        return 0;
    // With 0 in the list's array and 40 in the default's, the result is 40.
    if (const CValueArray* values = Find(m_Lists[list], guid))
        if (const int32_t v = values->GetInt(id); v != 0)
            return v;
    if (const CValueArray* values = Find(m_Default, guid))
        return values->GetInt(id);
    return 0;
}

void CConfigValueStore::Clear()
{
    for (GuidMap& map : m_Lists)
        map.clear();
    m_Default.clear();
}

CValueArray* CConfigValueStore::FindOwnData(int32_t list, GUID guid)
{
    GuidMap* map = list == CONFIG_DEFAULT_LIST ? &m_Default
                   : (list >= 0 && list < HANDLE_LIST_COUNT) ? &m_Lists[list]
                                                             : nullptr;
    if (!map)
        return nullptr;
    auto it = map->find(guid);
    return it == map->end() ? nullptr : it->second.get();
}

CValueArray* CConfigValueStore::EnterOwnData(int32_t list, GUID guid, std::unique_ptr<CValueArray> values)
{
    GuidMap* map = list == CONFIG_DEFAULT_LIST ? &m_Default
                   : (list >= 0 && list < HANDLE_LIST_COUNT) ? &m_Lists[list]
                                                             : nullptr;
    if (!map)
        return nullptr;
    // The raw pointer is taken before the move, since values is empty afterwards.
    CValueArray* raw = values.get();
    (*map)[guid] = std::move(values);
    return raw;
}
