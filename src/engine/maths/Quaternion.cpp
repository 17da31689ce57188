/*
 * Combines, blends and applies rotations held as quaternions. Products, inverses and blends are
 * built from the small component helpers, and the results reach vectors through Vec3Rotate or
 * through the matrix from QuatToMatrix. Each function finishes reading its inputs before it writes
 * the output, so the two may be the same object. Most of the rotation formulas expect unit length,
 * which callers restore with QuatNormalize where needed.
 */
#include "engine/maths/Quaternion.h"

#include <cmath>

#include "engine/maths/Matrix4.h"

Quaternion& Quaternion::operator*=(const Quaternion& q)
{
    Quaternion a = *this;
    QuatProduct(*this, a, q);
    return *this;
}

Quaternion& QuatNegate(Quaternion& out, const Quaternion& q)
{
    out = Quaternion(-q.w, -q.x, -q.y, -q.z);
    return out;
}

Quaternion& QuatAdd(Quaternion& out, const Quaternion& a, const Quaternion& b)
{
    out = Quaternion(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
    return out;
}

Quaternion& QuatScale(Quaternion& out, const Quaternion& q, float s)
{
    out = Quaternion(q.w * s, q.x * s, q.y * s, q.z * s);
    return out;
}

Quaternion& QuatDivideScalar(Quaternion& out, const Quaternion& q, float s)
{
    out = Quaternion(q.w / s, q.x / s, q.y / s, q.z / s);
    return out;
}

float QuatDot(const Quaternion& a, const Quaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quaternion& QuatNormalize(Quaternion& out, const Quaternion& q)
{
    return QuatDivideScalar(out, q, std::sqrt(QuatDot(q, q)));
}

Quaternion& QuatProduct(Quaternion& out, const Quaternion& a, const Quaternion& b)
{
    // Order matters: under the q^-1 * v * q convention the product turns by a first and then by b,
    // the reverse of the argument order in Mat4Multiply.
    float w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    float x = a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y);
    float y = a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z);
    float z = a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x);
    out = Quaternion(w, x, y, z);
    return out;
}

Quaternion& QuatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b)
{
    return QuatProduct(out, a, b);
}

Quaternion& QuatConjugate(Quaternion& out, const Quaternion& q)
{
    out = Quaternion(q.w, -q.x, -q.y, -q.z);
    return out;
}

Quaternion& QuatInverse(Quaternion& out, const Quaternion& q)
{
    Quaternion c;
    QuatConjugate(c, q);
    // For a unit q the divisor is 1 and the conjugate is already the inverse. (2, 0, 0, 0) has
    // squared norm 4 and gives (0.5, 0, 0, 0).
    return QuatDivideScalar(out, c, QuatDot(q, q));
}

Quaternion& QuatFromAxisAngle(Quaternion& out, float angle, const Vector3& axis)
{
    // Half the angle, because q enters twice when a vector is turned. A quarter turn about unit z
    // gives about (0.707, 0, 0, 0.707); a longer axis would make the result non-unit.
    float s = std::sin(angle * 0.5f);
    out = Quaternion(std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
    return out;
}

Quaternion& QuatFromVectors(Quaternion& out, const Vector3& a, const Vector3& b)
{
    double ax = a.x, ay = a.y, az = a.z;
    double bx = b.x, by = b.y, bz = b.z;
    double d = ax * bx + ay * by + az * bz;
    // Nearly parallel vectors have a cross product close to zero, and dividing by its length below
    // would be unstable.
    if (d > 0.99999) {
        out = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        return out;
    }
    if (d < -0.99999) {
        double px, py, pz;
        // For opposite vectors the cross product vanishes too, so an axis perpendicular to a is
        // made directly. (-ay, ax, 0) fails when a lies along z; then (-az, 0, ax) is used. w = 0
        // means a half turn.
        if (std::sqrt(ax * ax + ay * ay) >= 1e-6) {
            px = -ay;
            py = ax;
            pz = 0.0;
        } else {
            px = -az;
            py = 0.0;
            pz = ax;
        }
        double len = std::sqrt(px * px + py * py + pz * pz);
        out = Quaternion(0.0f, float(px / len), float(py / len), float(pz / len));
        return out;
    }
    double cx = ay * bz - az * by;
    double cy = az * bx - ax * bz;
    double cz = ax * by - ay * bx;
    double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // Half-angle identities get sine and cosine from the dot product without trigonometric calls;
    // dividing by len scales the cross product to unit length.
    double s = std::sqrt((1.0 - d) / 2.0) / len;
    out = Quaternion(float(std::sqrt((1.0 + d) / 2.0)), float(cx * s), float(cy * s), float(cz * s));
    return out;
}

Quaternion& QuatSlerp(Quaternion& out, float t, const Quaternion& q1, const Quaternion& q2In)
{
    Quaternion q2 = q2In;
    float d = QuatDot(q1, q2);
    // q and -q are the same rotation. Flipping one makes the dot product non-negative and so picks
    // the shorter arc.
    if (d < 0.0f) {
        d = -d;
        QuatNegate(q2, q2);
    }
    float k1, k2;
    // Near-equal inputs would divide by a sine close to zero, and rounding can push d above 1,
    // where acos gives NaN. Both cases take the linear weights.
    if (1.0f - d > 1e-6f) {
        float theta = std::acos(d);
        float sinTheta = std::sin(theta);
        k1 = std::sin((1.0f - t) * theta) / sinTheta;
        k2 = std::sin(t * theta) / sinTheta;
    } else {
        k1 = 1.0f - t;
        k2 = t;
    }
    out = Quaternion(q1.w * k1 + q2.w * k2, q1.x * k1 + q2.x * k2, q1.y * k1 + q2.y * k2,
                     q1.z * k1 + q2.z * k2);
    return out;
}

Quaternion& QuatLerp(Quaternion& out, float t, const Quaternion& q1, const Quaternion& q2In)
{
    Quaternion q2 = q2In;
    if (QuatDot(q1, q2) < 0.0f)
        QuatNegate(q2, q2);
    float k1 = 1.0f - t;
    // The length dips between the ends: halfway from (1, 0, 0, 0) to (0, 1, 0, 0) lies (0.5, 0.5,
    // 0, 0), of length 0.707.
    out = Quaternion(q1.w * k1 + q2.w * t, q1.x * k1 + q2.x * t, q1.y * k1 + q2.y * t,
                     q1.z * k1 + q2.z * t);
    return out;
}

Matrix4& QuatToMatrix(Matrix4& out, const Quaternion& q)
{
    // Expects a unit q. With w = z = 0.707 row 0 becomes (0, -1, 0), the same as Mat4RotationZ at
    // a quarter turn.
    float w = q.w, x = q.x, y = q.y, z = q.z;
    Mat4Identity(out);
    out.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out.m[0][1] = 2.0f * x * y - 2.0f * w * z;
    out.m[0][2] = 2.0f * x * z + 2.0f * w * y;
    out.m[1][0] = 2.0f * x * y + 2.0f * w * z;
    out.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out.m[1][2] = 2.0f * y * z - 2.0f * w * x;
    out.m[2][0] = 2.0f * x * z - 2.0f * w * y;
    out.m[2][1] = 2.0f * y * z + 2.0f * w * x;
    out.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return out;
}

Vector3& Vec3Rotate(Vector3& out, const Vector3& v, const Quaternion& q)
{
    Quaternion inv, tmp, res;
    // The true inverse cancels the length of q, so a non-unit q turns the vector without scaling
    // it.
    QuatInverse(inv, q);
    QuatProduct(tmp, inv, Quaternion(0.0f, v.x, v.y, v.z));
    QuatProduct(res, tmp, q);
    out = Vector3(res.x, res.y, res.z);
    return out;
}
