// The building's footprint: the cells it covers in the path planes and the building grid, the
// parking lots around it, its exit, meeting point and outline.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "world/WallLineTools.h"

#include <cstdio>
#include <string>

namespace {
// Buildings with these match bits leave the path planes untouched in SetPathBlocked.
constexpr int32_t kNoBlockBits = 0x2000003;
// The lot's place relative to the cell centre: half a cell, a quarter, an eighth.
constexpr Fixed kLotHalf = 2048, kLotQuarter = 1024, kLotEighth = 512;
// Dummies of the model.
constexpr int32_t kMaxNumberedDummies = 100;

Fixed Abs(Fixed v) { return v < 0 ? WrapNeg(v) : v; }
} // namespace

// Appends places for units around each covered cell and does not clear the list. Cells are read
// with their eight neighbours, so the grid needs an empty rim around the inner cells. ox and oz
// lie one cell before the centre of the first inner cell.
void CPropertyBuilding::GenerateParkingLots(const int8_t (&grid)[GRID_SIZE * GRID_SIZE], Fixed ox, Fixed oz,
                                            std::vector<BuildingParkingLot>& lots)
{
    const auto freeAt = [&grid](int32_t i, int32_t j) { return grid[j * GRID_SIZE + i] == 0; };
    // Five eighths of a cell from the centre, which is an eighth outside the cell's border.
    const Fixed edge = kLotHalf + kLotEighth;
    for (int32_t j = 1; j <= GRID_INNER; ++j)
        for (int32_t i = 1; i <= GRID_INNER; ++i) {
            if (freeAt(i, j))
                continue;
            // The centre of the cell. For a footprint starting at column 10, ox is 9.5 cells, so i
            // = 1 gives 10.5.
            const Fixed x = WrapAdd(ox, IntToFixed(i)), z = WrapAdd(oz, IntToFixed(j));
            const bool nw = freeAt(i - 1, j - 1), n = freeAt(i, j - 1), ne = freeAt(i + 1, j - 1);
            const bool w = freeAt(i - 1, j), e = freeAt(i + 1, j);
            const bool sw = freeAt(i - 1, j + 1), s = freeAt(i, j + 1), se = freeAt(i + 1, j + 1);
            // A corner lot needs both sides and the diagonal free. Each free side has one lot a
            // quarter cell off its middle, and a second one on the other quarter if the diagonal
            // there is free too. A cell standing alone gets all twelve. The direction points from
            // the lot towards the building: 0 on the west side, 90 on the north.
            const struct {
                bool when;
                Fixed dx, dz;
                int32_t dir;
            } rows[12] = {
                {nw && n && w, -edge, -edge, 45},     {n && ne && e, edge, -edge, 135},
                {w && sw && s, -edge, edge, -45},     {e && s && se, edge, edge, -135},
                {w, -edge, -kLotQuarter, 0},             {n, kLotQuarter, -edge, 90},
                {e, edge, kLotQuarter, -180},            {s, -kLotQuarter, edge, -90},
                {nw && n, -kLotQuarter, -edge, 90},      {ne && e, edge, -kLotQuarter, -180},
                {se && s, kLotQuarter, edge, -90},       {sw && w, -edge, kLotQuarter, 0},
            };
            for (const auto& row : rows) {
                if (!row.when)
                    continue;
                BuildingParkingLot lot;
                lot.m_x = WrapAdd(x, row.dx);
                lot.m_z = WrapAdd(z, row.dz);
                lot.m_Dir = row.dir;
                // The order of cells and rows fixes each lot's index, which OnGetNearestPos
                // returns and OnRegPos expects.
                lots.push_back(lot);
            }
        }
}

// Works out the covered cells from the object's box and the dummies of its model, then the parking
// lots from those cells. The path planes and the building grid are not touched here;
// SetPathBlocked and MarkBuildingGrid use the result.
void CPropertyBuilding::InitFootprint()
{
    CHandle* owner = GetHandle();
    BuildingRect area;
    // Without a box the building covers the one cell it stands on.
    if (!owner->GetCellRect(area.left, area.top, area.right, area.bottom)) {
        area.left = area.right = FixedToInt(owner->GetPos().m_x);
        area.top = area.bottom = FixedToInt(owner->GetPos().m_z);
    }
    // The grid holds at most 18 x 18 cells; a larger box is cut at its far sides.
    area.right = std::min(area.right, area.left + GRID_INNER - 1);
    area.bottom = std::min(area.bottom, area.top + GRID_INNER - 1);
    m_BuildingArea = area;
    // Starts equal to the building area; OnGrowFFBArea widens this one alone.
    m_FFBArea = area;
    std::fill(std::begin(m_TestGrid), std::end(m_TestGrid), int8_t{0});
    // Grid indices start at 1, so area.left is column 1 and the rim around the footprint stays 0,
    // which counts as free.
    for (int32_t r = 1; r <= area.bottom - area.top + 1; ++r)
        for (int32_t c = 1; c <= area.right - area.left + 1; ++c)
            m_TestGrid[r * GRID_SIZE + c] = 1;
    char name[16];
    // Each of these dummies marks a cell inside the box as not covered. Numbering starts at 1 and
    // the first missing number ends the search, so a model with 01 and 03 has only 01 read.
    for (int32_t n = 1; n < kMaxNumberedDummies; ++n) {
        std::snprintf(name, sizeof name, "frei%02d", n);
        CPoint3D point;
        if (!owner->GetDummyPoint(name, point))
            break;
        // With the left edge at 10, a dummy in column 12 falls in grid column 3.
        const int32_t c = FixedToInt(point.m_x) - area.left + 1, r = FixedToInt(point.m_z) - area.top + 1;
        // Dummies can lie outside the box or beyond the cut, and writing those would leave the
        // grid.
        if (c >= 1 && c <= GRID_INNER && r >= 1 && r <= GRID_INNER)
            m_TestGrid[r * GRID_SIZE + c] = 0;
    }
    m_FFBDummies.clear();
    // Extra cells for the building grid beyond the rectangle, counted from 0 and again up to the
    // first gap.
    for (int32_t n = 0; n < kMaxNumberedDummies; ++n) {
        std::snprintf(name, sizeof name, "ffb%02d", n);
        CPoint3D point;
        if (!owner->GetDummyPoint(name, point))
            break;
        m_FFBDummies.push_back(BuildingCell{});
        m_FFBDummies.back().m_x = FixedToInt(point.m_x);
        m_FFBDummies.back().m_z = FixedToInt(point.m_z);
    }
    CPoint3D exit;
    // The exit's cell is marked along with them.
    if (owner->GetDummyPoint("ausgang", exit)) {
        m_FFBDummies.push_back(BuildingCell{});
        m_FFBDummies.back().m_x = FixedToInt(exit.m_x);
        m_FFBDummies.back().m_z = FixedToInt(exit.m_z);
    }
    // Reservations are held in the lots, so running this again drops them.
    m_ParkingLots.clear();
    GenerateParkingLots(m_TestGrid, WrapSub(IntToFixed(area.left), kLotHalf), WrapSub(IntToFixed(area.top), kLotHalf),
                        m_ParkingLots);
}

// Blocks or frees the covered cells in all path planes. Blocking and freeing walk the same area
// and grid, so a footprint changed in between would leave cells in the wrong state.
void CPropertyBuilding::SetPathBlocked(bool blocked, bool flush)
{
    if (HasMatchBits(kNoBlockBits) || m_IsPPRaster == blocked)
        return;
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner ? owner->GetHandleManager() : nullptr;
    IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    // Set before the engine is checked, so the flag follows the request even when no cell is
    // updated.
    m_IsPPRaster = blocked;
    // While the game shuts down the engine has let go of its manager: nothing to update.
    if (!engine || engine->GetHandleManager() != hm)
        return;
    // Every cell changes in this one call, so no walker sees half a footprint.
    for (int32_t z = m_BuildingArea.top; z <= m_BuildingArea.bottom; ++z)
        for (int32_t x = m_BuildingArea.left; x <= m_BuildingArea.right; ++x)
            if (IsGridCell(x - m_BuildingArea.left + 1, z - m_BuildingArea.top + 1))
                engine->UpdatePathCell(kAllPlanes, x, z, blocked);
    // Without flush the changes stay with the planner until something else flushes them.
    if (flush)
        if (PathPlanner* planner = hm->World().GetPathPlanner())
            planner->FlushDirtyRegion();
}

// Marks or clears the widened area and the extra cells. Clearing uses the area as it is now, which
// contains every smaller one marked before.
void CPropertyBuilding::MarkBuildingGrid(bool mark)
{
    CHandleManager* hm = GetHandle() ? GetHandle()->GetHandleManager() : nullptr;
    // An area whose right edge lies before its left one holds no cells.
    if (!hm || m_BuildingArea.right < m_BuildingArea.left)
        return;
    CellRect rect;
    rect.left = m_FFBArea.left;
    rect.top = m_FFBArea.top;
    rect.right = m_FFBArea.right;
    rect.bottom = m_FFBArea.bottom;
    // A castle's own wall pieces are no ground its planner must keep its walls off.
    const GUID guid = GetHandle()->GetTypeGUID();
    const bool planners = guid != WALL_PIECE_GUID && guid != WALL_GATE_GUID;
    hm->Costs().SetBuildingGridRect(rect, mark, planners);
    for (const BuildingCell& cell : m_FFBDummies)
        hm->Costs().SetBuildingGridCell(cell.m_x, cell.m_z, mark, planners);
}

int32_t CPropertyBuilding::OnGrowFFBArea(const CMessageBlock& msg)
{
    // The value comes with a player's command, which may come again: a border wider than a
    // footprint grid in all would claim ground far from the building.
    const int32_t n = msg.Count() >= 1 ? msg.Param(0) : 0;
    // All four sides grow alike, so the left one stands for the total. With the building at 10 and
    // the area already at 7, n = 15 makes a border of 18 and is accepted; 16 makes 19 and is
    // refused, leaving the area unchanged.
    if (n < 0 || n > GRID_INNER || m_BuildingArea.left - (m_FFBArea.left - n) > GRID_INNER) {
        Logger().WarningObject(GetHandle()->GetHID(), "CPropertyBuilding: Rand %d abgelehnt\n", n);
        return 0;
    }
    m_FFBArea.left -= n;
    m_FFBArea.top -= n;
    m_FFBArea.right += n;
    m_FFBArea.bottom += n;
    MarkBuildingGrid(true);
    return 0;
}

// Fills point in either case. False means there is no exit dummy, and point is the building's own
// position, or that the exit lies outside the level, and point still holds it.
bool CPropertyBuilding::GetExitPoint(CPoint3D& point) const
{
    CHandle* owner = GetHandle();
    if (!owner->GetDummyPoint("ausgang", point)) {
        point = owner->GetPos();
        return false;
    }
    CHandleManager* hm = owner->GetHandleManager();
    const int32_t x = FixedToInt(point.m_x), z = FixedToInt(point.m_z);
    return hm && x >= 0 && z >= 0 && x < hm->GetLevelXSize() && z < hm->GetLevelZSize();
}

// Moves a unit back from the lot by its radius, against the lot's direction and so away from the
// building. For direction 0 and a radius of 500, x falls by 500 and z stays.
void CPropertyBuilding::StandingPlace(const BuildingParkingLot& lot, const CHandle* unit, Fixed& x, Fixed& z) const
{
    const Fixed r = unit ? unit->GetColRadius() : 0;
    const Fixed dir = IntToFixed(lot.m_Dir);
    x = WrapSub(lot.m_x, FixedMul(FixedCos(dir), r));
    z = WrapSub(lot.m_z, FixedMul(FixedSin(dir), r));
}

// Takes a position and the asking handle, and writes x, z and direction over them. The return
// value is the index of the nearest free lot, or -1. Nothing is reserved here; that is done by
// OnRegPos.
int32_t CPropertyBuilding::OnGetNearestPos(CMessageBlock& msg)
{
    CHandle* owner = GetHandle();
    if (m_ParkingLots.empty()) {
        msg.SetParam(0, owner->GetPos().m_x);
        msg.SetParam(1, owner->GetPos().m_z);
        msg.SetParam(2, -1);
        return -1;
    }
    const CPoint2D from(msg.Param(0), msg.Param(1));
    const HID asker = msg.Param(2);
    CHandle* unit = owner->GetHandleManager() ? owner->GetHandleManager()->GetHandle(asker, false) : nullptr;
    // The search walks the lot array once: a building with every lot taken answers -1 at once.
    int32_t best = -1;
    Fixed bestDistance = 0;
    for (size_t i = 0; i < m_ParkingLots.size(); ++i) {
        BuildingParkingLot& lot = m_ParkingLots[i];
        // The asker's own lot is released first so that it can be chosen again. The test against
        // -1 is needed because free lots carry that value.
        if (lot.m_HID == asker && asker != -1)
            lot.m_HID = -1;
        if (!unit || lot.m_HID != -1)
            continue;
        const Fixed d = PointDistance(from, CPoint2D(lot.m_x, lot.m_z));
        // The strict comparison keeps the earlier lot when two are equally far.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = d;
        }
    }
    int32_t chosen = best;
    // With no free lot, the nearest one of all still supplies a place to go to, while the return
    // value stays -1 to tell the caller it is not available.
    if (chosen < 0) {
        for (size_t i = 0; i < m_ParkingLots.size(); ++i) {
            const Fixed d = PointDistance(from, CPoint2D(m_ParkingLots[i].m_x, m_ParkingLots[i].m_z));
            if (chosen < 0 || d < bestDistance) {
                chosen = static_cast<int32_t>(i);
                bestDistance = d;
            }
        }
    }
    const BuildingParkingLot& lot = m_ParkingLots[static_cast<size_t>(chosen)];
    Fixed x = lot.m_x, z = lot.m_z;
    if (unit)
        StandingPlace(lot, unit, x, z);
    msg.SetParam(0, x);
    msg.SetParam(1, z);
    msg.SetParam(2, lot.m_Dir);
    return best;
}

// Reserves a lot for a handle, which holds one lot at a time: an older reservation is cleared
// first, even one for this same lot, which then counts as free and gives 1.
int32_t CPropertyBuilding::OnRegPos(CMessageBlock& msg)
{
    const int32_t index = msg.Param(0);
    const HID hid = msg.Param(1);
    if (index < 0 || index >= static_cast<int32_t>(m_ParkingLots.size()))
        return 0;
    for (BuildingParkingLot& lot : m_ParkingLots)
        if (lot.m_HID == hid) {
            LogWarningFor(hid, "CPropertyBuilding: Dieses Handle ist bereits beim Geb\xe4ude registriert. Wird korrigiert.\n");
            lot.m_HID = -1;
        }
    BuildingParkingLot& lot = m_ParkingLots[static_cast<size_t>(index)];
    if (lot.m_HID == -1) {
        lot.m_HID = hid;
        LogDebug("++++++Position %d wurde von 0x%08X registriert.\n", index, static_cast<uint32_t>(hid));
        return 1;
    }
    LogWarning("CPropertyBuilding::RegPos: Gew\xfcnschter Parkplatz ist schon besetzt gewesen.\n");
    // The newcomer takes the lot even when it was occupied; the 0 tells the caller so, and the
    // former holder is no longer registered here.
    lot.m_HID = hid;
    return 0;
}

int32_t CPropertyBuilding::OnUnregPos(CMessageBlock& msg)
{
    const HID hid = msg.Param(0);
    // Stopping at the first match is enough, as OnRegPos leaves a handle with one lot.
    for (size_t i = 0; i < m_ParkingLots.size(); ++i)
        if (m_ParkingLots[i].m_HID == hid) {
            m_ParkingLots[i].m_HID = -1;
            LogDebug("------Position %d wurde von 0x%08X registriert.\n", static_cast<int32_t>(i), static_cast<uint32_t>(hid));
            return 1;
        }
    LogWarning("CPropertyBuilding::UnregPos: Handle war nicht registriert.\n");
    return 0;
}

// Answers 1 with the standing place and direction of the handle's lot. On 0 the message is left as
// it came, whether the handle has no lot or no longer exists.
int32_t CPropertyBuilding::OnGetLotOfHandle(CMessageBlock& msg)
{
    const HID hid = msg.Param(0);
    CHandleManager* hm = GetHandle()->GetHandleManager();
    CHandle* unit = hm ? hm->GetHandle(hid, false) : nullptr;
    for (const BuildingParkingLot& lot : m_ParkingLots) {
        if (lot.m_HID != hid)
            continue;
        if (!unit)
            return 0;
        Fixed x = 0, z = 0;
        StandingPlace(lot, unit, x, z);
        msg.SetParam(0, x);
        msg.SetParam(1, z);
        msg.SetParam(2, lot.m_Dir);
        return 1;
    }
    return 0;
}

int32_t CPropertyBuilding::OnSetMeetingPoint(CMessageBlock& msg)
{
    CHandleManager* hm = GetHandle()->GetHandleManager();
    // A first parameter of -1 means that the second is a handle to meet at, not a coordinate. If
    // that handle is unknown, the former meeting point stays.
    if (msg.Param(0) == -1) {
        if (CHandle* target = hm ? hm->GetHandle(msg.Param(1), false) : nullptr) {
            m_MeetingPoint = target->GetPos();
            m_MeetingTarget = msg.Param(1);
        }
        return 0;
    }
    m_MeetingPoint.m_x = msg.Param(0);
    m_MeetingPoint.m_z = msg.Param(1);
    // Uses the higher of ground and water, so a point over water lies on its surface. The lookup
    // reads m_x and m_z, which must be set before it.
    if (IGameContext* engine = hm ? GameContextOf(hm) : nullptr)
        m_MeetingPoint.m_y = std::max(engine->GetTerrainHeightAt(m_MeetingPoint), engine->GetWaterLevel());
    m_MeetingTarget = -1;
    return 0;
}

// Replaces the given position with the point where the line from the footprint's centre to it
// crosses the rectangle's edge; a position inside gives the centre.
int32_t CPropertyBuilding::OnGetOutlinePoint(CMessageBlock& msg)
{
    // The area includes its last row and column, so the far edges lie one cell further.
    const Fixed t = IntToFixed(m_BuildingArea.top), b = IntToFixed(m_BuildingArea.bottom + 1);
    const Fixed l = IntToFixed(m_BuildingArea.left), r = IntToFixed(m_BuildingArea.right + 1);
    const Fixed cx = WrapAdd(l, r) / 2, cz = WrapAdd(t, b) / 2;
    const Fixed dx = WrapSub(msg.Param(0), cx), dz = WrapSub(msg.Param(1), cz);
    Fixed ox = cx, oz = cz;
    if (Abs(dz) <= WrapSub(cz, t) && Abs(dx) <= WrapSub(cx, l)) {
        // Inside: the centre.
    } else if (dz == 0) {
        ox = dx < 0 ? l : r;
    } else {
        // How far the line has moved sideways when it reaches the top or bottom edge. Take columns
        // 10 to 13 and rows 20 to 21, with the centre at (12, 21). Position (13, 25) gives v =
        // 0.25, which is within the half width of 2, so the result is (12.25, 22).
        const Fixed v = FixedDiv(FixedMul(WrapSub(cz, t), dx), Abs(dz));
        if (WrapSub(cx, l) >= Abs(v)) {
            ox = WrapAdd(cx, v);
            oz = dz <= 0 ? t : b;
        } else if (dx != 0) {
            // The line leaves through a side edge instead. In the same rectangle, position (20,
            // 22) gives v = 8, beyond the half width, so x is the right edge 14 and z is 21 + 2 *
            // 1 / 8 = 21.25.
            ox = dx <= 0 ? l : r;
            oz = WrapAdd(cz, FixedDiv(FixedMul(WrapSub(cx, l), dz), Abs(dx)));
        }
    }
    msg.SetParam(0, ox);
    msg.SetParam(1, oz);
    return 1;
}
