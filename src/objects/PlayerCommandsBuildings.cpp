// Buildings: placing and paying for them, production, meeting points, entering and leaving,
// demolition and the tax.
#include "core/Common.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommands.h"
#include "objects/PropertyIds.h"
#include "objects/ShipMeetingPoint.h"
#include "path/PathPlanner.h"

#include <bit>
#include <cmath>

namespace {
// Flag word handed to CreateHandle for each building or part that CreateBuilding makes.
constexpr uint32_t CREATE_PLACED_BUILDING = 211;
// Match bits a listed unit has to meet in EnterBuilding; units that fail the test are dropped from
// the order without a log line.
constexpr int32_t ENTER_MATCH = 0x40000;
// Tested on the target, not on the units: it selects which status value EnterBuilding sends to
// them.
constexpr int32_t ENTER_WORKPLACE_MATCH = 0x817;
// Added to both radii: how near the ship a boarding unit has to come.
constexpr Fixed SHIP_BOARDING_REACH = FIXED_ONE / 2;
// The sign gives the direction of ChargeCosts: -100 takes the full price, 100 puts the same amount
// back. The two must stay exact opposites, or a failed placement would change the player's stock.
constexpr int32_t PAY_PERCENT = -100;
constexpr int32_t REFUND_PERCENT = 100;
// GUID, direction, x, y and z: the words of one part in a PlaceBuildingParts command.
constexpr int32_t PART_RECORD_WORDS = 5;
constexpr uint32_t INFO_SHORT_PART = 0x4010000;
// Indexed by resource like COST_VALUE_IDS, so both tables must keep the same order. -1 means that
// a shortage of this resource stops the placement without a message.
constexpr int32_t PART_SHORT_MESSAGES[6] = {-1, 1, 0, 2, -1, 3};
constexpr int32_t COST_VALUE_IDS[6] = {34, 11, 10, 12, 36, 22};
// SetTax tries these in order and takes the first GUID for which the player has a building.
constexpr GUID TAX_BUILDINGS[] = {1740, 2740, 3740};
// The first GUID of a row is the one ordered, the other two are loaded along with it. Ordering
// 9180 preloads 9180, 1780 and 1790; a GUID without a row preloads just itself.
constexpr int32_t PRELOAD_PAIRS[][3] = {{9180, 1780, 1790}, {9580, 2780, 2790}, {9980, 3780, 3790}};
} // namespace

// Neither checks nor charges: both callers have tested the position and the player and have taken
// the payment before they call this. The position and direction words hold the bits of floats, so
// they are reinterpreted with bit_cast; a numeric cast would turn the bit pattern itself into a
// huge coordinate.
CHandle* CPlayerCommands::CreateBuilding(GUID guid, int32_t player, int32_t directionBits, int32_t xBits, int32_t yBits,
                                         int32_t zBits) const
{
    CreateHandleRequest request;
    request.flags = CREATE_PLACED_BUILDING;
    request.guid = guid;
    request.handleList = player;
    request.color = m_Manager.Services().GetPlayerColor(player);
    request.yRot = std::bit_cast<float>(directionBits);
    request.position = Vector3(std::bit_cast<float>(xBits), std::bit_cast<float>(yBits), std::bit_cast<float>(zBits));
    return m_Manager.CreateHandle(request, "");
}

// Runs in a fixed order: check the list, the position and the player, test the price, pay, create,
// then send the builders. Everything that can refuse the command comes before the payment, so the
// one failure left after it is a failed creation, which is refunded.
void CPlayerCommands::PlaceBuilding(const CMessageBlock& cmd)
{
    // GUID, direction, x, y, z as float bits, n, n HIDs, an optional value.
    const auto hids = ReadList(cmd, 5);
    if (!hids)
        return;
    // Has to come before the casts to int below, which are undefined for NaN or for values beyond
    // the int range.
    if (!PlacementOnMap(cmd.Param(1), cmd.Param(2), cmd.Param(3), cmd.Param(4))) {
        Refuse(cmd, "Position au\xdf" "erhalb der Karte");
        return;
    }
    const int32_t n = static_cast<int32_t>(hids->size());
    // The player is the list of the first listed unit; a player sender places only for itself.
    CHandle* first = n > 0 ? AnyHandle(hids->front()) : nullptr;
    // If the first unit has died since the command was given, its HID still tells the list it
    // belonged to, so the placement goes ahead. An empty list gives -1 and is refused below.
    const int32_t player = first ? first->GetHandleList() : (n > 0 ? HIDList(hids->front()) : -1);
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !MayActFor(player)) {
        Refuse(cmd, "Bauplatz f\xfcr einen anderen Spieler");
        return;
    }
    const GUID guid = cmd.Param(0);
    const float x = std::bit_cast<float>(cmd.Param(2)), z = std::bit_cast<float>(cmd.Param(4));
    // World position to map cell, cut to whole units first. CanAfford takes the cell packed into
    // one word, x in the high half and z in the low half: cell (3, 5) becomes 0x00030005.
    const int32_t cellX = static_cast<int32_t>(x) / m_Manager.GetTileSize(0);
    const int32_t cellZ = static_cast<int32_t>(z) / m_Manager.GetTileSize(2);
    if (!m_Manager.Costs().CanAfford(player, guid, false, (cellX << 16) | (cellZ & 0xFFFF)))
        return;
    // Paid before the building exists, so the creation below has to be followed by the refund
    // branch on failure.
    m_Manager.Costs().ChargeCosts(player, guid, PAY_PERCENT);
    CHandle* building = CreateBuilding(guid, player, cmd.Param(1), cmd.Param(2), cmd.Param(3), cmd.Param(4));
    if (!building) {
        // Nothing was built: the player gets the payment back.
        m_Manager.Costs().ChargeCosts(player, guid, REFUND_PERCENT);
        return;
    }
    // The list starts at word 6 and ends at word n + 5, so an optional value sits at n + 6 and
    // makes the block n + 7 words long. With two builders that is word 8 of 9.
    if (cmd.Count() == n + 7)
        building->SendMessage(CMessageBlock(PMSG_BUILDING_SETVALUE, {cmd.Param(n + 6)}));
    // The orders carry the site's HID and not its pointer, since units act on them later, when the
    // site may be gone.
    const HID site = building->GetHID();
    Delivery how;
    how.queue = true;
    how.success = CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {});
    // Success and fault carry the same message, so the unit is told that the construct order is
    // over whichever way it ends.
    how.fault = how.success;
    how.ack = ACK_ORDER;
    how.clears = true;
    bool firstUnit = true;
    // The frame is written out here because of the deferred mode. There each unit stores a
    // complete construct command, id, word count 3, then site, list count 1 and its own HID, to be
    // run later; nothing is acknowledged or cleared, as clearing would drop the queue being
    // filled.
    for (CHandle* unit : OwnUnits(*hids)) {
        unit->RefreshHudIfSelected(-1);
        if (m_QueueMode)
            unit->AddToMsgQueue(CMessageBlock(PCMD_MSGQUEUE, {PCMD_CONSTRUCT, 3, site, 1, unit->GetHID()}));
        else
            Deliver(*unit, CMessageBlock(PMSG_CONSTRUCT_BUILDING, {site}), how, firstUnit);
        firstUnit = false;
    }
}

// Places several parts as one building: the first part made becomes the master, the others its
// slaves, and the builders are sent to the master. Word 0 is the number of parts, then come five
// words per part, then the counted list of builders.
void CPlayerCommands::PlaceBuildingParts(const CMessageBlock& cmd)
{
    const int32_t parts = cmd.Param(0);
    // The 2 stands for the part count and the list count, which are there besides the records. A
    // block of 13 words has room for (13 - 2) / 5 = 2 parts and one HID. Bounding parts first also
    // keeps the multiplication below from overflowing.
    if (parts < 1 || parts > (cmd.Count() - 2) / PART_RECORD_WORDS) {
        Refuse(cmd, "Anzahl passt nicht zur L\xe4nge des Befehls");
        return;
    }
    const auto hids = ReadList(cmd, 1 + parts * PART_RECORD_WORDS);
    if (!hids || hids->empty())
        return;
    // All positions are tested before anything is paid or created, so one bad part refuses the
    // whole command instead of leaving half a building.
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t at = 1 + p * PART_RECORD_WORDS;
        if (!PlacementOnMap(cmd.Param(at + 1), cmd.Param(at + 2), cmd.Param(at + 3), cmd.Param(at + 4))) {
            Refuse(cmd, "Position au\xdf" "erhalb der Karte");
            return;
        }
    }
    CHandle* first = AnyHandle(hids->front());
    const int32_t player = first ? first->GetHandleList() : HIDList(hids->front());
    CPlayer* owner = Player(player);
    if (!owner || !MayActFor(player)) {
        Refuse(cmd, "Bauplatz f\xfcr einen anderen Spieler");
        return;
    }
    // Word 1 is the GUID of the first part; its price is used for every part.
    const GUID guid = cmd.Param(1);
    const CValueArray* values = m_Manager.GetConfigStore().GetConfigData(player, guid);
    // Resources before RESOURCE_LIVINGSPACE_USED are multiplied by the number of parts, so a price
    // of 20 with 3 parts needs 60. A value missing from the configuration counts as 0.
    int32_t costs[6] = {};
    for (int32_t i = 0; i < 6 && values; ++i)
        if (const CValueEntry* entry = values->Lookup(static_cast<uint32_t>(COST_VALUE_IDS[i])))
            costs[i] = entry->GetInt() * (i < RESOURCE_LIVINGSPACE_USED ? parts : 1);
    // Compares every resource before the first one is taken, so a shortage leaves the stock
    // untouched. Living space is a limit and not a stock: what is free is the total less the space
    // already used.
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t available = i == RESOURCE_LIVINGSPACE_USED
                                      ? owner->GetResource(RESOURCE_LIVINGSPACE) - owner->GetResource(RESOURCE_LIVINGSPACE_USED)
                                      : owner->GetResource(i);
        if (costs[i] > available) {
            // The command runs on all machines, but the message belongs on the screen of the
            // player who is short.
            if (player == m_Manager.GetLocalPlayer() && PART_SHORT_MESSAGES[i] >= 0)
                m_Manager.GetEconomy().Feedback().ShowInfoMessage(PART_SHORT_MESSAGES[i], -1, INFO_SHORT_PART);
            return;
        }
    }
    // Living space used is left out here: it is compared above but not charged. The refund below
    // runs over the same range and must be kept in step with this loop.
    for (int32_t i = 0; i < RESOURCE_LIVINGSPACE_USED; ++i)
        owner->AddResource(i, -costs[i]);
    std::vector<HID> made;
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t base = 1 + p * PART_RECORD_WORDS;
        CHandle* part = CreateBuilding(cmd.Param(base), player, cmd.Param(base + 1), cmd.Param(base + 2),
                                       cmd.Param(base + 3), cmd.Param(base + 4));
        // Stops at the first failure, so made holds an unbroken run of parts from the start, and
        // its first entry is part 0.
        if (!part)
            break;
        made.push_back(part->GetHID());
    }
    if (made.empty()) {
        // Not one part stands: the payment goes back.
        for (int32_t i = 0; i < RESOURCE_LIVINGSPACE_USED; ++i)
            owner->AddResource(i, costs[i]);
        return;
    }
    CHandle* master = AnyHandle(made.front());
    // Word 0 holds the number of slaves, then one HID follows for each. Slots of parts that were
    // not made are filled with HID_NONE: with 3 parts ordered and 2 made the block is 2, the
    // second part's HID, HID_NONE.
    CMessageBlock slaves = CMessageBlock::WithCount(PMSG_BUILDING_SETSLAVELIST, parts);
    slaves.SetParam(0, parts - 1);
    for (int32_t i = 1; i < parts; ++i)
        slaves.SetParam(i, i < static_cast<int32_t>(made.size()) ? made[static_cast<size_t>(i)] : HID_NONE);
    master->SendMessage(slaves);
    Delivery how;
    how.queue = true;
    how.success = CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {});
    how.fault = how.success;
    how.ack = ACK_ORDER;
    how.clears = true;
    Frame(OwnUnits(*hids), CMessageBlock(PMSG_CONSTRUCT_BUILDING, {master->GetHID()}), how);
}

// Word 0 names a building, or is HID_NONE for the player's own production queue. The player in
// word 2 counts only in the second case; for a building, OwnUnit decides whether the sender may
// order it.
void CPlayerCommands::Produce(const CMessageBlock& cmd)
{
    if (cmd.Count() < 3)
        return;
    const HID buildingHid = cmd.Param(0);
    const GUID guid = cmd.Param(1);
    const int32_t player = cmd.Param(2);
    if (buildingHid == HID_NONE && (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !MayActFor(player))) {
        Refuse(cmd, "Produktion f\xfcr einen anderen Spieler");
        return;
    }
    // Every machine loads the models before the unit appears: the preload commands go out
    // through the network engine, and run here at once when there is none.
    std::vector<GUID> preload = {guid};
    // Appends to preload, not to the table being walked, so the ordered GUID stays first in the
    // list.
    for (const auto& pair : PRELOAD_PAIRS)
        if (pair[0] == guid)
            preload.insert(preload.end(), {pair[1], pair[2]});
    CGameEngine* engine = m_Manager.GetGameEngine();
    IGameNetwork* network = engine ? engine->GetNetwork() : nullptr;
    for (GUID model : preload) {
        // Word count 1 and then the GUID, the layout of a command: id, number of words, words.
        if (network)
            network->PostCommand({PCMD_PRELOAD_MODEL, 1, model});
        else
            m_Manager.Services().PreloadModel(model);
    }
    if (buildingHid == HID_NONE) {
        m_Manager.GetEconomy().ProductionQueue().Add(guid, player);
        return;
    }
    if (CHandle* building = OwnUnit(buildingHid))
        building->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {guid}));
}

// Counterpart of Produce with the same split between building and player queue, but another
// layout: the GUID is in word 3, and word 1 is used only when a building is named, which gets it
// together with the GUID.
void CPlayerCommands::CancelProduction(const CMessageBlock& cmd)
{
    if (cmd.Count() < 4)
        return;
    const HID buildingHid = cmd.Param(0);
    const int32_t player = cmd.Param(2);
    const GUID guid = cmd.Param(3);
    if (buildingHid == HID_NONE) {
        if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !MayActFor(player)) {
            Refuse(cmd, "Produktion f\xfcr einen anderen Spieler");
            return;
        }
        m_Manager.GetEconomy().ProductionQueue().Remove(guid, player, false);
        return;
    }
    if (CHandle* building = OwnUnit(buildingHid))
        building->SendMessage(CMessageBlock(PMSG_BUILDING_DELMAKEGUID, {cmd.Param(1), guid}));
}

void CPlayerCommands::SetMeetingPoint(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 2);
    if (!hids)
        return;
    Delivery how;
    // Sent synchronously without acknowledgement or clearing, so orders that the buildings have
    // deferred stay in place.
    how.send = true;
    Frame(OwnUnits(*hids), CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT, {cmd.Param(0), cmd.Param(1)}), how);
}

// Sends the units to the building and has it quarter each one on arrival. For a target that can
// walk, the meeting place is settled first and the units walk to that point instead of to the
// building.
void CPlayerCommands::EnterBuilding(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    CHandle* building = AnyHandle(cmd.Param(0));
    if (!building)
        return;
    std::vector<CHandle*> units;
    for (CHandle* unit : OwnUnits(*hids))
        if (unit->CheckMatchBits(ENTER_MATCH))
            units.push_back(unit);
    // Must stay ahead of the ship branch, which reads units.front().
    if (units.empty())
        return;
    CMessageBlock walk(PMSG_PTTOPT_FINDTO, {building->GetHID(), -1, 1});
    if (building->HasProperty(PROPERTY_WALKING, false)) {
        // A ship: units and ship meet at the water's edge.
        const Fixed reach = WrapAdd(WrapAdd(units.front()->GetColRadius(), building->GetColRadius()), SHIP_BOARDING_REACH);
        CPoint2D target;
        // The building answers in the message itself: on a return of 1 the two -1 words have been
        // replaced by the position. The ship then gets no sailing order here, and the units come
        // to that position.
        CMessageBlock gather(PMSG_QUARTER_GET_GATHERPOS, {-1, -1});
        if (building->SendMessage(gather) == 1) {
            target = CPoint2D(gather.Param(0), gather.Param(1));
        } else {
            const PathPlanner* planner = m_Manager.World().GetPathPlanner();
            const auto meeting = planner ? FindShipMeetingPoint(*planner, *units.front(), *building) : std::nullopt;
            if (!meeting)
                return;
            target = meeting->Units;
            // The meeting point in words 0 and 1, then one HID per unit, hence size + 2: three
            // units make five words.
            CMessageBlock waiting = CMessageBlock::WithCount(PMSG_QUARTER_SET_WAITINGLIST, int32_t(units.size()) + 2);
            waiting.SetParam(0, target.m_x);
            waiting.SetParam(1, target.m_z);
            for (size_t i = 0; i < units.size(); ++i)
                waiting.SetParam(int32_t(i) + 2, units[i]->GetHID());
            building->PostMessage(waiting, true);
            // The ship sails to its own point of the meeting, while the units get the one on their
            // side. On arrival it receives the message to load the waiting units, so the list has
            // to be posted before this order.
            const CMessageBlock sail(PMSG_PTTOPT_FINDTO, {meeting->Ship.m_x, meeting->Ship.m_z, -1, DIRECTION_NONE, -1, 1});
            // Not interrupting: that would abort the garrison behaviour and with it the waiting
            // list just set, and the ship would arrive to load nobody.
            building->QueueOrder(COrder(sail, CMessageBlock(PMSG_QUARTER_LOAD_WAITING, {}), building->GetHID(), std::nullopt,
                                        HID_INVALID),
                                 false);
        }
        walk = CMessageBlock(PMSG_PTTOPT_FINDTO, {target.m_x, target.m_z, reach, DIRECTION_NONE, -1, 1});
    }
    const int32_t release = building->CheckMatchBits(ENTER_WORKPLACE_MATCH) ? 8 : 4;
    bool first = true;
    // Not done through Frame, which delivers one message to all: here the message on arrival
    // carries the unit's own HID and goes to the building, not to the unit.
    for (CHandle* unit : units) {
        unit->QueueOrder(COrder(walk, CMessageBlock(PMSG_QUARTER_QUARTER, {unit->GetHID()}), building->GetHID(), std::nullopt,
                                HID_INVALID),
                         true);
        if (IsDirect()) {
            if (first)
                PlayUnitResponse(*unit, ACK_ORDER);
            unit->ClearMsgQueue();
        }
        first = false;
        // Sent after the order is queued and to every unit, direct command or not.
        unit->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {release, 1, -1}));
    }
}

// Both the building and the unit must be the sender's to order; otherwise nothing happens. The
// building lets the unit go first, then the unit's status is set.
void CPlayerCommands::LeaveBuilding(const CMessageBlock& cmd)
{
    CHandle* building = OwnUnit(cmd.Param(0));
    CHandle* unit = OwnUnit(cmd.Param(1));
    if (!building || !unit)
        return;
    building->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTER, {unit->GetHID()}));
    unit->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {4, 1, -1}));
}

// Buildings are told to demolish themselves, while wall pieces and towers are removed directly
// with KillHandle. Listed objects that are none of these are skipped.
void CPlayerCommands::Demolish(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    for (CHandle* object : OwnUnits(*hids)) {
        if (object->HasProperty(PROPERTY_BUILDING, false)) {
            object->SendMessage(CMessageBlock(PMSG_BUILDING_DEMOLISH, {}));
            continue;
        }
        const bool wall = object->HasProperty(PROPERTY_PATTERN, false);
        const bool tower = object->HasProperty(PROPERTY_TOWER, false);
        if (!wall && !tower)
            continue;
        // Asked before the kill, since a refusal must leave the tower standing. Objects earlier in
        // the list are already demolished by then.
        if (tower && object->SendMessage(CMessageBlock(PMSG_TOWER_IS_FREE, {})) == 0)
            return; // the tower refuses: it and the objects after it stay
        if (wall)
            // TODO: the tower standing on the wall piece's pattern is asked first once the
            // pattern engine can name it.
            object->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PID, {}));
        m_Manager.KillHandle(object->GetHID());
    }
}

// The tax level v, 0 to 100, sets morale to 100 - v: a tax of 30 gives a morale of 70. The range
// test keeps that result within 0 to 100 as well.
void CPlayerCommands::SetTax(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0), v = cmd.Param(1);
    if (cmd.Count() < 2 || v < 0 || v > 100 || player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !MayActFor(player))
        return;
    CHandle* market = nullptr;
    for (GUID guid : TAX_BUILDINGS)
        if ((market = m_Manager.Registry().FindNearestToOrigin(player, guid)))
            break;
    // Without a tax building neither the tax nor the morale changes.
    if (!market)
        return;
    market->SendMessage(CMessageBlock(PMSG_TRADING_SET_TAXLEVEL, {v}));
    // The morale is set twice, in the worker pool and on each existing bond slave, and both must
    // get the same value.
    m_Manager.GetEconomy().WorkerPool().SetMorale(player, 100 - v);
    // Walks all slots of the player's list up to its capacity; empty slots give null and are
    // passed over.
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(player); ++slot)
        if (CHandle* h = m_Manager.Registry().InSlot(player, slot))
            if (h->HasProperty(PROPERTY_BOND_SLAVE, false))
                h->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMORALE, {100 - v, 0}));
}
