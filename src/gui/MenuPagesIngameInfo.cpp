// The in-game pages that show what the level has told the player (its quests and the history
// of its tips and messages; both rebuilt whenever their label asks, on opening), and the
// diplomacy page, whose rows ask again every half second.
#include "gui/MenuListener.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"

namespace {
constexpr int32_t kTextLineEnd = 12;
} // namespace

// Serves both forms of the quest page: "ok" queues the request to hide the quest menu, while "ok2"
// closes its page and goes back to the in-game options. Without a running game every query returns
// 0.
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
            // The ids are turned into texts on each list query, in the order the game fills them
            // in, so nothing is kept between two openings.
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
                // The separator goes in only when something is already listed, so it stands
                // between entries and never at either end: three tips make five rows.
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

namespace {
// The player's nation ID is added to this, so nation 2 reads text 15122; the nation texts must
// stay consecutive.
constexpr int32_t kTextDiplomacyNationFirst = 15120;
// The first of three consecutive texts, 15720 to 15722, that fill the relation list in this order.
constexpr int32_t kTextDiplomacyRelationFirst = 15720;
constexpr int32_t kDiplomacyRefreshMs = 500;
constexpr int32_t kDiplomacyTributeAmount = 100;
constexpr int32_t kDiplomacyPlayers = 8;

// The control families of the diplomacy rows, by the prefix before the player number.
enum class Family { Chat, Name, Color, Nation, Status, Tribut, View, None };
struct FamilyPrefix {
    const char* prefix;
    Family family;
};
// The search below stops at the first prefix that yields a player number, so a new prefix must not
// be hidden by an earlier one.
constexpr FamilyPrefix kFamilies[] = {{"chat", Family::Chat},     {"name", Family::Name},     {"color", Family::Color},
                                      {"nation", Family::Nation}, {"status", Family::Status}, {"tribut", Family::Tribut},
                                      {"view", Family::View}};
} // namespace

// Splits a control name into a family and a player number, then answers for the pair of local
// player and that player. Chat and tribute marks change the local player directly, while relation
// and shared view are handed to the game through its Post calls.
int CMenuListener::OnDiplomatie(CControlQuery& q)
{
    CGameEngine* game = m_Host->GetGameEngine();
    if (!game)
        return -1;
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "back") {
        if (request == CQ_ACTIVATED)
            game->ShowDiplomacyMenu(false);
        return 1;
    }
    // The position in this table is the resource number sent with the tribute, so the order must
    // not change. These names also begin with "tribut" and are dealt with before the family
    // search.
    static const char* const kTributes[] = {"tributgold", "tributwood", "tributstone", "tributore"};
    for (int32_t resource = 0; resource < 4; ++resource)
        if (c == kTributes[resource]) {
            if (request == CQ_ACTIVATED)
                m_Host->SendTribute(resource, kDiplomacyTributeAmount);
            return -1;
        }
    Family family = Family::None;
    int n = -1;
    // On a hit, n keeps the player number; without one, the family stays None and the query is
    // turned away below.
    for (const FamilyPrefix& f : kFamilies)
        if ((n = SlotOf(c, f.prefix)) >= 0) {
            family = f.family;
            break;
        }
    CPlayer* local = game->GetAktPlayer();
    const int32_t l = game->GetAktPlayerIndex();
    // The range is tested before the lookup, so a control numbered 8 or higher never reaches
    // GetPlayer.
    CPlayer* player = n >= 0 && n < kDiplomacyPlayers ? game->GetPlayer(n) : nullptr;
    if (family == Family::None || !local || !player || !player->IsPlayerActive())
        return -1;
    // This comes after the check for an active player, so rows of empty slots get no refresh time,
    // while rows of players who are out still do.
    if (request == CQ_TIMEOUT) {
        q.SetInt("timeout", kDiplomacyRefreshMs);
        return 1;
    }
    // A player whose end status is set loses all the controls of his row, in every family below.
    const bool gone = player->GetGameEndStatus() != 0;
    int32_t value = 0;
    switch (family) {
    case Family::Chat:
    case Family::Tribut: {
        const bool chat = family == Family::Chat;
        if (request == CQ_VALUE) {
            // Both marks are read from the local player's masks, with n as the other player; the
            // row's own player is not asked.
            q.SetInt("int", chat ? (local->IsInChatMask(n) ? 1 : 0) : (local->IsInTributMask(n) ? 1 : 0));
            return 1;
        }
        if (request == CQ_VALUE_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            // The local player's own masks: no game command, they only steer what it sends.
            if (chat)
                local->SetChatMaskBit(n, value != 0);
            else
                local->SetTributMaskBit(n, value != 0);
            return 1;
        }
        if (request == CQ_STATUS) {
            const bool own = chat ? n == local->GetPlayerID() : n == l;
            q.SetInt("status", gone || own ? int32_t(CONTROL_HIDDEN) : 0);
            return 1;
        }
        return -1;
    }
    case Family::Name:
    case Family::Color:
    case Family::Nation:
        if (request == CQ_STATUS) {
            q.SetInt("status", gone ? int32_t(CONTROL_HIDDEN) : 0);
            return 1;
        }
        if (request == CQ_TEXT) {
            std::u16string text = family == Family::Name    ? player->GetName()
                                  : family == Family::Color ? player->GetColorName()
                                                            : std::u16string(TextManager().GetText(kTextDiplomacyNationFirst + player->GetNationID()));
            // The text is a local, so the pointer comes from KeepText. The key is the bare control
            // name, such as "name3", which other pages must not reuse for their own texts.
            q.SetPointer("text", KeepText(c, text));
            return 1;
        }
        return -1;
    case Family::Status:
        if (request == CQ_VALUE) {
            q.SetInt("int", game->GetDiplomacy(l, n));
            return 1;
        }
        if (request == CQ_LIST)
            return AnswerTextIds(q, {kTextDiplomacyRelationFirst, kTextDiplomacyRelationFirst + 1, kTextDiplomacyRelationFirst + 2}) ? 1 : 0;
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            // The selected value is passed on as it is, so the rows of the list have to match the
            // relation values that GetDiplomacy returns above.
            game->PostDiplomacy(l, n, value);
            return 1;
        }
        if (request == CQ_STATUS) {
            // Hiding wins over disabling: the row of the local player or of one who is out
            // disappears even with locked teams, and only the remaining rows are greyed out by the
            // lock.
            q.SetInt("status", gone || n == l ? int32_t(CONTROL_HIDDEN) : game->IsLockTeams() ? int32_t(CONTROL_DISABLED) : 0);
            return 1;
        }
        return -1;
    case Family::View:
        if (request == CQ_VALUE) {
            q.SetInt("int", game->IsViewShared(l, n) ? 1 : 0);
            return 1;
        }
        if (request == CQ_VALUE_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            game->PostSharedView(l, n, value != 0);
            return 1;
        }
        if (request == CQ_STATUS) {
            // Unlike the relation, shared view stays open to change when the teams are locked.
            q.SetInt("status", gone || n == l ? int32_t(CONTROL_HIDDEN) : 0);
            return 1;
        }
        return -1;
    case Family::None: break;
    }
    return -1;
}
