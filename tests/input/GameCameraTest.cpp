// The game camera's limits: the look-at point stays on the map, the eye between the min and
// max distance, the wheel's destination, and moves that would leave no direction; what it
// hands the device every frame (clip planes and fog that move with the eye distance, the
// billboard matrix) and its glide after rising ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "input/KVTCamera.h"
#include "render/terrain/Terrain.h"
#include "support/LogCapture.h"

namespace {

// Straight-line distance over all three axes, so a limit checked with it covers height as well as
// ground offset.
float Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Every free camera test starts from this view: limits 50 to 2000, map 1000 by 2000, and an eye
// offset of (0, 1000, -1000), which is about 1414 units at 45 degrees, looking along +z. The
// set-up text mixes letter case and both separators on purpose. Its FOV value is no number and
// must log no warning, because the RotateZ test compares the complete list of warnings.
CKVTCamera MakeCamera()
{
    CKVTCamera camera;
    camera.ReadSetupText("minzoomdistance 50\nMAXZOOMDISTANCE=2000\nMINPITCH 0\nMAXPITCH 90\nFOV banana\n");
    camera.UpdateMaxDistance(10);
    camera.SetMapBounds(1000.0f, 2000.0f);
    camera.SetView(Vector3(500.0f, 1000.0f, -500.0f), Vector3(500.0f, 0.0f, 500.0f));
    return camera;
}

// Each axis is held to its own range, 0 to 1000 in x and 0 to 2000 in z, so x = 5000 with z = -1
// lands on the corner (1000, 0). The height passes through unchanged: 7 stays 7.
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
    // An offset of (0, 3000, -3000) is about 4243 long. It is shortened along its own line to
    // 2000, about 1414 up and 1414 back, so height and depth must still match.
    camera.SetEye(Vector3(at.x, at.y + 3000.0f, at.z - 3000.0f));
    EXPECT_NEAR(Distance(camera.GetEye(), at), 2000.0f, 0.5f);
    EXPECT_NEAR(camera.GetEye().x, at.x, 0.5f) << "same direction";
    EXPECT_NEAR(camera.GetEye().y - at.y, at.z - camera.GetEye().z, 0.5f) << "same direction";
    // Straight down would leave the view without a sideways direction: the pitch stops at 89.
    camera.SetEye(Vector3(at.x, at.y + 1000.0f, at.z));
    EXPECT_LT(camera.GetEye().y - at.y, 1000.0f);
    // If the distance of 1000 is kept, 89 degrees means about 999.8 up and 17.5 sideways, which is
    // why one bound is strict and the other only asks for more than 1.
    EXPECT_GT(std::fabs(camera.GetEye().x - at.x) + std::fabs(camera.GetEye().z - at.z), 1.0f);
    // An offset of about 1.41 units is pushed out to the minimum of 50, the opposite case to the
    // shortening above.
    camera.SetEye(Vector3(at.x + 1.0f, at.y + 1.0f, at.z));
    EXPECT_NEAR(Distance(camera.GetEye(), at), 50.0f, 0.01f);
    // Setting 0 halves the configured maximum.
    camera.UpdateMaxDistance(0);
    EXPECT_FLOAT_EQ(camera.GetMaxDistance(), 1000.0f);
}

// From about 1414 units, one notch in names a point at about 877 and one notch out a point at
// about 2489. The second lies past the maximum of 2000, so the destination itself is not held to
// the limits. ZoomStep, by contrast, moves the eye at once, here to about 1287.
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
    // The remainder by a full turn makes headings on both sides of the wrap comparable: 3.0 turned
    // to 3.5 may be reported as about -2.78 and still counts as a turn of 0.5.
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

// A locked camera refuses such a pan as a whole: neither point moves, not even as far as the
// border.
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
    // Read after the eye was set onto the look-at point. The calls below have no direction to work
    // with or get a value that is not finite, so they must all leave this eye in place, and Zoom
    // must hand it back as its destination.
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
    // The look-at point is included because the comparisons above cover only the eye.
    for (float v : {camera.GetEye().x, camera.GetEye().y, camera.GetEye().z, camera.GetLookAt().x})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(log.Count(LOG_WARNING), 5u) << log.All();
}

TEST(GameCamera, RollByTheViewAxisOnlyWarnsAndTheCameraIsAlwaysAvailable)
{
    LogCapture log;
    CKVTCamera camera = MakeCamera();
    const Vector3 eye = camera.GetEye(), at = camera.GetLookAt();
    camera.RotateZ(0.5f);
    EXPECT_EQ(camera.GetEye(), eye);
    EXPECT_EQ(camera.GetLookAt(), at);
    EXPECT_EQ(camera.GetRoll(), 0.0f);
    // The whole list is compared, so this also proves that MakeCamera logs no warning. The message
    // must match to the letter, line break included.
    EXPECT_EQ(log.Texts(LOG_WARNING), std::vector<std::string>{"CKVTCamera::RotateZ ist nicht implementiert.\n"});
    EXPECT_TRUE(camera.IsAvailable());
}

// The part of the eye distance that is added to both clip planes: at 1414 units each plane moves
// out by about 88.
constexpr float kClipShare = 0.0625f;

TEST(GameCamera, ApplyMovesClipPlanesAndFogWithTheEyeDistance)
{
    // A negative fogStart is a marker: the row then passes on the start that the set-up text left
    // in the camera. In the second row that start is 9000 - 2000 = 7000.
    const struct {
        const char* setup;
        float fogStart, fogRange;
        float nearClip, firstBackClip, fogStartOffset, aspect;
    } cases[] = {
        // The level's fog: the back clip follows the fog's end from the second frame on.
        {"", 6000.0f, 14000.0f, 1.0f, 40000.0f, 6000.0f, 0.75f},
        // The set-up file's clip planes; its fog start counts back from the back clip.
        {"FRONTCLIP 10\nBACKCLIP 9000\nFOGSTART 2000\nASPECTRATIO 0.5\n", -1.0f, 3000.0f, 10.0f, 9000.0f, 7000.0f,
         0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        CKVTCamera camera = MakeCamera();
        // Read on top of MakeCamera's text, so an empty string keeps the camera as it was built.
        camera.ReadSetupText(c.setup);
        if (c.fogStart >= 0.0f)
            camera.SetFog(0xFF102030u, c.fogStart, c.fogRange);
        else
            camera.SetFog(0xFF102030u, camera.m_FogStart, c.fogRange);
        CRenderDevice device;
        const float d = camera.GetDistance();
        EXPECT_FALSE(camera.Apply(device)) << "no ground to glide after";
        EXPECT_FLOAT_EQ(device.m_FieldOfView, camera.GetFov());
        EXPECT_FLOAT_EQ(device.m_AspectFactor, c.aspect);
        EXPECT_FLOAT_EQ(device.m_NearPlane, d * kClipShare + c.nearClip);
        EXPECT_FLOAT_EQ(device.m_FarPlane, d * kClipShare + c.firstBackClip);
        EXPECT_FLOAT_EQ(camera.GetAppliedFogStart(), d + c.fogStartOffset);
        // SetFog's third value counts from the fog's start and is no distance from the eye: 6000
        // and 14000 end the fog at the eye distance plus 20000.
        EXPECT_FLOAT_EQ(camera.GetAppliedFogEnd(), d + c.fogStartOffset + c.fogRange);
        camera.Apply(device);
        // The first frame still used the starting back clip, and the fog end it applied becomes
        // the back clip of this one. In the first row that is about 88 + 1414 + 20000, so 21503
        // instead of 40088.
        EXPECT_FLOAT_EQ(device.m_FarPlane, d * kClipShare + d + c.fogStartOffset + c.fogRange);
    }
}

// Several frames are needed, since a back clip that follows the fog would only show from the
// second one on. With the fog starting at or past the far plane, nothing that is drawn gets
// fogged.
TEST(GameCamera, WithoutAFogRangeTheBackClipStaysAndTheFogLiesBeyondIt)
{
    CKVTCamera camera = MakeCamera();
    camera.SetFog(0xFF000000u, 0.0f, 0.0f);
    CRenderDevice device;
    const float d = camera.GetDistance();
    for (int frame = 0; frame < 3; ++frame) {
        camera.Apply(device);
        EXPECT_FLOAT_EQ(device.m_FarPlane, d * kClipShare + camera.GetFarClip());
        EXPECT_GE(camera.GetAppliedFogStart(), device.m_FarPlane);
    }
}

TEST(GameCamera, BillboardUndoesTheViewsTurnAndRollTurnsTheView)
{
    CKVTCamera camera = MakeCamera();
    CRenderDevice device;
    const Vector3 eye = camera.GetEye(), at = camera.GetLookAt();
    // Builds the expected view from the saved points instead of asking the camera, so the check
    // does not depend on the camera's own matrices.
    auto viewRotation = [&](float roll) {
        Matrix4 view;
        Mat4LookAt(view, eye, at, Vector3(0.0f, 1.0f, 0.0f), roll);
        // The billboard matrix undoes only the turn. With the translation left in, the product
        // could not be the identity.
        view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
        return view;
    };
    for (float roll : {0.0f, 0.5f}) {
        camera.SetViewRoll(eye, at, Vector3(0.0f, 1.0f, 0.0f), roll);
        camera.Apply(device);
        Matrix4 product;
        Mat4Multiply(product, camera.GetBillboardMatrix(), viewRotation(roll));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << "roll " << roll << " at " << i << j;
    }
    // A rolled view turns the picture: its billboard is not the unrolled one.
    camera.SetViewRoll(eye, at, Vector3(0.0f, 1.0f, 0.0f), 0.0f);
    camera.Apply(device);
    // A copy, because the next Apply computes the camera's matrix anew.
    const Matrix4 level = camera.GetBillboardMatrix();
    camera.SetViewRoll(eye, at, Vector3(0.0f, 1.0f, 0.0f), 0.5f);
    camera.Apply(device);
    EXPECT_NE(camera.GetBillboardMatrix(), level);
    EXPECT_FLOAT_EQ(camera.GetRoll(), 0.5f);
}

// Puts the camera over level ground with a clock set by hand, so each glide step depends only on
// the milliseconds a test adds. The terrain's 8 by 8 tiles of 250 units cover exactly the 2000 by
// 2000 map.
class CameraOnGround : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRealTimeAnimation(false);
        SetAnimationClock(1000);
        m_Terrain.SetDimensions(8, 8, 250, 250, 8, 1);
        m_Camera.SetMapBounds(2000.0f, 2000.0f);
        m_Camera.SetTerrain(&m_Terrain);
        m_Camera.SetView(Vector3(1000.0f, 1500.0f, -500.0f), Vector3(1000.0f, 80.0f, 1000.0f));
        m_Camera.SetLookAt(Vector3(1000.0f, 0.0f, 1000.0f));
    }
    // The animation mode outlives the fixture, so it is switched back for the tests that follow.
    void TearDown() override { SetRealTimeAnimation(true); }
    // Sets one absolute height everywhere, so it can lower the ground too. 8 tiles a side have 9
    // vertices a side, and the normals come last because they depend on the new heights.
    void RaiseGround(float height)
    {
        for (int z = 0; z <= 8; ++z)
            for (int x = 0; x <= 8; ++x)
                m_Terrain.GetVertex(x, z)->m_Position.y = height;
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                m_Terrain.ComputeTileNormals(x, z);
    }
    // Declared before the camera so that it is destroyed after it: the camera is given its
    // address.
    CTerrain m_Terrain{false};
    CKVTCamera m_Camera;
};

TEST_F(CameraOnGround, ApplyGlidesTheLookAtPointAfterRisingGround)
{
    CRenderDevice device;
    ASSERT_FLOAT_EQ(m_Camera.GetLookAt().y, CKVTCamera::LOOKAT_ABOVE_GROUND);
    EXPECT_FALSE(m_Camera.Apply(device)) << "level ground: nothing to follow";
    RaiseGround(1000.0f);
    const float offsetY = m_Camera.GetEye().y - m_Camera.GetLookAt().y;
    // 100 ms: at most 100 units a step at 0.005 per millisecond, i.e. 50 units.
    SetAnimationClock(1100);
    EXPECT_TRUE(m_Camera.Apply(device));
    EXPECT_NEAR(m_Camera.GetLookAt().y, CKVTCamera::LOOKAT_ABOVE_GROUND + 50.0f, 0.01f);
    EXPECT_NEAR(m_Camera.GetEye().y - m_Camera.GetLookAt().y, offsetY, 0.5f) << "the eye keeps its offset";
    uint32_t clock = 1100;
    int frames = 0;
    // The clock has not moved since the Apply above, so the first call here may report no move.
    // The test on frames lets the loop start all the same.
    while (m_Camera.Apply(device) || frames == 0) {
        clock += 100;
        SetAnimationClock(clock);
        ASSERT_LT(++frames, 200) << "the glide ends";
    }
    // The band's top reached the ground: small bumps below it leave the view calm.
    EXPECT_GE(m_Camera.GetLookAt().y, 1000.0f);
    EXPECT_LE(m_Camera.GetLookAt().y, 1000.0f + 300.0f);
}

TEST_F(CameraOnGround, ALongFrameNeverCarriesTheGlidePastTheGroundAndNoTimeMovesNothing)
{
    CRenderDevice device;
    RaiseGround(1000.0f);
    const Vector3 at = m_Camera.GetLookAt();
    // A paused game: the clock stands, the view stays and no move is reported.
    EXPECT_FALSE(m_Camera.Apply(device));
    EXPECT_EQ(m_Camera.GetLookAt().y, at.y);
    // Frames of five seconds (a stalled renderer): each goes at most the whole way.
    uint32_t clock = 1000;
    int frames = 0;
    // Unlimited, 5000 ms at 0.005 per millisecond would be 25 times the remaining way, so the step
    // must be cut to the whole of it.
    do {
        clock += 5000;
        SetAnimationClock(clock);
        ASSERT_LT(++frames, 50) << "the glide ends";
    } while (m_Camera.Apply(device));
    EXPECT_GE(m_Camera.GetLookAt().y, 1000.0f);
    EXPECT_LE(m_Camera.GetLookAt().y, 1000.0f + CKVTCamera::LOOKAT_ABOVE_GROUND);
    // Down again to the water's level: never below the look-at height there.
    const float valley = m_Terrain.GetWaterLevel() + CKVTCamera::LOOKAT_ABOVE_GROUND;
    RaiseGround(m_Terrain.GetWaterLevel());
    do {
        clock += 5000;
        SetAnimationClock(clock);
        ASSERT_LT(++frames, 200) << "the glide ends";
    } while (m_Camera.Apply(device) && m_Camera.GetLookAt().y >= valley);
    // The loop also stops once the view sinks below this height, so a dip that a later frame would
    // correct still fails here.
    EXPECT_GE(m_Camera.GetLookAt().y, valley);
    EXPECT_LE(m_Camera.GetLookAt().y, valley + 300.0f);
}

// The ground is 1000 units up and the clock runs for nine frames, so a camera that followed it
// would have moved.
TEST_F(CameraOnGround, FreeFlyNeverFollowsTheGround)
{
    CRenderDevice device;
    RaiseGround(1000.0f);
    m_Camera.SetFreeFly(true);
    const float y = m_Camera.GetLookAt().y;
    for (uint32_t clock = 1100; clock < 2000; clock += 100) {
        SetAnimationClock(clock);
        EXPECT_FALSE(m_Camera.Apply(device));
    }
    EXPECT_EQ(m_Camera.GetLookAt().y, y);
}

}  // namespace
