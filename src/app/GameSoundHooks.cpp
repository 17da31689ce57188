#include "app/GameSoundHooks.h"

#include <memory>

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "sound/GameSound.h"
#include "sound/MusicBox.h"
#include "sound/SoundManager.h"

namespace {

CGameSoundFeedback g_Feedback(SoundManager());
CWalkSound g_WalkSound(SoundManager());

}  // namespace

void AttachGameSound(CGameEngine& game)
{
    SoundManager().SetAmbientsPaused(true);
    SoundManager().StopAmbients();
    if (CHandleManager* manager = game.GetHandleManager())
        manager->SetGameFeedback(&g_Feedback);
    if (!GetWalkPresentation())
        SetWalkPresentation(&g_WalkSound);
    game.SetMusicBox(std::make_unique<CMusicBox>());
}

void StartGameSound(CGameEngine& game)
{
    SoundManager().SetAmbientsPaused(false);
    auto* music = static_cast<CMusicBox*>(game.GetMusicBox());
    const CPlayer* player = game.GetAktPlayer();
    // A player who turned the music off hears no nation music.
    if (music && player && SoundManager().GetVolume(SOUND_GROUP_MUSIC) > 0) {
        music->SelectNation(player->GetNationID());
        music->RestartMusic();
    }
}

void UpdateGameSound(CGameEngine& game)
{
    if (IGameCamera* camera = game.GetCamera()) {
        Vector3 eye = camera->GetEye();
        SoundManager().SetListener(eye, camera->GetLookAt());
    }
}

void DetachGameSound()
{
    SoundManager().SetAmbientsPaused(true);
    SoundManager().StopAmbients();
    if (GetWalkPresentation() == &g_WalkSound)
        SetWalkPresentation(nullptr);
}
