// CGameEngine: the cinema mode of the level script's scenes.
// TODO: the camera flights, the camera move files and the camera keys of the scenes.
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/HandleManager.h"

namespace {

// Fog show modes of CHandleManager::SetFogShowMode: everything shown, the normal fog.
constexpr int32_t kFogShowEverything = 0;
constexpr int32_t kFogShowNormal = 1;
// The HUD's letterbox bars.
constexpr int32_t kGuiLetterboxBars = 27;

}  // namespace

void CGameEngine::SetCinemaScope(bool on)
{
    if (on == m_IsCinemaScope)
        return;
    m_IsCinemaScope = on;
    if (m_HandleManager) {
        m_HandleManager->ClearSelection();
        m_HandleManager->GetSelection().SetHighlightedHandle(nullptr, false);
    }
    if (m_HandleManager)
        m_HandleManager->Feedback().SendGuiMessage({kGuiLetterboxBars, on ? 1 : 0});
    // TODO: the in-game GUI's messages (17, 29, 28 and 8), the mouse
    // pointer, the status display mode and the level of detail from the settings, the HUD's
    // slot buttons, the local player's hero list and the video recording of the main control.
    if (on) {
        if (m_HandleManager)
            m_HandleManager->SetFogShowMode(kFogShowEverything);
        m_SavedGameSpeed = m_GameSpeed;
        m_GameSpeed = GAME_SPEED_NORMAL;
    } else {
        if (m_HandleManager)
            m_HandleManager->SetFogShowMode(kFogShowNormal);
        m_GameSpeed = m_SavedGameSpeed;
    }
}
