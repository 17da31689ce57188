// Camera flights: even speed through the stored positions, straight moves from the current view,
// and the game engine's placement of the camera (standard offset, centring, moves, recording).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "input/CameraFlight.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"
#include "render/terrain/Terrain.h"
#include "support/GameEngineProbe.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Straight-line distance in world units. Points reached in mid-flight are compared through it with
// a small tolerance, while end points are compared exactly.
float FlightDistance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A camera without limits in the way: no terrain, a large map.
std::unique_ptr<CKVTCamera> FreeCamera()
{
    auto camera = std::make_unique<CKVTCamera>();
    camera->ReadSetupText("MINZOOMDISTANCE 1\nMAXZOOMDISTANCE 100000\nMINPITCH 0\nMAXPITCH 89\n");
    camera->UpdateMaxDistance(10);
    // Bounds far beyond the coordinates the flight tests use, so the map border does not touch
    // their results. PlacementWorld replaces them with the bounds of its own small map.
    camera->SetMapBounds(100000.0f, 100000.0f);
    return camera;
}

}  // namespace

TEST(CameraFlight, ThreePointsAreReachedInTheirShareOfTheTime)
{
    // Segments of 100 and 300 units: B after a quarter of the time, C at the end.
    const Vector3 a(0.0f, 1000.0f, 0.0f), b(100.0f, 1000.0f, 0.0f), c(400.0f, 1000.0f, 0.0f);
    // All points lie on one line, so both curve types must pass B at the same moment, and one set
    // of expectations serves for both.
    for (int32_t type : {CCameraSpline::TYPE_STRAIGHT, CCameraSpline::TYPE_SMOOTH}) {
        auto camera = FreeCamera();
        camera->SetView(a, Vector3(0.0f, 0.0f, 500.0f));
        // The look-at points run parallel to the eye with the same segments of 100 and 300, so
        // neither curve asks for other time shares than the other.
        camera->StartFlight({a, b, c}, {Vector3(0, 0, 500), Vector3(100, 0, 500), Vector3(400, 0, 500)}, 4000, type);
        int32_t left = 0;
        // Four steps of 250 are 1000 of the 4000, the share of the first segment: 100 / (100 +
        // 300). That leaves 3000.
        for (int i = 0; i < 4; ++i)
            left = camera->AdvanceFlight(250);
        EXPECT_EQ(left, 3000) << type;
        EXPECT_LT(FlightDistance(camera->GetEye(), b), 0.5f) << type;
        EXPECT_LT(FlightDistance(camera->GetLookAt(), Vector3(100, 0, 500)), 0.5f) << type;
        // Twelve more steps use up the remaining 3000 exactly. The end must then be hit without
        // any tolerance, so rounding from the steps may not remain in the eye.
        for (int i = 0; i < 12; ++i)
            left = camera->AdvanceFlight(250);
        EXPECT_EQ(left, 0) << type;
        EXPECT_EQ(camera->GetEye(), c) << type;
        // Past the end nothing moves any more.
        EXPECT_EQ(camera->AdvanceFlight(250), 0);
        EXPECT_EQ(camera->GetEye(), c);
    }
}

TEST(CameraFlight, TheLongerCurveSetsThePace)
{
    // The look-at point travels 400 units on its first segment and nothing on the second, the
    // eye 100 and 100: the look-at curve is longer, so its segment takes 400 / 400 of the time.
    CCameraFlight flight;
    ASSERT_TRUE(flight.Start({Vector3(0, 500, 0), Vector3(100, 500, 0), Vector3(200, 500, 0)},
                             {Vector3(0, 0, 0), Vector3(400, 0, 0), Vector3(400, 0, 0)}, 1000, CCameraSpline::TYPE_STRAIGHT));
    // The eye's own lengths of 100 and 100 would give 0.5 here. The value 1 shows that the eye
    // spline takes its shares from the longer look-at curve.
    EXPECT_NEAR(flight.GetEyeSpline().GetKey(0).time, 1.0f, 1e-5f);
    // The second look-at segment has no length and so gets no time.
    EXPECT_NEAR(flight.GetAtSpline().GetKey(1).time, 0.0f, 1e-5f);
}

// A refused flight must leave no trace: no time left to fly, the eye unmoved, and a message in the
// log.
TEST(CameraFlight, BadFlightsLeaveTheCameraStandingWithALogLine)
{
    LogCapture log;
    auto camera = FreeCamera();
    const Vector3 eye(10.0f, 500.0f, 10.0f), at(10.0f, 0.0f, 600.0f);
    camera->SetView(eye, at);
    // Three different faults in turn: no positions at all, two eye positions with only one look-at
    // point, and a duration of zero.
    camera->StartFlight({}, {}, 1000, 1);
    camera->StartFlight({eye, eye}, {at}, 1000, 1);
    camera->StartFlight({eye}, {at}, 0, 1);
    EXPECT_EQ(camera->AdvanceFlight(100), 0);
    EXPECT_EQ(camera->GetEye(), eye);
    EXPECT_TRUE(log.Contains("Kameraflug"));
}

TEST(CameraFlight, OnePositionIsAStraightMoveFromTheView)
{
    auto camera = FreeCamera();
    camera->SetView(Vector3(0, 1000, 0), Vector3(0, 0, 1000));
    // With a single pair the start is not given, so the view set just before serves as the start
    // and must be in place first.
    camera->StartFlight({Vector3(1000, 1000, 0)}, {Vector3(1000, 0, 1000)}, 250, CCameraSpline::TYPE_STRAIGHT);
    // 125 of 250 is the middle of the flight. An easing that is symmetric in time has covered half
    // the way there, so x is 500 between 0 and 1000.
    camera->AdvanceFlight(125);
    // Ease in and out: half the time, half the way.
    EXPECT_LT(FlightDistance(camera->GetEye(), Vector3(500, 1000, 0)), 0.5f);
    EXPECT_EQ(camera->AdvanceFlight(125), 0);
    EXPECT_EQ(camera->GetEye(), Vector3(1000, 1000, 0));
}

TEST(CameraFlight, ViewWithRollAndUpVector)
{
    LogCapture log;
    auto camera = FreeCamera();
    // Eye, look-at point, up vector and roll are set in one call. The eye lies below the look-at
    // point here and still comes back unchanged.
    camera->SetViewRoll(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(0, 0, 1), 0.25f);
    EXPECT_EQ(camera->GetEye(), Vector3(1, 2, 3));
    EXPECT_EQ(camera->GetUp(), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(camera->GetRoll(), 0.25f);
    // A zero up vector is refused; the camera keeps the last one.
    camera->SetUp(Vector3(0, 0, 0));
    EXPECT_EQ(camera->GetUp(), Vector3(0, 0, 1));
    EXPECT_TRUE(log.Contains("CKVTCamera"));
}

namespace {

// An engine on a small map of 64 by 32 tiles, 128 units each, with a known standard offset. The
// engine owns the camera; the plain pointer beside it is for the tests and is valid only as long
// as the engine keeps that camera.
class PlacementWorld {
public:
    PlacementWorld()
    {
        // One capacity for each handle list. If the list count grows, the missing entries become 0
        // without a compiler error, so this row has to grow along with it.
        const int32_t capacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        engine.GetHandleManager()->InitLevel(capacities, 64, 32, 128, 128, 128, "");
        auto owned = FreeCamera();
        // The camera gets the same extent as the level, 8192 by 4096, because the border test
        // below expects positions to end there.
        owned->SetMapBounds(64 * 128.0f, 32 * 128.0f);
        // The pointer has to be taken before the move, since the unique_ptr is empty afterwards.
        camera = owned.get();
        engine.SetCamera(std::move(owned));
        // Standard offset from the look-at point to the eye: 1000 up and 800 back along z. The
        // expected eye positions in the placement tests are worked out from it.
        GameEngineProbe(engine).m_CameraOffset = Vector3(0.0f, 1000.0f, -800.0f);
    }
    CGameEngine engine;
    CKVTCamera* camera = nullptr;
};

}  // namespace

TEST(CameraPlacement, CameraFileOffsetAndItsFaults)
{
    ScratchFolder folder("camera_offset");
    PlacementWorld w;
    folder.Write("camera.ini", "CAMERA_OFFSET 10.5 1200 -900\n");
    ASSERT_TRUE(w.engine.LoadCameraOffset(folder.File("camera.ini")));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraOffset, Vector3(10.5f, 1200.0f, -900.0f));
    LogCapture log;
    // The second number cannot be read. The check further down shows that the 1 before it is not
    // taken over either: an offset is replaced as a whole or not at all.
    folder.Write("bad.ini", "CAMERA_OFFSET 1 zwei 3\n");
    EXPECT_FALSE(w.engine.LoadCameraOffset(folder.File("bad.ini")));
    EXPECT_FALSE(w.engine.LoadCameraOffset(folder.File("missing.ini")));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraOffset, Vector3(10.5f, 1200.0f, -900.0f));
    // Saving writes the current view as the new standard.
    w.camera->SetView(Vector3(100, 700, 100), Vector3(100, 0, 600));
    // The offset is eye minus look-at point: (100 - 100, 700 - 0, 100 - 600) = (0, 700, -500). It
    // goes to the file and also replaces the engine's offset in memory.
    ASSERT_TRUE(w.engine.SaveCameraOffset(folder.File("saved.ini")));
    EXPECT_EQ(folder.Read("saved.ini"), "CAMERA_OFFSET 0.000000 700.000000 -500.000000\n");
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraOffset, Vector3(0, 700, -500));
}

TEST(CameraPlacement, CentringAndMovingKeepTheRightOffset)
{
    PlacementWorld w;
    w.camera->SetView(Vector3(100, 600, 100), Vector3(100, 0, 500));
    // With false the current view's offset is kept, here (0, 600, -400), so the eye comes to z =
    // 1000 - 400 = 600.
    w.engine.CenterCamera(2000.0f, 1000.0f, false);
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(2000, 0, 1000));
    EXPECT_EQ(w.camera->GetEye(), Vector3(2000, 600, 600));
    // With true the standard offset (0, 1000, -800) replaces the current one: height 1000 and z =
    // 1000 - 800 = 200.
    w.engine.CenterCamera(3000.0f, 1000.0f, true);
    EXPECT_EQ(w.camera->GetEye(), Vector3(3000, 1000, 200));
    // Outside the map: onto the border.
    w.engine.MoveCameraTo(99999.0f, -5.0f);
    // Each axis is limited on its own: x 99999 goes back to 8192 and z -5 goes up to 0.
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(64 * 128.0f, 0, 0));
    EXPECT_TRUE(w.engine.IsNewCamera());
}

TEST(CameraPlacement, RestoringTheOffsetFliesThere)
{
    PlacementWorld w;
    w.camera->SetView(Vector3(1000, 300, 1000), Vector3(1000, 0, 1500));
    // The look-at point stays where it is and only the eye flies, to look-at plus standard offset:
    // (1000, 0 + 1000, 1500 - 800) = (1000, 1000, 700).
    w.engine.RestoreCameraOffset(250);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 250);
    // The engine's remaining time falls by each step: 250 - 100 = 150, then 150 - 150 = 0, and
    // there the target must be met exactly.
    w.engine.AdvanceCameraFlight(100);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 150);
    w.engine.AdvanceCameraFlight(150);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    EXPECT_EQ(w.camera->GetEye(), Vector3(1000, 1000, 700));
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(1000, 0, 1500));
}

TEST(CameraPlacement, MovingToAPointKeepsTheStandardOffset)
{
    PlacementWorld w;
    // An area that does not exist: nothing.
    w.engine.MoveCameraToArea(250, "nirgends");
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    // The point is given in tiles as fixed-point numbers: 10 * 128 = 1280 and 4 * 128 = 512.
    w.engine.MoveCameraToPoint(0, CPoint3D(CPoint2D(IntToFixed(10), IntToFixed(4)), 0));
    // Time 0: at once.
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(1280, 0, 512));
    // z = 512 - 800 = -288 lies outside the map. Only the look-at point has to be on it; pulling
    // the eye in as well would change the offset.
    EXPECT_EQ(w.camera->GetEye(), Vector3(1280, 1000, -288));
}

TEST(CameraPlacement, MovementViewLooksStraightDown)
{
    PlacementWorld w;
    w.engine.SetMovementView(true);
    // The middle of the map, 4096 and 2048. Eye and look-at point share x and z, so the line of
    // sight is exactly vertical.
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(32 * 128.0f, -1.0f, 16 * 128.0f));
    EXPECT_EQ(w.camera->GetEye(), Vector3(32 * 128.0f, 5000.0f, 16 * 128.0f));
    // The usual up vector (0, 1, 0) would be parallel to this line of sight and give no usable
    // orientation, so z serves as up until the view is left.
    EXPECT_EQ(w.camera->GetUp(), Vector3(0, 0, 1));
    EXPECT_TRUE(w.camera->IsLocked());
    w.engine.SetMovementView(false);
    EXPECT_FALSE(w.camera->IsLocked());
    EXPECT_EQ(w.camera->GetUp(), Vector3(0, 1, 0));
}

TEST(CameraPlacement, RecordingAndPlaybackOfThreeFrames)
{
    ScratchFolder folder("camera_record");
    PlacementWorld w;
    const std::string file = folder.File("Test.cam");
    w.engine.StartCameraRecording(1);
    w.camera->SetView(Vector3(1, 500, 2), Vector3(1, 0, 400));
    w.engine.RecordCameraFrame(file);
    Vector3 from, at;
    // The recorded text is read back by its fixed layout. All six numbers must be found, otherwise
    // the comparisons below would work on unset values.
    ASSERT_EQ(std::sscanf(folder.Read("Test.cam").c_str(), "CAMERA_FROM %f %f %f\nCAMERA_AT %f %f %f\n", &from.x, &from.y,
                          &from.z, &at.x, &at.y, &at.z),
              6);
    EXPECT_LT(FlightDistance(from, Vector3(1, 500, 2)), 0.01f);
    EXPECT_EQ(at, Vector3(1, 0, 400));

    // Four pairs, of which the third has an unreadable eye position. Its look-at line must go with
    // it, or the following frames would be paired wrongly.
    folder.Write("Test.cam", "CAMERA_FROM 1 500 2\nCAMERA_AT 1 0 400\n"
                             "CAMERA_FROM 2 500 2\nCAMERA_AT 2 0 400\n"
                             "CAMERA_FROM kaputt\nCAMERA_AT 9 9 9\n"
                             "CAMERA_FROM 3 500 2\nCAMERA_AT 3 0 400\n");
    ASSERT_TRUE(w.engine.StartCameraPlayback(file));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CamPlayFrames, 3);
    LogCapture log;
    // The broken pair is skipped without a gap, so x = 3 follows directly on x = 2.
    for (float x : {1.0f, 2.0f, 3.0f}) {
        w.engine.PlayCameraFrame();
        EXPECT_NEAR(w.camera->GetEye().x, x, 0.01f);
    }
    // The frame count runs down to 0 with the last frame played, and the frame rate message has
    // been logged by then.
    EXPECT_EQ(GameEngineProbe(w.engine).m_CamPlayFrames, 0);
    EXPECT_TRUE(log.Contains("Berechnete Framerate"));
    EXPECT_FALSE(w.engine.StartCameraPlayback(folder.File("fehlt.cam")));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CamPlayFrames, 0);
}

TEST(CameraPlacement, AtTheEndOfAFlightTheLookAtPointLiesOnTheGroundAndTheViewStays)
{
    // Declared before the engine, so the ground is destroyed after the camera that is given a
    // pointer to it.
    CTerrain ground(false);
    ground.SetDimensions(8, 8, 250, 250, 8, 1);
    // The whole ground in view, as the frame's culling leaves it when the camera looks at it.
    class WholeGround : public ITerrainFrustum {
    public:
        // Every sphere and box counts as inside, so no part of the ground is culled and the search
        // for the ground point can find any tile.
        int SphereInFrustum(float, float, float, float) const override { return FRUSTUM_INSIDE; }
        int BoxInFrustum(const Vector3*) const override { return FRUSTUM_INSIDE; }
    } view;
    // A ground a little uneven, between 0 and 10.
    for (int z = 0; z <= 8; ++z)
        for (int x = 0; x <= 8; ++x)
            ground.GetVertex(x, z)->m_Position.y = float((x + z) % 2) * 10.0f;
    // The heights have to be set before this, because the normals depend on them. The quadtree and
    // then the visibility follow on the finished ground.
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            ground.ComputeTileNormals(x, z);
    ground.BuildQuadtree();
    ground.UpdateVisibility(view);
    PlacementWorld w;
    w.camera->SetTerrain(&ground);
    // The flight ends looking at a point high above the ground, towards it.
    const Vector3 eye(1000.0f, 1500.0f, -500.0f), at(1000.0f, 1000.0f, 0.0f);
    w.engine.StartCameraFlight({Vector3(900, 1500, -500), eye}, {Vector3(900, 1000, 0), at}, 500, 1);
    // Half of the 500 has passed, so the look-at point is halfway between x 900 and 1000, at 950,
    // still high above the ground.
    w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(950, 1000, 0)) << "under way the look-at point stays on the curve";
    w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    EXPECT_EQ(w.camera->GetEye(), eye);
    // The end of the flight moves the look-at point down along the line of sight. Since the eye
    // stays, the picture does not jump although the look-at point does.
    const Vector3 ground_at = w.camera->GetLookAt();
    EXPECT_GE(ground_at.y, -0.01f);
    EXPECT_LE(ground_at.y, 10.01f);
    // On the same line of sight: 1500 down over 1500 along, from the eye.
    EXPECT_NEAR(ground_at.x, 1000.0f, 0.01f);
    // The direction (0, -500, 500) falls one unit for each unit along z, so both distances must be
    // equal wherever the ground is met.
    EXPECT_NEAR(ground_at.z - eye.z, (eye.y - ground_at.y), 0.1f);
    EXPECT_TRUE(w.engine.AreCameraKeysEnabled());
}

TEST(CameraFog, AFadeStepsEveryAppliedFrameAndEndsOnTheValuesAskedFor)
{
    CKVTCamera camera;
    CRenderDevice device;
    camera.SetFog(0xFF000000u, 100.0f, 1000.0f);
    // Four steps from black, 100 and 1000 to the new values. Each Apply takes one step, so the
    // fade's length is counted in applied frames, not in time.
    camera.FadeFog(4, 0xFFFF8040u, 500.0f, 2000.0f);
    EXPECT_TRUE(camera.IsFogFading());
    camera.Apply(device);
    // One step of four: red 255 / 4 = 63.75 becomes 0x40, green 0x80 / 4 = 0x20, blue 0x40 / 4 =
    // 0x10. The alpha is 0xFF at both ends and stays.
    EXPECT_EQ(camera.m_FogColor, 0xFF402010u);
    // 100 + (500 - 100) / 4 = 200, and for the end 1000 + (2000 - 1000) / 4 = 1250.
    EXPECT_FLOAT_EQ(camera.m_FogStart, 200.0f);
    EXPECT_FLOAT_EQ(camera.m_FogEnd, 1250.0f);
    camera.Apply(device);
    EXPECT_EQ(camera.m_FogColor, 0xFF804020u);
    camera.Apply(device);
    camera.Apply(device);
    EXPECT_FALSE(camera.IsFogFading());
    EXPECT_EQ(camera.m_FogColor, 0xFFFF8040u);
    EXPECT_FLOAT_EQ(camera.m_FogStart, 500.0f);
    EXPECT_FLOAT_EQ(camera.m_FogEnd, 2000.0f);
    // A further Apply must not step past the target.
    camera.Apply(device);
    EXPECT_EQ(camera.m_FogColor, 0xFFFF8040u);
    // No steps: at once, and a fade under way is over.
    camera.FadeFog(4, 0xFF000000u, 0.0f, 0.0f);
    // Called while the four-step fade has not taken a step yet. The Apply after it must show these
    // values and not a step towards the black of the dropped fade.
    camera.FadeFog(0, 0xFF102030u, 50.0f, 60.0f);
    camera.Apply(device);
    EXPECT_EQ(camera.m_FogColor, 0xFF102030u);
    EXPECT_FLOAT_EQ(camera.m_FogStart, 50.0f);
}
