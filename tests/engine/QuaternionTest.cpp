/*
 * Checks the quaternion functions against values worked out by hand and against the axis rotation
 * matrices. Components are written w, x, y, z, so (1, 0, 0, 0) is the identity. The functions fill
 * their first argument and also return the result, which lets a call sit directly inside
 * ExpectNear. The first two tests fix the direction of turning, on which quaternions and matrices
 * have to agree; the others cover the algebra and the interpolation.
 */
#include "MathsTestUtil.h"

TEST(Quaternion, RotationTurnsOppositeToUtilityLibrary)
{
    struct Case {
        Vector3 axis;
        float angle;
        Vector3 in, expected;
    };
    // A positive quarter turn about +z takes +x to -y, where the usual right-handed turn gives +y.
    // The half turn in the last row comes out the same in either direction, so the quarter turns
    // carry the sign check.
    const Case cases[] = {
        {{0, 0, 1}, kHalfPi, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 1}, kHalfPi, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, kHalfPi, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, kHalfPi, {0, 0, 1}, {-1, 0, 0}},
        {{0, 1, 0}, kPi, {1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << " " << c.axis.y << " " << c.axis.z << ", angle " << c.angle);
        Quaternion q;
        QuatFromAxisAngle(q, c.angle, c.axis);
        Vector3 byQuat, byMatrix;
        Matrix4 m;
        ExpectNear(c.expected, Vec3Rotate(byQuat, c.in, q));
        ExpectNear(c.expected, Vec3TransformCoord(byMatrix, c.in, QuatToMatrix(m, q)));
    }
}

TEST(Quaternion, ToMatrixMatchesAxisRotations)
{
    Quaternion q;
    Matrix4 fromQuat, axis;
    QuatFromAxisAngle(q, 0.7f, Vector3(0, 0, 1));
    ExpectNear(Mat4RotationZ(axis, 0.7f), QuatToMatrix(fromQuat, q));
    QuatFromAxisAngle(q, -1.1f, Vector3(1, 0, 0));
    ExpectNear(Mat4RotationX(axis, -1.1f), QuatToMatrix(fromQuat, q));
    QuatFromAxisAngle(q, 2.3f, Vector3(0, 1, 0));
    ExpectNear(Mat4RotationY(axis, 2.3f), QuatToMatrix(fromQuat, q));
}

TEST(Quaternion, InverseOfNonUnitQuaternionDividesBySquaredNorm)
{
    // The squared norm is 4 + 1 + 9 + 0.25 = 14.25. Multiplying by the bare conjugate would give
    // 14.25 instead of 1, so a missing division shows here.
    Quaternion q(2, 1, -3, 0.5f), inv, product;
    QuatInverse(inv, q);
    ExpectNear(Quaternion(1, 0, 0, 0), QuatProduct(product, q, inv));
    ExpectNear(Quaternion(1, 0, 0, 0), QuatMultiply(product, inv, q));
    Quaternion c;
    ExpectNear(Quaternion(2, -1, 3, -0.5f), QuatConjugate(c, q));
}

TEST(Quaternion, HamiltonProduct)
{
    struct Case {
        Quaternion a, b, expected;
    };
    const Case cases[] = {
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},   // i j = k
        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},  // j i = -k
        {{0, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},  // i i = -1
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
    };
    for (const Case& c : cases) {
        // The row number is a pointer difference, which works only because c is a reference into
        // the array and not a copy.
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        Quaternion out;
        ExpectNear(c.expected, QuatProduct(out, c.a, c.b));
        Quaternion self = c.a;
        // *= must keep the order a times b; the i j and j i rows differ in sign and would reveal a
        // swap.
        self *= c.b;
        ExpectNear(c.expected, self);
    }
}

TEST(Quaternion, ComponentwiseOperations)
{
    Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8), out;
    ExpectNear(Quaternion(-1, -2, -3, -4), QuatNegate(out, a));
    ExpectNear(Quaternion(6, 8, 10, 12), QuatAdd(out, a, b));
    ExpectNear(Quaternion(2, 4, 6, 8), QuatScale(out, a, 2));
    ExpectNear(Quaternion(0.5f, 1, 1.5f, 2), QuatDivideScalar(out, a, 2));
    EXPECT_FLOAT_EQ(70.0f, QuatDot(a, b));
    ExpectNear(Quaternion(0.5f, 0.5f, 0.5f, 0.5f), QuatNormalize(out, Quaternion(2, 2, 2, 2)));
}

TEST(Quaternion, FromVectors)
{
    struct Case {
        Vector3 a, b;
        Quaternion expected;
    };
    const float h = 0.70710678f;
    // Opposite vectors leave the axis of the half turn open, so rows two and three pin the axis
    // that is chosen. In the last row h is both the cosine and the sine of 45 degrees, half the
    // angle between the vectors.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}, {1, 0, 0, 0}},
        {{0, 0, 1}, {0, 0, -1}, {0, -1, 0, 0}},  // half turn about (-1, 0, 0)
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1, 0}},   // half turn about (0, 1, 0)
        {{1, 0, 0}, {0, 1, 0}, {h, 0, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        Quaternion q;
        ExpectNear(c.expected, QuatFromVectors(q, c.a, c.b));
    }
}

TEST(Quaternion, SlerpTakesShortestPath)
{
    Quaternion q;
    QuatFromAxisAngle(q, 0.8f, Vector3(0, 1, 0));
    Quaternion minusQ;
    QuatNegate(minusQ, q);
    // q and -q are the same rotation, so the short way has no length and each t must give q, even
    // t = 1, where the second operand itself is -q.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Quaternion out;
        ExpectNear(q, QuatSlerp(out, t, q, minusQ));
    }

    Quaternion a(1, 0, 0, 0), b, mid, expected;
    QuatFromAxisAngle(b, 1.0f, Vector3(0, 0, 1));
    QuatFromAxisAngle(expected, 0.5f, Vector3(0, 0, 1));
    ExpectNear(expected, QuatSlerp(mid, 0.5f, a, b));

    // Lerp: not normalised, second operand flipped to the near side.
    Quaternion lerp;
    // The dot product is -0.2, so the second operand is flipped to (0.2, 1, 0, 0) and the midpoint
    // is (0.6, 0.5, 0, 0), of length about 0.78. The next line starts with a dot product of +0.2
    // and needs no flip.
    ExpectNear(Quaternion(0.6f, 0.5f, 0, 0), QuatLerp(lerp, 0.5f, Quaternion(1, 0, 0, 0), Quaternion(-0.2f, -1, 0, 0)));
    ExpectNear(Quaternion(0.6f, 0.5f, 0, 0), QuatLerp(lerp, 0.5f, Quaternion(1, 0, 0, 0), Quaternion(0.2f, 1, 0, 0)));
}
