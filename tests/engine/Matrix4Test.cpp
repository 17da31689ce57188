/*
 * Checks the matrix functions against hand-computed results for row vectors, where a point is
 * multiplied from the left and translation sits in the last row. The functions fill their first
 * argument and return a reference to it, so calls are nested and the result goes straight into the
 * next call or comparison. Tests build simple matrices, push points through them and compare
 * within a tolerance, or exactly where no rounding is expected. Later tests build on the operand
 * order and rotation direction that the first two pin down.
 */
#include "MathsTestUtil.h"

TEST(Matrix4, MultiplyAppliesSecondOperandFirst)
{
    Matrix4 t, r, m;
    // With row vectors m is r * t, so points turn first and move second: (1,0,0) turns to (0,-1,0)
    // and then moves to (1,-1,0). The opposite order would give (2,0,0) turned, which is (0,-2,0).
    Mat4Translation(t, 1, 0, 0);
    Mat4RotationZ(r, kHalfPi);
    Mat4Multiply(m, t, r);
    struct Case {
        Vector3 in, expected;
    };
    const Case cases[] = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, -1, 0}}, {{0, 1, 0}, {2, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.in.x << " " << c.in.y << " " << c.in.z);
        Vector3 out;
        ExpectNear(c.expected, Vec3TransformCoord(out, c.in, m));
    }
    EXPECT_EQ(m, t * r);

    // b * a as an ordinary product.
    Matrix4 a, b, p;
    // Small whole numbers keep the sums exact in float; b repeats -2, 0, 2, -1, 1, so it is not
    // symmetric and swapped operands would show.
    for (int i = 0; i < 16; ++i) {
        a.Data()[i] = float(i + 1);
        b.Data()[i] = float((i * 7) % 5 - 2);
    }
    Mat4Multiply(p, a, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += b.m[i][k] * a.m[k][j];
            EXPECT_FLOAT_EQ(sum, p.m[i][j]);
        }
    // The output may alias an operand.
    Matrix4 alias = a;
    // A product written straight into the output would overwrite elements of the first operand
    // that later sums still need.
    Mat4Multiply(alias, alias, b);
    EXPECT_EQ(p, alias);
}

TEST(Matrix4, AxisRotationsTurnRowVectors)
{
    struct Case {
        Matrix4& (*make)(Matrix4&, float);
        Vector3 in, expected;
    };
    // A positive quarter turn takes +x to -y, +y to -z and +z to -x. Each input lies off its
    // rotation axis, so a wrong sign cannot pass.
    const Case cases[] = {
        {Mat4RotationZ, {1, 0, 0}, {0, -1, 0}},
        {Mat4RotationX, {0, 1, 0}, {0, 0, -1}},
        {Mat4RotationY, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        Matrix4 m;
        Vector3 out;
        ExpectNear(c.expected, Vec3TransformCoord(out, c.in, c.make(m, kHalfPi)));
    }
}

TEST(Matrix4, ElementPlacement)
{
    Matrix4 m;
    Mat4Translation(m, 4, 5, 6);
    // Elements 12 to 14 of the flat array are m[3][0] to m[3][2], the translation row.
    EXPECT_EQ(4.0f, m.Data()[12]);
    EXPECT_EQ(5.0f, m.Data()[13]);
    EXPECT_EQ(6.0f, m.Data()[14]);
    EXPECT_EQ(1.0f, m.Data()[15]);
    Mat4Scaling(m, 2, 3, 4);
    EXPECT_EQ(2.0f, m.m[0][0]);
    EXPECT_EQ(3.0f, m.m[1][1]);
    EXPECT_EQ(4.0f, m.m[2][2]);
    Mat4SetTranslation(m, Vector3(7, 8, 9));
    EXPECT_EQ(9.0f, m.m[3][2]);
    Matrix4 t;
    Mat4Transpose(t, m);
    EXPECT_EQ(7.0f, t.m[0][3]);
    Matrix4 z;
    Mat4Zero(z);
    EXPECT_EQ(Matrix4(), z);
    Matrix4 byVec, byFloats;
    // Two separate outputs are needed, because both calls return references and a shared matrix
    // would be compared with itself.
    EXPECT_EQ(Mat4Translation(byFloats, 1, 2, 3), Mat4TranslationVec(byVec, Vector3(1, 2, 3)));
    EXPECT_EQ(Mat4Scaling(byFloats, 1, 2, 3), Mat4ScalingVec(byVec, Vector3(1, 2, 3)));
}

TEST(Matrix4, InverseOfAffineMatrices)
{
    Matrix4 s, r, t, sr, m, inv, product, identity;
    Mat4Identity(identity);
    Mat4Scaling(s, 2, 3, 0.5f);
    Mat4RotationY(r, 0.6f);
    Mat4Translation(t, 10, -4, 7);
    // The nested product makes m scale first, then rotate, then translate.
    Mat4Multiply(m, Mat4Multiply(sr, t, r), s);
    Mat4Inverse(inv, m);
    ExpectNear(identity, Mat4Multiply(product, m, inv), 1e-5f);
    Vector3 p(1, 2, 3), q, back;
    Vec3TransformCoord(q, p, m);
    ExpectNear(p, Vec3TransformCoord(back, q, inv), 1e-4f);

    // Not affine: the identity.
    Matrix4 proj;
    Mat4PerspectiveFov(proj, 1, 100, 1, 1);
    // inv still holds the earlier inverse, so this passes only if the identity is really written
    // and not merely skipped.
    EXPECT_EQ(identity, Mat4Inverse(inv, proj));
}

TEST(Matrix4, Projections)
{
    Matrix4 p;
    Mat4PerspectiveFov(p, 10, 110, kHalfPi, 0.75f);
    // For near 10 and far 110 the depth terms are 110 / 100 = 1.1 and -10 * 1.1 = -11; a
    // quarter-turn field of view gives a y scale of 1, and x is that times 0.75.
    EXPECT_NEAR(0.75f, p.m[0][0], 1e-6f);
    EXPECT_NEAR(1.0f, p.m[1][1], 1e-6f);
    EXPECT_NEAR(1.1f, p.m[2][2], 1e-6f);
    EXPECT_EQ(1.0f, p.m[2][3]);
    EXPECT_NEAR(-11.0f, p.m[3][2], 1e-5f);
    EXPECT_EQ(0.0f, p.m[3][3]);
    // Depth maps near to 0 and far to 1 after the division by w = z.
    for (float z : {10.0f, 110.0f}) {
        float depth = (z * p.m[2][2] + p.m[3][2]) / z;
        EXPECT_NEAR(z == 10.0f ? 0.0f : 1.0f, depth, 1e-6f);
    }

    Matrix4 b;
    Mat4PerspectiveFovBiased(b, 10, 110, kHalfPi, 0.75f, 0.01f);
    // The bias changes only the z scale, here from 1.1 to 1.0879. Since depth is divided by z,
    // that lowers it by a constant 0.0121 at every distance.
    EXPECT_NEAR(1.1f * (1.0f - 1.1f * 0.01f), b.m[2][2], 1e-6f);
    EXPECT_EQ(p.m[3][2], b.m[3][2]);

    Matrix4 sh;
    Mat4ShadowProjection(sh, 10, 110, 200, 100, 512, 256);
    // Values near 0.005 and 0.01 need a tolerance this small; 1e-9 is only about one or two float
    // steps there.
    EXPECT_NEAR((0.98f - 1.0f / 512) / 200, sh.m[0][0], 1e-9f);
    EXPECT_NEAR((0.98f - 1.0f / 256) / 100, sh.m[1][1], 1e-9f);
    EXPECT_NEAR(1.1f, sh.m[2][2], 1e-6f);
    EXPECT_EQ(1.0f, sh.m[2][3]);
}

TEST(Matrix4, LookAt)
{
    // The start-up's GUI view: from (0, 0, -20000) toward the origin.
    Matrix4 v;
    Mat4LookAt(v, Vector3(0, 0, -20000), Vector3(0, 0, 0), Vector3(0, 1, 0), 0);
    Vector3 out;
    ExpectNear(Vector3(0, 0, 20000), Vec3TransformCoord(out, Vector3(0, 0, 0), v));
    ExpectNear(Vector3(1, 2, 20000), Vec3TransformCoord(out, Vector3(1, 2, 0), v));

    // Looking down +x: world +x is view depth, world +z is view left.
    Mat4LookAt(v, Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0, 1, 0), 0);
    // A point 3 units ahead must come out at depth 3 with no sideways part, which also shows that
    // the look direction is normalised from its length of 5.
    ExpectNear(Vector3(0, 0, 3), Vec3TransformCoord(out, Vector3(3, 0, 0), v));
    ExpectNear(Vector3(-1, 0, 0), Vec3TransformCoord(out, Vector3(0, 0, 1), v));

    // Roll turns the picture after the view transform: M * RotationZ(-roll).
    Matrix4 plain, rolled, rot, expected;
    Mat4LookAt(plain, Vector3(1, 2, -3), Vector3(0, 0, 0), Vector3(0, 1, 0), 0);
    Mat4LookAt(rolled, Vector3(1, 2, -3), Vector3(0, 0, 0), Vector3(0, 1, 0), 0.3f);
    Mat4Multiply(expected, Mat4RotationZ(rot, -0.3f), plain);
    ExpectNear(expected, rolled);
    Vector3 a, b;
    Vec3TransformCoord(a, Vector3(0, 1, 0), rolled);
    Vec3TransformCoord(b, Vector3(0, 1, 0), plain);
    Vector3 turned;
    // rot still holds the turn by -0.3 from the product above, so turning the unrolled view point
    // must land on the rolled one.
    ExpectNear(Vec3TransformCoord(turned, b, rot), a);
}
