#pragma once
// CHandleManagerLevelData: the level object data of default.dat and the .lvl player sections
// as the handle manager keeps it — the level's [RESOURCES] block and the ground's upgrade id —
// and the rank limits and settings the level's script may set.
//
// Threads: game thread only.
#include <cstdint>
#include <map>
#include <string>

#include "objects/HandleScriptSettings.h"

class CHandleManager;
class CTextArchive;

class CHandleManagerLevelData {
public:
    explicit CHandleManagerLevelData(CHandleManager& manager) : m_Manager(manager) {}

    // False when the file cannot be opened (nothing logged); bad lines are logged and skipped.
    bool ReadDefaultDat(const std::string& path = "data/projects/default.dat");
    bool ReadLevelPlayers(const std::string& path);
    void ReadDefaultDatText(const std::string& text);
    void ReadLevelPlayersText(const std::string& text);

    // Configuration id -> value of the level's [RESOURCES] block.
    const std::map<int32_t, int32_t>& Resources() const { return m_Resources; }
    std::map<int32_t, int32_t>& Resources() { return m_Resources; }

    // The ground's upgrades of every list: those of the old id (0..3) removed, those of the new
    // one applied; nothing when the id stays.
    void SetTerrainUpgradeID(int32_t id);
    int32_t GetTerrainUpgradeID() const { return m_TerrainUpgradeID; }
    // Level start: the id the level's resources give (0 without one), applied afresh.
    void ApplyLevelTerrainUpgrade();
    // "m_TerrainUpgradeID" and the script's settings.
    void Serialize(CTextArchive& archive);

    CHandleScriptSettings& ScriptSettings() { return m_ScriptSettings; }
    const CHandleScriptSettings& ScriptSettings() const { return m_ScriptSettings; }

    // Rank limits of experience: every object, and heroes.
    static constexpr int32_t MAX_NORMAL_LEVEL = 4;
    static constexpr int32_t MAX_HERO_LEVEL = 8;
    int32_t GetMaxNormalLevel() const { return m_MaxNormalLevel; }
    int32_t GetMaxHeroLevel() const { return m_MaxHeroLevel; }
    void SetLevelCaps(int32_t maxNormal, int32_t maxHero)
    {
        m_MaxNormalLevel = maxNormal;
        m_MaxHeroLevel = maxHero;
    }
    // "m_MaxHeroLevel" and "m_MaxNormalLevel"; a negative limit fails the load.
    void SerializeLevelCaps(CTextArchive& archive);

private:
    CHandleManager& m_Manager;
    std::map<int32_t, int32_t> m_Resources;
    int32_t m_TerrainUpgradeID = -1;
    int32_t m_MaxNormalLevel = MAX_NORMAL_LEVEL;
    int32_t m_MaxHeroLevel = MAX_HERO_LEVEL;
    CHandleScriptSettings m_ScriptSettings;
};
