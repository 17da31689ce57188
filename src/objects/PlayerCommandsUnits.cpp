// Orders to units: movement, attack and stop, gathering, special actions and the deferred
// storage of commands.
#include "core/Fixed.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/AttackModeMsg.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommands.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "path/GroupManager.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr int32_t ACK_ATTACK = 14;
// Attack translates bit 0 of the command's flags into this bit and bit 2 into the next one.
constexpr int32_t ATTACK_FLAG_BIT0 = 0x100;
constexpr int32_t ATTACK_FLAG_BIT2 = 0x400;
constexpr int32_t ATTACK_MODE_BANNER = 3;
constexpr int32_t WALK_FLAGS = 0x201;
constexpr int32_t VALUE_EXTRA_ENERGY = 15;
// Each variant's mask clears the other's bit before its own is set, so a unit has one of the two
// at a time. The masks also drop whatever lies above the low 16 bits.
constexpr uint32_t VARIANT_A_MASK = 0xEFFF, VARIANT_A_BITS = 0x2000;
constexpr uint32_t VARIANT_B_MASK = 0xDFFF, VARIANT_B_BITS = 0x1000;
constexpr int32_t HUD_SELECTION = 4;
constexpr int32_t ACTION_SOUND_SPECIAL = 31, ACTION_SOUND_SPECIAL_KIND = 66;
// 180 in Fixed, where 4096 stands for 1.
constexpr Fixed TURN_ANGLE = 180 * 4096;
constexpr Fixed SCATTER_FACTOR = 6144; // 1.5
// The tree behaviour's free bit: one of its two work positions is open.
constexpr int32_t MATCHCODE_FREE_TREE = 0x104;

// A unit outside a banner may carry either of the two empty values, so both are tested.
bool InBanner(const CHandle& h) { return h.GetBannerLeaderHID() != HID_NONE && h.GetBannerLeaderHID() != HID_INVALID; }
// A banner's leader carries its own HID as leader and therefore does not count as a follower.
bool FollowsLeader(const CHandle& h) { return InBanner(h) && h.GetBannerLeaderHID() != h.GetHID(); }
} // namespace

// Orders the sender's units to attack. The short form has the target in word 0 and the unit count
// in word 1; the second form has three more words in between and its count in word 4. In both the
// flags follow the unit list.
void CPlayerCommands::Attack(const CMessageBlock& cmd)
{
    const bool second = cmd.Id() == PCMD_ATTACK2;
    const int32_t countParam = second ? 4 : 1;
    const auto hids = ReadList(cmd, countParam);
    if (!hids)
        return;
    // The flags word is always the last parameter.
    const int32_t flagsParam = countParam + 1 + static_cast<int32_t>(hids->size());
    // Makes sure that a word follows the list, since otherwise the last unit's HID would be read
    // as flags. In the short form with 3 units the flags are word 5, so at least 6 words are
    // needed.
    if (flagsParam >= cmd.Count()) {
        Refuse(cmd, "Flags fehlen");
        return;
    }
    const int32_t flags = cmd.Param(cmd.Count() - 1);
    // Only bits 0 and 2 are carried over: flags of 7 become 0x500, and bit 1 is lost.
    int32_t bits = 0;
    if (flags & 1)
        bits |= ATTACK_FLAG_BIT0;
    if (flags & 4)
        bits |= ATTACK_FLAG_BIT2;
    // The translated flags go into word 1 in both forms, so the second form's three extra words
    // move behind them.
    const CMessageBlock msg = second ? CMessageBlock(PMSG_ATTACK, {cmd.Param(0), bits, cmd.Param(1), cmd.Param(2), cmd.Param(3)})
                                     : CMessageBlock(PMSG_ATTACK, {cmd.Param(0), bits});
    std::vector<CHandle*> units;
    // Followers in a banner are left out; leaders and units without a banner get the order.
    for (CHandle* unit : OwnUnits(*hids))
        if (!FollowsLeader(*unit))
            units.push_back(unit);
    Delivery how;
    how.ack = ACK_ATTACK;
    how.clears = true;
    Frame(units, msg, how);
}

// Aborts what the units are doing at once. Their stored commands are dropped only for a direct
// command.
void CPlayerCommands::Stop(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    for (CHandle* unit : OwnUnits(*hids)) {
        unit->AbortAllProperties();
        if (IsDirect())
            unit->ClearMsgQueue();
    }
}

// Spreads the units away from their common centre: each one walks along the line from the centre
// through its own place, to 1.5 times its present distance. With the centre at (10, 10), a unit at
// (14, 10) is 4 away and goes to (16, 10).
void CPlayerCommands::ScatterUnits(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    Logger().Info("Scatter Units\n");
    const std::vector<CHandle*> units = OwnUnits(*hids);
    // A single unit would be its own centre and have no direction to go.
    if (units.size() < 2)
        return;
    // 64-bit sums, because Fixed positions are large: at coordinate 1000, which is 4096000, some
    // 525 units would already overflow 32 bits.
    int64_t sumX = 0, sumZ = 0;
    for (CHandle* u : units) {
        sumX += u->GetPosX();
        sumZ += u->GetPosZ();
    }
    const Fixed cx = static_cast<Fixed>(sumX / static_cast<int64_t>(units.size()));
    const Fixed cz = static_cast<Fixed>(sumZ / static_cast<int64_t>(units.size()));
    const CMessageBlock mark(PMSG_HANDLE_MARKTRIGGERFLAG, {});
    for (CHandle* u : units) {
        const Fixed dx = WrapSub(u->GetPosX(), cx), dz = WrapSub(u->GetPosZ(), cz);
        const Fixed d = FixedLength2D(dx, dz);
        // A unit exactly on the centre has no direction, so it stays where it is and keeps its
        // group.
        if (d <= 0)
            continue;
        // The angle points from the centre to the unit; cosine and sine then turn the longer
        // distance back into x and z.
        const Fixed angle = FixedAtan2(dz, dx);
        const Fixed r = FixedMul(d, SCATTER_FACTOR);
        const Fixed x = WrapAdd(cx, FixedMul(r, FixedCos(angle)));
        const Fixed z = WrapAdd(cz, FixedMul(r, FixedSin(angle)));
        if (IsDirect()) {
            PlayUnitResponse(*u, ACK_ORDER);
            u->ClearMsgQueue();
        }
        CUnitGroup* group = m_Manager.GetGroupManager().FindGroupOf(u);
        CFindToMsg walk(x, z, -1, DIRECTION_NONE, 0, false, WALK_FLAGS);
        u->QueueOrder(COrder(*walk.GetBlock(), mark, HID_INVALID, mark, HID_INVALID), true);
        // The unit now has a goal of its own, so it leaves the group it was walking with.
        m_Manager.GetGroupManager().RemoveFromGroup(group, u, u->GetHID(), false);
    }
}

// Takes each unit out of the selection before it is told to die, so the selection does not keep a
// dying unit.
void CPlayerCommands::KillUnits(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    for (CHandle* unit : OwnUnits(*hids)) {
        m_Manager.GetSelection().RemoveFromSelection(unit);
        unit->PostMessage(CMessageBlock(PMSG_DIE, {}), true);
    }
}

// Buildings and units take the mode by different messages. For a unit, the word about its
// automatic target is sent before the mode, and also when the mode itself is skipped.
void CPlayerCommands::SetAttackMode(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    const int32_t mode = cmd.Param(0);
    for (CHandle* unit : OwnUnits(*hids)) {
        if (unit->HasProperty(PROPERTY_BUILDING, false)) {
            unit->SendMessage(CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {mode}));
            continue;
        }
        unit->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        // Units in a banner do not take mode 3 from this command; other modes reach them as usual.
        if (InBanner(*unit) && mode == ATTACK_MODE_BANNER)
            continue;
        SendFightMode(*unit, mode, false);
    }
}

// Sends the listed units to build at the object in word 0.
void CPlayerCommands::Construct(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    Delivery how;
    how.queue = true;
    how.success = CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {});
    // Success and failure report the same message, so the unit is told that construction is over
    // in either case.
    how.fault = how.success;
    how.ack = ACK_ORDER;
    how.clears = true;
    Frame(OwnUnits(*hids), CMessageBlock(PMSG_CONSTRUCT_BUILDING, {cmd.Param(0)}), how);
}

// The command form, which picks a message for each unit from the goods it carries and passes it to
// the form of Deliver that serves a single unit.
void CPlayerCommands::Deliver(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    Delivery how;
    how.queue = true;
    how.ack = ACK_ORDER;
    how.clears = true;
    bool first = true;
    for (CHandle* unit : OwnUnits(*hids)) {
        int32_t amount = 0, kind = 0;
        unit->GetLoad(amount, kind);
        int32_t msg = 0;
        if (kind == 1)
            msg = 0x608;
        else if (kind == 3)
            msg = 0x607;
        else if (kind == 2)
            msg = unit->HasProperty(PROPERTY_HUNTING, false) ? 0xA16 : unit->HasProperty(PROPERTY_FISHING, false) ? 0x637 : 0x60C;
        else
            continue; // carries nothing to deliver
        // Reached only by units with a matching load, so the first of them that really delivers is
        // passed as first, even when units ahead of it were skipped.
        Deliver(*unit, CMessageBlock(msg, {cmd.Param(0), 1}), how, first);
        first = false;
    }
}

// Unlike Construct and Deliver, this order sets neither queue nor ack and so goes out with the
// defaults of Delivery for both.
void CPlayerCommands::Hunt(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    // From a deferred queue the hunt is posted as the other gathering orders are.
    Delivery how;
    how.clears = true;
    Frame(OwnUnits(*hids), CMessageBlock(PMSG_HUNTING_HUNT, {cmd.Param(0)}), how);
}

// One handler for starting and ending healing; the id chooses the message.
void CPlayerCommands::Healing(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    const int32_t msg = cmd.Id() == PCMD_START_HEALING ? PMSG_HEALING_ESTABLISH : PMSG_HEALING_REMOVE;
    Delivery how;
    how.clears = true;
    // Goes through the raw list instead of OwnUnits in order to notice missing units. Units before
    // a missing one have already received the message, those after it get none, and another
    // player's unit is merely passed over.
    for (HID hid : *hids) {
        CHandle* unit = AnyHandle(hid);
        if (!unit)
            return; // a unit that no longer exists ends the command
        if (OwnUnit(hid))
            Deliver(*unit, CMessageBlock(msg, {}), how, false);
    }
}

// Needs exactly five words: the caster, then four that are passed on unchanged to the spell
// message.
void CPlayerCommands::CastSpell(const CMessageBlock& cmd)
{
    if (cmd.Count() != 5)
        return;
    Delivery how;
    how.clears = true;
    if (CHandle* caster = OwnUnit(cmd.Param(0)))
        Deliver(*caster, CMessageBlock(PMSG_SPELL_CAST, {cmd.Param(1), cmd.Param(2), cmd.Param(3), cmd.Param(4)}), how, true);
}

// The two ids divide a mixed list: PCMD_ARM2 reaches the units that fight from afar, the other id
// all the rest. Units of the wrong sort are skipped silently.
void CPlayerCommands::Arm(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    const bool farFighters = cmd.Id() == PCMD_ARM2;
    Delivery how;
    how.clears = true;
    for (CHandle* unit : OwnUnits(*hids))
        if (unit->HasProperty(PROPERTY_FIGHT_FAR, false) == farFighters)
            Deliver(*unit, CMessageBlock(PMSG_ARMING_GOARM, {}), how, false);
}

// Switches units between two variants that exclude each other, keeping their remaining low upgrade
// bits.
void CPlayerCommands::SetVariant(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    const bool a = cmd.Id() == PCMD_SET_VARIANT_A;
    for (CHandle* unit : OwnUnits(*hids)) {
        const uint32_t mask = m_Manager.GetUpgrades().GetUpgradeBits(unit->GetHID());
        // For variant A, bits 0x1003 become 0x0003 under the mask and then 0x2003. Variant B turns
        // 0x2003 back into 0x1003.
        unit->ApplyUpgradeBits((mask & (a ? VARIANT_A_MASK : VARIANT_B_MASK)) | (a ? VARIANT_A_BITS : VARIANT_B_BITS));
        unit->RefreshHudIfSelected(HUD_SELECTION);
    }
}

// The number of words tells the requests apart. Three words with a 3 in word 1 take the unit in
// word 2 out of the engine, two words unload it with word 1 as argument, and other shapes have no
// effect.
void CPlayerCommands::SiegeSet(const CMessageBlock& cmd)
{
    CHandle* engine = OwnUnit(cmd.Param(0));
    if (!engine)
        return;
    if (cmd.Count() == 3 && cmd.Param(1) == 3)
        engine->PostMessage(CMessageBlock(PMSG_SIEGEENGINE_REMOVE_UNIT, {cmd.Param(2)}), false);
    else if (cmd.Count() == 2)
        engine->PostMessage(CMessageBlock(PMSG_SIEGEENGINE_UNLOAD, {cmd.Param(1)}), false);
}

// Assembles or dismantles the listed engines. An optional word after the list selects the other
// message of each pair.
void CPlayerCommands::SiegeOrder(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    const bool a = cmd.Id() == PCMD_SIEGE_ORDER_A;
    // Position of the optional word: the count in word 0 and the units come before it, so with 2
    // units it is word 3. A command that ends with the list counts as flag 0.
    const int32_t trailing = 1 + static_cast<int32_t>(hids->size());
    const bool flag = cmd.Count() > trailing && cmd.Param(trailing) != 0;
    const int32_t msg = a ? (flag ? PMSG_SIEGEENGINE_FINISH_ASSEMBLY : PMSG_SIEGEENGINE_ASSEMBLE) : (flag ? PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE : PMSG_SIEGEENGINE_DISMANTLE);
    Frame(OwnUnits(*hids), CMessageBlock(msg, {}), Delivery{});
}

// Turns the engine's aim into an order to assemble, preceded by a walk order when the target still
// exists.
void CPlayerCommands::SiegeAim(const CMessageBlock& cmd)
{
    CHandle* engine = OwnUnit(cmd.Param(0));
    if (!engine)
        return;
    CHandle* target = AnyHandle(cmd.Param(1));
    const CMessageBlock done(PMSG_SIEGEENGINE_ASSEMBLE, {});
    // Without a target there is nothing to line up with, so the engine is told to assemble right
    // where it stands.
    if (!target) {
        engine->PostMessage(done, true);
        return;
    }
    // The destination is the engine's own position, with the target's position in the words after
    // it. Assembling follows both success and failure, so a walk that fails does not hold it up.
    const CMessageBlock walk(PMSG_PTTOPT_FINDTO, {engine->GetPosX(), engine->GetPosZ(), -1, target->GetPosX(), target->GetPosZ(), -1, 1});
    engine->QueueOrder(COrder(walk, done, HID_INVALID, done, HID_INVALID), true);
}

// Passes the direction on to the train. A command with just the train sends an empty message; a
// longer one hands over words 1 and 2.
void CPlayerCommands::Train(const CMessageBlock& cmd)
{
    CHandle* train = OwnUnit(cmd.Param(0));
    if (!train)
        return;
    const int32_t msg = cmd.Id() == PCMD_TRAIN_FORWARD ? PMSG_TRAIN_FORWARD : PMSG_TRAIN_BACKWARD;
    train->SendMessage(cmd.Count() == 1 ? CMessageBlock(msg, {}) : CMessageBlock(msg, {cmd.Param(1), cmd.Param(2)}));
}

// Unpacking is tied to the success of the walk, so the tent is not pitched on the way. If the
// place cannot be reached, the carrier is told so instead.
void CPlayerCommands::PitchTent(const CMessageBlock& cmd)
{
    CHandle* carrier = OwnUnit(cmd.Param(0));
    if (!carrier)
        return;
    const int32_t x = cmd.Param(1), z = cmd.Param(2);
    const CMessageBlock walk(PMSG_PTTOPT_FINDTO, {x, z, -1, DIRECTION_NONE, -1, 1});
    carrier->IssueOrder(COrder(walk, CMessageBlock(PMSG_TRANSPORTTENT_UNPACK, {x, z}), HID_INVALID, CMessageBlock(PMSG_TRANSPORTTENT_POS_NOT_REACHED, {}),
                               HID_INVALID));
}

// Turns each unit towards the object in word 0. When a turn succeeds, that object receives a
// release message naming the unit; a failed turn sends nothing.
void CPlayerCommands::TurnTo(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    const HID target = cmd.Param(0);
    for (CHandle* unit : OwnUnits(*hids)) {
        CFindToMsg turn(target, TURN_ANGLE, false, 1);
        unit->QueueOrder(COrder(*turn.GetBlock(), CMessageBlock(PMSG_BUILDING_RELEASEOBJECT, {unit->GetHID()}), target, std::nullopt,
                                HID_INVALID),
                         true);
    }
}

// Answers whether the unit can afford the special and, if pay is set, takes the cost. No
// configuration data, or data without this value, means no cost. Energy equal to the cost is
// enough: 30 against 30 passes and leaves 0.
bool CPlayerCommands::PayExtraEnergy(CHandle& unit, GUID special, bool pay) const
{
    const CValueArray* values = m_Manager.GetConfigStore().GetConfigData(unit.GetHandleList(), special);
    if (!values)
        return true;
    const CValueEntry* entry = values->Lookup(VALUE_EXTRA_ENERGY);
    const int32_t cost = entry ? entry->GetInt() : 0;
    CHandleValues& v = unit.GetValues();
    if (v.GetCurrent(VALUE_EXTRA_ENERGY) < cost) {
        Logger().Info("not enough extraenergy\n");
        return false;
    }
    if (pay)
        v.SetCurrent(VALUE_EXTRA_ENERGY, v.GetCurrent(VALUE_EXTRA_ENERGY) - cost);
    return true;
}

// Common entry for commands that use extra energy. Spells on a target take their own path at the
// top; the rest are checked by PayExtraEnergy, then sounded, then carried out by id.
void CPlayerCommands::ExtraEnergyCommand(const CMessageBlock& cmd)
{
    CHandle* unit = OwnUnit(cmd.Param(0));
    if (!unit)
        return;
    const int32_t id = cmd.Id();
    if (id == PCMD_SPELL_ON_TARGET) {
        const HID target = cmd.Param(1);
        // A spell aimed at the caster itself is dropped before any order is issued.
        if (target == unit->GetHID())
            return;
        // No energy is taken here: the message about it is attached to the order as its success
        // message, so a cast that fails does not trigger it.
        unit->IssueOrder(COrder(CMessageBlock(PMSG_SPELL_CAST, {5, 0, target, cmd.Param(2)}),
                                CMessageBlock(PMSG_HANDLE_TAKEEXTRAENERGY, {target}), HID_INVALID, std::nullopt, HID_INVALID));
        if (IsDirect())
            unit->ClearMsgQueue();
        return;
    }
    // This move has its special GUID in word 2, since word 1 holds the argument that is passed on
    // with the move below.
    const GUID special = id == PCMD_SPECIAL_MOVE2 ? cmd.Param(2) : cmd.Param(1);
    // PCMD_SPECIAL_MOVE2 is only checked here. Its cost travels with the message below, while the
    // other ids pay at once.
    if (!PayExtraEnergy(*unit, special, id != PCMD_SPECIAL_MOVE2))
        return;
    // Influence makes its sound even when it comes from a stored command, and further down it
    // leaves the unit's stored commands alone.
    const bool sound = IsDirect() || id == PCMD_INFLUENCE;
    if (sound && unit->GetHandleList() == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().PlayActionSound(ACTION_SOUND_SPECIAL, ACTION_SOUND_SPECIAL_KIND, special, 0, 0);
    if (IsDirect() && id != PCMD_INFLUENCE)
        unit->ClearMsgQueue();
    switch (id) {
    case PCMD_PLUNDER:
        unit->PostMessage(CMessageBlock(PMSG_PLUNDER_START, {}), true);
        break;
    case PCMD_SPECIAL_MOVE:
        unit->PostMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {0, 0}), true);
        break;
    case PCMD_SPECIAL_MOVE2: {
        // Without configuration data for the special GUID the move costs nothing.
        const int32_t cost = m_Manager.GetConfigStore().GetConfigValue(unit->GetHandleList(), special, VALUE_EXTRA_ENERGY);
        // The cost is the last word, so the unit knows the amount when it has walked there.
        unit->PostMessage(CMessageBlock(PMSG_SPECIALMOVE_WALKANDPERFORM, {1, 1, cmd.Param(1), cost}), true);
        break;
    }
    case PCMD_INFLUENCE:
        unit->PostMessage(CMessageBlock(PMSG_INFLUENCE_RADIUS_UPGRADE, {cmd.Param(2)}), true);
        break;
    case PCMD_SELF_HEAL:
        // Sets hit points straight to the maximum, however few are left.
        unit->GetValues().SetCurrent(VALUE_HITPOINTS, unit->GetValues().GetMax(VALUE_HITPOINTS));
        unit->ShowEffect("data/effects/selbst_heilen.pef");
        break;
    default:
        break;
    }
}

// Stores a command for later. The outer block wraps an inner one: word 0 is the inner id, word 1
// its number of words, then the words themselves. Depending on the inner id it is split up by
// unit, stored whole or carried out at once.
void CPlayerCommands::MessageQueue(const CMessageBlock& cmd)
{
    // The inner length must fit into what remains after those two words, or reading the inner
    // block would run past the outer one. An outer block of 5 words can hold at most 3 inner
    // words.
    if (cmd.Count() < 2 || cmd.Param(1) < 0 || cmd.Param(1) > cmd.Count() - 2) {
        Refuse(cmd, "innerer Befehl passt nicht in den Block");
        return;
    }
    const CMessageBlock inner = CMessageBlock::FromWords(cmd.Words() + 2);
    const int32_t innerId = inner.Id();
    const int32_t outerId = cmd.Id();
    switch (innerId) {
    case PCMD_PLACE_BUILDING:
        // The flag is a member, so it is on just for this call; left on, it would affect the
        // commands that follow.
        m_QueueMode = true;
        PlaceBuilding(inner);
        m_QueueMode = false;
        return;
    case PCMD_CONSTRUCT:
    case PCMD_MINE_GOLD:
    case PCMD_CUT_WOOD:
    case PCMD_HARVEST:
    case PCMD_DELIVER:
    case PCMD_SET_ATTACK_MODE: {
        const auto hids = ReadList(inner, 1);
        if (!hids)
            return;
        // Each unit gets a wrapped command of its own with a list of one, in the same layout this
        // method reads: inner id, 3 words, the argument, count 1, the unit. Units can then work
        // through their queues independently.
        for (CHandle* unit : OwnUnits(*hids))
            unit->AddToMsgQueue(CMessageBlock(outerId, {innerId, 3, inner.Param(0), 1, unit->GetHID()}));
        return;
    }
    case PCMD_GROUP_ORDER: {
        CMessageBlock block = inner;
        CGroupCommandMsg group(&block);
        // As for a wall walk, the declared number of units must not exceed what the list yields.
        if (block.Param(7) > group.GetUnitCount()) {
            Refuse(cmd, "Anzahl passt nicht zur L\xe4nge des Befehls");
            return;
        }
        std::vector<HID> hids;
        for (int32_t i = 0; i < group.GetUnitCount(); ++i)
            hids.push_back(group.GetUnit(i));
        // A group order is stored unsplit, so each unit keeps the full list and the order can
        // still be carried out as a group.
        for (CHandle* unit : OwnUnits(hids))
            unit->AddToMsgQueue(cmd);
        return;
    }
    default:
        Logger().Error("sorry, Befehl wurde noch nicht f\xfcr MsgQueue implementiert \n");
        // Other commands are not stored but run immediately, under the same sender, so the usual
        // checks on ownership apply.
        m_Manager.Commands().ExecuteCommandFrom(inner, m_Sender, false, false);
        return;
    }
}

void CPlayerCommands::SendMessageCommand(const CMessageBlock& cmd)
{
    CHandle* object = OwnUnit(cmd.Param(0));
    const int32_t id = cmd.Param(1);
    if (cmd.Count() < 2 || !object)
        return;
    // Only the game's own messages: ids that carry addresses never come from outside, nor ids
    // whose receiver reads parameter words this command does not carry.
    if (!IsOutsideMessageAccepted(id, 0)) {
        Refuse(cmd, "Nachricht darf nicht von au\xdf" "en kommen");
        return;
    }
    // Only the id travels on; the message has no parameters, which is why the check above asks
    // about 0 words.
    object->SendMessage(CMessageBlock(id, {}));
}

// Sends a unit to cut the free tree nearest to a given cell, which need not be near the unit
// itself.
void CPlayerCommands::CutNearestTree(const CMessageBlock& cmd)
{
    CHandle* unit = OwnUnit(cmd.Param(2));
    if (cmd.Count() < 3 || !unit)
        return;
    // The nearest free tree (its free bit: a work position is open), at any distance.
    const CPoint2D point(IntToFixed(cmd.Param(0)), IntToFixed(cmd.Param(1)));
    MatchRule rule;
    rule.m_Mode = MM_HL_TREELIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_TREE;
    rule.m_MatchCode = MATCHCODE_FREE_TREE;
    CSectorGrid* grid = unit->GetSectorGrid();
    // Without a grid or without a free tree the command ends here, and the unit keeps its present
    // work.
    CHandle* nearest = grid ? grid->FindNearest(point, rule, -1, unit->GetHandleList(), -1) : nullptr;
    if (!nearest)
        return;
    Delivery how;
    how.ack = ACK_ORDER;
    how.clears = true;
    Deliver(*unit, CMessageBlock(PMSG_LUMBERING, {nearest->GetHID()}), how, true);
}

// Hires the head hunter of slot 0 to 2. One that already exists states its own price; otherwise
// the headquarters creates one at the configured price. Both ways meet at the hire message, the
// sound and the text.
void CPlayerCommands::HeadHunter(const CMessageBlock& cmd)
{
    constexpr GUID kHunterGuids[] = {4100, 4101, 4102};
    constexpr int32_t kValuePrice = 12, kDefaultPrice = 500;
    constexpr int32_t TEXT_NO_SILVER = 10002, TEXT_HIRED = 10010;
    constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00;
    constexpr int32_t SHOW_SHORT_MS = 4000, SHOW_HIRED_MS = 6000;
    const int32_t slot = cmd.Param(0);
    if (cmd.Count() < 4 || slot < 0 || slot > 2)
        return;
    CHandle* headquarters = OwnUnit(cmd.Param(3));
    // Without a headquarters the employer is -1. Only the game as sender gets past the next check
    // in that case.
    const int32_t employer = headquarters ? headquarters->GetHandleList() : -1;
    if (!IsGameSender() && !headquarters)
        return; // a player hires only at its own headquarters
    CPlayer* payer = Player(employer);
    // The price is kept in RESOURCE_ORE, which the texts call silver. The notice appears only on
    // the machine of the player who is short of it.
    auto shortOfSilver = [&] {
        if (employer == m_Manager.GetLocalPlayer())
            m_Manager.GetEconomy().Feedback().ShowText(TEXT_NO_SILVER, RED, SHOW_SHORT_MS);
    };
    CHandle* hunter = m_Manager.Guids().GetHeadHunter(slot);
    if (hunter) {
        // The hunter writes its answer into this block, so the price is read back from word 0
        // after sending.
        CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, 0, 0, 0});
        hunter->SendMessage(ask);
        const int32_t price = ask.Param(0);
        if (payer && payer->GetResource(RESOURCE_ORE) < price) {
            shortOfSilver();
            return;
        }
        if (payer)
            payer->AddResource(RESOURCE_ORE, -price);
    } else {
        // Creating a hunter needs a building to send the order to, so here even the game cannot do
        // without a headquarters.
        if (!headquarters)
            return;
        const GUID guid = kHunterGuids[slot];
        // Hunters belong to the neutral list, so their price is looked up there and not in the
        // employer's data. It is 500 if the data or the entry is absent.
        const CValueArray* neutral = m_Manager.GetConfigStore().GetConfigData(HANDLE_LIST_NEUTRAL, guid);
        const CValueEntry* entry = neutral ? neutral->Lookup(kValuePrice) : nullptr;
        const int32_t price = entry ? entry->GetInt() : kDefaultPrice;
        if (!payer) {
            Logger().Info("no one found for cashing\n");
        } else if (payer->GetResource(RESOURCE_ORE) < price) {
            Logger().Info("not enough silberlinge\n");
            shortOfSilver();
            return;
        } else {
            payer->AddResource(RESOURCE_ORE, -price);
        }
        headquarters->SendMessage(CMessageBlock(PMSG_BUILDING_CREATEUNIT, {guid, HANDLE_LIST_NEUTRAL}));
        // The new hunter is looked up by its slot again, because the creating message does not
        // hand it back.
        hunter = m_Manager.Guids().GetHeadHunter(slot);
        if (!hunter)
            return;
    }
    hunter->PostMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {cmd.Param(1), cmd.Param(2), employer}), false);
    m_Manager.GetEconomy().Feedback().PlaySoundEvent("SFX_HEADHUNTERSTART");
    // "Yellow has hired a head hunter": the employer's colour name, then the hunter's.
    constexpr int32_t TEXT_COLOUR_NAMES = 15150, TEXT_TYPE_HIRED = 1;
    m_Manager.GetEconomy().Feedback().ShowComposedText(
        TEXT_TYPE_HIRED, TEXT_HIRED,
        {TEXT_COLOUR_NAMES + m_Manager.Services().GetPlayerColor(employer), int32_t(hunter->GetTypeGUID())}, GREEN,
        SHOW_HIRED_MS);
}

// Fills the free places of a siege engine from the listed units. They are sorted by kind and
// distance, a crew is chosen from them, and each member reserves its place before it sets off.
void CPlayerCommands::ManSiegeEngine(const CMessageBlock& cmd)
{
    constexpr int32_t WALK_BESIDE = -7;
    constexpr int32_t WALK_FLAGS_HUMAN = 0x101;
    constexpr int32_t WALK_FLAGS_COMPUTER = 0x121;
    // The unnamed bit a worker carries on its way to and at a siege engine (the same bit as the
    // ignore region's); the crew bits proper are set by the engine when the unit takes its seat.
    constexpr uint32_t kStatusToSiegeEngine = STATUS_IGNOREREGION;
    const auto hids = ReadList(cmd, 1);
    CHandle* engine = OwnUnit(cmd.Param(0));
    if (!hids || !engine)
        return;
    // Two lists by the kind of crew the engine takes, each nearest first.
    std::vector<std::pair<Fixed, CHandle*>> lists[2];
    for (CHandle* unit : OwnUnits(*hids)) {
        if (unit == engine)
            continue;
        // The engine itself says which kind of crew a unit would be. Answers other than 1 or 2
        // mean that it cannot serve here.
        const int32_t kind = engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_UNIT_KIND, {unit->GetHID()}));
        if (kind != 1 && kind != 2)
            continue;
        auto& list = lists[kind - 1];
        const Fixed d = unit->GetDistanceToHandle(*engine);
        // Finds the first entry that is farther away, which keeps the list sorted. Units at equal
        // distance stay in the order of the command.
        auto at = std::find_if(list.begin(), list.end(), [d](const auto& e) { return e.first > d; });
        list.insert(at, {d, unit});
    }
    // The engine overwrites the two words with its free places. A -1 that is left standing counts
    // as no place.
    CMessageBlock need(PMSG_SIEGEENGINE_GET_FREE_PLACES, {-1, -1});
    engine->SendMessage(need);
    const int32_t a = std::max(0, need.Param(0)), b = std::max(0, need.Param(1));
    std::vector<std::pair<CHandle*, bool>> crew; // unit, first kind
    // The first kind may take places of both sorts: its nearest a units get first places, the next
    // ones second places. With a = 2, b = 3 and four such units, two go to each.
    for (const auto& [d, unit] : lists[0])
        if (static_cast<int32_t>(crew.size()) < a + b)
            crew.push_back({unit, static_cast<int32_t>(crew.size()) < a});
    // Second places already used by the first kind, 4 - 2 = 2 in that example, so one unit of the
    // second kind still fits. With fewer units than first places the result is 0.
    int32_t second = static_cast<int32_t>(crew.size()) - std::min<int32_t>(a, static_cast<int32_t>(crew.size()));
    for (const auto& [d, unit] : lists[1])
        if (second < b) {
            crew.push_back({unit, false});
            ++second;
        }
    CPlayer* local = Player(m_Manager.GetLocalPlayer());
    const int32_t walkFlags = m_Manager.GetEconomy().IsComputerList(engine->GetHandleList()) ? WALK_FLAGS_COMPUTER : WALK_FLAGS_HUMAN;
    for (const auto& [unit, firstKind] : crew) {
        // The unit leaves banners, selection and the local player's groups before it gets its new
        // task, so it is no longer ordered about with them.
        m_Manager.GetBanners().RemoveFromAllBanners(unit->GetHID());
        m_Manager.GetSelection().RemoveFromSelection(unit);
        if (local)
            local->RemoveFromAllGroups(unit->GetHID());
        // Gives up an earlier reservation first, so that a repeated command does not hold two
        // places for the same unit.
        engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_UNRESERVE, {unit->GetHID()}));
        engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_RESERVE, {unit->GetHID(), firstKind ? 1 : 0}));
        unit->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        const CMessageBlock walk(PMSG_PTTOPT_FINDTO_UNIT, {engine->GetHID(), WALK_BESIDE, walkFlags});
        // Both follow-up messages go to the engine: on arrival the unit is added, and if the way
        // fails its reservation is released for others.
        unit->QueueOrder(COrder(walk, CMessageBlock(PMSG_SIEGEENGINE_ADD_UNIT, {unit->GetHID()}), engine->GetHID(),
                                CMessageBlock(PMSG_SIEGEENGINE_UNRESERVE, {unit->GetHID()}), engine->GetHID()),
                         true);
        unit->SetStatus(kStatusToSiegeEngine, true);
        // Ties the unit to its engine while it is still on the way.
        unit->SetLinkedHID(engine->GetHID());
    }
}

// Sends the listed engines to a wall, which may belong to any player, and has them aim at it on
// arrival. The wall assigns the place, depending on each engine's kind.
void CPlayerCommands::DockAtWall(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 2);
    CHandle* wall = AnyHandle(cmd.Param(0));
    if (!hids || !wall)
        return;
    const int32_t value = cmd.Param(1);
    for (CHandle* engine : OwnUnits(*hids)) {
        const int32_t kind = engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_KIND, {}));
        // The wall answers the place into words 2 and 3 and its direction into word 4.
        CMessageBlock place(PMSG_PATTERN_GET_DOCKPOS, {kind, value, 0, 0, 0});
        // If the wall has no place to offer, the engine is sent towards the wall object itself,
        // with no aiming order behind it.
        if (wall->SendMessage(place) <= 0) {
            engine->PostMessage(CMessageBlock(PMSG_PTTOPT_FINDTO, {wall->GetHID(), -1, 1}), true);
            continue;
        }
        // Uses the place and direction from the answer. Aiming is tied to the walk's success, and
        // a failed walk sends no message.
        const CMessageBlock walk(PMSG_PTTOPT_FINDTO, {place.Param(2), place.Param(3), 0, place.Param(4), -1, 1});
        engine->QueueOrder(COrder(walk, CMessageBlock(PMSG_SIEGEENGINE_AIM, {wall->GetHID()}), HID_INVALID, std::nullopt, HID_INVALID),
                           true);
    }
}
