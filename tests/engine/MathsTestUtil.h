/*
 * Gives the maths tests component-by-component comparisons within a tolerance, using non-fatal
 * checks so that one failure does not hide the other components.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/maths/Maths.h"

inline void ExpectNear(const Vector3& expected, const Vector3& actual, float tol = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

/* q and -q are the same rotation but fail here, so the sign of the expected value matters. */
inline void ExpectNear(const Quaternion& expected, const Quaternion& actual, float tol = 1e-5f)
{
    EXPECT_NEAR(expected.w, actual.w, tol);
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

inline void ExpectNear(const Matrix4& expected, const Matrix4& actual, float tol = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tol) << "element " << r << "," << c;
}

constexpr float kHalfPi = 1.57079632679f;
constexpr float kPi = 3.14159265359f;
