/*
 * Turns an object's current values into a flat ring sector and lays it on the ground. Draw decides
 * on the range, centre, direction and half width, and DrawRing cuts the sector into rings of about
 * one cell, each sent to the device as a triangle strip. Nothing is kept between calls, so a
 * changed range or facing shows at the next draw.
 */
#include "render/world/RangeCircles.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/MathsUtil.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "render/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kRadToDeg = 57.295776f;
// Segments per radian: 48 for a full turn.
constexpr float kSegmentsPerRadian = 7.639437f;
constexpr int32_t kQuarterTurn = 90;
constexpr int32_t kHalfTurn = 180;
constexpr int32_t kRangeDivisor = 4;

// The object's values count quarters of a cell: 10 gives 2.5 cells. Converting to Fixed before
// dividing keeps the fraction.
Fixed ValueInCells(const CHandle& handle, int32_t id)
{
    return IntToFixed(handle.GetValues().GetCurrent(id)) / kRangeDivisor;
}

}  // namespace

CRangeCircles::CRangeCircles(const CTerrain* terrain, float cellWidth, float cellDepth)
    : m_Terrain(terrain), m_CellWidth(cellWidth), m_CellDepth(cellDepth)
{
}

void CRangeCircles::Draw(CRenderDevice& device, CHandle* handle, const RangeFacing* dragged)
{
    if (!handle || handle->HasStatus(STATUS_DIED))
        return;
    Fixed outer = 0, inner = 0;
    // A negative cone angle means the object watches no sector. For a watcher the inner radius
    // stays 0, so the sector reaches to its centre.
    const bool sector = handle->GetVisionConeAngle() >= 0;
    if (sector) {
        outer = ValueInCells(*handle, VALUE_VIEW_RANGE);
    } else if (handle->HasProperty(PROPERTY_SIEGE_ENGINE, true) && handle->HasProperty(PROPERTY_SHOOT_PROJECTILE, true)) {
        outer = ValueInCells(*handle, VALUE_WEAPON_RANGE);
        inner = ValueInCells(*handle, VALUE_MIN_RANGE);
    } else {
        return;
    }
    CPoint3D centre;
    centre.SetFromWorld(handle->GetPosition());
    // Turns radians into whole degrees and cuts off the fraction: a rotation of 2.0 gives 114.6 -
    // 90 = 24.6, so 24.
    int32_t direction = int32_t(handle->GetYRot() * kRadToDeg - float(kQuarterTurn));
    // Asking is no simulation change: the fighter only reports its shooting tolerance.
    CMessageBlock ask(PMSG_ATTACK_GETSHOOTTOLERANCE, {});
    // A negative answer means no tolerance was given. Half the cone angle is taken then, 45 for a
    // cone of 90, or the default for an object without a cone.
    int32_t halfWidth = handle->SendMessage(ask);
    if (halfWidth < 0)
        halfWidth = handle->GetVisionConeAngle() >= 0 ? handle->GetVisionConeAngle() / 2 : DEFAULT_HALF_WIDTH;
    // On a wall the drag is ignored and the range stays with the object. A watched sector is not
    // drawn at all during a drag.
    if (dragged && !handle->HasStatus(STATUS_ONWALL)) {
        if (sector)
            return;
        direction = int32_t(dragged->m_Facing * kRadToDeg + float(kQuarterTurn));
        centre.SetFromWorld(dragged->m_WorldX, dragged->m_WorldY, dragged->m_WorldZ);
    }
    DrawRing(device, centre, inner, outer, direction, halfWidth);
}

// Inner and outer are in cells, and an empty ring or a half width of 0 draws nothing. The cell
// width must be positive because the ring count is divided by it.
void CRangeCircles::DrawRing(CRenderDevice& device, const CPoint3D& centre, Fixed inner, Fixed outer,
                             int32_t direction, int32_t halfWidth)
{
    if (inner >= outer || halfWidth == 0 || m_CellWidth <= 0.0f)
        return;
    float start = -std::numbers::pi_v<float>, span = 2.0f * std::numbers::pi_v<float>;
    if (direction != -1 && halfWidth != -1) {
        // A script may name any angle: beyond a full turn the sector would only overlap itself,
        // with a strip as long as the angle is wide.
        const float dir = float(direction) * kDegToRad, half = float(std::min(halfWidth, kHalfTurn)) * kDegToRad;
        start = dir - half;
        span = 2.0f * half;
    }
    // The fraction is dropped: a half width of 35 spans 1.22 radians and gives 9 segments.
    const int segments = int(span * kSegmentsPerRadian);
    const float r0 = FixedToFloat(inner) * m_CellWidth;
    const float total = FixedToFloat(outer) * m_CellWidth - r0;
    const int rings = int(total / m_CellWidth);
    // A sector narrower than one segment or a range thinner than one cell draws nothing.
    if (segments <= 0 || rings <= 0)
        return;
    // The rings share the whole range evenly, so the last ends at the outer radius: from 2 to 5.5
    // cells there are 3 rings, each about 1.17 cells wide.
    const float width = total / float(rings);
    const float step = span / float(segments);
    const float cx = FixedToFloat(centre.m_x) * m_CellWidth;
    const float cz = FixedToFloat(centre.m_z) * m_CellDepth;

    Matrix4 identity;
    Mat4Identity(identity);
    device.SetWorldTransform(identity);
    device.SetViewTransform(device.GetViewTransform());
    device.SetProjectionTransform(device.GetProjectionTransform());
    device.ApplyStateBlock(STATE_BLOCK);

    // Two vertices for each angle, and one angle more than segments to close the last one: 9
    // segments need 20 vertices. The buffer is filled again for each ring.
    std::vector<ColouredVertex> strip(size_t(2 * (segments + 1)));
    for (int i = 0; i < rings; ++i) {
        const float a = r0 + float(i) * width, b = a + width;
        for (int j = 0; j <= segments; ++j) {
            const float theta = start + float(j) * step;
            const float c = std::cos(theta), s = std::sin(theta);
            for (int k = 0; k < 2; ++k) {
                // The outer edge takes the even places and the inner the odd ones, the alternation
                // a triangle strip needs.
                const float r = k == 0 ? b : a;
                const float x = cx + c * r, z = cz + s * r;
                const float y = m_Terrain ? m_Terrain->GetHeight(x, 0.0f, z) : 0.0f;
                strip[size_t(2 * j + k)] = ColouredVertex{x, y, z, m_Color, 0, 0.0f, 0.0f};
            }
        }
        device.DrawTriangleStrip(strip.data(), uint32_t(strip.size()));
    }
}
