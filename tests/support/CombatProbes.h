#pragma once
// The combat tables' private records for tests, by reference, so a test fills or changes what
// callers only read.
#include "objects/CombatSettings.h"
#include "objects/DamageTables.h"

struct CCombatSettingsProbe {
    explicit CCombatSettingsProbe(CCombatSettings& s)
        : m_AttackBonusTable(s.m_AttackBonusTable), m_MountyBonusTable(s.m_MountyBonusTable)
    {
    }
    std::map<int32_t, int32_t>& m_AttackBonusTable;
    std::map<int32_t, int32_t>& m_MountyBonusTable;
};

struct CDamageTablesProbe {
    explicit CDamageTablesProbe(CDamageTables& t) : m_BonusTable(t.m_BonusTable) {}
    CBonusMatrix& m_BonusTable;
};
