#pragma once
// Small helpers shared by the source files of C3DObject.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/PathFunctions.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/MathsUtil.h"
#include "engine/maths/Vector3.h"
#include "engine/models/Model.h"

namespace object3d {

constexpr int32_t kAlwaysList = MODEL_MAX_ANIMATIONS;  // index of the top-level records

inline Matrix4 Identity()
{
    Matrix4 m;
    Mat4Identity(m);
    return m;
}

inline Vector3 Transform(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

inline Matrix4 Inverse(const Matrix4& m)
{
    Matrix4 out;
    return Mat4Inverse(out, m);
}

}  // namespace object3d
