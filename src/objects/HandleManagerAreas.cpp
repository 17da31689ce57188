// CHandleManagerAreas: questions about the objects of a map region or a handle list, the area views
// that scripts grant, and path requests of objects.
#include "objects/HandleManagerAreas.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"

#include "core/MeasuredGameTimes.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/PathMsg.h"
#include "path/PathPlane.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "world/ByteGrid.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// An index into the object's values, not a distance.
constexpr int32_t kValueSightRange = 18;
// 2048, which added to a cell's fixed-point corner gives its centre.
constexpr Fixed FIXED_HALF_CELL = 4096 >> 1;
// On this plane a waypoint lies on the cell's corner, so no half cell is added and the smoothing
// is told so.
constexpr int32_t kPlaneCorners = 2;
constexpr uint16_t kNoRegion = PATH_CELL_BLOCKED;
// The four cells that share an edge must stay in front of the four diagonal ones: loops that stop
// at kDirectNeighbours rely on it, and full loops thereby prefer a straight step.
constexpr int32_t kNeighbours[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int32_t kDirectNeighbours = 4;
} // namespace

void CHandleManagerAreas::CollectHandlesInArea(const CellRect& rect, const MatchRule& filter, std::vector<CHandle*>& out,
                                          int32_t player) const
{
    m_Manager.GetSectorGrid()->CollectInRect(rect, out, filter, player);
}

// Counts by collecting, so the number agrees with what CollectHandlesInArea finds for the same
// arguments.
int32_t CHandleManagerAreas::CountHandlesInArea(const CellRect& rect, const MatchRule& filter, int32_t player) const
{
    std::vector<CHandle*> found;
    CollectHandlesInArea(rect, filter, found, player);
    return static_cast<int32_t>(found.size());
}

// Serves player lists only and gives 0 for the others. The rule is matched with the list itself as
// second argument, where the list searches below pass -1.
int32_t CHandleManagerAreas::CountMatchingHandles(int32_t list, const MatchRule& rule) const
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return 0;
    int32_t count = 0;
    m_Manager.Registry().ForEachInList(list, [&](CHandle& handle) {
        if (handle.Match(rule, list, nullptr))
            ++count;
    });
    return count;
}

int32_t CHandleManagerAreas::CountMatchingInSight(const MatchRule& rule, CHandle& handle) const
{
    // The centre comes from the whole raster cell, so moving about within one cell does not change
    // the circle.
    const CPoint2D centre(IntToFixed(handle.GetRasterPos().x), IntToFixed(handle.GetRasterPos().y));
    const Fixed radius = IntToFixed10(handle.GetValues().GetCurrent(kValueSightRange));
    std::vector<CHandle*> found;
    m_Manager.GetSectorGrid()->CollectInRange(found, centre, rule, radius, handle.GetHandleList(), false);
    // Only the object's own list counts; a rule without list bits would pass every list.
    return static_cast<int32_t>(std::count_if(found.begin(), found.end(), [&handle](const CHandle* h) {
        return h->GetHandleList() == handle.GetHandleList();
    }));
}

// Walks the slots itself so that it can stop at the first match. The lowest matching slot wins and
// empty slots are skipped; null means an unknown list or no match.
CHandle* CHandleManagerAreas::FindFirstMatchingHandle(const MatchRule& rule, int32_t list) const
{
    if (list < 0 || list >= HANDLE_LIST_COUNT)
        return nullptr;
    const int32_t capacity = m_Manager.Registry().GetCapacity(list);
    for (int32_t slot = 0; slot < capacity; ++slot)
        if (CHandle* handle = m_Manager.Registry().InSlot(list, slot); handle && handle->Match(rule, -1, nullptr))
            return handle;
    return nullptr;
}

void CHandleManagerAreas::CollectListHandlesInRect(int32_t list, const MatchRule& rule, CellRect& rect,
                                              std::vector<CHandle*>& out) const
{
    ++rect.right;
    ++rect.bottom;
    if (list < 0 || list >= HANDLE_LIST_COUNT)
        return;
    m_Manager.Registry().ForEachInList(list, [&](CHandle& handle) {
        const int32_t x = handle.GetRasterPos().x, z = handle.GetRasterPos().y;
        if (x >= rect.left && x < rect.right && z >= rect.top && z < rect.bottom && handle.Match(rule, -1, nullptr))
            out.push_back(&handle);
    });
}

// Names are stored in lower case, and defining a name again replaces its rectangle. SetAreaView
// reads the four numbers by position, so their order must stay left, top, right, bottom.
void CHandleManagerWorld::DefineNamedArea(const std::string& name, const CellRect& rect)
{
    std::string key = name;
    MakeLowerUmlaut(key);
    m_NamedAreas[key] = {rect.left, rect.top, rect.right, rect.bottom};
}

// The key must already be in lower case, as both callers of the map make it. The result points
// into the store, so use it before the areas change.
const std::vector<int32_t>* CHandleManagerWorld::FindNamedArea(const std::string& key) const
{
    const auto it = m_NamedAreas.find(key);
    return it == m_NamedAreas.end() ? nullptr : &it->second;
}

// Adding appends a view record without looking for an equal one, so two grants make two records.
// Not adding leaves the records alone and instead makes the player forget the discovered cells of
// the area; RemoveAreaView is what takes a record away.
void CHandleManagerAreas::SetAreaView(int32_t player, const std::string& name, uint8_t flag, bool add)
{
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT)
        return;
    std::string key = name;
    MakeLowerUmlaut(key);
    const std::vector<int32_t>* area = m_Manager.World().FindNamedArea(key);
    if (!area)
        return;
    const std::vector<int32_t>& r = *area;
    if (add) {
        m_Manager.World().AreaViews().push_back({key, {r[0], r[1], r[2], r[3]}, player, flag});
        return;
    }
    if (!m_Manager.World().GetFOGDiscovered())
        return;
    // Each player owns one bit of a cell's byte. For player 3 the mask is 0xF7, which clears bit 3
    // and keeps what the other players have discovered.
    const uint8_t clear = static_cast<uint8_t>(~(1u << player));
    for (int32_t z = r[1]; z < r[3]; ++z)
        for (int32_t x = r[0]; x <= r[2]; ++x)
            m_Manager.World().GetFOGDiscovered()->Set(x, z, static_cast<uint8_t>(m_Manager.World().GetFOGDiscovered()->Get(x, z) & clear));
}

// Takes away one record, the first that fits, so a view granted twice needs two calls. The
// discovered cells are not touched.
void CHandleManagerAreas::RemoveAreaView(int32_t player, const std::string& name)
{
    std::string key = name;
    MakeLowerUmlaut(key);
    const auto it = std::find_if(m_Manager.World().AreaViews().begin(), m_Manager.World().AreaViews().end(),
                                 [&](const AreaView& v) { return v.player == player && v.name == key; });
    if (it != m_Manager.World().AreaViews().end())
        m_Manager.World().AreaViews().erase(it);
}

// The far edges count as inside: on a map 100 cells wide x may be exactly 100.0, whose cell index
// 100 lies one past the last cell. Check the index separately before using it on a grid.
bool CHandleManagerAreas::IsInsideMap(const CPoint2D& point) const
{
    return point.m_x >= 0 && point.m_z >= 0 && point.m_x <= IntToFixed(m_Manager.GetLevelXSize()) &&
           point.m_z <= IntToFixed(m_Manager.GetLevelZSize());
}

// Finds a free start cell, searches, smooths the result and turns it into waypoints. The target is
// in and out: when the goal cannot be reached it is moved to the centre of the nearest cell that
// can. On false nothing is sent and waypointsOut is left as it was; GetPathLength uses it with
// send off, just to measure.
bool CHandleManagerAreas::PlanPath(CHandle* handle, int32_t plane, int32_t smoothingPlane, CPoint2D& target,
                              bool claimTarget, int32_t kind, bool send, std::vector<CPoint2D>* waypointsOut)
{
    if (!handle || !m_Manager.World().GetPathPlanner())
        return false;
    const CMeasuredGameTimeScope measured(MEASURED_PATHPLANNER);
    std::vector<CPoint2D> waypoints;
    // A target in the walker's own cell needs no search; the call succeeds with no waypoints and
    // the target unchanged.
    const bool ownCell =
        FixedToInt(target.m_x) == handle->GetRasterPos().x && FixedToInt(target.m_z) == handle->GetRasterPos().y;
    if (!ownCell) {
        PathPlanner& planner = *m_Manager.World().GetPathPlanner();
        PathCell start{FixedToInt(handle->GetPos().m_x), FixedToInt(handle->GetPos().m_z)};
        const PathCell goal{FixedToInt(target.m_x), FixedToInt(target.m_z)};
        const uint16_t goalRegion = planner.GetRegionId(plane, goal.x, goal.z);
        // The walker stands on a cell with a cost, from which the search cannot start, so a
        // neighbour takes its place. The order of choice is the goal itself, a neighbour in the
        // goal's region, then any neighbour without cost.
        if (planner.GetCellCost(start.x, start.z, plane) != 0) {
            bool moved = false;
            if (goalRegion != kNoRegion) {
                for (int32_t i = 0; i < kDirectNeighbours && !moved; ++i)
                    if (start.x + kNeighbours[i][0] == goal.x && start.z + kNeighbours[i][1] == goal.z) {
                        // With the walker on (5,5) and the goal on (6,5) the search starts at the
                        // goal.
                        start = goal;
                        moved = true;
                    }
                for (const auto& n : kNeighbours) {
                    if (moved)
                        break;
                    // Start changes only together with moved, which ends the loop, so the offsets
                    // are always added to the original cell.
                    if (planner.GetRegionId(plane, start.x + n[0], start.z + n[1]) == goalRegion) {
                        start = {start.x + n[0], start.z + n[1]};
                        moved = true;
                    }
                }
            }
            for (const auto& n : kNeighbours) {
                if (moved)
                    break;
                // This neighbour may lie in another region than the goal; the search then ends at
                // the nearest cell it can reach.
                if (planner.GetCellCost(start.x + n[0], start.z + n[1], plane) == 0) {
                    start = {start.x + n[0], start.z + n[1]};
                    moved = true;
                }
            }
            if (!moved)
                return false;
        }
        if (claimTarget) {
            // Read after the start may have moved, since the claim must use the region the search
            // really starts in.
            const uint16_t startRegion = planner.GetRegionId(plane, start.x, start.z);
            bool touches = false;
            for (int32_t i = 0; i < kDirectNeighbours; ++i)
                touches = touches ||
                          planner.GetRegionId(plane, goal.x + kNeighbours[i][0], goal.z + kNeighbours[i][1]) == startRegion;
            // The goal must share an edge with the walker's region; touching it at a corner is not
            // enough.
            if (!touches)
                return false;
            // This changes the planner's own plane, so the cell must be given back. Do not put a
            // return between this line and the release object below.
            planner.SetTempCell(plane, goal.x, goal.z, startRegion);
        }
        std::vector<PathCell> cells;
        int32_t reachedX = goal.x, reachedZ = goal.z;
        // The claimed target cell keeps the walker's region through the smoothing too, so a
        // corridor may end inside the building it was asked to reach.
        struct TempCellRelease {
            PathPlanner& planner;
            bool active;
            ~TempCellRelease()
            {
                // Runs on the early return as well as at the end of the block, hence before the
                // message is sent, so whoever receives it finds the plane restored.
                if (active)
                    planner.RestoreTempCell();
            }
        } release{planner, claimTarget};
        if (!planner.getdirectpath(plane, start.x, start.z, reachedX, reachedZ, cells))
            return false;
        // The planner leaves out the cell it ended at (the target or the nearest reachable one).
        const PathCell reached{reachedX, reachedZ};
        // Added before the smoothing, so that the smoothing sees the whole way to its end.
        cells.push_back(reached);
        if (!(reached == goal))
            target = CPoint2D(IntToFixed(reached.x) + FIXED_HALF_CELL, IntToFixed(reached.z) + FIXED_HALF_CELL);
        if (const CPathPlane* smoothing = planner.GetPlane(smoothingPlane)) {
            // A walker goes straight wherever its corridor stays in its region; a target in
            // plain sight leaves no waypoint at all.
            std::vector<std::pair<int, int>> points;
            points.reserve(cells.size());
            for (const PathCell& c : cells)
                points.emplace_back(c.x, c.z);
            smoothing->SmoothPath(points, handle->GetPos().m_x, handle->GetPos().m_z, target.m_x, target.m_z,
                                  handle->GetColRadius(), plane != kPlaneCorners);
            // The path display on the ground shows the cells of the last path planned; nobody
            // looks at them while it is off, so they are not copied then.
            if (CGameEngine* game = m_Manager.GetGameEngine(); game && game->IsRenderPath())
                game->SetMarkedCells(std::vector<std::pair<int32_t, int32_t>>(points.begin(), points.end()));
            // The smoothed points replace the searched cells; without a smoothing plane the path
            // stays cell by cell.
            cells.clear();
            for (const auto& [x, z] : points)
                cells.push_back(PathCell{x, z});
        }
        // Cell 3 becomes 3.0 on the corner plane and 3.5 on the others.
        const Fixed half = plane == kPlaneCorners ? 0 : FIXED_HALF_CELL;
        for (const PathCell& c : cells)
            waypoints.emplace_back(IntToFixed(c.x) + half, IntToFixed(c.z) + half);
        // A target touching an obstacle is never walked onto: the search's end cell must stay
        // the last waypoint, even when the smoothing left none.
        if (m_Manager.GetSectorGrid()->GetStaticCostForUnit(target.m_x, target.m_z, handle, plane) > 0 && !(reached == PathCell{0, 0})) {
            const CPoint2D again(IntToFixed(reached.x) + half, IntToFixed(reached.z) + half);
            // Built with the same offset as the waypoints, so the comparison is exact and the end
            // cell is not entered twice.
            if (waypoints.empty() || waypoints.back() != again)
                waypoints.push_back(again);
        }
    }
    // Sent even without waypoints, as the target alone then tells where to go. The count given
    // first must equal the number of waypoints added.
    if (send) {
        CPathMsg msg(static_cast<int32_t>(waypoints.size()), target.m_x, target.m_z, kind);
        for (const CPoint2D& w : waypoints)
            msg.AddWaypoint(w);
        handle->SendMessage(*msg.GetBlock());
    }
    // Must follow the sending, which still reads the list; the caller's old contents are replaced.
    if (waypointsOut)
        *waypointsOut = std::move(waypoints);
    // TODO: the path-time counter of the debug overlay comes with the overlay.
    return true;
}
