#pragma once
// CHandleManagerWorld: the handle manager's map grids — the path planner it plans with,
// heights, the building grid, the fog grids and the fog display — the remembered (discovered)
// objects, and the named areas with the views scripts open on them.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBitGrid;
class CByteGrid;
class CDiscoveredHandle;
class CDiscoveredHandleList;
class CFogMap;
class CHandle;
class CHandleManager;
class CHeightMap;
class ITerrainHeights;
class PathPlanner;
struct CellRect;

// A named area a player sees into ("m_AreaView" of the savegame).
struct AreaView {
    std::string name;
    int32_t rect[4];
    int32_t player;
    uint8_t flag;
};

class CHandleManagerWorld {
public:
    explicit CHandleManagerWorld(CHandleManager& manager);
    ~CHandleManagerWorld();
    CHandleManagerWorld(const CHandleManagerWorld&) = delete;
    CHandleManagerWorld& operator=(const CHandleManagerWorld&) = delete;

    // Level set-up: path planner (the game's, or one of its own without a game), height map
    // (from the terrain's vertex heights; flat ground without a terrain), building grid, fog
    // grids and display, no snapshot. False (logged) for a size the height map refuses.
    bool Init(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain, PathPlanner* gamePlanner);
    PathPlanner* GetPathPlanner() const { return m_PathPlanner; }
    CHeightMap* GetHeightMap() const { return m_HeightMap.get(); }
    CBitGrid* GetFreeForBuildings() const { return m_FreeForBuildings.get(); }
    CByteGrid* GetFOGDiscovered() const { return m_FOGDiscovered.get(); }
    // Every cell discovered by every player (levels with m_IsMapExplored).
    void ExploreWholeMap();
    CByteGrid* GetFOGVisible() const { return m_FOGVisible.get(); }
    CByteGrid* GetFOGClearedUp() const { return m_FOGClearedUp.get(); }
    CFogMap* GetFogMap() const { return m_FogMap.get(); }

    // Discovered objects: every building, tree, resource, wall piece and tower gets a snapshot
    // when it is set up (tents a dynamic one).
    void RegisterDiscovered(CHandle* handle);
    CDiscoveredHandleList* GetDiscoveredList() const { return m_DiscoveredList.get(); }
    const std::list<std::unique_ptr<CDiscoveredHandle>>& GetDynamicDiscovered() const { return m_DynamicDiscovered; }
    // Deleted by the next frame's update, never during the walk that queued it.
    void QueueDiscoveredDelete(CDiscoveredHandle* snapshot);
    void ProcessSnapshotRemovals();
    // Shown in this frame (ShowSnapshot).
    void AddHiddenNow(CDiscoveredHandle* snapshot);
    const std::vector<CDiscoveredHandle*>& GetHiddenNow() const { return m_HiddenNow; }
    // The snapshot pass with a rectangle of cells around the view: queued removals, then the
    // moving snapshots and the registry's inside the rectangle, for the local player.
    void UpdateDiscovered(const CellRect& view);
    // Whether the cell lies in the rectangle of the last snapshot pass.
    bool IsCellInView(int32_t x, int32_t z) const;
    // Once per drawn frame: the snapshot pass with the camera's map rectangle.
    void UpdateSnapshots();
    // Clipped to the map; the whole map without a camera.
    void GetVisibleMapRect(CellRect& out) const;
    // A moving object's snapshot first, else the map's; null for no object and lists 11 and up.
    CDiscoveredHandle* FindDiscoveredHandle(HID hid) const;

    // The level reader hands every named area of the level over (names without case); the
    // views look names up there. Null for a name the level has not.
    void DefineNamedArea(const std::string& name, const CellRect& rect);
    const std::vector<int32_t>* FindNamedArea(const std::string& key) const;
    std::list<AreaView>& AreaViews() { return m_AreaView; }
    const std::list<AreaView>& GetAreaViews() const { return m_AreaView; }
    void SetOverlayFilter(int32_t mode) { m_OverlayFilter = mode; }
    int32_t GetOverlayFilter() const { return m_OverlayFilter; }

private:
    CHandleManager& m_Manager;
    // The game's planner; a manager without a game (tests, tools) keeps its own.
    PathPlanner* m_PathPlanner = nullptr;
    std::unique_ptr<PathPlanner> m_OwnPathPlanner;
    std::unique_ptr<CHeightMap> m_HeightMap;
    std::unique_ptr<CBitGrid> m_FreeForBuildings;
    std::unique_ptr<CByteGrid> m_FOGDiscovered;
    std::unique_ptr<CByteGrid> m_FOGVisible;
    std::unique_ptr<CByteGrid> m_FOGClearedUp;
    std::unique_ptr<CFogMap> m_FogMap;
    std::unique_ptr<CDiscoveredHandleList> m_DiscoveredList;
    std::list<std::unique_ptr<CDiscoveredHandle>> m_DynamicDiscovered;
    std::vector<CDiscoveredHandle*> m_DiscoveredDeleteQueue;
    std::vector<CDiscoveredHandle*> m_HiddenNow;
    int32_t m_ViewRect[4] = {0, 0, -1, -1};
    std::list<AreaView> m_AreaView;
    std::map<std::string, std::vector<int32_t>> m_NamedAreas;
    int32_t m_OverlayFilter = 0;
};
