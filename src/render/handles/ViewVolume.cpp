/*
 * Builds four direction vectors along the edges of the camera's pyramid, then finds which map
 * cells lie under them. The constructor gives each direction a forward part of length one, so a
 * multiple t of it is a depth along the view and the near and far planes serve directly as limits
 * for t. GetMapRect narrows these limits by height and bounds the ends that remain.
 */
#include "render/handles/ViewVolume.h"

#include <algorithm>
#include <cmath>

CViewVolume::CViewVolume(const Vector3& eye, const Vector3& at, float nearPlane, float farPlane, float fov,
                         float xFactor)
    : m_Eye(eye), m_Near(std::max(0.0f, nearPlane)), m_Far(std::max(nearPlane, farPlane))
{
    Vector3 forward;
    Vec3Subtract(forward, at, eye);
    if (Vec3Length(forward) <= 0.0f)
        forward = Vector3(0.0f, 0.0f, 1.0f);
    Vec3Normalize(forward, forward);
    // Left-handed like the view matrix: right = up x forward.
    Vector3 right(forward.z, 0.0f, -forward.x);
    // Looking straight up or down leaves no horizontal part to build right from, so a fixed axis
    // stands in.
    if (Vec3Length(right) <= 1e-6f)
        right = Vector3(1.0f, 0.0f, 0.0f);
    Vec3Normalize(right, right);
    const Vector3 up(forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
                     forward.x * right.y - forward.y * right.x);
    const float tanY = std::tan(fov * 0.5f);
    // With height / width 0.75 the sideways tangent is 4/3 of the vertical one.
    const float tanX = xFactor > 0.0f ? tanY / xFactor : tanY;
    int i = 0;
    for (float sy : {-1.0f, 1.0f})
        for (float sx : {-1.0f, 1.0f})
            m_Edges[i++] = Vector3(forward.x + right.x * sx * tanX + up.x * sy * tanY,
                                   forward.y + right.y * sx * tanX + up.y * sy * tanY,
                                   forward.z + right.z * sx * tanX + up.z * sy * tanY);
}

bool CViewVolume::GetMapRect(int32_t tileX, int32_t tileZ, float low, float high, int32_t& left, int32_t& top,
                             int32_t& right, int32_t& bottom) const
{
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    bool any = false;
    auto take = [&](const Vector3& d, float t) {
        const float x = m_Eye.x + d.x * t, z = m_Eye.z + d.z * t;
        if (!any) {
            minX = maxX = x;
            minZ = maxZ = z;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    };
    for (const Vector3& d : m_Edges) {
        // The part of the edge between near and far that lies inside the height band.
        float t0 = m_Near, t1 = m_Far;
        if (std::fabs(d.y) < 1e-6f) {
            if (m_Eye.y < low || m_Eye.y > high)
                continue;
        } else {
            // Eye height 100, d.y -0.5 and a band of 0 to 20 give a = 200 and b = 160; the swap
            // orders them as entry and exit.
            float a = (low - m_Eye.y) / d.y, b = (high - m_Eye.y) / d.y;
            if (a > b)
                std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1)
                continue;
        }
        take(d, t0);
        take(d, t1);
    }
    if (!any)
        return false;
    const float sx = float(std::max(1, tileX)), sz = float(std::max(1, tileZ));
    auto cell = [](float v, float size) {
        // Floor puts -5 with cell size 10 into cell -1, where a plain cast would give 0. The clamp
        // keeps the cast within int32_t; cutting the rectangle to the map is left to the caller.
        return int32_t(std::clamp(std::floor(v / size), -1.0e6f, 1.0e6f));
    };
    left = cell(minX, sx);
    right = cell(maxX, sx);
    top = cell(minZ, sz);
    bottom = cell(maxZ, sz);
    return true;
}
