/*
 * Stores an object type's behaviour variants in the order they were added and finds the first one
 * whose id and mask fit.
 */
#include "objects/HandleType.h"

CValueArray* CHandleType::AddProperty(int32_t propertyId, uint32_t mask, std::unique_ptr<CValueArray> values)
{
    HandleTypeEntry entry;
    entry.propertyId = propertyId;
    entry.mask = mask;
    entry.values = std::move(values);
    m_Entries.push_back(std::move(entry));
    // The array lives behind its own unique_ptr, so the pointer survives later growth of
    // m_Entries.
    return m_Entries.back().values.get();
}

const HandleTypeEntry* CHandleType::FindProperty(int32_t propertyId, uint32_t mask) const
{
    for (const HandleTypeEntry& entry : m_Entries)
        if (entry.propertyId == propertyId && (entry.mask & mask) != 0)
            return &entry;
    return nullptr;
}

int32_t CHandleType::GetValue(uint32_t id) const
{
    const CValueEntry* entry = m_Values.Lookup(id);
    return entry ? entry->GetInt() : -1;
}
