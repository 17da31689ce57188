// The lobby of a network game ("lan2"), its read-only list ("lan4") and its chat ("chatframe").
// Every machine shows the same slots; a player sets his own row and reports ready, the host also
// sets who takes the free and computer slots, and starts the game once all are ready. The slot
// rows read themselves again every second, so what other machines change shows within one.
#include <algorithm>

#include "core/Logger.h"
#include "gui/MenuHost.h"
#include "gui/MenuListener.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kLobbyRowRefreshMs = 1000;
constexpr int32_t kLobbySlotRows = 8;
constexpr int32_t kLobbyNationCount = 3;
constexpr int32_t kLobbyHandicapCount = 6;
constexpr int32_t kLobbyColourCount = 9;
constexpr int32_t kLobbyTextNationFirst = 15120;
constexpr int32_t kLobbyTextTeamFirst = 15130;
constexpr int32_t kLobbyTextHandicapFirst = 15140;
constexpr int32_t kLobbyTextColourFirst = 15150;
constexpr int32_t kLobbyTextSlotFree = 15190;
constexpr int32_t kLobbyTextSlotComputer = 15191;
constexpr int32_t kLobbyTextQuit = 15118;
constexpr int32_t kLobbyTextSlotTakenAway = 15212;
constexpr int32_t kLobbyTextStatusFree = 15420;
constexpr int32_t kLobbyTextStatusHuman = 15421;
constexpr int32_t kLobbyChatInputSize = 80;
constexpr int32_t kLobbyKeyReturn = 13;

// Handicap of each kind a slot may be given: free, the three computer levels, the fourth.
constexpr int32_t kLobbyHandicapOfKind[] = {0, 5, 2, 0, 0};

// Collects the slots with ids -1 to 6, which are the controls numbered 0 to 7. Slots without a
// record are left out, so a position in the result is not a slot id; compare netcomId instead.
std::vector<LobbyPlayerRecord> LobbyOf(const IMenuHost& host)
{
    std::vector<LobbyPlayerRecord> lobby;
    for (int id = -1; id < kLobbySlotRows - 1; ++id) {
        LobbyPlayerRecord r;
        if (host.GetLobbyPlayer(id, r))
            lobby.push_back(r);
    }
    return lobby;
}

// Computer slots count as occupied too; only free ones are left out.
int LobbyCountOccupied(const std::vector<LobbyPlayerRecord>& lobby)
{
    return int(std::count_if(lobby.begin(), lobby.end(), [](const LobbyPlayerRecord& r) { return r.kind != LOBBY_FREE; }));
}

bool LobbyAllOccupiedReady(const std::vector<LobbyPlayerRecord>& lobby)
{
    // Free slots never hold up the start, but at least two must be occupied: a ready human with
    // one ready computer passes, a ready human alone does not.
    return LobbyCountOccupied(lobby) >= 2 && std::all_of(lobby.begin(), lobby.end(), [](const LobbyPlayerRecord& r) {
               return r.kind == LOBBY_FREE || r.ready != 0;
           });
}
}  // namespace

int CMenuListener::OnLan2(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    const bool host = m_Host->IsSessionHost();
    if (c == "lan2") {
        // A fresh visit starts without the joined mark, so the first look at the own slot cannot
        // be taken for a lost place.
        if (request == CQ_STATUS)
            m_LobbyJoined = false;
        return 0;
    }
    // A control such as "team3" is split into prefix and number here, and the whole row is handled
    // by OnLan2Slot. Controls that fit no prefix go on to the named buttons below.
    for (const char* prefix : {"ready", "race", "team", "color", "handicap", "name"}) {
        const int N = SlotOf(c, prefix);
        if (N >= 0 && N < kLobbySlotRows)
            return OnLan2Slot(q, prefix, N);
    }
    if (c == "changegame") {
        if (request == CQ_TIMEOUT) {
            q.SetInt("timeout", kLobbyRowRefreshMs);
            return 1;
        }
        if (request == CQ_STATUS) {
            q.SetInt("status", host ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request != CQ_ACTIVATED || !host)
            return 0;
        // The lobby pages are hidden rather than closed while the host changes the game on
        // "lan31".
        m_Host->ShowLobbyPages(false);
        PostPageRequest(MCMSG_OPEN_DIALOG, "lan31");
        return 1;
    }
    if (c == "start") {
        if (request == CQ_TIMEOUT) {
            q.SetInt("timeout", kLobbyRowRefreshMs);
            return 1;
        }
        // Worked out afresh for the press as well as for the status, so a player who withdrew his
        // ready mark since the last refresh still blocks the start. The slots are only read for a
        // host with a chosen level.
        const bool may = host && m_Host->IsLevelChosen() && LobbyAllOccupiedReady(LobbyOf(*m_Host));
        if (request == CQ_STATUS) {
            q.SetInt("status", may ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request != CQ_ACTIVATED || !may)
            return 0;
        // The lobby and its two companion pages are closed and waited for before the session is
        // closed and the game started.
        ClosePage(q);
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "levelinfo");
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "chatframe");
        QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
        QueuePlain(MCMSG_CLOSE_SESSION_AND_START);
        return 1;
    }
    if (c == "exit") {
        if (request == CQ_STATUS)
            return 1;
        if (request == CQ_TEXT) {
            if (m_Host->IsMenuStart())
                return -1;
            q.SetPointer("text", TextManager().GetText(kLobbyTextQuit));
            return 1;
        }
        if (request != CQ_ACTIVATED)
            return 0;
        // Started straight into the lobby from the command line: there is no menu to go back to.
        if (!m_Host->IsMenuStart()) {
            QueuePlain(MCMSG_QUIT);
            return 1;
        }
        // Clearing the mark first keeps the slot check in OnLan2Slot from reporting a lost place
        // while the player leaves by his own choice.
        m_LobbyJoined = false;
        ClosePage(q);
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "levelinfo");
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "chatframe");
        QueuePlain(MCMSG_LEAVE_SESSION);
        PostPageRequest(MCMSG_OPEN_DIALOG, "lan1");
        return 1;
    }
    return 0;
}

// Answers for one control of one slot row. Status and value queries are worked out from the slot's
// record; a change edits a copy of that record and hands the whole of it back to the host object,
// after which the row is refreshed.
int CMenuListener::OnLan2Slot(CControlQuery& q, const std::string& prefix, int N)
{
    const int32_t request = q.GetRequest();
    // Answered before the slot is looked up, so a row without a record keeps asking and appears
    // once its slot exists.
    if (request == CQ_TIMEOUT) {
        q.SetInt("timeout", kLobbyRowRefreshMs);
        return 1;
    }
    // Control numbers run one ahead of slot ids: "name0" belongs to id -1 and "name7" to id 6.
    const int s = N - 1;
    const bool host = m_Host->IsSessionHost();
    const bool own = s == m_Host->GetNetComID();
    LobbyPlayerRecord r;
    // The record may only be relied on when this is true; the paths below test it before they use
    // r.
    const bool has = m_Host->GetLobbyPlayer(s, r);
    const bool human = has && r.kind == LOBBY_HUMAN;
    // Bars only a guest from a slot that is neither his own nor a human's. Other humans' slots
    // pass here and are stopped by the checks that use this rule.
    const int32_t ruleC = own || human || host ? 0 : int32_t(CONTROL_DISABLED);
    // The rule for race, team, colour and handicap: hidden without a record, locked for another
    // human's row and for any row that is ready. A player must therefore take back his ready mark
    // before changing his settings.
    auto ruleS = [&]() -> int32_t {
        if (!has)
            return int32_t(CONTROL_HIDDEN);
        if ((human && !own) || r.ready != 0)
            return int32_t(CONTROL_DISABLED);
        return ruleC;
    };
    auto answerStatus = [&](int32_t status) {
        q.SetInt("status", status);
        return 1;
    };
    int32_t value = 0;

    if (prefix == "name" && request == CQ_STATUS) {
        // Row 0 is settled before the check for a lost place, so its occupant can never be changed
        // and that check covers rows 1 to 7 only.
        if (N == 0)
            return answerStatus(int32_t(CONTROL_DISABLED));
        if (own && has) {
            // The mark says this slot was seen as human before. If the own slot now has another
            // kind, the place was taken away; without the mark, a slot not yet filled in at
            // joining would raise the same message.
            if (r.kind != LOBBY_HUMAN && m_LobbyJoined) {
                // Once: the box leads out of the session.
                m_LobbyJoined = false;
                Logger().Info("Main PlayerName wurde ge\xE4ndert, Abbruch!\n");
                const std::vector<int32_t> ok{MCMSG_BACK_TO_START, 0};
                m_Host->OpenMessageBox(TextManager().GetText(kLobbyTextSlotTakenAway), ok.data(), nullptr);
                return 1;
            }
            if (r.kind == LOBBY_HUMAN)
                m_LobbyJoined = true;
        }
        if (!has)
            return answerStatus(int32_t(CONTROL_HIDDEN));
        // Only the host may choose who takes a slot; guests see the entry locked.
        return answerStatus(host ? 0 : int32_t(CONTROL_DISABLED));
    }
    if (request == CQ_STATUS) {
        // Unlike the other fields, this one is not locked by the ready mark itself, otherwise a
        // player could never take it back.
        if (prefix == "ready")
            return answerStatus(!has ? int32_t(CONTROL_HIDDEN) : human && !own ? int32_t(CONTROL_DISABLED) : ruleC);
        int32_t status = ruleS();
        // For kinds 1 to 3 the handicap follows from the kind through the table above, so it
        // cannot be set by hand, not even by the host.
        if (prefix == "handicap" && has && r.kind >= 1 && r.kind <= 3)
            status = int32_t(CONTROL_DISABLED);
        return answerStatus(status);
    }
    if (!has)
        return 0;
    if (request == CQ_VALUE) {
        // The "name" control has the slot's kind as its value, not a text, to match the values of
        // its list below.
        const int32_t field = prefix == "ready"  ? r.ready
                            : prefix == "race"   ? r.nation
                            : prefix == "team"   ? r.team
                            : prefix == "color"  ? r.colour
                            : prefix == "handicap" ? r.handicap
                                                   : r.kind;
        q.SetInt("int", field);
        return 1;
    }
    if (request == CQ_LIST) {
        std::vector<std::u16string> rows;
        std::vector<int32_t> values;
        const std::vector<LobbyPlayerRecord> lobby = LobbyOf(*m_Host);
        if (prefix == "race") {
            for (int i = 0; i < kLobbyNationCount; ++i)
                rows.emplace_back(TextManager().GetText(kLobbyTextNationFirst + i));
        } else if (prefix == "handicap") {
            for (int i = 0; i < kLobbyHandicapCount; ++i)
                rows.emplace_back(TextManager().GetText(kLobbyTextHandicapFirst + i));
        } else if (prefix == "team") {
            // As many teams are offered as there are slot records, free ones included: four
            // records give teams 0 to 3.
            for (int i = 0; i < int(lobby.size()); ++i) {
                rows.emplace_back(TextManager().GetText(kLobbyTextTeamFirst + i));
                values.push_back(i);
            }
        } else if (prefix == "color") {
            for (int colour = 0; colour < kLobbyColourCount; ++colour) {
                // The slot's own colour stays in the list so that its present choice can be shown.
                // Colours of free slots count as taken too, since their records are in the lobby
                // list.
                const bool taken = std::any_of(lobby.begin(), lobby.end(), [&](const LobbyPlayerRecord& o) {
                    return o.netcomId != s && o.colour == colour;
                });
                if (!taken) {
                    rows.emplace_back(TextManager().GetText(kLobbyTextColourFirst + colour));
                    // With taken colours left out, row and colour differ: if others hold 0 and 2,
                    // row 0 is colour 1 and row 1 is colour 3. The value list carries the real
                    // number.
                    values.push_back(colour);
                }
            }
        } else if (prefix == "name") {
            rows.emplace_back(TextManager().GetText(kLobbyTextSlotFree));
            values.push_back(LOBBY_FREE);
            // A human slot offers only its player or free, so turning it into a computer slot
            // takes two steps: free it first, then choose the computer.
            if (human) {
                rows.push_back(r.name);
                values.push_back(LOBBY_HUMAN);
            } else {
                rows.emplace_back(TextManager().GetText(kLobbyTextSlotComputer));
                values.push_back(LOBBY_COMPUTER);
            }
        } else {
            return 0;
        }
        // Race and handicap fill no values and pass null, as their row numbers are already the
        // values to store.
        return AnswerList(q, rows, values.empty() ? nullptr : &values) ? 1 : 0;
    }
    // The ready box reports a changed value, the lists a changed selection; anything else has no
    // effect on the record.
    const bool changed = (prefix == "ready" && request == CQ_VALUE_CHANGED) ||
                         (prefix != "ready" && request == CQ_SELECTION_CHANGED);
    if (!changed)
        return 0;
    if (!q.GetInt("int", value))
        return 0;
    if (prefix == "ready") {
        r.ready = value != 0 ? 1 : 0;
    } else if (prefix == "race") {
        r.nation = value;
    } else if (prefix == "team") {
        r.team = value;
    } else if (prefix == "color") {
        r.colour = value;
    } else if (prefix == "handicap") {
        r.handicap = value;
    } else {
        r.kind = value;
        if (value == LOBBY_FREE) {
            // Freeing a slot wipes what its last occupant set: no handicap, not ready, and the
            // team with the row's own number, so slot 3 goes back to team 3.
            r.handicap = 0;
            r.team = N;
            r.ready = 0;
        } else if (value >= 1 && value <= 4) {
            // Kind 1 gets handicap 5, kind 2 gets 2, kinds 3 and 4 get 0. The range test above
            // keeps the index inside the five entries.
            r.handicap = kLobbyHandicapOfKind[value];
            const std::vector<LobbyPlayerRecord> lobby = LobbyOf(*m_Host);
            // A new computer player joins the team of the first other computer slot, so they end
            // up on one side by default. If there is none, the slot keeps the team it had.
            for (const LobbyPlayerRecord& o : lobby)
                if (o.netcomId != s && o.kind != LOBBY_FREE && o.kind != LOBBY_HUMAN) {
                    r.team = o.team;
                    break;
                }
            // Nobody reports ready for a computer slot, and without this mark it would block the
            // start for good.
            r.ready = 1;
        }
    }
    m_Host->UpdateLobbyPlayer(r);
    // One change can touch several fields, as a new kind sets handicap, team and ready, so the
    // whole row asks again instead of waiting for the next second.
    for (const char* other : {"ready", "race", "team", "color", "handicap", "name"})
        Refresh(q, other + std::to_string(N));
    Refresh(q, "start");
    return 1;
}

// The read-only rows show texts instead of choices, and the only action is the host's start
// button. The host check is repeated on the press and does not rely on the button being hidden.
int CMenuListener::OnLan4(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "start") {
        if (request == CQ_STATUS) {
            q.SetInt("status", m_Host->IsSessionHost() ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request == CQ_ACTIVATED && m_Host->IsSessionHost()) {
            QueuePlain(MCMSG_START_CLIENTS);
            return 1;
        }
        if (request == CQ_TIMEOUT) {
            q.SetInt("timeout", kLobbyRowRefreshMs);
            return 1;
        }
        return 0;
    }
    if (c == "exit")
        return request == CQ_STATUS || request == CQ_ACTIVATED ? 1 : 0;
    for (const char* prefix : {"name", "status", "color"}) {
        const int N = SlotOf(c, prefix);
        if (N < 0 || N >= kLobbySlotRows)
            continue;
        // Held as a string so that the comparisons below compare the letters and not two pointers.
        const std::string p = prefix;
        LobbyPlayerRecord r;
        const bool has = m_Host->GetLobbyPlayer(N - 1, r);
        // As in the lobby, the refresh time is given even without a record, so a slot filled later
        // turns up in the list.
        if (request == CQ_TIMEOUT) {
            q.SetInt("timeout", kLobbyRowRefreshMs);
            return 1;
        }
        if (request == CQ_STATUS) {
            q.SetInt("status", has ? 0 : int32_t(CONTROL_HIDDEN));
            return 1;
        }
        if (request != CQ_TEXT || !has)
            return 0;
        std::u16string text;
        if (p == "name")
            text = r.kind == LOBBY_HUMAN ? r.name : std::u16string(TextManager().GetText(kLobbyTextStatusFree));
        else if (p == "status" && (r.kind == LOBBY_FREE || r.kind == LOBBY_HUMAN))
            text = TextManager().GetText(r.kind == LOBBY_FREE ? kLobbyTextStatusFree : kLobbyTextStatusHuman);
        else if (p == "color" && r.colour >= 0 && r.colour < kLobbyColourCount)
            text = TextManager().GetText(kLobbyTextColourFirst + r.colour);
        else
            return 0;
        // The page prefix keeps these texts apart from those of the diplomacy page, which uses
        // bare names like "name1" as its keys.
        q.SetPointer("text", KeepText("lan4." + c, text));
        return 1;
    }
    return 0;
}

int CMenuListener::OnChatFrame(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "input") {
        // The same buffer serves the in-game chat line. The field edits it in place, so sending
        // passes no text along.
        char16_t* input = m_Host->GetChatInputBuffer();
        if (request == CQ_TEXT && input) {
            q.SetPointer("text", input);
            q.SetInt("size", kLobbyChatInputSize);
            q.SetInt("inputbuffer", 1);
            return 1;
        }
        if (request == CQ_KEY) {
            int32_t key = 0;
            if (!q.GetInt("key", key))
                return -1;
            // Return sends the line and is answered with 1, as the brackets are; every other key
            // gets -1.
            if (key == kLobbyKeyReturn) {
                m_Host->SendLobbyChat();
                Refresh(q, "input");
                return 1;
            }
            // The transcript's markup is written in brackets.
            return key == '[' || key == ']' ? 1 : -1;
        }
        return -1;
    }
    if (c == "send" && request == CQ_ACTIVATED) {
        m_Host->SendLobbyChat();
        // The field has to read the buffer again after sending, just as it does after the return
        // key.
        Refresh(q, "input");
        return 1;
    }
    if (c == "chat" && request == CQ_TEXT) {
        q.SetPointer("text", m_Host->GetLobbyChatText());
        return 1;
    }
    return -1;
}
