/*
 * Keeps the world's objects in lists by place, so that searches look only at the sectors around a
 * point or under a rectangle. An ordinary object stands in its sector's general list; a mover also
 * stands in the mover list and in the fine cells under its collision square; trees have lists of
 * their own. Places are worked out from the object's current position, so RemoveHandle must run
 * before a move and AddHandle after it, unless KeepsCells allows RefileInPlace. Registered areas
 * are told of both. After a load, BindLoadedAreas and RestoreLoadedOrder finish what Serialize
 * read.
 */
#include "world/SectorGrid.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

#include <algorithm>
#include <cstdio>

namespace {
// Stands for "no radius": no signed 32-bit distance is greater, so the radius test turns nothing
// away.
constexpr Fixed kNoLimit = 0x7FFFFFFF;
constexpr int32_t kHalfSector = SECTOR_SIZE / 2;

// std::clamp(v, 0, max) on values: asked for every bound of every walker's square each step, where
// the reference form kept its operands in memory.
[[gnu::always_inline]] inline int32_t ClampCell(int32_t v, int32_t max)
{
    return v < 0 ? 0 : (max < v ? max : v);
}

// Whether a disc of radius r covers the same cells along an axis at before and after.
[[gnu::always_inline]] inline bool SameCellSpan(Fixed before, Fixed after, Fixed r, int32_t max)
{
    // Both edges are compared because a disc can reach into a new cell while its centre stays in
    // the old one. Clamping comes first, so edges beyond the map count as equal: cells -3 and -1
    // both become 0.
    return ClampCell(FixedToInt(WrapSub(before, r)), max) == ClampCell(FixedToInt(WrapSub(after, r)), max) &&
           ClampCell(FixedToInt(WrapAdd(before, r)), max) == ClampCell(FixedToInt(WrapAdd(after, r)), max);
}

// Whether it has the behaviour, enabled or not (HasProperty with disabled ones), by the table's
// inline look-up: asked at every filing of every walker.
[[gnu::always_inline]] inline bool IsMover(const CHandle* handle)
{
    return handle->GetProperty(PROPERTY_WALKING) || handle->GetProperty(PROPERTY_MULTI_PART) ||
           handle->GetProperty(PROPERTY_TRAIN);
}

} // namespace

CSectorGrid::~CSectorGrid()
{
    Clear();
}

bool CSectorGrid::Init(int32_t mapWidth, int32_t mapHeight, PathPlanner* planner, CHandleManager* manager)
{
    // A second Init starts from empty lists; the objects have to be filed again.
    if (m_Initialized)
        Clear();
    m_PathPlanner = planner;
    m_HandleManager = manager;
    // Only whole sectors count: a width of 2 * SECTOR_SIZE + 5 cells gives 2 sectors, and an
    // object in the last 5 cells is outside for AddHandle.
    m_W = std::max(0, mapWidth / SECTOR_SIZE);
    m_H = std::max(0, mapHeight / SECTOR_SIZE);
    const size_t sectors = static_cast<size_t>(m_W) * static_cast<size_t>(m_H);
    // The three sector tables have one list per sector, the fine table one per map cell.
    if (!m_General.Init(sectors) || !m_Movers.Init(sectors) || !m_Trees.Init(sectors) ||
        !m_Fine.Init(sectors * SECTOR_SIZE * SECTOR_SIZE)) {
        Logger().Warning("CSectorGrid: kein Speicher f\xfcr die Listen.\n");
        Clear();
        return false;
    }
    // One bit per fine cell, rounded up to whole words: 65 cells need (65 + 63) / 64 = 2.
    m_FineFiled.assign((m_Fine.size() + 63) / 64, 0);
    m_Listed.fill(0);
    m_Initialized = true;
    return true;
}

void CSectorGrid::Clear()
{
    m_General.Clear();
    m_Movers.Clear();
    m_Trees.Clear();
    m_Fine.Clear();
    m_FineFiled.clear();
    m_Listed.fill(0);
    // Destroys the areas, but m_LastAreaKey stays, so areas registered later go on with the
    // numbering.
    m_Areas.clear();
    m_W = m_H = 0;
    m_Initialized = false;
}

// ---- filing ----

void CSectorGrid::SweepOut(const CHandle* handle)
{
    // A bucket without entries clears the handle of every list without the sweep: a load files
    // thousands of objects this way while the sectors fill.
    uint32_t& listed = Listed(handle);
    if (listed == 0)
        return;
    // The counter covers the general and mover lists together and must drop by exactly what was
    // erased, or the early return above would skip entries that still exist. Tree lists and fine
    // cells are not swept here.
    listed -= static_cast<uint32_t>(m_General.EraseEverywhere(handle) + m_Movers.EraseEverywhere(handle));
}

[[gnu::always_inline]] inline void CSectorGrid::FineSquare(const CHandle* handle, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const
{
    FineSquareAt(handle->GetPos().m_x, handle->GetPos().m_z, handle->GetColRadius(), x0, z0, x1, z1);
}

// The bounds are inclusive cell numbers. An edge beyond the map is pulled to the border cell, so
// the square holds at least one cell on a map that has sectors.
[[gnu::always_inline]] inline void CSectorGrid::FineSquareAt(Fixed x, Fixed z, Fixed r, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const
{
    const int32_t maxX = m_W * SECTOR_SIZE - 1, maxZ = m_H * SECTOR_SIZE - 1;
    x0 = ClampCell(FixedToInt(WrapSub(x, r)), maxX);
    x1 = ClampCell(FixedToInt(WrapAdd(x, r)), maxX);
    z0 = ClampCell(FixedToInt(WrapSub(z, r)), maxZ);
    z1 = ClampCell(FixedToInt(WrapAdd(z, r)), maxZ);
}

// Asked before a step: would the object at the new cell and position stand in exactly the same
// lists? If so, RefileInPlace can replace RemoveHandle and AddHandle.
bool CSectorGrid::KeepsCells(const CHandle* handle, int32_t cellX, int32_t cellZ, Fixed x, Fixed z) const
{
    // RefileInPlace neither tells areas about a move nor handles tree lists, so one registered
    // area or a tree is enough to force the full way.
    if (!handle || !m_Initialized || !m_Areas.empty() || handle->GetHandleList() == HANDLE_LIST_TREES)
        return false;
    const int32_t cx = handle->GetRasterPos().x, cz = handle->GetRasterPos().y;
    if (cx < 0 || cz < 0 || cellX < 0 || cellZ < 0)
        return false;
    // All four are not negative: their sectors by unsigned division, a shift.
    const auto sector = [](int32_t cell) { return static_cast<int32_t>(static_cast<uint32_t>(cell) / SECTOR_SIZE); };
    // Only the sector has to stay the same; the cell within it may change, because the sector
    // lists do not depend on it.
    if (!IsSectorInside(sector(cx), sector(cz)) || sector(cx) != sector(cellX) || sector(cz) != sector(cellZ))
        return false;
    // Without fine lists the sector alone decides.
    if (m_Fine.empty())
        return true;
    // FineSquare before and after, compared bound by bound (asked for every walker each step).
    const Fixed r = handle->GetColRadius();
    const int32_t maxX = m_W * SECTOR_SIZE - 1, maxZ = m_H * SECTOR_SIZE - 1;
    return SameCellSpan(handle->GetPos().m_x, x, r, maxX) && SameCellSpan(handle->GetPos().m_z, z, r, maxZ);
}

// Has the effect of RemoveHandle followed by AddHandle for a step that KeepsCells accepted,
// without telling areas. It does not matter whether the object already has its new position, as
// both positions lead to the same sector and cells.
void CSectorGrid::RefileInPlace(CHandle* handle)
{
    // Removing and adding leave the handle last in its sector's lists and in each of its cells.
    // KeepsCells found the cell inside the map, so not negative.
    const size_t s = SectorIndex(static_cast<int32_t>(static_cast<uint32_t>(handle->GetRasterPos().x) / SECTOR_SIZE),
                                 static_cast<int32_t>(static_cast<uint32_t>(handle->GetRasterPos().y) / SECTOR_SIZE));
    const bool mover = IsMover(handle);
    const std::span<CHandle* const> general = m_General.List(s);
    const auto listed = std::find(general.begin(), general.end(), handle);
    if (listed == general.end()) {
        // Not in its own sector: RemoveHandle would have swept every list.
        SweepOut(handle);
        m_General.PushBack(s, handle);
        if (mover)
            m_Movers.PushBack(s, handle);
        // A mover has just gained two entries, one in each table; another object has gained one.
        Listed(handle) += mover ? 2 : 1;
    } else {
        m_General.ShiftToBack(s, static_cast<size_t>(listed - general.begin()));
        // The object may have gained or lost its mover behaviour since it was last filed. The
        // mover list is put right here, and the counter follows only when the number of entries
        // really changed.
        if (mover) {
            if (m_Movers.MoveFirstToBack(s, handle))
                Listed(handle) += 1;
        } else if (m_Movers.EraseFirst(s, handle))
            Listed(handle) -= 1;
    }
    if (m_Fine.empty())
        return;
    int32_t x0, z0, x1, z1;
    FineSquare(handle, x0, z0, x1, z1);
    const int32_t width = m_W * SECTOR_SIZE;
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            // Cells are numbered row by row: with a width of 128, cell (5, 2) is 5 + 2 * 128 =
            // 261.
            const size_t index = static_cast<size_t>(x + z * width);
            if (mover) {
                m_Fine.MoveAllToBack(index, handle);
                m_FineFiled[index / 64] |= uint64_t{1} << (index % 64);
            } else
                m_Fine.EraseAll(index, handle);
        }
}

void CSectorGrid::RegisterFineCells(CHandle* handle)
{
    // The old square goes whole, so filing twice never lists an object twice in a cell.
    UnregisterFineCells(handle);
    FileFineCells(handle);
}

// Adds without looking for an older entry, so the object must not be in these cells yet.
// RegisterFineCells sees to that; AddHandle calls this directly only for an unfiled object.
void CSectorGrid::FileFineCells(CHandle* handle)
{
    if (!IsMover(handle) || m_Fine.empty())
        return;
    int32_t x0, z0, x1, z1;
    FineSquare(handle, x0, z0, x1, z1);
    const int32_t width = m_W * SECTOR_SIZE;
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            const size_t index = static_cast<size_t>(x + z * width);
            m_Fine.PushBack(index, handle);
            // Marks the cell as having been filed into. The erasing methods here leave the bit
            // set, so it does not prove that the cell still has entries.
            m_FineFiled[index / 64] |= uint64_t{1} << (index % 64);
        }
}

void CSectorGrid::UnregisterFineCells(CHandle* handle)
{
    if (m_Fine.empty())
        return;
    // The square comes from the present position and radius, not from a stored one. After either
    // has changed, entries outside the new square would be missed.
    int32_t x0, z0, x1, z1;
    FineSquare(handle, x0, z0, x1, z1);
    const int32_t width = m_W * SECTOR_SIZE;
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
            m_Fine.EraseAll(static_cast<size_t>(x + z * width), handle);
}

// With unfiled set, the caller promises that the object is in no list, and the search for old
// entries is left out. A wrong promise would list it twice.
void CSectorGrid::AddHandle(CHandle* handle, bool unfiled)
{
    if (!handle)
        return;
    const int32_t cx = handle->GetRasterPos().x, cz = handle->GetRasterPos().y;
    // Negative cells are outside too, although their sector would round to 0.
    if (cx < 0 || cz < 0 || !IsSectorInside(cx / SECTOR_SIZE, cz / SECTOR_SIZE)) {
        Logger().WarningObject(handle->GetHID(), "Sitzt au\xdf" "erhalb des Levels. Wird ignoriert.\n");
        // An object outside is neither filed nor shown to the areas.
        return;
    }
    const size_t s = SectorIndex(cx / SECTOR_SIZE, cz / SECTOR_SIZE);
    if (handle->GetHandleList() == HANDLE_LIST_TREES) {
        // Erasing first keeps a tree filed twice from being listed twice. Trees do not count in
        // Listed.
        m_Trees.EraseFirst(s, handle);
        m_Trees.PushBack(s, handle);
    } else if (unfiled) {
        // A walker's cell change: RemoveHandle has just taken it out of every list.
        m_General.PushBack(s, handle);
        const bool mover = IsMover(handle);
        if (mover)
            m_Movers.PushBack(s, handle);
        Listed(handle) += mover ? 2 : 1;
        FileFineCells(handle);
    } else {
        // Looks in the present sector only. An entry in another sector has to be removed by
        // RemoveHandle before the object moves.
        const uint32_t unlinked = (m_General.EraseFirst(s, handle) ? 1 : 0) + (m_Movers.EraseFirst(s, handle) ? 1 : 0);
        m_General.PushBack(s, handle);
        const bool mover = IsMover(handle);
        if (mover)
            m_Movers.PushBack(s, handle);
        // The difference may be negative, and unsigned arithmetic carries it: a former mover with
        // 2 old entries and 1 new one adds 1 - 2, which wraps round and lowers the counter by 1.
        Listed(handle) += (mover ? 2 : 1) - unlinked;
        RegisterFineCells(handle);
    }
    // Trees get here too, so areas can watch them.
    for (auto& [key, area] : m_Areas)
        area->UpdateHandle(handle);
}

// True only if the object stood in the list of its own sector. On false it has still been searched
// for elsewhere and taken out.
bool CSectorGrid::RemoveHandle(CHandle* handle)
{
    if (!handle || !m_Initialized)
        return false;
    const int32_t cx = handle->GetRasterPos().x, cz = handle->GetRasterPos().y;
    const bool inside = cx >= 0 && cz >= 0 && IsSectorInside(cx / SECTOR_SIZE, cz / SECTOR_SIZE);
    // The 0 for an object outside is never used as a sector: the look-ups below are guarded by
    // inside or found.
    const size_t s = inside ? SectorIndex(cx / SECTOR_SIZE, cz / SECTOR_SIZE) : 0;
    // An object not found in its own sector is taken out wherever it is listed, so that no
    // list keeps a pointer to an object that is about to go.
    bool found = inside;
    if (handle->GetHandleList() == HANDLE_LIST_TREES) {
        found = found && m_Trees.EraseFirst(s, handle);
        // Trees have no counter to tell that nothing is listed, so this sweep always runs.
        if (!found)
            m_Trees.EraseEverywhere(handle);
    } else {
        const uint32_t mover = inside && m_Movers.EraseFirst(s, handle) ? 1 : 0;
        UnregisterFineCells(handle);
        found = found && m_General.EraseFirst(s, handle);
        // Lowered before the sweep, so that SweepOut sees only what may be left. If the bucket
        // held nothing but one mover, correctly filed, it goes from 2 to 0.
        Listed(handle) -= mover + (found ? 1 : 0);
        if (!found)
            SweepOut(handle);
    }
    // Movers are refiled out and in at each cell change, so an object that no longer passes
    // an area's rule leaves its list at its next cell change.
    for (auto& [key, area] : m_Areas)
        area->RemoveHandle(handle);
    return found;
}

// ---- queries ----

bool CSectorGrid::UsesTreeList(const MatchRule& filter, int32_t player) const
{
    // A search looks at trees or at the other objects, never at both. Either the player number or
    // the filter's mode can choose the trees.
    return player == HANDLE_LIST_TREES || (filter.m_Mode & MM_HL_TREELIST);
}

Fixed CSectorGrid::Distance(CHandle* handle, const CPoint2D& position, bool outline) const
{
    // With outline the object itself measures how far the position is; otherwise the distance runs
    // to its own position.
    return outline ? handle->GetDistanceToPos(position) : PointDistance(handle->GetPos(), position);
}

CHandle* CSectorGrid::VisitSector(int32_t sx, int32_t sz, const CPoint2D& position, const Search& search) const
{
    // Lets RingSearch walk over the map's border without checks of its own.
    if (!IsSectorInside(sx, sz))
        return nullptr;
    const std::span<CHandle* const> list =
        (UsesTreeList(*search.filter, search.player) ? m_Trees : m_General).List(SectorIndex(sx, sz));
    // A copy, since the range in it is changed for each object below while the caller's filter is
    // shared by all sectors.
    MatchRule filter = *search.filter;
    const Fixed maxRange = filter.m_Target.m_MaxRange;
    CHandle* best = nullptr;
    Fixed bestDistance = kNoLimit;
    for (CHandle* handle : list) {
        const Fixed d = Distance(handle, position, search.outline);
        // The distance is tested before the match. In a nearest search an equally distant later
        // object is skipped, so the first in the list wins and list order affects the result.
        if (d > search.radius || (search.nearest && best && d >= bestDistance))
            continue;
        // An outline search widens the filter's own range by the object's radius: a range of 10
        // and a radius of 2 give 12. A negative range is left as it is.
        filter.m_Target.m_MaxRange =
            (search.outline && maxRange >= 0) ? WrapAdd(maxRange, handle->GetColRadius()) : maxRange;
        if (!handle->Match(filter, search.player, nullptr))
            continue;
        if (search.collect)
            search.collect->push_back(handle);
        if (!best || d < bestDistance) {
            best = handle;
            bestDistance = d;
        }
    }
    return best;
}

// Visits the sector of the position, then square rings around it up to limit. A collecting search
// goes through all rings; a nearest search may stop early.
CHandle* CSectorGrid::RingSearch(const CPoint2D& position, const Search& search, int32_t limit) const
{
    const int32_t sx = FixedToInt(position.m_x) / SECTOR_SIZE;
    const int32_t sz = FixedToInt(position.m_z) / SECTOR_SIZE;
    CHandle* best = VisitSector(sx, sz, position, search);
    Fixed bestDistance = best ? Distance(best, position, search.outline) : kNoLimit;
    const auto consider = [&](int32_t x, int32_t z) {
        CHandle* found = VisitSector(x, z, position, search);
        if (!found)
            return;
        const Fixed d = Distance(found, position, search.outline);
        // Strictly less, so at equal distance the sector visited first keeps its object.
        if (!best || d < bestDistance) {
            best = found;
            bestDistance = d;
        }
    };
    for (int32_t i = 1; i <= limit; ++i) {
        const int32_t L = sx - i, R = sx + i, T = sz - i, B = sz + i;
        // Each side takes 2 * i sectors and leaves one corner to the next side, so none is visited
        // twice. Around (5, 5) with i = 1: top (4,4) (5,4), bottom (5,6) (6,6), left (4,5) (4,6),
        // right (6,4) (6,5), which makes 8. A second visit would collect objects twice.
        for (int32_t k = 0; k < 2 * i; ++k) {
            consider(L + k, T);
            consider(L + 1 + k, B);
            consider(L, T + 1 + k);
            consider(R, T + k);
        }
        // Tested only after a ring, so a hit in the middle sector does not end the search: a
        // nearer object may stand just across its border.
        if (search.nearest && best && bestDistance <= search.radius)
            return best;
    }
    return best && bestDistance <= search.radius ? best : nullptr;
}

CHandle* CSectorGrid::FindNearest(const CPoint2D& position, const MatchRule& filter, Fixed radius, int32_t player,
                                  Fixed extra) const
{
    const int32_t sx = FixedToInt(position.m_x) / SECTOR_SIZE;
    const int32_t sz = FixedToInt(position.m_z) / SECTOR_SIZE;
    if (!IsSectorInside(sx, sz))
        return nullptr;
    // An extra of 0 or more does two things: it lengthens a given radius, and it makes the search
    // measure by outline (below). A negative radius stays unlimited.
    if (radius >= 0 && extra >= 0)
        radius = WrapAdd(radius, extra);
    int32_t limit = std::max(m_W, m_H);
    // A radius shorter than a sector needs ring 1, because the position may be near a border; one
    // of 2.5 sectors needs 2 + 1 = 3 rings. More rings than the map's longer side would find
    // nothing.
    if (radius >= 0)
        limit = std::min(FixedToInt(radius) / SECTOR_SIZE + 1, limit);
    else
        radius = kNoLimit;
    const Search search{&filter, radius, player, extra >= 0, true, nullptr};
    return RingSearch(position, search, limit);
}

bool CSectorGrid::CollectInRange(HandlePtrList& result, const CPoint2D& position, const MatchRule& filter, Fixed radius,
                                 int32_t player, bool outline) const
{
    const int32_t sx = FixedToInt(position.m_x) / SECTOR_SIZE;
    const int32_t sz = FixedToInt(position.m_z) / SECTOR_SIZE;
    if (!IsSectorInside(sx, sz))
        return false;
    int32_t limit = std::max(m_W, m_H);
    if (radius >= 0)
        limit = std::min(FixedToInt(radius) / SECTOR_SIZE + 1, limit);
    else
        radius = kNoLimit;
    // nearest is off, so closer hits do not hide farther ones and the rings are all visited.
    // Results come in the order of the visit, not by distance.
    const Search search{&filter, radius, player, outline, false, &result};
    RingSearch(position, search, limit);
    // result is added to, not emptied. Entries it already had make the answer true as well.
    return !result.empty();
}

bool CSectorGrid::AnyInRect(const CellRect& rect, const MatchRule& filter, int32_t player) const
{
    // std::clamp needs an upper bound not below the lower one, which a grid without sectors would
    // break.
    if (m_W <= 0 || m_H <= 0)
        return false;
    // A rectangle beyond the map is clamped to the border sectors; the test of each object's cell
    // below keeps those that are not really in it from counting.
    const int32_t c0 = std::clamp(rect.left / SECTOR_SIZE, 0, m_W - 1);
    const int32_t c1 = std::clamp(rect.right / SECTOR_SIZE, 0, m_W - 1);
    const int32_t r0 = std::clamp(rect.top / SECTOR_SIZE, 0, m_H - 1);
    const int32_t r1 = std::clamp(rect.bottom / SECTOR_SIZE, 0, m_H - 1);
    const bool trees = UsesTreeList(filter, player);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            for (const CHandle* handle : (trees ? m_Trees : m_General).List(SectorIndex(c, r)))
                if (rect.ContainsInclusive(handle->GetRasterPos().x, handle->GetRasterPos().y) &&
                    handle->Match(filter, player, nullptr))
                    return true;
    return false;
}

void CSectorGrid::CollectInRect(const CellRect& rect, HandlePtrList& result, const MatchRule& filter,
                                int32_t player) const
{
    if (m_W <= 0 || m_H <= 0)
        return;
    const int32_t c0 = std::clamp(rect.left / SECTOR_SIZE, 0, m_W - 1);
    const int32_t c1 = std::clamp(rect.right / SECTOR_SIZE, 0, m_W - 1);
    const int32_t r0 = std::clamp(rect.top / SECTOR_SIZE, 0, m_H - 1);
    const int32_t r1 = std::clamp(rect.bottom / SECTOR_SIZE, 0, m_H - 1);
    const bool trees = UsesTreeList(filter, player);
    // Results are appended sector by sector, row by row, and in list order within a sector.
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            for (CHandle* handle : (trees ? m_Trees : m_General).List(SectorIndex(c, r)))
                if (rect.ContainsInclusive(handle->GetRasterPos().x, handle->GetRasterPos().y) &&
                    handle->Match(filter, player, nullptr))
                    result.push_back(handle);
}

// A coarse collection: it takes whole sectors without testing the objects' cells or a filter, so
// callers also get objects outside the given rectangle.
void CSectorGrid::CollectInSectors(int32_t left, int32_t top, int32_t right, int32_t bottom, HandlePtrList& result,
                                   bool moversOnly) const
{
    if (m_W <= 0 || m_H <= 0)
        return;
    const auto low = [](int32_t cell) {
        const int32_t sector = cell / SECTOR_SIZE;
        // Starts one sector earlier if the cell lies in the first half of its sector. With S for
        // SECTOR_SIZE, cell 2 * S + kHalfSector - 1 gives sector 1, while 2 * S + kHalfSector
        // gives 2. The right and bottom edges are not widened like this.
        return std::max(0, cell % SECTOR_SIZE < kHalfSector ? sector - 1 : sector);
    };
    // low never answers below 0, so only the upper bound is needed.
    const int32_t c0 = std::min(low(left), m_W - 1), r0 = std::min(low(top), m_H - 1);
    const int32_t c1 = std::clamp(right / SECTOR_SIZE, 0, m_W - 1);
    const int32_t r1 = std::clamp(bottom / SECTOR_SIZE, 0, m_H - 1);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const size_t s = SectorIndex(c, r);
            if (moversOnly) {
                const std::span<CHandle* const> movers = m_Movers.List(s);
                result.insert(result.end(), movers.begin(), movers.end());
            } else {
                const std::span<CHandle* const> general = m_General.List(s), trees = m_Trees.List(s);
                result.insert(result.end(), general.begin(), general.end());
                result.insert(result.end(), trees.begin(), trees.end());
            }
        }
}

// ---- areas ----

int32_t CSectorGrid::RegisterArea(std::unique_ptr<CArea> area)
{
    if (!area)
        return 0;
    // Counts up before use, so in normal counting 0 stays free to say that no area was registered.
    const int32_t key = ++m_LastAreaKey;
    // Taken before the move, which leaves area empty.
    CArea* a = area.get();
    m_Areas[key] = std::move(area);
    HandlePtrList candidates;
    // The area starts with the objects already on the map; later changes reach it through
    // AddHandle and RemoveHandle. The bounds give a rough choice, and Contains then decides by the
    // area's own shape.
    CollectInRect(a->GetBounds(), candidates, a->GetMatchRule(), a->GetPlayer());
    for (CHandle* handle : candidates)
        if (a->Contains(handle->GetRasterPos().x, handle->GetRasterPos().y))
            a->GetHandles().push_back(handle);
    return key;
}

void CSectorGrid::UnregisterArea(int32_t key)
{
    // An unknown key erases nothing, so a key may be given back twice.
    m_Areas.erase(key);
}

int32_t CSectorGrid::GetAreaCount(int32_t key) const
{
    const auto it = m_Areas.find(key);
    return it == m_Areas.end() ? 0 : static_cast<int32_t>(it->second->GetHandles().size());
}

const HandlePtrList* CSectorGrid::GetAreaHandles(int32_t key) const
{
    const auto it = m_Areas.find(key);
    // Null tells an unknown key from an empty area, which GetAreaCount cannot do. The list belongs
    // to the area and dies with it, on UnregisterArea, Clear or a load of the areas.
    return it == m_Areas.end() ? nullptr : &it->second->GetHandles();
}

const CArea* CSectorGrid::GetArea(int32_t key) const
{
    const auto it = m_Areas.find(key);
    return it == m_Areas.end() ? nullptr : it->second.get();
}

namespace {
// The lists whose order a savegame keeps, by the name it keeps them under.
const char* const kOrderNames[4] = {"m_GeneralOrder", "m_MoverOrder", "m_TreeOrder", "m_FineOrder"};
} // namespace

bool CSectorGrid::Serialize(CTextArchive& archive)
{
    SerializeAreas(archive);
    // Optional: savegames from before the order was saved load in filing order.
    constexpr int kOptional = -1;
    for (int k = 0; k < 4; ++k) {
        // On saving this is only a buffer, emptied again after the write. On loading it keeps the
        // numbers until RestoreLoadedOrder, since the lists cannot be sorted before the objects
        // are filed.
        std::vector<int32_t>& order = m_LoadedOrder[k];
        order.clear();
        if (!archive.IsLoading())
            for (size_t i = 0; i < ListCount(k); ++i) {
                const std::span<CHandle* const> list = OrderList(k, i);
                // A single object has no order to keep.
                if (list.size() < 2)
                    continue;
                // One record is the list's index, its length and then the objects' numbers in
                // order. List 12 with objects 7 and 3 becomes 12, 2, 7, 3.
                order.push_back(static_cast<int32_t>(i));
                order.push_back(static_cast<int32_t>(list.size()));
                for (const CHandle* handle : list)
                    order.push_back(static_cast<int32_t>(handle->GetHID()));
            }
        archive.SerializeArray(kOrderNames[k], order, kOptional);
        if (!archive.IsLoading())
            order.clear();
    }
    return true;
}

size_t CSectorGrid::ListCount(int kind) const
{
    return kind == kFineOrder ? m_Fine.size() : SectorLists(kind).size();
}

std::span<CHandle*> CSectorGrid::OrderList(int kind, size_t index)
{
    return kind == kFineOrder ? m_Fine.Entries(index) : SectorLists(kind).Entries(index);
}

CSectorGrid::SectorListTable& CSectorGrid::SectorLists(int kind)
{
    // Kinds other than 0 and 1 end up at the trees, so callers must deal with kFineOrder before
    // asking here.
    return kind == 0 ? m_General : kind == 1 ? m_Movers : m_Trees;
}

const CSectorGrid::SectorListTable& CSectorGrid::SectorLists(int kind) const
{
    return kind == 0 ? m_General : kind == 1 ? m_Movers : m_Trees;
}

// To be called once the loaded objects are filed. It only sorts what is in the lists and adds or
// removes nothing. Nearest searches settle ties by list order, so without it a loaded game could
// choose other objects than the saved one.
void CSectorGrid::RestoreLoadedOrder()
{
    for (int k = 0; k < 4; ++k) {
        const std::vector<int32_t>& order = m_LoadedOrder[k];
        for (size_t at = 0; at + 2 <= order.size();) {
            const int32_t index = order[at], count = order[at + 1];
            // The loop condition guarantees the two leading numbers, so the subtraction cannot go
            // below 0. With a wrong length the start of the next record is unknown, so the rest of
            // this kind is given up.
            if (count < 0 || static_cast<size_t>(count) > order.size() - at - 2) {
                Logger().Warning("CSectorGrid: gespeicherte Reihenfolge %s ist besch\xe4" "digt.\n", kOrderNames[k]);
                break;
            }
            const auto first = order.begin() + static_cast<std::ptrdiff_t>(at + 2);
            const auto last = first + count;
            // Moved on before the index is checked, so a record for a list that does not exist is
            // skipped alone.
            at += 2 + static_cast<size_t>(count);
            if (index < 0 || static_cast<size_t>(index) >= ListCount(k))
                continue;
            // Objects the saved order does not name (none, in a sound savegame) stay behind
            // the named ones in their filing order.
            const std::span<CHandle*> list = OrderList(k, static_cast<size_t>(index));
            // Sorts by place in the saved record; a number not found there gives last and so ranks
            // behind the others. Saved 7, 3 and filed 3, 9, 7 become 7, 3, 9.
            std::stable_sort(list.begin(), list.end(), [&](const CHandle* a, const CHandle* b) {
                return std::find(first, last, static_cast<int32_t>(a->GetHID())) <
                       std::find(first, last, static_cast<int32_t>(b->GetHID()));
            });
        }
    }
    // The numbers serve once; a second call without a new load changes nothing.
    for (std::vector<int32_t>& order : m_LoadedOrder)
        order.clear();
}

bool CSectorGrid::SerializeAreas(CTextArchive& archive)
{
    // Optional: savegames from before areas were saved load without them.
    constexpr int kOptional = -1;
    if (!archive.BeginSection("m_Areas", kOptional))
        return true;
    // Saved with the areas, so that keys given out after a load do not collide with loaded ones.
    archive.MemberInt("m_LastAreaKey", m_LastAreaKey, kOptional);
    // The present number when saving; a load overwrites it with the stored one.
    int32_t count = static_cast<int32_t>(m_Areas.size());
    archive.MemberInt("m_AreaCount", count, kOptional);
    char name[16];
    if (!archive.IsLoading()) {
        int32_t n = 0;
        for (auto& [key, area] : m_Areas) {
            std::snprintf(name, sizeof name, "a%04d", n++);
            archive.BeginSection(name, 0);
            // A copy, because the archive takes a reference it may write to and the map's key is
            // constant.
            int32_t k = key;
            archive.MemberInt("m_Key", k, 0);
            area->Serialize(archive);
            archive.EndSection(name);
        }
    } else {
        m_Areas.clear();
        for (int32_t n = 0; n < count; ++n) {
            std::snprintf(name, sizeof name, "a%04d", n);
            // A gap means the count and the entries disagree. The load is marked as failed and
            // reading stops; the areas read so far stay.
            if (!archive.HasMember(name)) {
                Logger().Warning("CSectorGrid: gespeicherter Bereich %d fehlt.\n", n);
                archive.SetLoadFailed();
                break;
            }
            archive.BeginSection(name, 0);
            int32_t key = 0;
            archive.MemberInt("m_Key", key, 0);
            // An empty area whose content comes from its own Serialize.
            auto area = std::make_unique<CArea>(0, MatchRule(), 0, 0, 0, 0, 0);
            area->Serialize(archive);
            archive.EndSection(name);
            // A key must lie in 1..m_LastAreaKey and be new. A higher one could later be given out
            // again by RegisterArea, and a double one would replace an area already read. Its
            // section is closed by now, so reading can go on with the next area.
            if (key <= 0 || key > m_LastAreaKey || m_Areas.count(key)) {
                Logger().Warning("CSectorGrid: gespeicherter Bereich mit der Nummer %d abgewiesen.\n", key);
                archive.SetLoadFailed();
                continue;
            }
            m_Areas[key] = std::move(area);
        }
    }
    archive.EndSection("m_Areas");
    return true;
}

// Gives the loaded areas their objects back by looking up the saved numbers. The manager must
// already hold the loaded objects, or the numbers would count as damage.
void CSectorGrid::BindLoadedAreas(CHandleManager& manager)
{
    // An area lets its objects go as they are removed: a saved one that is not there is damage,
    // dropped.
    for (auto& [key, area] : m_Areas)
        area->BindLoadedHandles([&manager](uint32_t hid) {
            CHandle* object = manager.GetHandle(static_cast<HID>(hid), false);
            if (!object)
                RefuseReference(HID_NONE, "m_Areas.m_Handles", static_cast<HID>(hid));
            return object;
        });
}

// ---- lists ----

std::span<CHandle* const> CSectorGrid::GetGeneralList(int32_t sx, int32_t sz) const
{
    // A sector outside the map gives an empty span, so neighbours can be asked for without a
    // check. The span is a view, not a copy: filing or removing objects while walking it can
    // change what it shows.
    return IsSectorInside(sx, sz) ? m_General.List(SectorIndex(sx, sz)) : std::span<CHandle* const>();
}

std::span<CHandle* const> CSectorGrid::GetMoverList(int32_t sx, int32_t sz) const
{
    return IsSectorInside(sx, sz) ? m_Movers.List(SectorIndex(sx, sz)) : std::span<CHandle* const>();
}

std::span<CHandle* const> CSectorGrid::GetTreeList(int32_t sx, int32_t sz) const
{
    return IsSectorInside(sx, sz) ? m_Trees.List(SectorIndex(sx, sz)) : std::span<CHandle* const>();
}

std::span<CHandle* const> CSectorGrid::GetFineList(int32_t cx, int32_t cz) const
{
    const int32_t width = m_W * SECTOR_SIZE;
    // Takes cells, not sectors. Unlike filing, it does not pull a position beyond the map to the
    // border cell but answers with an empty span.
    if (cx < 0 || cz < 0 || cx >= width || cz >= m_H * SECTOR_SIZE)
        return {};
    return m_Fine.List(static_cast<size_t>(cx + cz * width));
}
