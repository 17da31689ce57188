// Positions and directions of a game object kept consistent (cells for the simulation, world
// units for drawing), the draw matrix, distances measured between outlines, and the cells and
// dummies of the object's model geometry. Headless: the geometry is the model's own data.
#include "core/Logger.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"

#include "objects/MessageIds.h"
#include "world/SectorGrid.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/PropertyIds.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
constexpr uint32_t kCrewBits = STATUS_CREW_A | STATUS_CREW_B;
constexpr Fixed kDirectionToYaw = FIXED_DEGREES_90;
// The cell rectangle is shrunk by an eighth of a cell on each side before taking whole cells,
// so a box that only touches a neighbour cell does not claim it.
constexpr Fixed kCellRectInset = IntToFixed(1) / 8;
constexpr float kDegToRad = 0.017453292f;
// Stand behaviour's bit for objects that float: they never sink below the water level.
constexpr int32_t kMatchStandsOnWater = 0x102;

// Messages that ask an outline for its point nearest to {x, z}; the answer replaces them.
struct OutlineQuery {
    int32_t property;
    int32_t message;
};
constexpr OutlineQuery kOutlineQueries[] = {
    {PROPERTY_BUILDING, 0x3803},
    {PROPERTY_PATTERN, 0x20129},
    {PROPERTY_TOWER, 0x1632},
};

Fixed WorldToCells(float world, int32_t tile)
{
    return static_cast<Fixed>(static_cast<int64_t>(FloatToFixed(world)) / (tile == 0 ? 1 : tile));
}

// A point of the model (world units, rest pose) where it stands on the map: turned as the draw
// matrix turns the model (row vectors, RotationY of direction + 90), in fixed point so that
// every machine gets the same cells.
CPoint3D ModelPointOnMap(const CHandle& h, const CHandleManager& hm, const Vector3& local)
{
    const Fixed dx = WorldToCells(local.x, hm.GetTileSize(0));
    const Fixed dy = WorldToCells(local.y, hm.GetTileSize(1));
    const Fixed dz = WorldToCells(local.z, hm.GetTileSize(2));
    const Fixed yaw = WrapAdd(h.GetAbsoluteDirection(), kDirectionToYaw);
    const Fixed c = FixedCos(yaw), s = FixedSin(yaw);
    const CPoint3D& at = h.GetPos();
    return CPoint3D(CPoint2D(WrapAdd(at.m_x, WrapSub(FixedMul(dx, c), FixedMul(dz, s))),
                             WrapAdd(at.m_z, WrapAdd(FixedMul(dx, s), FixedMul(dz, c)))),
                    WrapAdd(at.m_y, dy));
}

Fixed NonNegative(Fixed value)
{
    return std::max<Fixed>(value, 0);
}
} // namespace

Vector3 CHandle::GetWorldPos(const CPoint3D& cells) const
{
    const CHandleManager* hm = m_HandleManager;
    const auto tile = [hm](int32_t axis) { return static_cast<float>(hm ? hm->GetTileSize(axis) : 1); };
    return Vector3(FixedToFloat(cells.m_x) * tile(0), FixedToFloat(cells.m_y) * tile(1),
                   FixedToFloat(cells.m_z) * tile(2));
}

void CHandle::SetWorldPosition(const Vector3& world, bool onGround)
{
    CPoint3D cells;
    cells.SetFromWorld(world);
    SetPosition(cells, onGround, false);
}

bool CHandle::PlaceAt(const CPoint3D& cells, bool onGround, bool noGridUpdate)
{
    const bool refile = !noGridUpdate && GetHandleList() != HANDLE_LIST_TREES;
    CSectorGrid* grid = refile ? GetSectorGrid() : nullptr;
    if (grid && !grid->IsInitialized())
        grid = nullptr;
    RasterPos raster = m_RasterPos;
    if (!noGridUpdate) {
        const int32_t xSize = m_HandleManager ? m_HandleManager->GetLevelXSize() : 1;
        const int32_t zSize = m_HandleManager ? m_HandleManager->GetLevelZSize() : 1;
        raster = {std::clamp(FixedToInt(cells.m_x), 0, std::max(0, xSize - 1)),
                  std::clamp(FixedToInt(cells.m_z), 0, std::max(0, zSize - 1))};
    }
    // Most steps stay within the object's cells: it is then only put last in its lists, where
    // taking it out and filing it again would leave it.
    const bool inPlace = grid && grid->KeepsCells(this, raster.x, raster.y, cells.m_x, cells.m_z);
    const bool unfiled = grid && !inPlace && grid->RemoveHandle(this);
    m_RasterPos = raster;
    const Fixed oldHeight = m_Pos.m_y;
    m_Pos = cells;
    if (onGround) {
        m_Pos.m_y = oldHeight;
        if (!HasStatus(kCrewBits))
            PlaceOnGround();
    }
    m_Position = GetWorldPos(m_Pos);
    m_Shown.position = m_Position;
    // The grid files the object at its new cell, so that costs and collision pairs see it
    // where it stands.
    if (inPlace)
        grid->RefileInPlace(this);
    else if (grid)
        grid->AddHandle(this, unfiled);
    return false;
}

bool CHandle::SetPosition(const CPoint3D& cells, bool onGround, bool noGridUpdate)
{
    bool result = PlaceAt(cells, onGround, noGridUpdate);
    if (HasStatus(STATUS_CARRIING)) {
        CHandle* partner = GetLinkedHandle();
        if (partner)
            result = partner->PlaceAt(m_Pos, true, noGridUpdate);
        else
            Logger().WarningObject(m_HID, "Handle versucht abzusatteln und hat kein Pferd oder Boot\n");
    }
    return result;
}

void CHandle::PlaceOnGround()
{
    if (!m_HandleManager || !m_HandleManager->Areas().IsInsideMap(m_Pos))
        return;
    // Without a game there is no ground to stand on: the height stays.
    if (const CGameEngine* engine = m_HandleManager->GetGameEngine()) {
        Fixed height = engine->GetTerrainHeightAt(m_Pos);
        if (CheckMatchBits(kMatchStandsOnWater))
            height = std::max(height, engine->GetWaterLevel());
        if (HasStatus(STATUS_ONWALL) && HasProperty(PROPERTY_PATTERN_WALKING, false))
            height = WrapAdd(height, SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {1})));
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (HasProperty(PROPERTY_BUILDING, false) && GetCellRect(left, top, right, bottom)) {
            // The building stands on the lowest ground it covers; the map's first row and
            // column and its far edge do not count.
            const int32_t xSize = m_HandleManager->GetLevelXSize(), zSize = m_HandleManager->GetLevelZSize();
            bool found = false;
            Fixed lowest = 0;
            for (int32_t z = std::max(top, 1); z <= bottom && z < zSize; ++z)
                for (int32_t x = std::max(left, 1); x <= right && x < xSize; ++x) {
                    const Fixed ground = engine->GetTerrainHeightAt(CPoint3D(CPoint2D(IntToFixed(x), IntToFixed(z)), 0));
                    if (!found || ground < lowest)
                        lowest = ground;
                    found = true;
                }
            if (found)
                height = lowest;
        }
        m_Pos.m_y = height;
    }
    m_Position = GetWorldPos(m_Pos);
    m_Shown.position = m_Position;
}

Fixed CHandle::GetAbsoluteDirection() const
{
    return HasStatus(kCrewBits) ? FixedNormalizeAngle(WrapAdd(m_Direction, m_RelDirection)) : m_Direction;
}

Fixed CHandle::SetDirection(Fixed degrees)
{
    m_Direction = FixedNormalizeAngle(WrapSub(degrees, m_RelDirection));
    const Fixed yaw = WrapAdd(GetAbsoluteDirection(), kDirectionToYaw);
    m_YRot = m_Shown.yRot = FixedToFloat(yaw) * kDegToRad;
    if (HasStatus(STATUS_CARRIING))
        if (CHandle* partner = GetLinkedHandle())
            partner->SetDirection(degrees);
    return WrapAdd(m_Direction, kDirectionToYaw);
}

void CHandle::SetRelDirection(Fixed degrees)
{
    m_RelDirection = FixedNormalizeAngle(degrees);
    SetDirection(WrapAdd(degrees, m_Direction));
}

void CHandle::UpdateSectorGrid()
{
    SetColRadius(m_ColRadius);
}

Matrix4 CHandle::BuildWorldMatrix() const
{
    Matrix4 result, step, tmp;
    Mat4Identity(result);
    if (m_Scale.x != 1.0f)
        Mat4ScalingVec(result, m_Scale);
    // Each step is applied after what is already in result.
    const auto then = [&](const Matrix4& next) {
        Mat4Multiply(tmp, next, result);
        result = tmp;
    };
    then(Mat4RotationY(step, m_Shown.yRot));
    then(Mat4RotationZ(step, m_Shown.zRot));
    then(Mat4RotationX(step, m_Shown.xRot));
    Vector3 at = m_Shown.position;
    if (m_YOffset != 0 && m_HandleManager)
        at.y += FixedToFloat(m_YOffset) * static_cast<float>(m_HandleManager->GetTileSize(1));
    then(Mat4TranslationVec(step, at));
    return result;
}

void CHandle::UpdateWorldMatrix()
{
    m_WorldMatrix = BuildWorldMatrix();
    if (m_RenderHandle)
        m_RenderHandle->SetWorldMatrix(m_WorldMatrix);
}

bool CHandle::GetOutlinePoint(CPoint2D& point)
{
    for (const OutlineQuery& query : kOutlineQueries) {
        if (!HasProperty(query.property, false))
            continue;
        CMessageBlock msg(query.message, {point.m_x, point.m_z});
        // A behaviour that does not answer yet leaves the object measured from its centre.
        if (SendMessage(msg) == -1)
            return false;
        point = CPoint2D(msg.Param(0), msg.Param(1));
        return true;
    }
    return false;
}

Fixed CHandle::GetDistanceToPos(const CPoint2D& point)
{
    CPoint2D outline = point;
    if (GetOutlinePoint(outline))
        return NonNegative(PointDistance(outline, point));
    if (HasStatus(STATUS_QUARTERED))
        if (CHandle* building = m_HandleManager ? m_HandleManager->GetHandle(m_QuarterParent, false) : nullptr)
            if (building != this)
                return building->GetDistanceToPos(point);
    const Fixed distance = PointDistance(m_Pos, point);
    return NonNegative(m_ColRadius > 0 ? WrapSub(distance, m_ColRadius) : distance);
}

Fixed CHandle::GetDistanceToHandle(CHandle& other)
{
    CPoint2D own = other.GetPos();
    if (GetOutlinePoint(own))
        return other.GetDistanceToPos(own);
    if (HasStatus(STATUS_QUARTERED))
        if (CHandle* building = m_HandleManager ? m_HandleManager->GetHandle(m_QuarterParent, false) : nullptr)
            if (building != this && building != &other)
                return building->GetDistanceToHandle(other);
    const Fixed distance = other.GetDistanceToPos(m_Pos);
    return NonNegative(m_ColRadius > 0 ? WrapSub(distance, m_ColRadius) : distance);
}

bool CHandle::GetCellRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    if (!m_Geometry || !m_HandleManager)
        return false;
    const Vector3& low = m_Geometry->m_Bounds.m_Corners[0];
    const Vector3& high = m_Geometry->m_Bounds.m_Corners[7];
    const int32_t tileX = m_HandleManager->GetTileSize(0);
    const int32_t tileZ = m_HandleManager->GetTileSize(2);
    // Centre +- half extent; the halves are taken in floats exactly as the box gives them.
    const float cx = (low.x + high.x) * 0.5f, hx = (high.x - low.x) * 0.5f;
    const float cz = (low.z + high.z) * 0.5f, hz = (high.z - low.z) * 0.5f;
    const Fixed centreX = WorldToCells(cx, tileX), centreZ = WorldToCells(cz, tileZ);
    const Fixed halfX = WorldToCells(hx, tileX), halfZ = WorldToCells(hz, tileZ);
    // The box turns with the model, as the draw matrix and the dummies turn it, in fixed point
    // so every machine gets the same cells; a turned box claims the rectangle around it.
    const Fixed yaw = WrapAdd(GetAbsoluteDirection(), kDirectionToYaw);
    const Fixed c = FixedCos(yaw), s = FixedSin(yaw);
    const Fixed midX = WrapAdd(m_Pos.m_x, WrapSub(FixedMul(centreX, c), FixedMul(centreZ, s)));
    const Fixed midZ = WrapAdd(m_Pos.m_z, WrapAdd(FixedMul(centreX, s), FixedMul(centreZ, c)));
    const Fixed reachX = WrapAdd(std::abs(FixedMul(halfX, c)), std::abs(FixedMul(halfZ, s)));
    const Fixed reachZ = WrapAdd(std::abs(FixedMul(halfX, s)), std::abs(FixedMul(halfZ, c)));
    left = FixedToInt(WrapAdd(WrapSub(midX, reachX), kCellRectInset));
    right = FixedToInt(WrapSub(WrapAdd(midX, reachX), kCellRectInset));
    top = FixedToInt(WrapAdd(WrapSub(midZ, reachZ), kCellRectInset));
    bottom = FixedToInt(WrapSub(WrapAdd(midZ, reachZ), kCellRectInset));
    return true;
}

bool CHandle::GetDummyMapPos(const std::string& name, Fixed& x, Fixed& z, Fixed& y) const
{
    const SubObject* dummy = m_Geometry ? m_Geometry->FindSubObject(name) : nullptr;
    if (!dummy || !dummy->IsDummy() || !m_HandleManager)
        return false;
    const CPoint3D at = ModelPointOnMap(*this, *m_HandleManager, Vector3(dummy->m_Position));
    x = at.m_x;
    z = at.m_z;
    y = at.m_y;
    return true;
}

bool CHandle::GetHitZoneByIndex(int32_t zone, CPoint3D& out) const
{
    // TODO: wall pieces and towers answer with their own zones once those behaviours exist.
    if (zone < 0 || zone >= GetHitZoneCount() || !m_HandleManager) {
        out = m_Pos;
        return true;
    }
    out = ModelPointOnMap(*this, *m_HandleManager, m_HitZones[size_t(zone)]);
    return true;
}

int32_t CHandle::GetHitZonePos(const CPoint2D& attacker, CPoint3D& out)
{
    // TODO: wall pieces and towers answer with their own zones once those behaviours exist.
    const int32_t count = GetHitZoneCount();
    if (count == 0 || !m_HandleManager) {
        const float centre = m_Geometry ? Vector3(m_Geometry->m_Bounds.m_Point).y : 0.0f;
        const int32_t tileY = m_HandleManager ? m_HandleManager->GetTileSize(1) : 1;
        out = CPoint3D(CPoint2D(m_Pos.m_x, m_Pos.m_z), WrapAdd(m_Pos.m_y, WorldToCells(centre, tileY)));
        return -1;
    }
    int32_t zone = 0;
    if (count > 1) {
        // The next of the nearer half of the zones, round robin; of equal distances the earlier
        // zone stays ahead.
        const int32_t k = count / 2;
        std::vector<std::pair<int64_t, int32_t>> nearest;
        nearest.reserve(size_t(k) + 1);
        for (int32_t i = 0; i < count; ++i) {
            CPoint3D at;
            GetHitZoneByIndex(i, at);
            const int64_t dx = int64_t(at.m_x) - attacker.m_x, dz = int64_t(at.m_z) - attacker.m_z;
            const int64_t d = dx * dx + dz * dz;
            size_t place = 0;
            while (place < nearest.size() && !(d < nearest[place].first))
                ++place;
            if (place < size_t(k))
                nearest.insert(nearest.begin() + std::ptrdiff_t(place), {d, i});
            if (nearest.size() > size_t(k))
                nearest.pop_back();
        }
        const int32_t n = m_TrefferZonenCounter;
        m_TrefferZonenCounter = n + 1 >= k ? 0 : n + 1;
        zone = nearest[size_t(n < int32_t(nearest.size()) ? n : 0)].second;
    }
    GetHitZoneByIndex(zone, out);
    return zone;
}

bool CHandle::GetDummyPoint(const std::string& name, CPoint3D& point) const
{
    return GetDummyMapPoint(name, point);
}

bool CHandle::GetDummyMapPoint(const std::string& name, CPoint3D& point) const
{
    Fixed x = 0, z = 0, y = 0;
    if (!GetDummyMapPos(name, x, z, y))
        return false;
    point = CPoint3D(CPoint2D(x, z), y);
    return true;
}
