// CGameEngine: what the in-game pages read and post: the quest page's list of the level's
// quests, and the diplomacy page's relations.
#include "game/GameEngine.h"

#include "game/GameServices.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"

namespace {
// A level script's quest flags: solved wins over open; a slot with neither holds no quest.
constexpr int32_t kQuestSolvedFlag = 0x4, kQuestOpenFlag = 0x1;
// Markup of the text table: the solved marker colour, the default colour, the line end.
constexpr int32_t kTextSolvedMarker = 11, kTextDefaultColour = 2, kTextLineEnd = 12;
constexpr const char* kDiplomacyPage = "diplomatie";
constexpr int32_t kRelationFriend = 0, kRelationEnemy = 1, kRelationNeutral = 2;
} // namespace

void CGameEngineQuests::FillQuestList(std::vector<int32_t>& textIds) const
{
    for (const QuestEntry& quest : m_MainQuest) {
        if (quest.Flag & kQuestSolvedFlag)
            textIds.push_back(kTextSolvedMarker);
        else if (quest.Flag & kQuestOpenFlag)
            textIds.push_back(kTextDefaultColour);
        else
            continue;
        textIds.insert(textIds.end(), {quest.TextID, kTextDefaultColour, kTextLineEnd});
    }
}

void CGameEngineQuests::ShowDiplomacyMenu(bool show)
{
    if (!Game().GetFrontEnd())
        return;
    if (show)
        Game().GetFrontEnd()->OpenGameMenu(kDiplomacyPage);
    else
        Game().GetFrontEnd()->CloseGameMenu(kDiplomacyPage);
}

int32_t CGameEngineQuests::GetDiplomacy(int32_t a, int32_t b) const
{
    if (Game().GetHandleManager()->GetFog().IsEnemy(a, b))
        return kRelationEnemy;
    return Game().GetHandleManager()->GetFog().IsFriend(a, b) ? kRelationFriend : kRelationNeutral;
}

bool CGameEngineQuests::IsViewShared(int32_t a, int32_t b) const
{
    return Game().GetHandleManager()->GetFog().HasSharedView(b, a);
}

void CGameEngineQuests::PostDiplomacy(int32_t a, int32_t b, int32_t relation)
{
    if (Game().GetNetwork())
        Game().GetNetwork()->PostCommand({PCMD_SET_DIPLOMACY, 3, a, b, relation});
}

void CGameEngineQuests::PostSharedView(int32_t a, int32_t b, bool on)
{
    if (Game().GetNetwork())
        Game().GetNetwork()->PostCommand({PCMD_SET_SHARED_VIEW, 3, b, a, on ? 1 : 0});
}
