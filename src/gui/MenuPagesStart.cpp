// The start page, the profile page, the single-player hub, the question and message boxes
// and the credits.
#include "gui/MenuListener.h"

#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTextLobbyQuestion = 15117;
constexpr int32_t kTextDeleteProfile = 15747;
constexpr int32_t kTextProfileExists = 15748;
constexpr int32_t kProfileNameSize = 30;
} // namespace

// Handles the buttons of the start page. Apart from the three treated by name, a button's control
// name is also the name of the page it opens.
int CMenuListener::OnStart(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (request == CQ_STATUS) {
        if (c != "gamespy")
            return -1;
        // The button works only when the host reports a lobby launch; otherwise it is disabled.
        q.SetInt("status", m_Host->IsLobbyLaunch() ? 0 : int32_t(CONTROL_DISABLED));
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "gamespy") {
        // The message to send on "ok", followed by 0 as it carries no argument. The question for
        // deleting a profile has 1 there and then the index.
        const int32_t ok[2] = {MCMSG_RELAUNCH_LOBBY, 0};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextLobbyQuestion), ok, nullptr, nullptr, nullptr);
    } else if (c == "quit") {
        // The window's quit, as the main control ends the program.
        QueuePlain(MCMSG_QUIT);
    } else if (c == "singleplayermenu") {
        ClosePage(q);
        m_Host->SetSavegameFolder(1);
        // A negative index means that no profile is current, so one has to be selected before the
        // single-player page can open.
        if (m_Host->GetCurProfileIndex() < 0) {
            PostPageRequest(MCMSG_OPEN_DIALOG, "selectprofile");
        } else {
            // The single-player page shows "NetName" from the settings, so the profile's name is
            // copied before that page opens.
            m_Host->CopyProfileNameToSettings();
            PostPageRequest(MCMSG_OPEN_DIALOG, "singleplayermenu");
        }
    } else {
        // The control name is passed on unchanged as the page name, so a new button here must be
        // named after its page.
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, c);
    }
    return 1;
}

// m_SelectedProfile holds the row chosen on the page. The host's current profile follows only when
// "ok" is pressed, so "cancel" leaves it as it was.
int CMenuListener::OnSelectProfile(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "profilename") {
        if (request == CQ_STATUS) {
            // Sets the choice back to the host's current profile. The -1 leaves the status itself
            // unanswered. Each status query for this control drops a choice that was not
            // confirmed.
            m_SelectedProfile = m_Host->GetCurProfileIndex();
            return -1;
        }
        if (request == CQ_TEXT) {
            // The field is given the setting's own text as its input buffer, and "create" later
            // reads the typed name from the same setting.
            q.SetPointer("text", m_Host->SettingText("NetName"));
            q.SetInt("size", kProfileNameSize);
            q.SetInt("inputbuffer", 1);
            return 1;
        }
        return -1;
    }
    if (c == "profilelist") {
        if (request == CQ_VALUE) {
            q.SetInt("int", m_SelectedProfile);
            return 1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> names;
            m_Host->FillProfileNames(names);
            return AnswerList(q, names) ? 1 : 0;
        }
        if (request == CQ_SELECTION_CHANGED) {
            int32_t value = 0;
            if (!q.GetInt("int", value))
                return 0;
            // The names are fetched again only for their number. With three names, row 2 is
            // accepted and row 3 becomes -1, which hides both buttons below.
            std::vector<std::u16string> names;
            m_Host->FillProfileNames(names);
            // A row beyond the list selects nothing.
            m_SelectedProfile = value >= 0 && value < int32_t(names.size()) ? value : -1;
            Refresh(q, "ok");
            Refresh(q, "delete");
            return 1;
        }
        return -1;
    }
    // Without a chosen row both buttons are hidden, since each passes m_SelectedProfile on as an
    // index.
    if ((c == "ok" || c == "delete") && request == CQ_STATUS) {
        q.SetInt("status", m_SelectedProfile < 0 ? int32_t(CONTROL_HIDDEN) : 0);
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "ok") {
        m_Host->SelectProfile(m_SelectedProfile);
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "singleplayermenu");
        return 1;
    }
    if (c == "cancel") {
        ClosePage(q);
        // With a current profile the way back is the single-player page, without one it is the
        // start page.
        PostPageRequest(MCMSG_OPEN_DIALOG, m_Host->GetCurProfileIndex() >= 0 ? "singleplayermenu" : "start");
        return 1;
    }
    if (c == "create") {
        // An empty name creates nothing, and the request counts as unhandled.
        const char16_t* name = m_Host->SettingText("NetName");
        if (!name || !*name)
            return -1;
        int index = -1;
        // The host fills in the index of the new profile, which becomes the chosen row. The list
        // has to be read again to show it, and the buttons may now appear. On failure the choice
        // stays as it was.
        if (m_Host->CreateProfile(index)) {
            m_SelectedProfile = index;
            Refresh(q, "profilelist", CQ_LIST);
            Refresh(q, "ok");
            Refresh(q, "delete");
        } else {
            m_Host->OpenMessageBox(TextManager().GetText(kTextProfileExists), nullptr, nullptr);
        }
        return 1;
    }
    if (c == "delete") {
        // Nothing is deleted yet: the message goes out once the question is confirmed. It carries
        // the index chosen now, with 1 as the number of arguments.
        const int32_t ok[3] = {MCMSG_DELETE_PROFILE, 1, m_SelectedProfile};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextDeleteProfile), ok, nullptr, nullptr, nullptr);
        return 1;
    }
    return -1;
}

int CMenuListener::OnSinglePlayerMenu(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    if (c == "profilename" && q.GetRequest() == CQ_TEXT) {
        q.SetPointer("text", m_Host->SettingText("NetName"));
        q.SetInt("size", kProfileNameSize);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (q.GetRequest() != CQ_ACTIVATED)
        return -1;
    struct Target {
        const char* button;
        const char* page;
    };
    // Button and page names are paired here because they can differ: "loadsavedgame" opens
    // "loadsavedgame2" and "cancel" opens "start".
    static const Target TARGETS[] = {
        {"selectprofile", "selectprofile"},
        {"selectcampaign", "selectcampaign"},
        {"loadsavedgame", "loadsavedgame2"},
        {"createsingleplayergame", "createsingleplayergame"},
        {"loadautoplay", "loadautoplay"},
        {"cancel", "start"},
    };
    for (const Target& t : TARGETS)
        if (c == t.button) {
            ClosePage(q);
            PostPageRequest(MCMSG_OPEN_DIALOG, t.page);
            return 1;
        }
    return -1;
}

// One page serves every question and message box. Its texts come from the host's current request,
// and the host also carries out the answer.
int CMenuListener::OnInfoFrame(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (request == CQ_TEXT) {
        const char16_t* text = nullptr;
        if (c == "textinfo")
            text = m_Host->GetRequestText();
        else if (c == "ok" || c == "cancel")
            text = m_Host->GetRequestLabel(c == "cancel");
        else
            return -1;
        // A request without this text or label is answered with 0, and no pointer is set.
        if (!text)
            return 0;
        q.SetPointer("text", text);
        return 1;
    }
    if (request != CQ_ACTIVATED || (c != "ok" && c != "cancel"))
        return -1;
    // The close request goes out before the host acts, so a page or box opened by the answer comes
    // after it.
    ClosePage(q);
    if (c == "ok")
        m_Host->ConfirmInfoFrame();
    else
        m_Host->CancelInfoFrame();
    return 1;
}

int CMenuListener::OnCredits(CControlQuery& q)
{
    if (q.GetControlName() != "ok" || q.GetRequest() != CQ_ACTIVATED)
        return -1;
    ClosePage(q);
    PostPageRequest(MCMSG_OPEN_DIALOG, "start");
    return 1;
}
