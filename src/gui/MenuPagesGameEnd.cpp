// The game end pages and the statistics with their three tab pages.
#include "gui/MenuListener.h"

#include <cstdio>

#include "core/CodePage.h"
#include "game/GameEngine.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTextQuitLabel = 15118;
constexpr int32_t kTextLoadAutosaveYes = 15127;
constexpr int32_t kTextLoadAutosaveNo = 15128;
constexpr int32_t kTextLoadAutosave = 15129;
// OnAccountPage multiplies the tab digit by this to find a tab's first value, so it must stay in
// step with the column digits 0 to 3 accepted there.
constexpr int32_t kColumnsPerPage = 4;
constexpr uint32_t ROW_COLOURS[] = {0xFFFFCE0D, 0xFF0073E6, 0xFF17A710, 0xFFC41800, 0xFF8201D8, 0xFFB90066, 0xFFFF9F14,
                                    0xFF00A8A8, 0xFFACACAC, 0xFFACACAC, 0xFFACACAC, 0xFFACACAC, 0xFFACACAC};
} // namespace

// Serves the victory and the defeat page alike: paired controls share a branch, and the page name
// taken from the query decides which page gets closed. A status query returns 1 even for controls
// whose status is left untouched.
int CMenuListener::OnGameEnd(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    if (request == CQ_STATUS) {
        if (c == "continue_victory" || c == "continue_defeat") {
            if (CGuiDesktop* desktop = m_Host->GetDesktop()) {
                // The music restart hangs on the status query of the continue button, so it is
                // sent each time that status is asked, and skipped when there is no desktop.
                int32_t music[2] = {GUIMSG_RESTART_MENU_MUSIC, 0};
                desktop->HandleMessage(music);
            }
            if (m_Host->GetSessionGameType() == -1)
                q.SetInt("status", int32_t(CONTROL_HIDDEN));
        } else if (c == "load" || c == "restart") {
            const CGameEngine* game = m_Host->GetGameEngine();
            if (game && game->GetGameType() != -1)
                q.SetInt("status", int32_t(CONTROL_DISABLED));
        }
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "end_victory" || c == "end_defeat") {
        // The order matters: the page goes first, then the wait for dialogs, and only then the
        // statistics are requested.
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, page);
        QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
        QueuePlain(MCMSG_GAME_STATISTICS);
    } else if (c == "continue_victory" || c == "continue_defeat") {
        QueuePlain(MCMSG_CLOSE_GAME_END_PAGE);
    } else if (c == "load") {
        PostPageRequest(MCMSG_CLOSE_DIALOG, page);
        PostPageRequest(MCMSG_OPEN_DIALOG, "ingameloadgame");
        // The pending request is an open request for the very page closed above, not for the load
        // page.
        SetPendingRequest(MakePageRequestBlock(MCMSG_OPEN_DIALOG, page).data());
    } else if (c == "restart") {
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, page);
        QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
        // A campaign level with an autosave of this difficulty may go back to it instead.
        if (m_Host->MakeAutosaveName()) {
            const int32_t load[] = {MCMSG_LOAD_SAVEGAME, 0};
            const int32_t restart[] = {MCMSG_RESTART_LEVEL, 0};
            // Nothing restarts yet here. The load and the restart request are handed over with
            // their button texts in the same order, so swapping one pair without the other would
            // make the yes button restart the level.
            m_Host->OpenInfoFrame(TextManager().GetText(kTextLoadAutosave), load, restart,
                                  TextManager().GetText(kTextLoadAutosaveYes), TextManager().GetText(kTextLoadAutosaveNo));
        } else {
            QueuePlain(MCMSG_RESTART_LEVEL);
        }
    } else {
        return -1;
    }
    return 1;
}

int CMenuListener::OnAccounting(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    if (c == page && request == CQ_STATUS) {
        // The frame page's own status query opens the first tab. Setting the member here also
        // replaces a tab name left over from an earlier visit, which the close requests below
        // depend on.
        m_AccountSubPage = "account1";
        PostPageRequest(MCMSG_OPEN_DIALOG, m_AccountSubPage);
        return 1;
    }
    if (c == "quit" && request == CQ_STATUS) {
        q.SetInt("status", m_Host->GetSessionGameType() == -1 ? 0 : int32_t(CONTROL_HIDDEN));
        return 1;
    }
    if (c == "mainmenu" && request == CQ_TEXT) {
        if (m_Host->IsMenuStart())
            return -1;
        q.SetPointer("text", TextManager().GetText(kTextQuitLabel));
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "mainmenu") {
        if (!m_Host->IsMenuStart()) {
            QueuePlain(MCMSG_QUIT);
            return 1;
        }
        PostPageRequest(MCMSG_CLOSE_DIALOG, page);
        // The tab is a page of its own, so leaving the statistics has to close both the frame and
        // whichever tab m_AccountSubPage names.
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, m_AccountSubPage);
        PostPageRequest(MCMSG_OPEN_DIALOG, "start");
    } else if (c == "quit") {
        PostPageRequest(MCMSG_CLOSE_DIALOG, page);
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, m_AccountSubPage);
        if (m_Host->HasNextCampaignEntry()) {
            QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
            if (m_Host->GetCurLevelEntry() != 0) {
                // A video plays as the campaign page's video does: it counts as finished at once.
                QueuePlain(MCMSG_LEVEL_FINISHED);
                PostPageRequest(MCMSG_PLAY_VIDEO, m_Host->GetCurVideoPath());
                QueuePlain(MCMSG_SKIP_FRAME);
                QueuePlain(MCMSG_LEAVE_VIDEO_CONTINUE);
            } else {
                // With level entry 0 no video is queued; the current level is set at once, before
                // the start request is queued.
                m_Host->SetCurLevel(m_Host->GetCurLevelID());
                QueuePlain(MCMSG_START_NEXT_LEVEL);
            }
        } else if (m_Host->GetSessionGameType() == -1)
            PostPageRequest(MCMSG_OPEN_DIALOG, "selectcampaign");
        else
            PostPageRequest(MCMSG_OPEN_DIALOG, m_Host->GetCurProfileIndex() < 0 ? "start" : "singleplayermenu");
    } else if (c != m_AccountSubPage) {
        // Any other activated control is taken as the name of a tab page. From "account1",
        // pressing "account2" closes the old tab before the member is overwritten and then opens
        // the new one; pressing the current tab does nothing. A new button on this page therefore
        // needs its own branch above.
        PostPageRequest(MCMSG_CLOSE_DIALOG, m_AccountSubPage);
        m_AccountSubPage = c;
        PostPageRequest(MCMSG_OPEN_DIALOG, m_AccountSubPage);
    }
    return 1;
}

int CMenuListener::OnAccountPage(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    // The tab number is the last character of the page name, so "account2" gives 2. The name must
    // not be empty and must end in a digit.
    const int k = page.back() - '0';
    if (c == "spielzeit" && request == CQ_TEXT) {
        q.SetPointer("text", m_Host->GetPlayTimeText());
        return 1;
    }
    int row = -1;
    int column = -1;
    // "name3" means row 3 and leaves column at -1, which later marks a name cell; "value27" means
    // column 2, row 7. The exact length checks keep longer names out.
    if (c.size() == 5 && c.compare(0, 4, "name") == 0 && c[4] >= '0' && c[4] <= '9') {
        row = c[4] - '0';
    } else if (c.size() == 7 && c.compare(0, 5, "value") == 0 && c[5] >= '0' && c[5] <= '3' && c[6] >= '0' &&
               c[6] <= '9') {
        column = c[5] - '0';
        row = c[6] - '0';
    } else {
        return -1;
    }
    const bool present = row < m_Host->GetStatisticsRowCount();
    if (request == CQ_STATUS) {
        if (!present)
            q.SetInt("status", int32_t(CONTROL_HIDDEN));
        return 1;
    }
    if (request != CQ_TEXT || !present)
        return -1;
    std::u16string name;
    int colour = 0;
    std::vector<std::u16string> values;
    if (!m_Host->GetStatisticsRow(row, name, colour, values))
        return -1;
    if (column < 0) {
        // The name is a local that ends with this call, so the query gets the pointer from
        // KeepText. The page is part of the key because the tabs may use the same control names.
        q.SetPointer("text", KeepText(page + c, name));
        // A colour outside the table, such as -1 or 13, falls back to entry 8, 0xFFACACAC. The
        // sign is tested before the conversion to size_t.
        const size_t index = colour >= 0 && size_t(colour) < std::size(ROW_COLOURS) ? size_t(colour) : 8;
        q.SetInt("color", static_cast<int32_t>(ROW_COLOURS[index]));
        return 1;
    }
    // Tab 1 starts at value 4 and tab 2 at value 8, so column 3 of tab 2 reads value 11. A row
    // with fewer values shows an empty text there.
    const size_t valueIndex = size_t(kColumnsPerPage * k + column);
    q.SetPointer("text", KeepText(page + c, valueIndex < values.size() ? values[valueIndex] : std::u16string()));
    return 1;
}
