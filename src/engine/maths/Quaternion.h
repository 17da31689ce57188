#pragma once
// Rotations, stored w first. A quaternion turns a row vector as q^-1 * v * q, the opposite
// sense of the usual utility-library convention; QuatToMatrix matches that sense.
#include "engine/maths/Vector3.h"

struct Matrix4;

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Quaternion() = default;
    Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    bool operator==(const Quaternion& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }
    // this = this (x) q
    Quaternion& operator*=(const Quaternion& q);
};

static_assert(sizeof(Quaternion) == 16, "quaternions are read from files as 16 bytes");

Quaternion& QuatNegate(Quaternion& out, const Quaternion& q);
Quaternion& QuatAdd(Quaternion& out, const Quaternion& a, const Quaternion& b);
Quaternion& QuatScale(Quaternion& out, const Quaternion& q, float s);
Quaternion& QuatDivideScalar(Quaternion& out, const Quaternion& q, float s);
float QuatDot(const Quaternion& a, const Quaternion& b);
// No zero check.
Quaternion& QuatNormalize(Quaternion& out, const Quaternion& q);
// Hamilton product a (x) b.
Quaternion& QuatProduct(Quaternion& out, const Quaternion& a, const Quaternion& b);
Quaternion& QuatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
Quaternion& QuatConjugate(Quaternion& out, const Quaternion& q);
// Conjugate over the squared norm, so it also inverts non-unit quaternions.
Quaternion& QuatInverse(Quaternion& out, const Quaternion& q);
// The axis is taken as given, not normalised.
Quaternion& QuatFromAxisAngle(Quaternion& out, float angle, const Vector3& axis);
// Shortest turn from unit vector a to unit vector b.
Quaternion& QuatFromVectors(Quaternion& out, const Vector3& a, const Vector3& b);
// Shortest-path spherical blend; not renormalised.
Quaternion& QuatSlerp(Quaternion& out, float t, const Quaternion& q1, const Quaternion& q2);
// Shortest-path linear blend; not normalised.
Quaternion& QuatLerp(Quaternion& out, float t, const Quaternion& q1, const Quaternion& q2);
Matrix4& QuatToMatrix(Matrix4& out, const Quaternion& q);

// Vector part of q^-1 (x) (0, v) (x) q; for a unit q the same as v * QuatToMatrix(q).
Vector3& Vec3Rotate(Vector3& out, const Vector3& v, const Quaternion& q);
