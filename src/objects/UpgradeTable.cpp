/*
 * Keeps one map of upgrade percents per value id and adds up a map whenever its sum is asked for,
 * so no stored total can go stale. Value ids outside the range store nothing and sum to 0.
 */
#include "objects/UpgradeTable.h"

#include "core/TextArchive.h"

namespace {
bool IsUpgradeValue(int32_t valueId) { return valueId >= UPGRADE_VALUE_FIRST && valueId <= UPGRADE_VALUE_LAST; }
} // namespace

int32_t CUpgradeTable::SetPercent(GUID upgrade, int32_t valueId, int32_t percent)
{
    if (!IsUpgradeValue(valueId))
        return 0;
    // Value id 13 uses map 0 and 38 uses map 25; the range check above keeps the index inside the
    // array.
    m_Upgrade[valueId - UPGRADE_VALUE_FIRST][upgrade] = percent;
    return GetSum(valueId);
}

int32_t CUpgradeTable::GetSum(int32_t valueId) const
{
    if (!IsUpgradeValue(valueId))
        return 0;
    int32_t sum = 0;
    for (const auto& [guid, percent] : m_Upgrade[valueId - UPGRADE_VALUE_FIRST])
        sum += percent;
    return sum;
}

void CUpgradeTable::RemoveUpgrade(GUID upgrade)
{
    // Erasing leaves no zero entries behind, so IsEmpty turns true once the last upgrade is gone.
    for (auto& map : m_Upgrade)
        map.erase(upgrade);
}

bool CUpgradeTable::IsEmpty() const
{
    for (const auto& map : m_Upgrade)
        if (!map.empty())
            return false;
    return true;
}

bool CUpgradeTable::Serialize(CTextArchive& archive)
{
    return archive.MemberMapArray("m_Upgrade", m_Upgrade, UPGRADE_VALUE_COUNT, 0);
}

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CUpgradeTable>& table, int)
{
    if (archive.IsLoading())
        table = std::make_unique<CUpgradeTable>();
    if (table)
        table->Serialize(archive);
    return true;
}
