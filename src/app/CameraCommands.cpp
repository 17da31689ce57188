#include "app/CameraCommands.h"

#include "game/GameEngine.h"

#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace {

constexpr const char* kCommandNoGame = "Kein Spiel vorhanden.";
constexpr int32_t kCommandRestoreMs = 250;
constexpr int32_t kCommandNoCameraGame = -2;

bool IsCommand(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

}  // namespace

std::optional<std::string> RunCameraCommand(CGameEngine* game, const std::string& line)
{
    std::istringstream in(line);
    std::string command, argument;
    in >> command >> argument;
    if (IsCommand(command, "ResetCamera")) {
        if (!game)
            return kCommandNoGame;
        game->ResetCamera();
        return "Camera zur\xFC" "ckgesetzt";
    }
    if (IsCommand(command, "SetCamera")) {
        if (!game || game->m_GameType == kCommandNoCameraGame)
            return kCommandNoGame;
        game->RestoreCameraOffset(kCommandRestoreMs);
        return "Camera gesetzt";
    }
    if (IsCommand(command, "savecameraoffset")) {
        if (!game)
            return kCommandNoGame;
        return game->SaveCameraOffset() ? "Kameraabstand gespeichert" : "Kameraabstand nicht gespeichert";
    }
    if (IsCommand(command, "recordcam")) {
        if (!game)
            return kCommandNoGame;
        game->StartCameraRecording(std::atoi(argument.c_str()));
        return "Aufzeichnung gestartet";
    }
    if (IsCommand(command, "PlayCam")) {
        if (!game)
            return kCommandNoGame;
        return game->StartCameraPlayback() ? "Wiedergabe gestartet" : "Konnte Kameradatei nicht finden.\n";
    }
    if (IsCommand(command, "MovementView")) {
        if (!game)
            return kCommandNoGame;
        const bool on = std::atoi(argument.c_str()) != 0;
        game->SetMovementView(on);
        return std::string("MovementView ist ") + (on ? "aktiviert" : "deaktiviert");
    }
    return std::nullopt;
}
