// The game set-up pages, their map page and the local player slots.
#include "gui/MenuListener.h"

#include <algorithm>
#include <cstdio>

#include "core/CodePage.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTimeLimitMax = 999;
constexpr int32_t kTextLevelTypeMap = 15520;
constexpr int32_t kTextLevelTypeRandom = 15521;
constexpr int32_t kTextLevelTypeSaved = 15522;
constexpr int32_t kTextNationFirst = 15120;
constexpr int32_t kTextHandicapFirst = 15140;
constexpr int32_t kTextTeamFirst = 15130;
constexpr int32_t kTextColourFirst = 15150;
constexpr int32_t kTextSlotFree = 15190;
constexpr int32_t kTextSlotComputer = 15191;
constexpr int32_t kNationCount = 3;
constexpr int32_t kHandicapCount = 6;
constexpr int32_t kColourCount = 9;
constexpr int32_t kSessionNameSize = 30;
constexpr int32_t kTimeLimitSize = 4;
constexpr int32_t kTextTooManyPlayers = 15402;

// The level type is the index into this table: 0 gives "loadmultiplayermap", 2 gives
// "loadsavednetworkgame". A value outside 0 to 2 gives null, which callers take as no sub page to
// open or close.
const char* SubPageOf(int32_t levelType)
{
    static const char* const PAGES[] = {"loadmultiplayermap", "randommap", "loadsavednetworkgame"};
    return levelType >= 0 && levelType <= 2 ? PAGES[levelType] : nullptr;
}

// Game types 0 to 4 can be played on a random map. For another value, such as 5, the "leveltype"
// list leaves out that row and a stored level type of 1 falls back to 0.
bool IsRandomMapGameType(int32_t gameType)
{
    return gameType >= 0 && gameType <= 4;
}

// Hands out the pointer the host gives for the setting, so writing through it changes the setting
// itself. A control that is not in the table gets null.
int32_t* IntCell(IMenuHost& host, const std::string& control)
{
    struct Entry {
        const char* control;
        const char* setting;
    };
    static const Entry ENTRIES[] = {
        {"savereplay", "SaveReplay"}, {"lockteams", "LockTeams"}, {"mapexplored", "MapExplored"},
        {"unitlimit", "UnitLimit"},   {"resourcen", "Resourcen"},
    };
    for (const Entry& e : ENTRIES)
        if (control == e.control)
            return host.SettingInt(e.setting);
    return nullptr;
}
} // namespace

// Serves several set-up pages that share the same settings and differ by page name. The level type
// decides which sub page lies beside the page and which options can be changed. Returns 1 for an
// answered request, 0 when a needed value or list fails or no sub page fits, and -1 for requests
// left unanswered.
int CMenuListener::OnGameSetup(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    int32_t* levelType = m_Host->SettingInt("LevelType");
    int32_t* gameType = m_Host->SettingInt("GameType");
    if (!levelType || !gameType)
        return -1;
    // T refers to the setting itself, so each assignment below is stored at once and is seen by
    // the later queries of the other controls.
    int32_t& T = *levelType;
    // Reads T at the moment it is called. It has to run while T still names the open sub page;
    // after a change of T it would close the wrong one.
    auto closeSubPage = [&] {
        if (const char* sub = SubPageOf(T))
            PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, sub);
    };
    // A control name equal to the page name means the query is about the page itself. Its status
    // query is used to set the savegame folder and bring up the sub page.
    if (c == page) {
        if (request != CQ_STATUS)
            return -1;
        // Level type 2, the saved game, is not kept on these two pages: "createsingleplayergame"
        // turns it into 1 and "lan31" into 0. Other pages keep it.
        if (page == "createsingleplayergame") {
            m_Host->SetSavegameFolder(1);
            if (T > 1)
                T = 1;
        } else if (page == "lan31") {
            m_Host->SetSavegameFolder(2);
            if (T == 2)
                T = 0;
        } else {
            m_Host->SetSavegameFolder(2);
        }
        // Looked up only after the corrections above, so a stored 2 on "lan31" opens
        // "loadmultiplayermap" and not the saved game page.
        const char* sub = SubPageOf(T);
        if (!sub)
            return 0;
        PostPageRequest(MCMSG_OPEN_DIALOG_NOW, sub);
        return 1;
    }
    int32_t value = 0;
    if (c == "sessionname" && request == CQ_TEXT) {
        q.SetPointer("text", m_Host->SettingText("NetSession"));
        q.SetInt("size", kSessionNameSize);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (request == CQ_ACTIVATED) {
        // Both buttons close the page with its sub page and prepare the settings before any
        // message that hosts, loads or opens the next pages is queued.
        if (c == "create2" || c == "create") {
            ClosePage(q);
            closeSubPage();
            m_Host->PrepareGameSettings(false);
            // "create" hosts a network game, either from a savegame or a level. "create2" stays in
            // single player: it loads the savegame, or goes on to the player slots with
            // "levelinfo" beside them.
            if (c == "create") {
                QueuePlain(T == 2 ? MCMSG_HOST_MULTIPLAYER_SAVEGAME : MCMSG_HOST_GAME);
            } else if (T == 2) {
                QueuePlain(MCMSG_LOAD_SAVEGAME);
            } else {
                m_Host->SetSavegameFolder(1);
                PostPageRequest(MCMSG_OPEN_DIALOG, "singleplayerstart");
                PostPageRequest(MCMSG_OPEN_DIALOG, "levelinfo");
            }
            return 1;
        }
        // The running session's lobby plays another level: the clients are told, the lobby
        // comes back.
        if (c == "changegame" && page == "lan31") {
            // The settings are prepared before the head counts are compared. With four players in
            // the lobby and a level for two, the message box appears and the page stays open for
            // another choice.
            m_Host->PrepareGameSettings(true);
            if (m_Host->GetLobbyPlayerCount() > m_Host->GetChosenLevelPlayerCount()) {
                m_Host->OpenMessageBox(TextManager().GetText(kTextTooManyPlayers), nullptr, nullptr);
                return 1;
            }
            closeSubPage();
            if (!m_Host->BroadcastGameDescriptor())
                return 1;
            ClosePage(q);
            m_Host->ShowLobbyPages(true);
            return 1;
        }
        // Goes back to the lobby without a broadcast, so the clients are told nothing.
        if (c == "exitchange" && page == "lan31") {
            ClosePage(q);
            closeSubPage();
            m_Host->ShowLobbyPages(true);
            return 1;
        }
        // The two exit buttons differ only in the page they lead to: "exit" to "lan1", "exit2" to
        // "singleplayermenu".
        if (c == "exit" || c == "exit2") {
            ClosePage(q);
            closeSubPage();
            PostPageRequest(MCMSG_OPEN_DIALOG, c == "exit" ? "lan1" : "singleplayermenu");
            return 1;
        }
        return -1;
    }
    if (c == "savereplay" || c == "lockteams" || c == "mapexplored" || c == "unitlimit" || c == "resourcen") {
        int32_t* cell = IntCell(*m_Host, c);
        if (!cell)
            return -1;
        // The two list controls report a choice with CQ_SELECTION_CHANGED, the three switches with
        // CQ_VALUE_CHANGED. The flag keeps each kind to its own request.
        const bool list = c == "unitlimit" || c == "resourcen";
        if (request == CQ_VALUE) {
            q.SetInt("int", *cell);
            return 1;
        }
        // With a saved game chosen these options are disabled. The "leveltype" control refreshes
        // them after a selection so that they follow.
        if (request == CQ_STATUS) {
            q.SetInt("status", T == 2 ? int32_t(CONTROL_DISABLED) : 0);
            return 1;
        }
        if ((request == CQ_VALUE_CHANGED && !list) || (request == CQ_SELECTION_CHANGED && list)) {
            if (!q.GetInt("int", value))
                return 0;
            *cell = value;
            return 1;
        }
        if (request == CQ_LIST && list) {
            const bool ok = c == "unitlimit" ? AnswerTextIds(q, {15531, 15532, 15533, 15534})
                                             : AnswerTextIds(q, {15550, 15551, 15552, 15553});
            return ok ? 1 : 0;
        }
        return -1;
    }
    if (c == "gametype") {
        if (request == CQ_VALUE) {
            q.SetInt("int", *gameType);
            return 1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> names;
            m_Host->FillGameTypes(names);
            return AnswerList(q, names) ? 1 : 0;
        }
        if (request == CQ_STATUS) {
            q.SetInt("status", T == 2 ? int32_t(CONTROL_DISABLED) : 0);
            return 1;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            *gameType = value;
            // The game type decides whether the random map row is offered, so the level type list
            // has to be asked for again.
            Refresh(q, "leveltype", CQ_LIST);
            if (T == 0) {
                // The map page fills its list by game type. Closing and opening it again makes it
                // ask for the levels of the new type.
                PostPageRequest(MCMSG_CLOSE_DIALOG, "loadmultiplayermap");
                PostPageRequest(MCMSG_OPEN_DIALOG, "loadmultiplayermap");
            } else if (T == 1 && !IsRandomMapGameType(value)) {
                // A random map does not go with the new game type, for example 5, so the level
                // type becomes 0 and the map list takes the place of the random map page.
                T = 0;
                PostPageRequest(MCMSG_CLOSE_DIALOG, "randommap");
                PostPageRequest(MCMSG_OPEN_DIALOG, "loadmultiplayermap");
                Refresh(q, "leveltype");
            }
            Refresh(q, "timelimit");
            return 1;
        }
        return -1;
    }
    if (c == "timelimit") {
        int32_t* limit = m_Host->SettingInt("TimeLimit");
        if (!limit)
            return -1;
        if (request == CQ_STATUS) {
            q.SetInt("status", 0);
            return 1;
        }
        // The stored limit is brought into 1 to 999 before it is shown: 0 becomes 1 and 1500
        // becomes 999.
        if (request == CQ_TEXT) {
            *limit = std::max(1, std::min(*limit, kTimeLimitMax));
            char text[16];
            std::snprintf(text, sizeof text, "%d", *limit);
            // The query receives only a pointer to the text, so the buffer is a member and
            // outlives this call. A local string would be gone when the field uses it.
            m_TimeLimitText = MultiByteToWideNew(text);
            // The field edits this buffer in place: room for its four characters and the end.
            m_TimeLimitText.resize(11, 0);
            q.SetPointer("text", m_TimeLimitText.data());
            q.SetInt("size", kTimeLimitSize);
            q.SetInt("inputbuffer", 1);
            return 1;
        }
        if (request == CQ_KEY) {
            if (!q.GetInt("key", value))
                return -1;
            // Digits get -1, the answer for an unhandled request, and other keys get 1, which
            // marks them as dealt with here.
            return value >= '0' && value <= '9' ? -1 : 1;
        }
        if (request == CQ_TEXT_CHANGED) {
            const auto* text = static_cast<const char16_t*>(q.GetPointer("text"));
            // Stays 0 when the text is missing or does not start with a number, and the limit then
            // becomes 1. "45" gives 45. The upper bound is applied when the text is next asked
            // for.
            int parsed = 0;
            if (text)
                std::sscanf(WideToMultiByteNew(std::u16string(text)).c_str(), "%d", &parsed);
            *limit = std::max(parsed, 1);
            return -1;
        }
        return -1;
    }
    if (c == "leveltype") {
        if (request == CQ_VALUE) {
            q.SetInt("int", T);
            return 1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> rows{TextManager().GetText(kTextLevelTypeMap)};
            // Holds the level type of each row, as the row number alone does not tell it. With
            // game type 5 on "lan3" the rows are map and saved game, and the values are 0 and 2.
            std::vector<int32_t> values{0};
            if (IsRandomMapGameType(*gameType)) {
                rows.emplace_back(TextManager().GetText(kTextLevelTypeRandom));
                values.push_back(1);
            }
            // A saved game is hosted anew from "lan3"; a running session's lobby changes levels only.
            const bool savedGames = page == "lan3";
            if (savedGames) {
                rows.emplace_back(TextManager().GetText(kTextLevelTypeSaved));
                values.push_back(2);
            }
            // A stored level type that has no row in this list is replaced by 0, which is always
            // offered. A 2 carried over to "lan31" is such a case.
            if ((T == 1 && !IsRandomMapGameType(*gameType)) || (T == 2 && !savedGames))
                T = 0;
            return AnswerList(q, rows, &values) ? 1 : 0;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            // Picking the current row again leaves the sub page alone. Otherwise the old page is
            // closed before T is overwritten, since its name is derived from T.
            if (value != T) {
                if (const char* sub = SubPageOf(T))
                    PostPageRequest(MCMSG_CLOSE_DIALOG, sub);
                T = value;
                if (const char* sub = SubPageOf(T))
                    PostPageRequest(MCMSG_OPEN_DIALOG, sub);
            }
            // Most of these controls are disabled while T is 2, so they have to ask for their
            // status again after the selection.
            for (const char* control : {"savereplay", "lockteams", "mapexplored", "gametype", "unitlimit",
                                        "resourcen", "timelimit", "gametype"})
                Refresh(q, control);
            return 1;
        }
        return -1;
    }
    return -1;
}

// Answers the map page that belongs to level type 0. Rows are passed to the host by index, so the
// list and the host's selection have to come from the same game type.
int CMenuListener::OnLoadMultiplayerMap(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    if (c == "mappreview" && request == CQ_STATUS) {
        // The query is given the address of this member, not a copy of the name, so the name has
        // to be kept beyond the call.
        m_PreviewName = m_Host->GetLevelPreviewName();
        q.SetPointer("tga", &m_PreviewName);
        return 1;
    }
    if (c != "levels")
        return -1;
    // Reporting row 0 also selects level 0 at the host, so the highlighted row and the chosen
    // level agree when the list first shows. If the host refuses, the answer is 0.
    if (request == CQ_VALUE) {
        q.SetInt("int", 0);
        return m_Host->SelectMultiplayerLevel(0) ? 1 : 0;
    }
    if (request == CQ_LIST) {
        std::vector<std::u16string> names;
        const int32_t* gameType = m_Host->SettingInt("GameType");
        // Without a game type setting the levels of type 0 are listed.
        m_Host->FillMultiplayerLevels(names, gameType ? *gameType : 0);
        return AnswerList(q, names) ? 1 : 0;
    }
    if (request == CQ_SELECTION_CHANGED) {
        // The preview is refreshed only after the host has accepted the level, because its name is
        // read from the host's current choice.
        if (!q.GetInt("int", value) || !m_Host->SelectMultiplayerLevel(value))
            return 0;
        Refresh(q, "mappreview");
        return 1;
    }
    return -1;
}

// Runs the player slots of a single-player game. A slot control is named by a prefix and its slot
// number, and one piece of code serves all five kinds. Each change is made to a copy of the player
// record and handed back with SetLobbyPlayer.
int CMenuListener::OnSinglePlayerStart(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (request == CQ_ACTIVATED && (c == "start2" || c == "exit2")) {
        ClosePage(q);
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "levelinfo");
        if (c == "start2") {
            // The wait is queued ahead of the start, so the pages closed above are dealt with
            // before the session ends and the game begins.
            QueuePlain(MCMSG_WAIT_FOR_DIALOGS);
            QueuePlain(MCMSG_CLOSE_SESSION_AND_START);
        } else {
            PostPageRequest(MCMSG_OPEN_DIALOG, "createsingleplayergame");
        }
        return 1;
    }
    if (c == "start2" && request == CQ_STATUS) {
        int occupied = 0;
        // Player indexes begin at -1, so a count of 4 covers -1, 0, 1 and 2. The start button is
        // hidden until at least two of them are occupied.
        for (int s = -1; s < m_Host->GetLobbyPlayerCount() - 1; ++s) {
            LobbyPlayerRecord r;
            if (m_Host->GetLobbyPlayer(s, r) && r.kind != LOBBY_FREE)
                ++occupied;
        }
        q.SetInt("status", occupied < 2 ? int32_t(CONTROL_HIDDEN) : 0);
        return 1;
    }
    static const char* const PREFIXES[] = {"race", "handicap", "color", "team", "name"};
    std::string prefix;
    int N = -1;
    // SlotOf gives a negative number when the control does not belong to the prefix. The first
    // prefix that fits ends the search and leaves the slot number in N.
    for (const char* p : PREFIXES)
        if ((N = SlotOf(c, p)) >= 0) {
            prefix = p;
            break;
        }
    if (N < 0)
        return -1;
    // Slots are numbered from 0 on the page but from -1 at the host: slot 0 is player -1 and slot
    // 3 is player 2.
    const int s = N - 1;
    LobbyPlayerRecord record;
    const bool has = m_Host->GetLobbyPlayer(s, record);
    int32_t value = 0;
    // Answered before the check for a missing record, as a slot without a player must still be
    // told to hide. The handicap is locked for kinds 1 to 3, and the name in slot 0 cannot be
    // changed.
    if (request == CQ_STATUS) {
        int32_t status = has ? 0 : int32_t(CONTROL_HIDDEN);
        if (has && prefix == "handicap" && record.kind >= 1 && record.kind <= 3)
            status = int32_t(CONTROL_DISABLED);
        if (has && prefix == "name" && N == 0)
            status = int32_t(CONTROL_DISABLED);
        q.SetInt("status", status);
        return 1;
    }
    // Choosing a slot's occupant can change its team too, but that step refreshes only the
    // handicap and the start button. The team control is given a timeout instead.
    if (request == CQ_TIMEOUT && prefix == "team") {
        q.SetInt("timeout", 1000);
        return 1;
    }
    if (!has)
        return 0;
    if (request == CQ_VALUE) {
        // The order must match PREFIXES, because the position of the prefix picks the field:
        // "color" is entry 2 and reads record.colour. A new prefix needs a new entry here at the
        // same place.
        const int32_t fields[] = {record.nation, record.handicap, record.colour, record.team, record.kind};
        const size_t index = size_t(std::find(std::begin(PREFIXES), std::end(PREFIXES), prefix) - std::begin(PREFIXES));
        q.SetInt("int", fields[index]);
        // The kind of player decides whether the handicap is locked, so that control is asked
        // again along with the name.
        if (prefix == "name")
            Refresh(q, "handicap" + std::to_string(N));
        return 1;
    }
    if (request == CQ_LIST) {
        std::vector<std::u16string> rows;
        // Left empty for "race" and "handicap", where the row number is the value. The other lists
        // fill it, since their rows can skip numbers or stand for a player kind.
        std::vector<int32_t> values;
        if (prefix == "race") {
            for (int i = 0; i < kNationCount; ++i)
                rows.emplace_back(TextManager().GetText(kTextNationFirst + i));
        } else if (prefix == "handicap") {
            for (int i = 0; i < kHandicapCount; ++i)
                rows.emplace_back(TextManager().GetText(kTextHandicapFirst + i));
        } else if (prefix == "team") {
            // There are as many teams as players: a count of 4 offers values 0 to 3.
            for (int i = 0; i < m_Host->GetLobbyPlayerCount(); ++i) {
                rows.emplace_back(TextManager().GetText(kTextTeamFirst + i));
                values.push_back(i);
            }
        } else if (prefix == "color") {
            for (int colour = 0; colour < kColourCount; ++colour) {
                bool taken = false;
                // Leaves out colours held by other occupied slots. The slot's own colour stays in
                // the list because the slot itself is skipped. If another slot holds 2, the values
                // run 0, 1, 3 and on to 8.
                for (int other = -1; other < m_Host->GetLobbyPlayerCount() - 1; ++other) {
                    LobbyPlayerRecord o;
                    if (other != s && m_Host->GetLobbyPlayer(other, o) && o.kind != LOBBY_FREE && o.colour == colour)
                        taken = true;
                }
                if (!taken) {
                    rows.emplace_back(TextManager().GetText(kTextColourFirst + colour));
                    values.push_back(colour);
                }
            }
        } else {
            // A slot can be freed, or keep its human under that player's name. The computer row is
            // offered only when no human sits there.
            rows.emplace_back(TextManager().GetText(kTextSlotFree));
            values.push_back(LOBBY_FREE);
            if (record.kind == LOBBY_HUMAN) {
                rows.push_back(record.name);
                values.push_back(LOBBY_HUMAN);
            } else {
                rows.emplace_back(TextManager().GetText(kTextSlotComputer));
                values.push_back(LOBBY_COMPUTER);
            }
        }
        return AnswerList(q, rows, values.empty() ? nullptr : &values) ? 1 : 0;
    }
    if (request == CQ_SELECTION_CHANGED) {
        if (!q.GetInt("int", value))
            return 0;
        if (prefix == "race") {
            record.nation = value;
        } else if (prefix == "handicap") {
            record.handicap = value;
        } else if (prefix == "color" || prefix == "team") {
            // The change is tried on a copy and taken over only without a colour clash; otherwise
            // the old record is sent back. For a team change the colour compared is the one the
            // slot already has.
            LobbyPlayerRecord changed = record;
            (prefix == "color" ? changed.colour : changed.team) = value;
            // A colour another occupied slot has stays with that slot.
            bool clash = false;
            for (int other = -1; other < m_Host->GetLobbyPlayerCount() - 1; ++other) {
                LobbyPlayerRecord o;
                if (other != s && m_Host->GetLobbyPlayer(other, o) && o.kind != LOBBY_FREE &&
                    o.colour == changed.colour)
                    clash = true;
            }
            if (!clash)
                record = changed;
        } else {
            record.kind = value;
            // A freed slot goes back to handicap 0 and to the team with its own slot number, so
            // slot 2 gets team 2.
            if (value == LOBBY_FREE) {
                record.handicap = 0;
                record.team = N;
            } else if (value >= 1 && value <= 4) {
                // Indexed by the new kind, which the check above keeps within the table: kind 1
                // gets handicap 5, kind 2 gets 2, kinds 3 and 4 get 0. The user cannot set it for
                // kinds 1 to 3, as their handicap control is disabled.
                static const int32_t HANDICAP_OF_KIND[] = {0, 5, 2, 0, 0};
                record.handicap = HANDICAP_OF_KIND[value];
                // The slot joins the team of the first other slot that is neither free nor human.
                // If there is none, it keeps its team.
                for (int other = -1; other < m_Host->GetLobbyPlayerCount() - 1; ++other) {
                    LobbyPlayerRecord o;
                    if (other != s && m_Host->GetLobbyPlayer(other, o) && o.kind != LOBBY_FREE &&
                        o.kind != LOBBY_HUMAN) {
                        record.team = o.team;
                        break;
                    }
                }
            }
        }
        m_Host->SetLobbyPlayer(record);
        if (prefix == "name") {
            // The new kind can lock or unlock the handicap and change the number of occupied
            // slots, on which the start button depends.
            Refresh(q, "handicap" + std::to_string(N));
            Refresh(q, "start2");
        }
        return 1;
    }
    return -1;
}

// Answers the random map page by reading and writing the host's settings directly, so each choice
// counts at once and "cancel" does not undo it.
int CMenuListener::OnRandomMap(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    if (c == "seed" && request == CQ_TEXT) {
        q.SetPointer("text", m_Host->SettingText("RandomMapSeed"));
        q.SetInt("size", kSessionNameSize);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (c == "cancel" && request == CQ_ACTIVATED) {
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "randommap");
        PostPageRequest(MCMSG_OPEN_DIALOG_NOW, "lan3");
        return 1;
    }
    int32_t* size = m_Host->SettingInt("RandomMapSize");
    int32_t* players = m_Host->SettingInt("RandomPlayers");
    if (!size || !players)
        return -1;
    // Every control that gets this far is enabled. The page's own status query is let through and
    // ends in -1.
    if (request == CQ_STATUS && c != "randommap") {
        q.SetInt("status", 0);
        return 1;
    }
    if (c == "mapsize") {
        if (request == CQ_VALUE) {
            q.SetInt("int", *size);
            return 1;
        }
        if (request == CQ_LIST)
            return AnswerTextIds(q, {15451, 15452}) ? 1 : 0;
        // The stored player setting is a row number, not a head count. Changing to size 0 puts it
        // back to row 0, while size 1 keeps rows up to 2.
        if (request == CQ_SELECTION_CHANGED) {
            if (q.GetInt("int", value))
                *size = value;
            // The small map holds two players, the larger one up to four.
            *players = std::min(*players, *size == 0 ? 0 : 2);
            // Size 0 offers two rows and other sizes three, so the list has to be asked for again.
            Refresh(q, "players", CQ_LIST);
            return 1;
        }
        return -1;
    }
    if (c == "players") {
        if (request == CQ_VALUE) {
            q.SetInt("int", *players);
            return 1;
        }
        if (request == CQ_LIST)
            return (*size == 0 ? AnswerTextIds(q, {15460, 15461}) : AnswerTextIds(q, {15460, 15461, 15462})) ? 1 : 0;
        if (request == CQ_SELECTION_CHANGED && q.GetInt("int", value)) {
            *players = value;
            return 1;
        }
        return -1;
    }
    // Ties a control to its setting and to the host method that lists its names. A further option
    // of this kind needs only another row in the table.
    struct Option {
        const char* control;
        const char* setting;
        void (IMenuHost::*fill)(std::vector<std::u16string>&) const;
    };
    static const Option OPTIONS[] = {
        {"terrain", "RandomTerrain", &IMenuHost::FillRandomTerrainNames},
        {"landscape", "RandomLandscape", &IMenuHost::FillRandomLandscapeNames},
        {"daytime", "RandomDaytime", &IMenuHost::FillRandomDaytimeNames},
    };
    for (const Option& o : OPTIONS) {
        if (c != o.control)
            continue;
        int32_t* cell = m_Host->SettingInt(o.setting);
        if (!cell)
            return -1;
        if (request == CQ_VALUE) {
            q.SetInt("int", *cell);
            return 1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> names;
            (m_Host->*o.fill)(names);
            return AnswerList(q, names) ? 1 : 0;
        }
        if (request == CQ_SELECTION_CHANGED) {
            if (q.GetInt("int", value))
                *cell = value;
            return 1;
        }
        return -1;
    }
    return -1;
}
