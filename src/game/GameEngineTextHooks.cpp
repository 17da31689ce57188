// The live pieces of the GUI's texts the markup asks the running game for (what a type costs
// the player and whether he can pay it, which requirements he lacks, the formation), and the
// state of the build buttons. Texts are built narrow with the markup's keywords and widened
// character by character; the texts of the text table are inserted as they are.
#include "game/GameEngine.h"

#include "core/ValueArray.h"
#include "game/Player.h"
#include "objects/Banners.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/Handle.h"
#include "objects/ToolbarDefs.h"
#include "script/TriggerEngine.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>

namespace {

// The loop in GetCostText runs over resource indices 0 to 5; the last one is
// RESOURCE_LIVINGSPACE_USED and is compared differently from the others.
constexpr int32_t kCostResources = 6;             // gold .. fifth, then the free living space
constexpr int32_t kLivingSpaceIcon = 12;
constexpr uint32_t kLivingSpaceValue = 27;        // living space the type gives
constexpr uint32_t kLivingSpacePercentValue = 127;
// Id of the config value that decides whether a player may use a type: IsButtonLockedFor takes a
// missing entry or 0 as locked.
constexpr uint32_t kHookAllowedValue = 1;
constexpr int32_t kFirstFormationText = 511;
constexpr int32_t kHookFormationCount = 6;
// Formation ids 0 to 5 lead to the texts 511 to 516, so the texts must stay together in the table.
constexpr int32_t kRequirementsTitleText = 300;
// GetRequirementText puts one of these two marks before a required type: this one if the player
// has at least one of it, the next one if he has none.
constexpr int32_t kRequirementMetText = 3;
constexpr int32_t kRequirementMissingText = 1;
constexpr int32_t kRequirementSeparatorText = 7;
constexpr int32_t kRequirementsEndText = 2;
// Upper limit in UTF-16 units, markup included, for the requirement and the upgrade texts.
constexpr size_t kMaxHookText = 1024;

// Kinds of button a player builds or makes, by the top byte of the flags word.
constexpr uint32_t kBuildableKinds[] = {0x01, 0x02, 0x03, 0x04, 0x07, 0x08, 0x0D, 0x10, 0x11};
// Kinds a player can have one of: once he does, GetButtonState reports the button as
// BUTTON_STATE_UNIQUE_OWNED.
constexpr uint32_t kOwnedOnceKinds[] = {0x03, 0x11};
// As the kinds above, but here one still being made counts too, so a second cannot be ordered
// meanwhile.
constexpr uint32_t kOwnedOrMadeOnceKind = 0x0D;
// A button for something that exists already: available while the player owns it, otherwise not
// offered, with no look at locks or requirements.
constexpr uint32_t kShortcutKind = 0x15;
constexpr uint32_t kUpgradeKind = 0x03;

// The loop variable is unsigned so that bytes above 0x7F keep their value: 0xE4 becomes 0x00E4,
// where a signed char would give 0xFFE4. It maps bytes to characters one to one and does not
// decode UTF-8.
std::u16string WidenHookText(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(char16_t(c));
    return out;
}

// The format must take one %d, and a %c as well if extra is given: "+%d%c " with 15 and '%' gives
// "+15% ". A piece longer than 63 characters is cut.
void AppendHookPiece(std::string& out, const char* format, int32_t value, char extra = 0)
{
    char piece[64];
    if (extra)
        std::snprintf(piece, sizeof piece, format, value, extra);
    else
        std::snprintf(piece, sizeof piece, format, value);
    out += piece;
}

// Reports through present whether the entry exists, since the result 0 may mean a stored 0 or no
// entry. A null list counts as having no entries.
int32_t HookConfigInt(const CValueArray* values, uint32_t id, bool& present)
{
    const CValueEntry* entry = values ? values->Lookup(id) : nullptr;
    present = entry != nullptr;
    return entry ? entry->GetInt() : 0;
}

// The top byte alone: flags of 0x0D000001 give kind 0x0D.
uint32_t ButtonKindOf(const ButtonDef& def)
{
    return def.flags >> 24;
}

// Head hunters by slot code: code - 4100 is the handle manager's slot.
constexpr int32_t kFirstHeadHunterCode = 4100;
// Slots 0 to 2, hence the codes 4100 to 4102.
constexpr int32_t kHeadHunterSlots = 3;
constexpr uint32_t kNeutralPriceValue = 12;
constexpr int32_t kDefaultHeadHunterPrice = 500;
constexpr int32_t kSilverIcon = 0;
// The players' colours by colour index; 8 and above grey.
constexpr uint32_t kHookPlayerColours[] = {0xFFFFCE0D, 0xFF0073E6, 0xFF17A710, 0xFFC41800, 0xFF8201D8,
                                           0xFFB90066, 0xFFFF9F14, 0xFF00A8A8, 0xFFACACAC};
constexpr int32_t kUpgradeTitleText = 299;
// Nation-bound upgrade targets: the 6000 block names a few types per nation, 200 apart; types
// ending in 780 or 790 carry nation + 1 in their thousands.
constexpr GUID kNationBlockFirst = 6000, kNationBlockLast = 6599, kNationBlockStride = 200;
constexpr GUID kNationBlockTypes[] = {6000, 6070, 6080, 6200, 6270, 6280, 6400, 6470, 6480};
constexpr GUID kNationThousandsA = 780, kNationThousandsB = 790;
// Quest menu lines: the colour text of a done quest, of an open one, then colour and line end.
// The same state bits as the quest page's: 0x4 solved, 0x1 open.
constexpr int32_t kQuestDoneState = 0x4, kQuestShownState = 0x1;
constexpr int32_t kQuestDoneColour = 11, kQuestOpenColour = 2, kQuestLineColour = 2, kQuestLineEnd = 12;
// Must not exceed CGameEngineQuests::QUEST_COUNT, the length of the array AppendQuestLines walks
// through.
constexpr int32_t kQuestCount = 10;

template <class C> bool KindIn(const C& c, uint32_t v)
{
    return std::find(std::begin(c), std::end(c), v) != std::end(c);
}

}  // namespace

// Builds the price line for multiplier pieces of a type, amounts the player cannot pay in red,
// followed by the living space the type gives. It returns nothing for an unknown player or without
// a handle manager; a type that costs nothing still yields a text, made of colour tags alone.
std::optional<std::u16string> CGameEngineTextHooks::GetCostText(GUID guid, int32_t player, int32_t multiplier) const
{
    const CPlayer* owner = Game().GetPlayer(player);
    if (!owner || player < 0 || player >= MAX_PLAYERS || !Game().GetHandleManager())
        return std::nullopt;
    const CHandleManager& hm = *Game().GetHandleManager();
    const int32_t percent = hm.Costs().GetCostPercent(guid, player);
    // The prices are looked up under the base building's type, while the percentage above is asked
    // for the type itself.
    const CValueArray* values = hm.GetConfigStore().GetConfigData(player, CHandleManagerGuids::GetBaseBuildingGuid(guid));
    std::string text;
    for (int32_t i = 0; i < kCostResources; ++i) {
        // Living space is compared by what is free: a total of 50 with 42 used leaves 8, so a type
        // that needs 10 shows red. The other resources are compared by their stock.
        const int32_t amount = i == RESOURCE_LIVINGSPACE_USED
                                   ? owner->GetResource(RESOURCE_LIVINGSPACE) - owner->GetResource(RESOURCE_LIVINGSPACE_USED)
                                   : owner->GetResource(i);
        bool present = false;
        const int32_t value = HookConfigInt(values, uint32_t(CPlayer::GetResourceValueId(i)), present);
        if (!present || value == 0)
            continue;
        // The percentage is rounded down for one piece before multiplying: 75 percent of 150 is
        // 112, and three pieces show 336, not 337.
        const int32_t cost = multiplier * (percent * value / 100);
        // A colour tag precedes every amount, so the red of one does not run on into the next.
        text += amount < cost ? "[COLOR 0xFFFF0000]" : "[DEFAULTCOLOR]";
        AppendHookPiece(text, "[ICON INFOICONS %d]", CPlayer::GetResourceIconId(i));
        AppendHookPiece(text, "%d ", cost);
    }
    text += "[DEFAULTCOLOR]";
    bool present = false;
    const int32_t space = HookConfigInt(values, kLivingSpaceValue, present);
    const int32_t spacePercent = HookConfigInt(values, kLivingSpacePercentValue, present);
    // A fixed amount of living space goes before a percentage; if a type has both, the percentage
    // is not shown.
    if (space > 0) {
        AppendHookPiece(text, "[CR][ICON INFOICONS %d]", kLivingSpaceIcon);
        AppendHookPiece(text, "+%d ", space);
    } else if (spacePercent > 0) {
        AppendHookPiece(text, "[CR][ICON INFOICONS %d]", kLivingSpaceIcon);
        AppendHookPiece(text, "+%d%c ", spacePercent, '%');
    }
    text += "[DEFAULTCOLOR]";
    return WidenHookText(text);
}

// Lists what a button requires, marked by whether the player has it. No text comes back if the
// button is unknown or requires nothing, so the caller can tell this from a text.
std::optional<std::u16string> CGameEngineTextHooks::GetRequirementText(int32_t buttonGuid, int32_t player) const
{
    if (!Game().GetHandleManager())
        return std::nullopt;
    ButtonDef def;
    if (!Game().GetHandleManager()->GetEconomy().Toolbar().GetToolbarButton(buttonGuid, def))
        return std::nullopt;
    // The required types, then those named by nation.
    std::vector<GUID> required;
    bool any = false;
    for (GUID g : def.required) {
        // Empty slots are 0 and go into the list as well; they are skipped when the lines are
        // built, and any records whether there was a real one.
        any = any || g > 0;
        required.push_back(g);
    }
    for (GUID g : def.requiredNation) {
        any = any || g > 0;
        // Turns the general type into the one of the player's nation, so that ownership and name
        // are those of the type he can really have.
        required.push_back(g > 0 ? Game().GetNationGuid(player, g) : g);
    }
    if (!any)
        return std::nullopt;
    auto textOf = [this](int32_t id) { return Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(id) : std::u16string(); };
    std::u16string text = textOf(kRequirementsTitleText);
    for (GUID g : required) {
        if (g <= 0)
            continue;
        text += textOf(Game().GetHandleManager()->GetGuidGroups().GetGuidCount(player, g) > 0 ? kRequirementMetText : kRequirementMissingText);
        text += textOf(kRequirementSeparatorText);
        // A type's number is also the id of its name in the text table.
        text += textOf(int32_t(g));
    }
    text += textOf(kRequirementsEndText);
    if (text.size() > kMaxHookText)
        text.resize(kMaxHookText);
    return text;
}

std::u16string CGameEngineTextHooks::GetFormationText() const
{
    // The -1 for a missing handle manager falls under the range check below and gives an empty
    // text, as an unknown formation does.
    const int32_t id = Game().GetHandleManager() ? Game().GetHandleManager()->GetBanners().GetFormationID() : -1;
    if (id < 0 || id >= kHookFormationCount || !Game().GetFrontEnd())
        return std::u16string();
    return Game().GetFrontEnd()->GetText(kFirstFormationText + id);
}

// Asks the lock table first, then the player's config for the type. A type without config data is
// not locked, but one whose data lacks the allowed value or holds 0 there is. The handle manager
// must exist; GetButtonState tests that before calling.
bool CGameEngine::IsButtonLockedFor(int32_t player, GUID guid) const
{
    const auto& locks = m_HandleManager->Players().GetButtonLocks();
    // An entry holding false is no lock; the config still decides then.
    if (auto it = locks.find(guid); it != locks.end() && it->second)
        return true;
    const CValueArray* values = m_HandleManager->GetConfigStore().GetConfigData(player, guid);
    if (!values)
        return false;
    bool present = false;
    return HookConfigInt(values, kHookAllowedValue, present) == 0;
}

// Goes through the reasons in a fixed order, and the first that applies is the answer: unknown
// button, shortcut, kind that cannot be built, unique and owned, locked, requirement missing. A
// unique type the player owns is thus reported as owned even if it is locked. A caller that has
// the button's record passes it and saves the search.
int32_t CGameEngineTextHooks::GetButtonState(GUID owner, int32_t button, int32_t player, int32_t depth, const ButtonDef* record) const
{
    (void)depth;
    if (!Game().GetHandleManager())
        return BUTTON_STATE_NOT_OFFERED;
    const CToolbarDefs& toolbars = Game().GetHandleManager()->GetEconomy().Toolbar();
    ButtonDef found;
    if (!record) {
        bool have = false;
        // The owner's own toolbar goes first, since its record for this button may differ from the
        // one GetToolbarButton finds by number alone.
        if (const std::vector<ButtonDef>* bar = toolbars.GetToolbar(owner))
            for (const ButtonDef& d : *bar)
                if (d.buttonMsg == button) {
                    // Copied into the local, which record points to until the function ends.
                    found = d;
                    have = true;
                    break;
                }
        if (!have && !toolbars.GetToolbarButton(button, found))
            return BUTTON_STATE_NOT_OFFERED;
        record = &found;
    }
    const uint32_t kind = ButtonKindOf(*record);
    // The button's message number doubles as the type it makes, so the counts are asked with it.
    const bool owns = Game().GetHandleManager()->GetGuidGroups().GetGuidCount(player, button) > 0;
    if (kind == kShortcutKind)
        return owns ? BUTTON_STATE_AVAILABLE : BUTTON_STATE_NOT_OFFERED;
    if (!KindIn(kBuildableKinds, kind))
        return BUTTON_STATE_NOT_OFFERED;
    if (KindIn(kOwnedOnceKinds, kind) && owns)
        return BUTTON_STATE_UNIQUE_OWNED;
    if (kind == kOwnedOrMadeOnceKind && (owns || Game().GetHandleManager()->GetGuidGroups().GetMakingGuidCount(player, button) > 0))
        return BUTTON_STATE_UNIQUE_OWNED;
    if (Game().IsButtonLockedFor(player, button))
        return BUTTON_STATE_NOT_OFFERED;
    for (int32_t i = 0; i < BUTTON_REQUIRED_COUNT; ++i) {
        const GUID plain = record->required[i];
        // A slot can name a plain type, a nation-bound one or both; each one named must be owned.
        // 0 stands for none and is passed over.
        const GUID nation = record->requiredNation[i] > 0 ? Game().GetNationGuid(player, record->requiredNation[i]) : 0;
        for (GUID g : {plain, nation})
            if (g > 0 && Game().GetHandleManager()->GetGuidGroups().GetGuidCount(player, g) == 0)
                return BUTTON_STATE_REQUIREMENT_MISSING;
    }
    return BUTTON_STATE_AVAILABLE;
}

// Counts the upgrade buttons on a type's toolbar that could be pressed now. A negative player
// means the local one, and a type without a toolbar has 0.
int32_t CGameEngineTextHooks::CountAvailableUpgrades(GUID guid, int32_t player) const
{
    if (!Game().GetHandleManager())
        return 0;
    if (player < 0)
        player = Game().GetHandleManager()->GetLocalPlayer();
    const std::vector<ButtonDef>* bar = Game().GetHandleManager()->GetEconomy().Toolbar().GetToolbar(guid);
    if (!bar)
        return 0;
    int32_t count = 0;
    // Passing the record along spares GetButtonState the search and makes sure that this very
    // entry is judged.
    for (const ButtonDef& d : *bar)
        if (ButtonKindOf(d) == kUpgradeKind && GetButtonState(guid, d.buttonMsg, player, 0, &d) == BUTTON_STATE_AVAILABLE)
            ++count;
    return count;
}

namespace {

// The answer of a head hunter to the contract question: price, hunted player, target's text
// id, hiring player. The players start as none, so a hunter that does not answer names none.
struct HeadHunterContract {
    bool asked = false;
    int32_t price = 0, target = -1, targetText = 0, owner = -1;
};

// Sends the hunter in the code's slot a question and reads the answer from the same message: code
// 4101 asks slot 1. For a code outside the slots or an empty slot, asked stays false, the price 0
// and both players -1.
HeadHunterContract AskHeadHunter(const CHandleManager* hm, int32_t code)
{
    HeadHunterContract c;
    const int32_t slot = code - kFirstHeadHunterCode;
    CHandle* hunter = hm && slot >= 0 && slot < kHeadHunterSlots ? hm->Guids().GetHeadHunter(slot) : nullptr;
    if (!hunter)
        return c;
    // The parameters are price, target, text id and hiring player, in that order. The receiver
    // overwrites them in place, so they have to be read after SendMessage.
    CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, -1, 0, -1});
    hunter->SendMessage(ask);
    c.asked = true;
    c.price = ask.Param(0);
    c.target = ask.Param(1);
    c.targetText = ask.Param(2);
    c.owner = ask.Param(3);
    return c;
}

uint32_t HookPlayerColour(const CPlayer& player)
{
    const int32_t index = player.GetColor();
    constexpr int32_t last = int32_t(std::size(kHookPlayerColours)) - 1;
    // Nine colours are listed, so last is 8: indices 0 to 7 have their own, while 8, higher and
    // negative ones get the grey.
    return kHookPlayerColours[index >= 0 && index < last ? index : last];
}

// Starts a new line in the player's colour: 0xFFC41800 becomes "[CR;COLOR FFC41800]". The text
// itself is wide already and is appended unchanged.
std::u16string ColouredLine(const CPlayer& player, const std::u16string& text)
{
    char head[32];
    std::snprintf(head, sizeof head, "[CR;COLOR %X]", unsigned(HookPlayerColour(player)));
    return WidenHookText(head) + text;
}

}  // namespace

// Names the contract's target in the hunted player's colour; empty if there is no hunter or no
// such player. The question is put anew at each call, so the text follows the contract as it
// stands.
std::u16string CGameEngineTextHooks::GetHeadHunterTargetText(int32_t code) const
{
    const HeadHunterContract c = AskHeadHunter(Game().GetHandleManager(), code);
    const CPlayer* target = c.asked ? Game().GetPlayer(c.target) : nullptr;
    if (!target)
        return std::u16string();
    return ColouredLine(*target, Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(c.targetText) : std::u16string());
}

std::u16string CGameEngineTextHooks::GetHeadHunterOwnerText(int32_t code) const
{
    const HeadHunterContract c = AskHeadHunter(Game().GetHandleManager(), code);
    const CPlayer* owner = c.asked ? Game().GetPlayer(c.owner) : nullptr;
    if (!owner)
        return std::u16string();
    return ColouredLine(*owner, owner->GetName());
}

// Takes the price from the hunter himself if his slot is filled, else from the neutral config data
// for the code, else the default of 500. It is shown in red if the local player has less than
// that.
std::u16string CGameEngineTextHooks::GetHeadHunterCostText(int32_t code) const
{
    int32_t price = kDefaultHeadHunterPrice;
    const int32_t slot = code - kFirstHeadHunterCode;
    // The slot is tested here first because AskHeadHunter answers an empty one with price 0, which
    // would be shown instead of the configured price.
    if (slot >= 0 && slot < kHeadHunterSlots && Game().GetHandleManager() && Game().GetHandleManager()->Guids().GetHeadHunter(slot)) {
        price = AskHeadHunter(Game().GetHandleManager(), code).price;
    } else if (Game().GetHandleManager()) {
        bool present = false;
        const int32_t value =
            HookConfigInt(Game().GetHandleManager()->GetConfigStore().GetConfigData(HANDLE_LIST_NEUTRAL, GUID(code)), kNeutralPriceValue, present);
        if (present)
            price = value;
    }
    const CPlayer* local = Game().GetAktPlayer();
    std::string text;
    // Without a local player there is nothing to compare, and the price appears uncoloured.
    if (local && local->GetResource(RESOURCE_ORE) < price) {
        AppendHookPiece(text, "[COLOR FFFF0000][ICON INFOICONS %d]", kSilverIcon);
        AppendHookPiece(text, "%d[DEFAULTCOLOR]", price);
    } else {
        AppendHookPiece(text, "[ICON INFOICONS %d]", kSilverIcon);
        AppendHookPiece(text, "%d", price);
    }
    return WidenHookText(text);
}

// Looks the name up in lower case, engine by engine, and takes the value of the first that knows
// it. The result 0 may be the variable's value or mean that no engine has it.
int32_t CGameEngineTextHooks::GetTriggerVariable(const std::string& name) const
{
    std::string lower = name;
    // The character goes to tolower as unsigned, since a negative value other than EOF is
    // undefined there.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [id, engine] : Game().m_TriggerEngineMap) {
        int32_t value = 0;
        if (engine && engine->GetVariable(lower, value))
            return value;
    }
    return 0;
}

// Lists what a type upgrades, leaving out the types of other nations. If the catalogue has nothing
// for it, a line break alone is returned.
std::u16string CGameEngineTextHooks::GetUpgradeText(GUID guid, int32_t player) const
{
    std::u16string text = u"[CR]";
    std::vector<GUID> types;
    if (!Game().m_ProjectCatalog.GetObjectUpgrades(guid, types))
        return text;
    auto textOf = [this](int32_t id) { return Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(id) : std::u16string(); };
    const CPlayer* owner = Game().GetPlayer(player);
    const int32_t nation = owner ? owner->GetNationID() : -1;
    text += u"[COLOR FF0000FF]" + textOf(kUpgradeTitleText);
    for (GUID u : types) {
        // Within 6000 to 6599 a type must be in the list and belong to the player's nation: 6270
        // gives (6270 - 6000) / 200 = 1, so it is shown to nation 1 alone, and 6010 to nobody. For
        // an unknown player the nation is -1, which no quotient matches.
        if (u >= kNationBlockFirst && u <= kNationBlockLast &&
            (!KindIn(kNationBlockTypes, u) || (u - kNationBlockFirst) / kNationBlockStride != nation))
            continue;
        // The thousands carry nation + 1: 2780 ends in 780 and starts with 2, so it stays for
        // nation 1 and is skipped for the others.
        if ((u % 1000 == kNationThousandsA || u % 1000 == kNationThousandsB) && u / 1000 != nation + 1)
            continue;
        if (u <= 0)
            continue;
        // Shows the name of the stage this player's type has reached, not that of the base type;
        // without a handle manager the type stands as listed.
        const GUID upgraded = Game().GetHandleManager() ? Game().GetHandleManager()->Guids().GetUpgradedBuildingGuid(player, u) : u;
        text += u"[CR]" + textOf(int32_t(upgraded));
    }
    text += u"[DEFAULTCOLOR]";
    if (text.size() > kMaxHookText)
        text.resize(kMaxHookText);
    return text;
}

// Adds four text ids to the caller's list for every main quest that is solved or open: an open one
// with text 812 gives 2, 812, 2, 12. Earlier lines in the list stay, and sub quests are not
// included.
void CGameEngineTextHooks::AppendQuestLines(std::vector<int32_t>& lines) const
{
    for (int32_t i = 0; i < kQuestCount; ++i) {
        const QuestEntry& quest = Game().m_MainQuest[i];
        int32_t colour = 0;
        // Solved is tested before open, so a quest with both bits, 0x5, appears as done. One with
        // neither adds nothing.
        if (quest.Flag & kQuestDoneState)
            colour = kQuestDoneColour;
        else if (quest.Flag & kQuestShownState)
            colour = kQuestOpenColour;
        else
            continue;
        lines.insert(lines.end(), {colour, quest.TextID, kQuestLineColour, kQuestLineEnd});
    }
}

// Three answers: 0 for a task the map does not hold, 1 for one stored as true, 2 for one stored as
// false. The lookup uses find, so asking does not add the task to a map the savegame stores.
int32_t CGameEngineTextHooks::GetQuestTaskMark(int32_t taskId) const
{
    auto it = Game().m_TaskMap.find(taskId);
    if (it == Game().m_TaskMap.end())
        return 0;
    return it->second ? 1 : 2;
}
