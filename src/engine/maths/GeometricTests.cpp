/*
 * Answers where a line meets a plane, triangle, sphere or box, and builds, measures and merges
 * axis-aligned boxes. The sphere and box tests build on IntersectLinePlane: the first uses it to
 * find the line's point nearest the centre, the second to find the crossing with a face, which
 * PointInQuad then accepts or rejects by summing angles. IntersectRayTriangle works on its own
 * from cross products. No state is kept between calls; results come back through reference and
 * pointer parameters.
 */
#include "engine/maths/GeometricTests.h"

#include <algorithm>
#include <cmath>

namespace {

// Each row goes round one face so that (fourth - first) x (second - first) points into the box.
// Row 0 gives +x cross +y = +z, inward from min z. IntersectRayBox relies on this winding, so a
// row must not be reversed.
const int kBoxFaces[6][4] = {
    {0, 2, 3, 1}, {1, 3, 7, 5}, {5, 7, 6, 4}, {4, 6, 2, 0}, {2, 6, 7, 3}, {1, 5, 4, 0},
};

// Degenerate input (a corner on the point, a flat box) must not spread non-numbers.
Vector3 SafeNormalized(const Vector3& v)
{
    float len = Vec3Length(v);
    if (len == 0.0f)
        return v;
    return Vector3(v.x / len, v.y / len, v.z / len);
}

// Sums the angles between neighbouring corners of a convex polygon as seen from p. Inside or on an
// edge they make a full turn, about 6.2832; from outside they come to less. count must not exceed
// 4, the size of dirs.
bool AngleSumIsFullTurn(const Vector3& p, const Vector3* corners, int count)
{
    Vector3 dirs[4];
    for (int i = 0; i < count; ++i) {
        Vector3 d;
        dirs[i] = SafeNormalized(Vec3Subtract(d, corners[i], p));
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double dot = Vec3Dot(dirs[i], dirs[(i + 1) % count]);
        // Rounding can put the dot of two unit vectors just above 1, where acos gives a non-number
        // and the comparison below would fail.
        sum += std::acos(std::clamp(dot, -1.0, 1.0));
    }
    // 6.28 is short of two pi by about 0.0032, so the tolerance has to stay above that.
    return std::fabs(sum - 6.28) < 0.005;
}

}  // namespace

bool IntersectLinePlane(const Vector3& a, const Vector3& b, const Vector3& planePoint,
                        const Vector3& normal, Vector3& out)
{
    Vector3 d, toPlane;
    Vec3Subtract(d, b, a);
    float den = Vec3Dot(d, normal);
    // A line parallel to the plane never meets it.
    if (!(den > 0.0f))
        return false;
    // t counts lengths of ab, and the length of the normal cancels out. With a = (0,0,0), b =
    // (0,0,2) and the plane z = 5 with normal (0,0,1), den is 2, t is 2.5 and out is (0,0,5).
    float t = Vec3Dot(Vec3Subtract(toPlane, planePoint, a), normal) / den;
    out = Vector3(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z);
    return true;
}

bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 corners[3] = {a, b, c};
    return AngleSumIsFullTurn(p, corners, 3);
}

bool PointInQuad(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                 const Vector3& d)
{
    const Vector3 corners[4] = {a, b, c, d};
    return AngleSumIsFullTurn(p, corners, 4);
}

// Solves origin + t * direction = a + u * (b - a) + v * (c - a). t is in units of direction's
// length; the three outputs are written only on a hit.
bool IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                          const Vector3& b, const Vector3& c, float& t, float& u, float& v)
{
    Vector3 e1, e2, p, s, q;
    Vec3Subtract(e1, b, a);
    Vec3Subtract(e2, c, a);
    Vec3Cross(p, direction, e2);
    float det = Vec3Dot(e1, p);
    // The sign of det tells which side the line comes from. Flipping s together with det lets one
    // set of range checks serve both sides.
    if (det > 0.0f) {
        Vec3Subtract(s, origin, a);
    } else {
        Vec3Subtract(s, a, origin);
        det = -det;
    }
    // Rejects lines nearly parallel to the triangle before the division. det also grows with the
    // edges and the direction, so the limit depends on their lengths.
    if (det < 0.0001f)
        return false;
    float uu = Vec3Dot(s, p);
    if (uu < 0.0f || uu > det)
        return false;
    Vec3Cross(q, s, e1);
    float vv = Vec3Dot(direction, q);
    if (vv < 0.0f || uu + vv > det)
        return false;
    float inv = 1.0f / det;
    t = Vec3Dot(e2, q) * inv;
    u = uu * inv;
    v = vv * inv;
    return true;
}

// The plane through the centre at right angles to the line cuts it at its nearest point. With a =
// (0,0,0), b = (0,0,1), centre (3,0,10) and radius 5, that point is (0,0,10), 3 from the centre,
// so distance is 10.
bool IntersectRaySphere(const Vector3& a, const Vector3& b, const Vector3& centre, float radius,
                        float& distance, Vector3* point)
{
    Vector3 diff, nearest;
    Vector3 dir = SafeNormalized(Vec3Subtract(diff, b, a));
    // Without a direction (a = b) the line is the point a itself.
    if (!IntersectLinePlane(a, b, centre, dir, nearest))
        nearest = a;
    if (Vec3Length(Vec3Subtract(diff, nearest, centre)) > radius)
        return false;
    distance = Vec3Length(Vec3Subtract(diff, nearest, a));
    if (point)
        *point = nearest;
    return true;
}

bool IntersectRayBox(const Vector3& a, const Vector3& b, const Vector3 corners[8], float& distance,
                     Vector3* point)
{
    Vector3 tmp;
    Vector3 back = SafeNormalized(Vec3Subtract(tmp, a, b));
    for (int face = 0; face < 6; ++face) {
        Vector3 q[4];
        GetBoxFace(corners, face, q);
        Vector3 e3, e1, n, hit;
        Vec3Cross(n, SafeNormalized(Vec3Subtract(e3, q[3], q[0])), SafeNormalized(Vec3Subtract(e1, q[1], q[0])));
        // back runs against the line and n points inward, so a positive dot marks a face the line
        // leaves by. An edge-on face gives 0 and passes here, but IntersectLinePlane refuses it.
        if (Vec3Dot(n, back) > 0.0f)
            continue;
        if (IntersectLinePlane(a, b, q[0], n, hit) && PointInQuad(hit, q[0], q[1], q[2], q[3])) {
            distance = Vec3Length(Vec3Subtract(tmp, hit, a));
            if (point)
                *point = hit;
            return true;
        }
    }
    return false;
}

// s is not clamped to the segment: a = (0,0,0), b = (2,0,0), p = (6,3,0) gives s = 12 / 4 = 3 and
// the point (6,0,0). point must not be the same object as p, which is read again after it is
// written.
bool ClosestPointOnLine(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& point,
                        float& distance)
{
    Vector3 ab, ap, diff;
    Vec3Subtract(ab, b, a);
    Vec3Subtract(ap, p, a);
    float len2 = Vec3Dot(ab, ab);
    // A line of one point: that point is the nearest.
    float s = len2 > 0.0f ? Vec3Dot(ap, ab) / len2 : 0.0f;
    point = Vector3(a.x + s * ab.x, a.y + s * ab.y, a.z + s * ab.z);
    distance = Vec3Length(Vec3Subtract(diff, p, point));
    return true;
}

void GetBoxFace(const Vector3 corners[8], int face, Vector3 out[4])
{
    if (face < 0 || face > 5)
        return;
    for (int i = 0; i < 4; ++i)
        out[i] = corners[kBoxFaces[face][i]];
}

void BoxCornersFromMinMax(const Vector3& minimum, const Vector3& maximum, Vector3 out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                         (i & 4) ? maximum.z : minimum.z);
}

void BoxCornersFromBox(const float box[6], Vector3 out[8])
{
    BoxCornersFromMinMax(Vector3(box[0], box[1], box[2]), Vector3(box[3], box[4], box[5]), out);
}

void BoundsOfCorners(const Vector3 corners[8], Vector3& minimum, Vector3& maximum)
{
    // Any eight points will do, so a turned box yields the axis-aligned box around it.
    Vector3 lo = corners[0], hi = corners[0];
    for (int i = 1; i < 8; ++i) {
        lo = Vector3(std::min(lo.x, corners[i].x), std::min(lo.y, corners[i].y), std::min(lo.z, corners[i].z));
        hi = Vector3(std::max(hi.x, corners[i].x), std::max(hi.y, corners[i].y), std::max(hi.z, corners[i].z));
    }
    minimum = lo;
    maximum = hi;
}

void BoxUnion(const float a[6], const float b[6], float out[6])
{
    // Built in a local array so that out may be the same box as a or b.
    float r[6];
    for (int i = 0; i < 3; ++i) {
        r[i] = std::min(a[i], b[i]);
        r[i + 3] = std::max(a[i + 3], b[i + 3]);
    }
    std::copy(r, r + 6, out);
}

void BoxCornersUnion(const Vector3 a[8], const Vector3 b[8], Vector3 out[8])
{
    // Both boxes are measured before out is written, so out may be a or b.
    Vector3 minA, maxA, minB, maxB;
    BoundsOfCorners(a, minA, maxA);
    BoundsOfCorners(b, minB, maxB);
    BoxCornersFromMinMax(Vector3(std::min(minA.x, minB.x), std::min(minA.y, minB.y), std::min(minA.z, minB.z)),
                         Vector3(std::max(maxA.x, maxB.x), std::max(maxA.y, maxB.y), std::max(maxA.z, maxB.z)),
                         out);
}
