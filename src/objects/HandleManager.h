#pragma once
// CHandleManager: owns every game object of the running level, finds them by HID and keeps
// the level's object types, configuration values and dropdown lists.
//
// Objects are never deleted directly: KillHandle queues them and ProcessKillList deletes them
// once every object of the tick has run; a change of owner is queued the same way and gives
// the object a new HID. Every list is walked in list order 0..10, then slot order.
// TODO: pattern creation, upgrades, fire settings, the tick and frame
// update of the manager and its savegame are not built yet.
//
// Threads: game thread only.
#include "core/Point2D.h"
#include "objects/CombatSettings.h"
#include "objects/ConfigValueStore.h"
#include "objects/CreateHandleRequest.h"
#include "objects/DropDownStore.h"
#include "objects/HID.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/GuidGroups.h"
#include "objects/Selection.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CDamageTables;
class CGameEngine;
class CHandle;
class CMessageBlock;
class CCollisionPairs;
class CSectorGrid;
class CBitGrid;
class CByteGrid;
class CFogMap;
class CHeightMap;
class CDiscoveredHandle;
class CDiscoveredHandleList;
class ITerrainHeights;
class PathPlanner;
struct CellRect;
struct MatchRule;
struct Vector3;

// Upgrades a player receives when an object of a translated GUID is created.
std::vector<GUID> GetCreationUpgrades(GUID guid);

// Index of "ARROW_FIRE_DAMAGE" among a player's fire settings.
// Formation GUIDs: 902 + the formation index 0..4; banners use 903..905.
inline constexpr int32_t BANNER_FORMATION_BASE = 902;
inline constexpr int32_t BANNER_FORMATION_FIRST = 903;
inline constexpr int32_t BANNER_FORMATION_LAST = 905;

inline constexpr int32_t FIRE_ARROW_FIRE_DAMAGE = 9;
inline constexpr int32_t FIRE_SETTING_COUNT = 12;

inline constexpr int32_t HANDLE_LIST_CAPACITY_MAX = 49999;
inline constexpr int32_t GAME_TICK_LIST_COUNT = 2;
inline constexpr int32_t ELITE_UNIT_COUNT = 12;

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
    int32_t GetLevelXSize() const { return m_LevelXSize; }
    int32_t GetLevelZSize() const { return m_LevelZSize; }
    // The map's extent in world units.
    float GetWorldSizeX() const { return static_cast<float>(static_cast<int64_t>(m_LevelXSize) * m_TileSize[0]); }
    float GetWorldSizeZ() const { return static_cast<float>(static_cast<int64_t>(m_LevelZSize) * m_TileSize[2]); }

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

    // ---- objects: creation, look-up, enumeration (HandleManager.cpp, HandleManagerLists.cpp) ----
    // Null when the request is refused (logged where the reason is not plain).
    CHandle* CreateHandle(CreateHandleRequest& request, const std::string& name);
    CHandle* GetHandle(HID hid, bool skipDying) const;
    int32_t GetHandleCount(int32_t list) const;
    int32_t GetMaxHandleCount(int32_t list) const;
    // Slot order; one enumerator for the whole manager, so a nested enumeration disturbs it.
    CHandle* GetFirstHandleOfList(int32_t list);
    CHandle* GetNextHandleOfList(int32_t list);
    CHandle* GetFirstHandleInList(int32_t list) const;
    HID GetFirstHIDOfList(int32_t list) const;
    HID GetNextHIDOfList(HID hid) const;
    // The object in a slot, null when free or outside the list.
    CHandle* GetHandleInSlot(int32_t list, int32_t slot) const;
    const std::vector<CHandle*>& GetNewHandleList() const { return m_NewHandleList; }
    void ClearNewHandleList() { m_NewHandleList.clear(); }

    // ---- removal, kill and move lists, running lists (HandleManagerRemoval.cpp) ----
    void KillHandle(HID hid);
    void ProcessKillList();
    void DeleteHandle(HID hid);
    // Level teardown without notification; every list that points at objects is emptied too.
    void DeleteAllHandles();
    void DeleteAllHandlesNow();
    // Queued; carried out by ProcessMoveList after the kill list.
    void ChangeHandleList(HID hid, int32_t list);
    bool ProcessMoveList();
    // False when the object does not exist, is in that list already, or the target list is full
    // (then it stays where it was).
    bool MoveHandleToList(HID hid, int32_t list, HID& newHid);
    void MoveAllHandlesToList(int32_t from, int32_t to);
    std::vector<std::pair<HID, int32_t>> GetPendingListChanges() const;
    const std::deque<HID>& GetKillList() const { return m_KillList; }
    void StopHandleList(int32_t list);
    void StartHandleList(int32_t list);
    bool IsHandleListRunning(int32_t list) const;
    void AddTempRunningHandle(HID hid, bool keepOnMap);
    void RemoveTempRunningHandle(HID hid);
    const std::vector<HID>& GetTempRunningHandles(int32_t list) const;
    void AddToGameTickList(CHandle* handle);
    void RemoveFromGameTickList(CHandle* handle);
    const std::vector<CHandle*>& GetGameTickList(int32_t index) const { return m_GameTickList[index & 1]; }
    void UpdateEliteUnitUsed(HID hid, bool used);
    bool IsEliteUnitUsed(int32_t index) const;
    void AddToGameTickOnDemandList(HID hid);
    void RemoveFromGameTickOnDemandList(HID hid);

    // ---- player commands, run by deferred queues ----
    // Player command id -> executor; the command executor registers its handlers here.
    using CommandExecutor = std::function<void(CHandleManager&, const CMessageBlock&, bool direct)>;
    void SetCommandExecutor(int32_t commandId, CommandExecutor executor);
    // False when no executor takes the command id (logged).
    bool ExecuteCommand(const CMessageBlock& command, bool direct, bool record);

    // ---- GUID groups, heroes, per-player counters, elite units (GuidGroups.cpp) ----
    CGuidGroups& GetGuidGroups() { return m_GuidGroups; }
    const CGuidGroups& GetGuidGroups() const { return m_GuidGroups; }
    bool ReadGuidGroups(const std::string& path) { return m_GuidGroups.ReadGuidGroups(path); }
    bool ReadHeroes(const std::string& path) { return m_GuidGroups.ReadHeroes(path); }
    bool ReadTranslateIni(const std::string& path) { return m_GuidGroups.ReadTranslateIni(path); }
    int32_t GetHeroIndex(GUID guid) const { return m_GuidGroups.GetHeroIndex(guid); }
    void AddGuidCount(int32_t list, GUID guid, int32_t delta) { m_GuidGroups.AddGuidCount(list, guid, delta); }
    int32_t GetGuidCount(int32_t list, GUID guid) const { return m_GuidGroups.GetGuidCount(list, guid); }
    void AddMakingGuidCount(int32_t list, GUID guid, int32_t delta) { m_GuidGroups.AddMakingGuidCount(list, guid, delta); }
    int32_t GetMakingGuidCount(int32_t list, GUID guid) const { return m_GuidGroups.GetMakingGuidCount(list, guid); }
    void AddBodyCount(int32_t list, GUID guid, int32_t delta) { m_GuidGroups.AddBodyCount(list, guid, delta); }
    int32_t GetBodyCount(int32_t list, GUID guid) const { return m_GuidGroups.GetBodyCount(list, guid); }
    GUID GetUpgradedBuildingGuid(int32_t list, GUID guid) const;
    static GUID GetBaseBuildingGuid(GUID guid);
    // 1 or 0 for the two castle pattern variants, -1 for every other GUID.
    static int32_t GetPatternVariant(GUID guid);
    static bool IsAreaBlockingPatternGuid(GUID guid);
    static bool IsGuidGroup1810(GUID guid);
    static bool IsHeadquartersGuid(GUID guid);
    static bool IsGuidGroup4900(GUID guid);
    static GUID GetNationHeadquartersGuid(int32_t nation);
    const std::vector<HID>& GetEliteSlots(int32_t list) const;
    // Head-hunter slots 0..2; null for an empty slot or one outside the range.
    CHandle* GetHeadHunter(int32_t slot) const;
    void SetHeadHunter(int32_t slot, const CHandle* handle);
    void ClearHeadHunter(int32_t slot);
    // Flags held per player (index 8: nobody); percentages and fight modes per list.
    void ChangeFlagsCounter(int32_t list, bool increase);
    int32_t GetFlagsCounter(int32_t list) const;
    void SetHitFactor(int32_t list, int32_t percent);
    void SetAttackFactor(int32_t list, int32_t percent);
    void SetResourceFactor(int32_t list, int32_t percent);
    int32_t GetResourceFactor(int32_t list) const;
    void SetPlayerFightMode(int32_t list, int32_t mode);
    int32_t GetPlayerFightMode(int32_t list) const;

    // ---- selection and selection groups (Selection.cpp) ----
    CSelection& GetSelection() { return m_Selection; }
    void SelectHandle(CHandle* handle, bool toggle) { m_Selection.SelectHandle(handle, toggle); }
    void SelectHandleByHID(HID hid) { m_Selection.SelectHandle(GetHandle(hid, false), false); }
    bool RemoveFromSelection(CHandle* handle) { return m_Selection.RemoveFromSelection(handle); }
    void ClearSelection() { m_Selection.ClearSelection(); }
    int32_t GetSelectionCount() const { return m_Selection.GetSelectionCount(); }
    // Every object of lists 0..10 in slot order.
    void DoGameTick(int32_t ms);
    int32_t GetGameTickCounter() const { return m_GameTickCounter; }
    // Puts a loaded object back under its saved HID; false when the slot is taken or invalid.
    bool RestoreHandle(std::unique_ptr<CHandle> handle);

    // ---- services of the objects ----
    CSectorGrid* GetSectorGrid() const { return m_SectorGrid.get(); }
    CCollisionPairs* GetCollisionPairs() const { return m_CollisionPairs.get(); }

    // ---- banners (HandleManagerBanners.cpp) ----
    // Null for HID 0 and for a HID that leads no banner.
    std::vector<HID>* FindBanner(HID leader);
    bool IsBannerLeader(HID hid);
    // Also forgets a leader that no longer lists the object.
    bool IsInBanner(HID hid);
    void AddToBanner(HID leader, HID member);
    void RemoveFromBanner(HID leader, HID member);
    void DissolveBanner(HID leader);
    void RemoveFromAllBanners(HID hid);
    void ClearBanners();
    void SetBannerFormation(HID leader, int32_t formation);
    // True when the group order back into formation was issued.
    bool ReformBanner(HID leader);
    void SelectBanner(HID hid);
    int32_t GetFormationID() const { return m_FormationID; }
    void SetFormationID(int32_t id) { m_FormationID = id; }
    // TODO: the HUD refresh comes with the in-game HUD.
    void RefreshHud(int32_t /*player*/, int32_t /*flags*/) {}
    int32_t GetPlayerColor(int32_t list) const;
    void UpdateActiveTargets() {} // TODO: the active target list comes with the target definitions
    int32_t GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const;
    void SetUpgradeSum(int32_t list, GUID guid, int32_t valueId, int32_t percent);
    std::vector<GUID> GetPlayerUpgrades(int32_t list) const;
    // Sets or clears bit (bit mod 32) of the object's trigger flag word.
    void SetHIDTriggerFlag(HID hid, int32_t bit, bool set = true);
    bool HasHIDTriggerFlag(HID hid, int32_t bit) const;
    bool IsHIDTriggerFlag(HID hid, int32_t bit) const { return HasHIDTriggerFlag(hid, bit); }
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


    // ==== map grids, fog, discovered objects and area queries ====
    // (HandleManagerWorld.cpp, HandleManagerAreas.cpp)

    // Level set-up of the grids: sector grid, path planner, height map (from the terrain's
    // vertex heights; flat ground without a terrain), building grid, fog grids and fog display.
    bool InitWorldGrids(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain);
    PathPlanner* GetPathPlanner() const { return m_PathPlanner.get(); }
    CHeightMap* GetHeightMap() const { return m_HeightMap.get(); }
    CBitGrid* GetFreeForBuildings() const { return m_FreeForBuildings.get(); }
    CByteGrid* GetFOGDiscovered() const { return m_FOGDiscovered.get(); }
    CByteGrid* GetFOGVisible() const { return m_FOGVisible.get(); }
    CByteGrid* GetFOGClearedUp() const { return m_FOGClearedUp.get(); }
    CFogMap* GetFogMap() const { return m_FogMap.get(); }
    // TODO: the local player comes from the game engine's player set-up; until then it is set here.
    int32_t GetLocalPlayer() const { return m_LocalPlayer; }
    void SetLocalPlayer(int32_t list) { m_LocalPlayer = list; }

    // Fog state of a cell for a player (-1: the local player): 0, 1 discovered, 3 visible,
    // 7 cleared up; 0 outside the grid or for players outside 0..7.
    int32_t GetFogState(int32_t x, int32_t z, int32_t player) const;
    int32_t GetFogStateAtPoint(const CPoint2D& point, int32_t player) const;
    // World position (float, world units); wide tests the 5 x 5 cells around the cell.
    bool IsPositionVisible(const Vector3& world, int32_t player, bool wide) const;
    bool IsPositionDiscovered(const Vector3& world, int32_t player, bool wide) const;

    // Discovered objects: every building, tree, resource, wall piece and tower gets a snapshot
    // when it is set up (tents a dynamic one).
    void RegisterDiscovered(CHandle* handle);
    CDiscoveredHandleList* GetDiscoveredList() const { return m_DiscoveredList.get(); }
    const std::list<std::unique_ptr<CDiscoveredHandle>>& GetDynamicDiscovered() const { return m_DynamicDiscovered; }
    // Deleted by the next frame's update, never during the walk that queued it.
    void QueueDiscoveredDelete(CDiscoveredHandle* snapshot);
    void AddHiddenNow(CDiscoveredHandle* snapshot) { m_HiddenNow.push_back(snapshot); }
    const std::vector<CDiscoveredHandle*>& GetHiddenNow() const { return m_HiddenNow; }
    // Once per frame, with the rectangle of cells around the view.
    void UpdateDiscovered(const CellRect& view);
    // TODO: the camera's view volume; until it exists the rectangle of the last update is the view.
    bool IsCellInView(int32_t x, int32_t z) const;

    // Area queries (rectangles in cells, right and bottom included unless said otherwise).
    void CollectHandlesInArea(const CellRect& rect, const MatchRule& filter, std::vector<CHandle*>& out,
                              int32_t player) const;
    int32_t CountHandlesInArea(const CellRect& rect, const MatchRule& filter, int32_t player) const;
    int32_t CountMatchingHandles(int32_t list, const MatchRule& rule) const;
    int32_t CountMatchingInSight(const MatchRule& rule, CHandle& handle) const;
    CHandle* FindFirstMatchingHandle(const MatchRule& rule, int32_t list) const;
    // Widens the caller's rectangle by one to the right and bottom.
    void CollectListHandlesInRect(int32_t list, const MatchRule& rule, CellRect& rect, std::vector<CHandle*>& out) const;
    bool IsFogStateInRect(int32_t player, const CellRect& rect, int32_t bits) const;
    struct AreaView {
        std::string name;
        int32_t rect[4];
        int32_t player;
        uint8_t flag;
    };
    // TODO: the level's named areas come with the triggers (CGameEngine::FindArea); until then
    // the views look names up in the areas handed to DefineNamedArea.
    void DefineNamedArea(const std::string& name, const CellRect& rect);
    void SetAreaView(int32_t player, const std::string& name, uint8_t flag, bool add);
    void RemoveAreaView(int32_t player, const std::string& name);
    const std::list<AreaView>& GetAreaViews() const { return m_AreaView; }
    bool IsInsideMap(const CPoint2D& point) const;
    void SetOverlayFilter(int32_t mode) { m_OverlayFilter = mode; }
    int32_t GetOverlayFilter() const { return m_OverlayFilter; }
    // Plans a cell path on a plane to the target and, with send, hands it to the object as a
    // path message. The target may be moved to where the path ends.
    bool PlanPath(CHandle* handle, int32_t plane, int32_t smoothingPlane, CPoint2D& target, bool claimTarget,
                  int32_t kind, bool send);
    // ==== end of map grids, fog, discovered objects and area queries ====

private:
    struct HandleList {
        std::vector<std::unique_ptr<CHandle>> handles;
        std::vector<uint16_t> generations;
        int32_t pointer = 0;
        int32_t count = 0;
        bool running = true;
        std::vector<HID> tempRunning;
    };
    int32_t FindFreeSlot(int32_t list);
    // Puts an object into a free slot with the slot's next generation; returns its HID.
    HID PlaceInSlot(int32_t list, int32_t slot, std::unique_ptr<CHandle> handle);
    std::unique_ptr<CHandle> TakeFromSlot(HID hid);
    int32_t ChooseList(const CHandleType& type, CreateHandleRequest& request) const;
    CHandle* CreateTranslated(CreateHandleRequest& request, const std::string& name, const std::string& translation);
    void ApplyCreationUpgrades(int32_t list, GUID guid);
    // Drops every pointer and HID the manager keeps of an object outside its slot.
    void ForgetHandle(CHandle* handle);
    int32_t EliteIndex(GUID guid) const;
    bool IsTempRunning(int32_t list, HID hid) const;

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
    // ---- map grids, fog, discovered objects (HandleManagerWorld.cpp) ----
    std::unique_ptr<PathPlanner> m_PathPlanner;
    std::unique_ptr<CHeightMap> m_HeightMap;
    std::unique_ptr<CBitGrid> m_FreeForBuildings;
    std::unique_ptr<CByteGrid> m_FOGDiscovered;
    std::unique_ptr<CByteGrid> m_FOGVisible;
    std::unique_ptr<CByteGrid> m_FOGClearedUp;
    std::unique_ptr<CFogMap> m_FogMap;
    int32_t m_LocalPlayer = 0;
    std::unique_ptr<CDiscoveredHandleList> m_DiscoveredList;
    std::list<std::unique_ptr<CDiscoveredHandle>> m_DynamicDiscovered;
    std::vector<CDiscoveredHandle*> m_DiscoveredDeleteQueue;
    std::vector<CDiscoveredHandle*> m_HiddenNow;
    int32_t m_ViewRect[4] = {0, 0, -1, -1};
    std::list<AreaView> m_AreaView;
    std::map<std::string, std::vector<int32_t>> m_NamedAreas;
    int32_t m_OverlayFilter = 0;
    std::map<std::tuple<int32_t, GUID, int32_t>, int32_t> m_UpgradeSums;
    std::map<HID, uint32_t> m_HIDTriggerFlags;

    // Removal and running state.
    int32_t m_EnumPos = 0;
    std::vector<CHandle*> m_NewHandleList;
    std::deque<HID> m_KillList;
    std::deque<HID> m_MoveList_HID;
    std::deque<int32_t> m_MoveList_newHandleList;
    std::vector<CHandle*> m_GameTickList[GAME_TICK_LIST_COUNT];
    std::vector<HID> m_GameTickOnDemandList;
    GUID m_EliteUnitGuids[ELITE_UNIT_COUNT];
    uint8_t m_EliteUnitsUsed[ELITE_UNIT_COUNT] = {};
    std::vector<HID> m_EliteSlots[HANDLE_LIST_PLAYER_COUNT];
    std::map<int32_t, CommandExecutor> m_CommandExecutors;
    int32_t m_TranslationDepth = 0;
    HID m_HeadHunters[3] = {HID_NONE, HID_NONE, HID_NONE};
    int32_t m_FlagsCounter[HANDLE_LIST_PLAYER_COUNT + 1] = {};
    int32_t m_AttackFactor[HANDLE_LIST_PLAYER_COUNT + 1];
    int32_t m_ResourcenFactor[HANDLE_LIST_PLAYER_COUNT];
    int32_t m_PlayerFightMode[HANDLE_LIST_PLAYER_COUNT + 1];

    CGuidGroups m_GuidGroups;
    CSelection m_Selection;
    // Null until the tables are read: a hit then does its attack points.
    std::unique_ptr<CDamageTables> m_DamageTables;
    CCombatSettings m_CombatSettings;

    // ---- collision pairs: created with the manager, run once per game tick ----
    std::unique_ptr<CCollisionPairs> m_CollisionPairs;

    // ---- banners ----
    GUID GetBannerBonusGuid(const CHandle* leader, CHandle* member) const;
    void ApplyBannerModifiers(CHandle* member, GUID key, bool add);
    void MarkBannerMember(const CHandle* leader, CHandle* member, bool joining);
    std::map<HID, std::vector<HID>> m_BannerMap;
    int32_t m_FormationID = -1;
};
