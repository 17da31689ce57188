// Camera splines: a flight through three points passes each at its time, straight keys ease
// in and out, and the degenerate splines (one point, coinciding points) stay defined.
#include <gtest/gtest.h>

#include <cmath>

#include "render/world/CameraSpline.h"
#include "support/LogCapture.h"

namespace {

const Vector3 kZero(0.0f, 0.0f, 0.0f);

// The tolerance applies to each axis on its own, so a point may be off by 0.01 in x, y and z at
// once. EXPECT lets the other axes still report after one fails.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 0.01f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraSpline, FlightThroughThreePointsReachesEachAtItsTime)
{
    const Vector3 a(0.0f, 100.0f, 0.0f), b(1000.0f, 300.0f, 500.0f), c(2000.0f, 100.0f, 0.0f);
    CCameraSpline spline;
    for (const Vector3& p : {a, b, c})
        spline.AddPoint(p, kZero, 1.0f, CCameraSpline::TYPE_SMOOTH);
    // Three points make two keys, one per stretch between neighbours. The ASSERT stops the test
    // here because the calls below index keys 0 and 1.
    ASSERT_EQ(spline.GetKeyCount(), 2);
    spline.SetKeyTime(0, 0.5f);
    spline.SetKeyTime(1, 0.5f);
    // Each key takes 0.5 of the flight, so b is due at 0.5 and c at 1.0. Times before 0 and after
    // 1 must hold the first and last point.
    const struct {
        float t;
        Vector3 expected;
    } cases[] = {{0.0f, a}, {-1.0f, a}, {0.5f, b}, {1.0f, c}, {1.5f, c}};
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.t);
        ExpectNear(spline.Evaluate(c2.t), c2.expected);
    }
    // A quarter of the way is the first key at its half.
    Vector3 half;
    const CameraSplineKey& first = spline.GetKey(0);
    Vec3Hermite(half, first.P0, first.T0, first.P1, first.T1, 0.5f);
    ExpectNear(spline.Evaluate(0.25f), half);
    // Smooth through the middle: both keys share B's tangent, the ends stand still.
    ExpectNear(first.T1, spline.GetKey(1).T0);
    ExpectNear(first.T0, kZero);
    ExpectNear(spline.GetKey(1).T1, kZero);
}

TEST(CameraSpline, StraightKeyEasesInAndOut)
{
    CCameraSpline spline;
    // The non-zero second vector must leave no trace in a straight key: T0 is still expected to be
    // zero.
    spline.AddPoint(Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 5.0f, 5.0f), 1.0f, CCameraSpline::TYPE_STRAIGHT);
    spline.AddPoint(Vector3(100.0f, 0.0f, 0.0f), Vector3(5.0f, 5.0f, 5.0f), 1.0f, CCameraSpline::TYPE_STRAIGHT);
    ExpectNear(spline.GetKey(0).T0, kZero);
    ExpectNear(spline.Evaluate(0.5f), Vector3(50.0f, 0.0f, 0.0f));
    // h(0.25) = 3u^2 - 2u^3 of the way.
    ExpectNear(spline.Evaluate(0.25f), Vector3(100.0f * (3.0f / 16.0f - 2.0f / 64.0f), 0.0f, 0.0f));
    EXPECT_NEAR(spline.GetSegmentLength(0), 100.0f, 0.5f);
    // Two points make only key 0, so -1 and 1 lie just outside on either side and must give a
    // length of 0.
    EXPECT_EQ(spline.GetSegmentLength(-1), 0.0f);
    EXPECT_EQ(spline.GetSegmentLength(1), 0.0f);
}

TEST(CameraSpline, KeyTimesShortOfOneEndAtTheLastPoint)
{
    CCameraSpline spline;
    // Two keys of 0.45 end at 0.9, so 0.95 falls behind the last key although it is still below 1.
    for (float x : {0.0f, 10.0f, 20.0f})
        spline.AddPoint(Vector3(x, 0.0f, 0.0f), kZero, 0.45f, CCameraSpline::TYPE_STRAIGHT);
    ExpectNear(spline.Evaluate(0.95f), Vector3(20.0f, 0.0f, 0.0f));
}

TEST(CameraSpline, OnePointAndCoincidingPointsStayDefined)
{
    LogCapture log;
    CCameraSpline spline;
    EXPECT_EQ(spline.Evaluate(0.5f), kZero) << "no keys";
    const Vector3 p(7.0f, 8.0f, 9.0f);
    spline.AddPoint(p, kZero, 1.0f, CCameraSpline::TYPE_SMOOTH);
    // With a single point there is nothing to interpolate, so the result must be exactly p.
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(spline.Evaluate(t), p) << "never the marker";
    EXPECT_EQ(spline.GetSegmentLength(0), 0.0f);
    EXPECT_TRUE(log.Contains("nur ein Punkt")) << log.All();
    // Repeating p gives keys without length, where dividing by the length would produce NaN or
    // infinity.
    spline.AddPoint(p, kZero, 1.0f, CCameraSpline::TYPE_SMOOTH);
    spline.AddPoint(p, kZero, 1.0f, CCameraSpline::TYPE_SMOOTH);
    for (float t : {0.1f, 0.6f}) {
        const Vector3 v = spline.Evaluate(t);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        ExpectNear(v, p);
    }
}

}  // namespace
