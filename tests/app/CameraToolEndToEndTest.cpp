// The camera tool as a level designer uses it in the running game: the console opens the moves
// page, a move is named and timed and added, its points page takes two views the camera is
// flown to with the arrow keys, the move plays (the playback page shows) and is aborted, and
// "save" writes the level's camera move file, which the level start reads back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "game/GameEngine.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace camera_tool_e2e {

// The pages' controls in window pixels (800 x 600; the pages are laid out for 1280 x 1024).
constexpr const char* kMoveList = "click left 625 81";
constexpr const char* kNameField = "click left 709 196";
constexpr const char* kTimeField = "click left 709 225";
constexpr const char* kAddMove = "click left 604 387";
constexpr const char* kPlay = "click left 604 419";
constexpr const char* kEdit = "click left 720 419";
constexpr const char* kSave = "click left 604 452";
constexpr const char* kAddPoint = "click left 604 316";
constexpr const char* kClosePoints = "click left 720 349";
constexpr const char* kAbort = "click left 400 68";
// Where the moves and points pages lie, and the playback page.
constexpr int kToolPage[4] = {540, 26, 785, 475};
constexpr int kPlaybackPage[4] = {278, 14, 522, 92};

void TypeKeys(StepScript& s, const std::string& keys)
{
    for (char c : keys)
        s.After(2, std::string("key ") + c);
}

TEST(CameraToolEndToEnd, AMoveOfTwoFlownToPointsIsPlayedAbortedAndSavedWithTheLevel)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("cameratool");
    // The level's folder of its own: the camera move file is written beside the level file.
    LinkDemoData(folder.Absolute());
    WriteDemoLevelWithObjects(folder.Absolute(), "");
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\n" + std::string(kWindowedSettings));
    StepScript s;
    s.After(20, "waitlog 180 Versuche, LevelScript");
    s.Console("menu/show(\"cameratool\")");
    s.After(1, "waitlog 30 GetDialog: CAMERATOOL");
    s.After(20, kNameField);
    TypeKeys(s, "flug");
    s.After(2, kTimeField);
    TypeKeys(s, "3000");
    s.After(2, kAddMove);
    s.After(10, kMoveList);
    s.After(10, "screenshot moves.bmp");
    s.After(2, kEdit);
    s.After(1, "waitlog 30 GetDialog: CAMERATOOL2");
    s.After(20, kAddPoint);
    // The player flies the camera elsewhere: the arrow keys work while the points page is up.
    s.After(5, "keydown Right").After(30, "keyup Right");
    s.After(2, "keydown Up").After(20, "keyup Up");
    s.After(5, kAddPoint);
    s.After(10, "screenshot points.bmp");
    s.After(2, kClosePoints);
    s.After(30, kPlay);
    s.After(1, "waitlog 30 Kamerafahrt flug");
    s.After(1, "waitlog 30 GetDialog: CAMERATOOL3");
    s.After(10, "screenshot playing.bmp");
    s.After(2, kAbort);
    s.After(1, "waitlog 30 Kamerafahrt abgebrochen");
    s.After(30, kSave);
    s.After(1, "waitlog 30 Kamerafahrten gespeichert");
    s.After(2, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(), run, std::chrono::seconds(300));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CAMERATOOL_SHOTS");
    ASSERT_EQ(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time\n" << log;
    EXPECT_NE(log.find("Kamerafahrt flug: 2 Positionen in 3000 ms"), std::string::npos) << log;

    const std::filesystem::path file = folder.Absolute() / "data" / "levels" / "multiplayer" / "riverford.cmm";
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"Name flug\r\n", "AccTime 0\r\n", "BreakTime 0\r\n", "Duration 3000\r\n", "MoveType 0\r\n",
                             "CameraCount 2\r\n", "CameraName flug01\r\n", "CameraName flug02\r\n", "CameraMode 1\r\n",
                             "CameraFrom ", "CameraAt ", "CameraTangent 0 0 0\r\n", "CameraRoll 0\r\n", "CameraFOV "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Read back as the level start reads it: two views, the second elsewhere.
    CGameEngine reader;
    {
        // Game file names are relative to the game's folder.
        ScopedWorkingFolder inGame(folder.Absolute());
        ASSERT_TRUE(reader.LoadCameraMoves("data/levels/multiplayer/riverford.cmm")) << text;
    }
    ASSERT_EQ(reader.GetCameraPaths().size(), 1u);
    const CameraKey first = reader.GetNamedCamera("flug01"), second = reader.GetNamedCamera("flug02");
    EXPECT_GT(std::abs(first.from.x - second.from.x) + std::abs(first.from.z - second.from.z), 50.0f)
        << "the camera was flown between the points\n" << text;
    EXPECT_GT(first.FOV, 0.0f);

    const Picture moves = ReadBmp(folder.Absolute() / "moves.bmp");
    const Picture points = ReadBmp(folder.Absolute() / "points.bmp");
    const Picture playing = ReadBmp(folder.Absolute() / "playing.bmp");
    ASSERT_TRUE(moves.Ok() && points.Ok() && playing.Ok());
    // The moves page, then the points page in its place over another view, then the playback
    // page alone at the top.
    EXPECT_GT(ChangedShare(moves, points, kToolPage), 0.05) << "another page";
    EXPECT_GT(ChangedShare(moves, playing, kToolPage), 0.3) << "the tool pages are gone while the move plays";
    EXPECT_GT(ChangedShare(moves, playing, kPlaybackPage), 0.3) << "the playback page";
}

} // namespace camera_tool_e2e
