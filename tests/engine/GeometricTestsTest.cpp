/*
 * Checks the intersection, containment and box functions against small shapes whose results can be
 * worked out by hand. Besides plain hits and misses, the cases pin down conventions that callers
 * depend on: which side of a plane counts, whether a line ends at its second point, and how box
 * corners and faces are numbered. Degenerate input, such as two equal points or a parallel line,
 * has to give a defined result. Where a function may leave its output alone, the output is filled
 * beforehand with a value that the calculation could not produce.
 */
#include "engine/maths/GeometricTests.h"

#include <cmath>

#include "MathsTestUtil.h"

TEST(GeometricTests, LinePlaneIsOneSided)
{
    Vector3 hit(9, 9, 9);
    // The two points only give a direction: the plane at z = 5 lies beyond the second point at z =
    // 1 and is still met.
    ASSERT_TRUE(IntersectLinePlane(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, 5), Vector3(0, 0, 1), hit));
    ExpectNear(Vector3(0, 0, 5), hit);

    Vector3 untouched(9, 9, 9);
    // The same line run the other way, against the plane's normal, is refused, and the output
    // keeps its old value.
    EXPECT_FALSE(IntersectLinePlane(Vector3(0, 0, 1), Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 1), untouched));
    EXPECT_EQ(Vector3(9, 9, 9), untouched);
    // Parallel to the plane: no meeting point, nothing non-numeric.
    EXPECT_FALSE(IntersectLinePlane(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 1), untouched));
    EXPECT_EQ(Vector3(9, 9, 9), untouched);
}

TEST(GeometricTests, PointInPolygon)
{
    Vector3 a(0, 0, 0), b(3, 0, 0), c(0, 3, 0);
    struct Case {
        const char* what;
        Vector3 p;
        bool inside;
    };
    // The edge belongs to the triangle. (3, 3) lies beyond the slanted side, where x + y = 3.
    const Case triangle[] = {
        {"centroid", {1, 1, 0}, true},
        {"outside in the plane", {3, 3, 0}, false},
        {"on an edge", {1.5f, 0, 0}, true},
        {"beyond a corner", {-1, -1, 0}, false},
    };
    for (const Case& tc : triangle) {
        SCOPED_TRACE(tc.what);
        EXPECT_EQ(tc.inside, PointInTriangle(tc.p, a, b, c)) << tc.what;
    }

    Vector3 q0(0, 0, 0), q1(2, 0, 0), q2(2, 2, 0), q3(0, 2, 0);
    EXPECT_TRUE(PointInQuad(Vector3(1, 1, 0), q0, q1, q2, q3));
    // Close to corner q1, so a test covering only the half q0, q2, q3 would miss it.
    EXPECT_TRUE(PointInQuad(Vector3(1.9f, 0.1f, 0), q0, q1, q2, q3));
    EXPECT_FALSE(PointInQuad(Vector3(2.5f, 1, 0), q0, q1, q2, q3));
    // A point on a corner must not produce non-numbers or a crash.
    PointInQuad(q0, q0, q1, q2, q3);
}

TEST(GeometricTests, RayTriangle)
{
    Vector3 a(0, 0, 5), b(1, 0, 5), c(0, 1, 5);
    struct Case {
        const char* what;
        Vector3 origin, direction;
        Vector3 ta, tb, tc;
        bool hit;
        float t, u, v;
    };
    // The meeting point is ta + u * (tb - ta) + v * (tc - ta), here (0.25, 0.25, 5). Swapping b
    // and c turns the face round but leaves u and v equal. A triangle behind the origin is
    // reported with a negative t (5 - 10 = -5), so a caller that wants only what lies ahead must
    // check the sign.
    const Case cases[] = {
        {"front", {0.25f, 0.25f, 0}, {0, 0, 1}, a, b, c, true, 5, 0.25f, 0.25f},
        {"back face counts", {0.25f, 0.25f, 0}, {0, 0, 1}, a, c, b, true, 5, 0.25f, 0.25f},
        {"behind the origin", {0.25f, 0.25f, 10}, {0, 0, 1}, a, b, c, true, -5, 0.25f, 0.25f},
        {"beside", {2, 2, 0}, {0, 0, 1}, a, b, c, false, 0, 0, 0},
        {"in the plane", {-1, 0.25f, 5}, {1, 0, 0}, a, b, c, false, 0, 0, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        float t = 0, u = 0, v = 0;
        bool hit = IntersectRayTriangle(tc.origin, tc.direction, tc.ta, tc.tb, tc.tc, t, u, v);
        EXPECT_EQ(tc.hit, hit) << tc.what;
        // The numbers mean something only for a hit; the zeros in the rows without one are never
        // compared.
        if (hit && tc.hit) {
            EXPECT_NEAR(tc.t, t, 1e-5f) << tc.what;
            EXPECT_NEAR(tc.u, u, 1e-5f) << tc.what;
            EXPECT_NEAR(tc.v, v, 1e-5f) << tc.what;
        }
    }
}

TEST(GeometricTests, RaySphereReportsPointNearestCentre)
{
    float distance = -1;
    Vector3 point;
    ASSERT_TRUE(IntersectRaySphere(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, 10), 2, distance, &point));
    // The distance runs to the point nearest the centre, not to the surface, which the ray already
    // enters at 8.
    EXPECT_NEAR(10.0f, distance, 1e-5f);
    ExpectNear(Vector3(0, 0, 10), point);

    ASSERT_TRUE(IntersectRaySphere(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(0, 0, 10), 2, distance, &point));
    ExpectNear(Vector3(0, 1, 10), point);
    // The line passes 3 from the centre of a sphere of radius 2. The point argument may be left
    // out.
    EXPECT_FALSE(IntersectRaySphere(Vector3(0, 3, 0), Vector3(0, 3, 1), Vector3(0, 0, 10), 2, distance));
    // a = b: no direction; must not fail.
    EXPECT_TRUE(IntersectRaySphere(Vector3(0, 0, 9), Vector3(0, 0, 9), Vector3(0, 0, 10), 2, distance));
    // Normalising a zero direction would divide zero by zero and give NaN. The point itself lies
    // inside the sphere, 1 from its centre, so it counts as a hit.
    EXPECT_FALSE(std::isnan(distance));
}

TEST(GeometricTests, RayBoxHitsEntryFace)
{
    Vector3 corners[8];
    BoxCornersFromMinMax(Vector3(0, 0, 0), Vector3(1, 1, 1), corners);
    struct Case {
        const char* what;
        Vector3 a, b;
        bool hit;
        Vector3 point;
        float distance;
    };
    // Distances are in units of length from a, not fractions of the way to b: from y = -2 to the
    // face at y = 0 is 2, although b is 7 away.
    const Case cases[] = {
        {"min z face", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 2}, true, {0.5f, 0.5f, 0}, 1},
        {"max z face", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -2}, true, {0.5f, 0.5f, 1}, 2},
        {"max x face", {4, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true, {1, 0.5f, 0.5f}, 3},
        {"min y face", {0.25f, -2, 0.75f}, {0.25f, 5, 0.75f}, true, {0.25f, 0, 0.75f}, 2},
        {"max y face", {0.25f, 2, 0.75f}, {0.25f, 0, 0.75f}, true, {0.25f, 1, 0.75f}, 1},
        {"beside", {2, 2, -1}, {2, 2, 2}, false, {}, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        float distance = -1;
        Vector3 point;
        bool hit = IntersectRayBox(tc.a, tc.b, corners, distance, &point);
        EXPECT_EQ(tc.hit, hit) << tc.what;
        if (hit && tc.hit) {
            ExpectNear(tc.point, point);
            EXPECT_NEAR(tc.distance, distance, 1e-5f) << tc.what;
        }
    }
}

TEST(GeometricTests, ClosestPointOnLineIsNotClamped)
{
    Vector3 point;
    float distance;
    EXPECT_TRUE(ClosestPointOnLine(Vector3(5, 3, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), point, distance));
    // The foot of the perpendicular at x = 5 lies well past the second point at x = 1.
    ExpectNear(Vector3(5, 0, 0), point);
    EXPECT_FLOAT_EQ(3.0f, distance);
    // Two equal points define no line; that point itself is then the answer.
    EXPECT_TRUE(ClosestPointOnLine(Vector3(5, 3, 0), Vector3(1, 1, 1), Vector3(1, 1, 1), point, distance));
    ExpectNear(Vector3(1, 1, 1), point);
}

TEST(GeometricTests, BoxCornersAndFaces)
{
    Vector3 corners[8];
    // Three minima, then three maxima, in the order x, y, z.
    const float box[6] = {-1, -2, -3, 4, 5, 6};
    BoxCornersFromBox(box, corners);
    // In the corners checked here, index bit 1 selects the maximum x, bit 2 the maximum y and bit
    // 4 the maximum z, so 0 is the lowest corner and 7 the highest.
    EXPECT_EQ(Vector3(-1, -2, -3), corners[0]);
    EXPECT_EQ(Vector3(4, -2, -3), corners[1]);
    EXPECT_EQ(Vector3(-1, 5, -3), corners[2]);
    EXPECT_EQ(Vector3(-1, -2, 6), corners[4]);
    EXPECT_EQ(Vector3(4, 5, 6), corners[7]);

    // Each face lies in its plane: (axis, is max).
    const int axis[6] = {2, 0, 2, 0, 1, 1};
    const bool isMax[6] = {false, true, true, false, true, false};
    // The faces come in the order min z, max x, max z, min x, max y, min y. For face 1 the axis is
    // 0 and the side is max, so all four corners must have x = box[3] = 4.
    for (int face = 0; face < 6; ++face) {
        Vector3 q[4];
        GetBoxFace(corners, face, q);
        for (const Vector3& c : q) {
            float value = axis[face] == 0 ? c.x : axis[face] == 1 ? c.y : c.z;
            EXPECT_EQ(isMax[face] ? box[axis[face] + 3] : box[axis[face]], value) << "face " << face;
        }
    }
    // Face 6 is out of range and must leave the array as it was; no coordinate of the box is 7.
    Vector3 out[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    GetBoxFace(corners, 6, out);
    EXPECT_EQ(Vector3(7, 7, 7), out[0]);

    Vector3 lo, hi;
    BoundsOfCorners(corners, lo, hi);
    EXPECT_EQ(Vector3(-1, -2, -3), lo);
    EXPECT_EQ(Vector3(4, 5, 6), hi);

    const float other[6] = {-5, 0, 0, 1, 9, 1};
    float u[6];
    // The union takes the smaller of each minimum and the larger of each maximum: x runs from
    // min(-1, -5) = -5 to max(4, 1) = 4.
    BoxUnion(box, other, u);
    const float expected[6] = {-5, -2, -3, 4, 9, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], u[i]);

    // The same union computed from corner arrays must agree with the one above and keep the corner
    // numbering.
    Vector3 oc[8], uc[8];
    BoxCornersFromBox(other, oc);
    BoxCornersUnion(corners, oc, uc);
    EXPECT_EQ(Vector3(-5, -2, -3), uc[0]);
    EXPECT_EQ(Vector3(4, 9, 6), uc[7]);
}
