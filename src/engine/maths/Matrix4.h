#pragma once
// 4x4 float matrix, row-major, for row vectors (p' = p * M): the translation sits in
// m[3][0..2]. This is the memory layout the graphics device takes for its transforms.
//
// Mat4Multiply(out, a, b) returns the ordinary product b * a: a point transformed by the
// result goes through b first, then a. The axis rotations turn the opposite way from the
// common utility-library functions for the same angle (each is that matrix transposed).
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

struct Matrix4 {
    float m[4][4] = {};

    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }

    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }
    // other * this, the same as Mat4Multiply(result, *this, other).
    Matrix4 operator*(const Matrix4& other) const;
};

static_assert(sizeof(Matrix4) == 64, "the device takes matrices as 16 packed floats");

Matrix4& Mat4Zero(Matrix4& m);
Matrix4& Mat4Identity(Matrix4& out);
Matrix4& Mat4RotationX(Matrix4& out, float a);
Matrix4& Mat4RotationY(Matrix4& out, float a);
Matrix4& Mat4RotationZ(Matrix4& out, float a);
Matrix4& Mat4Translation(Matrix4& out, float x, float y, float z);
Matrix4& Mat4TranslationVec(Matrix4& out, const Vector3& v);
Matrix4& Mat4Scaling(Matrix4& out, float x, float y, float z);
Matrix4& Mat4ScalingVec(Matrix4& out, const Vector3& v);
// b * a: b is applied first.
Matrix4& Mat4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
// Affine matrices only: anything else yields the identity. A singular 3x3 block is not detected.
Matrix4& Mat4Inverse(Matrix4& out, const Matrix4& m);
Matrix4& Mat4Transpose(Matrix4& out, const Matrix4& m);
Matrix4& Mat4SetTranslation(Matrix4& m, const Vector3& v);
// fov is the vertical opening angle; xFactor the caller's horizontal correction. Depth 0..1, w = z.
Matrix4& Mat4PerspectiveFov(Matrix4& out, float nearPlane, float farPlane, float fov, float xFactor);
Matrix4& Mat4PerspectiveFovBiased(Matrix4& out, float nearPlane, float farPlane, float fov,
                                  float xFactor, float bias);
Matrix4& Mat4ShadowProjection(Matrix4& out, float nearPlane, float farPlane, float width,
                              float height, int texelsX, int texelsY);
// Left-handed view looking from eye toward target; roll turns the picture about the view axis.
Matrix4& Mat4LookAt(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up,
                    float roll);

// p * M without the division by w.
Vector3& Vec3TransformCoord(Vector3& out, const Vector3& p, const Matrix4& m);
