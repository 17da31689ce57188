/*
 * Ties a game to the sound manager for as long as it runs. Attaching stops the ambients and gives
 * the game its feedback, walk presentation and music box; starting lets the ambients play and
 * chooses the nation music; updating moves the listener; detaching cuts the links again. The
 * feedback and walk objects are shared by all games and outlive them.
 */
#include "app/GameSoundHooks.h"

#include <memory>

#include "core/CodePage.h"
#include "core/Logger.h"
#include "game/GameChat.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "sound/GameSound.h"
#include "sound/MusicBox.h"
#include "sound/SoundManager.h"

namespace {

// The game's sounds, and its chat lines made as the game shows them, in the log (the HUD draws
// them on the screen).
class CGameChatFeedback : public CGameSoundFeedback {
public:
    using CGameSoundFeedback::CGameSoundFeedback;
    // Not owned; while it is null, chat lines are dropped.
    void SetGame(const CGameEngine* game) { m_Game = game; }
    void AddChatMessage(int32_t player, const std::u16string& text) override
    {
        if (!m_Game)
            return;
        if (const auto line = MakeChatLine(*m_Game, player, text))
            Logger().Info("Chat %08X: %s\n", static_cast<unsigned>(line->colour), WideToMultiByteNew(line->text).c_str());
    }

    void PostAppMessage(int32_t id, const std::string& name) override
    {
        // Needs only a target, not a game, and the target stays set when DetachGameSound clears
        // the game.
        if (m_Target)
            m_Target(id, name);
    }
    void SetTarget(GameAppMessageTarget target) { m_Target = std::move(target); }

private:
    const CGameEngine* m_Game = nullptr;
    GameAppMessageTarget m_Target;
};

// Calling the accessor here builds the sound manager first, so it is also destroyed after these
// two objects that refer to it.
CGameChatFeedback g_Feedback(SoundManager());
CWalkSound g_WalkSound(SoundManager());

}  // namespace

void SetGameAppMessageTarget(GameAppMessageTarget target) { g_Feedback.SetTarget(std::move(target)); }

void AttachGameSound(CGameEngine& game)
{
    // The pause lasts until StartGameSound, so it covers the whole loading of the level.
    SoundManager().SetAmbientsPaused(true);
    SoundManager().StopAmbients();
    g_Feedback.SetGame(&game);
    if (CHandleManager* manager = game.GetHandleManager())
        manager->GetEconomy().SetFeedback(&g_Feedback);
    // A presentation that is already installed is kept; DetachGameSound compares the pointer for
    // the same reason and removes only this one.
    if (!GetWalkPresentation())
        SetWalkPresentation(&g_WalkSound);
    game.SetMusicBox(std::make_unique<CMusicBox>());
}

void StartGameSound(CGameEngine& game)
{
    SoundManager().SetAmbientsPaused(false);
    const CPlayer* player = game.GetAktPlayer();
    // A player who turned the music off hears no nation music.
    if (player && SoundManager().GetVolume(SOUND_GROUP_MUSIC) > 0)
        game.PlayNationMusic(player->GetNationID());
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
    // The game goes; no chat line may ask it for names afterwards.
    g_Feedback.SetGame(nullptr);
}
