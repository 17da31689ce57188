// CFlowMsgHandler: a level script's music, by the ids of the game's music table.
#include "script/FlowMsgHandler.h"

#include "game/GameEngine.h"
#include "game/GameServices.h"

void CFlowMsgHandler::ActPlayMusic(FlowBlock& b)
{
    std::string file;
    if (IGameMusic* music = m_GameEngine->GetMusicBox(); music && m_GameEngine->GetMusicFile(Word(b, 2), file))
        music->PlayMusicFile(file);
}

void CFlowMsgHandler::ActSetAttackMusic(FlowBlock& b)
{
    // Only a block of the one id the action has.
    std::string file;
    if (Word(b, 1) != 1)
        return;
    if (IGameMusic* music = m_GameEngine->GetMusicBox(); music && m_GameEngine->GetMusicFile(Word(b, 2), file))
        music->SetAttackMusicFile(file);
}

void CFlowMsgHandler::ActSetAttackMusicPoints(FlowBlock& b)
{
    if (IGameMusic* music = m_GameEngine->GetMusicBox())
        music->SetAttackStartPoints(Word(b, 2));
}

void CFlowMsgHandler::ActSetMusicPool(FlowBlock& b)
{
    if (IGameMusic* music = m_GameEngine->GetMusicBox()) {
        music->SetPool(Word(b, 2));
        music->RestartMusic();
    }
}
