/*
 * Keeps for each map cell the ground height, no lower than the water, and the height and owner of
 * what stands on it, and tests whether a shot clears both. Init comes first, since it sizes the
 * arrays. Registering turns an object into a footprint of cells, from a wall's pieces, a tower's
 * raster points or a turned box, and SetHeight settles which object holds a cell. GetHeight adds
 * ground and object, and the trajectory test compares that sum with the flight height along
 * quarter-cell points.
 */
#include "world/HeightMap.h"

#include "core/Common.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/WorldCellSizes.h"
#include "engine/models/ModelGeometry.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternObjectDef.h"
#include "world/TerrainHeights.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kRequired = 0;
constexpr Fixed kHalf = 2048;
constexpr int32_t kQuarter = 4;
constexpr int32_t kCornerCount = 4;
constexpr int32_t kHeadingOffset = 450;
constexpr int32_t kFullTurn = 360;
constexpr int32_t kFreeDummiesMax = 99;

// World height to vertical units; heights a terrain could not hold count as the ground zero.
Fixed ToVertical(float worldHeight)
{
    // At least 1, as it is the divisor below.
    const int32_t cellY = std::max(1, GetWorldCellSizes().y);
    const Fixed f = FloatToFixed(worldHeight);
    return f == INT32_MIN ? 0 : f / cellY;
}

// Quarter-turn class of a heading: 45..115 and 205..315 turn the box on its side.
bool IsSwapped(Fixed heading)
{
    // The ranges below apply to the shifted angle, not to the heading itself: heading 0 gives 450
    // % 360 = 90 and swaps the sides, heading 90 gives 180 and does not.
    int32_t a = (FixedToInt(heading) + kHeadingOffset) % kFullTurn;
    // The remainder keeps the sign of the dividend: heading -500 gives -50, which becomes 310.
    if (a < 0)
        a += kFullTurn;
    return (a >= 45 && a <= 115) || (a >= 205 && a <= 315);
}

constexpr uint32_t kGateShutBit = 0x200;
constexpr int32_t kTowerRasterRoom = 20;
// The message queries below change nothing of the object.
CHandle& Asked(const CHandle& handle) { return const_cast<CHandle&>(handle); }

// The nine cells around the wall's cell, and each piece's cell at the height of the walk on the
// wall; a piece on a passable cell of an open gate leaves it free.
std::map<std::pair<int32_t, int32_t>, Fixed> PatternFootprint(const CHandle& handle)
{
    std::map<std::pair<int32_t, int32_t>, Fixed> footprint;
    CHandleManager* manager = handle.GetHandleManager();
    const int32_t pid = Asked(handle).SendMessage(CMessageBlock(PMSG_PATTERN_GET_PID, {}));
    const CPattern* pattern = manager && pid != 0 ? manager->Castle().PatternEngine().FindPattern(pid) : nullptr;
    if (!pattern)
        return footprint;
    const int32_t cx = FixedToInt(handle.GetPosX()), cz = FixedToInt(handle.GetPosZ());
    // All nine cells start at 0, so a cell where no piece stands any more is still reported, and
    // registering the wall again clears the height it held there.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            footprint[{cx + dx, cz + dz}] = 0;
    const bool gateShut = (handle.GetMatchInt(PROPERTY_PATTERN) & kGateShutBit) != 0;
    int32_t a = (FixedToInt(handle.GetDirection()) + kHeadingOffset) % kFullTurn;
    if (a < 0)
        a += kFullTurn;
    const bool dying = handle.HasStatus(STATUS_DIED);
    // A negative answer counts as 0, which leaves the cells flat.
    const Fixed walk = std::max<Fixed>(Asked(handle).SendMessage(CMessageBlock(PMSG_PATTERN_WALLPOINT, {})), 0);
    const int32_t tileX = std::max(manager->GetTileSize(0), 1), tileZ = std::max(manager->GetTileSize(2), 1);
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        const CPatternObject* piece = pattern->GetPieceObject(i);
        if (!piece)
            continue;
        // The piece's place in the pattern stands for its model's centre, which is the renderer's.
        const Matrix4& m = piece->GetMatrix();
        const Fixed px = FloatToFixed(m.m[3][0] / static_cast<float>(tileX));
        const Fixed pz = FloatToFixed(m.m[3][2] / static_cast<float>(tileZ));
        Fixed tx = px, tz = pz;
        // Turns the piece's offset by quarter turns around the wall's cell. With heading 0, a is
        // 90 and an offset of (1, 0) becomes (0, 1); angles outside the three ranges leave it as
        // it is.
        if (a >= 45 && a < 135) {
            tx = WrapNeg(pz);
            tz = px;
        } else if (a >= 135 && a < 225) {
            tx = WrapNeg(px);
            tz = WrapNeg(pz);
        } else if (a >= 225 && a <= 315) {
            tx = pz;
            tz = WrapNeg(px);
        }
        // Adding half before the cut to whole cells rounds to the nearest one: 0.6 becomes 1.1 and
        // lands in cell 1.
        const int32_t rx = FixedToInt(WrapAdd(tx, kHalf)), rz = FixedToInt(WrapAdd(tz, kHalf));
        if (rx < -1 || rx > 1 || rz < -1 || rz > 1)
            continue;
        // The pattern's grid counts from 0 with its first index running against z: offset (-1, 1)
        // asks for cell (0, 0). A skipped piece leaves the cell as it was, 0 unless another piece
        // raised it.
        if (pattern->IsCellPassable(1 - rz, rx + 1) && !gateShut)
            continue;
        // A piece razed to its last stage stands no higher than the ground.
        const int32_t stage = pattern->GetPieceDemolitionStage(i);
        // Stages count from 0, so with 3 stages number 2 is the last; a negative stage never
        // counts as razed.
        const bool razed = stage >= 0 && stage == pattern->GetPieceDemolitionStageCount(i) - 1;
        // When several pieces fall into one cell, the one with the highest index decides its
        // height.
        footprint[{cx + rx, cz + rz}] = dying || razed ? 0 : walk;
    }
    return footprint;
}

// The tower's raster cells at its height.
std::map<std::pair<int32_t, int32_t>, Fixed> TowerFootprint(const CHandle& handle)
{
    std::map<std::pair<int32_t, int32_t>, Fixed> footprint;
    CMessageBlock points = CMessageBlock::WithCount(PMSG_TOWER_GET_RASTER_POINTS, kTowerRasterRoom);
    Asked(handle).SendMessage(points);
    // The count comes back from the object, so it is held to the room given: 20 values make at
    // most 10 x/z pairs, and an odd last value is dropped.
    const int32_t pairs = std::clamp(points.Count(), 0, kTowerRasterRoom) / 2;
    const Fixed height = Asked(handle).SendMessage(CMessageBlock(PMSG_TOWER_WALLPOINT, {}));
    // A tower that tells no height (its behaviour does not answer) stands in no cell.
    if (height <= 0)
        return footprint;
    for (int32_t i = 0; i < pairs; ++i)
        footprint[{points.Param(2 * i), points.Param(2 * i + 1)}] = height;
    return footprint;
}
} // namespace

bool CHeightMap::Init(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain)
{
    // Everything is reset before the size check, so a refused size leaves an empty map and not the
    // previous one.
    m_MapTerrain.clear();
    m_MapHandles.clear();
    m_MapHIDs.clear();
    m_LastTrajectory.clear();
    m_XSize = m_YSize = 0;
    m_WaterLevel = 0;
    if (xSize < 1 || zSize < 1 || xSize > HEIGHTMAP_SIZE_MAX || zSize > HEIGHTMAP_SIZE_MAX)
        return false;
    m_XSize = xSize;
    m_YSize = zSize;
    const size_t cells = static_cast<size_t>(xSize) * static_cast<size_t>(zSize);
    m_MapTerrain.assign(cells, 0);
    m_MapHandles.assign(cells, 0);
    m_MapHIDs.assign(cells, HID_NONE);
    // Without usable terrain the map is still valid, with ground and water at 0.
    if (!terrain || terrain->GetVertexCountX() < 1 || terrain->GetVertexCountZ() < 1)
        return true;
    m_WaterLevel = ToVertical(terrain->GetWaterHeight());
    const int32_t vx = terrain->GetVertexCountX() - 1, vz = terrain->GetVertexCountZ() - 1;
    // Indices past the last vertex take the last one, so border cells have four corners even when
    // the terrain has no extra row of vertices.
    const auto vertex = [&](int32_t i, int32_t j) {
        return ToVertical(terrain->GetVertexHeight(std::clamp(i, 0, vx), std::clamp(j, 0, vz)));
    };
    for (int32_t j = 0; j < zSize; ++j)
        for (int32_t i = 0; i < xSize; ++i) {
            // Summed in 64 bits, since four 32-bit heights could overflow.
            const int64_t sum = static_cast<int64_t>(vertex(i, j)) + vertex(i + 1, j) + vertex(i, j + 1) +
                                vertex(i + 1, j + 1);
            const Fixed mean = static_cast<Fixed>(sum / kCornerCount);
            // Corners of 10, 20, 30 and 40 give a mean of 25; with the water at 28 the cell is
            // stored as 28, so shots are tested against the surface.
            m_MapTerrain[Index(i, j)] = std::max(mean, m_WaterLevel);
        }
    return true;
}

Fixed CHeightMap::GetHeight(int32_t x, int32_t z) const
{
    if (!IsInside(x, z)) {
        Logger().Warning("CHeightMap::GetHeight nicht initialisiert oder Bereichs\xfc" "berschreitung festgestellt.\n");
        return 0;
    }
    return WrapAdd(m_MapTerrain[Index(x, z)], m_MapHandles[Index(x, z)]);
}

Fixed CHeightMap::GetTerrainHeight(int32_t x, int32_t z) const
{
    return IsInside(x, z) ? m_MapTerrain[Index(x, z)] : 0;
}

void CHeightMap::SetHeight(int32_t x, int32_t z, Fixed height, HID hid, bool force)
{
    if (!IsInside(x, z)) {
        Logger().Warning("CHeightMap::SetHeight nicht initialisiert oder Bereichs\xfc" "berschreitung festgestellt.\n");
        return;
    }
    const size_t i = Index(x, z);
    // A cell remembers one object. If A holds it at 500, B is refused with 300 or 500 and takes it
    // with 600, while A itself may lower it to 300. Because equal heights are refused too, a
    // height of 0 does not claim an empty cell. force skips the comparison.
    if (m_MapHandles[i] >= height && m_MapHIDs[i] != hid && !force)
        return;
    m_MapHandles[i] = height;
    m_MapHIDs[i] = hid;
}

HID CHeightMap::GetHID(int32_t x, int32_t z) const
{
    if (!IsInside(x, z)) {
        Logger().Warning("CHeightMap::GetHID nicht initialisiert oder Bereichs\xfc" "berschreitung festgestellt.\n");
        return HID_NONE;
    }
    return m_MapHIDs[Index(x, z)];
}

std::map<std::pair<int32_t, int32_t>, Fixed> CHeightMap::RectangleFootprint(const CPoint2D& pos, Fixed heading,
                                                                            const CPoint3D& halfSize, bool dying)
{
    Fixed hx = halfSize.m_x, hz = halfSize.m_z;
    // The box is given in half sizes, so the full height is twice m_y; a dying object is entered
    // flat, which lowers the cells it held.
    const Fixed height = dying ? 0 : WrapMul(halfSize.m_y, 2);
    if (IsSwapped(heading))
        std::swap(hx, hz);
    std::map<std::pair<int32_t, int32_t>, Fixed> footprint;
    // The edges are rounded and the upper one is left out: centre 5 with half size 1.5 gives 4 and
    // 7, so cells 4, 5 and 6. A half size of 0 makes both edges equal and yields no cell.
    const int32_t x0 = FixedToInt(WrapAdd(WrapSub(pos.m_x, hx), kHalf));
    const int32_t x1 = FixedToInt(WrapAdd(WrapAdd(pos.m_x, hx), kHalf));
    const int32_t z0 = FixedToInt(WrapAdd(WrapSub(pos.m_z, hz), kHalf));
    const int32_t z1 = FixedToInt(WrapAdd(WrapAdd(pos.m_z, hz), kHalf));
    for (int32_t z = z0; z < z1; ++z)
        for (int32_t x = x0; x < x1; ++x)
            footprint[{x, z}] = height;
    return footprint;
}

void CHeightMap::RegisterHandle(const CHandle& handle, bool freeCells)
{
    const bool wall = handle.HasProperty(PROPERTY_PATTERN, false);
    if (wall || handle.HasProperty(PROPERTY_TOWER, false)) {
        // The walk on the wall answers how high it lies in the world; the map holds what stands
        // above the ground.
        for (const auto& [cell, height] : wall ? PatternFootprint(handle) : TowerFootprint(handle)) {
            // With the walk at 900 over ground at 400 the cell stores 500, and GetHeight adds up
            // to 900 again. A height of 0 means nothing stands there and is passed on as 0,
            // because subtracting ground below 0 would raise it.
            const Fixed above = wall ? std::max<Fixed>(WrapSub(height, GetTerrainHeight(cell.first, cell.second)), 0) : height;
            SetHeight(cell.first, cell.second, height == 0 ? 0 : above, handle.GetHID(), false);
        }
        return;
    }
    CPoint3D halfSize;
    if (const ModelGeometry* geometry = handle.GetGeometry()) {
        // Two opposite corners of the bounds give the size only; the box is later centred on the
        // object's position, wherever the model's own centre lies.
        const Vector3& low = geometry->m_Bounds.m_Corners[0];
        const Vector3& high = geometry->m_Bounds.m_Corners[7];
        halfSize.SetFromWorld(Vector3((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f));
    }
    std::vector<CPoint2D> freeDummies;
    if (freeCells) {
        CPoint3D dummy;
        char name[16];
        // Names run from frei01 upward and the search ends at the first one missing, so a gap in
        // the numbering hides the points behind it.
        for (int32_t n = 1; n <= kFreeDummiesMax; ++n) {
            std::snprintf(name, sizeof(name), "frei%02d", n);
            if (!handle.GetDummyPoint(name, dummy))
                break;
            freeDummies.push_back(dummy);
        }
    }
    RegisterHandleBox(handle, halfSize, freeCells, freeDummies);
}

void CHeightMap::RegisterHandleBox(const CHandle& handle, const CPoint3D& halfSize, bool freeCells,
                                   const std::vector<CPoint2D>& freeDummies)
{
    constexpr GUID kNeverRegistered[] = {4900, 4901};
    // Objects of these types leave the map untouched; walls and towers have branched off in
    // RegisterHandle and do not pass this check.
    if (std::find(std::begin(kNeverRegistered), std::end(kNeverRegistered), handle.GetTypeGUID()) !=
        std::end(kNeverRegistered))
        return;
    Fixed heading = handle.GetDirection();
    // Crew are turned by both directions together, and that sum decides whether the box's sides
    // swap.
    if (handle.HasStatus(STATUS_CREW_A | STATUS_CREW_B))
        heading = FixedNormalizeAngle(WrapAdd(handle.GetDirection(), handle.GetRelDirection()));
    auto footprint = RectangleFootprint(handle.GetPos(), heading, halfSize, handle.HasStatus(STATUS_DIED));
    if (freeCells)
        for (const CPoint2D& dummy : freeDummies) {
            const auto it = footprint.find({FixedToInt(dummy.m_x), FixedToInt(dummy.m_z)});
            // Only cells of the object's own footprint are freed; a point outside it adds no cell.
            if (it != footprint.end())
                it->second = 0;
        }
    for (const auto& [cell, height] : footprint)
        SetHeight(cell.first, cell.second, height, handle.GetHID(), false);
}

void CHeightMap::RemoveHID(HID hid)
{
    if (m_MapHandles.empty() || m_MapHIDs.empty())
        return;
    // Scans the whole map, as no list of an object's cells is kept. A lower object that SetHeight
    // refused here does not come back by itself; it has to be registered again.
    for (size_t i = 0; i < m_MapHIDs.size(); ++i)
        if (m_MapHIDs[i] == hid) {
            m_MapHIDs[i] = HID_NONE;
            m_MapHandles[i] = 0;
        }
}

void CHeightMap::ReplaceHID(HID oldHid, HID newHid)
{
    // Heights stay as they are; the cells just change owner, so a later RemoveHID must use the new
    // id.
    std::replace(m_MapHIDs.begin(), m_MapHIDs.end(), oldHid, newHid);
}

// Lists the points from p to the target, both included, moving along one axis per step so that the
// line does not slip diagonally between two cells. The sign of error picks the axis: for a move by
// (4, 4) it starts at 2, steps z and falls to -2, steps x and is 2 again, and so on for 9 points.
void CHeightMap::StepLine(QuarterPoint p, const QuarterPoint& to, std::vector<QuarterPoint>& out)
{
    const int32_t dx = to.x - p.x, dz = to.z - p.z;
    const int32_t sx = dx < 0 ? -1 : 1, sz = dz < 0 ? -1 : 1;
    const int32_t adx = std::abs(dx), adz = std::abs(dz);
    int32_t error = adx > adz ? -((adx + 1) / 2) : (adz + 1) / 2;
    while (!(p == to)) {
        out.push_back(p);
        if (error >= 0) {
            p.z += sz;
            error -= adx;
        } else {
            p.x += sx;
            error += adz;
        }
    }
    out.push_back(to);
}

bool CHeightMap::IsTrajectoryFree(const ITrajectoryHeights& trajectory)
{
    const CPoint3D& start = trajectory.GetStart();
    const CPoint3D& target = trajectory.GetTarget();
    // Each whole cell becomes four quarter steps, so start and target lie on multiples of 4 and a
    // line samples a cell several times.
    const QuarterPoint s{kQuarter * FixedToInt(start.m_x), kQuarter * FixedToInt(start.m_z)};
    const QuarterPoint e{kQuarter * FixedToInt(target.m_x), kQuarter * FixedToInt(target.m_z)};
    const HID shooter = GetHIDAtPos(start);
    const HID aim = GetHIDAtPos(target);
    m_LastTrajectory.clear();
    // The whole line is stored before any height is tested, so m_LastTrajectory is complete even
    // when the shot is blocked early.
    StepLine(s, e, m_LastTrajectory);
    for (const QuarterPoint& p : m_LastTrajectory) {
        // Quarter 12 is cell 3, and the added half asks for the flight height at 3.5.
        const Fixed h = trajectory.GetHeightOver(WrapAdd(WrapMul(p.x, FIXED_QUARTER), kHalf),
                                                 WrapAdd(WrapMul(p.z, FIXED_QUARTER), kHalf));
        const int32_t cx = p.x / kQuarter, cz = p.z / kQuarter;
        const Fixed c = GetHeight(cx, cz);
        // A height equal to the flight's still lets the shot pass, and the end point does not
        // block.
        if (c <= h || p == e)
            continue;
        const HID owner = IsInside(cx, cz) ? m_MapHIDs[Index(cx, cz)] : HID_NONE;
        // The cells of the object at the start and of the one at the target do not block. The
        // HID_NONE tests matter: without them a shot starting from an unowned cell would pass
        // through any ground that has no owner.
        if ((shooter != HID_NONE && owner == shooter) || (aim != HID_NONE && owner == aim))
            continue;
        return false;
    }
    return true;
}

bool CHeightMap::Serialize(CTextArchive& archive)
{
    // Read into copies, so a mismatched save cannot change the size the arrays were built for.
    int32_t xSize = m_XSize, ySize = m_YSize;
    archive.MemberInt("m_XSize", xSize, kRequired);
    archive.MemberInt("m_YSize", ySize, kRequired);
    if (archive.IsLoading() && (m_MapTerrain.empty() || xSize != m_XSize || ySize != m_YSize)) {
        Logger().Warning("CHeightMap: gespeicherte Gr\xf6\xdf" "e %d x %d passt nicht zur Karte %d x %d, ignoriert.\n",
                         xSize, ySize, m_XSize, m_YSize);
        // Returns before the arrays are read and still reports success, so the map keeps what Init
        // and later registrations gave it.
        return true;
    }
    // The arrays are passed as bare pointers with this count, so on loading Init must already have
    // sized all three.
    const int count = static_cast<int>(m_MapTerrain.size());
    archive.MemberIntArray("m_MapHandles", m_MapHandles.data(), count, kRequired);
    archive.MemberIntArray("m_MapHIDs", m_MapHIDs.data(), count, kRequired);
    archive.MemberIntArray("m_MapTerrain", m_MapTerrain.data(), count, kRequired);
    return true;
}
