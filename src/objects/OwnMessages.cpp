/*
 * Carries out the object-wide messages: a table maps a message id to one static handler and the
 * least parameter count it needs, and Handle runs the match. The handlers keep no state of their
 * own; they change the object passed in, find other objects through its manager and in several
 * cases send further messages. A hit takes the longest path: its attack record is reduced step by
 * step, turned into damage, added to the hit points and then announced to the object's other
 * behaviours.
 */
#include "objects/OwnMessages.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "game/Player.h"
#include "objects/CombatRules.h"
#include "objects/Handle.h"
#include "objects/FireSettings.h"
#include "objects/HandleAttackReport.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/PlayerUpgrades.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {
// Attackers whose blows armour does not soften (elite and hero types).
constexpr GUID kArmourIgnoringAttackers[] = {1160, 1180, 2160, 2180, 3160, 3180, 8050, 8060};
// Banner leaders that protect their followers, and the followers of the second.
constexpr GUID kBannerLeaderA = 8050;
constexpr GUID kBannerLeaderB = 8120;
constexpr GUID kBannerFollowersB[] = {1180, 2180, 3180};
constexpr int32_t kBannerMatchCode = 0x4011;
constexpr int32_t kCrewPartnerMatchCode = 0x1002e;
constexpr int32_t kTriggerFlagMarked = 1;
constexpr int32_t kOrderAnimation = 6000;
constexpr float kOrderAnimationSpeed = 128.0f;
constexpr int32_t kOrderAnimationLabel = 1;

template <size_t N> bool Contains(const GUID (&list)[N], GUID guid)
{
    return std::find(std::begin(list), std::end(list), guid) != std::end(list);
}

// Whole world units of a Fixed map coordinate.
int32_t WorldUnits(Fixed cell, int32_t tileSize)
{
    // The product is formed in 64 bits and the shift drops twelve fraction bits: cell 6144 with
    // tile size 100 gives 614400 >> 12 = 150. Negative coordinates round down, not towards zero.
    return SaturateToInt32((static_cast<int64_t>(cell) * tileSize) >> 12);
}
} // namespace

// The second value is the least parameter count, and a handler may read that many parameters
// without a check. Handlers entered with 0 either test the count themselves or read no parameters.
const COwnMessages::Entry COwnMessages::kHandlers[] = {
    {PMSG_ENERGY_ADDHITPOINTS, HIT_RECORD_SIZE, &COwnMessages::AddHitPoints},
    {PMSG_HANDLE_ADDHITPOINTSPERCENT, 1, &COwnMessages::AddHitPointsPercent},
    {PMSG_HANDLE_SETTRIGGERFLAG, 2, &COwnMessages::SetTriggerFlag},
    {PMSG_HANDLE_CHANGEOWNER, 0, &COwnMessages::ChangeOwner},
    {PMSG_HANDLE_ADDPLAYERRESOURCES, 0, &COwnMessages::AddPlayerResources},
    {PMSG_HANDLE_TRANSFERVALUE, 4, &COwnMessages::TransferValue},
    {PMSG_HANDLE_MARKTRIGGERFLAG, 0, &COwnMessages::MarkTriggerFlag},
    {PMSG_HANDLE_SETQUARTERPARENT, 1, &COwnMessages::SetQuarterParent},
    {PMSG_HANDLE_TAKEEXTRAENERGY, 1, &COwnMessages::TakeExtraEnergy},
    {PMSG_HANDLE_ORDERANIM, 0, &COwnMessages::OrderAnim},
};

int32_t COwnMessages::Handle(CHandle& handle, CMessageBlock& msg)
{
    for (const Entry& entry : kHandlers)
        if (entry.id == msg.Id())
            return msg.Count() >= entry.minCount ? entry.handler(handle, msg) : -1;
    return -1;
}

// Keeps the points in thousandths in c and writes each reduction back into the message, because
// ComputeDamage is given the message and not c. The caller's block is changed by this. Reductions
// multiply: 100 points against an object on a wall, struck from the ground, become 70, and with a
// protecting banner leader 56.
int32_t COwnMessages::AddHitPoints(CHandle& h, CMessageBlock& msg)
{
    CHandleManager* manager = h.GetHandleManager();
    // The linked boat takes the whole hit with its record unchanged, and this object loses
    // nothing. Without a linked boat the hit is dropped.
    if (h.HasStatus(STATUS_ISMOUNTEDONBOAT)) {
        if (CHandle* boat = h.GetLinkedHandle())
            boat->SendMessage(msg);
        return 0;
    }
    const int32_t points = msg.Param(HIT_ATTACKPOINTS);
    int64_t c = static_cast<int64_t>(points) * 1000;
    // A hit without points ends here: no last attacker, no infection, no notices and no report.
    if (c == 0)
        return -1;
    const HID attacker = msg.Param(HIT_ATTACKER_HID);
    const auto reduce = [&](int64_t reduced) {
        c = reduced;
        msg.SetParam(HIT_ATTACKPOINTS, SaturateToInt32(c / 1000));
    };
    if (attacker != HID_NONE) {
        // 5000 points from the object itself leave c = 5000 and 5 in the message. Last attacker
        // and fire status stay as they are.
        if (attacker == h.GetHID()) {
            // A hit of the object on itself counts its points as thousandths.
            reduce(points);
        } else {
            h.SetLastAttacker(attacker);
            // The amount comes from the fire setting of the struck object's list, not the
            // attacker's, and repeated fire hits add up.
            if (msg.Param(HIT_FIRE) && manager)
                h.SetFireStatus(h.GetFireStatus() + manager->Fire().GetFireSetting(h.GetHandleList(), FIRE_ARROW_FIRE_DAMAGE));
        }
    }
    CHandle* partner = h.GetLinkedHandle();
    // Mount and rider share the hit 70 to 30: from 100 points (c = 100000) the partner's copy gets
    // 100000 * 7 / 10000 = 70 and this object keeps 30. The copy must take its share before reduce
    // lowers c, or the mount would get 70 percent of the remaining 30.
    if (h.HasStatus(STATUS_ISMOUNTED) && partner) {
        CMessageBlock mountHit = msg;
        mountHit.SetParam(HIT_ATTACKPOINTS, SaturateToInt32(c * 7 / 10000));
        partner->SendMessage(mountHit);
        reduce(c * 3 / 10);
    }
    // The attacker's status comes from the record, not from a lookup, so it counts even if the
    // attacker is gone by now.
    const bool onWallAgainstGround = h.HasStatus(STATUS_ONWALL) &&
                                     !(static_cast<uint32_t>(msg.Param(HIT_ATTACKER_STATUS)) & STATUS_ONWALL);
    const bool crewOfArmoured = h.HasStatus(STATUS_CREW_B) && partner && partner->CheckMatchBits(kCrewPartnerMatchCode);
    // Both cases share one reduction; an object that meets both is still cut to 70 percent once.
    if (onWallAgainstGround || crewOfArmoured)
        reduce(c * 7 / 10);
    // The leader is looked up anew for each hit, so an id that no longer resolves gives no
    // protection.
    if (CHandle* leader = manager && !IsNoHID(h.m_BannerLeaderHID) ? manager->GetHandle(h.m_BannerLeaderHID, false) : nullptr) {
        const bool protectsA = leader->GetTypeGUID() == kBannerLeaderA && h.CheckMatchBits(kBannerMatchCode);
        const bool protectsB = leader->GetTypeGUID() == kBannerLeaderB && Contains(kBannerFollowersB, h.GetTypeGUID());
        if (protectsA || protectsB)
            reduce(c * 8 / 10);
    }
    // Sent before the damage is worked out and whatever its size, so it also reaches an
    // invulnerable object.
    if (msg.Param(HIT_PEST))
        h.SendMessage(CMessageBlock(PMSG_DIE_INFECT, {1}));
    // Without a manager the reduced points are the damage, and armour and hit factor both count as
    // 100 percent.
    const int64_t damage = manager ? manager->Combat().ComputeDamage(msg, h.GetHID()) : msg.Param(HIT_ATTACKPOINTS);
    const GUID attackerGuid = msg.Param(HIT_ATTACKER_GUID);
    const int64_t armour = Contains(kArmourIgnoringAttackers, attackerGuid) || !manager
                               ? 100
                               : manager->Combat().Settings().GetArmorFactor(h.GetValues().GetCurrent(VALUE_ARMOUR));
    const int64_t hitFactor = manager ? manager->Services().GetHitFactor(h.GetHandleList()) : 100;
    // In thousandths of a point: damage 50, armour factor 80 and hit factor 50 give 80 * 50 * 1000
    // / 100 = 40000, then 20000, which is 20 points. Multiplying by 1000 first keeps the fractions
    // that whole points would lose.
    int64_t t = ((armour * damage * 1000) / 100) * hitFactor / 100;
    // The notices and the attack report below still go out, with an amount of 0.
    if (h.m_IsInvulnerable)
        t = 0;
    h.GetValues().AddScaled(VALUE_HITPOINTS, SaturateToInt32(t), 1000);
    SendHitPointNotices(h, SaturateToInt32(t / 1000), &msg);
    ReportAttack(h, attacker);
    return 0;
}

// The first two messages go out for each change, the other two only to objects with the matching
// property. A pattern notice carries the position only when the record names an attacker, a tower
// notice whenever there is a record. Without a manager the position is 0, 0, 0.
void COwnMessages::SendHitPointNotices(CHandle& h, int32_t amount, const CMessageBlock* hit)
{
    h.SendMessage(CMessageBlock(PMSG_BUILDING_ADDHITPOINTS, {}));
    h.SendMessage(CMessageBlock(PMSG_PTTOPT_NOP, {}));
    CHandleManager* manager = h.GetHandleManager();
    int32_t x = 0, y = 0, z = 0;
    const bool withAttacker = hit && hit->Param(HIT_ATTACKER_HID) != HID_NONE;
    if (hit && manager) {
        x = WorldUnits(hit->Param(HIT_ATTACKER_X), manager->GetTileSize(0));
        y = WorldUnits(hit->Param(HIT_ATTACKER_Y), manager->GetTileSize(1));
        z = WorldUnits(hit->Param(HIT_ATTACKER_Z), manager->GetTileSize(2));
    }
    if (h.HasProperty(PROPERTY_PATTERN, false))
        h.SendMessage(withAttacker ? CMessageBlock(PMSG_PATTERN_HIT, {amount, x, y, z})
                                   : CMessageBlock(PMSG_PATTERN_HIT, {amount}));
    if (h.HasProperty(PROPERTY_TOWER, false))
        h.SendMessage(hit ? CMessageBlock(PMSG_TOWER_HIT, {x, y, z}) : CMessageBlock(PMSG_TOWER_HIT, {}));
}

// Counts from the maximum, not the current value: 10 percent of a maximum of 250 adds 25. The
// division truncates, so 1 percent of 50 is 0 and ends with -1 and no notices.
int32_t COwnMessages::AddHitPointsPercent(CHandle& h, CMessageBlock& msg)
{
    CHandleValues& values = h.GetValues();
    const int64_t amount = static_cast<int64_t>(values.GetMax(VALUE_HITPOINTS)) * msg.Param(0) / 100;
    if (amount == 0)
        return -1;
    values.AddCurrent(VALUE_HITPOINTS, SaturateToInt32(amount));
    SendHitPointNotices(h, SaturateToInt32(amount), nullptr);
    if (msg.Count() >= 2) {
        const HID source = msg.Param(1);
        CHandleManager* manager = h.GetHandleManager();
        // Only a source that still exists becomes the last attacker; the report below gets the id
        // as it came.
        if (manager && !IsNoHID(source) && manager->GetHandle(source, false))
            h.SetLastAttacker(source);
    }
    ReportAttack(h, msg.Count() >= 2 ? HID(msg.Param(1)) : HID(0));
    return SaturateToInt32(amount);
}

int32_t COwnMessages::SetTriggerFlag(CHandle& h, CMessageBlock& msg)
{
    if (CHandleManager* manager = h.GetHandleManager())
        manager->Players().SetTriggerFlag(msg.Param(0), msg.Param(1));
    return 0;
}

// One parameter names the new list; three also give a receiver and a message to keep on the
// object. Other counts change nothing.
int32_t COwnMessages::ChangeOwner(CHandle& h, CMessageBlock& msg)
{
    if (msg.Count() != 1 && msg.Count() != 3)
        return 0;
    // Both fields are set before ChangeHandleList, so they are in place while the owner changes.
    // The short form clears what an earlier change left behind.
    if (msg.Count() == 3) {
        h.m_MoveMsgHID = msg.Param(1);
        h.m_MoveMsg = msg.Param(2);
    } else {
        h.m_MoveMsgHID = HID_NONE;
        h.m_MoveMsg = 0;
    }
    if (CHandleManager* manager = h.GetHandleManager())
        manager->ChangeHandleList(h.GetHID(), msg.Param(0));
    return 0;
}

int32_t COwnMessages::AddPlayerResources(CHandle& h, CMessageBlock& msg)
{
    // Lists beyond the player range have no player, so the range is tested before GetPlayer is
    // called.
    CPlayer* player = h.GetHandleList() < HANDLE_LIST_PLAYER_COUNT ? h.GetPlayer() : nullptr;
    if (!player)
        return 0;
    // The parameters are pairs; of five parameters the first four are used and the odd last one is
    // ignored.
    for (int32_t pair = 0; pair < msg.Count() / 2; ++pair)
        player->AddResource(msg.Param(2 * pair), msg.Param(2 * pair + 1));
    return 0;
}

int32_t COwnMessages::TransferValue(CHandle& h, CMessageBlock& msg)
{
    CHandleManager* manager = h.GetHandleManager();
    CHandle* other = manager && !IsNoHID(msg.Param(0)) ? manager->GetHandle(msg.Param(0), false) : nullptr;
    if (!other)
        return 0;
    const int32_t id = msg.Param(1);
    // Moves no more than the receiver has room for and this object has. If full were 1000, a
    // receiver at 900 and a giver at 300 would give f = min(100, 300) = 100, ending at 1000 and
    // 200.
    const int32_t f = std::min(VALUE_FRACTION_FULL - other->GetValues().GetFraction(id), h.GetValues().GetFraction(id));
    h.GetValues().AddFraction(id, -f);
    other->GetValues().AddFraction(id, f);
    TempUpgradeDef def;
    // A failed lookup skips just this upgrade; the transfer and the other object's upgrade are not
    // affected.
    if (manager->GetUpgrades().GetTempUpgrade(msg.Param(2), def))
        h.AddTempUpgrade(def);
    if (manager->GetUpgrades().GetTempUpgrade(msg.Param(3), def))
        other->AddTempUpgrade(def);
    return 0;
}

// Marks the object and its linked partner, each under its own HID.
int32_t COwnMessages::MarkTriggerFlag(CHandle& h, CMessageBlock&)
{
    h.SendMessage(CMessageBlock(PMSG_HANDLE_SETTRIGGERFLAG, {h.GetHID(), kTriggerFlagMarked}));
    if (CHandle* partner = h.GetLinkedHandle())
        partner->SendMessage(CMessageBlock(PMSG_HANDLE_SETTRIGGERFLAG, {partner->GetHID(), kTriggerFlagMarked}));
    return 0;
}

int32_t COwnMessages::SetQuarterParent(CHandle& h, CMessageBlock& msg)
{
    h.m_QuarterParent = msg.Param(0);
    return 0;
}

int32_t COwnMessages::TakeExtraEnergy(CHandle& h, CMessageBlock& msg)
{
    CHandleManager* manager = h.GetHandleManager();
    CHandle* other = manager && !IsNoHID(msg.Param(0)) ? manager->GetHandle(msg.Param(0), false) : nullptr;
    if (!other)
        return 0;
    // Must be read before the next line clears it. An extra energy of 40 becomes 40 hit points
    // here, without the notices that AddHitPointsPercent sends.
    const int32_t energy = other->GetValues().GetCurrent(VALUE_EXTRAENERGY);
    other->GetValues().SetCurrent(VALUE_EXTRAENERGY, 0);
    h.GetValues().AddCurrent(VALUE_HITPOINTS, energy);
    return 0;
}

int32_t COwnMessages::OrderAnim(CHandle& h, CMessageBlock&)
{
    // The abort goes first, so that whatever it changes in the fields below is overwritten by the
    // new animation.
    h.SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
    h.SetStatus(STATUS_DONTCHANGEANIM, true);
    // The tick counts the time of label 1 down before the object listens again.
    h.m_OrderAnimCount = h.GetAnimationLabelTime(kOrderAnimation, kOrderAnimationLabel);
    h.m_newAnimNr = kOrderAnimation;
    h.m_newAnimSpeed = kOrderAnimationSpeed;
    h.m_NewAnimFlag = false;
    h.m_NewAnimTimeIndex = 0;
    return 0;
}
