// CHandle::Match: whether an object passes a match-rule chain; the steps only a live object
// can answer (messages to its behaviours, the questioner, positions and regions).
#include "behaviours/Property.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/CombatRules.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchEvaluation.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"
#include "objects/RuleQueries.h"
#include "objects/Banners.h"
#include "objects/Tournament.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Answers match rules for a live object. CHandle::Match wraps the object in a CHandleSubject and
// hands it to EvaluateMatch; the LiveSteps functions answer the steps that need messages to
// behaviours, positions, or the questioner, which is looked up anew by the rule's m_QuestionerHID
// in each step that needs it. A step has to decide for itself what a vanished questioner means:
// most fail, some have another answer. The match bits that the rules test are set and cleared here
// too, and the end holds the ignore-region test and the change of the collision radius.
constexpr int32_t kSiegeEngineOnTower = 0x80002E;
constexpr int32_t kCrewOfNearFighter = 0x1002E;
// The low byte of a match code picks the property, the rest are the bits: 0x4000A asks property
// 0x0A about bit 0x40000.
constexpr int32_t kRangedAttacker = 0x4000A;
constexpr uint32_t kNoCrewStatus = STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT | 0x1000000;
constexpr int32_t kMethodDivisorSight = 3;
constexpr int32_t kFormationKindFirst = 1;
constexpr int32_t kFormationKindLast = 3;
constexpr int32_t kStandardAttackPoints = 100;
constexpr int32_t kMatchNoAnswer = -1;
constexpr int32_t kMatchNoRegion = -1;
// -1 cut to sixteen bits and widened without its sign reads as 65535, so both forms have to be
// taken as no region.
constexpr int32_t kMatchNoRegion16 = 0xFFFF;

// What CHandle answers to the evaluator.
class CHandleSubject {
public:
    // Keeps only a reference, so the subject must not outlive the object; Match makes it as a
    // temporary for one evaluation.
    explicit CHandleSubject(const CHandle& h) : m_H(h) {}
    int32_t List() const { return m_H.GetHandleList(); }
    uint32_t Status() const { return m_H.GetStatus(); }
    // Adds the mount's STATUS_MOVE, so that a rider counts as moving with its horse. No other bit
    // of the mount's status is taken over.
    uint32_t StatusWithMount() const
    {
        uint32_t s = m_H.GetStatus();
        if (s & (STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
            if (const CHandle* mount = m_H.GetLinkedHandle())
                s |= mount->GetStatus() & STATUS_MOVE;
        return s;
    }
    int32_t HitPoints() const { return m_H.GetValues().GetCurrent(match_detail::kValueHitPoints); }
    const CHandle* Live() const { return &m_H; }
    const CHandleManager* Manager() const { return m_H.GetHandleManager(); }
    bool MatchInt(int32_t id, uint32_t& m) const
    {
        // The object's own word always exists. For other ids false means that the object lacks the
        // property, which a plain 0 could not tell from a property without bits; m is then left
        // untouched.
        if (id == match_detail::kOwnMatchInt) {
            m = m_H.GetMatchInt(0);
            return true;
        }
        if (!HasProperty(id))
            return false;
        m = static_cast<uint32_t>(m_H.GetProperty(id)->GetMatchInt());
        return true;
    }
    // The slot test comes first, so an id outside the property slots answers false without
    // reaching the object.
    bool HasProperty(int32_t id) const { return IsPropertySlot(id) && m_H.HasProperty(id, false); }
    bool HasAnyProperty(int32_t id) const { return IsPropertySlot(id) && m_H.HasProperty(id, true); }
    GUID Guid() const { return m_H.GetTypeGUID(); }
    void Load(int32_t& amount, int32_t& kind) const { m_H.GetLoad(amount, kind); }
    bool EnergyLost() const { return ValueNotFull(match_detail::kValueHitPoints); }
    bool ExtraEnergyLost() const { return ValueNotFull(match_detail::kValueExtraEnergy); }
    int32_t CellX() const { return m_H.GetRasterPos().x; }
    // The raster position is a two-dimensional point, so its y is the map's z.
    int32_t CellZ() const { return m_H.GetRasterPos().y; }

private:
    // A value the object does not have counts as not lost, so such an object is not reported as
    // damaged.
    bool ValueNotFull(int32_t id) const { return m_H.GetValues().HasValue(id) && !m_H.GetValues().IsFull(id); }
    const CHandle& m_H;
};

CHandle& MutableForQuery(const CHandle& h)
{
    // Queries travel as messages; the behaviours answer them without changing the object.
    return const_cast<CHandle&>(h);
}

// The answer is the message's bare return value and its meaning differs by message: 1 for yes, a
// negative number for no target or group, -1 for no region. Each caller has to test for its own
// form.
int32_t AskObject(const CHandle& h, int32_t id, std::initializer_list<int32_t> params)
{
    CMessageBlock msg(id, params);
    return MutableForQuery(h).SendMessage(msg);
}

// Null without a manager or when the HID finds no object, so callers must check. With skipDying a
// dying questioner is meant to count as gone too.
CHandle* FindQuestioner(const CHandle& h, const MatchRule& rule, bool skipDying = false)
{
    const CHandleManager* hm = h.GetHandleManager();
    return hm ? hm->GetHandle(static_cast<HID>(rule.m_QuestionerHID), skipDying) : nullptr;
}

bool IsComputerList(const CHandle& h, int32_t list)
{
    const CHandleManager* hm = h.GetHandleManager();
    return hm && hm->GetEconomy().IsComputerList(list);
}
} // namespace

bool CHandle::Match(const MatchRule& rule, int32_t player, int32_t* outPosition) const
{
    return match_detail::EvaluateMatch(CHandleSubject(*this), rule, player, outPosition);
}

bool CHandle::CheckMatchBits(int32_t code) const
{
    return CheckMatchBits(code, 0, false);
}

// Builds a single rule and sends it through Match, so that mode2 and the flag for the dead are
// handled by the same evaluator as any other rule. There is no player (-1) and no position to
// return.
bool CHandle::CheckMatchBits(int32_t code, uint32_t mode2, bool includeDead) const
{
    MatchRule rule;
    rule.m_Mode = MM_CHECKHANDLETYPE | (includeDead ? MM_RETURN_DIED : 0u);
    rule.m_Mode2 = mode2;
    rule.m_MatchCode = code;
    return Match(rule, -1, nullptr);
}

// For the object's own word the id byte is stripped, so that it does not end up among the bits; a
// property is handed the whole code. With 0x4000A the id is 0x0A and the property gets 0x4000A. A
// missing property is passed over silently.
void CHandle::SetMatchBits(int32_t code)
{
    const int32_t id = code & static_cast<int32_t>(match_detail::kLowByte);
    if (id == match_detail::kOwnMatchInt)
        m_MatchInt |= static_cast<uint32_t>(code) & ~match_detail::kLowByte;
    else if (CProperty* p = IsPropertySlot(id) ? GetProperty(id) : nullptr)
        p->SetMatchBits(code);
}

// Counterpart of SetMatchBits with the same choice of target. The inner complement spares the low
// byte of m_MatchInt, the outer one keeps the bits not named in the code.
void CHandle::ClearMatchBits(int32_t code)
{
    const int32_t id = code & static_cast<int32_t>(match_detail::kLowByte);
    if (id == match_detail::kOwnMatchInt)
        m_MatchInt &= ~(static_cast<uint32_t>(code) & ~match_detail::kLowByte);
    else if (CProperty* p = IsPropertySlot(id) ? GetProperty(id) : nullptr)
        p->ClearMatchBits(code);
}

// Here 0 stands for the object's own word; CHandleSubject::MatchInt translates kOwnMatchInt into
// it.
uint32_t CHandle::GetMatchInt(int32_t id) const
{
    return id == 0 ? m_MatchInt : GetPropertyMatchInt(id);
}

// A bad id and a missing property both give 0, the same as a property with no bits set.
uint32_t CHandle::GetPropertyMatchInt(int32_t id) const
{
    const CProperty* p = IsPropertySlot(id) ? GetProperty(id) : nullptr;
    return p ? static_cast<uint32_t>(p->GetMatchInt()) : 0u;
}

bool CHandle::IsSeenByEnemy() const
{
    return m_HandleManager && m_HandleManager->FogQueries().IsCellClearedUpByEnemy(m_RasterPos.x, m_RasterPos.y, GetHandleList());
}

// ---- the steps that need the live object ----

namespace match_detail {

// Either side is enough: the object's list or, failing that, the questioner's list may be the
// computer's.
bool LiveSteps::IsComputerPlayer(const CHandle& object, const MatchRule& rule)
{
    if (IsComputerList(object, object.GetHandleList()))
        return true;
    const CHandle* q = FindQuestioner(object, rule);
    return q && IsComputerList(object, q->GetHandleList());
}

// Only the exact answer 1 means surrounded; every other answer lets the object pass.
bool LiveSteps::NotTooManyOpponents(const CHandle& object, const MatchRule& rule)
{
    return AskObject(object, PMSG_PTTOPT_ISSURROUNDED, {rule.m_QuestionerHID}) != 1;
}

// Each case is a yes-or-no question that a rule names by number. An unknown number is logged and
// answered with false.
bool LiveSteps::CallMethod(const CHandle& object, const MatchRule& rule)
{
    const uint32_t method = static_cast<uint32_t>(rule.m_MethodIndex);
    switch (method) {
    case MM_METHOD_DOCKING_POSITION_0:
    case MM_METHOD_DOCKING_POSITION_1:
        return AskObject(object, PMSG_PATTERN_FIND_DOCKPOS, {static_cast<int32_t>(method), -1, -1}) == 1;
    case MM_METHOD_HOLDS_GARRISON:
        return AskObject(object, PMSG_QUARTER_HAS_GARRISON, {}) == 1;
    case MM_METHOD_NEAR_QUESTIONER: {
        const CHandle* q = FindQuestioner(object, rule);
        if (!q)
            return false;
        const Fixed dx = IntToFixed(q->GetRasterPos().x - object.GetRasterPos().x);
        const Fixed dz = IntToFixed(q->GetRasterPos().y - object.GetRasterPos().y);
        // The limit is a third of the questioner's sight in whole cells. With a sight of 20 it is
        // 6; an object 4 and 5 cells away is 6.4 cells off, which becomes 6 and still passes.
        return FixedToInt(FixedLength2D(dx, dz)) <= q->GetValues().GetCurrent(VALUE_SIGHT) / kMethodDivisorSight;
    }
    case MM_METHOD_HARVESTING_POSITION_FREE:
        return AskObject(object, PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {0, -2}) >= 0;
    case MM_METHOD_NOT_IN_MASKED_BUILDING: {
        const CHandle* building = object.GetQuarterParent();
        // An object that is in no building passes.
        return !building || !building->HasStatus(STATUS_MASKED);
    }
    case MM_METHOD_TOURNAMENT_ELITE_0:
    case MM_METHOD_TOURNAMENT_ELITE_0 + 1:
    case MM_METHOD_TOURNAMENT_ELITE_2: {
        // The offer shown to the player at this machine: a button condition, not a game decision.
        const CHandleManager* hm = object.GetHandleManager();
        const CGameEngine* engine = hm ? hm->GetGameEngine() : nullptr;
        GUID guid = 0;
        int32_t price = 0;
        // The offer's index is the distance from MM_METHOD_TOURNAMENT_ELITE_0, so these method
        // numbers must stay consecutive. Only whether there is an offer counts; guid and price are
        // dropped.
        return engine && hm->GetTournament().GetEliteUnit(static_cast<int32_t>(method) - MM_METHOD_TOURNAMENT_ELITE_0, engine->GetAktPlayerIndex(),
                                                    guid, price);
    }
    case MM_METHOD_TOWER_HAS_SIEGE_ENGINE:
    case MM_METHOD_TOWER_HAS_OWN_SIEGE_ENGINE: {
        const HID engineHid = static_cast<HID>(AskObject(object, PMSG_TOWER_GET_SIEGEENGINE, {}));
        const CHandleManager* hm = object.GetHandleManager();
        const CHandle* engine = hm ? hm->GetHandle(engineHid, false) : nullptr;
        if (!engine || !engine->CheckMatchBits(kSiegeEngineOnTower))
            return false;
        // The first method accepts an engine of any owner, the second only one from the tower's
        // own list.
        return method == MM_METHOD_TOWER_HAS_SIEGE_ENGINE || engine->GetHandleList() == object.GetHandleList();
    }
    case MM_METHOD_NOT_CREW_OF_NEAR_FIGHTER: {
        const CHandle* q = FindQuestioner(object, rule);
        const CHandle* linked = object.GetLinkedHandle();
        // True unless every condition holds, so a missing questioner or a missing linked object
        // lets the object pass.
        return !(q && q->HasProperty(PROPERTY_FIGHT_NEAR, false) && object.HasStatus(STATUS_CREW_B) && linked &&
                 linked->CheckMatchBits(kCrewOfNearFighter));
    }
    default:
        Logger().Warning("MM2_CALLMETHOD: MethodenIndex %d ist nicht vorhanden\n", rule.m_MethodIndex);
        return false;
    }
}

bool LiveSteps::IsAttacking(const CHandle& object, const MatchRule& rule, int32_t player)
{
    const int32_t t = AskObject(object, PMSG_ATTACK_GETKILLABLETARGET, {});
    if (t < 0)
        return false;
    const CHandleManager* hm = object.GetHandleManager();
    // Unlike the other steps, this one skips the dying: neither a dying target nor a dying
    // questioner makes an attack count.
    CHandle* target = hm->GetHandle(static_cast<HID>(t), true);
    CHandle* q = FindQuestioner(object, rule, true);
    if (!target || !q)
        return false;
    // The m_AttackingWho bits are alternatives, tried in turn; the first one that fits decides.
    if ((rule.m_AttackingWho & MM_ATTACKING_ME) && t == rule.m_QuestionerHID)
        return true;
    // A friend under attack counts only while it is nearer to the questioner than the questioner's
    // sight.
    if ((rule.m_AttackingWho & MM_ATTACKING_MY_FRIEND) && hm->GetFog().IsFriend(player, target->GetHandleList()) &&
        target->GetDistanceToHandle(*q) < IntToFixed10(q->GetValues().GetCurrent(VALUE_SIGHT)))
        return true;
    if (rule.m_AttackingWho & MM_ATTACKING_MY_FORMATION) {
        const int32_t group = AskObject(*q, PMSG_PTTOPT_GETGROUPID, {});
        // The group must be 0 or above before the two are compared; otherwise two objects without
        // a group would both answer with a negative number and pass as comrades.
        if (group >= 0 && AskObject(*target, PMSG_PTTOPT_GETGROUPID, {}) == group) {
            const int32_t kind = AskObject(*q, PMSG_PTTOPT_GETGROUPTYPE, {});
            if (kind >= kFormationKindFirst && kind <= kFormationKindLast)
                return true;
        }
    }
    return false;
}

bool LiveSteps::InVisionCone(const CHandle& object, const MatchRule& rule)
{
    const CHandle* q = FindQuestioner(object, rule);
    if (!q)
        return false;
    const Fixed angle = FixedAtan2(WrapSub(object.GetPos().m_z, q->GetPos().m_z), WrapSub(object.GetPos().m_x, q->GetPos().m_x));
    Fixed facing = q->GetDirection();
    // A crew member's direction is completed by its relative direction before the comparison, and
    // brought back into the normal range.
    if (q->HasStatus(STATUS_ISCREW))
        facing = FixedNormalizeAngle(WrapAdd(facing, q->GetRelDirection()));
    // Normalising the difference matters where the circle closes: two nearly equal directions on
    // either side of that point would otherwise seem almost a full turn apart.
    const Fixed d = FixedNormalizeAngle(WrapSub(angle, facing));
    const Fixed cone = IntToFixed(rule.m_Target.m_ConeAngle);
    // The cone angle counts to each side, so 45 covers 90 in all. The edges are outside, and a
    // cone of 0 matches nothing.
    return -cone < d && d < cone;
}

bool LiveSteps::CanFightFar(const CHandle& object)
{
    return AskObject(object, PMSG_ATTACK_HASFIGHTFAR, {}) == 1;
}

bool LiveSteps::InWeaponRange(const CHandle& object, const MatchRule& rule)
{
    CHandle* q = FindQuestioner(object, rule);
    // The range is the questioner's, not the object's, and the distance must be below it, not
    // equal.
    return q && MutableForQuery(object).GetDistanceToHandle(*q) < IntToFixed10(q->GetValues().GetCurrent(VALUE_WEAPON_RANGE));
}

bool LiveSteps::IsVulnerable(const CHandle& object, const MatchRule& rule)
{
    const CHandle* q = FindQuestioner(object, rule);
    const CHandleManager* hm = object.GetHandleManager();
    if (!q || !hm)
        return false;
    // A standard hit of the questioner: 100 attack points, ranged when it shoots (not as a
    // siege engine).
    CMessageBlock hit = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, COwnMessages::HIT_RECORD_SIZE);
    // The block serves only as the record ComputeDamage reads. It is not sent to the object, so
    // asking costs no hit points.
    hit.SetParam(COwnMessages::HIT_ATTACKPOINTS, kStandardAttackPoints);
    hit.SetParam(COwnMessages::HIT_ATTACKER_HID, static_cast<int32_t>(q->GetHID()));
    hit.SetParam(COwnMessages::HIT_ATTACKER_GUID, q->GetTypeGUID());
    hit.SetParam(COwnMessages::HIT_ATTACKER_STATUS, static_cast<int32_t>(q->GetStatus()));
    hit.SetParam(COwnMessages::HIT_ATTACKER_X, q->GetPos().m_x);
    hit.SetParam(COwnMessages::HIT_ATTACKER_Y, q->GetPos().m_y);
    hit.SetParam(COwnMessages::HIT_ATTACKER_Z, q->GetPos().m_z);
    hit.SetParam(COwnMessages::HIT_TARGET_X, object.GetPos().m_x);
    hit.SetParam(COwnMessages::HIT_TARGET_Y, object.GetPos().m_y);
    hit.SetParam(COwnMessages::HIT_TARGET_Z, object.GetPos().m_z);
    const bool ranged = q->CheckMatchBits(kRangedAttacker) && !q->HasProperty(PROPERTY_SIEGE_ENGINE, false);
    hit.SetParam(COwnMessages::HIT_FIGHTRANGE, ranged ? 1 : 0);
    return hm->Combat().ComputeDamage(hit, object.GetHID()) != 0;
}

// Wants an object on foot: one that walks in patterns, is no siege engine and leads no banner.
// Without a manager the banner question is left out and does not stand in the way.
bool LiveSteps::CanBeCrew(const CHandle& object)
{
    CHandleManager* hm = object.GetHandleManager();
    return !object.HasStatus(kNoCrewStatus) && !object.HasProperty(PROPERTY_SIEGE_ENGINE, false) &&
           object.HasProperty(PROPERTY_PATTERN_WALKING, false) && !(hm && hm->GetBanners().IsBannerLeader(object.GetHID()));
}

bool LiveSteps::InQuestionerRegion(const CHandle& object, const MatchRule& rule)
{
    const CHandle* q = FindQuestioner(object, rule);
    if (!q)
        return false;
    const int32_t plane = AskObject(*q, PMSG_PTTOPT_GETPPHANDLE_1X1, {});
    // The answer is used as a plane index below, so a questioner that names no valid plane fails
    // here.
    if (plane < 0 || plane >= PATH_PLANE_COUNT)
        return false;
    // Both regions are taken from the questioner's plane, because region numbers can be compared
    // only within one plane.
    const int32_t reg = q->GetPathRegion(plane, -1, -1);
    if (object.HasProperty(PROPERTY_WALKING, false))
        return object.GetPathRegion(plane, -1, -1) == reg;
    // A building touches the region with any of its cells; the answer is the region's index.
    return AskObject(object, PMSG_BUILDING_FINDLOTREGION, {plane, reg}) != kMatchNoAnswer;
}

bool LiveSteps::IsSeenByEnemy(const CHandle& object)
{
    return object.IsSeenByEnemy();
}

bool LiveSteps::HasKISelection(const CHandle& object, int32_t player)
{
    // One bit per player: flags of 8 are true for player 3. The unsigned casts and the remainder
    // keep the shift within 0 to 31 for any number; the -1 passed by CheckMatchBits would read bit
    // 31.
    return (static_cast<uint32_t>(object.GetKISelectionFlags()) >> (static_cast<uint32_t>(player) % 32u) & 1u) != 0;
}

int32_t LiveSteps::HitPointFraction(const CHandle& object)
{
    return object.GetValues().GetFraction(kValueHitPoints);
}

int32_t LiveSteps::FireStatus(const CHandle& object)
{
    return object.GetFireStatusHundredths();
}

bool LiveSteps::CheckAttackPosition(const CHandle& object, const MatchRule& rule, int32_t* outPosition)
{
    const int32_t x = FixedToInt(object.GetPos().m_x), z = FixedToInt(object.GetPos().m_z);
    // The object's own cell is written first, so the caller has a position whatever the outcome;
    // only the search at the end may replace it.
    if (outPosition) {
        outPosition[0] = x;
        outPosition[1] = z;
    }
    const CallTarget& part = rule.m_Target;
    CHandle* q = FindQuestioner(object, rule);
    // Without a questioner, or when the object asks about itself, there is no distance to measure.
    // The rule's region decides instead, and a rule without a region fails.
    if (!q || q == &object) {
        const int32_t reg = part.m_Region;
        if (reg == kMatchNoRegion || reg == kMatchNoRegion16)
            return false;
        if (object.HasProperty(PROPERTY_BUILDING, false))
            return AskObject(object, PMSG_BUILDING_FINDLOTREGION, {part.m_PlaneIndex, reg}) != kMatchNoAnswer;
        // Touching the region is enough. For an object at 10, 7 the cells asked are 10, 7, then 9,
        // 7, then 10, 6, then 11, 7 and 10, 8.
        constexpr int32_t kAround[5][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (const auto& d : kAround)
            if (object.GetPathRegion(part.m_PlaneIndex, x + d[0], z + d[1]) == reg)
                return true;
        return false;
    }
    // A questioner inside a building fights from there, so the distance is measured from the
    // building and no other place is searched for.
    if (CHandle* building = q->GetQuarterParent()) {
        const Fixed d = object.HasProperty(PROPERTY_BUILDING, false)
                            ? building->GetDistanceToHandle(MutableForQuery(object))
                            : building->GetDistanceToPos(object.GetPos());
        // Both limits shrink by the questioner's collision radius and are inclusive: ranges 2 to
        // 10 with a radius of 1 accept distances from 1 to 9.
        return WrapSub(part.m_MinRange, q->GetColRadius()) <= d && d <= WrapSub(part.m_MaxRange, q->GetColRadius());
    }
    return object.GetHandleManager()->Services().CheckAttackPositionFrom(*q, object, part, outPosition);
}

} // namespace match_detail

// The tests go from general to particular: a status that always ignores regions, then the ignore
// status itself, then a circle, then an object to stay near. A null point means the object's own
// position.
bool CHandle::IsInIgnoreRegionAt(const CPoint2D* point) const
{
    constexpr uint32_t kAlwaysIgnoring = STATUS_ONWALL | STATUS_ISMOUNTEDONBOAT | STATUS_ISMOUNTED | STATUS_QUARTERED;
    if (m_Status & kAlwaysIgnoring)
        return true;
    if (!(m_Status & STATUS_IGNOREREGION))
        return false;
    const CPoint2D at = point ? *point : CPoint2D(m_Pos);
    // A set circle decides alone; the object named by m_IgnoreHID is then not asked. A point
    // exactly on the edge is outside.
    if (m_IsIgnoreRegion)
        return PointDistance(at, m_IgnorePoint) < m_IgnoreRadius;
    // With neither circle nor object named, the ignore status holds everywhere. If an object is
    // named but no longer exists, it holds nowhere.
    if (m_IgnoreHID == HID_INVALID)
        return true;
    const CHandle* other = m_HandleManager ? m_HandleManager->GetHandle(m_IgnoreHID, false) : nullptr;
    // Near enough to overlap the object ignored (a rider at his horse, a crew at its ship).
    return other && PointDistance(at, other->m_Pos) < WrapAdd(m_ColWarnRadius, other->m_ColWarnRadius);
}

void CHandle::SetColRadius(Fixed radius)
{
    CSectorGrid* grid = GetSectorGrid();
    // The object leaves the grid under its old radius and returns under the new one, so the grid
    // does not hold it while the radius changes. Writing m_ColRadius directly would skip this.
    if (grid)
        grid->RemoveHandle(this);
    m_ColRadius = radius;
    if (grid && grid->IsInitialized())
        grid->AddHandle(this);
}
