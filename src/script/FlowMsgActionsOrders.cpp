// CFlowMsgHandler: level-script orders to named units (attack, go to a unit, work, doors,
// dismount, special moves) and changes of their state (values, fire, the status bit, highlight, names of
// a player's objects). Orders go out as player commands, so every machine carries them out
// at the same turn; state changes happen at once, as the script runs on every machine alike.
#include "script/FlowMsgHandler.h"

#include "core/Fixed.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Selection.h"
#include "world/Area.h"

#include <algorithm>
#include <iterator>

namespace {
// Sent as the facing when a unit already stands on the target's spot, because a line of length
// zero has no angle.
constexpr int32_t kNoDirection = -1;
constexpr uint32_t kScriptStatusBit = 0x1000;
// Units with this status are passed over by ActUnitStatusBit.
constexpr uint32_t kDyingStatus = 0x40000;
constexpr int32_t kOrderArrivedFlag = 1;
constexpr int32_t kExtraEnergyValue = 15;

// Kinds of action 190, in their order: the command each posts for the unit and its target.
constexpr EPlayerCommand kUnitOrderCommands[] = {PCMD_CONSTRUCT,  PCMD_MINE_GOLD,      PCMD_HARVEST, PCMD_DELIVER,
                                                 PCMD_ATTACK,     PCMD_ENTER_BUILDING, PCMD_CUT_WOOD};
// Index of PCMD_ATTACK in the table above. The two must change together, since ActOrderUnits uses
// the index to pick the longer block that an attack needs.
constexpr int32_t kUnitOrderAttack = 4;

// Group order types of the two move-to-unit actions.
int32_t MoveToUnitOrderType(int32_t action) { return action == 375 ? 0 : 2; }
} // namespace

// Sends one order for the whole group. The block is target, number of units, the units and a
// closing 0, so the count is n + 3: two units give {PCMD_ATTACK, 5, target, 2, u1, u2, 0}. Without
// a target or units nothing is posted.
void CFlowMsgHandler::ActAttackUnit(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const CHandle* target = FirstNamedUnit(ReadString(b, cursor));
    if (!target || units.empty())
        return;
    const int32_t n = int32_t(units.size());
    FlowBlock order{PCMD_ATTACK, n + 3, int32_t(target->GetHID()), n};
    order.insert(order.end(), units.begin(), units.end());
    order.push_back(0);
    Post(order);
}

// Sends the group to the place where the target stands now. The position is copied into the order,
// so a target that walks on is not followed. The facing is that of the line from the first unit to
// the target.
void CFlowMsgHandler::ActMoveUnitsToUnit(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const CHandle* target = FirstNamedUnit(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // The first unit must still exist, as the facing is worked out from it; otherwise no order
    // goes out, even if later units of the name are there.
    const CHandle* first = handles && !units.empty() ? handles->GetHandle(units.front(), false) : nullptr;
    if (!target || !first)
        return;
    const Fixed x = target->GetPos().m_x;
    const Fixed z = target->GetPos().m_z;
    const Fixed dx = x - first->GetPos().m_x;
    const Fixed dz = z - first->GetPos().m_z;
    const int32_t direction = dx == 0 && dz == 0 ? kNoDirection : int32_t(FixedAtan2(dz, dx));
    // The flag is cleared before the order is posted, so that one left by an earlier order is not
    // taken for the arrival of this one.
    for (HID hid : units)
        handles->Players().SetTriggerFlag(hid, kOrderArrivedFlag, false);
    const int32_t n = int32_t(units.size());
    // Eight words stand between the count and the units, the last of them the number of units.
    // Three units therefore give a count of 11.
    FlowBlock order{PCMD_GROUP_ORDER, n + 8, x, z, -1, 0, direction, 0, MoveToUnitOrderType(Word(b, 0)), n};
    // The group command fills its slots from the last one down.
    order.insert(order.end(), units.rbegin(), units.rend());
    Post(order);
}

// Posts a separate command for each unit instead of one for the group. The block holds the units'
// name, the kind, then the target's name.
void CFlowMsgHandler::ActOrderUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // The cursor steps over the kind, so that the next ReadString begins at the target's name.
    const int32_t kind = Word(b, cursor++);
    const CHandle* target = FirstNamedUnit(ReadString(b, cursor));
    // The kind comes from the script and is used as an index, so it is checked against the table's
    // size first.
    if (!target || kind < 0 || kind >= int32_t(std::size(kUnitOrderCommands)))
        return;
    const int32_t targetHid = int32_t(target->GetHID());
    for (HID hid : units) {
        // An attack ends with an extra 0 and counts 4 words; the other commands count 3.
        if (kind == kUnitOrderAttack)
            Post({kUnitOrderCommands[kind], 4, targetHid, 1, int32_t(hid), 0});
        else
            Post({kUnitOrderCommands[kind], 3, targetHid, 1, int32_t(hid)});
    }
}

void CFlowMsgHandler::ActDoor(FlowBlock& b)
{
    size_t cursor = 2;
    // 165 opens and any other action number that arrives here closes. The command goes to the
    // first unit of the name alone.
    if (const CHandle* building = FirstNamedUnit(ReadString(b, cursor)))
        Post({Word(b, 0) == 165 ? PCMD_OPEN_DOOR : PCMD_CLOSE_DOOR, 1, int32_t(building->GetHID())});
}

void CFlowMsgHandler::ActDismountUnits(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        Post({PCMD_DISMOUNT, 2, 1, int32_t(hid)});
}

void CFlowMsgHandler::ActSpecialMove(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t animation = Word(b, cursor);
    const int32_t ms = Word(b, cursor + 1);
    for (HID hid : units)
        Post({PCMD_PLAY_ANIMATION, 3, int32_t(hid), animation, ms});
}

void CFlowMsgHandler::ActStopSpecialMove(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        Post({PCMD_STOP_ANIMATION, 1, int32_t(hid)});
}

// Word 2 is the value's id; the units' name and the amount follow. With a maximum of 250, a
// current value of 70 and an amount of 40, action 386 passes 100 (40 percent of the maximum), 387
// passes 110 (current plus amount), and the default passes 40. 385 also passes 40, but with the
// last argument false.
void CFlowMsgHandler::ActChangeUnitValue(FlowBlock& b)
{
    const int32_t valueId = Word(b, 2);
    size_t cursor = 3;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t amount = Word(b, cursor);
    const int32_t action = Word(b, 0);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    for (HID named : units) {
        CHandle* found = handles->GetHandle(named, false);
        // A wall segment with a tower hands the change on to that tower, so the object changed may
        // differ from the one named.
        CHandle* handle = found ? ValueTarget(*found) : nullptr;
        // Units that are gone or lack this value are skipped, and the rest of the group is still
        // served.
        if (!handle || !handle->GetValues().HasValue(valueId))
            continue;
        // Taken from the resolved object, not from the name's list; with the listed id the change
        // would go to the segment and miss its tower.
        const HID hid = handle->GetHID();
        const CHandleValues& values = handle->GetValues();
        switch (action) {
        case 385: handles->Services().ChangeHandleValue(hid, valueId, amount, false); break;
        case 386: {
            // 64 bits keep the product from overflowing, and the clamp brings the share back into
            // 32. The division drops the remainder: 33 percent of 50 is 1650 / 100 = 16.
            const int64_t share = int64_t(amount) * values.GetMax(valueId) / 100;
            handles->Services().ChangeHandleValue(hid, valueId, int32_t(std::clamp<int64_t>(share, INT32_MIN, INT32_MAX)), true);
            break;
        }
        case 387: handles->Services().ChangeHandleValue(hid, valueId, WrapAdd(values.GetCurrent(valueId), amount), true); break;
        default: handles->Services().ChangeHandleValue(hid, valueId, amount, true); break;
        }
    }
}

// Fills the value for those units that have it. It works on the named object itself, without the
// redirection to a tower that ActChangeUnitValue makes.
void CFlowMsgHandler::ActRefillExtraEnergy(FlowBlock& b)
{
    size_t cursor = 2;
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false);
            handle && handle->GetValues().HasValue(kExtraEnergyValue))
            handle->GetValues().Fill(kExtraEnergyValue);
}

void CFlowMsgHandler::ActSetFire(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t percent = Word(b, cursor);
    for (HID hid : units)
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->SetFireStatus(percent);
}

// 391 sets the bit and any other action number clears it. Both ways also reset the unit's ignored
// handle.
void CFlowMsgHandler::ActUnitStatusBit(FlowBlock& b)
{
    size_t cursor = 2;
    const bool set = Word(b, 0) == 391;
    for (HID hid : NamedUnits(ReadString(b, cursor))) {
        CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false);
        if (!handle || handle->HasStatus(kDyingStatus))
            continue;
        handle->SetIgnoreHID(HID_NONE);
        handle->SetStatus(kScriptStatusBit, set);
    }
}

void CFlowMsgHandler::ActHighlightUnits(FlowBlock& b)
{
    size_t cursor = 2;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    for (HID hid : NamedUnits(ReadString(b, cursor)))
        if (CHandle* handle = handles->GetHandle(hid, false))
            handles->GetSelection().SetHighlightedHandle(handle, false);
}

void CFlowMsgHandler::ActClearHighlight(FlowBlock&)
{
    m_GameEngine->GetHandleManager()->GetSelection().SetHighlightedHandle(nullptr, false);
}

void CFlowMsgHandler::ActNameObjects(FlowBlock& b)
{
    // 450: type or group, player, name; 451: type or group, area, player, name.
    const bool inArea = Word(b, 0) == 451;
    const int32_t targetId = Word(b, 2);
    size_t cursor = 3;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    // Without an area the search covers the level. The edges belong to the rectangle, hence the -
    // 1.
    CellRect rect{0, 0, handles->GetLevelXSize() - 1, handles->GetLevelZSize() - 1};
    if (inArea) {
        // The area's name is read for 451 alone. 450 has none, and reading one there would move
        // the cursor past the player and the name.
        const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
        if (!area)
            return;
        rect = CellRect{area->left, area->top, area->right, area->bottom};
    }
    const int32_t player = Word(b, cursor++);
    const std::string name = ReadString(b, cursor);
    MatchRule rule;
    // The number may name any handle list, not just a player's. An id for which no rule is found
    // ends the action before the search.
    if (player < 0 || player >= HANDLE_LIST_COUNT || name.empty() || !handles->Services().GetButtonCommand(targetId, rule))
        return;
    std::vector<CHandle*> found;
    handles->Areas().CollectHandlesInArea(rect, rule, found, player);
    // Objects that already bear the name are left out below, so running the action again adds the
    // new ones without entering the old ones twice.
    const std::vector<HID> already = NamedUnits(name);
    for (const CHandle* handle : found)
        if (std::find(already.begin(), already.end(), handle->GetHID()) == already.end())
            m_GameEngine->RegisterUnitName(name, handle->GetHID());
}
