/*
 * Carries out one melee blow per order, timed by the labels of a fight animation. OnOrder stores
 * the messages and the target and calls StartBlow, which picks an animation, shares the damage out
 * over its hit labels and queues timers; these return through HandleMessage to Hit, and the end
 * timer sends the success message. The timers share one group, so an abort drops pending hits and
 * the end together. The target is kept as a HID and looked up again at the hit, while m_HitCount
 * outlives a single blow because a gate takes several.
 */
#include "behaviours/combat/PropertyFightNear.h"

#include "behaviours/combat/AttackInfo.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kNearKeyMatch = 190001;
constexpr uint32_t kNearKeyFightAnim = 190002;
constexpr int32_t kNearTimerGroup = 128;
constexpr float kNearAnimSpeed = 128.0f;
constexpr int32_t kNearLabelEnd = 1;
constexpr int32_t kNearLabelHit1 = 2;
constexpr int32_t kNearLabelHit2 = 22;
// The blow hits every enemy unit around instead of the target.
constexpr int32_t kNearAreaBlowCode = 0x112;
constexpr Fixed kNearAreaRadius = 6144; // 1.5 cells
// A closed gate and a ram (a siege engine of kind 2): three blows open the gate.
constexpr int32_t kNearClosedGateCode = 0x229;
constexpr int32_t kNearRamCode = 0x2002E;
// The count has to exceed this number, so the third blow opens the gate.
constexpr int32_t kNearRamBlowsToOpen = 2;
constexpr int32_t kNearGateLockSeconds = 60;
// Blow sounds: action ids of the type's sound set and their play flags.
constexpr int32_t kNearSoundBlow = 6;
constexpr int32_t kNearSoundBlowArmour = 7;
constexpr int32_t kNearSoundFlags = 67;
constexpr int32_t kNearSoundRamFlags = 19;
constexpr int32_t kNearArmouredCode = 0x20000;
constexpr int32_t kNearAnySound = -1;
} // namespace

bool CPropertyFightNear::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_MinDist", m_MinDist, 0);
    a.MemberInt("m_MaxDist", m_MaxDist, 0);
    a.MemberAnimList("m_FightAnim", m_FightAnim, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    // Saved so that blows already struck at a gate still count after loading.
    a.MemberInt("m_HitCount", m_HitCount, 0);
    return true;
}

void CPropertyFightNear::ReadTypeValues(const CValueArray* values)
{
    if (values) {
        // Each key is optional: one that is missing leaves the match bits or the animation list as
        // they were.
        if (values->Lookup(kNearKeyMatch))
            m_MatchInt = values->GetInt(kNearKeyMatch);
        if (values->Lookup(kNearKeyFightAnim))
            m_FightAnim.Parse(values->GetString(kNearKeyFightAnim));
    }
    m_MinDist = 0;
    m_MaxDist = IntToFixed(1);
    m_Handle->GetValues().Fill(VALUE_ATTACK_NEAR);
}

bool CPropertyFightNear::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

bool CPropertyFightNear::Abort()
{
    // The timers go first, so a cancelled blow can neither strike nor report success afterwards.
    ClearEvents(kNearTimerGroup);
    SendFaultMessage();
    // An interrupted assault on a gate starts again from the first blow.
    m_HitCount = 0;
    return true;
}

bool CPropertyFightNear::OnOrder(const COrder& order)
{
    // A dead owner starts no new blow, but the request to drop its timers still gets through.
    if (m_Handle->HasStatus(STATUS_DIED) && order.m_Msg.Id() != PMSG_FIGHTNEAR_ABORTTIMERS)
        return false;
    if (order.m_Msg.Id() == PMSG_FIGHTNEAR) {
        SetSuccessMessage(order);
        SetFaultMessage(order);
        m_TargetHID = order.m_Msg.Param(0);
        // Trouble with the animation is reported through the fault message, so the order counts as
        // accepted even then.
        StartBlow();
    }
    return true;
}

int32_t CPropertyFightNear::HandleMessage(CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_DIED) && msg.Id() != PMSG_FIGHTNEAR_ABORTTIMERS)
        return -1;
    switch (msg.Id()) {
    case PMSG_FIGHTNEAR_GETHITPOINTS:
        if (msg.Count() != 1)
            return -1;
        // Only the current target gets a figure; for any other object the answer is -1.
        return msg.Param(0) == m_TargetHID ? m_Handle->GetValues().GetCurrent(VALUE_ATTACK_NEAR) : -1;
    // Both messages are handled alike; each carries its own share of the damage.
    case PMSG_FIGHTNEAR_HIT:
    case PMSG_FIGHTNEAR_HIT2:
        Hit(msg.Param(0));
        return 0;
    case PMSG_FIGHTNEAR_END:
        // Comes after the hits, because StartBlow rejects animations whose hit labels do not lie
        // before the end.
        SendSuccessMessage();
        return 0;
    case PMSG_FIGHTNEAR_GETRANGE:
        msg.SetParam(0, m_MinDist);
        msg.SetParam(1, m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, false) ? IntToFixed(1) : m_MaxDist);
        return 0;
    case PMSG_FIGHTNEAR_ABORTTIMERS:
        // Drops the timers only: unlike Abort it sends no fault message and keeps the hit count.
        ClearEvents(kNearTimerGroup);
        return 0;
    default:
        return -1;
    }
}

void CPropertyFightNear::StartBlow()
{
    // Without a game engine the choice falls back to number 0.
    const int32_t r = m_GameEngine ? m_GameEngine->NextRandom() : 0;
    int32_t blow = m_FightAnim.GetWrapped(r);
    // TODO: riders, boat crews and siege-engine crews take their blow animations from their
    // riding and siege-engine behaviours once those exist.
    const int32_t end = m_Handle->GetAnimationLabelTime(blow, kNearLabelEnd);
    const int32_t hit1 = m_Handle->GetAnimationLabelTime(blow, kNearLabelHit1);
    const int32_t hit2 = m_Handle->GetAnimationLabelTime(blow, kNearLabelHit2);
    // The end and the first hit must exist, and both hits must lie before the end, or success
    // would be reported before the damage is dealt. A second hit of 0 or less passes, as it means
    // the animation has just one.
    if (end <= 0 || hit1 <= 0 || hit1 >= end || hit2 >= end) {
        LogWarning("Fehlerhafte Timelabels: End %d, Hit1 %d, Hit2 %d\n", end, hit1, hit2);
        Abort();
        return;
    }
    AddTimer(end, CMessageBlock(PMSG_FIGHTNEAR_END, {}), false, kNearTimerGroup);
    // Damage grows with the length of the animation: 2000 time units deal the full attack value.
    // An end of 1500 with a value of 40 gives 1500 * 40 / 2000 = 30. The product is formed in 64
    // bits so that it cannot overflow before the division.
    const int32_t total = static_cast<int32_t>(static_cast<int64_t>(end) * m_Handle->GetValues().GetCurrent(VALUE_ATTACK_NEAR) / 2000);
    if (hit2 <= 0) {
        AddTimer(hit1, CMessageBlock(PMSG_FIGHTNEAR_HIT, {total}), false, kNearTimerGroup);
    } else {
        // The second hit takes the remainder and not another half, so rounding loses nothing: 31
        // is split into 15 and 16.
        const int32_t first = total / 2;
        AddTimer(hit1, CMessageBlock(PMSG_FIGHTNEAR_HIT, {first}), false, kNearTimerGroup);
        AddTimer(hit2, CMessageBlock(PMSG_FIGHTNEAR_HIT2, {total - first}), false, kNearTimerGroup);
    }
    m_Handle->SetAnimation(blow, kNearAnimSpeed, true, false, false);
}

void CPropertyFightNear::Hit(int32_t damage)
{
    // The owner may have left the fighting state since the timer was queued; such a late hit deals
    // nothing.
    if (!m_Handle->HasStatus(STATUS_FIGHTING)) {
        LogDebugFor(m_Handle->GetHID(), "Bug?  Hitting although HS_FIGHT is not set.\n");
        return;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    // The sound is placed at the given object but is chosen by the attacker's type.
    const auto sound = [&](int32_t action, int32_t flags, const CHandle& at) {
        hm->GetEconomy().Feedback().PlayActionSound3D(action, flags, at.GetWorldPos(at.GetPos()), m_Handle->GetTypeGUID(),
                                         kNearAnySound);
    };
    const auto strike = [&](CHandle& target) {
        CAttackInfo info;
        info.FromAttacker(m_Handle, VALUE_ATTACK_FAR);
        // Attack points are a change in hit points, so a damage of 30 goes in as -30.
        info.SetAttackPoints(-damage);
        info.m_TargetPos = target.GetPos();
        CMessageBlock hit = info.ToHitMessage();
        target.SendMessage(hit);
    };
    // In this branch the ordered target plays no part, and each enemy found takes the whole
    // damage, not a share of it.
    if (HasMatchBits(kNearAreaBlowCode)) {
        CSectorGrid* grid = m_Handle->GetSectorGrid();
        if (!grid)
            return;
        MatchRule rule;
        rule.m_Mode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_ENEMYLIST;
        rule.m_PropertyId = PROPERTY_WALKING;
        HandlePtrList found;
        grid->CollectInRange(found, m_Handle->GetPos(), rule, kNearAreaRadius, m_Handle->GetHandleList(), false);
        // Copies of the HIDs: a hit may kill and a death may refile the grid.
        std::vector<HID> hids;
        for (CHandle* h : found)
            hids.push_back(h->GetHID());
        for (HID hid : hids)
            if (CHandle* target = hm->GetHandle(hid, true)) {
                strike(*target);
                // Looked up once more because the blow may have removed the target, and the sound
                // needs its position.
                if (CHandle* still = hm->GetHandle(hid, false))
                    sound(kNearSoundBlow, kNearSoundFlags, *still);
            }
        return;
    }
    CHandle* target = hm->GetHandle(m_TargetHID, true);
    if (!target)
        return;
    if (target->CheckMatchBits(kNearClosedGateCode) && m_Handle->CheckMatchBits(kNearRamCode)) {
        // No damage is dealt to the gate here; the ram's blows are only counted. Counts 1 and 2
        // play the ram sound, count 3 opens the gate.
        if (++m_HitCount > kNearRamBlowsToOpen) {
            target->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_OPEN, {kNearGateLockSeconds}));
            // Ends the assault: remaining timers are dropped, the fault message goes out and the
            // count returns to 0.
            Abort();
            return;
        }
        sound(kNearSoundBlowArmour, kNearSoundRamFlags, *m_Handle);
        return;
    }
    LogDebug("Treffer: Entfernung: %d (max %d)\n", PointDistance(m_Handle->GetPos(), target->GetPos()), m_MaxDist);
    // Decides only which sound is played; the damage is the same either way.
    const bool armour = target->CheckMatchBits(kNearArmouredCode) || target->HasProperty(PROPERTY_BUILDING, true);
    strike(*target);
    sound(armour ? kNearSoundBlowArmour : kNearSoundBlow, kNearSoundFlags, *m_Handle);
}

bool CPropertyFightNear::CheckLoaded(const CHandleManager& manager) const
{
    // The target is any object a player or a search named, gone since too.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    // The result for the target is already known here, so it is examined even if the base check
    // fails.
    return CProperty::CheckLoaded(manager) && target;
}
