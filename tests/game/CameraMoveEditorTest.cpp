// The camera tool's moves written to a camera move file and read back by the level start.
#include <gtest/gtest.h>

#include "game/CameraMoveEditor.h"
#include "game/GameEngine.h"
#include "support/ScratchFolder.h"
#include "support/TestCamera.h"

namespace camera_move_editor_test {

// Mixes numbers that are exact in binary, such as 612.5 and 0.125, with others that are not, such
// as 1e-3 and 0.7853982. The latter come back equal from a text file only if enough digits are
// written.
CameraKey Key(float x, float z, int32_t mode)
{
    CameraKey key;
    key.from = Vector3(x, 612.5f, z);
    key.at = Vector3(x + 0.125f, 0.0f, z - 1e-3f);
    key.tangent = Vector3(1.0f, -2.0f, 3.5f);
    key.roll = 0.25f;
    key.FOV = 0.7853982f;
    key.mode = mode;
    return key;
}

TEST(CameraMoveFile, TheSavedMovesLoadBackAsTheyWere)
{
    ScratchFolder folder("cameramoves");
    CGameEngine game;
    CCameraMoveEditor editor(game);
    CameraPath flight;
    flight.Name = "Rundflug";
    flight.Duration = 4000;
    flight.AccTime = 250;
    flight.BreakTime = -5;
    flight.MoveType = 2;
    flight.cameraNames = {"rundflug01", "rundflug02", "geteilt"};
    CameraPath empty;
    empty.Name = "leer";
    CameraPath shared;
    shared.Name = "zweiter";
    shared.MoveType = 3;
    // Two moves use this point. Points are kept by name, apart from the moves, so the single
    // SetPoint for it below serves both.
    shared.cameraNames = {"geteilt"};
    // The moves are copied into the editor; the local ones stay as they are and serve as the
    // expected values after loading.
    editor.Moves() = {flight, empty, shared};
    editor.SetPoint("rundflug01", Key(100.0f, 200.0f, 0));
    editor.SetPoint("rundflug02", Key(-3000.75f, 18000.0f, 2));
    // A third has no exact binary form: a float needs up to nine significant digits to survive the
    // way through text.
    editor.SetPoint("geteilt", Key(1.0f / 3.0f, 7.0f, 3));
    const std::string path = folder.File("level.cmm");
    ASSERT_TRUE(editor.SaveCameraMoves(path));

    const std::string text = folder.Read("level.cmm");
    // Each search looks through the whole text, so this proves that the lines exist with their CR
    // LF endings, but not their order. Where the digits are left out, the numbers are checked
    // after loading.
    for (const char* key : {"Name Rundflug\r\n", "AccTime 250\r\n", "BreakTime -5\r\n", "Duration 4000\r\n",
                            "MoveType 2\r\n", "CameraCount 3\r\n", "CameraName rundflug01\r\n", "CameraMode 2\r\n",
                            "CameraFrom ", "CameraAt ", "CameraTangent 1 -2 3.5\r\n", "CameraRoll 0.25\r\n",
                            "CameraFOV ", "Name leer\r\n", "CameraCount 0\r\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

    CGameEngine loaded;
    // A second engine does the reading, so nothing set in the first one can stand in for a value
    // the file lacks.
    ASSERT_TRUE(loaded.LoadCameraMoves(path)) << text;
    const std::vector<CameraPath>& moves = loaded.GetCameraPaths();
    ASSERT_EQ(moves.size(), 3u);
    const CameraPath* written[] = {&flight, &empty, &shared};
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].Name, written[i]->Name);
        EXPECT_EQ(moves[i].Duration, written[i]->Duration);
        EXPECT_EQ(moves[i].AccTime, written[i]->AccTime);
        EXPECT_EQ(moves[i].BreakTime, written[i]->BreakTime);
        EXPECT_EQ(moves[i].MoveType, written[i]->MoveType);
        EXPECT_EQ(moves[i].cameraNames, written[i]->cameraNames);
    }
    for (const char* name : {"rundflug01", "rundflug02", "geteilt"}) {
        // The editor put its points into the engine it was built with, which is why the originals
        // are read from there. The comparisons are exact, also for the floats.
        const CameraKey a = game.GetNamedCamera(name), b = loaded.GetNamedCamera(name);
        EXPECT_EQ(a.from, b.from) << name;
        EXPECT_EQ(a.at, b.at) << name;
        EXPECT_EQ(a.tangent, b.tangent) << name;
        EXPECT_EQ(a.roll, b.roll) << name;
        EXPECT_EQ(a.FOV, b.FOV) << name;
        EXPECT_EQ(a.mode, b.mode) << name;
    }
}

TEST(CameraMoveFile, APointWithoutARecordIsWrittenAsTheZeroViewAndAWriteIntoAMissingFolderFails)
{
    ScratchFolder folder("cameramoves");
    // The file already has content, which the successful save below must replace for the load to
    // give one move.
    ASSERT_TRUE(folder.Write("level.cmm", "old"));
    CGameEngine game;
    CCameraMoveEditor editor(game);
    CameraPath move;
    move.Name = "a";
    // The move names a point for which SetPoint is not called, so saving has no record to take the
    // view from.
    move.cameraNames = {"fehlt"};
    editor.Moves() = {move};
    EXPECT_FALSE(editor.SaveCameraMoves(folder.File("no/such/folder/level.cmm")));
    // Without a path the target comes from the loaded level; with none loaded there is nowhere to
    // write, and the call reports failure.
    EXPECT_FALSE(editor.SaveCameraMoves()) << "no level loaded";
    ASSERT_TRUE(editor.SaveCameraMoves(folder.File("level.cmm")));
    CGameEngine loaded;
    ASSERT_TRUE(loaded.LoadCameraMoves(folder.File("level.cmm")));
    ASSERT_EQ(loaded.GetCameraPaths().size(), 1u);
    EXPECT_TRUE(loaded.HasNamedCamera("fehlt"));
    EXPECT_EQ(loaded.GetNamedCamera("fehlt").from, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(loaded.GetNamedCamera("fehlt").mode, 1);
}

TEST(CameraMoveFile, StoppingAFlightHandsTheCameraBackAndNothingElseStopsWithoutOne)
{
    CGameEngine game;
    game.SetCamera(std::make_unique<TestCamera>());
    CCameraMoveEditor editor(game);
    // Stopping with no flight under way must leave the camera keys switched on.
    editor.StopCameraMove();
    EXPECT_TRUE(game.IsCamKeys());
    CameraPath move;
    move.Name = "a";
    move.Duration = 3000;
    move.cameraNames = {"p"};
    editor.Moves() = {move};
    editor.SetPoint("p", Key(10.0f, 10.0f, 1));
    editor.SetCurrentIndex(0);
    // The engine flies the move that was entered through the editor, so the move and its point
    // have to be set before this call.
    game.StartCameraMove(0, false);
    // The camera time starts at the move's duration and takes the camera keys away while the
    // flight lasts; 0 means that no flight is running.
    ASSERT_EQ(game.GetCameraTime(), 3000);
    ASSERT_FALSE(game.IsCamKeys());
    editor.StopCameraMove();
    EXPECT_EQ(game.GetCameraTime(), 0);
    EXPECT_TRUE(game.IsCamKeys());
    // Later updates fly nothing.
    game.UpdateCameraFlight(16);
    game.UpdateCameraFlight(500);
    // The updates must not push the time below 0 or start the stopped flight again.
    EXPECT_EQ(game.GetCameraTime(), 0);
}

} // namespace camera_move_editor_test
