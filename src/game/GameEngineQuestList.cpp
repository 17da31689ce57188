// CGameEngine: the quest page's list of the level's quests.
#include "game/GameEngine.h"

namespace {
// A level script's quest flags: solved wins over open; a slot with neither holds no quest.
constexpr int32_t kQuestSolvedFlag = 0x4, kQuestOpenFlag = 0x1;
// Markup of the text table: the solved marker colour, the default colour, the line end.
constexpr int32_t kTextSolvedMarker = 11, kTextDefaultColour = 2, kTextLineEnd = 12;
} // namespace

void CGameEngine::FillQuestList(std::vector<int32_t>& textIds) const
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
