// The open-game browser "lan1": the network is searched for open games while the page is open,
// the list asks again every second, and a chosen game is joined once, with a player name.
#include "gui/MenuHost.h"
#include "gui/MenuListener.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kPlayerNameSize = 30;
constexpr int32_t kListRefreshMs = 1000;
}  // namespace

int CMenuListener::OnLan1(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    // The setting is read anew on every query, so the buttons follow the text being typed. A null
    // and an empty name both count as no name.
    const char16_t* name = m_Host->SettingText("NetName");
    const bool named = name && *name;
    // Shared by the join button and the confirmed list entry. The flag set at the end makes a
    // second press or double click do nothing until the page's next status query clears it.
    auto join = [&] {
        m_Host->StopOpenGameSearch();
        ClosePage(q);
        QueuePlain(MCMSG_JOIN_GAME);
        m_Joining = true;
    };
    if (c == "lan1" && request == CQ_STATUS) {
        // The page's own status query starts the search and drops the selection and the joining
        // mark left from an earlier visit.
        m_Host->StartOpenGameSearch();
        m_OpenGame = -1;
        m_Joining = false;
        return -1;
    }
    if (c == "playername") {
        if (request == CQ_TEXT) {
            q.SetPointer("text", m_Host->SettingText("NetName"));
            q.SetInt("size", kPlayerNameSize);
            q.SetInt("inputbuffer", 1);
            return 1;
        }
        if (request == CQ_TEXT_CHANGED) {
            // Both buttons are hidden without a name, so each change of the text has to make them
            // ask for their status again.
            Refresh(q, "join");
            Refresh(q, "create");
            return -1;
        }
        return -1;
    }
    if (c == "opengames") {
        int32_t value = 0;
        switch (request) {
        case CQ_VALUE:
            // The stored choice is confirmed with the host on each value query; if the host no
            // longer accepts it, it is dropped to -1.
            if (m_OpenGame >= 0 && m_Host->SelectOpenGame(m_OpenGame)) {
                q.SetInt("int", m_OpenGame);
                return 1;
            }
            m_OpenGame = -1;
            return -1;
        case CQ_LIST: {
            std::vector<std::u16string> games;
            m_Host->GetOpenGameNames(games);
            if (games.empty())
                m_OpenGame = -1;
            // The list asks every second and may have just lost the selection, so the join button
            // is checked along with it.
            Refresh(q, "join");
            return AnswerList(q, games) ? 1 : 0;
        }
        case CQ_SELECTION_CHANGED:
            // A missing value and an index the host refuses both end as -1, which hides the join
            // button.
            m_OpenGame = q.GetInt("int", value) ? value : -1;
            if (!m_Host->SelectOpenGame(m_OpenGame))
                m_OpenGame = -1;
            Refresh(q, "join");
            return 1;
        case CQ_TIMEOUT:
            q.SetInt("timeout", kListRefreshMs);
            return 1;
        case CQ_SELECTION_CONFIRMED:
            if (m_OpenGame >= 0 && named && !m_Joining)
                join();
            return 1;
        default:
            return -1;
        }
    }
    if (c == "join") {
        if (request == CQ_STATUS) {
            q.SetInt("status", m_OpenGame >= 0 && named ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request == CQ_ACTIVATED && m_OpenGame >= 0 && !m_Joining) {
            join();
            return 1;
        }
        return -1;
    }
    if (c == "create") {
        if (request == CQ_STATUS) {
            q.SetInt("status", named ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request != CQ_ACTIVATED)
            return -1;
        m_Host->StopOpenGameSearch();
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "lan3");
        return 1;
    }
    if (c == "cancel" && request == CQ_ACTIVATED) {
        m_Host->StopOpenGameSearch();
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "start");
        // The session is left last, after the search has stopped and the page change has been
        // requested.
        QueuePlain(MCMSG_LEAVE_SESSION);
        return 1;
    }
    return -1;
}

