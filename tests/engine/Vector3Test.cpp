/*
 * Checks the vector maths against values worked out by hand: the free functions on Vector3 and
 * Vector2, the compound operators, the CVector3 class, the ordering with a tolerance and two cubic
 * curves. The free functions take their output as first argument, so one variable serves from line
 * to line and a check reads what the call has just written. ExpectNear allows rounding, while
 * EXPECT_EQ on vectors demands exact equality and stands where the numbers are exact in binary.
 */
#include <cmath>
#include <map>

#include "MathsTestUtil.h"

TEST(Vector3, FreeFunctionsGiveTheirFormulas)
{
    Vector3 a(1, 2, 3), b(4, -5, 6), out;
    ExpectNear(Vector3(-3, 7, -3), Vec3Subtract(out, a, b));
    ExpectNear(Vector3(5, -3, 9), Vec3Add(out, a, b));
    ExpectNear(Vector3(4, -10, 18), Vec3Multiply(out, a, b));
    ExpectNear(Vector3(3, 4, 5), Vec3AddScalar(out, a, 2));
    ExpectNear(Vector3(2, 4, 6), Vec3Scale(out, a, 2));
    ExpectNear(Vector3(0.5f, 1, 1.5f), Vec3DivideScalar(out, a, 2));
    ExpectNear(Vector3(-1, -2, -3), Vec3Negate(out, a));
    EXPECT_FLOAT_EQ(12.0f, Vec3Dot(a, b));
    EXPECT_FLOAT_EQ(5.0f, Vec3Length(Vector3(3, 0, 4)));
    // (2*6 - 3*-5, 3*4 - 1*6, 1*-5 - 2*4)
    ExpectNear(Vector3(27, 6, -13), Vec3Cross(out, a, b));
    ExpectNear(Vector3(0, 0, 1), Vec3Cross(out, Vector3(1, 0, 0), Vector3(0, 1, 0)));
    ExpectNear(Vector3(0.6f, 0, 0.8f), Vec3Normalize(out, Vector3(3, 0, 4)));
    // Calls nest: the output comes back.
    EXPECT_EQ(&out, &Vec3Add(out, Vec3Scale(out, a, 2), a));
    // The scaling leaves (2, 4, 6) in out and adding a gives (3, 6, 9), so Vec3Add must also be
    // right when its output is one of its inputs.
    ExpectNear(Vector3(3, 6, 9), out);

    Vector2 p(3, 4), q(1, 2), o;
    EXPECT_FLOAT_EQ(5.0f, Vec2Length(p));
    EXPECT_FLOAT_EQ(2.0f, Vec2Subtract(o, p, q).x);
    EXPECT_FLOAT_EQ(6.0f, Vec2Add(o, p, q).y);
    EXPECT_FLOAT_EQ(8.0f, Vec2Multiply(o, p, q).y);
}

TEST(Vector3, CompoundOperatorsAndExactEquality)
{
    Vector3 v(1, 2, 3);
    (v += Vector3(1, 1, 1)) *= 2;
    EXPECT_EQ(Vector3(4, 6, 8), v);
    (v -= Vector3(2, 2, 2)) /= 2;
    EXPECT_EQ(Vector3(1, 2, 3), v);
    // Near 3 floats lie about 2.4e-7 apart, so this literal is two steps above 3: the comparison
    // has no tolerance, unlike Vec3Less.
    EXPECT_NE(Vector3(1, 2, 3.0000005f), v);
}

TEST(Vector3, ZeroVectorNormalisation)
{
    CVector3 c(0, 0, 0);
    c.Normalize();
    EXPECT_EQ(0.0f, c.x);
    EXPECT_EQ(0.0f, c.y);
    EXPECT_EQ(0.0f, c.z);

    Vector3 out;
    // Unlike the member function, the free function turns a zero vector into NaN in all three
    // parts, so a caller must rule that input out first.
    Vec3Normalize(out, Vector3(0, 0, 0));
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y) && std::isnan(out.z));

    CVector3 d(0, 3, 4);
    d.Normalize();
    EXPECT_FLOAT_EQ(0.6f, d.y);
    EXPECT_FLOAT_EQ(0.8f, d.z);
}

TEST(Vector3, CVector3MatchesFreeFunctions)
{
    CVector3 a(1, 2, 3), b(4, -5, 6);
    CVector3 c = Cross(a, b);
    Vector3 expected;
    Vec3Cross(expected, a, b);
    EXPECT_EQ(expected, Vector3(c));
    EXPECT_EQ(Vector3(5, -3, 9), Vector3(a + b));
    EXPECT_EQ(Vector3(-3, 7, -3), Vector3(a - b));
    EXPECT_EQ(Vector3(2, 4, 6), Vector3(a * 2.0f));
    EXPECT_EQ(Vector3(4, -10, 18), Vector3(a * b));
    CVector3 d;
    CVector3 copy = d.Assign(a);
    EXPECT_EQ(Vector3(a), Vector3(d));
    EXPECT_EQ(Vector3(a), Vector3(copy));
    EXPECT_FLOAT_EQ(5.0f, CVector3(0, 3, 4).Length());
}

TEST(Vector3, LessHasTolerance)
{
    struct Case {
        Vector3 a, b;
        bool less;
    };
    // The tolerance lies between 5e-7 and 2e-6. A smaller difference counts as equal on that axis,
    // and the next axis decides.
    const Case cases[] = {
        {{0, 0, 0}, {5e-7f, 0, 0}, false},
        {{5e-7f, 0, 0}, {0, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 2e-6f}, true},
        {{0, 0, 2e-6f}, {0, 0, 0}, false},
        {{0, 5, 0}, {1, 0, 0}, true},   // x decides first
        {{0, 1, 9}, {0, 2, 0}, true},   // then y
        {{0, 2, 0}, {0, 1, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z << " against " << c.b.x << " " << c.b.y << " " << c.b.z);
        EXPECT_EQ(c.less, Vec3Less(c.a, c.b)) << c.a.x << " " << c.a.y << " " << c.a.z;
    }

    std::map<Vector3, int, Vec3LessOrder> keyed;
    keyed[Vector3(1, 1, 1)] = 1;
    // Neither key is less than the other, so the map takes them as the same key: this assignment
    // overwrites the value 1 and adds no entry.
    keyed[Vector3(1, 1, 1.0000005f)] = 2;
    EXPECT_EQ(1u, keyed.size());
}

TEST(Vector3, CubicInterpolators)
{
    Vector3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 0), p3(4, 0, 0), out;
    struct Case {
        float t;
        Vector3 expected;
    };
    // Bézier: endpoints and the midpoint (P0 + 3P1 + 3P2 + P3) / 8.
    const Case spline[] = {{0.0f, {0, 0, 0}}, {1.0f, {4, 0, 0}}, {0.5f, {2, 1.5f, 0}}};
    // At 0.5, x is (0 + 3*1 + 3*3 + 4) / 8 = 2 and y is (0 + 3*2 + 3*2 + 0) / 8 = 1.5.
    for (const Case& c : spline) {
        SCOPED_TRACE(testing::Message() << "spline at " << c.t);
        ExpectNear(c.expected, Vec3Spline(out, p0, p1, p2, p3, c.t));
    }

    // Hermite from (0,0,0) with tangent (1,0,0) to (1,1,0) with tangent (0,1,0).
    Vector3 h0(0, 0, 0), t0(1, 0, 0), h1(1, 1, 0), t1(0, 1, 0);
    // At 0.5 the points weigh 0.5 and the tangents 0.125 and -0.125: x = 0.5 + 0.125 = 0.625, y =
    // 0.5 - 0.125 = 0.375.
    const Case hermite[] = {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 0}}, {0.5f, {0.625f, 0.375f, 0}}};
    for (const Case& c : hermite) {
        SCOPED_TRACE(testing::Message() << "hermite at " << c.t);
        ExpectNear(c.expected, Vec3Hermite(out, h0, t0, h1, t1, c.t));
    }
}
