// The player's steering of the camera once per frame: the wheel's flight, mouse look, ego mode
// and the switch of the tilt and zoom keys.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "game/GameEngine.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"
#include "support/GameEngineProbe.h"

namespace {

// Plays the window and the input devices for the engine. A test writes the fields, the engine
// reads them through the interface during ControlCamera, and what the engine does to the pointer
// is recorded in the same fields for the test to check.
class FakeFrontEnd : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return {}; }
    bool IsKeyHeld(const char* command) const override { return held.count(command) > 0; }
    void GetMouse(int& x, int& y, int& width, int& height) const override
    {
        x = mouseX;
        y = mouseY;
        width = 800;
        height = 600;
    }
    // Hands out the step once and clears it, so a turned wheel counts for a single frame and a
    // test has to set it again for the next turn.
    int TakeWheelStep() override
    {
        const int step = wheel;
        wheel = 0;
        return step;
    }
    // Moves the pointer as well as counting the call, so the next GetMouse sees the new place.
    void SetMousePosition(int x, int y) override
    {
        mouseX = x;
        mouseY = y;
        ++putBack;
    }
    void SetMousePointer(int shape) override { pointer = shape; }
    std::set<std::string> held;
    // The mouse starts in the middle of the 800 x 600 screen, away from the edges. A pointer of -1
    // means no shape has been set yet.
    int mouseX = 400, mouseY = 300, wheel = 0, putBack = 0, pointer = -1;
};

// The distance between two points, not the length of one vector.
float Length(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class SteeringWorld {
public:
    SteeringWorld()
    {
        // Holds one capacity per handle list. If HANDLE_LIST_COUNT grows past eleven, the added
        // lists silently get 0; if it shrinks, this no longer compiles.
        const int32_t capacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        engine.GetHandleManager()->InitLevel(capacities, 64, 64, 128, 128, 128, "");
        auto owned = std::make_unique<CKVTCamera>();
        owned->ReadSetupText("MINZOOMDISTANCE 100\nMAXZOOMDISTANCE 5000\nMINPITCH 10\nMAXPITCH 85\n");
        owned->UpdateMaxDistance(10);
        owned->SetMapBounds(8192.0f, 8192.0f);
        // Taken before the move, because owned is null afterwards. The pointer is only for looking
        // at the camera and must not be deleted here.
        camera = owned.get();
        engine.SetCamera(std::move(owned));
        engine.SetFrontEnd(&front);
        CGameEngine::CameraControlSettings settings;
        // Edge scrolling is off by default here, so the place of the mouse alone does not move the
        // view; the test of the screen edges turns it on.
        settings.enableMouseScroll = false;
        engine.SetCameraControlSettings(settings);
        // The two points are 1000 apart in height and 1000 in z, so the distance is about 1414 and
        // the pitch 45 degrees, well inside the limits set above.
        camera->SetView(Vector3(4000, 1000, 3000), Vector3(4000, 0, 4000));
        // The last position equals the current one, so the first frame sees no mouse movement.
        GameEngineProbe(engine).m_LastMouseX = front.mouseX;
        GameEngineProbe(engine).m_LastMouseY = front.mouseY;
    }
    // front is declared after engine and therefore destroyed first. Detaching it here keeps the
    // engine from holding a dangling pointer while it is torn down.
    ~SteeringWorld() { engine.SetFrontEnd(nullptr); }
    CGameEngine engine;
    FakeFrontEnd front;
    CKVTCamera* camera = nullptr;
};

}  // namespace

TEST(CameraSteering, WheelFliesToItsDestinationAndWaitsForIt)
{
    SteeringWorld w;
    const float before = w.camera->GetDistance();
    w.front.wheel = 1;
    w.engine.ControlCamera(16);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 250);
    // Turned again while flying: no new step.
    w.front.wheel = 1;
    w.engine.ControlCamera(16);
    // This call runs the flight down, not ControlCamera: the time still stood at the full 250
    // after a frame of 16. Passing 250 ends it exactly.
    w.engine.AdvanceCameraFlight(250);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    // One step takes about 1414 to 877. Had the second turn counted as well, the distance would be
    // about 544.
    EXPECT_NEAR(w.camera->GetDistance(), before * 0.62f, 1.0f);
    // Out to the farthest: the limit holds at the destination.
    for (int i = 0; i < 6; ++i) {
        w.front.wheel = -1;
        w.engine.ControlCamera(16);
        w.engine.AdvanceCameraFlight(250);
    }
    EXPECT_NEAR(w.camera->GetDistance(), 5000.0f, 1.0f);
}

TEST(CameraSteering, MouseLookTurnsAndPutsTheMouseBack)
{
    SteeringWorld w;
    const Vector3 at = w.camera->GetLookAt();
    const float distance = w.camera->GetDistance();
    const float heading = w.camera->GetHeading();
    w.front.held.insert("KD_CAM_FREEHAND");
    w.front.mouseX = 430;
    w.engine.ControlCamera(16);
    EXPECT_EQ(w.front.putBack, 1);
    EXPECT_EQ(w.front.mouseX, 400);
    EXPECT_EQ(w.front.pointer, 9) << "mouse look shows its own pointer";
    // The mouse moved 30 to the right, from 400 to 430, so the heading falls by 30 x 0.010471975,
    // about 0.314.
    EXPECT_NEAR(w.camera->GetHeading() - heading, -30 * 0.010471975f, 1e-3f);
    // The look-at point and the distance both stay, so it is the eye that swings round the point.
    EXPECT_EQ(w.camera->GetLookAt(), at);
    EXPECT_NEAR(w.camera->GetDistance(), distance, 0.5f);
}

TEST(CameraSteering, EgoModeFliesAlongTheViewAndCamKeysSwitchTiltAndZoom)
{
    SteeringWorld w;
    GameEngineProbe(w.engine).m_IsEgoShooterCam = true;
    w.front.held.insert("KD_CAM_MOVE_FORWARD");
    const Vector3 eye = w.camera->GetEye();
    const Vector3 at = w.camera->GetLookAt();
    w.engine.ControlCamera(100);
    // 100 ms x 0.1 x keyboard factor 1.1, in steps of 1 % of a unit.
    EXPECT_NEAR(Length(w.camera->GetEye(), eye), 100 * 0.1f * 1.1f * 0.01f, 1e-3f);
    // The eye and the look-at point each travel 0.11, so the view moves along without closing in
    // on its target.
    EXPECT_NEAR(Length(w.camera->GetLookAt(), at), 100 * 0.1f * 1.1f * 0.01f, 1e-3f);
    w.front.held.clear();
    GameEngineProbe(w.engine).m_IsEgoShooterCam = false;

    GameEngineProbe(w.engine).m_IsCamKeys = false;
    w.front.held.insert("KD_CAM_ZOOM_IN");
    const float distance = w.camera->GetDistance();
    w.engine.ControlCamera(16);
    EXPECT_EQ(w.camera->GetDistance(), distance);
    GameEngineProbe(w.engine).m_IsCamKeys = true;
    // The same key is still held; only the switch differs from the frame before.
    w.engine.ControlCamera(16);
    EXPECT_LT(w.camera->GetDistance(), distance) << "zoom in (keypad +) comes closer";
    w.front.held.clear();
    w.front.held.insert("KD_CAM_ZOOM_OUT");
    const float closer = w.camera->GetDistance();
    w.engine.ControlCamera(16);
    EXPECT_GT(w.camera->GetDistance(), closer) << "zoom out (keypad -) goes away";
}

TEST(CameraSteering, ALockedViewRefusesKeyAndScreenEdgeScrolling)
{
    // The free rows show that the same kind of input does scroll, so a locked row cannot pass just
    // because the input had no effect.
    struct Row {
        const char* what;
        const char* key;  // held binding, or null
        int mouseX, mouseY;
        bool locked;
        bool moves;
    };
    const Row rows[] = {
        {"key, free", "KD_CAM_MOVE_LEFT", 400, 300, false, true},
        {"key, locked", "KD_CAM_MOVE_LEFT", 400, 300, true, false},
        {"forward key, locked", "KD_CAM_MOVE_FORWARD", 400, 300, true, false},
        {"left edge, free", nullptr, 0, 300, false, true},
        {"left edge, locked", nullptr, 0, 300, true, false},
        {"bottom edge, locked", nullptr, 400, 599, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh world per row, so that neither the lock nor a running scroll carries over.
        SteeringWorld w;
        CGameEngine::CameraControlSettings settings;
        settings.enableMouseScroll = true;
        w.engine.SetCameraControlSettings(settings);
        if (row.locked)
            w.engine.LockCamera(true);
        // Taken after the lock, so a change of view made by locking itself would not count as
        // scrolling.
        const Vector3 at = w.camera->GetLookAt();
        if (row.key)
            w.front.held.insert(row.key);
        w.front.mouseX = row.mouseX;
        w.front.mouseY = row.mouseY;
        // Only the place at the edge is to count, not a jump of the mouse towards it.
        GameEngineProbe(w.engine).m_LastMouseX = row.mouseX;
        GameEngineProbe(w.engine).m_LastMouseY = row.mouseY;
        for (int frame = 0; frame < 10; ++frame)
            w.engine.ControlCamera(16);
        EXPECT_EQ(Length(w.camera->GetLookAt(), at) > 1.0f, row.moves);
    }
}

TEST(CameraSteering, LockingStopsACoastingScrollAndUnlockingFreesTheCameraAtTheStartView)
{
    SteeringWorld w;
    w.front.held.insert("KD_CAM_MOVE_LEFT");
    for (int frame = 0; frame < 10; ++frame)
        w.engine.ControlCamera(16);
    w.front.held.clear();
    // No frame runs between the release of the key and the lock, so the scroll is still in motion
    // when the lock arrives.
    w.engine.LockCamera(true);
    EXPECT_TRUE(w.engine.IsCameraLocked());
    EXPECT_TRUE(w.camera->IsLocked());
    const Vector3 at = w.camera->GetLookAt();
    w.engine.ControlCamera(16);
    EXPECT_EQ(w.camera->GetLookAt(), at) << "no coasting after the lock";

    w.engine.LockCamera(false);
    EXPECT_FALSE(w.engine.IsCameraLocked());
    EXPECT_FALSE(w.camera->IsLocked());
    // Placed again: the look-at over the map's middle.
    EXPECT_NEAR(w.camera->GetLookAt().x, w.engine.GetHandleManager()->GetWorldSizeX() * 0.5f, 1.0f);
    EXPECT_NEAR(w.camera->GetLookAt().z, w.engine.GetHandleManager()->GetWorldSizeZ() * 0.5f, 1.0f);
    w.front.held.insert("KD_CAM_MOVE_LEFT");
    // Unlocking has placed the view anew, so the look-at point taken before it no longer serves as
    // the reference.
    const Vector3 free = w.camera->GetLookAt();
    for (int frame = 0; frame < 10; ++frame)
        w.engine.ControlCamera(16);
    EXPECT_GT(Length(w.camera->GetLookAt(), free), 1.0f);
}
