/*
 * Holds one grid of cells per path plane and keeps three things in step with it: the region
 * labels, the two large-footprint planes and the path search. A change passes through SetCell,
 * which widens a pending rectangle and writes the cell. FlushDirtyRegion later recomputes planes 2
 * and 3 inside that rectangle and merges regions. Init must come first, and cell writes stay raw
 * until BuildPlanes has labelled the grids. Queries check plane and map bounds here, then read a
 * grid or hand over to CPathPlane or AStar. The search and the planes work on the storage of
 * m_Grids itself, so it must not be reallocated after Init.
 */
#include "path/PathPlanner.h"

#include <algorithm>
#include <optional>

#include "core/Clock.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "path/PathTarget.h"

namespace {

// Listed by hand because the footprint bits do not decide it: plane 4 (0x24) carries the 3 x 3 bit
// too, yet its cells are written directly.
constexpr int32_t DERIVED_PLANES[] = {2, 3};
// Covers the six PATH_DEF bits 0x01 to 0x20; higher movement flags play no part in choosing a
// plane.
constexpr int32_t DEFINITION_MASK = 0x3F;

// One stopwatch for every flush of every planner, as the profiler reads one figure.
CStopwatch& FlushStopwatch()
{
    static CStopwatch stopwatch;
    return stopwatch;
}

}  // namespace

PathPlanner::PathPlanner(CGameEngine* game) : m_Game(game) {}

PathPlanner::~PathPlanner() = default;

// Everything is reset before the size is checked, so a refused size leaves no planes or labels of
// the previous map behind.
bool PathPlanner::Init(int32_t width, int32_t height)
{
    m_Width = m_Height = 0;
    m_Built = false;
    m_PendingMask = 0;
    // An empty rectangle: with the minimum above and the maximum below any supported cell, the
    // first MarkDirty sets all four edges.
    m_DirtyMinColumn = m_DirtyMinRow = 65536;
    m_DirtyMaxColumn = m_DirtyMaxRow = -1;
    // Forgets a temporary cell of the old map, or a late RestoreTempCell would write its value
    // into the new grid.
    m_TempCell = TempCell{};
    for (auto& plane : m_Planes)
        plane.reset();
    for (auto& grid : m_Grids)
        grid.clear();
    if (width <= 0 || height <= 0) {
        Logger().Error("PathPlanner: Kartengr\xF6\xDF" "e %d x %d ung\xFCltig.\n", width, height);
        return false;
    }
    // The cells themselves serve any size (the sector grid asks for their costs); regions and
    // searches need whole blocks and a width of the index formula.
    for (auto& grid : m_Grids)
        grid.assign(static_cast<size_t>(width) * static_cast<size_t>(height), PATH_CELL_FREE);
    // Set ahead of the refusals below, because IsInside and CellIndex need them for the cell costs
    // that even an unsupported size answers.
    m_Width = width;
    m_Height = height;
    uint16_t* grids[PATH_PLANE_COUNT];
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i)
        grids[i] = m_Grids[static_cast<size_t>(i)].data();
    if (width % CPathPlane::BLOCK_SIZE != 0 || height % CPathPlane::BLOCK_SIZE != 0) {
        Logger().Error("PathPlanner: Kartengr\xF6\xDF" "e %d x %d wird nicht unterst\xFCtzt, keine Pfadsuche.\n", width,
                       height);
        return false;
    }
    if (!m_AStar.Init(grids, width, height, 1, 1))
        return false;  // the search logged the width it cannot index
    // Created last and all together, so HasPlanes can look at plane 0 alone to tell whether Init
    // went through.
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i)
        m_Planes[static_cast<size_t>(i)] = std::make_unique<CPathPlane>(this, i, width, height);
    return true;
}

// Pending changes are not flushed here; flush first if planes 2 and 3 are to be labelled from the
// latest cells, as FillFromTerrain does.
void PathPlanner::BuildPlanes(int32_t mask)
{
    if (!HasPlanes())
        return;
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i) {
        if ((mask & (1 << i)) == 0)
            continue;
        CPathPlane& plane = *m_Planes[static_cast<size_t>(i)];
        // A relabelled grid starts from "free and unlabelled".
        for (uint16_t& cell : m_Grids[static_cast<size_t>(i)])
            if (cell != PATH_CELL_BLOCKED)
                cell = PATH_CELL_FREE;
        // Regions are first labelled block by block and then joined across block borders; a plane
        // that refuses its grid or runs out of labels skips the joining.
        if (plane.AttachGrid(m_Grids[static_cast<size_t>(i)].data()) && plane.BuildRegions())
            plane.MergeRegions();
    }
    // One flag for all planes, whatever the mask. A plane left out is still unattached, and
    // WriteCell keeps writing it raw for that reason.
    m_Built = true;
}

// Works before and after BuildPlanes: the first time the cells go in raw and are labelled at the
// end, later WriteCell updates the labels as it goes.
void PathPlanner::FillFromTerrain(const IPathTerrain& terrain)
{
    // Carries out older changes first, so that their rectangle and mask do not mix with the
    // whole-map one below.
    FlushDirtyRegion();
    for (int32_t row = 0; row < m_Height; ++row)
        for (int32_t column = 0; column < m_Width; ++column) {
            const int32_t blocked = terrain.GetBlockedPlanes(column, row);
            for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i)
                WriteCell(1 << i, column, row, (blocked & (1 << i)) != 0);
        }
    // WriteCell marks nothing, so two opposite corners span the whole map: 64 x 32 cells give
    // columns 0 to 63 and rows 0 to 31. The flush then overwrites whatever the terrain answered
    // for planes 2 and 3 with values derived from plane 0.
    MarkDirty(PATH_MASK_ALL, 0, 0);
    MarkDirty(PATH_MASK_ALL, m_Width - 1, m_Height - 1);
    FlushDirtyRegion();
    if (!m_Built)
        BuildPlanes(PATH_MASK_ALL);
}

// Needs an exact match of the masked bits: 0x4A becomes 0x0A and gives plane 2, 36 (0x24) gives
// plane 4. No bits, or a combination not in the table, falls back to plane 0.
int32_t PathPlanner::GetPlaneForMoveFlags(int32_t flags)
{
    const int32_t definition = flags & DEFINITION_MASK;
    if (definition == 0)
        return 0;
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i)
        if (PATH_PLANE_DEFINITIONS[static_cast<size_t>(i)] == definition)
            return i;
    return 0;
}

// Marking comes first because it may flush the earlier batch; this write then belongs wholly to
// the new one.
void PathPlanner::SetCell(int32_t mask, int32_t column, int32_t row, bool blocked)
{
    MarkDirty(mask, column, row);
    WriteCell(mask, column, row, blocked);
}

// Coordinates are taken unchecked and may lie off the map; Derive cuts the rectangle down to the
// map. Whoever calls WriteCell directly must mark the cells here too, or the large planes miss the
// change.
void PathPlanner::MarkDirty(int32_t mask, int32_t column, int32_t row)
{
    if (mask != m_PendingMask) {
        // The flush derives the large planes whatever the mask; only built planes need the
        // merge each mask's writes bring.
        if (m_HoldFlushes && !m_Built)
            mask |= m_PendingMask;
        else
            FlushDirtyRegion();
    }
    m_PendingMask = mask;
    m_DirtyMinColumn = std::min(m_DirtyMinColumn, column);
    m_DirtyMinRow = std::min(m_DirtyMinRow, row);
    m_DirtyMaxColumn = std::max(m_DirtyMaxColumn, column);
    m_DirtyMaxRow = std::max(m_DirtyMaxRow, row);
}

// Only the change from held to not held flushes. Holds do not nest: one release ends them however
// often hold was requested.
void PathPlanner::HoldFlushes(bool hold)
{
    const bool held = m_HoldFlushes;
    m_HoldFlushes = hold;
    if (held && !hold)
        FlushDirtyRegion();
}

// Writes the planes of the mask and leaves the dirty rectangle alone, which lets Derive call it in
// the middle of a flush. Cells off the map are ignored.
void PathPlanner::WriteCell(int32_t mask, int32_t column, int32_t row, bool blocked)
{
    if (!IsInside(column, row))
        return;
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i) {
        if ((mask & (1 << i)) == 0)
            continue;
        CPathPlane* plane = m_Planes[static_cast<size_t>(i)].get();
        // A plane refused for running out of labels answers "blocked" to every region query;
        // its cells still take the writes so that their costs stay right.
        if (m_Built && plane != nullptr && plane->IsAttached() && plane->IsValid())
            plane->UpdateCell(column, row, blocked);
        else
            m_Grids[static_cast<size_t>(i)][CellIndex(column, row)] = blocked ? PATH_CELL_BLOCKED : PATH_CELL_FREE;
    }
}

void PathPlanner::MergePlaneRegions(int32_t mask)
{
    if (!m_CoarseUpdate || !HasPlanes())
        return;
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i)
        if ((mask & (1 << i)) != 0)
            m_Planes[static_cast<size_t>(i)]->MergeRegions();
}

// Recomputes one large plane from the single-cell plane with the same other bits: 0x0A and 0x0C
// both lead to 0x09, plane 0. A blocked source cell (5, 5) blocks columns and rows 5 to 6 on the 2
// x 2 plane and 4 to 6 on the 3 x 3 plane.
void PathPlanner::Derive(int32_t plane)
{
    const int32_t definition = PATH_PLANE_DEFINITIONS[static_cast<size_t>(plane)];
    const int32_t sourceDefinition = (definition & ~(PATH_DEF_2X2 | PATH_DEF_3X3)) | PATH_DEF_SINGLE;
    const auto found = std::find(PATH_PLANE_DEFINITIONS.begin(), PATH_PLANE_DEFINITIONS.end(), sourceDefinition);
    if (found == PATH_PLANE_DEFINITIONS.end())
        return;
    const int32_t source = static_cast<int32_t>(found - PATH_PLANE_DEFINITIONS.begin());
    // Cells off the map cost PATH_COST_OUTSIDE and so count as bad. That blocks row 0 and column 0
    // of the 2 x 2 plane and the whole outer ring of the 3 x 3 plane, where the footprint would
    // hang over the edge.
    auto bad = [&](int32_t c, int32_t r) { return GetCellCost(c, r, source) != PATH_COST_FREE; };
    // Cells off the map are never written, so the scan stays on the map however far a caller's
    // coordinates went.
    const int32_t firstRow = std::max(m_DirtyMinRow - 1, 0);
    const int32_t lastRow = std::min(m_DirtyMaxRow + 1, m_Height - 1);
    const int32_t firstColumn = std::max(m_DirtyMinColumn - 1, 0);
    const int32_t lastColumn = std::min(m_DirtyMaxColumn + 1, m_Width - 1);
    for (int32_t r = firstRow; r <= lastRow; ++r)
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            bool blocked = false;
            if ((definition & PATH_DEF_2X2) != 0)
                // The derived cell is the bottom-right cell of its 2 x 2 footprint.
                blocked = bad(c, r) || bad(c - 1, r) || bad(c, r - 1) || bad(c - 1, r - 1);
            if ((definition & PATH_DEF_3X3) != 0)
                for (int32_t dr = -1; dr <= 1 && !blocked; ++dr)
                    for (int32_t dc = -1; dc <= 1 && !blocked; ++dc)
                        blocked = bad(c + dc, r + dr);
            WriteCell(1 << plane, c, r, blocked);
        }
}

// Does nothing without a pending mask, so it can be called freely after a batch of writes.
void PathPlanner::FlushDirtyRegion()
{
    if (m_PendingMask == 0)
        return;
    CStopwatch& stopwatch = FlushStopwatch();
    stopwatch.Start();
    if (m_Width > 0) {
        for (int32_t plane : DERIVED_PLANES)
            Derive(plane);
        // All planes are merged whatever the pending mask was, because Derive has just written
        // planes 2 and 3 as well. Merging before Derive would miss those writes.
        if (m_Built)
            MergePlaneRegions(PATH_MASK_ALL);
    }
    m_PendingMask = 0;
    m_DirtyMinColumn = m_DirtyMinRow = 65536;
    m_DirtyMaxColumn = m_DirtyMaxRow = -1;
    stopwatch.Stop();
    m_LastFlushTime = static_cast<float>(stopwatch.GetLastMs());
}

// A bad plane number answers free, while a cell off the map has a cost of its own, one above
// blocked; compare with PATH_COST_FREE to catch both.
int32_t PathPlanner::GetCellCost(int32_t column, int32_t row, int32_t plane) const
{
    if (!IsPlane(plane))
        return PATH_COST_FREE;
    if (!IsInside(column, row))
        return PATH_COST_OUTSIDE;
    return m_Grids[static_cast<size_t>(plane)][CellIndex(column, row)] == PATH_CELL_BLOCKED ? PATH_COST_BLOCKED
                                                                                           : PATH_COST_FREE;
}

// Without planes each cell answers blocked, even where GetCellCost calls it free.
uint16_t PathPlanner::GetRegionId(int32_t plane, int32_t column, int32_t row) const
{
    if (!IsPlane(plane) || !IsInside(column, row) || !HasPlanes())
        return PATH_CELL_BLOCKED;
    return m_Planes[static_cast<size_t>(plane)]->GetRegion(column, row);
}

uint16_t PathPlanner::GetGridCell(int32_t plane, int32_t column, int32_t row) const
{
    if (!IsPlane(plane) || !IsInside(column, row))
        return PATH_CELL_BLOCKED;
    return m_Grids[static_cast<size_t>(plane)][CellIndex(column, row)];
}

bool PathPlanner::IsOutsideMap(int32_t column, int32_t row) const { return !IsInside(column, row); }

void PathPlanner::ClampToMap(int32_t& column, int32_t& row) const
{
    // The inner max keeps the upper bound from falling to -1 on an empty map, where std::clamp
    // would be undefined; the result there is (0, 0).
    column = std::clamp(column, 0, std::max(m_Width - 1, 0));
    row = std::clamp(row, 0, std::max(m_Height - 1, 0));
}

const CPathPlane* PathPlanner::GetPlane(int32_t plane) const
{
    return IsPlane(plane) && HasPlanes() ? m_Planes[static_cast<size_t>(plane)].get() : nullptr;
}

CPathPlane* PathPlanner::GetPlane(int32_t plane)
{
    return IsPlane(plane) && HasPlanes() ? m_Planes[static_cast<size_t>(plane)].get() : nullptr;
}

bool PathPlanner::FindNearestReachable(int32_t plane, const CPoint2D& start, int32_t& column, int32_t& row,
                                       int32_t radius, const CallTarget* range, CHandle* target, int32_t secondPlane,
                                       int32_t* secondColumn, int32_t* secondRow) const
{
    ++m_NearestSearches;
    if (!IsPlane(plane) || secondPlane >= PATH_PLANE_COUNT || !HasPlanes())
        return false;
    const CPathPlane* second = nullptr;
    // A negative second plane, or a missing out pointer, means a search without one; a number past
    // the last plane has already failed above.
    if (secondPlane >= 0 && secondColumn != nullptr && secondRow != nullptr)
        second = m_Planes[static_cast<size_t>(secondPlane)].get();
    int c = column, r = row;
    int sc = 0, sr = 0;
    // The adapter lives on this stack frame until the search returns, and is built only when there
    // is a target.
    std::optional<CHandlePathTarget> approached;
    if (target != nullptr)
        approached.emplace(*target);
    const bool found = m_Planes[static_cast<size_t>(plane)]->FindNearestReachable(
        start, c, r, radius, range, approached ? &*approached : nullptr, second, &sc, &sr);
    // Written back whether or not a cell was found; the second cell's out pointers change only on
    // success.
    column = c;
    row = r;
    if (found && second != nullptr) {
        *secondColumn = sc;
        *secondRow = sr;
    }
    return found;
}

void PathPlanner::FindNearestReachableForAll(int32_t plane, std::vector<CPathPlane::NearestRequest>& requests) const
{
    ++m_NearestSearches;
    if (!IsPlane(plane) || !HasPlanes()) {
        // Every request gets a definite answer, so nobody reads a result left over from an earlier
        // batch.
        for (CPathPlane::NearestRequest& request : requests) {
            request.column = request.row = 0;
            request.found = false;
        }
        return;
    }
    m_Planes[static_cast<size_t>(plane)]->FindNearestReachableForAll(requests);
}

bool PathPlanner::GetNearestReachablePosition(int32_t plane, int32_t& column, int32_t& row) const
{
    if (!IsPlane(plane)) {
        Logger().Error("wrong pphandle in GetNearestReachablePosition\n");
        return false;
    }
    if (!HasPlanes())
        return false;
    int c = column, r = row;
    const bool found = m_Planes[static_cast<size_t>(plane)]->FindNearestFreeCell(c, r);
    column = c;
    row = r;
    return found;
}

// The out parameters are inputs as well: the search starts at the cell they hold and looks for the
// region of (column, row). If that cell has region 7 and they hold (40, 12), the result is the
// cell of region 7 found nearest to (40, 12).
bool PathPlanner::GetNearestReachablePosition(int32_t plane, int32_t column, int32_t row, int32_t& outColumn,
                                              int32_t& outRow) const
{
    if (!IsPlane(plane)) {
        Logger().Error("wrong pphandle in GetNearestReachablePosition\n");
        return false;
    }
    const uint16_t region = GetRegionId(plane, column, row);
    if (region == PATH_CELL_BLOCKED || !HasPlanes())
        return false;
    int c = outColumn, r = outRow;
    const bool found = m_Planes[static_cast<size_t>(plane)]->FindNearestCellInRegion(c, r, region);
    outColumn = c;
    outRow = r;
    return found;
}

bool PathPlanner::getdirectpath(int32_t plane, int32_t fromColumn, int32_t fromRow, int32_t& toColumn,
                                int32_t& toRow, std::vector<PathCell>& points)
{
    if (!IsPlane(plane)) {
        Logger().Error("wrong pp-handle! in getdirectpath\n");
        return false;
    }
    if (!IsInside(fromColumn, fromRow) || !IsInside(toColumn, toRow) || !HasPlanes())
        return false;
    const CPathPlane& pathPlane = *m_Planes[static_cast<size_t>(plane)];
    // Comparing regions first spares the search a hopeless flood. An unreachable target is
    // replaced by the nearest cell the start can reach, with no ring limit (-1), and the caller
    // sees the new target even if the search then fails.
    if (!pathPlane.IsReachable(fromColumn, fromRow, toColumn, toRow)) {
        int c = toColumn, r = toRow;
        if (!pathPlane.FindNearestReachable(CPoint2D(IntToFixed(fromColumn), IntToFixed(fromRow)), c, r, -1)) {
            m_AStar.SetFailed();
            return false;
        }
        toColumn = c;
        toRow = r;
    }
    // Cleared only here, so the refusals above leave the caller's old points in place; the return
    // value has to be checked before they are used.
    points.clear();
    if (toColumn == fromColumn && toRow == fromRow)
        return true;
    // From the target to the start, so that the chain read from the start's node along the
    // parents leads towards the target.
    if (!m_AStar.FindPath(toColumn, toRow, fromColumn, fromRow, plane))
        return false;
    // The loop stops before adding the end node, the target: a straight walk from (2, 5) to (5, 5)
    // yields (2, 5), (3, 5), (4, 5).
    for (const AStar::Node* node = m_AStar.GetResultNode(); !m_AStar.IsAtEnd(node); node = m_AStar.GetParent(node))
        points.push_back(PathCell{node->column, node->row});
    return true;
}

// Goes straight into the grid, past the labels and the dirty rectangle, so regions and large
// planes know nothing of it. Restore before any flush or cell write, which would take the value
// for a real one.
void PathPlanner::SetTempCell(int32_t plane, int32_t column, int32_t row, uint16_t value)
{
    if (!IsPlane(plane) || !IsInside(column, row))
        return;
    uint16_t& cell = m_Grids[static_cast<size_t>(plane)][CellIndex(column, row)];
    m_TempCell = TempCell{plane, column, row, cell};
    cell = value;
}

void PathPlanner::RestoreTempCell()
{
    if (!IsPlane(m_TempCell.plane) || !IsInside(m_TempCell.column, m_TempCell.row))
        return;
    m_Grids[static_cast<size_t>(m_TempCell.plane)][CellIndex(m_TempCell.column, m_TempCell.row)] = m_TempCell.value;
    // Marks the record as used, so a second restore does nothing instead of undoing later changes
    // to that cell.
    m_TempCell.plane = -1;
}

// One routine for both directions. Loading also needs built planes, since the saved cells replace
// those of a map already set up with the same size.
void PathPlanner::Serialize(CTextArchive& archive)
{
    constexpr int kOptional = -1;
    if (!HasPlanes() || !m_Built || !archive.BeginSection("m_PathPlanner", kOptional))
        return;
    // Changes not yet carried into the derived planes stay pending, as they were.
    int32_t pending[5] = {m_PendingMask, m_DirtyMinColumn, m_DirtyMinRow, m_DirtyMaxColumn, m_DirtyMaxRow};
    archive.MemberIntArray("m_Pending", pending, 5, 0);
    const size_t cells = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    char name[16];
    for (int32_t i = 0; i < PATH_PLANE_COUNT; ++i) {
        std::snprintf(name, sizeof name, "Plane%d", i);
        if (!archive.BeginSection(name, kOptional))
            continue;
        std::vector<uint16_t>& grid = m_Grids[static_cast<size_t>(i)];
        CPathPlane& plane = *m_Planes[static_cast<size_t>(i)];
        int32_t counter = plane.GetLabelCounter();
        bool valid = plane.IsValid();
        archive.MemberInt("m_LabelCounter", counter, 0);
        archive.MemberBool("m_Valid", valid, 0);
        // Runs of equal cells, row after row: value, length.
        std::vector<int32_t> runs;
        // Runs carry on across row ends, as the grid is one array: three blocked cells followed by
        // two of region 5 become 65535, 3, 5, 2.
        if (!archive.IsLoading()) {
            for (size_t at = 0; at < grid.size();) {
                size_t end = at + 1;
                while (end < grid.size() && grid[end] == grid[at])
                    ++end;
                runs.push_back(grid[at]);
                runs.push_back(static_cast<int32_t>(end - at));
                at = end;
            }
        }
        archive.MemberArray("m_Cells", runs, 0);
        // Closed before any of the continues below, so a rejected plane still leaves the archive's
        // sections balanced.
        archive.EndSection(name);
        if (!archive.IsLoading())
            continue;
        // Unpacked into a buffer first, so a plane that does not fit leaves the live grid
        // untouched.
        std::vector<uint16_t> loaded;
        bool fits = runs.size() % 2 == 0 && counter >= 0 && counter <= 0xFFFF && grid.size() == cells;
        for (size_t k = 0; fits && k < runs.size(); k += 2) {
            const int32_t value = runs[k], length = runs[k + 1];
            // The length is tested as positive before it is cast to an unsigned type. As loaded
            // never grows beyond cells, the subtraction cannot wrap, and an oversized run is
            // refused before memory is taken for it.
            fits = value >= 0 && value <= 0xFFFF && length > 0 &&
                   static_cast<size_t>(length) <= cells - loaded.size();
            if (fits)
                loaded.insert(loaded.end(), static_cast<size_t>(length), static_cast<uint16_t>(value));
        }
        if (!fits || loaded.size() != cells) {
            Logger().Warning("PathPlanner: gespeicherte Pfadebene %d passt nicht zur Karte, sie bleibt wie gebaut.\n", i);
            continue;
        }
        // Copied into the existing storage, not swapped, because the search and the plane were
        // given its address. The label counter and validity follow at once, as they belong to
        // exactly these cells.
        std::copy(loaded.begin(), loaded.end(), grid.begin());
        plane.RestoreLabels(static_cast<uint16_t>(counter), valid);
    }
    archive.EndSection("m_PathPlanner");
    if (archive.IsLoading()) {
        // The loaded objects' own writes are in the saved cells already.
        m_PendingMask = pending[0] & PATH_MASK_ALL;
        m_DirtyMinColumn = pending[1];
        m_DirtyMinRow = pending[2];
        m_DirtyMaxColumn = pending[3];
        m_DirtyMaxRow = pending[4];
    }
}
