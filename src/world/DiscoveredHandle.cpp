#include "world/DiscoveredHandle.h"

#include "behaviours/Property.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"

namespace {
constexpr int32_t kValueHitPoints = 14;
constexpr int32_t kValueExtraEnergy = 15;
constexpr uint32_t kLowByte = 0xFFu;
constexpr int32_t kOwnMatchInt = 0xFF;
} // namespace

CDiscoveredHandle::CDiscoveredHandle(CHandle& object, CHandleManager* manager, bool dynamic, bool force)
    : m_HID(object.GetHID()), m_CellX(object.m_RasterPos.x), m_CellZ(object.m_RasterPos.y),
      m_HandleManager(manager), m_Dynamic(dynamic), m_WorldPos(object.m_Position), m_Valid(!dynamic)
{
    const int32_t local = manager ? manager->GetLocalPlayer() : 0;
    if (force || (manager && manager->IsPositionVisible(object.m_Position, local, false)))
        TakeSnapshot(object);
}

void CDiscoveredHandle::TakeSnapshot(const CHandle& object)
{
    m_HasSnapshot = true;
    m_Direction = object.m_YRot;
    m_WorldPos = object.m_Position;
    m_ShowStatus = object.m_ShowStatus;
    m_BuildProgress = object.m_BuildProgress;
    m_Status = object.GetStatus();
    m_GUID = object.m_GUID;
    m_Selectable = object.m_Selectable && !object.HasStatus(STATUS_QUARTERED | STATUS_ISCREW);
    const CHandleValues& values = const_cast<CHandle&>(object).GetValues();
    m_HitPoints = values.GetCurrent(kValueHitPoints);
    m_Damaged = values.HasValue(kValueHitPoints) && !values.IsFull(kValueHitPoints);
    m_EnergyLost = values.HasValue(kValueExtraEnergy) && !values.IsFull(kValueExtraEnergy);
    object.GetLoad(m_Load, m_LoadKind);
    m_OwnMatchInt = object.m_MatchInt;
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
        const CProperty* p = object.GetProperty(id);
        m_Behaviours[static_cast<size_t>(id)] = object.HasProperty(id, false);
        m_MatchInts[id] = p ? static_cast<uint32_t>(p->m_MatchInt) : 0u;
    }
}

void CDiscoveredHandle::Update(int32_t player)
{
    m_HiddenNow = false;
    if (!m_HandleManager)
        return;
    CHandle* object = m_HandleManager->GetHandle(m_HID, false);
    if (m_Dynamic) {
        if (object && m_HandleManager->IsPositionVisible(object->m_Position, player, true)) {
            TakeSnapshot(*object);
            m_CellX = object->m_RasterPos.x;
            m_CellZ = object->m_RasterPos.y;
            m_Valid = true;
        }
        if (!m_Valid)
            return;
        const Vector3& place = object ? object->m_Position : m_WorldPos;
        if (m_HandleManager->IsPositionVisible(place, player, true)) {
            if (!object) {
                m_HandleManager->QueueDiscoveredDelete(this);
                return;
            }
            if (object->m_RasterPos.x == m_CellX && object->m_RasterPos.y == m_CellZ)
                TakeSnapshot(*object);
            else
                m_Valid = false;
        }
    } else if (m_HandleManager->IsPositionVisible(m_WorldPos, player, true)) {
        if (!object) {
            m_HandleManager->QueueDiscoveredDelete(this);
            return;
        }
        TakeSnapshot(*object);
    }
    if (m_HandleManager->IsPositionDiscovered(m_WorldPos, player, true) &&
        !m_HandleManager->IsPositionVisible(m_WorldPos, player, false) && IsInView()) {
        m_HandleManager->AddHiddenNow(this);
        m_HiddenNow = true;
    }
}

bool CDiscoveredHandle::IsInView() const
{
    // TODO: the render handle's bounding volume against the camera's view volume.
    return m_HandleManager->IsCellInView(m_CellX, m_CellZ);
}

int32_t CDiscoveredHandle::GetPlayerColor() const
{
    return m_HandleManager ? m_HandleManager->GetPlayerColor(GetHandleList()) : 0;
}

bool CDiscoveredHandle::CheckMatchBits(int32_t code, uint32_t mode2) const
{
    MatchRule rule;
    rule.m_Mode = MM_CHECKHANDLETYPE;
    rule.m_Mode2 = mode2;
    rule.m_MatchCode = code;
    return Match(rule, -1);
}

bool CDiscoveredHandle::Match(const MatchRule& rule, int32_t handleList) const
{
    // TODO: the list relations follow the players' diplomacy, and the fog, production-count and
    // pitch tests come with them; the tests that need the live object never match a snapshot.
    const int32_t list = GetHandleList();
    if (handleList < 0)
        handleList = list;
    const uint32_t mode = rule.m_Mode, mode2 = rule.m_Mode2;
    const bool andAll = (mode & MM_ANDALL) != 0;
    bool r = false;
    const auto node = [&]() -> bool {
        bool decided = false;
        const auto decide = [&](bool t) {
            r = t;
            decided = andAll ? !t : t;
            return decided;
        };
        if (!(mode & MM_RETURN_DIED) && (m_Status & STATUS_DIED))
            return false;
        if (!(mode2 & MM2_DONOTIGNOREQUARTEREDUNITS) && (m_Status & STATUS_QUARTERED))
            return false;
        if (!(mode2 & MM2_NOHITPOINTS) && list != HANDLE_LIST_TREES && list != HANDLE_LIST_RESOURCES &&
            handleList != HANDLE_LIST_TREES && handleList != HANDLE_LIST_RESOURCES && m_HitPoints <= 0)
            return false;
        if (mode & MM_RETURNFALSE)
            return false;
        if (mode2 & MM2_RETURNTRUE)
            return true;
        if (mode & (MM_CHECKSTATUS | MM_CHECKNOTSTATUS)) {
            bool t = (m_Status & rule.m_StatusMask) != 0;
            if (mode & MM_CHECKNOTSTATUS)
                t = !t;
            if ((mode2 & MM2_CHECKSTATUSOREMPTY) && m_Status == 0)
                t = true;
            if (decide(t))
                return r;
        }
        if (mode & (MM_CHECKHANDLETYPE | MM_CHECKHANDLETYPE_ANDMODE | MM_CHECKNOTHANDLETYPE)) {
            const uint32_t bits = static_cast<uint32_t>(rule.m_MatchCode) & ~kLowByte;
            const int32_t id = rule.m_MatchCode & static_cast<int32_t>(kLowByte);
            bool t = false;
            if (id == kOwnMatchInt || (IsPropertySlot(id) && m_Behaviours[static_cast<size_t>(id)])) {
                const uint32_t m = (id == kOwnMatchInt ? m_OwnMatchInt : m_MatchInts[id]) & ~kLowByte;
                t = (mode & MM_CHECKHANDLETYPE_ANDMODE) ? (m & bits) == bits : (m & bits) != 0;
            }
            if (mode & MM_CHECKNOTHANDLETYPE)
                t = !t;
            if (decide(t))
                return r;
        }
        if (mode & (MM_CHECKPROPERTY | MM_CHECKNOTPROPERTY)) {
            bool t = IsPropertySlot(rule.m_PropertyId) && m_Behaviours[static_cast<size_t>(rule.m_PropertyId)];
            if (mode & MM_CHECKNOTPROPERTY)
                t = !t;
            if (decide(t))
                return r;
        }
        if (mode & (MM_CHECKGUID | MM_CHECKNOTGUID)) {
            bool t = rule.m_MatchGUID == m_GUID;
            if (mode & MM_CHECKNOTGUID)
                t = !t;
            if (decide(t))
                return r;
        }
        {
            const uint32_t listBits =
                MM_HL_MYLIST | MM_HL_NOMANSLIST | MM_HL_TREELIST | MM_HL_FRIENDLIST | MM_HL_ENEMYLIST | MM_HL_PLAYERLIST;
            const bool players = handleList < HANDLE_LIST_PLAYER_COUNT && list < HANDLE_LIST_PLAYER_COUNT;
            bool t = false;
            if (mode & MM_HL_MYLIST)
                t = t || list == handleList;
            if (mode & MM_HL_NOMANSLIST)
                t = t || list == HANDLE_LIST_NEUTRAL;
            if (mode & MM_HL_TREELIST)
                t = t || list == HANDLE_LIST_TREES;
            if (mode & MM_HL_FRIENDLIST)
                t = t || (players && list == handleList);
            if (mode & MM_HL_ENEMYLIST)
                t = t || (players && list != handleList) ||
                    (handleList == HANDLE_LIST_NEUTRAL && list < HANDLE_LIST_PLAYER_COUNT);
            if (mode & MM_HL_PLAYERLIST)
                t = t || list < HANDLE_LIST_PLAYER_COUNT;
            if (!(mode & listBits))
                t = andAll;
            if (decide(t))
                return r;
        }
        if (mode & MM_ENERGYLOST && decide(m_Damaged))
            return r;
        if (mode2 & MM2_EXTRAENERGYLOST && decide(m_EnergyLost))
            return r;
        return r;
    };
    r = node();
    if (mode & (MM_ANDNEXTMATCH | MM_ANDNOTNEXTMATCH)) {
        if (!r || !rule.m_Next)
            return false;
        const bool next = Match(*rule.m_Next, handleList);
        return (mode & MM_ANDNEXTMATCH) ? next : !next;
    }
    if (mode & (MM_ORNEXTMATCH | MM_ORNOTNEXTMATCH)) {
        if (r)
            return true;
        if (!rule.m_Next)
            return false;
        const bool next = Match(*rule.m_Next, handleList);
        return (mode & MM_ORNEXTMATCH) ? next : !next;
    }
    return r;
}
