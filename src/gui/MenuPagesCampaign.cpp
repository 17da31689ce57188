// The campaign pages: the campaign menu with one button per campaign, the list of a campaign's
// entries the profile has reached, and the entry page (a level with its difficulty, or a video)
// that lies on top of it. The entry page shown always fits the current entry's kind: every
// change of entry closes the old kind's page first.
#include "gui/MenuListener.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
// Valid ids are 0 to 3, so a campaign's page name always ends in a single digit.
constexpr int kCampaignCount = 4;
constexpr const char* kCampaignPagePrefix = "kampagne";
// The first of three consecutive text ids, 15770 to 15772, one for each row of the difficulty
// list.
constexpr int32_t kTextDifficultyFirst = 15770;
constexpr int32_t kTextAutosaveQuestion = 15129;
constexpr int32_t kTextAutosaveLoad = 15127;
constexpr int32_t kTextAutosaveRestart = 15128;

bool IsCampaign(int c) { return c >= 0 && c < kCampaignCount; }

std::string CampaignPage(int c) { return kCampaignPagePrefix + std::to_string(c); }

// 0 "campaignlevel", 1 "campaignvideo"; other kinds have no page.
const char* EntryPage(int kind)
{
    return kind == 0 ? "campaignlevel" : kind == 1 ? "campaignvideo" : nullptr;
}
} // namespace

// Posts nothing for a kind that has no page, so callers can pass the host's current kind
// unchecked.
void CMenuListener::PostEntryPage(int32_t code, int kind)
{
    if (const char* page = EntryPage(kind))
        PostPageRequest(code, page);
}

int CMenuListener::OnSelectCampaign(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    const int current = m_Host->GetCurCampaignID();
    // The page's own status query brings up the current campaign's page on top of it; with no
    // valid campaign chosen, just the buttons are shown.
    if (c == q.GetDialogName() && request == CQ_STATUS) {
        if (IsCampaign(current))
            PostPageRequest(MCMSG_OPEN_DIALOG_NOW, CampaignPage(current));
        return 1;
    }
    const int n = SlotOf(c, kCampaignPagePrefix);
    // The length test allows one character after the eight of the prefix: "kampagne2" passes,
    // "kampagne12" does not, whatever number SlotOf reads from it.
    if (IsCampaign(n) && c.size() == std::string(kCampaignPagePrefix).size() + 1) {
        if (request == CQ_STATUS) {
            q.SetInt("status", m_Host->IsCampaignAvailable(n) ? 0 : int32_t(CONTROL_DISABLED));
            return 1;
        }
        if (request != CQ_ACTIVATED)
            return -1;
        // The chosen campaign's page is up already; going on would close and reopen it.
        if (n == current)
            return 1;
        Logger().Info("New selected Menu: %d (last = %d)\n", n, current);
        // The old campaign's page and entry page are closed first. The entry's kind has to be
        // asked for before SelectCampaign below, while the host still answers for the old
        // campaign.
        if (IsCampaign(current)) {
            PostPageRequest(MCMSG_CLOSE_DIALOG, CampaignPage(current));
            PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, m_Host->GetCurLevelEntry() == 1 ? "campaignvideo" : "campaignlevel");
        }
        PostPageRequest(MCMSG_OPEN_DIALOG, CampaignPage(n));
        m_Host->SelectCampaign(n);
        return 1;
    }
    if (c == "cancel" && request == CQ_ACTIVATED) {
        ClosePage(q);
        // The campaign page and the entry page are dialogs of their own, so closing this page
        // alone would leave them on the screen.
        if (IsCampaign(current)) {
            PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, CampaignPage(current));
            PostEntryPage(MCMSG_CLOSE_DIALOG_NOW, m_Host->GetCurLevelEntry());
        }
        PostPageRequest(MCMSG_OPEN_DIALOG, "singleplayermenu");
        return 1;
    }
    return -1;
}

int CMenuListener::OnKampagne(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (StartsWithText(c, kCampaignPagePrefix) && request == CQ_STATUS) {
        // Sets the current entry again before its kind is asked for, then opens the page that fits
        // it.
        m_Host->SetCurLevel(m_Host->GetCurLevelID());
        PostEntryPage(MCMSG_OPEN_DIALOG_NOW, m_Host->GetCurLevelEntry());
        return 1;
    }
    if (c != "dir")
        return 0;
    if (request == CQ_VALUE) {
        // Level ids double as row numbers: the id is given out as the selected row here, and the
        // row chosen comes back as the id for SetCurLevel.
        q.SetInt("int", m_Host->GetCurLevelID());
        return 1;
    }
    if (request == CQ_LIST) {
        std::vector<std::u16string> names;
        m_Host->FillLevelNames(names);
        return AnswerList(q, names) ? 1 : 0;
    }
    if (request == CQ_SELECTION_CHANGED) {
        int32_t value = 0;
        if (!q.GetInt("int", value))
            return 0;
        // The kind is read twice, once on each side of SetCurLevel. Going from a level (0) to a
        // video (1) posts a close for "campaignlevel" and an open for "campaignvideo"; going from
        // level to level closes and reopens the same page.
        PostEntryPage(MCMSG_CLOSE_DIALOG_NOW, m_Host->GetCurLevelEntry());
        m_Host->SetCurLevel(value);
        PostEntryPage(MCMSG_OPEN_DIALOG, m_Host->GetCurLevelEntry());
        return 1;
    }
    return 0;
}

int CMenuListener::OnCampaignLevel(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == q.GetDialogName())
        return -1;
    if (c == "leveltitel" && request == CQ_TEXT) {
        q.SetPointer("text", TextManager().GetText(m_Host->GetCurLevelTextID()));
        return 1;
    }
    if (c == "levellevel") {
        switch (request) {
        case CQ_VALUE: q.SetInt("int", m_Host->GetCampaignDifficulty()); return 1;
        case CQ_LIST:
            return AnswerTextIds(q, {kTextDifficultyFirst, kTextDifficultyFirst + 1, kTextDifficultyFirst + 2}) ? 1 : 0;
        case CQ_SELECTION_CHANGED: {
            int32_t value = 0;
            if (!q.GetInt("int", value))
                return 0;
            // Keeps the difficulty within 0 to 2: 0 and 2 are taken as they are, and any other
            // row, such as -1 or 5, becomes 1.
            m_Host->SetCampaignDifficulty(value == 0 ? 0 : value == 2 ? 2 : 1);
            return 1;
        }
        case CQ_STATUS: return 1;
        default: return -1;
        }
    }
    if (c == "levelstart" && request == CQ_ACTIVATED) {
        const int current = m_Host->GetCurCampaignID();
        // The pages are closed from the outside in: the selection, the campaign's list, then this
        // page. The wait is queued behind these requests and ahead of whatever starts the level.
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "selectcampaign");
        if (IsCampaign(current))
            PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, CampaignPage(current));
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, q.GetDialogName());
        QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
        // With an autosave name the player chooses between loading and restarting; the restart
        // answer carries the same message that is queued directly when there is none. Each message
        // block must stay paired with its button text, load first and restart second.
        if (m_Host->MakeAutosaveName()) {
            const int32_t load[2] = {MCMSG_LOAD_SAVEGAME, 0};
            const int32_t restart[2] = {MCMSG_START_NEXT_LEVEL, 0};
            m_Host->OpenInfoFrame(TextManager().GetText(kTextAutosaveQuestion), load, restart,
                                  TextManager().GetText(kTextAutosaveLoad), TextManager().GetText(kTextAutosaveRestart));
        } else {
            QueuePlain(MCMSG_START_NEXT_LEVEL);
        }
        return 1;
    }
    return -1;
}

int CMenuListener::OnCampaignVideo(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "videotitel" && request == CQ_TEXT) {
        q.SetPointer("text", TextManager().GetText(m_Host->GetCurLevelTextID()));
        return 1;
    }
    if (c != "videostart" || request != CQ_ACTIVATED)
        return -1;
    // Looked up before the requests below go out, so the list that gets closed is the one the
    // player is looking at.
    const int current = m_Host->GetCurCampaignID();
    PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "selectcampaign");
    if (IsCampaign(current))
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, CampaignPage(current));
    PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, q.GetDialogName());
    // The order matters from here on: the pages finish closing, the entry is marked finished, the
    // video plays, and one frame is skipped before the video is left. Opening "selectcampaign"
    // comes last, and its status query brings the campaign's own page back.
    QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
    QueuePlain(MCMSG_LEVEL_FINISHED);
    // The path is fetched within this call, as the request is posted.
    PostPageRequest(MCMSG_PLAY_VIDEO, m_Host->GetCurVideoPath());
    QueuePlain(MCMSG_SKIP_FRAME);
    QueuePlain(MCMSG_LEAVE_VIDEO_CONTINUE);
    PostPageRequest(MCMSG_OPEN_DIALOG, "selectcampaign");
    return 1;
}

int CMenuListener::OnKampagnen(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "singleplayer" && request == CQ_STATUS)
        return -1;
    if (c == "cancel" && request == CQ_ACTIVATED) {
        ClosePage(q);
        // The page last opened from here is a dialog of its own and has to be closed separately;
        // the name is empty until a first one has been opened.
        if (!m_LastCampaignPage.empty())
            PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, m_LastCampaignPage);
        PostPageRequest(MCMSG_OPEN_DIALOG, "start");
        return 1;
    }
    if (!StartsWithText(c, kCampaignPagePrefix))
        return 0;
    const int n = SlotOf(c, kCampaignPagePrefix);
    if (request == CQ_STATUS) {
        // Sets the status just for a campaign that is not available; otherwise the query goes back
        // untouched.
        if (!m_Host->IsCampaignAvailable(n))
            q.SetInt("status", int32_t(CONTROL_DISABLED));
        return 0;
    }
    // Pressing the button of the page opened last does nothing, which saves closing and reopening
    // it.
    if (request != CQ_ACTIVATED || c == m_LastCampaignPage)
        return 0;
    if (!m_LastCampaignPage.empty())
        PostPageRequest(MCMSG_CLOSE_DIALOG, m_LastCampaignPage);
    // The button's control name is also the name of the page it opens, so it can be posted and
    // remembered as it stands.
    PostPageRequest(MCMSG_OPEN_DIALOG, c);
    m_LastCampaignPage = c;
    // A button outside "kampagne0" to "kampagne3" still opens its page but leaves the host's
    // campaign as it was.
    if (IsCampaign(n) && c.size() == std::string(kCampaignPagePrefix).size() + 1)
        m_Host->SelectCampaign(n);
    return 1;
}
