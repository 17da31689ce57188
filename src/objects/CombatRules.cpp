/*
 * Loads the combat files of one folder into the settings and the damage tables, and hands damage
 * queries to those tables once they exist.
 */
#include "objects/CombatRules.h"

#include "objects/DamageTables.h"
#include "objects/MessageBlock.h"

CCombatRules::CCombatRules(CHandleManager& manager) : m_Manager(manager) {}

CCombatRules::~CCombatRules() = default;

bool CCombatRules::ReadCombatTables(const std::string& folder)
{
    bool ok = m_Settings.ReadBonusIni(folder + "/" + COMBAT_BONUS_FILE);
    // Each call from here on stands left of ok, so a file that fails does not stop the ones after
    // it from being read.
    ok = CreateDamageTables(folder) && ok;
    ok = m_Settings.ReadEnduranceIni(folder + "/" + COMBAT_ENDURANCE_FILE) && ok;
    ok = m_Settings.ReadESThreshold(folder + "/" + COMBAT_ES_THRESHOLD_FILE) && ok;
    return m_Settings.ReadArmorFactors(folder + "/" + COMBAT_ARMOR_FILE) && ok;
}

bool CCombatRules::CreateDamageTables(const std::string& folder)
{
    m_DamageTables = std::make_unique<CDamageTables>(&m_Manager, folder);
    return m_DamageTables->GetBonusTable().IsLoaded();
}

int64_t CCombatRules::ComputeDamage(const CMessageBlock& hit, HID target) const
{
    return m_DamageTables ? m_DamageTables->ComputeDamage(hit, target) : hit.Param(0);
}
