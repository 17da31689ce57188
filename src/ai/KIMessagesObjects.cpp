// What a computer player may ask about one object or one object type. A question about an
// object that does not exist answers 0 (or the row's failure answer), never a value left over
// from an earlier question.
#include "ai/KIMessages.h"

#include "core/Fixed.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/CounterUpgrades.h"
#include "objects/FogState.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleType.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"

#include <algorithm>
#include <vector>

namespace {
// A value's fraction runs 0..100000; the scripts get percent.
constexpr int32_t kKIFractionPerPercent = 1000;
// The attack behaviour's stubbornness at which a unit no longer gives up its target.
constexpr int32_t kKIHighestAttackStage = 4;

bool IsDying(const CHandle& h) { return (h.GetStatus() & STATUS_DIED) != 0; }

void IsAlive(KIMessageContext& c)
{
    // Also 0 on a wrong slot count: the row checks nothing itself.
    const CHandle* h = c.Count() == 2 ? c.Object(c.Get(1)) : nullptr;
    c.Set(0, h && !IsDying(*h) ? 1 : 0);
}
void IsDeadOrGone(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h && !IsDying(*h) ? 0 : 1);
}
void GetGuidOf(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(0));
    c.Set(0, h ? static_cast<int32_t>(h->GetTypeGUID()) : -1);
}
void GetHitpoints(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetFraction(VALUE_HITPOINTS) / kKIFractionPerPercent : 0);
}
void GetExtraEnergyPercent(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetFraction(VALUE_EXTRAENERGY) / kKIFractionPerPercent : 0);
}
void GetEndurancePercent(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetFraction(VALUE_ENDURANCE) / kKIFractionPerPercent : 0);
}
void GetPosition(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    // A missing object gives 0 for both outputs as well: the same on every machine.
    c.Set(0, h ? 1 : 0);
    c.Set(1, h ? FixedToInt(h->GetPosX()) : 0);
    c.Set(2, h ? FixedToInt(h->GetPosZ()) : 0);
}
void MatchesTarget(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    if (!h)
        return;
    MatchRule rule;
    const bool known = c.Manager().Services().GetButtonCommand(c.Get(2), rule);
    c.Set(0, known && h->Match(rule, c.Player(), nullptr) ? 1 : 0);
}
void IsKISelected(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h && h->HasKISelectionFlag(c.Player()) ? 1 : 0);
}
void GetValue(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetCurrent(c.Get(2)) : 0);
}
void GetMaxValue(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetMax(c.Get(2)) : 0);
}
void HasLiveAttacker(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h && c.Object(static_cast<int32_t>(h->GetLastAttackerHID())) ? 1 : 0);
}
// The attack behaviour's state: 1 walking to its target, 2 fighting it; the target's HID in
// the block's first word.
int32_t AttackStatus(CHandle& h, int32_t& target)
{
    CMessageBlock ask(PMSG_ATTACK_GETTARGET, {0});
    const int32_t status = h.SendMessage(ask);
    target = ask.Param(0);
    return status;
}
void GetAttackTarget(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    if (!h)
        return;
    int32_t target = 0;
    const int32_t status = AttackStatus(*h, target);
    c.Set(0, status == 1 || status == 2 ? target : 0);
}
void IsAttacking(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    int32_t target = 0;
    const int32_t status = h ? AttackStatus(*h, target) : 0;
    c.Set(0, status == 1 || status == 2 ? 1 : 0);
}
// The behaviour's own answer; an object without an attack behaviour answers -1.
void GetAttackMode(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    if (!h) {
        c.Set(0, 0);
        return;
    }
    CMessageBlock ask(PMSG_ATTACK_GETATTACKMODE, {0});
    c.Set(0, h->SendMessage(ask));
}
// The object arrives in slot 0. The larger of its near and far reach (Fixed); nothing that
// fights, or no object, answers 0.
void GetAttackRange(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(0));
    CMessageBlock ask(PMSG_ATTACK_GETMAXRANGE, {});
    const int32_t range = h ? h->SendMessage(ask) : 0;
    c.Set(0, range > 0 ? range : 0);
}
// 1 once the unit's attack has reached its last stage (it keeps its target come what may, or
// it stands in an obstacle).
void GetAttackStage(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    const int32_t stage = h ? h->SendMessage(CMessageBlock(PMSG_ATTACK_GETSTUBBORNNESS, {})) : 0;
    c.Set(0, stage >= kKIHighestAttackStage ? 1 : 0);
}
// {x, z}: the module player's attacked place nearest to (x, z), taken from the list; its cell
// goes to slots 1 and 2, where the native reads it.
void TakeNearestAlarm(KIMessageContext& c)
{
    int32_t x = c.Get(1), z = c.Get(2);
    if (!c.Manager().Players().TakeNearestAttacked(c.Player(), x, z)) {
        c.Set(0, 0);
        return;
    }
    c.Set(0, 1);
    c.Set(1, x);
    c.Set(2, z);
}

// Tiles: the view range is kept in quarter tiles. A missing object leaves slot 0 as it was.
void GetViewRange(KIMessageContext& c)
{
    if (const CHandle* h = c.Object(c.Get(1)))
        c.Set(0, h->GetValues().GetCurrent(VALUE_SIGHT) / 4);
}
void GetGoldIncome(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetCurrent(VALUE_GOLD_INCOME) : 0);
}
void GetFoodIncome(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->GetValues().GetCurrent(VALUE_FOOD_INCOME) : 0);
}
void HasCounterUpgradeOn(KIMessageContext& c)
{
    const int32_t hid = c.Get(1);
    const auto& entries = c.Manager().GetUpgrades().CounterUpgrades().GetEntries();
    const bool on = c.Object(hid) && std::any_of(entries.begin(), entries.end(), [hid](const CounterUpgradeEntry& e) {
                        return static_cast<int32_t>(e.InitiatorHID) == hid;
                    });
    c.Set(0, on ? 1 : 0);
}
// The quarter behaviour's answer: -1 for an object without one, or for no object.
void GetQuarterCount(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    c.Set(0, h ? h->SendMessage(CMessageBlock(PMSG_QUARTER_GETCOUNT, {})) : -1);
}
void GetBuildingListCount(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    if (!h) {
        c.Set(0, 0);
        return;
    }
    CMessageBlock ask(PMSG_BUILDING_GETSTOREDOBJECT, {0, 0});
    h->SendMessage(ask);
    c.Set(0, ask.Param(0));
}
// Whether every own object of target t on the map is producing (none counts as yes).
void AllTargetsMatchBits(KIMessageContext& c)
{
    constexpr int32_t kKIProducingMatchCode = 0x4000003;
    constexpr int32_t kKIWholeMap = 1000;
    MatchRule rule;
    std::vector<CHandle*> found;
    if (c.Manager().Services().GetButtonCommand(c.Get(1), rule)) {
        CellRect rect{0, 0, kKIWholeMap, kKIWholeMap};
        c.Manager().Areas().CollectListHandlesInRect(c.Player(), rule, rect, found);
    }
    const bool all = std::all_of(found.begin(), found.end(), [](const CHandle* h) { return h->CheckMatchBits(kKIProducingMatchCode); });
    c.Set(0, all ? 1 : 0);
}
// {i, out customer, out target GUID, out reward}: the head hunter of slot i, -1 when none.
void GetHeadHunter(KIMessageContext& c)
{
    CHandle* hunter = c.Manager().Guids().GetHeadHunter(c.Get(1));
    if (!hunter) {
        c.Set(0, -1);
        return;
    }
    CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, 0, 0, 0});
    hunter->SendMessage(ask);
    c.Set(0, ask.Param(1));
    c.Set(2, ask.Param(3));
    c.Set(3, ask.Param(2));
    c.Set(4, ask.Param(0));
}
// {h, t}: the objects of target t within h's weapon range that the module's player sees and h
// could strike.
void CountAttackableNear(KIMessageContext& c)
{
    CHandle* h = c.Object(c.Get(1));
    MatchRule rule;
    if (!h || !c.Manager().Services().GetButtonCommand(c.Get(2), rule)) {
        c.Set(0, 0);
        return;
    }
    const int32_t range = h->GetValues().GetCurrent(VALUE_WEAPON_RANGE) / 4;
    const int32_t x = h->GetRasterPos().x, z = h->GetRasterPos().y;
    std::vector<CHandle*> found;
    c.Manager().Areas().CollectHandlesInArea(CellRect{x - range, z - range, x + range, z + range}, rule, found, c.Player());
    int32_t count = 0;
    for (CHandle* other : found) {
        if ((c.Manager().FogQueries().GetFogState(other->GetRasterPos().x, other->GetRasterPos().y, c.Player()) & FOG_VISIBLE) == 0)
            continue;
        CMessageBlock ask(PMSG_PTTOPT_CANATTACKUNIT, {static_cast<int32_t>(other->GetHID())});
        count += h->SendMessage(ask) == 2 ? 1 : 0;
    }
    c.Set(0, count);
}
// {h, t}: of the same objects, the nearest one h could shoot at: not nearer than its least
// range (value 35, quarter cells) and not beyond its weapon range.
void FindNearestInRange(KIMessageContext& c)
{
    constexpr int32_t kKIValueLeastRange = 35;
    CHandle* h = c.Object(c.Get(1));
    MatchRule rule;
    if (!h || !c.Manager().Services().GetButtonCommand(c.Get(2), rule)) {
        c.Set(0, 0);
        return;
    }
    const int32_t weaponRange = h->GetValues().GetCurrent(VALUE_WEAPON_RANGE);
    const int32_t range = weaponRange / 4;
    const int32_t x = h->GetRasterPos().x, z = h->GetRasterPos().y;
    std::vector<CHandle*> found;
    c.Manager().Areas().CollectHandlesInArea(CellRect{x - range, z - range, x + range, z + range}, rule, found, c.Player());
    const Fixed least = IntToFixed10(h->GetValues().GetCurrent(kKIValueLeastRange));
    const Fixed most = IntToFixed(weaponRange);
    CHandle* nearest = nullptr;
    Fixed nearestDistance = 0;
    for (CHandle* other : found) {
        if ((c.Manager().FogQueries().GetFogState(other->GetRasterPos().x, other->GetRasterPos().y, c.Player()) & FOG_VISIBLE) == 0)
            continue;
        const Fixed d = WrapAdd(h->GetDistanceToHandle(*other), h->GetColRadius());
        if (d < least || d > most)
            continue;
        // The first of equally near ones: the collection's order is the same on every machine.
        if (!nearest || d < nearestDistance) {
            nearest = other;
            nearestDistance = d;
        }
    }
    c.Set(0, nearest ? static_cast<int32_t>(nearest->GetHID()) : 0);
}
// The object arrives in slot 0: whether it is a siege engine.
void TestSiegeBits(KIMessageContext& c)
{
    constexpr int32_t kKISiegeMatchCode = 0x80002E;
    const CHandle* h = c.Object(c.Get(0));
    c.Set(0, h && h->CheckMatchBits(kKISiegeMatchCode) ? 1 : 0);
}

bool TypeHas(KIMessageContext& c, int32_t property)
{
    const CHandleType* type = c.Manager().GetTypeCatalog().GetHandleType(c.Get(0));
    return type && type->FindProperty(property, 0xFFFFFFFFu);
}
void IsGuidBuilding(KIMessageContext& c)
{
    const bool yes = TypeHas(c, PROPERTY_BUILDING) || TypeHas(c, PROPERTY_PATTERN) || TypeHas(c, PROPERTY_TOWER);
    c.Set(0, yes ? 1 : 0);
}
void IsGuidLumberer(KIMessageContext& c) { c.Set(0, TypeHas(c, PROPERTY_LUMBERING) ? 1 : 0); }
void IsGuidRider(KIMessageContext& c) { c.Set(0, TypeHas(c, PROPERTY_RIDING) ? 1 : 0); }

constexpr KIMessageEntry kKIObjectMessages[] = {
    {20008, 3, MatchesTarget},
    {20009, 3, MatchesTarget},
    {20010, -1, IsAlive},
    {20011, 2, GetHitpoints},
    {20012, 4, GetPosition},
    {20325, 2, IsDeadOrGone},
    {20335, 1, IsGuidBuilding},
    {20372, 1, IsGuidLumberer},
    {20345, 2, GetAttackMode},
    {20375, 2, IsKISelected},
    {20380, -1, GetExtraEnergyPercent},
    {20385, 2, GetEndurancePercent},
    {20395, 2, GetAttackTarget},
    {20405, 2, IsAttacking},
    {20420, 1, IsGuidRider},
    {20425, 1, GetGuidOf},
    {20465, -1, GetAttackRange},
    {20525, 2, GetAttackStage},
    {20670, 2, HasLiveAttacker},
    {20782, -1, TakeNearestAlarm},
    {50200, 3, GetValue},
    {50203, 3, GetMaxValue},
    {20270, 2, GetViewRange},
    {20695, -1, GetGoldIncome},
    {20700, -1, GetFoodIncome},
    {20530, 2, HasCounterUpgradeOn},
    {20755, -1, GetQuarterCount},
    {50600, 2, GetBuildingListCount},
    {20690, 2, AllTargetsMatchBits},
    {20049, -1, GetHeadHunter},
    {50201, 3, CountAttackableNear},
    {50202, 3, FindNearestInRange},
    {50123, 1, TestSiegeBits},
};
} // namespace

std::span<const KIMessageEntry> KIObjectMessages()
{
    return kKIObjectMessages;
}
