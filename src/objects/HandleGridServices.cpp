// The object's services on the cell grid, the ground under it and the screen: snapping to the
// grid with the cells it marks, the cells its turned box covers, the tilt of the ground along
// its facing, the top of its model and the screen-rectangle test.
#include "objects/Handle.h"

#include "core/Fixed.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameEngine.h"
#include "engine/maths/KeyTrack.h"
#include "core/ValueArray.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleType.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "path/PathPlanner.h"
#include "path/StepHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSnapCorner = 1000;
constexpr int32_t kSnapCentre = 1001;
constexpr int32_t kSnapCentreCell = 1;
constexpr int32_t kSnapCornerCells = 2;
constexpr int32_t kSnapOwnCell = 3;
constexpr int32_t kSnapHelperBox = 10;
// The building behaviour's type value of its match bits.
constexpr int32_t kBuildingMatchBitsValue = 40003;
// The two ground samples lie this far ahead of and behind the object, along both axes.
constexpr Fixed kTiltSampleOffset = IntToFixed(1) / 4;
constexpr Fixed kTiltSampleDistance = IntToFixed(1) / 2;
constexpr Fixed kTiltUpright = IntToFixed(90);

float SnapDown(float value, int32_t tile)
{
    return static_cast<float>(tile) * std::floor(value / static_cast<float>(tile));
}

// The corners of the model's "blocking01" box where the model stands unanimated; false
// without the box.
bool GetBlockingBox(const ModelGeometry* geometry, Vector3 corners[8])
{
    const SubObject* box = geometry ? geometry->FindSubObject("blocking01") : nullptr;
    if (!box)
        return false;
    for (int k = 0; k < 8; ++k) {
        CVector3 c;
        TransformPoint(c, box->m_Bounds.m_Corners[k], box->m_Position, box->m_Rotation, box->m_Scale);
        corners[k] = Vector3(c.x, c.y, c.z);
    }
    return true;
}

} // namespace

void CHandle::SnapToGrid(int32_t mode, int32_t kind, bool setBuildingGrid, bool setPathCells, int32_t value)
{
    CHandleManager* hm = m_HandleManager;
    if (!hm)
        return;
    CGameEngine* engine = hm->GetGameEngine();
    const int32_t tileX = std::max(hm->GetTileSize(0), 1), tileZ = std::max(hm->GetTileSize(2), 1);
    const auto mark = [&](int32_t x, int32_t z) {
        if (setPathCells && engine)
            engine->UpdatePathCell(kind, x, z, value != 0);
        if (setBuildingGrid)
            hm->Costs().SetBuildingGridCell(x, z, value != 0, true);
    };
    Vector3 snapped = m_Position;
    snapped.x = SnapDown(m_Position.x, tileX);
    snapped.z = SnapDown(m_Position.z, tileZ);
    if (mode == kSnapCentre || mode == kSnapCentreCell) {
        snapped.x += static_cast<float>(tileX / 2);
        snapped.z += static_cast<float>(tileZ / 2);
    }
    switch (mode) {
    case kSnapCorner:
    case kSnapCentre:
        SetWorldPosition(snapped, true);
        break;
    case kSnapCentreCell:
        SetWorldPosition(snapped, true);
        mark(FixedToInt(m_Pos.m_x), FixedToInt(m_Pos.m_z));
        break;
    case kSnapCornerCells: {
        SetWorldPosition(snapped, true);
        const int32_t x = static_cast<int32_t>(snapped.x) / tileX, z = static_cast<int32_t>(snapped.z) / tileZ;
        for (int32_t dz = -1; dz <= 0; ++dz)
            for (int32_t dx = -1; dx <= 0; ++dx)
                mark(x + dx, z + dz);
        break;
    }
    case kSnapOwnCell:
        mark(FixedToInt(m_Pos.m_x), FixedToInt(m_Pos.m_z));
        break;
    case kSnapHelperBox: {
        Vector3 corners[8];
        int32_t rect[4];
        if (GetBlockingBox(m_Geometry, corners) &&
            GetCornersGridRect(rect, corners, BuildWorldMatrix(), tileX, tileZ, true))
            for (int32_t z = rect[1]; z <= rect[3]; ++z)
                for (int32_t x = rect[0]; x <= rect[2]; ++x)
                    mark(x, z);
        break;
    }
    default:
        break;
    }
    if (PathPlanner* planner = hm->World().GetPathPlanner())
        planner->FlushDirtyRegion();
    PlaceOnGround();
}

void CHandle::GetFootprintCells(std::vector<std::pair<int32_t, int32_t>>& cells, Fixed direction,
                                const CPoint2D& position) const
{
    cells.clear();
    if (!m_Geometry || !m_HandleManager)
        return;
    const Vector3& low = m_Geometry->m_Bounds.m_Corners[0];
    const Vector3& high = m_Geometry->m_Bounds.m_Corners[7];
    const float tileX = static_cast<float>(std::max(m_HandleManager->GetTileSize(0), 1));
    const float tileZ = static_cast<float>(std::max(m_HandleManager->GetTileSize(2), 1));
    // The box in cells, and the direction as the yaw the model is drawn with.
    const float x0 = low.x / tileX, x1 = high.x / tileX, z0 = low.z / tileZ, z1 = high.z / tileZ;
    const double yaw = (FixedToFloat(direction) + 90.0) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(yaw), s = std::sin(yaw);
    const double px = FixedToFloat(position.m_x), pz = FixedToFloat(position.m_z);
    const double reach = std::ceil(std::hypot(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(z0), std::fabs(z1)))) + 1;
    for (int32_t z = static_cast<int32_t>(std::floor(pz - reach)); z <= static_cast<int32_t>(std::ceil(pz + reach)); ++z)
        for (int32_t x = static_cast<int32_t>(std::floor(px - reach)); x <= static_cast<int32_t>(std::ceil(px + reach)); ++x) {
            // The cell's centre back in the model's frame (the inverse of the yaw rotation).
            const double dx = x + 0.5 - px, dz = z + 0.5 - pz;
            const double mx = c * dx - s * dz, mz = s * dx + c * dz;
            if (mx >= x0 && mx <= x1 && mz >= z0 && mz <= z1)
                cells.emplace_back(x, z);
        }
}

Fixed CHandle::GetGroundTilt() const
{
    const CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    if (!engine)
        return 0;
    const Fixed angle = GetAbsoluteDirection();
    const Fixed cosA = FixedCos(angle), sinA = FixedSin(angle);
    // (0.25, 0.25) turned by the direction.
    const Fixed ox = FixedMul(cosA, kTiltSampleOffset) - FixedMul(sinA, kTiltSampleOffset);
    const Fixed oz = FixedMul(sinA, kTiltSampleOffset) + FixedMul(cosA, kTiltSampleOffset);
    const CPoint3D ahead(CPoint2D(m_Pos.m_x + ox, m_Pos.m_z + oz), 0);
    const CPoint3D behind(CPoint2D(m_Pos.m_x - ox, m_Pos.m_z - oz), 0);
    const Fixed rise = engine->GetTerrainHeightAt(ahead) - engine->GetTerrainHeightAt(behind);
    return kTiltUpright - FixedAtan2(kTiltSampleDistance, rise);
}

float CHandle::GetTopHeight() const
{
    return m_Position.y + (m_Geometry ? m_Geometry->m_Bounds.m_Corners[7].y : 0.0f);
}

bool CHandle::IsInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const IHandleDrawing* drawing = m_HandleManager ? m_HandleManager->Visuals().GetHandleDrawing() : nullptr;
    return drawing && drawing->IsHandleInScreenRect(*this, left, top, right, bottom);
}

bool CHandle::CheckPlacement()
{
    if (!m_HandleManager || !m_Geometry)
        return false;
    // The building's match bits as its type gives them: the behaviour's own word also carries
    // its state (finished: 0x400), which the placement check reads as "near the headquarters".
    const CHandleType* type = m_HandleManager->GetTypeCatalog().GetHandleType(GetTypeGUID());
    const HandleTypeEntry* building = type ? type->FindProperty(PROPERTY_BUILDING, 0xFFFFFFFFu) : nullptr;
    const int32_t matchBits = building && building->values ? building->values->GetInt(kBuildingMatchBitsValue) & ~0xFF : 0;
    return m_HandleManager->Costs().CheckBuildingPlacement(m_Geometry, m_Geometry->m_Bounds.m_Corners[0],
                                                   m_Geometry->m_Bounds.m_Corners[7], m_Position, m_YRot, matchBits,
                                                   GetHandleList(), -1, -1);
}

bool CHandle::PlaceAsBuilding()
{
    if (!CheckPlacement())
        return false;
    SetWorldPosition(m_Position, true);
    return true;
}
