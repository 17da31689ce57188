#pragma once
// CHandleManager: owns every game object of the running level, finds them by HID and keeps
// the level's object types, configuration values and dropdown lists.
//
// What is here so far is what the object core needs: the handle lists with HIDs, a plain
// creation, look-up, a tick over all objects, the catalogues, and the services the objects'
// own messages call.
// TODO: translated and pattern creation, kill and move lists, the two alternating tick lists,
// running and stopped lists, deferred commands, GUID groups, selection, area queries, upgrades,
// damage and armour tables, fire settings, trigger flags of scripts and the savegame of the
// manager are not built yet.
//
// Threads: game thread only.
#include "core/Point2D.h"
#include "objects/ConfigValueStore.h"
#include "objects/CreateHandleRequest.h"
#include "objects/DropDownStore.h"
#include "objects/HID.h"
#include "objects/HandleTypeCatalog.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CGameEngine;
class CHandle;
class CMessageBlock;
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
    bool IsDebugMessages() const { return m_DebugMessages; }
    void SetDebugMessages(bool on) { m_DebugMessages = on; }


    // ==== map grids, fog, discovered objects and area queries ====
    // (HandleManagerWorld.cpp, HandleManagerAreas.cpp)

    // Level set-up of the grids: sector grid, path planner, height map (from the terrain's
    // vertex heights; flat ground without a terrain), building grid, fog grids and fog display.
    bool InitWorldGrids(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain);
    int32_t GetLevelXSize() const { return m_LevelXSize; }
    int32_t GetLevelZSize() const { return m_LevelZSize; }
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

    // Immediate removal of an object.
    // TODO: the full removal (kill list, counts, selection, behaviours' farewells) belongs to the
    // manager's object lists; this one takes the object off the grids and frees it.
    void DeleteHandle(HID hid);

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
    std::vector<std::pair<HID, int32_t>> m_PendingListChanges;
};
