// The main control's camera commands as the console and the key bindings run them.
#include <gtest/gtest.h>

#include "app/CameraCommands.h"
#include "game/GameEngine.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"

#include <memory>

// Calls the camera commands directly and checks the reply text of each, first with a null game and
// then with a live one, where the state left in the game and its camera is checked too.
TEST(CameraCommands, RepliesWithAndWithoutAGame)
{
    // The commands run while this array is initialised, so the loop below only compares finished
    // replies.
    const struct {
        std::string reply;
        const char* withoutGame;
    } cases[] = {
        {ResetCameraCommand(nullptr), "Kein Spiel vorhanden."},
        {SetCameraCommand(nullptr), "Kein Spiel vorhanden."},
        {PlayCameraCommand(nullptr), "Kein Spiel vorhanden."},
        {RecordCameraCommand(nullptr, 3), "Kein Spiel vorhanden."},
        {SaveCameraOffsetCommand(nullptr), "Kein Spiel vorhanden."},
        // The view switch is remembered for the next game and always answers.
        {MovementViewCommand(nullptr, true), "MovementView ist aktiviert"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reply, c.withoutGame);
}

TEST(CameraCommands, ResetAndSetMoveTheCamera)
{
    CGameEngine game;
    const int32_t capacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    game.GetHandleManager()->InitLevel(capacities, 32, 32, 100, 100, 100, "");
    auto camera = std::make_unique<CKVTCamera>();
    camera->SetMapBounds(3200.0f, 3200.0f);
    // The game takes over the camera in the next line and empties the unique_ptr; this raw pointer
    // stays usable only while the game keeps that camera.
    CKVTCamera* view = camera.get();
    game.SetCamera(std::move(camera));
    game.SetCameraOffset(Vector3(0.0f, 1000.0f, -1000.0f));
    // Starts off centre, so the reset must really move the look-at point: from (10, 0, 500) to
    // half the 3200 bounds, 1600 on x and z.
    view->SetView(Vector3(10, 900, 10), Vector3(10, 0, 500));
    // The literal is split because a hex escape would otherwise swallow the following "c" as
    // another digit.
    EXPECT_EQ(ResetCameraCommand(&game), "Camera zur\xFC" "ckgesetzt");
    EXPECT_EQ(view->GetLookAt(), Vector3(1600, 0, 1600));
    EXPECT_EQ(SetCameraCommand(&game), "Camera gesetzt");
    EXPECT_EQ(game.GetCameraTime(), 250);
    EXPECT_EQ(MovementViewCommand(&game, true), "MovementView ist aktiviert");
    EXPECT_TRUE(game.IsMovementView());
    EXPECT_EQ(MovementViewCommand(&game, false), "MovementView ist deaktiviert");
    EXPECT_FALSE(game.IsMovementView());
    EXPECT_EQ(RecordCameraCommand(&game, 3), "Aufzeichnung gestartet");
    EXPECT_EQ(game.GetCamRecordFrames(), 3);
}
