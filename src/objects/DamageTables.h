#pragma once
// CDamageTables: turns the attack points of a hit into damage by the percentage of the bonus
// matrix between the attacker's kind and the target's kind. Owned by the handle manager, which
// replaces it as a whole when the tables are read again.
//
// A kind is an object type's GUID, plus 1 for a mounted object and, on the attacker's side,
// plus 1 for a fire attack: the abbreviation file gives those kinds their own names where the
// matrix tells them apart.
#include "objects/BonusMatrix.h"
#include "objects/HID.h"

#include <cstdint>
#include <string>

class CHandleManager;
class CMessageBlock;

inline constexpr const char* DAMAGE_ABBREVIATION_FILE = "AbbreviationToGUID.txt";
inline constexpr const char* DAMAGE_TABLE_FILE = "dmgTables.txt";

class CDamageTables {
public:
    // Reads the abbreviation file and the matrix of folder (see the file names above).
    CDamageTables(CHandleManager* manager, const std::string& folder);
    // Empty tables: every bonus is 0.
    explicit CDamageTables(CHandleManager* manager) : m_HandleManager(manager) {}
    virtual ~CDamageTables() = default;

    // The attack points of the record (an attack record of PMSG_ENERGY_ADDHITPOINTS) after the
    // bonus of the attacker's kind against the target's; 0 when the target does not exist.
    int64_t ComputeDamage(const CMessageBlock& record, HID target) const;
    const CBonusMatrix& GetBonusTable() const { return m_BonusTable; }

private:
    // Tests fill the tables through this probe (tests/support/CombatProbes.h).
    friend struct CDamageTablesProbe;
    CBonusMatrix m_BonusTable;
    // No file fills it; kept so a table can be added without touching the damage formula.
    CBonusMatrix m_ArmourTable;
    CHandleManager* m_HandleManager;
};
