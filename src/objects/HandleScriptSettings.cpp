/*
 * Keeps script values by index and carries them through a savegame. Both table accessors check the
 * index before touching the array, and Serialize moves the table as one flat run of integers.
 */
#include "objects/HandleScriptSettings.h"

#include "core/TextArchive.h"

bool CHandleScriptSettings::SetTableEntry(int32_t index, const Entry& values)
{
    if (index < 0 || index >= kTableEntries)
        return false;
    m_Table[static_cast<size_t>(index)] = values;
    return true;
}

CHandleScriptSettings::Entry CHandleScriptSettings::GetTableEntry(int32_t index) const
{
    if (index < 0 || index >= kTableEntries)
        return Entry{};
    return m_Table[static_cast<size_t>(index)];
}

void CHandleScriptSettings::Reset()
{
    m_Setting1 = kInitialSetting1;
    m_Setting2 = kInitialSetting2;
    m_Table = {};
}

void CHandleScriptSettings::Serialize(CTextArchive& a)
{
    // Only the first setting's name is probed; without it the load resets all values, so nothing
    // from the previous state survives.
    if (a.IsLoading() && !a.HasMember("m_TriggerSetting1")) {
        Reset();
        return;
    }
    a.MemberInt("m_TriggerSetting1", m_Setting1, 0);
    a.MemberInt("m_TriggerSetting2", m_Setting2, 0);
    int32_t flat[kTableEntries * kEntryValues];
    // Entry i, value v goes to i * 5 + v, so entry 2, value 3 is number 13.
    for (int32_t i = 0; i < kTableEntries; ++i)
        for (int32_t v = 0; v < kEntryValues; ++v)
            flat[i * kEntryValues + v] = m_Table[size_t(i)][size_t(v)];
    a.MemberIntArray("m_HandleTable", flat, kTableEntries * kEntryValues, 0);
    for (int32_t i = 0; i < kTableEntries; ++i)
        for (int32_t v = 0; v < kEntryValues; ++v)
            m_Table[size_t(i)][size_t(v)] = flat[i * kEntryValues + v];
}
