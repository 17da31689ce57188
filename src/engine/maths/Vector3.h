#pragma once
// Engine float vectors. Row vectors in a left-handed system; every free function takes
// its output first and returns it so that calls nest. Nothing here normalises silently:
// callers normalise where they need it.
#include <cstdint>

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
    Vector3& operator-=(const Vector3& o);
    Vector3& operator+=(const Vector3& o);
    Vector3& operator*=(float s);
    Vector3& operator/=(float s);
};

// The key tracks' and model reader's vector; byte-compatible with Vector3.
struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3() = default;
    CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    CVector3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    operator Vector3() const { return Vector3(x, y, z); }

    void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
    CVector3 Assign(const CVector3& o) { *this = o; return *this; }
    CVector3 operator-(const CVector3& o) const { return CVector3(x - o.x, y - o.y, z - o.z); }
    CVector3 operator+(const CVector3& o) const { return CVector3(x + o.x, y + o.y, z + o.z); }
    CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    CVector3 operator*(const CVector3& o) const { return CVector3(x * o.x, y * o.y, z * o.z); }
    float Length() const;
    // A zero vector stays zero.
    void Normalize();
};

static_assert(sizeof(Vector3) == 12 && sizeof(CVector3) == 12, "vectors are read from files as 12 bytes");

CVector3 Cross(const CVector3& a, const CVector3& b);

Vector2& Vec2Subtract(Vector2& out, const Vector2& a, const Vector2& b);
Vector2& Vec2Add(Vector2& out, const Vector2& a, const Vector2& b);
Vector2& Vec2Multiply(Vector2& out, const Vector2& a, const Vector2& b);
float Vec2Length(const Vector2& v);

Vector3& Vec3Negate(Vector3& out, const Vector3& v);
Vector3& Vec3Copy(Vector3& out, const Vector3& v);
Vector3& Vec3Subtract(Vector3& out, const Vector3& a, const Vector3& b);
Vector3& Vec3Add(Vector3& out, const Vector3& a, const Vector3& b);
Vector3& Vec3Multiply(Vector3& out, const Vector3& a, const Vector3& b);
Vector3& Vec3AddScalar(Vector3& out, const Vector3& v, float s);
Vector3& Vec3Scale(Vector3& out, const Vector3& v, float s);
Vector3& Vec3DivideScalar(Vector3& out, const Vector3& v, float s);
float Vec3Dot(const Vector3& a, const Vector3& b);
float Vec3Length(const Vector3& v);
// A zero vector yields non-numbers.
Vector3& Vec3Normalize(Vector3& out, const Vector3& v);
Vector3& Vec3Cross(Vector3& out, const Vector3& a, const Vector3& b);
// Cubic Bézier through P0..P3.
Vector3& Vec3Spline(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                    const Vector3& p3, float t);
Vector3& Vec3Hermite(Vector3& out, const Vector3& p0, const Vector3& t0, const Vector3& p1,
                     const Vector3& t1, float s);
// Strict ordering with a tolerance of 1e-6 per component, for vector-keyed containers.
bool Vec3Less(const Vector3& a, const Vector3& b);

struct Vec3LessOrder {
    bool operator()(const Vector3& a, const Vector3& b) const { return Vec3Less(a, b); }
};
