#pragma once
// The upgrade percents that apply to one object type of one player: for each value id 13..38
// the percent each upgrade GUID adds. An upgrade applied twice keeps one entry per value.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <memory>

inline constexpr int32_t UPGRADE_VALUE_FIRST = 13;
inline constexpr int32_t UPGRADE_VALUE_LAST = 38;
inline constexpr int32_t UPGRADE_VALUE_COUNT = UPGRADE_VALUE_LAST - UPGRADE_VALUE_FIRST + 1;
// An upgrade's percent for value v is its configuration value v + 100.
inline constexpr int32_t UPGRADE_PERCENT_OFFSET = 100;

class CUpgradeTable : public CSerializable {
public:
    // Stores or replaces the percent; returns the new sum of the value (0 outside 13..38).
    int32_t SetPercent(GUID upgrade, int32_t valueId, int32_t percent);
    int32_t GetSum(int32_t valueId) const;
    void RemoveUpgrade(GUID upgrade);
    bool IsEmpty() const;
    // "m_Upgrade": the 26 maps.
    bool Serialize(CTextArchive& archive) override;

private:
    std::map<int32_t, int32_t> m_Upgrade[UPGRADE_VALUE_COUNT];
};

// Owned table: none saves as an empty element; a load always makes a new table.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CUpgradeTable>& table, int flags);
