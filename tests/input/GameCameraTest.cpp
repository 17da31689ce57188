// The game camera's limits: the look-at point stays on the map, the eye between the min and
// max distance, the wheel's destination, and moves that would leave no direction.
#include <gtest/gtest.h>

#include <cmath>

#include "input/KVTCamera.h"
#include "support/LogCapture.h"

namespace {

float Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

CKVTCamera MakeCamera()
{
    CKVTCamera camera;
    camera.ReadSetupText("minzoomdistance 50\nMAXZOOMDISTANCE=2000\nMINPITCH 0\nMAXPITCH 90\nFOV banana\n");
    camera.UpdateMaxDistance(10);
    camera.SetMapBounds(1000.0f, 2000.0f);
    camera.SetView(Vector3(500.0f, 1000.0f, -500.0f), Vector3(500.0f, 0.0f, 500.0f));
    return camera;
}

TEST(GameCamera, LookAtOutsideTheMapIsPulledOntoTheBorder)
{
    const struct {
        Vector3 wanted, expected;
    } cases[] = {
        {{-50.0f, 0.0f, 700.0f}, {0.0f, 0.0f, 700.0f}},
        {{5000.0f, 0.0f, -1.0f}, {1000.0f, 0.0f, 0.0f}},
        {{300.0f, 7.0f, 2500.0f}, {300.0f, 7.0f, 2000.0f}},
    };
    for (const auto& c : cases) {
        CKVTCamera camera = MakeCamera();
        camera.SetLookAt(c.wanted);
        EXPECT_EQ(camera.GetLookAt(), c.expected);
    }
}

TEST(GameCamera, EyeDistanceStaysWithinTheLimits)
{
    CKVTCamera camera = MakeCamera();
    EXPECT_FLOAT_EQ(camera.GetMaxDistance(), 2000.0f);
    const Vector3 at = camera.GetLookAt();
    camera.SetEye(Vector3(at.x, at.y + 3000.0f, at.z - 3000.0f));
    EXPECT_NEAR(Distance(camera.GetEye(), at), 2000.0f, 0.5f);
    EXPECT_NEAR(camera.GetEye().x, at.x, 0.5f) << "same direction";
    EXPECT_NEAR(camera.GetEye().y - at.y, at.z - camera.GetEye().z, 0.5f) << "same direction";
    // Straight down would leave the view without a sideways direction: the pitch stops at 89.
    camera.SetEye(Vector3(at.x, at.y + 1000.0f, at.z));
    EXPECT_LT(camera.GetEye().y - at.y, 1000.0f);
    EXPECT_GT(std::fabs(camera.GetEye().x - at.x) + std::fabs(camera.GetEye().z - at.z), 1.0f);
    camera.SetEye(Vector3(at.x + 1.0f, at.y + 1.0f, at.z));
    EXPECT_NEAR(Distance(camera.GetEye(), at), 50.0f, 0.01f);
    // Setting 0 halves the configured maximum.
    camera.UpdateMaxDistance(0);
    EXPECT_FLOAT_EQ(camera.GetMaxDistance(), 1000.0f);
}

TEST(GameCamera, WheelDestinationAndKeyZoom)
{
    CKVTCamera camera = MakeCamera();
    const Vector3 eye = camera.GetEye(), at = camera.GetLookAt();
    const float d = Distance(eye, at);
    Vector3 in, out;
    camera.Zoom(1.0f, in);
    camera.Zoom(-1.0f, out);
    EXPECT_NEAR(Distance(in, at), d * 0.62f, 0.5f);
    EXPECT_NEAR(Distance(out, at), d * 1.76f, 0.5f);
    EXPECT_EQ(camera.GetEye(), eye) << "the wheel only names a destination";
    camera.ZoomStep(1.0f);
    EXPECT_NEAR(Distance(camera.GetEye(), at), d * 0.91f, 0.5f);
}

TEST(GameCamera, PanAndTurnKeepTheDistance)
{
    CKVTCamera camera = MakeCamera();
    const float d = Distance(camera.GetEye(), camera.GetLookAt());
    camera.Pan(0.0f, 10.0f);
    EXPECT_GT(camera.GetLookAt().z, 500.0f) << "forward is the way the camera looks (+z here)";
    camera.Pan(10.0f, 0.0f);
    EXPECT_NE(camera.GetLookAt().x, 500.0f);
    EXPECT_NEAR(Distance(camera.GetEye(), camera.GetLookAt()), d, 0.5f);
    const float heading = camera.GetHeading();
    camera.RotateY(0.5f);
    EXPECT_NEAR(std::remainder(camera.GetHeading() - heading - 0.5f, 6.2831853f), 0.0f, 1e-3f);
    EXPECT_NEAR(Distance(camera.GetEye(), camera.GetLookAt()), d, 0.5f);
    // Far panning never leaves the map.
    for (int i = 0; i < 200; ++i)
        camera.Pan(50.0f, 50.0f);
    EXPECT_GE(camera.GetLookAt().x, 0.0f);
    EXPECT_LE(camera.GetLookAt().x, 1000.0f);
    EXPECT_GE(camera.GetLookAt().z, 0.0f);
    EXPECT_LE(camera.GetLookAt().z, 2000.0f);
}

TEST(GameCamera, LockedPanThatWouldLeaveTheMapDoesNothing)
{
    CKVTCamera camera = MakeCamera();
    camera.SetLocked(true);
    const Vector3 eye = camera.GetEye(), at = camera.GetLookAt();
    camera.Pan(0.0f, 1000.0f);
    EXPECT_EQ(camera.GetEye(), eye);
    EXPECT_EQ(camera.GetLookAt(), at);
}

TEST(GameCamera, ZeroDirectionsAndNonNumbersLeaveADefinedCamera)
{
    LogCapture log;
    CKVTCamera camera = MakeCamera();
    camera.SetView(Vector3(10.0f, 20.0f, 30.0f), Vector3(10.0f, 20.0f, 30.0f));
    const Vector3 eye = camera.GetEye();
    Vector3 destination;
    camera.Zoom(1.0f, destination);
    camera.ZoomStep(-1.0f);
    camera.Pan(1.0f, 1.0f);
    camera.Pitch(0.1f);
    camera.SetEye(Vector3(NAN, 0.0f, 0.0f));
    camera.SetView(Vector3(INFINITY, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera.GetEye(), eye);
    EXPECT_EQ(destination, eye);
    for (float v : {camera.GetEye().x, camera.GetEye().y, camera.GetEye().z, camera.GetLookAt().x})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(log.Count(LOG_WARNING), 5u) << log.All();
}

}  // namespace
