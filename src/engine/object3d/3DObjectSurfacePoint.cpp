// Picking a spot on an instance's surface near a point, for game objects that put effects,
// arrows or flames onto a model. Visual only: the chance comes from the effects' generator.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/object3d/3DObject.h"
#include "engine/maths/MathsUtil.h"
#include "engine/maths/Quaternion.h"

namespace {

constexpr float kSearchReach = 1000.0f;
constexpr int32_t kDegreesPerTurn = 360;
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The integer part, saturated: a huge or broken radius must not make the conversion undefined.
int32_t IntegerPart(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

}  // namespace

Vector3 C3DObject::RandomSurfacePoint(const Vector3& point, const Vector3& axis, float radius)
{
    // Without a direction there is nothing to search along.
    if (Vec3Length(axis) == 0.0f)
        return point;
    Vector3 direction;
    Vec3Normalize(direction, axis);
    const float half = radius * 0.5f;
    const int32_t spread = IntegerPart(radius - half);
    const float distance = spread != 0 ? half + float(EffectRand() % spread) : half;
    // A radius that is not a number (or infinite) would search along a broken ray.
    if (!std::isfinite(distance))
        return point;
    const float angle = float(EffectRand() % kDegreesPerTurn) * kRadiansPerDegree;
    Quaternion turn;
    QuatFromAxisAngle(turn, angle, direction);
    Vector3 offset;
    Vec3Rotate(offset, Vector3(0.0f, 1.0f, 0.0f), turn);
    Vec3Scale(offset, offset, distance);

    Vector3 reach, start, end;
    Vec3Scale(reach, direction, kSearchReach);
    Vec3Subtract(start, point, reach);
    Vec3Add(end, point, reach);
    Vec3Add(end, end, offset);
    float hitDistance = 0.0f;
    Vector3 hit;
    if (IntersectRayTriangles(start, end, m_matWorld, hitDistance, hit, nullptr, std::string()))
        return hit;
    return point;
}
