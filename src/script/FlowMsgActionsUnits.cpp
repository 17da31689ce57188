// CFlowMsgHandler: level-script actions that create, remove, order, name and change objects.
// Objects are named (the game's unit names), or a player's objects of a type or type group
// inside one of the level's named areas.
#include "script/FlowMsgHandler.h"

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"
#include "world/Area.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/ObjectEffects.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Selection.h"

namespace {
// Order types of the group order.
constexpr int32_t kMoveOrderTypes[][2] = {{153, 2}, {188, 3}, {374, 0}, {376, 1}};
constexpr int32_t kAreaOrderDirection = -200;
// Added to a whole cell number so that the point lies in the middle of the cell instead of on its
// edge: cell 11 becomes 11.5 in fixed point.
constexpr Fixed kAreaHalfCell = IntToFixed(1) / 2;

// Looks the action id up in the first column and returns the second, so 188 gives 3. An id without
// a row gets 0, the same type as 374.
int32_t MoveOrderType(int32_t action)
{
    for (const auto& row : kMoveOrderTypes)
        if (row[0] == action)
            return row[1];
    return 0;
}

// Has to stay in lower case and end in a slash: ScriptEffectFile compares it with a lowered prefix
// and puts the bare file name straight behind it.
constexpr const char* kEffectFolder = "data/effects/";

// A script names an effect of the effects folder, bare or with that folder; anything else
// would read a file of the script's choosing. "" when refused.
std::string ScriptEffectFile(const std::string& name)
{
    const std::string folder = kEffectFolder;
    // A name shorter than the folder is no problem, as substr then returns what there is and the
    // comparison fails. "data/effects/fire" leaves "fire", and a plain "fire" stays as it is; both
    // end up as "data/effects/fire".
    const bool inFolder = ToLowerUmlaut(name.substr(0, folder.size())) == folder;
    const std::string bare = inFolder ? name.substr(folder.size()) : name;
    // A name that consists of the folder alone leaves nothing behind and is refused here too.
    if (bare.empty() || !IsBareFileName(bare)) {
        Logger().Warning("Skript: Effekt \"%s\" liegt nicht im Effektordner\n", name.c_str());
        return std::string();
    }
    return folder + bare;
}

// Writes handle ids in the form the unit name table holds them: 12 and 7 become "12;7", and an
// empty list becomes an empty string.
std::string JoinHids(const std::vector<HID>& hids)
{
    std::string text;
    for (HID hid : hids)
        text += (text.empty() ? "" : ";") + std::to_string(hid);
    return text;
}
} // namespace

// The player's objects inside the area that match the type or type group; none for an
// unknown area or a type id without rule.
static std::vector<CHandle*> FlowObjectsInArea(CGameEngine& game, int32_t list, int32_t targetId, const std::string& area)
{
    std::vector<CHandle*> found;
    const SArea* rect = game.FindArea(area);
    CHandleManager* handles = game.GetHandleManager();
    MatchRule rule;
    // The rule is filled in by GetButtonCommand, so it may be used only after that call has
    // succeeded. The manager is tested before it, which lets callers that loop over the result use
    // the manager without a test of their own.
    if (!rect || !handles || !handles->Services().GetButtonCommand(targetId, rule))
        return found;
    handles->Areas().CollectHandlesInArea(CellRect{rect->left, rect->top, rect->right, rect->bottom}, rule, found, list);
    return found;
}

// Words 2 to 4 go to the engine unchanged and the area name starts at word 5. The empty last
// argument is the place where ActCreateNamedUnitsInArea passes a unit name.
void CFlowMsgHandler::ActCreateUnitsInArea(FlowBlock& b)
{
    size_t cursor = 5;
    const std::string area = ReadString(b, cursor);
    m_GameEngine->SetUnitsToArea(Word(b, 2), Word(b, 3), Word(b, 4), area, std::string());
}

void CFlowMsgHandler::ActCreateNamedUnitsInArea(FlowBlock& b)
{
    size_t cursor = 5;
    const std::string area = ReadString(b, cursor);
    const std::string name = ReadString(b, cursor);
    m_GameEngine->SetUnitsToArea(Word(b, 2), Word(b, 3), Word(b, 4), area, name);
}

// Takes the objects away directly through KillHandle, whereas ActKillObjectsInArea sends a kill
// order for them.
void CFlowMsgHandler::ActRemoveObjectsInArea(FlowBlock& b)
{
    size_t cursor = 4;
    const std::string area = ReadString(b, cursor);
    // The list is complete before the first object is removed, so the search does not run over a
    // registry that is changing.
    for (CHandle* handle : FlowObjectsInArea(*m_GameEngine, Word(b, 2), Word(b, 3), area))
        m_GameEngine->GetHandleManager()->KillHandle(handle->GetHID());
}

void CFlowMsgHandler::ActKillObjectsInArea(FlowBlock& b)
{
    // 34: one player's objects; 463: every list in turn.
    const bool everyList = Word(b, 0) == 463;
    // Action 463 has no player word, so its type id moves up to word 2 and its area string to word
    // 3. Action 34 has the player in word 2, the type in word 3 and the string at word 4.
    size_t cursor = everyList ? 3 : 4;
    const std::string area = ReadString(b, cursor);
    const int32_t targetId = everyList ? Word(b, 2) : Word(b, 3);
    // For action 34 both bounds are the same list, so the loop below runs once; for 463 it runs
    // from 0 to HANDLE_LIST_COUNT - 1.
    const int32_t first = everyList ? 0 : Word(b, 2);
    const int32_t last = everyList ? HANDLE_LIST_COUNT - 1 : Word(b, 2);
    for (int32_t list = first; list <= last; ++list) {
        std::vector<CHandle*> found = FlowObjectsInArea(*m_GameEngine, list, targetId, area);
        if (found.empty())
            continue;
        // Word 1 is a placeholder that Post overwrites with the length. Word 2 counts the handles
        // that follow: three objects give six words, and Post sets word 1 to 4.
        FlowBlock order{PCMD_KILL_UNITS, 0, int32_t(found.size())};
        for (CHandle* handle : found)
            order.push_back(int32_t(handle->GetHID()));
        Post(order);
    }
}

// Sends one order per unit, each with a handle count of 1, where the area version packs a whole
// list into one order.
void CFlowMsgHandler::ActKillUnits(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        Post({PCMD_KILL_UNITS, 2, 1, int32_t(hid)});
}

void CFlowMsgHandler::ActRemoveUnits(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        m_GameEngine->GetHandleManager()->KillHandle(hid);
}

// Reads three strings one after the other; one that is left out arrives empty. The action id picks
// the order type, and an empty order from the engine means there is nothing to post.
void CFlowMsgHandler::ActMoveUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    const std::string target = ReadString(b, cursor);
    const std::string view = ReadString(b, cursor);
    const FlowBlock order = m_GameEngine->MakeMoveUnitOrder(name, target, view, MoveOrderType(Word(b, 0)));
    if (!order.empty())
        Post(order);
}

void CFlowMsgHandler::ActMoveObjectsInArea(FlowBlock& b)
{
    size_t cursor = 4;
    const std::string source = ReadString(b, cursor);
    // Both names are read through the same cursor, so the source has to be read before the target.
    const SArea* target = m_GameEngine->FindArea(ReadString(b, cursor));
    const std::vector<CHandle*> found = FlowObjectsInArea(*m_GameEngine, Word(b, 2), Word(b, 3), source);
    if (!target || found.empty())
        return;
    // The middle cell is found in whole numbers and then moved to its centre: an area from 10 to
    // 13 gives 23 / 2 = 11, and so 11.5.
    const Fixed x = IntToFixed((target->left + target->right) / 2) + kAreaHalfCell;
    const Fixed z = IntToFixed((target->top + target->bottom) / 2) + kAreaHalfCell;
    const int32_t n = int32_t(found.size());
    const int32_t orderType = Word(b, 0) == 373 ? 0 : 2;
    // The last word, n, must match the number of handles appended below, which go in from the last
    // one found to the first.
    FlowBlock order{PCMD_GROUP_ORDER, 0, x, z, -1, 0, kAreaOrderDirection, 0, orderType, n};
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        order.push_back(int32_t((*it)->GetHID()));
    Post(order);
}

void CFlowMsgHandler::ActStopUnits(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        Post({PCMD_STOP, 2, 1, int32_t(hid)});
}

// A name can still list a handle that no longer resolves to an object; the null test skips it and
// goes on with the rest.
void CFlowMsgHandler::ActAbortUnits(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->AbortAllProperties();
}

void CFlowMsgHandler::ActSetAttackMode(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // The mode stands directly behind the string, and ReadString has left the cursor there. With a
    // two-letter name the length is word 2, the letters are words 3 and 4, and the mode is word 5.
    const int32_t mode = Word(b, cursor);
    for (HID hid : units)
        Post({PCMD_SET_ATTACK_MODE, 3, mode, 1, int32_t(hid)});
}

void CFlowMsgHandler::ActConvertUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    const int32_t list = Word(b, cursor);
    // The flag defaults to 1 when the line leaves it out.
    const bool withSound = cursor + 1 < b.size() ? Word(b, cursor + 1) != 0 : true;
    // A list number outside the range is ignored. A missing word reads as 0 and therefore means
    // list 0.
    if (list >= 0 && list < HANDLE_LIST_COUNT)
        m_GameEngine->ConvertUnit(name, list, withSound);
}

void CFlowMsgHandler::ActMakeInvulnerable(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->SetInvulnerable(true);
}

void CFlowMsgHandler::ActMakeVulnerable(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->SetInvulnerable(false);
}

// The flag number follows the name. The flag is cleared by handle id, without looking up the
// object first.
void CFlowMsgHandler::ActClearTriggerFlag(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t flag = Word(b, cursor);
    for (HID hid : units)
        m_GameEngine->GetHandleManager()->Players().SetTriggerFlag(hid, flag, false);
}

void CFlowMsgHandler::ActBlinkUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t ms = Word(b, cursor);
    for (HID hid : units)
        m_GameEngine->GetHandleManager()->GetSelection().BlinkHandle(hid, ms);
}

void CFlowMsgHandler::ActSetVisionCone(FlowBlock& b)
{
    size_t cursor = 2;
    // The name needs a statement of its own: C++ does not fix the order in which arguments are
    // evaluated, and Word must see the cursor after ReadString has moved it.
    const std::string name = ReadString(b, cursor);
    m_GameEngine->SetUnitsVisionCone(name, Word(b, cursor));
}

// Uses the same engine call as ActSetVisionCone, with -1 in place of a value from the script.
void CFlowMsgHandler::ActClearVisionCone(FlowBlock& b)
{
    size_t cursor = 2;
    m_GameEngine->SetUnitsVisionCone(ReadString(b, cursor), -1);
}

void CFlowMsgHandler::ActRecolourObjectsInArea(FlowBlock& b)
{
    size_t cursor = 3;
    const std::string area = ReadString(b, cursor);
    m_GameEngine->ReColorHandles(Word(b, 2), Word(b, cursor), area);
}

// Gives the units of the first name the second name as well. Units that already carry it are left
// out, so they are not entered twice: with 4 and 7 under the first name and 7 under the second,
// just 4 is registered.
void CFlowMsgHandler::ActAddName(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const std::string second = ReadString(b, cursor);
    const std::vector<HID> already = NamedUnits(second);
    for (HID hid : units)
        if (std::find(already.begin(), already.end(), hid) == already.end())
            m_GameEngine->RegisterUnitName(second, hid);
}

void CFlowMsgHandler::ActRemoveFromName(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const std::string second = ReadString(b, cursor);
    auto& names = m_GameEngine->GetUnitNames();
    // Without this test the assignment at the end would create an entry for a name that did not
    // exist.
    if (!names.contains(second))
        return;
    std::vector<HID> kept;
    for (HID hid : NamedUnits(second))
        if (std::find(units.begin(), units.end(), hid) == units.end())
            kept.push_back(hid);
    // Replaces the whole entry: 4, 7 and 9 without 7 become "4;9". If no unit is left, the name
    // stays in the table with an empty list, whereas ActForgetName erases it.
    names[second] = JoinHids(kept);
}

void CFlowMsgHandler::ActForgetName(FlowBlock& b)
{
    size_t cursor = 2;
    m_GameEngine->GetUnitNames().erase(ReadString(b, cursor));
}

void CFlowMsgHandler::ActNameObjectsInAreaOfPlayer(FlowBlock& b)
{
    size_t cursor = 3;
    const int32_t player = Word(b, 2);
    const SArea* rect = m_GameEngine->FindArea(ReadString(b, cursor));
    const std::string name = ReadString(b, cursor);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // The player number is used as an index into the registry, so it has to be in range before the
    // loop.
    if (!rect || !handles || player < 0 || player >= HANDLE_LIST_COUNT)
        return;
    for (int32_t slot = 0; slot < handles->Registry().GetCapacity(player); ++slot)
        if (const CHandle* handle = handles->Registry().InSlot(player, slot)) {
            const RasterPos& cell = handle->GetRasterPos();
            // All four edges belong to the area: left 3 and right 5 cover three columns. No type
            // is checked, so every object of the player in the area gets the name.
            if (cell.x >= rect->left && cell.x <= rect->right && cell.y >= rect->top && cell.y <= rect->bottom)
                m_GameEngine->RegisterUnitName(name, handle->GetHID());
        }
}

void CFlowMsgHandler::ActAttachEffect(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string file = ScriptEffectFile(ReadString(b, cursor));
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // The offset is three whole numbers behind the two strings; those left out count as 0.
    const Vector3 offset(float(Word(b, cursor)), float(Word(b, cursor + 1)), float(Word(b, cursor + 2)));
    if (file.empty())
        return;
    for (HID hid : units)
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->AddLinkedEffect(file, offset, -1);
}

void CFlowMsgHandler::ActPlaceEffect(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string file = ScriptEffectFile(ReadString(b, cursor));
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    IObjectEffects* effects = GetObjectEffects();
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (file.empty() || !area || !effects || !handles)
        return;
    CPoint3D centre(CPoint2D(IntToFixed((area->left + area->right) / 2), IntToFixed((area->top + area->bottom) / 2)), 0);
    // The height is looked up for the point just built, so x and z must be set before this call;
    // the 0 given for the height is then replaced.
    centre.m_y = m_GameEngine->GetTerrainHeightAt(centre);
    // Converts from fixed-point cells to world units, with a separate tile size for each axis.
    effects->StartEffectAt(file, Vector3(FixedToFloat(centre.m_x) * float(handles->GetTileSize(0)),
                                         FixedToFloat(centre.m_y) * float(handles->GetTileSize(1)),
                                         FixedToFloat(centre.m_z) * float(handles->GetTileSize(2))));
}

void CFlowMsgHandler::ActRemoveEffects(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->RemoveAllLinkedEffects();
}
