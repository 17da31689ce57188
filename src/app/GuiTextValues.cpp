/*
 * Answers the text markup's tags with values read from the main control, the running game and the
 * toolbar at the moment of asking. ExpandTag fetches the game and its handle manager once, and
 * each case decides whether it can answer without them. A false result means that there is no
 * value to insert. The class keeps nothing but a reference to the main control, which must
 * therefore outlive it.
 */
#include "app/GuiTextValues.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/MainControl.h"
#include "app/Settings.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "hud/IngameGui.h"
#include "hud/ToolbarPanel.h"
#include "hud/WorkerPoolPanel.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "gui/KeyChord.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/Tournament.h"

namespace {

std::u16string DecimalText(int value)
{
    // The longest 32-bit value, "-2147483648", takes 11 characters and a terminator, so 16 bytes
    // are enough.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    return ToWideString(digits);
}

// The counters' object type of the "[PECH" tag.
constexpr GUID kPechGuid = 914;
// An elite unit's longer description follows its name at this text-id distance.
constexpr int kEnhancedTooltipTextOffset = 200000;

// The market tags sell or buy this much.
constexpr int32_t kTradeQuantity = 100;

std::u16string TextOf(int id)
{
    // The pointer is tested as well as the result, since building a string from null is undefined.
    // An unknown id becomes an empty string, which the ELITEUNIT case uses to tell that there is
    // no longer description.
    const char16_t* text = nullptr;
    return TextManager().FindText(id, &text) && text ? std::u16string(text) : std::u16string();
}

}  // namespace

bool CGuiTextValues::IsGameRunning() const
{
    return m_Control.GetGameEngine() != nullptr;
}

bool CGuiTextValues::PlayerName(int index, std::u16string& insert) const
{
    // The index is not range-checked here; a null player is what marks it as unknown. On false,
    // insert keeps its old content.
    const CGameEngine* game = m_Control.GetGameEngine();
    const CPlayer* player = game ? game->GetPlayer(index) : nullptr;
    if (!player)
        return false;
    insert = player->GetName();
    return true;
}

bool CGuiTextValues::ExpandTag(MarkupTag tag, const std::string& args, const CTextFormat& format,
                               std::u16string& insert)
{
    const LevelInfo& level = m_Control.GetCurLevel();
    const CGameEngine* game = m_Control.GetGameEngine();
    // A handle manager is found only through a game, so a case that has tested handles may use
    // game without a test of its own, as ELITEUNIT and the counters' neighbours do.
    const CHandleManager* handles = game ? game->GetHandleManager() : nullptr;
    int value = 0;
    int second = 0;
    switch (tag) {
    case MarkupTag::ELITEUNIT: {
        // A missing slot number reads as slot 0.
        if (std::sscanf(args.c_str(), "%d", &value) != 1)
            value = 0;
        GUID guid = 0;
        int32_t price = 0;
        // The guid that comes back doubles as a text id: guid 1234 has its name at text 1234 and
        // its longer description at text 201234.
        if (!handles || !handles->GetTournament().GetEliteUnit(value, game->GetAktPlayerIndex(), guid, price))
            return false;
        insert = TextOf(int(guid)) + u"[CR;ICON RESOURCENICONS 16]" + DecimalText(price);
        const std::u16string more = TextOf(int(guid) + kEnhancedTooltipTextOffset);
        if (g_pSettings && g_pSettings->EnhancedTooltips != 0 && !more.empty())
            insert += u"[CR;COLOR FFFFFF96]" + more;
        return true;
    }
    case MarkupTag::BODYCOUNTER:
    case MarkupTag::GUIDCOUNTER:
        // Both numbers must be there: a counter of an unknown player or type shows nothing.
        if (!handles || std::sscanf(args.c_str(), "%d %d", &value, &second) != 2)
            return false;
        // The player comes first and the type second: "3 914" counts type 914 for player 3.
        insert = DecimalText(tag == MarkupTag::BODYCOUNTER ? handles->GetGuidGroups().GetBodyCount(value, GUID(second))
                                                           : handles->GetGuidGroups().GetGuidCount(value, GUID(second)));
        return true;
    case MarkupTag::PECH: {
        const CPlayer* player = game ? game->GetAktPlayer() : nullptr;
        if (!handles || !player)
            return false;
        // The same count as GUIDCOUNTER gives, with the local player and the type fixed, so the
        // tag needs no arguments.
        insert = DecimalText(handles->GetGuidGroups().GetGuidCount(player->GetPlayerID(), kPechGuid));
        return true;
    }
    case MarkupTag::KEYID: {
        // A missing key id reads as 0.
        if (std::sscanf(args.c_str(), "%d", &value) != 1)
            value = 0;
        std::string keys;
        if (!g_pSettings || !g_pSettings->m_KeyMap.GetKeyText(value, keys))
            return false;
        insert = u"(" + CKeyChord(keys).GetDisplayText() + u")";
        return true;
    }
    case MarkupTag::PLAYERNAME:
        // A missing number fails here instead of reading as 0 as in ELITEUNIT and KEYID; otherwise
        // a bare tag would show the name of player 0.
        return std::sscanf(args.c_str(), "%d", &value) == 1 && PlayerName(value, insert);
    case MarkupTag::PLAYERNAMEPLID1:
        // The format packs two player indices into m_Player, the first in the low byte and the
        // second in the next one: 0x0302 names player 2 here and player 3 in PLAYERNAMEPLID2.
        return PlayerName(int(format.m_Player & 0xFF), insert);
    case MarkupTag::PLAYERNAMEPLID2:
        return PlayerName(int((format.m_Player >> 8) & 0xFF), insert);
    case MarkupTag::RESOURCES: {
        if (!game)
            return false;
        // Here m_Player goes over whole as one number, not split into bytes as for the
        // PLAYERNAMEPLID tags.
        std::optional<std::u16string> text = game->GetCostText(GUID(format.m_Guid), int32_t(format.m_Player), format.m_Value);
        if (!text)
            return false;
        insert = *text;
        return true;
    }
    case MarkupTag::REQUIREMENTS: {
        // A missing game is turned into an empty optional, so the one test below covers both it
        // and a game that has no text.
        std::optional<std::u16string> text = game ? game->GetRequirementText(format.m_Guid, int32_t(format.m_Player))
                                                   : std::nullopt;
        if (!text)
            return false;
        insert = *text;
        return true;
    }
    case MarkupTag::FORMATION:
        if (!game)
            return false;
        insert = game->GetFormationText();
        return true;
    case MarkupTag::CURLEVELNAME:
        // The CURLEVEL tags ask the main control alone and do not test for a running game.
        insert = level.LevelName;
        return true;
    case MarkupTag::CURLEVELSIZE:
        insert = m_Control.GetCurLevelSize();
        return true;
    case MarkupTag::CURLEVELPLAYERS:
        insert = m_Control.GetCurLevelPlayers();
        return true;
    case MarkupTag::UPGRADETARGETS:
        if (!game)
            return false;
        insert = game->GetUpgradeText(GUID(format.m_Guid), int32_t(format.m_Player));
        return true;
    case MarkupTag::HEADHUNTERREWARD:
        if (!game)
            return false;
        // The cost, target and owner texts are joined in this order with nothing between them, so
        // a separator has to come from the texts themselves.
        insert = game->GetHeadHunterCostText(format.m_Guid) + game->GetHeadHunterTargetText(format.m_Guid) +
                 game->GetHeadHunterOwnerText(format.m_Guid);
        return true;
    case MarkupTag::SELLWOOD:
    case MarkupTag::SELLORE:
    case MarkupTag::SELLSTONE:
    case MarkupTag::BUYWOOD:
    case MarkupTag::BUYORE:
    case MarkupTag::BUYSTONE:
        if (!handles)
            return false;
        insert = DecimalText(TradeValue(*handles, tag));
        return true;
    case MarkupTag::VARIABLE:
        if (!game)
            return false;
        // The argument goes over unparsed: a trigger variable is looked up by the whole string,
        // not by a number.
        insert = DecimalText(game->GetTriggerVariable(args));
        return true;
    case MarkupTag::WOODPERCENTAGE:
    case MarkupTag::STONEPERCENTAGE:
    case MarkupTag::OREPERCENTAGE: {
        int32_t shares[3] = {};
        if (!WorkerShares(shares))
            return false;
        // The shares lie in the order wood, stone, ore, which is not the wood, ore, stone order of
        // the trade tags.
        const int index = tag == MarkupTag::WOODPERCENTAGE ? 0 : tag == MarkupTag::STONEPERCENTAGE ? 1 : 2;
        insert = DecimalText(shares[index]);
        return true;
    }
    case MarkupTag::COUNTDOWN:
        // A count-down that does not exist (or a missing number) shows 0.
        if (!game)
            return false;
        if (std::sscanf(args.c_str(), "%d", &value) != 1)
            value = 0;
        insert = DecimalText(game->GetCountDownTime(value));
        return true;
    case MarkupTag::CURLEVELINFOS:
        insert = m_Control.BuildCurLevelInfos();
        return true;
    default:
        return false;
    }
}

// The sign of the quantity carries the direction: +100 asks for the selling value, -100 for the
// buying value. BUYSTONE is served by the default branch, so callers must pass one of the six
// trade tags; another tag would be answered as BUYSTONE.
int32_t CGuiTextValues::TradeValue(const CHandleManager& handles, MarkupTag tag)
{
    switch (tag) {
    case MarkupTag::SELLWOOD: return handles.GetEconomy().GetWoodTradeValue(kTradeQuantity);
    case MarkupTag::SELLORE: return handles.GetEconomy().GetOreTradeValue(kTradeQuantity);
    case MarkupTag::SELLSTONE: return handles.GetEconomy().GetStoneTradeValue(kTradeQuantity);
    case MarkupTag::BUYWOOD: return handles.GetEconomy().GetWoodTradeValue(-kTradeQuantity);
    case MarkupTag::BUYORE: return handles.GetEconomy().GetOreTradeValue(-kTradeQuantity);
    default: return handles.GetEconomy().GetStoneTradeValue(-kTradeQuantity);
    }
}

bool CGuiTextValues::WorkerShares(int32_t (&shares)[3]) const
{
    CIngameGui* gui = m_Control.GetIngameGui();
    CToolbarPanel* toolbar = gui ? gui->GetToolbarPanel() : nullptr;
    if (!toolbar)
        return false;
    // The panel answers into parameters 1 to 3, so the question carries four.
    int32_t block[] = {CWorkerPoolPanel::MSG_GET_SHARES, 4, 0, 0, 0, 0};
    if (!toolbar->HandleMessage(block))
        return false;
    // block[0] is the message and block[1] the parameter count, so parameter 0 sits at block[2]
    // and the answers 1 to 3 at block[3] to block[5].
    std::copy(block + 3, block + 6, shares);
    return true;
}

int CGuiTextValues::GetTaskStatus(int taskId)
{
    const CGameEngine* game = m_Control.GetGameEngine();
    // Without a game, a task's mark is 0.
    return game ? game->GetQuestTaskMark(taskId) : 0;
}
