// The in-game pages that show what the level has told the player: its quests and the history
// of its tips and messages. Both rebuild their lists whenever their label asks (on opening).
#include "gui/MenuListener.h"

#include "game/GameEngine.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTextLineEnd = 12;
} // namespace

int CMenuListener::OnQuestMenu(CControlQuery& q)
{
    const CGameEngine* game = m_Host->GetGameEngine();
    if (!game)
        return 0;
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "questmenu" || c == "questmenu2")
        return request == CQ_STATUS ? 1 : -1;
    if (c == "questtext") {
        if (request == CQ_LIST) {
            std::vector<int32_t> ids;
            game->FillQuestList(ids);
            std::vector<std::u16string> texts;
            for (int32_t id : ids)
                texts.emplace_back(TextManager().GetText(id));
            return AnswerList(q, texts) ? 1 : 0;
        }
        if (request == CQ_TEXT)
            return 0;
        if (request == CQ_TIMEOUT)
            return 1;
        return -1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "ok") {
        QueuePlain(MCMSG_HIDE_QUEST_MENU);
        return 1;
    }
    if (c == "ok2") {
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "ingameoptions");
        return 1;
    }
    return -1;
}

int CMenuListener::OnTipLogMenu(CControlQuery& q)
{
    const CGameEngine* game = m_Host->GetGameEngine();
    if (!game)
        return 0;
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "tiplog") {
        if (request == CQ_LIST) {
            std::vector<std::u16string> texts;
            for (int32_t id : game->GetInfoHistory()) {
                if (!texts.empty())
                    texts.emplace_back(TextManager().GetText(kTextLineEnd));
                texts.emplace_back(TextManager().GetText(id));
            }
            return AnswerList(q, texts) ? 1 : 0;
        }
        return request == CQ_TIMEOUT ? 1 : -1;
    }
    if (c == "ok" && request == CQ_ACTIVATED) {
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "ingameoptions");
        return 1;
    }
    return -1;
}
