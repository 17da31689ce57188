// The main control's camera commands as the console and the key bindings run them.
#include <gtest/gtest.h>

#include "app/CameraCommands.h"
#include "game/GameEngine.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"

#include <memory>

TEST(CameraCommands, RepliesWithAndWithoutAGame)
{
    const struct {
        const char* line;
        const char* withoutGame;
    } cases[] = {
        {"ResetCamera", "Kein Spiel vorhanden."},
        {"setcamera", "Kein Spiel vorhanden."},
        {"PlayCam", "Kein Spiel vorhanden."},
        {"MovementView 1", "Kein Spiel vorhanden."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunCameraCommand(nullptr, c.line), std::optional<std::string>(c.withoutGame)) << c.line;
    EXPECT_EQ(RunCameraCommand(nullptr, "UpdatePPLayers"), std::nullopt);
    EXPECT_EQ(RunCameraCommand(nullptr, ""), std::nullopt);
}

TEST(CameraCommands, ResetAndSetMoveTheCamera)
{
    CGameEngine game;
    const int32_t capacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    game.GetHandleManager()->InitLevel(capacities, 32, 32, 100, 100, 100, "");
    auto camera = std::make_unique<CKVTCamera>();
    camera->SetMapBounds(3200.0f, 3200.0f);
    CKVTCamera* view = camera.get();
    game.SetCamera(std::move(camera));
    game.m_CameraOffset = Vector3(0.0f, 1000.0f, -1000.0f);
    view->SetView(Vector3(10, 900, 10), Vector3(10, 0, 500));
    EXPECT_EQ(RunCameraCommand(&game, "ResetCamera"), std::optional<std::string>("Camera zur\xFC" "ckgesetzt"));
    EXPECT_EQ(view->GetLookAt(), Vector3(1600, 0, 1600));
    EXPECT_EQ(RunCameraCommand(&game, "SetCamera"), std::optional<std::string>("Camera gesetzt"));
    EXPECT_EQ(game.m_CameraTime, 250);
    EXPECT_EQ(RunCameraCommand(&game, "MovementView 1"), std::optional<std::string>("MovementView ist aktiviert"));
    EXPECT_TRUE(game.IsMovementView());
    EXPECT_EQ(RunCameraCommand(&game, "movementview 0"), std::optional<std::string>("MovementView ist deaktiviert"));
    EXPECT_EQ(RunCameraCommand(&game, "recordcam 3"), std::optional<std::string>("Aufzeichnung gestartet"));
    EXPECT_EQ(game.m_CamRecordFrames, 3);
}
