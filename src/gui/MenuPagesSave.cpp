// The load and save pages, the in-game load page and the recorded games page.
#include "gui/MenuListener.h"

#include "core/CodePage.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTextDeleteSavegame = 15174;
constexpr int32_t kTextOverwriteSavegame = 15785;
// The savegame name buffer of the host holds 40 units with its end.
constexpr int32_t kSavegameNameSize = 40;
// The host's savegame folders: a profile's savegames, recorded games.
constexpr int kSavegameFolder = 1;
constexpr int kAutoplayFolder = 3;

// Characters a savegame name may not hold: it stays a bare name inside its folder.
bool IsRefusedNameCharacter(int32_t c)
{
    // Control characters, and negative codes along with them.
    if (c < 0x20)
        return true;
    // Path separators, the drive colon, wildcards and the dot, so neither ".." nor an extension
    // can be typed.
    for (char r : std::string(".\\/:*?\"<>|"))
        if (c == r)
            return true;
    return false;
}

// The host's savegame list as list-box rows.
std::vector<std::u16string> SavegameRows(IMenuHost& host)
{
    std::vector<std::string> texts;
    host.FillSavegameList(texts);
    std::vector<std::u16string> rows;
    for (const std::string& t : texts)
        rows.push_back(MultiByteToWideNew(t));
    return rows;
}
} // namespace

// Serves several pages, whose buttons differ by a number: "load", "load2" and "load4", or "cancel"
// to "cancel4". m_LoadSelected tells whether a savegame is chosen and decides if the load and
// delete buttons are shown.
int CMenuListener::OnLoadSaveGame(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    if (c == "filename") {
        if (request == CQ_TEXT) {
            // The field works with the host's own name buffer, the one that "save" looks at later,
            // and is told its size.
            q.SetPointer("text", m_Host->GetSavegameNameBuffer());
            q.SetInt("size", kSavegameNameSize);
            q.SetInt("inputbuffer", 1);
            return 1;
        }
        // Answers 1 for a refused character such as ':' and -1 for a permitted one or when no key
        // came along.
        if (request == CQ_KEY)
            return q.GetInt("key", value) && IsRefusedNameCharacter(value) ? 1 : -1;
        return 0;
    }
    if (c == "dir") {
        if (request == CQ_VALUE) {
            // The network page gets row 0 as its current row; the other pages are answered without
            // a row.
            if (page == "loadsavednetworkgame")
                q.SetInt("int", 0);
            return 1;
        }
        if (request == CQ_LIST) {
            // Cleared before the list is built, so an empty or failed list leaves no savegame
            // chosen.
            m_LoadSelected = false;
            const std::vector<std::u16string> rows = SavegameRows(*m_Host);
            if (!AnswerList(q, rows))
                return 0;
            // The first savegame is chosen along with the list, so the page can load without a
            // click, and the name field is refreshed to match.
            if (!rows.empty() && m_Host->SelectSavegame(0)) {
                m_LoadSelected = true;
                Refresh(q, "filename");
            }
            return 1;
        }
        if (request == CQ_DESTROYED) {
            // Empties the string array that came with the request; a request without one is still
            // answered with 1.
            if (auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array"))))
                array->clear();
            return 1;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            if (value < 0)
                m_LoadSelected = false;
            else if (m_Host->SelectSavegame(value))
                m_LoadSelected = true;
            // These controls depend on the selection and must ask again: the buttons for their
            // status, the field for its text.
            for (const char* control : {"load", "load4", "load2", "deletefile", "filename"})
                Refresh(q, control);
            return 1;
        }
        return 0;
    }
    if ((c == "load" || c == "load4" || c == "load2" || c == "deletefile") && request == CQ_STATUS) {
        q.SetInt("status", m_LoadSelected ? 0 : int32_t(CONTROL_HIDDEN));
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return 0;
    if (c == "load" || c == "load4" || c == "load2") {
        ClosePage(q);
        QueuePlain(c == "load2" ? MCMSG_HOST_MULTIPLAYER_SAVEGAME : MCMSG_LOAD_SAVEGAME);
    } else if (c == "deletefile") {
        const std::vector<int32_t> ok = MakePageRequestBlock(MCMSG_DELETE_SAVEGAME, page);
        // The page stays open under the question. Refusing needs no request, so just the
        // confirming one is given.
        m_Host->OpenInfoFrame(TextManager().GetText(kTextDeleteSavegame), ok.data(), nullptr, nullptr, nullptr);
    } else if (c == "save") {
        // An empty name is replaced first, because SavegameExists has to check the name that will
        // really be used.
        const char16_t* name = m_Host->GetSavegameNameBuffer();
        if (!name || !*name)
            m_Host->MakeDefaultSaveName();
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, page);
        // Both ways end in MCMSG_SEND_SAVE_COMMAND: an existing savegame is asked about first, a
        // new one is saved directly. The page is already closed by then, so the refusal must open
        // it again.
        if (m_Host->SavegameExists()) {
            const int32_t ok[2] = {MCMSG_SEND_SAVE_COMMAND, 0};
            const std::vector<int32_t> cancel = MakePageRequestBlock(MCMSG_OPEN_DIALOG, page);
            m_Host->OpenInfoFrame(TextManager().GetText(kTextOverwriteSavegame), ok, cancel.data(), nullptr, nullptr);
        } else {
            QueuePlain(MCMSG_SEND_SAVE_COMMAND);
        }
    } else if (c == "cancel" || c == "cancel4" || c == "cancel2") {
        ClosePage(q);
        // Each number leads back to its own menu: "cancel" to "kampagnen", "cancel4" to
        // "singleplayermenu" and "cancel2" to "lan3".
        PostPageRequest(MCMSG_OPEN_DIALOG, c == "cancel" ? "kampagnen" : c == "cancel4" ? "singleplayermenu" : "lan3");
    } else if (c == "cancel3") {
        ClosePage(q);
        // OnIngameOptions left a request to reopen the page the player came from. If there is
        // none, the in-game menu is opened by name.
        if (HasPendingRequest())
            FlushPendingRequest();
        else
            PostPageRequest(MCMSG_OPEN_DIALOG, "ingameoptions");
    } else {
        return 0;
    }
    return 1;
}

// Loading from within a game, with its own flag m_IngameLoadSelected. Unlike OnLoadSaveGame it
// chooses no first row, so "load" and "deletefile" stay hidden until a row is clicked.
int CMenuListener::OnIngameLoadGame(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    if (c == "filename" && request == CQ_TEXT) {
        // Never more than the name buffer holds.
        q.SetPointer("text", m_Host->GetSavegameNameBuffer());
        q.SetInt("size", kSavegameNameSize);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (c == "dir") {
        if (request == CQ_VALUE)
            return 1;
        if (request == CQ_LIST) {
            // A list filled again starts without a choice, whatever was selected before.
            m_IngameLoadSelected = false;
            return AnswerList(q, SavegameRows(*m_Host)) ? 1 : 0;
        }
        if (request == CQ_DESTROYED) {
            if (auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array"))))
                array->clear();
            return 1;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            if (value < 0)
                m_IngameLoadSelected = false;
            else if (m_Host->SelectSavegame(value))
                m_IngameLoadSelected = true;
            Refresh(q, "load");
            Refresh(q, "deletefile");
            return 1;
        }
        return -1;
    }
    if ((c == "load" || c == "deletefile") && request == CQ_STATUS) {
        q.SetInt("status", m_IngameLoadSelected ? 0 : int32_t(CONTROL_HIDDEN));
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "load") {
        ClosePage(q);
        // The pending request would reopen the in-game menu, which is wanted after "cancel" but
        // not after loading, so it is dropped before the load is queued.
        SetPendingRequest(nullptr);
        QueuePlain(MCMSG_LOAD_SAVEGAME);
    } else if (c == "deletefile") {
        const std::vector<int32_t> ok = MakePageRequestBlock(MCMSG_DELETE_SAVEGAME, page);
        m_Host->OpenInfoFrame(TextManager().GetText(kTextDeleteSavegame), ok.data(), nullptr, nullptr, nullptr);
    } else if (c == "cancel") {
        ClosePage(q);
        // Goes back to the in-game menu if that opened this page; otherwise there is no page to
        // return to and the menu state is left.
        if (HasPendingRequest())
            FlushPendingRequest();
        else
            QueuePlain(MCMSG_LEAVE_MENU_STATE);
    } else {
        return -1;
    }
    return 1;
}

// Recorded games use the savegame list and name selection of the host, pointed at another folder
// while this page is in use.
int CMenuListener::OnLoadAutoplay(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    if (c == "dir") {
        if (request == CQ_VALUE)
            return 1;
        if (request == CQ_LIST) {
            // Must come before SavegameRows, which lists whatever folder is set.
            m_Host->SetSavegameFolder(kAutoplayFolder);
            m_AutoplaySelected = false;
            return AnswerList(q, SavegameRows(*m_Host)) ? 1 : 0;
        }
        if (request == CQ_DESTROYED) {
            if (auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array"))))
                array->clear();
            return 1;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            // A click below the rows selects nothing: "start" must not play the name left before.
            m_AutoplaySelected = value >= 0 && m_Host->SelectSavegame(value);
            Refresh(q, "start");
            Refresh(q, "deletefile");
            return 1;
        }
        return -1;
    }
    if ((c == "start" || c == "deletefile") && request == CQ_STATUS) {
        q.SetInt("status", m_AutoplaySelected ? 0 : int32_t(CONTROL_HIDDEN));
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "start") {
        ClosePage(q);
        // The order counts: the wait is queued ahead of the recording, behind the closing of this
        // page.
        QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
        QueuePlain(MCMSG_PLAY_RECORDING);
    } else if (c == "deletefile") {
        const std::vector<int32_t> ok = MakePageRequestBlock(MCMSG_DELETE_SAVEGAME, page);
        m_Host->OpenInfoFrame(TextManager().GetText(kTextDeleteSavegame), ok.data(), nullptr, nullptr, nullptr);
    } else if (c == "cancel") {
        // Puts the host back on the savegame folder, or a page that sets no folder itself would
        // list the recordings. "start" leaves the folder on the recordings.
        m_Host->SetSavegameFolder(kSavegameFolder);
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "singleplayermenu");
    } else {
        return -1;
    }
    return 1;
}
