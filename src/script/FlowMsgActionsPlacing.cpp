// CFlowMsgHandler: level-script actions that place objects (named creation, replacement,
// teleporting), freeze and resume them, turn them, send them into buildings, boats and onto
// mounts, use their abilities, and pass messages to walls and garrisons. What changes the
// simulation at once does so in the same order on every machine; orders go out as commands.
#include "script/FlowMsgHandler.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "game/Accounting.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/AttackModeMsg.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int32_t kTurnNoDirection = -1;
// Half a cell in the same fixed-point scale as positions; with 12 fraction bits that is 2048.
constexpr Fixed kHalfCell = IntToFixed(1) / 2;
constexpr uint32_t kObjectDyingStatus = 0x40000;
// Pi / 180.
constexpr float kDegreesToRadians = 0.017453292f;
// A new object's yaw is its facing turned by a quarter.
constexpr float kFacingToYaw = 90.0f;
constexpr uint32_t kNamedUnitCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN |
                                           CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER2;
constexpr uint32_t kObjectCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN |
                                        CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER;
// Replacement takes neither of the two counting flags that creation uses.
constexpr uint32_t kReplaceCreateFlags =
    CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR;
// In these two modes a unit gets an attack message besides its mode: value 1 for the first, 2 for
// the second.
constexpr int32_t kFightModeHold = 2;
constexpr int32_t kFightModeChase = 3;
constexpr int32_t kAttackModeExKind = 4;
constexpr int32_t kTrainArrivedFlag = 0;
// A group order's facing where no direction is given (20.12 fixed point).
constexpr int32_t kAreaOrderFacing = -200;
// The in-game GUI's message that builds the toolbar's buttons again.
constexpr int32_t kGuiRefreshToolbar = 8;

// Kinds of action 189: the command and, for the summoning kinds, the word behind the unit.
struct AbilityRow {
    EPlayerCommand command;
    int32_t extra;  // -1: posted as {1, unit}
};
// The script's kind is the index into this table, so rows may be added at the end but not moved.
// ActUseAbility takes its upper limit from the table's size.
constexpr AbilityRow kAbilities[] = {
    {PCMD_EVOKE_GHOST, 436},      {PCMD_EVOKE_ANIMAL, 441},     {PCMD_EVOKE_ANIMAL2, 442},
    {PCMD_EVOKE_ANIMAL3, 443},    {PCMD_BANISH, 439},           {PCMD_START_MASKING, -1},
    {PCMD_END_MASKING, -1},       {PCMD_ARM, -1},               {PCMD_ASSASSIN_GO_DOWN, -1},
    {PCMD_ASSASSIN_GO_UP, -1},
};

// Sorts the corners, since an area may hold them either way round: left 12 and right 5 become 5
// and 12. Both edges belong to the rectangle, which InRect and the width calculations rely on.
CellRect RectOf(const SArea& area)
{
    return CellRect{std::min(area.left, area.right), std::min(area.top, area.bottom), std::max(area.left, area.right),
                    std::max(area.top, area.bottom)};
}

// The middle of the area's centre cell, in map units.
void AreaCentre(const SArea& area, Fixed& x, Fixed& z)
{
    // The division is between whole cells, so the result lies in the middle of a cell: 10 to 13
    // gives 11 and then 11.5. An area with an even number of cells thus uses the cell before its
    // exact centre.
    x = IntToFixed((area.left + area.right) / 2) + kHalfCell;
    z = IntToFixed((area.top + area.bottom) / 2) + kHalfCell;
}

bool InRect(const CHandle& handle, const CellRect& rect)
{
    // The raster position's y is the map's z axis and is compared with top and bottom. A cell on
    // an edge counts as inside.
    const RasterPos& at = handle.GetRasterPos();
    return at.x >= rect.left && at.x <= rect.right && at.y >= rect.top && at.y <= rect.bottom;
}

// A frozen object leaves the tick of its running list and stands still until it is resumed;
// the tick lists are saved, so a frozen object stays frozen over a savegame.
void FreezeObject(CHandleManager& handles, CHandle& handle)
{
    // For a list that is not running nothing is done, here and in ResumeObject; ActFreezeObjects
    // deals with named units of such lists itself.
    if (handles.Registry().IsRunning(handle.GetHandleList()))
        handles.Registry().RemoveFromTickList(&handle);
}

void ResumeObject(CHandleManager& handles, CHandle& handle)
{
    if (handles.Registry().IsRunning(handle.GetHandleList()))
        handles.Registry().AddToTickList(&handle);
}

// The player's objects matching the type or type group, inside the rectangle; none for a
// player outside 0..7 or an id without rule.
std::vector<CHandle*> MatchingObjects(CHandleManager& handles, int32_t player, int32_t targetId, const CellRect& rect)
{
    std::vector<CHandle*> found;
    MatchRule rule;
    // The player is checked before the rule is looked up. Callers can loop over the result without
    // a test of their own, as a refused request is just an empty list.
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !handles.Services().GetButtonCommand(targetId, rule))
        return found;
    handles.Areas().CollectHandlesInArea(rect, rule, found, player);
    return found;
}
} // namespace

void CFlowMsgHandler::ActNothing(FlowBlock&) {}

// Finds the object that stands for a wall segment: its tower if it has one, otherwise the object
// itself. Objects without the pattern property come back unchanged. The result can be null when
// the tower's id no longer leads to an object, so callers must test it.
CHandle* CFlowMsgHandler::ValueTarget(CHandle& handle) const
{
    if (!handle.HasProperty(PROPERTY_PATTERN, false))
        return &handle;
    // The segment answers the message with its tower's id, or with no id when it has none.
    const HID tower = HID(handle.SendMessage(CMessageBlock(PMSG_PATTERN_GET_TOWER_HID, {})));
    if (IsNoHID(tower))
        return &handle;
    return m_GameEngine->GetHandleManager()->GetHandle(tower, false);
}

// Creates one unit near the middle of an area, registers it under the name and, for a player that
// is not human, passes on that player's fight mode. Checks come first, so a refused block creates
// nothing and draws no random number.
void CFlowMsgHandler::ActCreateNamedUnit(FlowBlock& b)
{
    // 151: player, type, name, area, facing 0; 217: the same with a facing (negative: random).
    const int32_t player = Word(b, 2);
    const GUID guid = GUID(Word(b, 3));
    size_t cursor = 4;
    const std::string name = ReadString(b, cursor);
    // The name and the area vary in length, so both must be read in this order before the facing
    // behind them can be found.
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    int32_t facing = Word(b, 0) == 217 ? Word(b, cursor) : 0;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // The neutral list is allowed besides the players, which is why the test is > and not >=.
    if (!area || !handles || name.empty() || player < 0 || player > HANDLE_LIST_NEUTRAL)
        return;
    // The number comes from the game's own generator, so machines that run the same script draw
    // the same facing. The cast to unsigned keeps the remainder in 0..359: a draw of -1 becomes
    // 4294967295 and gives 255, where a signed remainder would be negative.
    if (facing < 0)
        facing = int32_t(uint32_t(m_GameEngine->NextRandom()) % 360u);
    const CellRect rect = RectOf(*area);
    int32_t cx = (rect.left + rect.right) / 2;
    int32_t cz = (rect.top + rect.bottom) / 2;
    // An area wider than one cell in both directions uses the cell after the rounded-down centre:
    // 10 to 13 gives 11 and then 12. A single cell or a strip one cell wide keeps the plain
    // centre, as a step further could leave it.
    if (rect.right > rect.left && rect.bottom > rect.top) {
        ++cx;
        ++cz;
    }
    CreateHandleRequest request;
    request.flags = kNamedUnitCreateFlags;
    request.guid = guid;
    request.handleList = player;
    request.color = handles->Services().GetPlayerColor(player);
    // Cell to world units: half a cell is added to reach the cell's middle, then each axis is
    // scaled by its own tile size. Cell 12 gives 12.5 tiles.
    request.position = Vector3(float(handles->GetTileSize(0)) * (float(cx) + 0.5f), 1.0f,
                               float(handles->GetTileSize(2)) * (float(cz) + 0.5f));
    // Facing 0 becomes 90 degrees, about 1.57 radians.
    request.yRot = (float(facing) + kFacingToYaw) * kDegreesToRadians;
    CHandle* created = handles->CreateHandle(request, std::string());
    if (!created) {
        Logger().Warning("Skript: Einheit %d \"%s\" f\xfcr Spieler %d nicht erstellt\n", guid, name.c_str(), player);
        return;
    }
    // The unit can be registered only now, because its id comes from the created object.
    m_GameEngine->RegisterUnitName(name, created->GetHID());
    // The neutral list has no player to look up; the owner stays null there and the fight mode
    // below becomes 0.
    const CPlayer* owner = player < HANDLE_LIST_PLAYER_COUNT ? m_GameEngine->GetPlayer(player) : nullptr;
    // Units of a human player get no fight mode from here.
    const int32_t fightMode = owner && owner->GetType() != PLAYER_TYPE_HUMAN ? handles->Players().GetPlayerFightMode(player) : 0;
    if (fightMode == kFightModeHold || fightMode == kFightModeChase) {
        CAttackModeMsg attack;
        attack.SetAttackModeEx(kAttackModeExKind, fightMode == kFightModeHold ? 1 : 2);
        created->SendMessage(*attack.GetBlock());
    }
}

// Like ActCreateNamedUnit, but for any handle list and with the name optional. The position is the
// middle of the area's centre cell from AreaCentre, without the step to the next cell: for cells
// 10 to 13 it is 11.5 here and 12.5 there.
void CFlowMsgHandler::ActCreateObject(FlowBlock& b)
{
    // 428: list, type, area, value, facing; 429: the same and a name.
    const int32_t list = Word(b, 2);
    const GUID guid = GUID(Word(b, 3));
    size_t cursor = 4;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    // One word lies between the area and the facing, hence cursor + 1; the step of 2 below then
    // leads to the name that 429 carries.
    int32_t facing = Word(b, cursor + 1);
    cursor += 2;
    const std::string name = Word(b, 0) == 429 ? ReadString(b, cursor) : std::string();
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles || list < 0 || list >= HANDLE_LIST_COUNT)
        return;
    if (facing < 0)
        facing = int32_t(uint32_t(m_GameEngine->NextRandom()) % 360u);
    Fixed x = 0, z = 0;
    AreaCentre(*area, x, z);
    CreateHandleRequest request;
    request.flags = kObjectCreateFlags;
    request.guid = guid;
    request.handleList = list;
    // Lists behind the players have no player colour and get 0.
    request.color = list < HANDLE_LIST_PLAYER_COUNT ? handles->Services().GetPlayerColor(list) : 0;
    // AreaCentre has already added the half cell, so only the scaling to world units is left.
    request.position = Vector3(FixedToFloat(x) * float(handles->GetTileSize(0)), 1.0f,
                               FixedToFloat(z) * float(handles->GetTileSize(2)));
    request.yRot = (float(facing) + kFacingToYaw) * kDegreesToRadians;
    CHandle* created = handles->CreateHandle(request, std::string());
    if (!created) {
        Logger().Warning("Skript: Objekt %d f\xfcr Liste %d nicht erstellt\n", guid, list);
        return;
    }
    // The unnamed form, or an empty name, leaves the object in the level without an entry among
    // the unit names.
    if (!name.empty())
        m_GameEngine->RegisterUnitName(name, created->GetHID());
}

// Puts a new object of the given type in the place of each named unit, with the old one's list,
// colour, position and direction. Values such as its energy are not carried over here.
void CFlowMsgHandler::ActReplaceUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const GUID guid = GUID(Word(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    for (HID hid : units) {
        CHandle* old = handles->GetHandle(hid, false);
        if (!old)
            continue;
        CreateHandleRequest request;
        request.flags = kReplaceCreateFlags;
        request.guid = guid;
        request.handleList = old->GetHandleList();
        request.color = old->GetColorID();
        request.position = Vector3(FixedToFloat(old->GetPos().m_x) * float(handles->GetTileSize(0)),
                                   FixedToFloat(old->GetPos().m_y) * float(handles->GetTileSize(1)),
                                   FixedToFloat(old->GetPos().m_z) * float(handles->GetTileSize(2)));
        // Angles above 180 degrees are brought to the negative side before the quarter turn is
        // added: 270 becomes -90 and gives a yaw of 0, where it would otherwise be a full 360.
        float degrees = FixedToFloat(FixedNormalizeAngle(old->GetAbsoluteDirection()));
        if (degrees > 180.0f)
            degrees -= 360.0f;
        request.yRot = (degrees + kFacingToYaw) * kDegreesToRadians;
        CHandle* created = handles->CreateHandle(request, std::string());
        // The old unit is removed only after its successor exists. If creation fails, it stays in
        // the level and keeps its name.
        if (!created)
            continue;
        // The name is moved to the new id before the old unit is killed, so that a script using
        // the name finds the successor. The loop runs over its own copy of the ids and is not
        // disturbed by the change.
        m_GameEngine->ReplaceHidInUnitNames(hid, created->GetHID());
        handles->KillHandle(hid);
    }
}

// Moves the units at once instead of giving them an order. The first unit must exist in both
// forms, as the formation's shift is measured from it.
void CFlowMsgHandler::ActTeleportUnits(FlowBlock& b)
{
    // 410 keeps the group's formation around the area's centre; 412 sets it in rows.
    const bool inRows = Word(b, 0) == 412;
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || units.empty())
        return;
    const CellRect rect = RectOf(*area);
    const Fixed left = IntToFixed(rect.left);
    // The right edge lies behind the last cell: cells 10 to 13 end at 14.
    const Fixed right = IntToFixed(rect.right + 1);
    Fixed x = left;
    Fixed z = IntToFixed(rect.top);
    Fixed rowDepth = 0;
    const CHandle* first = handles->GetHandle(units.front(), false);
    if (!first)
        return;
    // The exact middle of the covered span, not of a cell: cells 10 to 13 give (10 + 13 + 1) / 2 =
    // 12.0. The sum is formed in 64 bits before it is halved.
    const Fixed centreX = Fixed((int64_t(rect.left) + rect.right + 1) * IntToFixed(1) / 2);
    const Fixed centreZ = Fixed((int64_t(rect.top) + rect.bottom + 1) * IntToFixed(1) / 2);
    // One shift for the whole group keeps the distances between its units. With the centre at 12,
    // a first unit at 3 and a second at 5 move by 9, to 12 and 14.
    const Fixed moveX = WrapSub(centreX, first->GetPos().m_x);
    const Fixed moveZ = WrapSub(centreZ, first->GetPos().m_z);
    for (HID hid : units) {
        CHandle* handle = handles->GetHandle(hid, false);
        if (!handle)
            continue;
        // What the unit is doing is ended before it is moved, so that it does not carry on with an
        // activity begun at the old place.
        handle->AbortAllProperties();
        CPoint3D to;
        if (inRows) {
            const Fixed diameter = 2 * handle->GetColRadius();
            // A new row begins when the unit would cross the right edge. With left 10, right 14
            // and a radius of 0.5, four units fit and the fifth starts the next row. The test x >
            // left lets a unit wider than the area stand at the start of a row instead of leaving
            // an empty one.
            if (x > left && WrapAdd(x, diameter) > right) {
                x = left;
                z = WrapAdd(z, rowDepth);
                rowDepth = 0;
            }
            // x and z mark the corner of the free space, so the radius is added to reach the
            // unit's middle.
            to = CPoint3D(CPoint2D(WrapAdd(x, handle->GetColRadius()), WrapAdd(z, handle->GetColRadius())), 0);
            x = WrapAdd(x, diameter);
            // The widest unit decides how far down the next row begins, so that rows of mixed
            // sizes do not overlap.
            rowDepth = std::max(rowDepth, diameter);
        } else {
            to = CPoint3D(CPoint2D(WrapAdd(handle->GetPos().m_x, moveX), WrapAdd(handle->GetPos().m_z, moveZ)), 0);
        }
        handle->SetPosition(to, true, false);
        // Sent after SetPosition, as the message carries no position and the home belongs to the
        // new place.
        handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
    }
}

// Turns each unit toward a common point by a group order of its own. The point is fixed once
// before the loop; an unknown area or name leaves the units alone.
void CFlowMsgHandler::ActTurnUnits(FlowBlock& b)
{
    // 154 turns toward an area's centre, 390 toward the first unit of a name.
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const std::string target = ReadString(b, cursor);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    Fixed tx = 0, tz = 0;
    if (Word(b, 0) == 154) {
        const SArea* area = m_GameEngine->FindArea(target);
        if (!area)
            return;
        AreaCentre(*area, tx, tz);
    } else {
        const CHandle* toward = FirstNamedUnit(target);
        if (!toward)
            return;
        tx = toward->GetPos().m_x;
        tz = toward->GetPos().m_z;
    }
    for (HID hid : units) {
        const CHandle* handle = handles->GetHandle(hid, false);
        if (!handle)
            continue;
        const Fixed x = handle->GetPos().m_x;
        const Fixed z = handle->GetPos().m_z;
        // A unit standing exactly on the point has no direction to turn to. For the others the
        // angle is taken from the unit to the target, z difference first.
        const int32_t direction = x == tx && z == tz ? kTurnNoDirection : int32_t(FixedAtan2(tz - z, tx - x));
        // A group of one sent where it stands: it stays and turns.
        Post({PCMD_GROUP_ORDER, 9, x, z, -1, 0, direction, -1, 0, 1, int32_t(hid)});
    }
}

void CFlowMsgHandler::ActTrain(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string train = ReadString(b, cursor);
    const std::string area = ReadString(b, cursor);
    // The wait asks for the flag the train sets when it comes to a halt.
    for (HID hid : NamedUnits(train)) {
        // Cleared before MoveTrain, so that the flag of an earlier journey does not end the wait
        // for this one at once.
        m_GameEngine->GetHandleManager()->Players().SetTriggerFlag(hid, kTrainArrivedFlag, false);
        // One flag is enough: the first unit of the name stands for the train.
        break;
    }
    m_GameEngine->MoveTrain(Word(b, 0) == 163, train, area);
}

void CFlowMsgHandler::ActEnterUnits(FlowBlock& b)
{
    // 334, 335 into a building, 336 into a boat, 337 onto a mount (its two words the other way).
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const CHandle* target = FirstNamedUnit(ReadString(b, cursor));
    if (!target)
        return;
    const int32_t action = Word(b, 0);
    const int32_t targetHid = int32_t(target->GetHID());
    for (HID hid : units) {
        // A mount order names the unit first and the target last; the other two name the target
        // first and the unit last. Mixing them up would swap the roles.
        if (action == 337)
            Post({PCMD_MOUNT, 3, int32_t(hid), 1, targetHid});
        else
            Post({action == 336 ? PCMD_BOARD_BOAT : PCMD_ENTER_BUILDING, 3, targetHid, 1, int32_t(hid)});
    }
}

// The row decides the shape of the block. Kind 0 posts {PCMD_EVOKE_GHOST, 2, unit, 436}, kind 5
// posts {PCMD_START_MASKING, 2, 1, unit}, where the 1 is the number of units. A kind outside the
// table posts nothing.
void CFlowMsgHandler::ActUseAbility(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t kind = Word(b, cursor);
    if (kind < 0 || kind >= int32_t(std::size(kAbilities)))
        return;
    const AbilityRow& row = kAbilities[kind];
    for (HID hid : units) {
        if (row.extra < 0)
            Post({row.command, 2, 1, int32_t(hid)});
        else
            Post({row.command, 2, int32_t(hid), row.extra});
    }
}

void CFlowMsgHandler::ActAbortInArea(FlowBlock& b)
{
    size_t cursor = 2;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles)
        return;
    const CellRect rect = RectOf(*area);
    // The objects are gathered first and stopped afterwards, so that whatever the abort sets off
    // does not happen while the registry is being walked. No player or type is asked for: whoever
    // stands in the area is stopped.
    std::vector<CHandle*> inside;
    handles->Registry().ForEach([&](CHandle& handle) {
        if (InRect(handle, rect))
            inside.push_back(&handle);
    });
    for (CHandle* handle : inside)
        handle->AbortAllProperties();
}

// Both ways of choosing fill one list of objects, which a single loop then works through. For a
// named unit of a stopped list the effect is turned round: 162 makes it run and 161 lets it stop,
// while for a running list 162 takes it out of the tick and 161 puts it back.
void CFlowMsgHandler::ActFreezeObjects(FlowBlock& b)
{
    // 162 and 366 freeze, 161 and 365 resume (by name, or a player's objects of a type).
    const int32_t action = Word(b, 0);
    const bool freeze = action == 162 || action == 366;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    std::vector<CHandle*> objects;
    if (action == 161 || action == 162) {
        size_t cursor = 2;
        for (HID hid : NamedUnits(ReadString(b, cursor)))
            if (CHandle* handle = handles->GetHandle(hid, false))
                objects.push_back(handle);
    } else {
        // The form by player and type searches the level, with its last cells included.
        const CellRect map{0, 0, handles->GetLevelXSize() - 1, handles->GetLevelZSize() - 1};
        objects = MatchingObjects(*handles, Word(b, 2), Word(b, 3), map);
    }
    for (CHandle* handle : objects) {
        // A named unit of a stopped list runs alone while the script holds it (and stops
        // again when released); one of a running list is frozen.
        if ((action == 161 || action == 162) && !handles->Registry().IsRunning(handle->GetHandleList())) {
            if (freeze)
                handles->AddTempRunningHandle(handle->GetHID(), false);
            else
                handles->RemoveTempRunningHandle(handle->GetHID());
        } else if (freeze) {
            FreezeObject(*handles, *handle);
        } else {
            ResumeObject(*handles, *handle);
        }
    }
}

void CFlowMsgHandler::ActFreezeObjectsInArea(FlowBlock& b)
{
    // 211 freezes, 214 resumes.
    size_t cursor = 4;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles)
        return;
    for (CHandle* handle : MatchingObjects(*handles, Word(b, 2), Word(b, 3), RectOf(*area))) {
        if (Word(b, 0) == 211)
            FreezeObject(*handles, *handle);
        else
            ResumeObject(*handles, *handle);
    }
}

void CFlowMsgHandler::ActTerrainUpgrade(FlowBlock& b)
{
    const int32_t id = Word(b, 2);
    // Four upgrade ids, 0 to 3, are accepted; any other number leaves the level's setting as it
    // is.
    if (id >= 0 && id <= 3)
        m_GameEngine->GetHandleManager()->LevelData().SetTerrainUpgradeID(id);
}

// Sends the two words behind the name to each unit still present, in the order in which they stand
// in the block.
void CFlowMsgHandler::ActWallMessage(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const int32_t a = Word(b, cursor);
    const int32_t c = Word(b, cursor + 1);
    for (HID hid : units)
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->SendMessage(CMessageBlock(PMSG_PATTERN_SPREAD_DAMAGE, {a, c}));
}

void CFlowMsgHandler::ActQuarterMessage(FlowBlock& b)
{
    size_t cursor = 2;
    CHandle* quarter = FirstNamedUnit(ReadString(b, cursor));
    const CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    // Both names must lead to a unit. The message carries the unit's id and the word behind the
    // two names.
    if (quarter && unit)
        quarter->SendMessage(CMessageBlock(PMSG_QUARTER_SET_SECRET_EXIT, {int32_t(unit->GetHID()), Word(b, cursor)}));
}

void CFlowMsgHandler::ActRemoveNeutralDying(FlowBlock&)
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    // Ids are collected first because KillHandle may change the list that ForEachInList is walking
    // through.
    std::vector<HID> dying;
    handles->Registry().ForEachInList(HANDLE_LIST_NEUTRAL, [&](CHandle& handle) {
        if (handle.HasStatus(kObjectDyingStatus))
            dying.push_back(handle.GetHID());
    });
    for (HID hid : dying)
        handles->KillHandle(hid);
}

void CFlowMsgHandler::ActHeadquartersCommand(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || player < 0 || player >= HANDLE_LIST_PLAYER_COUNT)
        return;
    HID headquarters = HID_NONE;
    handles->Registry().ForEachInList(player, [&](CHandle& handle) {
        // The first match is kept: once an id is found, this test turns down the later ones.
        // Headquarters that are dying do not count.
        if (IsNoHID(headquarters) && CHandleManagerGuids::IsHeadquartersGuid(handle.GetTypeGUID()) &&
            !handle.HasStatus(kObjectDyingStatus))
            headquarters = handle.GetHID();
    });
    // A player without a standing headquarters gets no command. Otherwise words 3 to 5 go out
    // unchanged with the building's id behind them.
    if (!IsNoHID(headquarters))
        Post({PCMD_HEADHUNTER, 4, Word(b, 3), Word(b, 4), Word(b, 5), int32_t(headquarters)});
}

void CFlowMsgHandler::ActSetBypass(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    const int32_t target = Word(b, 3);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Without a handle manager or its accounting nothing is set.
    if (CAccounting* accounting = handles ? handles->GetEconomy().GetAccounting() : nullptr)
        accounting->SetByPass(player, target);
    Logger().Info("Setze ByPass f\xfcr Spieler %d nach Spieler %d\n", player, target);
}

void CFlowMsgHandler::ActSetAttackModeInArea(FlowBlock& b)
{
    // Player, type or group, area, mode: the matching objects take the mode, are told where
    // they stand now as their home, and in the holding and chasing modes how to keep it.
    size_t cursor = 4;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    const int32_t mode = Word(b, cursor);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles || mode < 0 || mode > kFightModeChase)
        return;
    const std::vector<CHandle*> found = MatchingObjects(*handles, Word(b, 2), Word(b, 3), RectOf(*area));
    if (found.empty())
        return;
    // The number of units stands in word 3; word 1, a count of words in other orders, is 0 in this
    // one.
    FlowBlock order{PCMD_SET_ATTACK_MODE, 0, mode, int32_t(found.size())};
    for (const CHandle* handle : found)
        order.push_back(int32_t(handle->GetHID()));
    Post(order);
    // The mode goes out as a command, while home and attack message reach the objects directly,
    // within this call. The home is sent for all four modes.
    for (CHandle* handle : found) {
        const CPoint3D& at = handle->GetPos();
        handle->SendMessage(CMessageBlock(PMSG_ANIMAL_SETHOME, {at.m_x, at.m_y, at.m_z}));
        if (mode == kFightModeHold || mode == kFightModeChase) {
            CAttackModeMsg attack;
            attack.SetAttackModeEx(kAttackModeExKind, mode == kFightModeHold ? 1 : 2);
            handle->SendMessage(*attack.GetBlock());
        }
    }
}

void CFlowMsgHandler::ActEnableGuid(FlowBlock& b)
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    // 208 locks the button and any other action number unlocks it.
    handles->Players().SetButtonLocked(GUID(Word(b, 2)), Word(b, 0) == 208);
    // Comes after the change of the lock, so that the buttons are built from the new state.
    handles->GetEconomy().Feedback().SendGuiMessage({kGuiRefreshToolbar, 0});
}

void CFlowMsgHandler::ActSiegeCrew(FlowBlock& b)
{
    // 402: each named unit boards the siege engine as crew or load; 403: it gets off again.
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const CHandle* engine = FirstNamedUnit(ReadString(b, cursor));
    if (!engine)
        return;
    const int32_t engineHid = int32_t(engine->GetHID());
    for (HID hid : units) {
        // The two commands have the same length and differ in the word before the unit: 1 for
        // boarding, 3 for getting off.
        if (Word(b, 0) == 402)
            Post({PCMD_MAN_SIEGE_ENGINE, 3, engineHid, 1, int32_t(hid)});
        else
            Post({PCMD_SIEGE_SET, 3, engineHid, 3, int32_t(hid)});
    }
}

void CFlowMsgHandler::ActSiegeAssembly(FlowBlock& b)
{
    // 415 takes the named siege engines apart, 416 sets them up; the flag does it at once.
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    if (units.empty())
        return;
    // The units follow their number, and the flag comes last, reduced to 0 or 1 whatever non-zero
    // word the script gives.
    FlowBlock order{Word(b, 0) == 416 ? PCMD_SIEGE_ORDER_A : PCMD_SIEGE_ORDER_B, 0, int32_t(units.size())};
    order.insert(order.end(), units.begin(), units.end());
    order.push_back(Word(b, cursor) != 0 ? 1 : 0);
    Post(order);
}

// Sends a group to a wall segment, to walk on top. The area is optional: it sets the direction the
// units face, and without it the default facing is used.
void CFlowMsgHandler::ActSendUnitsToWall(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    CHandle* segment = FirstNamedUnit(ReadString(b, cursor));
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    if (!segment || units.empty())
        return;
    const Fixed x = segment->GetPos().m_x;
    const Fixed z = segment->GetPos().m_z;
    int32_t direction = kAreaOrderFacing;
    if (area) {
        Fixed ax = 0, az = 0;
        AreaCentre(*area, ax, az);
        direction = ax == x && az == z ? kTurnNoDirection : int32_t(FixedAtan2(az - z, ax - x));
    }
    // The height the units walk at up there: the segment's, or its tower's when it has one.
    CHandle* tower = ValueTarget(*segment);
    // ValueTarget returns the segment itself when there is no tower, so the comparison tells the
    // two cases apart. Each of them answers a different message.
    const int32_t height = tower && tower != segment ? tower->SendMessage(CMessageBlock(PMSG_TOWER_WALLPOINT, {}))
                                                     : segment->SendMessage(CMessageBlock(PMSG_PATTERN_WALLPOINT, {}));
    // The height and the segment's id take the first two places of the unit list and are counted
    // with it. Three units give n = 5 and a word count of 13. The units follow from last to first,
    // as in ActMoveUnitsToUnit.
    const int32_t n = int32_t(units.size()) + 2;
    FlowBlock order{PCMD_GROUP_WALL_WALK, n + 8, x, z, -1, 0, direction, 0, 0, n, height, int32_t(segment->GetHID())};
    order.insert(order.end(), units.rbegin(), units.rend());
    Post(order);
}

void CFlowMsgHandler::ActSetTargetUnit(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // Just the target's id is needed, so it is looked up directly and put into the order as
    // returned; only an empty group keeps the order from going out.
    const HID target = m_GameEngine->FindHandleByName(ReadString(b, cursor));
    if (units.empty())
        return;
    FlowBlock order{PCMD_WALK_ORDER, 0, int32_t(target), int32_t(units.size())};
    order.insert(order.end(), units.begin(), units.end());
    Post(order);
}
