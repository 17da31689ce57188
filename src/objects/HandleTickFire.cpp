// CHandle: the fire step of the object tick. Settings are per second, the tick a tenth of a
// second; all divisions truncate toward zero. Only burnable objects burn.
#include "behaviours/combat/AttackInfo.h"
#include "game/GameEngine.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/FireSettings.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr uint32_t kFireBurnable = 0x200000;
constexpr uint32_t kFireBurning = 0x400000;
constexpr int32_t kFireSiegeEngineProperty = 46;
constexpr int32_t kFireStatusMax = 10000;
constexpr int32_t kFireAttackValue = 20;
// The small fire of this type flares up sooner, more often and nearer.
constexpr GUID kSmallFireGuid = 7052;
constexpr int32_t kSmallFireThreshold = 400;
constexpr int32_t kSmallFireMinTicks = 5;
constexpr int32_t kSmallFireMaxTicks = 15;
constexpr Fixed kSmallFireRadius = 6144; // 1.5 cells
constexpr Fixed kBackdraftRadius = 6 * 4096;
constexpr int32_t kBackdraftPercentStep = 5;
// A building behaviour with these match bits keeps the fire guards away.
constexpr int32_t kFireNoGuardsMatch = 0x100000 | PROPERTY_BUILDING;

enum EFireSetting : int32_t {
    FIRE_MAX_DAMAGE_PER_SECOND = 0,
    FIRE_DYNAMIC_SELFINCREASE_PER_SECOND = 3,
    FIRE_STATIC_SELFINCREASE_PER_SECOND = 4,
    FIRE_SELFEXTINGUISH = 5,
    FIRE_THRESHOLD_FOR_BACKDRAFT = 6,
    FIRE_MIN_BACKDRAFT_TIME = 7,
    FIRE_MAX_BACKDRAFT_TIME = 8,
    FIRE_SIEGEENGINE_STATIC_SELFDECREASE_PER_SECOND = 10,
    FIRE_SIEGEENGINE_MAX_DAMAGE_PER_SECOND = 11,
};

int32_t ClampFire(int64_t status)
{
    return static_cast<int32_t>(std::clamp<int64_t>(status, 0, kFireStatusMax));
}
} // namespace

void CHandle::DoFireTick()
{
    if (!(m_MatchInt & kFireBurnable) || !m_HandleManager)
        return;
    const int32_t list = GetHandleList();
    const bool playerObject = list >= 0 && list < HANDLE_LIST_PLAYER_COUNT;
    if (m_FireStatus == 0 || (m_IsInvulnerable && HasProperty(kFireSiegeEngineProperty, true))) {
        m_FireStatus = 0;
        m_MatchInt &= ~kFireBurning;
        if (m_LastFireStatus != 0 && !HasStatus(STATUS_DIED) && playerObject) {
            // The world effects put the fires out as the status falls to 0.
            m_HandleManager->GetEconomy().WorkerPool().RemoveFireguardingOrder(m_HID, list);
            m_LastFireStatus = 0;
        }
        return;
    }
    const int32_t maxHit = m_HandleValues.GetMax(VALUE_HITPOINTS);
    if (maxHit == 0)
        return;
    const auto setting = [&](int32_t index) { return static_cast<int64_t>(m_HandleManager->Fire().GetFireSetting(list, index)); };
    const int64_t health = static_cast<int64_t>(m_HandleValues.GetCurrent(VALUE_HITPOINTS)) * 100 / maxHit;
    int64_t rate = 0;
    if (HasProperty(PROPERTY_BUILDING, true)) {
        const int64_t d = setting(FIRE_DYNAMIC_SELFINCREASE_PER_SECOND) *
                          ((health * 10000 - static_cast<int64_t>(m_FireStatus) * setting(FIRE_SELFEXTINGUISH)) / 10000) / 100;
        m_FireStatus = ClampFire((setting(FIRE_STATIC_SELFINCREASE_PER_SECOND) + d + 10 * static_cast<int64_t>(m_FireStatus)) *
                                 100 / 1000);
        rate = setting(FIRE_MAX_DAMAGE_PER_SECOND);
    } else if (HasProperty(kFireSiegeEngineProperty, true)) {
        m_FireStatus = static_cast<int32_t>(std::max<int64_t>(
            (10 * static_cast<int64_t>(m_FireStatus) - setting(FIRE_SIEGEENGINE_STATIC_SELFDECREASE_PER_SECOND)) * 100 / 1000,
            0));
        rate = setting(FIRE_SIEGEENGINE_MAX_DAMAGE_PER_SECOND);
    }
    if (m_FireStatus / 100 != m_LastFireStatus / 100)
        m_LastFireStatus = m_FireStatus;
    // The world effects burn at the hit zones as the status says (GetFireStatus).

    const int64_t amount = static_cast<int64_t>(m_cumulatedFireHitvalue) + static_cast<int64_t>(m_FireStatus) * rate * 100 / 10000;
    const int64_t whole = amount / 1000 * 1000;
    m_cumulatedFireHitvalue = static_cast<int32_t>(amount - whole);
    if (whole != 0) {
        // The object hits itself, so the points count as thousandths.
        CAttackInfo info;
        info.FromAttacker(this, kFireAttackValue);
        info.SetAttackPoints(SaturateToInt32(-whole));
        info.m_TargetPos = m_Pos;
        SendMessage(info.ToHitMessage());
    }
    m_MatchInt |= kFireBurning;
    // The pool ignores a building it already has.
    if (playerObject && !HasStatus(STATUS_DIED) && HasProperty(PROPERTY_BUILDING, true) &&
        !CheckMatchBits(kFireNoGuardsMatch))
        m_HandleManager->GetEconomy().WorkerPool().AddFireguardingOrder(m_HID, list);

    const bool smallFire = m_GUID == kSmallFireGuid;
    const int64_t threshold = smallFire ? kSmallFireThreshold : setting(FIRE_THRESHOLD_FOR_BACKDRAFT) * 100;
    const int64_t minTicks = smallFire ? kSmallFireMinTicks : setting(FIRE_MIN_BACKDRAFT_TIME) * 10;
    const int64_t maxTicks = smallFire ? kSmallFireMaxTicks : setting(FIRE_MAX_BACKDRAFT_TIME) * 10;
    const Fixed radius = smallFire ? kSmallFireRadius : kBackdraftRadius;
    if (m_FireStatus > threshold) {
        if (m_BackDraft_Timeout < 0) {
            const int64_t range = maxTicks - minTicks;
            const int32_t draw = GetGameEngine() ? GetGameEngine()->NextRandom() : 0;
            // A range of 0 or less (a broken fire.ini) flares at the minimum instead of dividing by it.
            m_BackDraft_Timeout = static_cast<int32_t>(minTicks + (range > 0 ? draw % range : 0));
        } else {
            --m_BackDraft_Timeout;
        }
    } else {
        m_BackDraft_Timeout = -1;
    }
    if (m_BackDraft_Timeout == 0) {
        m_BackDraft_Timeout = -1;
        CSectorGrid* grid = GetSectorGrid();
        if (grid) {
            // Objects, then trees, which the grid lists apart.
            HandlePtrList around;
            MatchRule any;
            any.m_Mode2 = MM2_RETURNTRUE;
            grid->CollectInRange(around, m_Pos, any, radius, -1, false);
            MatchRule trees = any;
            trees.m_Mode = MM_HL_TREELIST;
            grid->CollectInRange(around, m_Pos, trees, radius, -1, false);
            for (CHandle* other : around)
                if (other->m_MatchInt & kFireBurnable)
                    other->SetFireStatus(other->GetFireStatus() + kBackdraftPercentStep);
        }
    }
}
