#pragma once
// CCombatSettings: the small combat files of the handle manager: attack and mounted-unit
// bonuses, armour factors per armour class, endurance thresholds and the ES threshold.
// A reader that cannot open its file leaves the previous values (endurance: all 0 from the
// start); a line it cannot read is skipped with a log line.
#include "core/Fixed.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CDataLines;
class CTextArchive;

inline constexpr const char* COMBAT_BONUS_FILE = "bonus.ini";
inline constexpr const char* COMBAT_ARMOR_FILE = "ArmorFactors.ini";
inline constexpr const char* COMBAT_ENDURANCE_FILE = "endurance.ini";
inline constexpr const char* COMBAT_ES_THRESHOLD_FILE = "eSThreshhold.ini";

// Keys of m_AttackBonusTable.
enum EAttackBonus : uint32_t {
    ATTACKBONUS_SWORD_PEEK = 0x10000000,
    ATTACKBONUS_PEEK_MOUNTY = 0x20000000,
    ATTACKBONUS_MOUNTY_SWORD = 0x30000000,
    ATTACKBONUS_CANNON_BUILDING = 0x40000000,
    ATTACKBONUS_FIRE_BUILDING = 0x50000000,
    ATTACKBONUS_MELEE_ARTILLERY = 0x60000000,
    ATTACKBONUS_MELEE_MELEEARTILLERY = 0x70000000,
    ATTACKBONUS_UNIT_BUILDING = 0x80000000,
};

// Order of the endurance values.
enum EEndurance : int32_t {
    HITPOINT_RUN_THRESHOLD,
    HITPOINT_FIGHT_THRESHOLD,
    ENDURANCE_RUN_THRESHOLD,
    ENDURANCE_FIGHT_THRESHOLD,
    ENDURANCE_REGENERATION_STAND,
    ENDURANCE_REGENERATION_MOVE,
    ENDURANCE_LOSS_RUN,
    ENDURANCE_REGENERATION_HITPOINT_FACTOR,
    ENDURANCE_ATTACK_FACTOR,
    ENDURANCE_VALUE_COUNT,
};

inline constexpr int32_t ARMOR_FACTOR_DEFAULT = 100;

class CCombatSettings {
public:
    bool ReadBonusIni(const std::string& path);
    void ReadBonusLines(CDataLines& lines);
    bool ReadArmorFactors(const std::string& path);
    void ReadArmorLines(CDataLines& lines);
    bool ReadEnduranceIni(const std::string& path);
    void ReadEnduranceLines(CDataLines& lines);
    bool ReadESThreshold(const std::string& path);
    void ReadESThresholdLines(CDataLines& lines);

    // Percent of an armour class, ARMOR_FACTOR_DEFAULT when the class is not listed.
    int32_t GetArmorFactor(int32_t armourClass) const;
    int32_t GetEndurance(int32_t which) const
    {
        return which >= 0 && which < ENDURANCE_VALUE_COUNT ? m_Endurance[static_cast<size_t>(which)] : 0;
    }
    Fixed GetESThreshold() const { return m_ESThreshold; }
    // The two bonus tables as members of the manager's savegame; a load replaces them.
    bool SerializeBonusTables(CTextArchive& archive);
    const std::map<int32_t, int32_t>& GetAttackBonusTable() const { return m_AttackBonusTable; }
    const std::map<int32_t, int32_t>& GetMountyBonusTable() const { return m_MountyBonusTable; }

private:
    // Tests set up the tables through this probe (tests/support/CombatProbes.h).
    friend struct CCombatSettingsProbe;
    // Saved with the manager.
    std::map<int32_t, int32_t> m_AttackBonusTable;
    // Value id -> percent a mounted unit gets for each of these values it has.
    std::map<int32_t, int32_t> m_MountyBonusTable;
    std::map<int32_t, int32_t> m_ArmorFactors;
    std::array<int32_t, ENDURANCE_VALUE_COUNT> m_Endurance{};
    Fixed m_ESThreshold = 0;
};
