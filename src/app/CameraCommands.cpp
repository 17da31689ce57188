/*
 * Runs the camera commands on the game and turns each outcome into a reply text. The game pointer
 * may be null and is tested before each use.
 */
#include "app/CameraCommands.h"

#include "game/GameEngine.h"

namespace {
constexpr int32_t kCommandRestoreMs = 250;
// The game type in which the camera stays where the level put it.
constexpr int32_t kCommandNoCameraGame = -2;
}  // namespace

std::string ResetCameraCommand(CGameEngine* game)
{
    if (!game)
        return kCommandNoGame;
    game->ResetCamera();
    // The literal is split because a hex escape swallows every hex digit after it: the c of
    // "ckgesetzt" would become part of the number.
    return "Camera zur\xFC" "ckgesetzt";
}

std::string SetCameraCommand(CGameEngine* game)
{
    if (!game || game->GetGameType() == kCommandNoCameraGame)
        return kCommandNoGame;
    game->RestoreCameraOffset(kCommandRestoreMs);
    return "Camera gesetzt";
}

std::string SaveCameraOffsetCommand(CGameEngine* game)
{
    if (!game)
        return kCommandNoGame;
    // A successful save is silent; only a failed one gives text.
    return game->SaveCameraOffset() ? std::string() : "camera.ini writeprotected!";
}

std::string RecordCameraCommand(CGameEngine* game, int32_t frames)
{
    if (!game)
        return kCommandNoGame;
    game->StartCameraRecording(frames);
    return "Aufzeichnung gestartet";
}

std::string PlayCameraCommand(CGameEngine* game)
{
    if (!game)
        return kCommandNoGame;
    return game->StartCameraPlayback() ? "Wiedergabe gestartet" : "Konnte Kameradatei nicht finden.\n";
}

std::string MovementViewCommand(CGameEngine* game, bool on)
{
    if (game)
        game->SetMovementView(on);
    return std::string("MovementView ist ") + (on ? "aktiviert" : "deaktiviert");
}
