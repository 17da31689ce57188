#pragma once
// CCombatRules: the level's combat tables (bonus.ini, the damage tables, endurance.ini,
// eSThreshhold.ini, ArmorFactors.ini) and the damage a hit does with them.
//
// Threads: game thread only.
#include "objects/CombatSettings.h"
#include "objects/HID.h"

#include <cstdint>
#include <memory>
#include <string>

class CDamageTables;
class CHandleManager;
class CMessageBlock;

class CCombatRules {
public:
    explicit CCombatRules(CHandleManager& manager);
    ~CCombatRules();
    CCombatRules(const CCombatRules&) = delete;
    CCombatRules& operator=(const CCombatRules&) = delete;

    CCombatSettings& Settings() { return m_Settings; }
    const CCombatSettings& Settings() const { return m_Settings; }
    const CDamageTables* GetDamageTables() const { return m_DamageTables.get(); }
    // The files of folder in the order above; false when one of them could not be read (logged).
    bool ReadCombatTables(const std::string& folder = "data/gifcon");
    // Replaces the damage tables with ones read from folder.
    bool CreateDamageTables(const std::string& folder = "data/gifcon");
    // The hit's attack points before the tables are read.
    int64_t ComputeDamage(const CMessageBlock& hit, HID target) const;

private:
    CHandleManager& m_Manager;
    // Null until the tables are read.
    std::unique_ptr<CDamageTables> m_DamageTables;
    CCombatSettings m_Settings;
};
