// CHandleManagerWorld, and the handle manager's fog state queries over its grids.
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/FogOfWar.h"

#include "core/Logger.h"
#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "objects/VisualProxy.h"
#include "world/Area.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"
#include "world/FogMap.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cmath>

// Sets up the map-sized grids of a level and keeps the snapshots of remembered objects up to date.
// InitWorldGrids must succeed before an object can be registered, because Init makes the map's
// snapshot list last. After that UpdateSnapshots runs each pass: GetVisibleMapRect gives the
// camera's cells and UpdateDiscovered works on them. A snapshot has one owner, the dynamic list or
// the map's list, while its object, the delete queue and m_HiddenNow hold bare pointers; deletions
// are therefore queued and carried out in one place, ProcessSnapshotRemovals.
CHandleManagerWorld::CHandleManagerWorld(CHandleManager& manager) : m_Manager(manager) {}
CHandleManagerWorld::~CHandleManagerWorld() = default;

namespace {
constexpr int32_t kDiscoveredBucket = 16;
// The heights (world units) between which the ground and the objects on it are looked for.
constexpr float kViewGroundLow = -2000.0f;
constexpr float kViewGroundHigh = 6000.0f;
// One of these is enough for an object to be remembered. PROPERTY_TENT only decides whether the
// snapshot is dynamic, so a tent needs one of these as well.
constexpr int32_t kDiscoveredProperties[] = {PROPERTY_BUILDING, PROPERTY_TREE, PROPERTY_RESOURCE, PROPERTY_PATTERN,
                                             PROPERTY_TOWER};
} // namespace

bool CHandleManagerWorld::Init(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain, PathPlanner* gamePlanner)
{
    // The queue and m_HiddenNow point at snapshots the two lists own, so they are emptied before
    // the snapshots die. m_DiscoveredList stays null until the end of a successful set-up, which
    // keeps RegisterDiscovered and UpdateDiscovered idle after a refused size.
    m_DiscoveredDeleteQueue.clear();
    m_HiddenNow.clear();
    m_DynamicDiscovered.clear();
    m_DiscoveredList.reset();
    m_PathPlanner = gamePlanner;
    if (!m_PathPlanner) {
        m_OwnPathPlanner = std::make_unique<PathPlanner>();
        m_PathPlanner = m_OwnPathPlanner.get();
    }
    m_HeightMap = std::make_unique<CHeightMap>();
    m_FreeForBuildings = std::make_unique<CBitGrid>();
    m_FOGDiscovered = std::make_unique<CByteGrid>();
    m_FOGVisible = std::make_unique<CByteGrid>();
    m_FOGClearedUp = std::make_unique<CByteGrid>();
    m_FogMap = std::make_unique<CFogMap>();
    if (!m_HeightMap->Init(xSize, zSize, terrain)) {
        Logger().Warning("CHandleManager: Kartengr\xf6\xdf" "e %d x %d ung\xfc" "ltig, Level abgewiesen.\n", xSize, zSize);
        return false;
    }
    m_PathPlanner->Init(xSize, zSize);
    m_FreeForBuildings->Create(xSize, zSize, 1);
    m_FOGDiscovered->Create(xSize, zSize);
    m_FOGVisible->Create(xSize, zSize);
    m_FOGClearedUp->Create(xSize, zSize);
    m_FogMap->Init(xSize, zSize);
    m_DiscoveredList = std::make_unique<CDiscoveredHandleList>(xSize, zSize, kDiscoveredBucket, kDiscoveredBucket);
    return true;
}

bool CHandleManager::InitWorldGrids(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain)
{
    // Objects still alive must not hand their render handles to snapshots that are gone.
    m_Registry.ForEach([](CHandle& handle) { handle.SetDiscoveredHandle(nullptr); });
    m_Fog->DropGrids();
    // A refused size returns here with the level sizes still at their former values. The sector
    // grid has to wait until afterwards because it is given the planner that Init has chosen.
    if (!m_World->Init(xSize, zSize, terrain, m_GameEngine ? m_GameEngine->GetPathPlanner() : nullptr))
        return false;
    m_SectorGrid->Init(xSize, zSize, m_World->GetPathPlanner(), this);
    m_Fog->InitGrids(xSize, zSize);
    m_LevelXSize = xSize;
    m_LevelZSize = zSize;
    return true;
}





void CHandleManagerWorld::RegisterDiscovered(CHandle* handle)
{
    if (!handle || !m_DiscoveredList)
        return;
    const bool remembered = std::any_of(std::begin(kDiscoveredProperties), std::end(kDiscoveredProperties),
                                        [&](int32_t id) { return handle->HasProperty(id, true); });
    if (!remembered)
        return;
    const bool dynamic = handle->HasProperty(PROPERTY_TENT, true);
    auto snapshot = std::make_unique<CDiscoveredHandle>(*handle, &m_Manager, dynamic, false);
    handle->SetDiscoveredHandle(snapshot.get());
    if (dynamic)
        m_DynamicDiscovered.push_back(std::move(snapshot));
    else
        m_DiscoveredList->Add(std::move(snapshot));
}

// Null and repeated requests are dropped: ProcessSnapshotRemovals would read a second entry after
// the first had already destroyed the snapshot.
void CHandleManagerWorld::QueueDiscoveredDelete(CDiscoveredHandle* snapshot)
{
    if (snapshot && std::find(m_DiscoveredDeleteQueue.begin(), m_DiscoveredDeleteQueue.end(),
                              snapshot) == m_DiscoveredDeleteQueue.end())
        m_DiscoveredDeleteQueue.push_back(snapshot);
}

// Both edges count: with columns 5 to 12, cells 5 and 12 are in view. Before the first pass the
// rectangle is 0, 0, -1, -1 and holds no cell.
bool CHandleManagerWorld::IsCellInView(int32_t x, int32_t z) const
{
    return x >= m_ViewRect[0] && x <= m_ViewRect[2] && z >= m_ViewRect[1] &&
           z <= m_ViewRect[3];
}

// The shown mark lasts until the next UpdateDiscovered, which walks m_HiddenNow to take it back.
void CHandleManagerWorld::AddHiddenNow(CDiscoveredHandle* snapshot)
{
    m_HiddenNow.push_back(snapshot);
    snapshot->SetShown(true);
}

void CHandleManagerWorld::ProcessSnapshotRemovals()
{
    for (CDiscoveredHandle* snapshot : m_DiscoveredDeleteQueue) {
        // The object may be gone or may have received another snapshot since; its pointer is
        // cleared only while it still leads to this one.
        if (CHandle* object = m_Manager.GetHandle(snapshot->GetHID(), false);
            object && object->GetDiscoveredHandle() == snapshot)
            object->SetDiscoveredHandle(nullptr);
        // UpdateDiscovered calls SetShown on the entries of this list right after the removals, so
        // the pointer must leave it before the snapshot goes.
        m_HiddenNow.erase(std::remove(m_HiddenNow.begin(), m_HiddenNow.end(), snapshot),
                                  m_HiddenNow.end());
        // The dynamic flag chose the owner in RegisterDiscovered and finds it again here. Nothing
        // may use the snapshot after this step.
        if (snapshot->IsDynamic())
            m_DynamicDiscovered.remove_if([&](const auto& s) { return s.get() == snapshot; });
        else if (m_DiscoveredList)
            m_DiscoveredList->Remove(snapshot);
    }
    m_DiscoveredDeleteQueue.clear();
}

void CHandleManagerWorld::UpdateDiscovered(const CellRect& view)
{
    if (!m_DiscoveredList)
        return;
    // The corners may come in either order: left 12 and right 5 are kept as columns 5 to 12, the
    // order IsCellInView relies on.
    m_ViewRect[0] = std::min(view.left, view.right);
    m_ViewRect[1] = std::min(view.top, view.bottom);
    m_ViewRect[2] = std::max(view.left, view.right);
    m_ViewRect[3] = std::max(view.top, view.bottom);
    m_DiscoveredList->SetDirty();
    ProcessSnapshotRemovals();
    for (CDiscoveredHandle* snapshot : m_HiddenNow)
        snapshot->SetShown(false);
    m_HiddenNow.clear();
    // Dynamic snapshots are updated wherever they stand; only those of the map's list depend on
    // the rectangle.
    for (const auto& snapshot : m_DynamicDiscovered)
        snapshot->Update(m_Manager.GetLocalPlayer());
    m_DiscoveredList->UpdateRect(view, m_Manager.GetLocalPlayer());
}

void CHandleManagerWorld::UpdateSnapshots()
{
    CellRect view;
    GetVisibleMapRect(view);
    UpdateDiscovered(view);
}


void CHandleManagerWorld::GetVisibleMapRect(CellRect& out) const
{
    out = CellRect{0, 0, m_Manager.GetLevelXSize(), m_Manager.GetLevelZSize()};
    if (!m_Manager.Visuals().GetVisualServices())
        return;
    CellRect rect;
    const EViewCells seen = m_Manager.Visuals().GetVisualServices()->GetViewCells(
        m_Manager.GetTileSize(0), m_Manager.GetTileSize(2), kViewGroundLow, kViewGroundHigh, rect.left, rect.top, rect.right, rect.bottom);
    if (seen == EViewCells::WholeMap)
        return;
    if (seen == EViewCells::None) {
        out = CellRect{0, 0, -1, -1};
        return;
    }
    // Corners are ordered, then clipped: on a map 200 cells wide, columns 40 and -3 become 0 to
    // 40.
    out.left = std::max(0, std::min(rect.left, rect.right));
    out.top = std::max(0, std::min(rect.top, rect.bottom));
    out.right = std::min(m_Manager.GetLevelXSize(), std::max(rect.left, rect.right));
    out.bottom = std::min(m_Manager.GetLevelZSize(), std::max(rect.top, rect.bottom));
}


CDiscoveredHandle* CHandleManagerWorld::FindDiscoveredHandle(HID hid) const
{
    if (IsNoHID(hid) || HIDList(hid) >= HANDLE_LIST_COUNT)
        return nullptr;
    for (const std::unique_ptr<CDiscoveredHandle>& moving : m_DynamicDiscovered)
        if (moving && moving->GetHID() == hid)
            return moving.get();
    return m_DiscoveredList ? m_DiscoveredList->Find(hid) : nullptr;
}


void CHandleManagerWorld::ExploreWholeMap()
{
    // Init replaces this grid, so the call has a lasting effect only after it; without a grid
    // nothing happens.
    if (m_FOGDiscovered)
        m_FOGDiscovered->Fill(true);
}
