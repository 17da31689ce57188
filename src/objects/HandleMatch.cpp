// CHandle::Match: whether an object passes a match-rule chain.
// TODO: the fog, AI-player, production-count, method, attack, vision-cone, weapon-range,
// vulnerability, crew, pitch, fire, region and attack-position tests and the friend and enemy
// tables of the players are not built yet: until the diplomacy exists, a list is its own friend
// and every other player list (and the neutral list against players) is an enemy.
#include "behaviours/Property.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr int32_t kValueHitPoints = 14;
constexpr int32_t kValueExtraEnergy = 15;
constexpr uint32_t kLowByte = 0xFFu;
constexpr int32_t kOwnMatchInt = 0xFF;

bool IsPlayerList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
bool IsFriendList(int32_t a, int32_t b) { return IsPlayerList(a) && IsPlayerList(b) && a == b; }
bool IsEnemyList(int32_t a, int32_t b)
{
    if (a == HANDLE_LIST_NEUTRAL)
        return IsPlayerList(b);
    return IsPlayerList(a) && IsPlayerList(b) && a != b;
}

// One step's truth value r decides the node: with MM_ANDALL a false r ends it false, without
// it a true r ends it true.
struct NodeDecision {
    bool andAll;
    bool decided = false;
    bool result = false;
    bool Decide(bool r)
    {
        result = r;
        if (andAll ? !r : r)
            decided = true;
        return decided;
    }
};
} // namespace

bool CHandle::Match(const MatchRule& rule, int32_t player, int32_t* outPosition) const
{
    (void)outPosition;
    if (player < 0)
        player = GetHandleList();
    const int32_t list = GetHandleList();
    const uint32_t mode = rule.m_Mode;
    const uint32_t mode2 = rule.m_Mode2;
    bool r = false;
    [&] {
        NodeDecision node{(mode & MM_ANDALL) != 0};
        if (!(mode & MM_RETURN_DIED) && (m_Status & STATUS_DIED))
            return;
        if (!(mode2 & MM2_DONOTIGNOREQUARTEREDUNITS) && (m_Status & STATUS_QUARTERED))
            return;
        if (!(mode2 & MM2_NOHITPOINTS) && list != HANDLE_LIST_TREES && player != HANDLE_LIST_TREES &&
            list != HANDLE_LIST_RESOURCES && player != HANDLE_LIST_RESOURCES &&
            m_HandleValues.GetCurrent(kValueHitPoints) <= 0)
            return;
        if (mode & MM_RETURNFALSE)
            return;
        if (mode2 & MM2_RETURNTRUE) {
            r = true;
            return;
        }
        if (mode & (MM_CHECKSTATUS | MM_CHECKNOTSTATUS)) {
            uint32_t s = m_Status;
            if (s & (STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
                if (const CHandle* mount = GetLinkedHandle())
                    s |= mount->GetStatus() & STATUS_MOVE;
            bool t = (s & rule.m_StatusMask) != 0;
            if (mode & MM_CHECKNOTSTATUS)
                t = !t;
            if ((mode2 & MM2_CHECKSTATUSOREMPTY) && s == 0)
                t = true;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        if (mode & (MM_CHECKHANDLETYPE | MM_CHECKHANDLETYPE_ANDMODE | MM_CHECKNOTHANDLETYPE)) {
            const uint32_t bits = static_cast<uint32_t>(rule.m_MatchCode) & ~kLowByte;
            const int32_t id = rule.m_MatchCode & static_cast<int32_t>(kLowByte);
            bool t = false;
            bool known = true;
            uint32_t m = 0;
            if (id == kOwnMatchInt)
                m = m_MatchInt & ~kLowByte;
            else if (const CProperty* p = HasProperty(id, false) ? GetProperty(id) : nullptr)
                m = static_cast<uint32_t>(p->m_MatchInt) & ~kLowByte;
            else
                known = false;
            if (known)
                t = (mode & MM_CHECKHANDLETYPE_ANDMODE) ? (m & bits) == bits : (m & bits) != 0;
            if (mode & MM_CHECKNOTHANDLETYPE)
                t = !t;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        if (mode & (MM_CHECKPROPERTY | MM_CHECKNOTPROPERTY)) {
            bool t = IsPropertySlot(rule.m_PropertyId) && HasProperty(rule.m_PropertyId, false);
            if (mode & MM_CHECKNOTPROPERTY)
                t = !t;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        if (mode & (MM_CHECKGUID | MM_CHECKNOTGUID)) {
            bool t = rule.m_MatchGUID == m_GUID;
            if (mode & MM_CHECKNOTGUID)
                t = !t;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        if (mode & (MM_CHECKLOADGOLD | MM_CHECKLOADWOOD | MM_CHECKLOADFOOD)) {
            constexpr int32_t kWood = 1, kFood = 2, kGold = 3;
            bool t = m_Load > 0 && (((mode & MM_CHECKLOADFOOD) && m_LoadType == kFood) ||
                                    ((mode & MM_CHECKLOADGOLD) && m_LoadType == kGold) ||
                                    ((mode & MM_CHECKLOADWOOD) && m_LoadType == kWood));
            if (mode & MM_CHECKNOTLOAD)
                t = !t;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        {
            const uint32_t listBits =
                MM_HL_MYLIST | MM_HL_NOMANSLIST | MM_HL_TREELIST | MM_HL_FRIENDLIST | MM_HL_ENEMYLIST | MM_HL_PLAYERLIST;
            bool t = false;
            if (mode & MM_HL_MYLIST)
                t = t || list == player;
            if (mode & MM_HL_NOMANSLIST)
                t = t || list == HANDLE_LIST_NEUTRAL;
            if (mode & MM_HL_TREELIST)
                t = t || list == HANDLE_LIST_TREES;
            if (mode & MM_HL_FRIENDLIST)
                t = t || IsFriendList(player, list);
            if (mode & MM_HL_ENEMYLIST) {
                t = t || IsEnemyList(player, list);
                if (!HasProperty(PROPERTY_TOWER, false) && !HasProperty(PROPERTY_PATTERN, false) &&
                    !HasProperty(PROPERTY_BUILDING, false) && !HasProperty(PROPERTY_WALKING, true))
                    t = false;
            }
            if (mode & MM_HL_PLAYERLIST)
                t = t || IsPlayerList(list);
            if (!(mode & listBits))
                t = (mode & MM_ANDALL) != 0;
            if (node.Decide(t))
                return (void)(r = node.result);
        }
        if (mode & MM_ENERGYLOST) {
            const CHandleValues& values = m_HandleValues;
            if (node.Decide(values.HasValue(kValueHitPoints) && !values.IsFull(kValueHitPoints)))
                return (void)(r = node.result);
        }
        if (mode2 & MM2_EXTRAENERGYLOST) {
            const CHandleValues& values = m_HandleValues;
            if (node.Decide(values.HasValue(kValueExtraEnergy) && !values.IsFull(kValueExtraEnergy)))
                return (void)(r = node.result);
        }
        r = node.result;
    }();
    if (mode & (MM_ANDNEXTMATCH | MM_ANDNOTNEXTMATCH)) {
        if (!r || !rule.m_Next)
            return false;
        const bool next = Match(*rule.m_Next, player, nullptr);
        return (mode & MM_ANDNEXTMATCH) ? next : !next;
    }
    if (mode & (MM_ORNEXTMATCH | MM_ORNOTNEXTMATCH)) {
        if (r)
            return true;
        if (!rule.m_Next)
            return false;
        const bool next = Match(*rule.m_Next, player, nullptr);
        return (mode & MM_ORNEXTMATCH) ? next : !next;
    }
    return r;
}

bool CHandle::IsInIgnoreRegion(const CPoint2D* point) const
{
    constexpr uint32_t kAlwaysIgnoring = 0x200a100;
    if (m_Status & kAlwaysIgnoring)
        return true;
    if (!(m_Status & STATUS_IGNOREREGION))
        return false;
    const CPoint2D at = point ? *point : CPoint2D(m_Pos);
    if (m_IsIgnoreRegion)
        return PointDistance(at, m_IgnorePoint) < m_IgnoreRadius;
    if (m_IgnoreHID == HID_INVALID)
        return true;
    const CHandle* other = m_HandleManager ? m_HandleManager->GetHandle(m_IgnoreHID, false) : nullptr;
    return other && PointDistance(at, other->m_Pos) < m_IgnoreRadius;
}

void CHandle::SetColRadius(Fixed radius)
{
    CSectorGrid* grid = GetSectorGrid();
    if (grid)
        grid->RemoveHandle(this);
    m_ColRadius = radius;
    if (grid && grid->IsInitialized())
        grid->AddHandle(this);
}
