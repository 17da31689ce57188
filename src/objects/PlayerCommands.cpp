/*
 * Turns player commands into messages and orders for the objects they name. ExecuteCommandFrom
 * notes how a command came in, offers it to the recorder and hands it to an executor registered
 * for its id or to a CPlayerCommands made for this one sender. Execute finds the handler in a
 * table built once; many ids share RunSimpleRow, which works from a data row, and the others have
 * methods of their own. RunSimpleRow checks length and ownership, then delivers through Frame and
 * Deliver. The economy object holds the sender and the direct flag while a command runs.
 */
#include "objects/PlayerCommands.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/CommandRecorder.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/GroupCommandMsg.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace {
// Deliver turns these into PostMessage with a second argument of true, PostMessage with false, and
// SendMessage.
enum DeliveryKind { POST, POST_QUIET, SEND };

// A command of one of two layouts: "k values, n, HIDs" (units) or "HID, k values" (one object);
// the message carries the k values followed by the row's fixed words.
struct SimpleRow {
    int32_t id;
    // Picks the layout: true for the form with one object, false for the counted list of units.
    bool handle;
    // The number k of values. In the unit layout it is also the index of the count n, which
    // follows them.
    int32_t values;
    int32_t msg;
    DeliveryKind how;
    // Action of the sound a unit answers with; 0 for no answer.
    int32_t ack;
    // Whether a direct command also clears the unit's message queue.
    bool clears;
    // Lets several commands share one message: both siege modes send 0xE2E, one with 2 and the
    // other with 1.
    std::vector<int32_t> fixed;
    // Used in the unit layout only, where it tests the first value as a HID. The default lets a
    // row leave it out.
    bool targetMustExist = false;
};

constexpr int32_t UNIT_RESPONSE_KIND = 24;
constexpr int32_t UNIT_RESPONSE_FLAGS = 2;

// Built on the first call and shared from then on. An example is PCMD_TRADE with two values: the
// parameters a, b, 2, h1, h2 become message 0x12B with a and b, posted to h1 and h2.
const std::map<int32_t, SimpleRow>& SimpleRows()
{
    static const std::map<int32_t, SimpleRow> rows = [] {
        const SimpleRow list[] = {
            {PCMD_MINE_GOLD, false, 1, 0x107, POST, ACK_ORDER, true, {}},
            {PCMD_CUT_WOOD, false, 1, PMSG_LUMBERING, POST, ACK_ORDER, true, {}, true},
            {PCMD_HARVEST, false, 1, 0x10C, POST, ACK_ORDER, true, {}},
            {PCMD_FISH, false, 1, 0x137, POST, ACK_ORDER, true, {}},
            {PCMD_BOARD_BOAT, false, 1, 0x10E, POST, ACK_ORDER, true, {}},
            {PCMD_FIREGUARD, false, 1, 0x135, POST, 0, false, {}},
            {PCMD_DISMOUNT, false, 0, 0x20D, POST, 0, true, {}},
            {PCMD_LEAVE_BOAT, false, 0, 0x20E, POST, 0, true, {}},
            {PCMD_DIVE, false, 0, 0x118, POST, 0, true, {}},
            {PCMD_SURFACE, false, 0, 0x218, POST, 0, true, {}},
            {PCMD_START_MASKING, false, 0, 0x119, POST, 0, true, {}},
            {PCMD_END_MASKING, false, 0, 0x219, POST, 0, true, {}},
            {PCMD_ASSASSIN_GO_DOWN, false, 0, 0x11C, POST, 0, true, {}},
            {PCMD_ASSASSIN_GO_UP, false, 0, 0x21C, POST, 0, true, {}},
            {PCMD_SIEGE_MODE_2, false, 0, 0xE2E, POST_QUIET, 0, false, {2}},
            {PCMD_SIEGE_STOP, false, 0, 0x292E, POST_QUIET, 0, false, {}},
            {PCMD_SIEGE_MODE_1, false, 0, 0xE2E, POST_QUIET, 0, false, {1}},
            {PCMD_HEALING_ORDER, false, 1, 0x81D, POST, 0, true, {}},
            {PCMD_RIDING_ORDER, false, 1, 0xC0D, POST, 0, false, {}},
            {PCMD_WALK_ORDER, false, 1, 0x3900, POST, 0, true, {}},
            {PCMD_QUARTER_ORDER, false, 1, 0x1B17, POST, 0, false, {}},
            {PCMD_TRADE, false, 2, 0x12B, POST, 0, false, {}},
            {PCMD_EVOKE_GHOST, true, 1, 0x11A, POST, 0, true, {}},
            {PCMD_EVOKE_ANIMAL, true, 1, 0x120, POST, 0, true, {0}},
            {PCMD_EVOKE_ANIMAL2, true, 1, 0x120, POST, 0, true, {1}},
            {PCMD_EVOKE_ANIMAL3, true, 1, 0x120, POST, 0, true, {2}},
            {PCMD_BANISH, true, 1, 0x11F, POST, 0, true, {}},
            {PCMD_TRAIN_STOP, true, 0, 0x321, SEND, 0, false, {}},
            {PCMD_TOGGLE_TENT, true, 0, 0x12A, SEND, 0, false, {}},
            {PCMD_BOMBERMAN_ORDER, true, 2, 0x124, POST, 0, true, {}},
            {PCMD_BOMBERMAN_ORDER2, true, 2, 0x424, POST, 0, true, {}},
            {PCMD_KILLER_ORDER, true, 2, 0x125, POST, 0, true, {}},
            {PCMD_KILLER_ORDER2, true, 2, 0x425, POST, 0, true, {}},
            {PCMD_SAP, true, 2, 0x134, SEND, 0, false, {}},
            {PCMD_SET_BUILDING_VALUE, true, 1, 0x3303, SEND, 0, false, {}},
            {PCMD_EMPTY_BUILDING, true, 0, PMSG_QUARTER_DISQUARTERALL, SEND, 0, false, {0}},
            {PCMD_EMPTY_BUILDING2, true, 0, PMSG_QUARTER_DISQUARTERALL, SEND, 0, false, {1}},
            {PCMD_PATTERN_ACTION, true, 0, 0x20229, POST, 0, false, {}},
            {PCMD_OPEN_DOOR, true, 0, 0x2303, SEND, 0, false, {}},
            {PCMD_CLOSE_DOOR, true, 0, 0x2403, SEND, 0, false, {}},
        };
        std::map<int32_t, SimpleRow> map;
        // If an id were listed twice, emplace would keep the first row.
        for (const SimpleRow& row : list)
            map.emplace(row.id, row);
        return map;
    }();
    return rows;
}

// The wall-piece message that follows a door command.

using Handler = CPlayerCommands::Handler;
} // namespace

// The dispatch table: command id -> handler. Ids not named here do nothing.
struct CPlayerCommandsTable {
    static const std::map<int32_t, Handler>& Get()
    {
        static const std::map<int32_t, Handler> table = [] {
            std::map<int32_t, Handler> t;
            // The simple rows go in first, so a line below that names the same id would replace
            // the row's handler.
            for (const auto& [id, row] : SimpleRows())
                t[id] = &CPlayerCommands::RunSimpleRow;
            t[PCMD_GROUP_ORDER] = &CPlayerCommands::GroupOrder;
            t[PCMD_FORM_BANNER] = &CPlayerCommands::FormBanner;
            t[PCMD_DISBAND_BANNER] = &CPlayerCommands::DisbandBanner;
            t[PCMD_SET_FORMATION] = &CPlayerCommands::SetFormation;
            // A handler is given nothing but the command, so one that is bound to several ids can
            // tell them apart only by the command's id.
            t[PCMD_ATTACK] = &CPlayerCommands::Attack;
            t[PCMD_ATTACK2] = &CPlayerCommands::Attack;
            t[PCMD_STOP] = &CPlayerCommands::Stop;
            t[PCMD_SCATTER_UNITS] = &CPlayerCommands::ScatterUnits;
            t[PCMD_KILL_UNITS] = &CPlayerCommands::KillUnits;
            t[PCMD_SET_ATTACK_MODE] = &CPlayerCommands::SetAttackMode;
            t[PCMD_CONSTRUCT] = &CPlayerCommands::Construct;
            // Deliver is overloaded; the cast picks the version that takes just a command.
            t[PCMD_DELIVER] = static_cast<Handler>(&CPlayerCommands::Deliver);
            t[PCMD_HUNT] = &CPlayerCommands::Hunt;
            t[PCMD_HUNT2] = &CPlayerCommands::Hunt;
            t[PCMD_START_HEALING] = &CPlayerCommands::Healing;
            t[PCMD_STOP_HEALING] = &CPlayerCommands::Healing;
            t[PCMD_CAST_SPELL] = &CPlayerCommands::CastSpell;
            t[PCMD_ARM] = &CPlayerCommands::Arm;
            t[PCMD_ARM2] = &CPlayerCommands::Arm;
            t[PCMD_SET_VARIANT_A] = &CPlayerCommands::SetVariant;
            t[PCMD_SET_VARIANT_B] = &CPlayerCommands::SetVariant;
            t[PCMD_SIEGE_SET] = &CPlayerCommands::SiegeSet;
            t[PCMD_SIEGE_ORDER_A] = &CPlayerCommands::SiegeOrder;
            t[PCMD_SIEGE_ORDER_B] = &CPlayerCommands::SiegeOrder;
            t[PCMD_SIEGE_AIM] = &CPlayerCommands::SiegeAim;
            t[PCMD_TRAIN_FORWARD] = &CPlayerCommands::Train;
            t[PCMD_TRAIN_BACKWARD] = &CPlayerCommands::Train;
            t[PCMD_PITCH_TENT] = &CPlayerCommands::PitchTent;
            t[PCMD_TURN_TO] = &CPlayerCommands::TurnTo;
            t[PCMD_PLUNDER] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_SPECIAL_MOVE] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_SPECIAL_MOVE2] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_INFLUENCE] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_SELF_HEAL] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_SPELL_ON_TARGET] = &CPlayerCommands::ExtraEnergyCommand;
            t[PCMD_MSGQUEUE] = &CPlayerCommands::MessageQueue;
            t[PCMD_SEND_MESSAGE] = &CPlayerCommands::SendMessageCommand;
            t[PCMD_MAN_SIEGE_ENGINE] = &CPlayerCommands::ManSiegeEngine;
            t[PCMD_DOCK_AT_WALL] = &CPlayerCommands::DockAtWall;
            t[PCMD_CUT_NEAREST_TREE] = &CPlayerCommands::CutNearestTree;
            t[PCMD_HEADHUNTER] = &CPlayerCommands::HeadHunter;
            t[PCMD_MSGQUEUE_GROUP] = &CPlayerCommands::MessageQueue;
            t[PCMD_PLACE_BUILDING] = &CPlayerCommands::PlaceBuilding;
            t[PCMD_PLACE_BUILDING_PARTS] = &CPlayerCommands::PlaceBuildingParts;
            t[PCMD_PRODUCE] = &CPlayerCommands::Produce;
            t[PCMD_CANCEL_PRODUCTION] = &CPlayerCommands::CancelProduction;
            t[PCMD_SET_MEETING_POINT] = &CPlayerCommands::SetMeetingPoint;
            t[PCMD_ENTER_BUILDING] = &CPlayerCommands::EnterBuilding;
            t[PCMD_LEAVE_BUILDING] = &CPlayerCommands::LeaveBuilding;
            t[PCMD_DEMOLISH] = &CPlayerCommands::Demolish;
            t[PCMD_SET_TAX] = &CPlayerCommands::SetTax;
            t[PCMD_ADD_RESOURCE] = &CPlayerCommands::AddResource;
            t[PCMD_SEND_TRIBUTE] = &CPlayerCommands::SendTribute;
            t[PCMD_MARKET_TRADE] = &CPlayerCommands::MarketTrade;
            t[PCMD_SET_WORKER_RATES] = &CPlayerCommands::SetWorkerRates;
            t[PCMD_SET_WORKER_RATIO] = &CPlayerCommands::SetWorkerRatio;
            t[PCMD_SET_WORKER_PRIORITIES] = &CPlayerCommands::SetWorkerPriorities;
            t[PCMD_RING_ALARM] = &CPlayerCommands::Alarm;
            t[PCMD_END_ALARM] = &CPlayerCommands::Alarm;
            t[PCMD_RELEASE_WORKERS] = &CPlayerCommands::ReleaseWorkers;
            t[PCMD_START_COUNTER_UPGRADE] = &CPlayerCommands::StartCounterUpgrade;
            t[PCMD_APPLY_UPGRADE] = &CPlayerCommands::ApplyUpgrade;
            t[PCMD_REMOVE_UPGRADE] = &CPlayerCommands::RemoveUpgrade;
            t[PCMD_SET_DIPLOMACY] = &CPlayerCommands::SetDiplomacy;
            t[PCMD_SET_SHARED_VIEW] = &CPlayerCommands::SetSharedView;
            t[PCMD_SET_PLAYER_ATTACK_MODE] = &CPlayerCommands::PlayerFightCommand;
            t[PCMD_SET_PLAYER_FIGHT_MODE] = &CPlayerCommands::PlayerFightCommand;
            t[PCMD_SET_PLAYER_BEHAVIOUR] = &CPlayerCommands::PlayerFightCommand;
            t[PCMD_SET_HANDLE_ATTACK_MODE] = &CPlayerCommands::PlayerFightCommand;
            t[PCMD_SET_HANDLE_BEHAVIOUR] = &CPlayerCommands::PlayerFightCommand;
            t[PCMD_MAP_SIGNAL] = &CPlayerCommands::MapSignal;
            t[PCMD_CHAT] = &CPlayerCommands::Chat;
            t[PCMD_SAVE_GAME] = &CPlayerCommands::SaveGame;
            t[PCMD_SAVE_CHECKSUM_DUMP] = &CPlayerCommands::SaveGame;
            t[PCMD_MOUNT] = &CPlayerCommands::Mount;
            t[PCMD_RECONNOITRE] = &CPlayerCommands::Reconnoitre;
            t[PCMD_PLAY_ANIMATION] = &CPlayerCommands::Animation;
            t[PCMD_STOP_ANIMATION] = &CPlayerCommands::Animation;
            t[PCMD_SET_MODEL_STATE_A] = &CPlayerCommands::SetModelState;
            t[PCMD_SET_MODEL_STATE_B] = &CPlayerCommands::SetModelState;
            t[PCMD_PRELOAD_MODEL] = &CPlayerCommands::PreloadModel;
            t[PCMD_CAMERA] = &CPlayerCommands::Camera;
            t[PCMD_CHECKSUM] = &CPlayerCommands::Checksum;
            t[PCMD_BUY_ELITE_UNIT] = &CPlayerCommands::BuyEliteUnit;
            t[PCMD_TAKE_ELITE_UNIT] = &CPlayerCommands::TakeEliteUnit;
            t[PCMD_GROUP_WALL_WALK] = &CPlayerCommands::GroupWallWalk;
            t[PCMD_LINE_TOOL] = &CPlayerCommands::LineTool;
            t[PCMD_LINE_TOOL_CANCEL] = &CPlayerCommands::LineToolCancel;
            t[PCMD_SET_BUILDING_CLICK] = &CPlayerCommands::SetBuildingClick;
            t[PCMD_LOAD_CASTLE_TEMPLATE] = &CPlayerCommands::LoadCastleTemplate;
            t[PCMD_BUILD_CASTLE_PLAN] = &CPlayerCommands::BuildCastlePlan;
            t[PCMD_CANCEL_CASTLE_PLAN] = &CPlayerCommands::CancelCastlePlan;
            t[PCMD_TOGGLE_PLANNED_REMOVAL] = &CPlayerCommands::TogglePlannedRemoval;
            t[PCMD_PATTERN_COMMAND] = &CPlayerCommands::PatternCommand;
            t[PCMD_BUILD_ON_PATTERN] = &CPlayerCommands::BuildOnPattern;
            t[PCMD_BUILD_AT_HANDLE] = &CPlayerCommands::BuildAtHandle;
            t[PCMD_REPLACE_PATTERN] = &CPlayerCommands::ReplacePattern;
            t[PCMD_UPGRADE_PATTERN] = &CPlayerCommands::ReplacePattern;
            for (int32_t id : {PCMD_SET_GAME_END_STATUS, PCMD_SET_GAME_SPEED, PCMD_SET_CHECKSUM_TIME, PCMD_SET_SYNC_COUNT,
                               PCMD_SET_AKT_PLAYER})
                t[id] = &CPlayerCommands::GameControl;
            return t;
        }();
        return table;
    }
};

CPlayerCommands::CPlayerCommands(CHandleManager& manager, int32_t sender) : m_Manager(manager), m_Sender(sender) {}

// True means that a handler ran, not that anything happened: a command that its handler refuses,
// or that names no unit of the sender, also gives true.
bool CPlayerCommands::Execute(const CMessageBlock& command)
{
    if (!IsPlayerCommandId(command.Id()))
        return false;
    const auto& table = CPlayerCommandsTable::Get();
    auto it = table.find(command.Id());
    if (it == table.end())
        return false;
    (this->*(it->second))(command);
    return true;
}

CHandleManagerEconomy& CPlayerCommands::Economy() const { return m_Manager.GetEconomy(); }
bool CPlayerCommands::IsDirect() const { return Economy().IsDirectCommand(); }

// Null when there is no game engine, so the result has to be tested.
CPlayer* CPlayerCommands::Player(int32_t index) const
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    return engine ? engine->GetPlayer(index) : nullptr;
}

bool CPlayerCommands::MayControlOtherUnits() const
{
    // The developer switch holds on this machine alone: in a network game the others would
    // refuse the order and the game would part. A replay follows the switch of its record.
    if (Economy().Settings().m_IsNetworkGame)
        return false;
    const CCommandRecorder& record = m_Manager.GetRecorder();
    if (record.IsPlayingBack())
        return record.ReplayControlsOtherUnits();
    const CGameEngine* engine = m_Manager.GetGameEngine();
    return engine && engine->IsControlOtherUnits();
}

bool CPlayerCommands::MayActFor(int32_t player) const { return IsGameSender() || m_Sender == player; }

bool CPlayerCommands::IsHostSender() const
{
    return IsGameSender() || m_Sender == Economy().Settings().m_HostPlayer;
}

bool CPlayerCommands::CheatsAllowed() const
{
    const CCommandSettings& s = Economy().Settings();
    return !s.m_IsNetworkGame || s.m_CheatsInNetworkGame;
}

// Writes a log line and nothing else; the caller has to leave by itself.
void CPlayerCommands::Refuse(const CMessageBlock& cmd, const char* why) const
{
    Logger().Warning("Befehl 0x%08X von Spieler %d abgewiesen: %s\n", static_cast<unsigned>(cmd.Id()), m_Sender, why);
}

// The parameters are floats carried bit for bit in integer words, so they are reinterpreted and
// not converted: 1.0f arrives as 1065353216. The position must lie in the half-open range from 0
// to the world size on both ground axes. Height and direction need only stay within the longer
// side, in either sign, which keeps out infinities and absurdly large values.
bool CPlayerCommands::PlacementOnMap(int32_t directionBits, int32_t xBits, int32_t yBits, int32_t zBits) const
{
    const float sizeX = m_Manager.GetWorldSizeX(), sizeZ = m_Manager.GetWorldSizeZ();
    const float extent = std::max(sizeX, sizeZ);
    const float x = std::bit_cast<float>(xBits), z = std::bit_cast<float>(zBits);
    const float y = std::bit_cast<float>(yBits), direction = std::bit_cast<float>(directionBits);
    // Written so that NaN fails every comparison.
    return x >= 0.0f && x < sizeX && z >= 0.0f && z < sizeZ && std::fabs(y) <= extent &&
           std::fabs(direction) <= extent;
}

// Wider than PlacementOnMap: with world sides of 1000 and 800, everything from -1000 to 2000
// passes, both ends included. NaN fails here as well.
bool CPlayerCommands::NearMap(float value) const
{
    const float extent = std::max(m_Manager.GetWorldSizeX(), m_Manager.GetWorldSizeZ());
    return value >= -extent && value <= 2.0f * extent;
}

// Looks the object up without asking who owns it; OwnUnit adds that test.
CHandle* CPlayerCommands::AnyHandle(HID hid) const { return IsNoHID(hid) ? nullptr : m_Manager.GetHandle(hid, false); }

CHandle* CPlayerCommands::OwnUnit(HID hid) const
{
    CHandle* h = AnyHandle(hid);
    // An unknown object and one of another player give the same null, so callers cannot tell them
    // apart. The game as sender passes for every list, and so does a player who may control other
    // units.
    if (!h || (!IsGameSender() && h->GetHandleList() != m_Sender && !MayControlOtherUnits()))
        return nullptr;
    return h;
}

// Reads a count at countParam and that many HIDs behind it. An empty optional means a bad length,
// already logged; a count of 0 is valid and gives an empty list. With six parameters and
// countParam 1 there is room for 6 - 1 - 1 = 4 HIDs, so a count of 5 is refused. Words behind the
// counted HIDs are ignored.
std::optional<std::vector<HID>> CPlayerCommands::ReadList(const CMessageBlock& cmd, int32_t countParam) const
{
    const int32_t n = cmd.Param(countParam);
    const int32_t room = cmd.Count() - countParam - 1;
    // This must come before reserve, as a negative count cast to size_t would ask for an enormous
    // block.
    if (countParam >= cmd.Count() || n < 0 || n > room) {
        Refuse(cmd, "Anzahl passt nicht zur L\xe4nge des Befehls");
        return std::nullopt;
    }
    std::vector<HID> hids;
    hids.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        hids.push_back(cmd.Param(countParam + 1 + i));
    return hids;
}

// Keeps the order of the list and leaves out unknown, foreign and repeated units. Without the
// search a unit named twice would get the message twice.
std::vector<CHandle*> CPlayerCommands::OwnUnits(const std::vector<HID>& hids) const
{
    std::vector<CHandle*> units;
    for (HID hid : hids)
        if (CHandle* h = OwnUnit(hid))
            if (std::find(units.begin(), units.end(), h) == units.end())
                units.push_back(h);
    return units;
}

// Copies the first seven parameters and puts the given units in place of the command's own list,
// so units that failed a check can be left out. AddUnit gets them from last to first.
CMessageBlock CPlayerCommands::GroupCommandWithUnits(const CMessageBlock& cmd, const std::vector<CHandle*>& units)
{
    CGroupCommandMsg out;
    out.Create(static_cast<int32_t>(units.size()), cmd.Param(0), cmd.Param(1), cmd.Param(2), cmd.Param(3), cmd.Param(4),
               cmd.Param(5), cmd.Param(6));
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        out.AddUnit((*it)->GetHID());
    // Returned as a copy, since the local message ends with this call.
    return *out.GetBlock();
}

void CPlayerCommands::PlayUnitResponse(CHandle& unit, int32_t action) const
{
    CHandleManagerEconomy& e = Economy();
    // Taken before the tests below, which depend on the local player, the view and a setting. If
    // it were taken after them, the counter would advance differently from one machine to the
    // next.
    const int32_t counter = e.NextUnitResponse();
    const CGameEngine* game = m_Manager.GetGameEngine();
    if ((game && game->IsCinemaScope()) || !e.Settings().m_UnitResponse ||
        unit.GetHandleList() != m_Manager.GetLocalPlayer())
        return;
    m_Manager.GetEconomy().Feedback().PlayActionSound(action, UNIT_RESPONSE_KIND, unit.GetPlayerTypeGUID(), counter, UNIT_RESPONSE_FLAGS);
}

// Queueing wins over sending, and sending over posting. Only a queued order carries the success
// and fault replies; the other two ways ignore them.
void CPlayerCommands::Deliver(CHandle& unit, const CMessageBlock& msg, const Delivery& how, bool first) const
{
    if (how.queue) {
        COrder order(msg, how.success, HID_INVALID, how.fault, HID_INVALID);
        unit.QueueOrder(order, true);
    } else if (how.send) {
        // A receiver may write into the block, as a hit does with its points. The copy keeps msg
        // unchanged for the units that follow.
        CMessageBlock copy = msg;
        unit.SendMessage(copy);
    } else {
        unit.PostMessage(msg, !how.quietly);
    }
    // A command that is not direct is delivered in the same way but plays no sound and does not
    // clear the message queue.
    if (IsDirect()) {
        // One answer per command: of twenty units only the first makes a sound.
        if (first && how.ack)
            PlayUnitResponse(unit, how.ack);
        if (how.clears)
            unit.ClearMsgQueue();
    }
}

// Gives each unit the same message in list order. The first is the first unit that passed the
// ownership test, not the first HID of the command.
void CPlayerCommands::Frame(const std::vector<CHandle*>& units, const CMessageBlock& msg, const Delivery& how) const
{
    bool first = true;
    for (CHandle* unit : units) {
        Deliver(*unit, msg, how, first);
        first = false;
    }
}

// Reads the values and units by the row's layout, joins the values and the fixed words into one
// message and hands it to Frame. PCMD_EVOKE_ANIMAL2 with the parameters h and v, for instance,
// becomes message 0x120 with the words v and 1, posted to h.
void CPlayerCommands::RunSimpleRow(const CMessageBlock& cmd)
{
    // The id is sure to be found, because the dispatch table binds this method only to ids taken
    // from these rows.
    const SimpleRow& row = SimpleRows().at(cmd.Id());
    Delivery how;
    how.send = row.how == SEND;
    how.quietly = row.how == POST_QUIET;
    how.ack = row.ack;
    how.clears = row.clears;
    std::vector<int32_t> words;
    std::vector<CHandle*> units;
    if (row.handle) {
        // One word for the HID plus the values; a longer command is accepted and the rest ignored.
        if (cmd.Count() < 1 + row.values) {
            Refuse(cmd, "zu wenige Parameter");
            return;
        }
        // If the object is unknown or not the sender's, units stays empty and the command ends
        // without a message or a log line.
        if (CHandle* h = OwnUnit(cmd.Param(0)))
            units.push_back(h);
        for (int32_t i = 0; i < row.values; ++i)
            words.push_back(cmd.Param(1 + i));
    } else {
        const auto hids = ReadList(cmd, row.values);
        if (!hids)
            return;
        // ReadList has made sure that the count's index lies inside the command, so the values
        // before it do too.
        for (int32_t i = 0; i < row.values; ++i)
            words.push_back(cmd.Param(i));
        // A target that no longer exists drops the command for the whole group. Of the rows above
        // only PCMD_CUT_WOOD asks for this.
        if (row.targetMustExist && !AnyHandle(cmd.Param(0)))
            return;
        units = OwnUnits(*hids);
    }
    // The receiver finds the fixed words behind the values. PCMD_SIEGE_MODE_2 has no values, so
    // its message holds just the 2.
    words.insert(words.end(), row.fixed.begin(), row.fixed.end());
    CMessageBlock msg = CMessageBlock::WithCount(row.msg, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        msg.SetParam(static_cast<int32_t>(i), words[i]);
    // An empty list of units is allowed here and delivers nothing.
    Frame(units, msg, how);
    // A door command sends its object a second message, after Frame has delivered the row's own.
    // An object that failed the ownership test gets neither.
    if (row.handle && !units.empty()) {
        if (cmd.Id() == PCMD_OPEN_DOOR)
            units.front()->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_OPEN, {0}));
        else if (cmd.Id() == PCMD_CLOSE_DOOR)
            units.front()->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_CLOSE, {0}));
    }
}

bool CHandleManagerCommands::ExecuteCommandFrom(const CMessageBlock& command, int32_t sender, bool direct, bool record)
{
    CHandleManagerEconomy& e = m_Manager.GetEconomy();
    // Set before anything runs, because IsDirect asks the economy for it when Deliver decides on
    // sound and queue.
    e.SetDirectCommand(direct);
    // The recorder gets the command before it runs, so a command that is refused later is handed
    // over as well.
    if (record && m_Manager.GetRecorder().IsRecording()) {
        m_Manager.Recording().RecordCommand(command, sender);
        // A checksum marker that is not recorded is not run either.
        if (command.Id() == PCMD_CHECKSUM && m_Manager.GetRecorder().IsUnrecordedCommand(command))
            return false;
    }
    auto own = m_CommandExecutors.find(command.Id());
    // A registered executor goes before the built-in table and always counts as run. An entry with
    // an empty function is passed over, and the table gets the command.
    if (own != m_CommandExecutors.end() && own->second) {
        own->second(m_Manager, command, direct);
        return true;
    }
    // The previous sender is put back afterwards. If a command of player 1 causes one of player 3
    // to run inside it, the rest of the outer command sees player 1 again.
    const int32_t outer = e.GetCommandSender();
    e.SetCommandSender(sender);
    const bool ran = CPlayerCommands(m_Manager, sender).Execute(command);
    e.SetCommandSender(outer);
    return ran;
}
