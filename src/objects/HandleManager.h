#pragma once
// CHandleManager: owns every game object of the running level, finds them by HID and keeps
// the level's object types, configuration values and dropdown lists.
//
// What is here so far is what the object core needs: the handle lists with HIDs, a plain
// creation, look-up, a tick over all objects, the catalogues, and the services the objects'
// own messages call.
// TODO: translated and pattern creation, kill and move lists, the two alternating tick lists,
// running and stopped lists, deferred commands, GUID groups, selection, area queries, upgrades,
// fire settings, trigger flags of scripts and the savegame of the
// manager are not built yet.
//
// Threads: game thread only.
#include "objects/CombatSettings.h"
#include "objects/ConfigValueStore.h"
#include "objects/CreateHandleRequest.h"
#include "objects/DropDownStore.h"
#include "objects/HID.h"
#include "objects/HandleTypeCatalog.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CDamageTables;
class CGameEngine;
class CHandle;
class CMessageBlock;
class CSectorGrid;

// Index of "ARROW_FIRE_DAMAGE" among a player's fire settings.
inline constexpr int32_t FIRE_ARROW_FIRE_DAMAGE = 9;
inline constexpr int32_t FIRE_SETTING_COUNT = 12;

inline constexpr int32_t HANDLE_LIST_CAPACITY_MAX = 49999;

class CHandleManager {
public:
    explicit CHandleManager(CGameEngine* engine);
    ~CHandleManager();
    CHandleManager(const CHandleManager&) = delete;
    CHandleManager& operator=(const CHandleManager&) = delete;

    CGameEngine* GetGameEngine() const { return m_GameEngine; }

    // ---- level set-up ----
    // Sizes the eleven lists (each 1..49999, else the level is refused with a log line and
    // false), stores the cell sizes and reads "data/gifcon/property.ini" (false when missing).
    bool InitLevel(const int32_t (&capacities)[HANDLE_LIST_COUNT], int32_t xSize, int32_t zSize, int32_t tileX,
                   int32_t tileY, int32_t tileZ, const std::string& propertyIni = "data/gifcon/property.ini");
    int32_t GetTileSize(int32_t axis) const { return axis >= 0 && axis < 3 ? m_TileSize[axis] : 1; }

    // ---- types, configuration values, dropdown lists ----
    bool ReadPropertyIni(const std::string& path) { return m_HandleTypes.Read(path); }
    CHandleType* GetHandleType(GUID guid) const { return m_HandleTypes.GetHandleType(guid); }
    CHandleTypeCatalog& GetTypeCatalog() { return m_HandleTypes; }
    bool ReadDropDownIni(const std::string& path) { return m_DropDowns.Read(path); }
    int32_t TranslateDropDownValue(GUID valueGuid, std::string& text) const
    {
        return m_DropDowns.TranslateDropDownValue(valueGuid, text);
    }
    CConfigValueStore& GetConfigStore() { return m_ConfigValues; }
    const CValueArray* GetConfigData(int32_t list, GUID guid) const { return m_ConfigValues.GetConfigData(list, guid); }
    int32_t GetConfigValue(int32_t list, GUID guid, uint32_t id) const
    {
        return m_ConfigValues.GetConfigValue(list, guid, id);
    }

    // ---- objects ----
    // Null when the request is refused (logged where the reason is not plain).
    CHandle* CreateHandle(CreateHandleRequest& request, const std::string& name);
    CHandle* GetHandle(HID hid, bool skipDying) const;
    int32_t GetHandleCount(int32_t list) const;
    // Every object of lists 0..10 in slot order.
    void DoGameTick(int32_t ms);
    int32_t GetGameTickCounter() const { return m_GameTickCounter; }
    // Puts a loaded object back under its saved HID; false when the slot is taken or invalid.
    bool RestoreHandle(std::unique_ptr<CHandle> handle);

    // ---- services of the objects ----
    CSectorGrid* GetSectorGrid() const { return m_SectorGrid.get(); }
    int32_t GetPlayerColor(int32_t list) const;
    void UpdateActiveTargets() {} // TODO: the active target list comes with the target definitions
    int32_t GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const;
    void SetUpgradeSum(int32_t list, GUID guid, int32_t valueId, int32_t percent);
    std::vector<GUID> GetPlayerUpgrades(int32_t list) const;
    void SetHIDTriggerFlag(HID hid, int32_t bit);
    bool HasHIDTriggerFlag(HID hid, int32_t bit) const;
    // Queued; carried out at the end of the tick once the move list is built.
    void ChangeHandleList(HID hid, int32_t list) { m_PendingListChanges.emplace_back(hid, list); }
    const std::vector<std::pair<HID, int32_t>>& GetPendingListChanges() const { return m_PendingListChanges; }
    int32_t GetFireSetting(int32_t list, int32_t index) const;
    int64_t ComputeDamage(const CMessageBlock& hit, HID target) const;
    int32_t GetArmorFactor(int32_t armourValue) const;
    int32_t GetHitFactor(int32_t list) const;
    // ---- combat tables ----
    // Reads bonus.ini, the damage tables, endurance.ini, eSThreshhold.ini and ArmorFactors.ini of
    // folder in this order; false when one of them could not be read (logged).
    bool ReadCombatTables(const std::string& folder = "data/gifcon");
    // Replaces the damage tables with ones read from folder.
    bool CreateDamageTables(const std::string& folder = "data/gifcon");
    const CDamageTables* GetDamageTables() const { return m_DamageTables.get(); }
    CCombatSettings& GetCombatSettings() { return m_CombatSettings; }

    bool IsDebugMessages() const { return m_DebugMessages; }
    void SetDebugMessages(bool on) { m_DebugMessages = on; }

private:
    struct HandleList {
        std::vector<std::unique_ptr<CHandle>> handles;
        std::vector<uint16_t> generations;
        int32_t pointer = 0;
        int32_t count = 0;
    };
    int32_t FindFreeSlot(int32_t list);
    int32_t ChooseList(const CHandleType& type, CreateHandleRequest& request) const;

    CGameEngine* m_GameEngine;
    HandleList m_Lists[HANDLE_LIST_COUNT];
    int32_t m_LevelXSize = 0;
    int32_t m_LevelZSize = 0;
    int32_t m_TileSize[3] = {1, 1, 1};
    bool m_ListsAllocated = false;
    int32_t m_GameTickCounter = 0;
    bool m_DebugMessages = false;
    int32_t m_HitFactor[HANDLE_LIST_PLAYER_COUNT + 1];
    CHandleTypeCatalog m_HandleTypes;
    CConfigValueStore m_ConfigValues;
    CDropDownStore m_DropDowns;
    std::unique_ptr<CSectorGrid> m_SectorGrid;
    std::map<std::tuple<int32_t, GUID, int32_t>, int32_t> m_UpgradeSums;
    std::map<HID, uint32_t> m_HIDTriggerFlags;
    std::vector<std::pair<HID, int32_t>> m_PendingListChanges;
    // Null until the tables are read: a hit then does its attack points.
    std::unique_ptr<CDamageTables> m_DamageTables;
    CCombatSettings m_CombatSettings;
};
