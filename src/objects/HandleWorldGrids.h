#pragma once
// The handle manager's map grids: the path planner it plans with, heights, the building grid,
// the fog grids and display, the remembered (discovered) objects and the named areas with the
// views scripts open on them. The manager's world, fog and area code fills and reads them.
//
// Threads: game thread only.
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
class CHeightMap;
class PathPlanner;

// A named area a player sees into ("m_AreaView" of the savegame).
struct AreaView {
    std::string name;
    int32_t rect[4];
    int32_t player;
    uint8_t flag;
};

struct HandleWorldGrids {
    HandleWorldGrids();
    ~HandleWorldGrids();
    HandleWorldGrids(const HandleWorldGrids&) = delete;
    HandleWorldGrids& operator=(const HandleWorldGrids&) = delete;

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
