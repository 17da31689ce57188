/*
 * Component arithmetic, lengths, products, curves and an ordering for the float vectors. The free
 * functions that yield a vector through out read what they need before overwriting it, so out may
 * be one of the inputs, as in nested calls that reuse a scratch vector. The two normalising
 * functions differ on a zero vector: the CVector3 method tests the length first, while
 * Vec3Normalize divides at once.
 */
#include "engine/maths/Vector3.h"

#include <cmath>

Vector3& Vector3::operator-=(const Vector3& o)
{
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

Vector3& Vector3::operator+=(const Vector3& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

Vector3& Vector3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

// Divides without a zero check, so s = 0 leaves infinities or NaNs.
Vector3& Vector3::operator/=(float s)
{
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

float CVector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void CVector3::Normalize()
{
    float len = Length();
    // Guards the division. The test is exact, so a tiny vector with a nonzero length is still
    // scaled up to unit length.
    if (len != 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
}

CVector3 Cross(const CVector3& a, const CVector3& b)
{
    // Swapping a and b flips the sign; x cross y gives +z.
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector2& Vec2Subtract(Vector2& out, const Vector2& a, const Vector2& b)
{
    out.x = a.x - b.x;
    out.y = a.y - b.y;
    return out;
}

Vector2& Vec2Add(Vector2& out, const Vector2& a, const Vector2& b)
{
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    return out;
}

Vector2& Vec2Multiply(Vector2& out, const Vector2& a, const Vector2& b)
{
    out.x = a.x * b.x;
    out.y = a.y * b.y;
    return out;
}

float Vec2Length(const Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vector3& Vec3Negate(Vector3& out, const Vector3& v)
{
    out = Vector3(-v.x, -v.y, -v.z);
    return out;
}

Vector3& Vec3Copy(Vector3& out, const Vector3& v)
{
    out = v;
    return out;
}

Vector3& Vec3Subtract(Vector3& out, const Vector3& a, const Vector3& b)
{
    out = Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
    return out;
}

Vector3& Vec3Add(Vector3& out, const Vector3& a, const Vector3& b)
{
    out = Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
    return out;
}

Vector3& Vec3Multiply(Vector3& out, const Vector3& a, const Vector3& b)
{
    out = Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
    return out;
}

Vector3& Vec3AddScalar(Vector3& out, const Vector3& v, float s)
{
    out = Vector3(v.x + s, v.y + s, v.z + s);
    return out;
}

Vector3& Vec3Scale(Vector3& out, const Vector3& v, float s)
{
    out = Vector3(v.x * s, v.y * s, v.z * s);
    return out;
}

Vector3& Vec3DivideScalar(Vector3& out, const Vector3& v, float s)
{
    out = Vector3(v.x / s, v.y / s, v.z / s);
    return out;
}

float Vec3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Vec3Length(const Vector3& v)
{
    return std::sqrt(Vec3Dot(v, v));
}

Vector3& Vec3Normalize(Vector3& out, const Vector3& v)
{
    float len = Vec3Length(v);
    out = Vector3(v.x / len, v.y / len, v.z / len);
    return out;
}

Vector3& Vec3Cross(Vector3& out, const Vector3& a, const Vector3& b)
{
    // Parallel or zero inputs give the zero vector, which must not go on to Vec3Normalize.
    out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return out;
}

Vector3& Vec3Spline(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                    const Vector3& p3, float t)
{
    float t2 = t * t;
    float t3 = t2 * t;
    auto axis = [&](float a0, float a1, float a2, float a3) {
        // The Bézier polynomial sorted by powers of t. The curve starts at p0 and ends at p3,
        // while p1 and p2 only pull on it. Values 0, 0, 1, 1 at t = 0.5 give 0.75 - 0.25 = 0.5. t
        // is not clamped, so values outside 0..1 extrapolate.
        return a0 + 3.0f * (a1 - a0) * t + 3.0f * (a2 - 2.0f * a1 + a0) * t2 +
               (a3 - 3.0f * a2 + 3.0f * a1 - a0) * t3;
    };
    out = Vector3(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y),
                  axis(p0.z, p1.z, p2.z, p3.z));
    return out;
}

Vector3& Vec3Hermite(Vector3& out, const Vector3& p0, const Vector3& t0, const Vector3& p1,
                     const Vector3& t1, float s)
{
    float s2 = s * s;
    float s3 = s2 * s;
    // Weights of the two points and two tangents. h00 and h01 sum to 1; at s = 0 only p0 counts
    // and at s = 1 only p1. At s = 0.5 they are 0.5 for each point, 0.125 for t0 and -0.125 for
    // t1.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    out = Vector3(h00 * p0.x + h10 * t0.x + h01 * p1.x + h11 * t1.x,
                  h00 * p0.y + h10 * t0.y + h01 * p1.y + h11 * t1.y,
                  h00 * p0.z + h10 * t0.z + h01 * p1.z + h11 * t1.z);
    return out;
}

bool Vec3Less(const Vector3& a, const Vector3& b)
{
    const float eps = 1e-6f;
    // Compares x, then y, then z, moving on only while the difference stays within the tolerance.
    // (1, 2, 0) comes before (1, 3, 0): x ties and dy is -1.
    float dx = a.x - b.x;
    if (dx < -eps)
        return true;
    if (dx > eps)
        return false;
    float dy = a.y - b.y;
    if (dy < -eps)
        return true;
    if (dy > eps)
        return false;
    // Vectors that tie on all three components are less in neither direction, so an ordered
    // container treats them as the same key.
    return a.z - b.z < -eps;
}
