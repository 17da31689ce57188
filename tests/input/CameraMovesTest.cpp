// The level's stored camera positions and moves: reading the camera move file, flights along a
// stored move, queued straight moves, jumps, and the camera following an object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/EngineSaveText.h"
#include "game/GameEngine.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"
#include "support/GameEngineProbe.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

float CameraGap(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::string CmmCamera(const std::string& name, const std::string& from, const std::string& at, bool mode = true,
                   bool tangent = true)
{
    return "CameraName " + name + "\n" + (mode ? "CameraMode 1\n" : "") + "CameraFrom " + from + "\nCameraAt " + at +
           "\n" + (tangent ? "CameraTangent 0 0 0\n" : "") + "CameraRoll 0\nCameraFOV 0.75\n";
}

std::string CmmMove(const std::string& name, int duration, int count)
{
    return "Name " + name + "\nAccTime 5\nBreakTime 6\nDuration " + std::to_string(duration) + "\nMoveType 1\nCameraCount " +
           std::to_string(count) + "\n";
}

// An engine with a camera that no limit gets in the way of: no terrain, a large map.
class CameraMoveWorld {
public:
    CameraMoveWorld()
    {
        auto owned = std::make_unique<CKVTCamera>();
        owned->ReadSetupText("MINZOOMDISTANCE 1\nMAXZOOMDISTANCE 100000\nMINPITCH 0\nMAXPITCH 89\n");
        owned->UpdateMaxDistance(10);
        owned->SetMapBounds(100000.0f, 100000.0f);
        camera = owned.get();
        engine.SetCamera(std::move(owned));
        camera->SetView(Vector3(0, 2000, 0), Vector3(0, 0, 1000));
    }
    CGameEngine engine;
    CKVTCamera* camera = nullptr;
};

} // namespace

TEST(CameraMoveFile, MovesAreReadInOrderUntilTheFirstFault)
{
    const std::string two =
        CmmMove("Furt", 3000, 2) + CmmCamera("a", "0 1000 0", "0 0 500") + CmmCamera("B", "100 1000 0", "100 0 500");
    const std::string second = CmmMove("zweiter", 0, 1) + CmmCamera("c", "5 6 7", "8 9 10");
    const struct {
        const char* what;
        std::string text;
        size_t moves;
        bool ok;
    } rows[] = {
        {"two moves", two + "\n   " + second, 2, true},
        {"mode and tangent missing", CmmMove("m", 1, 1) + CmmCamera("x", "1 2 3", "4 5 6", false, false), 1, true},
        {"a strange line where the mode stands is passed over",
         CmmMove("m", 1, 1) + "CameraName x\nKameraModus 1\nCameraFrom 1 2 3\nCameraAt 4 5 6\nCameraRoll 0\nCameraFOV 1\n", 1,
         true},
        {"the second move lacks BreakTime", two + "Name zwei\nAccTime 1\nDuration 1\n", 1, false},
        {"a point that is no number", two + CmmMove("n", 1, 1) + CmmCamera("x", "nan 2 3", "4 5 6"), 1, false},
        {"a name longer than 200", two + CmmMove(std::string(201, 'n'), 1, 0), 1, false},
        {"a name of two words", "Name zwei Worte\n", 0, false},
        {"a negative count", CmmMove("n", 1, -1), 0, false},
        {"fewer cameras than counted", CmmMove("n", 1, 3) + CmmCamera("x", "1 2 3", "4 5 6"), 0, false},
        {"a move without cameras before another", CmmMove("leer", 1, 0) + second, 2, true},
    };
    ScratchFolder folder("camera_moves");
    for (const auto& row : rows) {
        CameraMoveWorld w;
        LogCapture log;
        ASSERT_TRUE(folder.Write("level.cmm", row.text));
        EXPECT_EQ(w.engine.LoadCameraMoves(folder.File("level.cmm")), row.ok) << row.what;
        EXPECT_EQ(w.engine.GetCameraPaths().size(), row.moves) << row.what;
        EXPECT_EQ(log.Count(LOG_WARNING) > 0, !row.ok) << row.what << "\n" << log.All();
    }
    CameraMoveWorld w;
    ASSERT_TRUE(folder.Write("level.cmm", two + second));
    ASSERT_TRUE(w.engine.LoadCameraMoves(folder.File("level.cmm")));
    const CameraPath& furt = w.engine.GetCameraPaths()[0];
    EXPECT_EQ(furt.Name, "Furt");
    EXPECT_EQ(furt.Duration, 3000);
    EXPECT_EQ(furt.AccTime, 5);
    EXPECT_EQ(furt.BreakTime, 6);
    EXPECT_EQ(furt.cameraNames, (std::vector<std::string>{"a", "b"}));
    // Positions are found whatever the case of their name; one not stored gives zeros.
    EXPECT_TRUE(w.engine.HasNamedCamera("b"));
    EXPECT_EQ(w.engine.GetNamedCamera("B").from, Vector3(100, 1000, 0));
    EXPECT_FLOAT_EQ(w.engine.GetNamedCamera("c").FOV, 0.75f);
    EXPECT_FALSE(w.engine.HasNamedCamera("nirgends"));
    EXPECT_EQ(w.engine.GetNamedCamera("nirgends").from, Vector3(0, 0, 0));
    EXPECT_EQ(w.engine.GetNamedCamera("nirgends").mode, CameraKey::MODE_EYE);
    // A level without a file has no moves.
    EXPECT_FALSE(w.engine.LoadCameraMoves(folder.File("missing.cmm")));
    EXPECT_TRUE(w.engine.GetCameraPaths().empty());
}

TEST(CameraMoves, AFlightThroughThreeStoredPositionsReachesThemInTheirShareOfTheTime)
{
    // Segments of 100 and 300 units on a line: the middle position after a quarter of the time.
    ScratchFolder folder("camera_flight_three");
    ASSERT_TRUE(folder.Write("level.cmm", CmmMove("Flug", 4000, 3) + CmmCamera("a", "0 1000 0", "0 0 500") +
                                              CmmCamera("b", "100 1000 0", "100 0 500") +
                                              CmmCamera("c", "400 1000 0", "400 0 500")));
    CameraMoveWorld w;
    ASSERT_TRUE(w.engine.LoadCameraMoves(folder.File("level.cmm")));
    // The stored duration unless the caller gives one; a name not stored keeps the selection.
    EXPECT_EQ(w.engine.GetCurCameraMoveTime(), 0);
    ASSERT_TRUE(w.engine.SelectCameraMove("FLUG"));
    EXPECT_FALSE(w.engine.SelectCameraMove("anderer"));
    EXPECT_EQ(w.engine.GetCurCameraMoveTime(), 4000);
    w.engine.StartCameraMove(0, false);
    EXPECT_FALSE(w.engine.AreCameraKeysEnabled()) << "the player's camera keys rest during the flight";
    // The first update jumps to the first position and takes the whole update.
    w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(w.camera->GetEye(), Vector3(0, 1000, 0));
    EXPECT_EQ(w.camera->GetLookAt(), Vector3(0, 0, 500));
    for (int i = 0; i < 4; ++i)
        w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 3000);
    EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(100, 1000, 0)), 0.5f);
    EXPECT_LT(CameraGap(w.camera->GetLookAt(), Vector3(100, 0, 500)), 0.5f);
    // The last update may be longer than the time left.
    for (int i = 0; i < 11; ++i)
        w.engine.UpdateCameraFlight(250);
    w.engine.UpdateCameraFlight(1000);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    EXPECT_EQ(w.camera->GetEye(), Vector3(400, 1000, 0));
    EXPECT_TRUE(w.engine.AreCameraKeysEnabled()) << "the player steers again once the flight is over";

    // A preview moves nothing.
    w.engine.StartCameraMove(0, true);
    w.engine.UpdateCameraFlight(250);
    w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(w.camera->GetEye(), Vector3(400, 1000, 0));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    // A time given by the caller wins over the stored one.
    w.engine.StartCameraMove(1000, false);
    w.engine.UpdateCameraFlight(10);
    w.engine.UpdateCameraFlight(250);
    EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(100, 1000, 0)), 0.5f);
}

TEST(CameraMoves, QueuedMovesAreFlownOneAfterTheOther)
{
    CameraMoveWorld w;
    CameraKey first, still, second;
    first.from = Vector3(1000, 2000, 0);
    first.at = Vector3(1000, 0, 1000);
    first.duration = 500;
    still = first;
    still.from = Vector3(9, 9, 9);
    still.duration = 0;
    second.from = Vector3(1000, 2000, 2000);
    second.at = Vector3(1000, 0, 3000);
    second.duration = 1000;
    w.engine.AddCameraKeyRecord(first);
    w.engine.AddCameraKeyRecord(still);
    w.engine.AddCameraKeyRecord(second);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 500) << "an idle camera sets out at once";
    EXPECT_EQ(w.engine.GetCameraMoveList().size(), 2u);
    w.engine.UpdateCameraFlight(250);
    EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(500, 2000, 0)), 0.5f);
    // The rest of an update runs into the next move; a move of no time is passed over.
    w.engine.UpdateCameraFlight(750);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 500);
    EXPECT_TRUE(w.engine.GetCameraMoveList().empty());
    EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(1000, 2000, 1000)), 0.5f);
    // A jump waiting takes the whole update; the flight goes on after it.
    w.engine.SetNextCamera(Vector3(7, 800, 7), Vector3(7, 0, 300), 0.0f);
    w.engine.UpdateCameraFlight(250);
    EXPECT_EQ(w.camera->GetEye(), Vector3(7, 800, 7));
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 500);
    // The move goes on at its speeds from where the jump put the camera.
    w.engine.UpdateCameraFlight(500);
    EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(7, 800, 1007)), 0.5f);
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    // Stopping empties the queue.
    w.engine.AddCameraKeyRecord(first);
    w.engine.AddCameraKeyRecord(second);
    w.engine.StopCameraFlight();
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    EXPECT_TRUE(w.engine.GetCameraMoveList().empty());
}

TEST(CameraMoves, AStraightMoveGoesAtAnEvenSpeedFromStartToEnd)
{
    CameraMoveWorld w;
    CameraKey key;
    key.from = Vector3(1000, 2000, 0);
    key.at = Vector3(1000, 0, 1000);
    key.duration = 1000;
    w.engine.AddCameraKeyRecord(key);
    EXPECT_EQ(GameEngineProbe(w.engine).m_FromSpeed, Vector3(1, 0, 0));
    EXPECT_EQ(GameEngineProbe(w.engine).m_AtSpeed, Vector3(1, 0, 0));
    // No easing: every quarter of the time covers a quarter of the way.
    for (const float x : {250.0f, 500.0f, 750.0f, 1000.0f}) {
        w.engine.UpdateCameraFlight(250);
        EXPECT_LT(CameraGap(w.camera->GetEye(), Vector3(x, 2000, 0)), 0.01f) << x;
        EXPECT_LT(CameraGap(w.camera->GetLookAt(), Vector3(x, 0, 1000)), 0.01f) << x;
    }
    EXPECT_EQ(GameEngineProbe(w.engine).m_CameraTime, 0);
    // Nothing moves once the time is out.
    w.engine.UpdateCameraFlight(250);
    EXPECT_LT(CameraGap(w.camera->GetEye(), key.from), 0.01f);
}

TEST(CameraMoves, AJumpToAStoredPositionTakesItsFieldOfView)
{
    const struct {
        const char* what;
        float stored;
        float seen;
    } rows[] = {
        {"its own", 1.2f, 1.2f},
        {"none of its own keeps the camera's", 0.0f, 0.5f},
        {"a negative one keeps the camera's", -1.0f, 0.5f},
        {"beyond the camera's range is clamped", 9.0f, 3.0f},
    };
    for (const auto& row : rows) {
        CameraMoveWorld w;
        w.camera->SetFov(0.5f);
        w.engine.SetNextCamera(Vector3(7, 800, 7), Vector3(7, 0, 300), row.stored);
        w.engine.UpdateCameraFlight(10);
        EXPECT_FLOAT_EQ(w.camera->GetFov(), row.seen) << row.what;
        EXPECT_EQ(w.camera->GetEye(), Vector3(7, 800, 7)) << row.what;
    }
}

TEST(CameraMoves, ALoadedGameFliesTheRestOfAStoredMoveInALineToItsEnd)
{
    ScratchFolder folder("camera_flight_load");
    ASSERT_TRUE(folder.Write("level.cmm", CmmMove("Flug", 4000, 3) + CmmCamera("a", "0 1000 0", "0 0 500") +
                                              CmmCamera("b", "100 1000 0", "100 0 500") +
                                              CmmCamera("c", "400 1000 400", "400 0 900")));
    CameraMoveWorld w;
    ASSERT_TRUE(w.engine.LoadCameraMoves(folder.File("level.cmm")));
    ASSERT_TRUE(w.engine.SelectCameraMove("flug"));
    w.engine.StartCameraMove(0, false);
    w.engine.UpdateCameraFlight(10);
    for (int i = 0; i < 4; ++i)
        w.engine.UpdateCameraFlight(250);
    ASSERT_EQ(GameEngineProbe(w.engine).m_CameraTime, 3000);
    const Vector3 eyeAtSave = w.camera->GetEye();
    const std::string saved = SaveEngine(w.engine);

    CameraMoveWorld loaded;
    ASSERT_TRUE(LoadEngine(saved, loaded.engine));
    EXPECT_EQ(GameEngineProbe(loaded.engine).m_CameraTime, 3000);
    // The first update puts the camera back where it was saved.
    loaded.engine.UpdateCameraFlight(10);
    EXPECT_LT(CameraGap(loaded.camera->GetEye(), eyeAtSave), 0.01f);
    // Half the time left: half the line to the end; then the end itself.
    loaded.engine.UpdateCameraFlight(1500);
    const Vector3 half((eyeAtSave.x + 400) / 2, 1000, (eyeAtSave.z + 400) / 2);
    EXPECT_LT(CameraGap(loaded.camera->GetEye(), half), 0.5f);
    loaded.engine.UpdateCameraFlight(1500);
    EXPECT_EQ(GameEngineProbe(loaded.engine).m_CameraTime, 0);
    EXPECT_LT(CameraGap(loaded.camera->GetEye(), Vector3(400, 1000, 400)), 0.5f);
    EXPECT_LT(CameraGap(loaded.camera->GetLookAt(), Vector3(400, 0, 900)), 0.5f);
}
