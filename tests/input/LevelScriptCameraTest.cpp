// Level scripts moving the game camera on the demo level: stored positions queued, held and
// flown, jumps, following a named unit, and the fog, light and shake the script sets.
#include "game/LevelScriptFixture.h"

#include "engine/device/RenderDevice.h"
#include "input/KVTCamera.h"
#include "script/ScriptParams.h"
#include "support/GameEngineProbe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Two stored positions over the ford and a move through them.
constexpr const char* kFordCameras = "Name Furtflug\nAccTime 0\nBreakTime 0\nDuration 2000\nMoveType 2\nCameraCount 2\n"
                                     "CameraName ford1\nCameraMode 0\nCameraFrom 2000 1500 7000\nCameraAt 2500 0 8000\n"
                                     "CameraRoll 0\nCameraFOV 0.75\n"
                                     "CameraName ford2\nCameraFrom 4000 1500 7000\nCameraAt 4500 0 8000\n"
                                     "CameraRoll 0\nCameraFOV 0.75\n";

} // namespace

class LevelScriptCamera : public LevelScriptActions {
protected:
    void SetUp() override
    {
        LevelScriptActions::SetUp();
        auto owned = std::make_unique<CKVTCamera>();
        owned->ReadSetupText("MINZOOMDISTANCE 1\nMAXZOOMDISTANCE 100000\nMINPITCH 0\nMAXPITCH 89\n");
        owned->UpdateMaxDistance(10);
        owned->SetMapBounds(100000.0f, 100000.0f);
        m_Camera = owned.get();
        m_Engine.SetCamera(std::move(owned));
        ASSERT_TRUE(m_Folder.Write("levelscripts/riverford.cmm", kFordCameras));
        ASSERT_TRUE(m_Engine.LoadCameraMoves("levelscripts/riverford.cmm"));
    }
    // Ticks after the first until the trigger has set the variable; -1 when it never does.
    static int32_t TicksUntil(CTriggerEngine& script, const std::string& name)
    {
        for (int32_t n = 0; n <= 100; ++n) {
            if (Var(script, name) == 1)
                return n;
            script.Tick(50);
        }
        return -1;
    }
    CKVTCamera* m_Camera = nullptr;
};

TEST_F(LevelScriptCamera, StoredPositionsAreQueuedHeldAndFlownAndTheTriggerWaitsForThem)
{
    const Vector3 eye(100, 1000, 100), at(100, 0, 600);
    const int32_t speech = m_Engine.GetSpeechLength(16000);
    const struct {
        const char* what;
        std::string actions;
        int32_t ticks;       // waited after the first tick
        int32_t cameraTime;  // the flight's time after the first tick
        int32_t rotation;    // the rotation's time after the first tick
    } rows[] = {
        {"a jump waits for nothing", "x141;0;CAMERA ford1", 0, 0, 0},
        {"a straight move to a stored position waits its time", "w142;0;CAMERA ford2;500", 10, 500, 0},
        {"no wait without w", "x142;0;CAMERA ford2;500", 0, 500, 0},
        {"a position not stored moves nothing", "w142;0;CAMERA nirgends;500", 10, 0, 0},
        {"back to the saved view", "x143:x]\n[AKTION=w216;300", 6, 300, 0},
        {"a move timed by an action timer waits its own percent of it",
         "x25;uhr;1000:x]\n[AKTION=w240;50;CAMERA ford1;100;uhr", 10, 1000, 0},
        {"a timer that does not run gives no time", "w240;50;CAMERA ford1;100;keine", 1, 0, 0},
        {"a turn timed by a timer", "x25;uhr;1000:x]\n[AKTION=w241;90;50;uhr", 10, 0, 500},
        {"a hold timed by a timer", "x143:x]\n[AKTION=x25;uhr;1000:x]\n[AKTION=w242;20;uhr", 4, 200, 0},
        {"a move timed by a speech does not wait", "w220;0;CAMERA ford1;50;16000", 0, ScriptPercentOf(speech, 50), 0},
        {"a turn timed by a speech does not wait", "w221;90;50;16000", 0, 0, ScriptPercentOf(speech, 50)},
        {"a stored move waits its stored duration", "w406;Furtflug", 40, 2000, 0},
        {"a stored move with a variable's time", "x360;dauer;700:x]\n[AKTION=w408;FURTFLUG;dauer", 14, 700, 0},
        {"a variable of 0: the stored duration and no wait", "w408;furtflug;neu", 0, 2000, 0},
        // The selection stays on the last move found, and its time is waited for.
        {"a move not stored starts nothing", "w406;anderer", 40, 0, 0},
    };
    for (const auto& row : rows) {
        m_Engine.StopCameraFlight();
        m_Engine.SetCameraRotation(0, 0);
        // A jump of the row before is taken first: a move queued behind a waiting jump sets out
        // from where the jump lands.
        m_Engine.UpdateCameraFlight(0);
        m_Camera->SetView(eye, at);
        CTriggerEngine* script = AddScript(Trigger("", "[AKTION=" + row.actions + ":a]\n[AKTION=x360;fertig;1:b]\n"));
        ASSERT_NE(script, nullptr) << row.what;
        script->Tick(50);
        EXPECT_EQ(GameEngineProbe(m_Engine).m_CameraTime, row.cameraTime) << row.what;
        EXPECT_EQ(GameEngineProbe(m_Engine).m_CamRotCounter, row.rotation) << row.what;
        EXPECT_EQ(TicksUntil(*script, "fertig"), row.ticks) << row.what;
    }
}

TEST_F(LevelScriptCamera, AJumpToAStoredPositionAndALookAtNothingStopTheFlight)
{
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x141;0;CAMERA FORD2:a]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    m_Engine.UpdateCameraFlight(50);
    EXPECT_EQ(m_Camera->GetEye(), Vector3(4000, 1500, 7000));
    EXPECT_EQ(m_Camera->GetLookAt(), Vector3(4500, 0, 8000));
    // A look at an area timed by a speech names no area: the running move stops, nothing moves.
    script = AddScript(Trigger("", "[AKTION=x142;0;CAMERA ford1;5000:a]\n[AKTION=x223;50;16000:b]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(GameEngineProbe(m_Engine).m_CameraTime, 0);
    m_Engine.UpdateCameraFlight(1000);
    EXPECT_EQ(m_Camera->GetEye(), Vector3(4000, 1500, 7000));
    LogCapture log;
    script = AddScript(Trigger("", "[AKTION=x141;0;CAMERA nirgends:a]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    m_Engine.UpdateCameraFlight(50);
    EXPECT_EQ(m_Camera->GetEye(), Vector3(4000, 1500, 7000));
    EXPECT_TRUE(log.Contains("Kameraposition \"nirgends\""));
}

TEST_F(LevelScriptCamera, TheCameraFollowsTheNamedUnitUntilItIsGone)
{
    const std::vector<HID> s = Soldiers(0, 1);
    ASSERT_EQ(s.size(), 1u);
    m_Engine.RegisterUnitName("held", s[0]);
    const Vector3 eye(100, 3000, 100);
    m_Camera->SetView(eye, Vector3(100, 0, 600));
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x175;held:folgen]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(GameEngineProbe(m_Engine).m_CameraHID, s[0]);
    m_Engine.UpdateCameraFlight(50);
    const CHandle* unit = m_Handles->GetHandle(s[0], false);
    ASSERT_NE(unit, nullptr);
    const Vector3 world = unit->GetWorldPos(unit->GetPos());
    EXPECT_FLOAT_EQ(m_Camera->GetLookAt().x, world.x);
    EXPECT_FLOAT_EQ(m_Camera->GetLookAt().z, world.z);
    // The eye keeps its place (within the camera's rounding), the view turns to the unit.
    EXPECT_NEAR(m_Camera->GetEye().x, eye.x, 0.5f);
    EXPECT_NEAR(m_Camera->GetEye().y, eye.y, 0.5f);
    EXPECT_NEAR(m_Camera->GetEye().z, eye.z, 0.5f);
    script = AddScript(Trigger("", "[AKTION=x194;held:weg]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    Steps(2);
    m_Engine.UpdateCameraFlight(50);
    EXPECT_EQ(GameEngineProbe(m_Engine).m_CameraHID, HID_NONE);
}

TEST_F(LevelScriptCamera, FogLightGuiMessagesAndCameraShakeFollowTheScript)
{
    ScreenFades screen;
    m_Engine.SetFrontEnd(&screen);
    const std::vector<HID> s = Soldiers(0, 1);
    ASSERT_EQ(s.size(), 1u);
    m_Engine.RegisterUnitName("ruettler", s[0]);
    GameEngineProbe(m_Engine).m_Light.Color = 0xFF123456u;
    m_Camera->SetFog(0xFF000000u, 0.0f, 0.0f);
    CTriggerEngine* script = AddScript(Trigger(
        "", "[AKTION=x400:a]\n[AKTION=x401:b]\n[AKTION=x469;7:c]\n[AKTION=x524;3:d]\n[AKTION=x502:e]\n"
            "[AKTION=x501:f]\n[AKTION=x505;16711680;100;900:g]\n[AKTION=x506;2;255;300;1100:h]\n"
            "[AKTION=x427;Ruettler;5;800;2:i]\n[AKTION=x427;niemand;5;800;2:j]\n[AKTION=x381:k]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(m_Texts.gui, (std::vector<std::vector<int32_t>>{{255, 1, 0}, {255, 1, 1}, {298, 1, 7}, {54, 2, 3, -1}}));
    EXPECT_EQ(screen.fog, (std::vector<bool>{false, true}));
    // 505 set the fog at once; 506 fades from there in two drawn frames.
    EXPECT_EQ(m_Camera->m_FogColor, 0xFF0000u);
    EXPECT_FLOAT_EQ(m_Camera->m_FogStart, 100.0f);
    EXPECT_TRUE(m_Camera->IsFogFading());
    CRenderDevice device;
    m_Camera->Apply(device);
    EXPECT_FLOAT_EQ(m_Camera->m_FogStart, 200.0f);
    m_Camera->Apply(device);
    EXPECT_EQ(m_Camera->m_FogColor, 255u);
    EXPECT_FLOAT_EQ(m_Camera->m_FogEnd, 1100.0f);
    const CHandle* shaken = m_Handles->GetHandle(s[0], false);
    ASSERT_NE(shaken, nullptr);
    EXPECT_EQ(shaken->GetCameraShake().time, 800);
    EXPECT_EQ(shaken->GetCameraShake().strength, 5);
    EXPECT_EQ(shaken->GetCameraShake().interval, 2);
    // The objects take the ground's light.
    EXPECT_EQ(GameEngineProbe(m_Engine).m_Light.Color, GameEngineProbe(m_Engine).m_TerrainLight.Color);
    EXPECT_EQ(GameEngineProbe(m_Engine).m_Light.Intensity, GameEngineProbe(m_Engine).m_TerrainLight.Intensity);
    m_Engine.SetFrontEnd(nullptr);
}
