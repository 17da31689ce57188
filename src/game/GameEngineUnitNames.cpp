// CGameEngine: the unit names of level objects and scripts, and the services of the console and
// the level scripts that act on named units, areas and the GUI pause.
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "objects/AttackModeMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "world/Area.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// Placed objects start this many world units into their cell, then find their own footing.
constexpr float kPlacementInset = 10.0f;
// SetUnitsToArea is the one user. The rotation counts as given although the request's own turn is
// never set there, so the objects stand with its initial value.
constexpr uint32_t kScriptCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN |
                                        CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER2;
constexpr int32_t kConvertBlinkMs = 3000;
constexpr int32_t kNoDirection = -1;
// Added to a whole cell index this gives the middle of the cell: cell 11 becomes 11.5 in fixed
// point.
constexpr Fixed kHalfCell = IntToFixed(1) / 2;
// The fight modes whose units are told to hold or to chase on their own.
constexpr int32_t kFightModeHold = 2;
constexpr int32_t kFightModeChase = 3;
constexpr int32_t kAttackModeExKind = 4;

// Splits at each ';' and keeps the stored order. "12;;15" gives 12, 0, 15, while an empty text
// gives no entries and a ';' at the very end adds none. Callers have to skip the zeros themselves.
std::vector<HID> ParseHidList(std::string_view text)
{
    std::vector<HID> out;
    while (!text.empty()) {
        const size_t end = text.find(';');
        // The piece is copied because strtol needs a terminated string, which a view into the list
        // does not give. Without a further ';' the count is npos and the rest of the text is
        // taken.
        const std::string item(text.substr(0, end));
        // An emptied item reads as 0 and names nothing.
        out.push_back(HID(std::strtol(item.c_str(), nullptr, 10)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// An area's corners may be given in either order, while the loops and searches over cells need the
// smaller edge first. Left 9 and right 4 become 4 and 9.
CellRect Normalised(const SArea& area)
{
    return CellRect{std::min(area.left, area.right), std::min(area.top, area.bottom), std::max(area.left, area.right),
                    std::max(area.top, area.bottom)};
}

}  // namespace

// Names are keyed in lower case, which FindHandlesByName relies on. Nothing filters duplicates: an
// object registered twice under one name stands in its list twice and is found twice.
void CGameEngineUnits::RegisterUnitName(const std::string& unitName, HID hid)
{
    if (unitName.empty())
        return;
    std::string& list = Game().m_UnitNames[ToLowerUmlaut(unitName)];
    // The list is kept as text: 12 followed by 15 reads "12;15". The first entry goes in without a
    // separator, as a leading ';' would read as an extra 0.
    list += list.empty() ? std::to_string(hid) : ";" + std::to_string(hid);
}

void CGameEngineUnits::InheritUnitName(HID oldHid, HID newHid, const std::string& suffix)
{
    // The names are gathered first because RegisterUnitName may insert into the very map being
    // walked here. An old object named "gate" with the suffix "tail" puts the new one under
    // "gatetail"; an empty suffix appends it to the same list.
    std::vector<std::string> names;
    for (const auto& [name, list] : Game().GetUnitNames())
        for (HID hid : ParseHidList(list))
            if (hid == oldHid) {
                names.push_back(name);
                // One hit is enough. Without the break a HID listed twice would register the new
                // object twice.
                break;
            }
    for (const std::string& name : names)
        RegisterUnitName(name + suffix, newHid);
}

// Looks the name up in lower case, turns its list into HIDs and keeps those that still lead to an
// object. Stale entries are passed over but not removed, so the stored text may hold more HIDs
// than come back. The result is a copy, which callers can walk while the name lists change.
std::vector<HID> CGameEngineUnits::FindHandlesByName(const std::string& unitName) const
{
    // "<name>_tower" addresses the tower part of each object registered under the name.
    static constexpr std::string_view kTowerSuffix = "_tower";
    std::vector<HID> out;
    std::string name = ToLowerUmlaut(unitName);
    const bool towers = name.size() >= kTowerSuffix.size() &&
                        std::string_view(name).substr(name.size() - kTowerSuffix.size()) == kTowerSuffix;
    // The suffix is cut off before the lookup: "Gate_Tower" searches for "gate" and then asks its
    // objects for their towers. A name with this ending is therefore never looked up in full.
    if (towers)
        name.resize(name.size() - kTowerSuffix.size());
    const std::string* list = Game().m_UnitNames.Lookup(name);
    CHandleManager* handles = Game().GetHandleManager();
    if (!list || !handles)
        return out;
    for (HID hid : ParseHidList(*list)) {
        CHandle* handle = IsNoHID(hid) ? nullptr : handles->GetHandle(hid, false);
        if (!handle)
            continue;
        // From here on hid means the tower and no longer the registered object. The answer comes
        // from a message, so the tower's own handle is looked up before its HID enters the result.
        if (towers)
            hid = HID(handle->SendMessage(CMessageBlock(PMSG_PATTERN_GET_TOWER_HID, {})));
        if (!IsNoHID(hid) && handles->GetHandle(hid, false))
            out.push_back(hid);
    }
    return out;
}

// Takes the first object that still exists, not the first registered: if the list is "12;15" and
// 12 is gone, the answer is 15.
HID CGameEngineUnits::FindHandleByName(const std::string& unitName) const
{
    const std::vector<HID> hids = FindHandlesByName(unitName);
    return hids.empty() ? HID_NONE : hids.front();
}

// Works on the stored text so that each object keeps its place in the order, on which
// FindHandleByName and MoveTrain depend.
void CGameEngineUnits::ReplaceHidInUnitNames(HID oldHid, HID newHid)
{
    const std::string oldText = std::to_string(oldHid);
    std::vector<std::string> emptied;
    for (auto& [name, list] : Game().GetUnitNames()) {
        // Only a quick filter: searching for 12 also hits "112;5". The comparison of whole items
        // below decides, and such a list is rebuilt unchanged.
        if (list.find(oldText) == std::string::npos)
            continue;
        // Rebuilt item by item: a dropped item after others stays as an empty one, which
        // names nothing; what a saved list looks like does not change.
        std::string rebuilt;
        std::string_view rest = list;
        while (true) {
            const size_t end = rest.find(';');
            std::string item(rest.substr(0, end));
            if (item == oldText)
                item = newHid == HID_NONE ? std::string() : std::to_string(newHid);
            // The separator depends on the text so far, not on the item count. Dropping 12 turns
            // "7;12;9" into "7;;9", but "12;9" into plain "9", because nothing stands before the
            // dropped item.
            if (!rebuilt.empty())
                rebuilt += ';';
            rebuilt += item;
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
        // Names left without any object are only noted here and erased after the loop, since
        // erasing the current entry would break the walk over the map.
        if (rebuilt.empty())
            emptied.push_back(name);
        else
            list = std::move(rebuilt);
    }
    for (const std::string& name : emptied)
        Game().m_UnitNames.erase(name);
}

// Only posts the order; the units react when the command is carried out. The network is checked
// first because building the block already clears the units' trigger flags.
void CGameEngineUnits::MoveUnit(const std::string& unitName, const std::string& targetArea, const std::string& viewArea,
                           int32_t orderType)
{
    if (!Game().GetNetwork())
        return;
    const std::vector<int32_t> block = MakeMoveUnitOrder(unitName, targetArea, viewArea, orderType);
    if (!block.empty())
        Game().GetNetwork()->PostCommand(block);
}

void CGameEngineUnits::MoveTrain(bool forward, const std::string& trainName, const std::string& areaName)
{
    const SArea* area = Game().FindArea(areaName);
    const std::vector<HID> trains = FindHandlesByName(trainName);
    if (!Game().GetNetwork() || !area || trains.empty())
        return;
    // Only the first living object of the name is addressed, even if several carry it.
    const HID train = trains.front();
    Game().GetHandleManager()->Players().SetTriggerFlag(train, 1, false);
    // After the command comes the number of words that follow, here 3: train, column and row. The
    // target is a plain cell, unlike the fixed-point position of a group order: columns 10 to 15
    // give 12.
    Game().GetNetwork()->PostCommand({forward ? PCMD_TRAIN_FORWARD : PCMD_TRAIN_BACKWARD, 3, train, (area->left + area->right) / 2,
                                 (area->top + area->bottom) / 2});
}

// Besides building the block this clears trigger flag 1 of each unit, whether or not the caller
// posts the result. Nothing is touched when an area or all units are missing, because that is
// checked first.
std::vector<int32_t> CGameEngineUnits::MakeMoveUnitOrder(const std::string& unitName, const std::string& targetArea,
                                                    const std::string& viewArea, int32_t orderType)
{
    const SArea* target = Game().FindArea(targetArea);
    const SArea* view = Game().FindArea(viewArea);
    const std::vector<HID> units = FindHandlesByName(unitName);
    if (!target || !view || units.empty())
        return {};
    // The middle of each area's centre cell, in map units.
    const Fixed x = IntToFixed((target->left + target->right) / 2) + kHalfCell;
    const Fixed z = IntToFixed((target->top + target->bottom) / 2) + kHalfCell;
    const Fixed viewX = IntToFixed((view->left + view->right) / 2) + kHalfCell;
    const Fixed viewZ = IntToFixed((view->top + view->bottom) / 2) + kHalfCell;
    // If both areas share a centre there is no direction to take an angle from, so -1 is passed
    // instead. That is the case when a script names the same area as target and view.
    const int32_t direction = (viewX == x && viewZ == z) ? kNoDirection : int32_t(FixedAtan2(viewZ - z, viewX - x));
    for (HID hid : units)
        Game().GetHandleManager()->Players().SetTriggerFlag(hid, 1, false);
    const int32_t n = int32_t(units.size());
    // The second word counts what follows it: eight fixed words from x to n, then the n HIDs.
    // Three units make it 11. Adding a fixed word means raising the 8 as well.
    std::vector<int32_t> block{PCMD_GROUP_ORDER, n + 8, x, z, -1, 0, direction, 0, orderType, n};
    // The group command fills its slots from the last one down.
    block.insert(block.end(), units.rbegin(), units.rend());
    return block;
}

// Walks a copy of the name's HIDs, so changes to the name lists during the moves do not disturb
// the loop. Objects that are gone or cannot be moved are passed over, and the rest still change
// sides.
void CGameEngineUnits::ConvertUnit(const std::string& unitName, int32_t handleList, bool withSound)
{
    if (!Game().GetHandleManager())
        return;
    const CHandle* last = nullptr;
    for (HID hid : FindHandlesByName(unitName)) {
        CHandle* handle = Game().GetHandleManager()->GetHandle(hid, false);
        // The partner's HID has to be read before the move, while the link is known to be as it
        // was. Afterwards it is used to send the partner to the same list.
        CHandle* linked = handle ? handle->GetLinkedHandle() : nullptr;
        const HID linkedHid = linked ? linked->GetHID() : HID_NONE;
        HID moved = HID_NONE;
        if (!handle || !Game().GetHandleManager()->MoveHandleToList(hid, handleList, moved))
            continue;
        // The blink needs the HID handed back by the move, since an object that changes its list
        // gets a new one.
        if (withSound)
            Game().GetHandleManager()->GetSelection().BlinkHandle(moved, kConvertBlinkMs);
        // A mount goes with its rider and a rider with its mount.
        HID movedLinked = HID_NONE;
        if (!IsNoHID(linkedHid))
            Game().GetHandleManager()->MoveHandleToList(linkedHid, handleList, movedLinked);
        last = handle;
    }
    // One sound for the whole group, played where the last converted object stands. If none was
    // moved there is no sound.
    if (withSound && last)
        Game().GetHandleManager()->GetEconomy().Feedback().PlaySoundEvent3D("SFX_CONVERT", last->GetWorldPos(last->GetPos()));
}

void CGameEngineUnits::SetUnitsToArea(int32_t player, int32_t count, GUID guid, const std::string& area,
                                 const std::string& unitName)
{
    const SArea* found = Game().FindArea(area);
    if (!found || !Game().GetHandleManager() || player < 0 || player >= MAX_PLAYERS)
        return;
    const CellRect rect = Normalised(*found);
    const CPlayer* owner = Game().GetPlayer(player);
    // Units of a human player, or of a player without a record, get mode 0. That matches neither
    // hold nor chase, so they receive no attack message below.
    const int32_t fightMode = owner && owner->GetType() != PLAYER_TYPE_HUMAN ? Game().GetHandleManager()->Players().GetPlayerFightMode(player) : 0;
    // Filling starts at the area's top left cell. In an area of two by two cells, five objects
    // take (0,0), (1,0), (0,1), (1,1) and (0,0) again, counted from that corner.
    int32_t cx = rect.left;
    int32_t cz = rect.top;
    // Gathers the HIDs in the same text form as RegisterUnitName. At the end it replaces whatever
    // the name held before instead of being appended; if nothing was created the name stays as it
    // was.
    std::string created;
    for (int32_t i = 0; i < count; ++i) {
        CreateHandleRequest request;
        request.flags = kScriptCreateFlags;
        request.guid = guid;
        request.handleList = player;
        request.color = Game().GetHandleManager()->Services().GetPlayerColor(player);
        // With tiles of 128 units, column 3 starts at 384 and the object is placed at 394, clear
        // of the cell's edge.
        request.position = Vector3(float(Game().GetHandleManager()->GetTileSize(0)) * float(cx) + kPlacementInset, 1.0f,
                                   float(Game().GetHandleManager()->GetTileSize(2)) * float(cz) + kPlacementInset);
        CHandle* handle = Game().GetHandleManager()->CreateHandle(request, std::string());
        if (!handle) {
            Logger().Warning("SetUnitsToArea: Objekt %d f\xfcr Spieler %d nicht erstellt, Abbruch nach %d\n", guid, player, i);
            // The objects made so far stay on the map but get no name, since the name is stored
            // only after the full count.
            return;
        }
        if (fightMode == kFightModeHold || fightMode == kFightModeChase) {
            CAttackModeMsg attack;
            // The message numbers the modes differently from the player's setting: hold is 2 there
            // and 1 here, chase is 3 there and 2 here.
            attack.SetAttackModeEx(kAttackModeExKind, fightMode == kFightModeHold ? 1 : 2);
            handle->SendMessage(*attack.GetBlock());
        }
        created += (created.empty() ? "" : ";") + std::to_string(handle->GetHID());
        // Row by row over the area; more objects than cells start again at the first cell.
        if (++cx > rect.right) {
            cx = rect.left;
            if (++cz > rect.bottom)
                cz = rect.top;
        }
    }
    // Kept lower-cased: the finders look names up that way.
    if (!unitName.empty() && !created.empty())
        Game().m_UnitNames[ToLowerUmlaut(unitName)] = created;
}

// The colour is also the number of the list the objects pass to. The upper bound is inclusive, so
// the list right after the players' is a valid target too.
void CGameEngineUnits::ReColorHandles(int32_t targetId, int32_t colour, const std::string& area)
{
    const SArea* found = Game().FindArea(area);
    if (!found || !Game().GetHandleManager() || colour < 0 || colour > HANDLE_LIST_PLAYER_COUNT)
        return;
    MatchRule rule;
    // The target id is first tried as a button command, which brings a matching rule of its own.
    // Only if there is none is it taken as a GUID to compare directly.
    if (!Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule)) {
        rule = MatchRule::MakeCleared();
        rule.m_Mode = MM_CHECKGUID;
        rule.m_MatchGUID = targetId;
    }
    // Objects of every list, not only the questioner's own.
    rule.m_Mode &= ~MM_HL_MYLIST;
    // All matches are collected before the first one changes, so the search does not run over
    // lists that are being altered.
    std::vector<CHandle*> matching;
    Game().GetHandleManager()->Areas().CollectHandlesInArea(Normalised(*found), rule, matching, colour);
    for (CHandle* handle : matching) {
        handle->SetColorID(colour);
        Game().GetHandleManager()->ChangeHandleList(handle->GetHID(), colour);
    }
}

void CGameEngineUnits::SetQuestTask(int32_t taskId, int32_t value)
{
    Game().m_TaskMap[taskId] = value != 0;
}

void CGameEngineUnits::SetGUIPaused(bool paused)
{
    // A repeated call must stop here. A second pause would otherwise remember the camera keys as
    // off, and resuming would leave them off for good.
    if (paused == m_IsGUIPaused)
        return;
    m_IsGUIPaused = paused;
    // The HUD follows the flag at its next frame (its input switch, as for the game's pause).
    if (paused) {
        // The earlier state is remembered because the keys may already be off for another reason;
        // resuming then must not switch them on.
        m_CamKeysBeforeGUIPause = Game().m_IsCamKeys;
        Game().m_IsCamKeys = false;
    } else {
        Game().m_IsCamKeys = m_CamKeysBeforeGUIPause;
    }
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->ShowMousePointer(!paused);
    Logger().Info("GUI %s\n", paused ? "angehalten" : "fortgesetzt");
}
