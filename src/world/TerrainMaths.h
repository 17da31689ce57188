#pragma once
// Small float helpers shared by the terrain's sources.
#include <cmath>

#include "engine/maths/Vector3.h"

// A vector without length (a triangle without area, samples all outside the map) or with
// components too large to square gives zero instead of non-numbers; every slope test
// reads zero as steep.
inline Vector3 TerrainUnitOrZero(const Vector3& v)
{
    float length = Vec3Length(v);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector3();
    return Vector3(v.x / length, v.y / length, v.z / length);
}
