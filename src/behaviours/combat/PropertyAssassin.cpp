/*
 * Drives an assassin's ambush as a chain of timed messages to itself. GoDown and GoUp each start
 * an animation, and a timer set to its length finishes the change in DownReady or UpReady. Once
 * down, CheckTarget repeats until a victim is near, then Attack and AttackFinished follow and the
 * search begins again. m_IsDown ties the steps together: it is set when digging in is complete,
 * and the search stops once it is false.
 */
#include "behaviours/combat/PropertyAssassin.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kGoDownAnimValue = 290001;
constexpr uint32_t kGoUpAnimValue = 290002;
constexpr uint32_t kKillAnimValue = 290003;
constexpr uint32_t kAttackPointsValue = 290004;
constexpr int32_t kAssassinTimerGroup = 128;
constexpr float kAssassinAnimSpeed = 128.0f;
constexpr int32_t kLookAgainMs = 500;
constexpr int32_t kLookAfterKillMs = 5000;
constexpr int32_t kHudRefresh = 0x200;
constexpr uint32_t kShowSelectable = 2;
constexpr uint32_t kNoDiggingStatus = STATUS_SWIMMING | STATUS_DIVING | STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT;
constexpr Fixed kReach = 4096;
const char* const kGoDownEffect = "data/effects/meuchel_eingraben.pef";
const char* const kGoUpEffect = "data/effects/meuchel_ausgraben.pef";
} // namespace

// Without values the animations and attack points stay as they are, but the state flags are reset
// either way.
bool CPropertyAssassin::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        m_GoDownAnim = values->GetInt(kGoDownAnimValue);
        m_GoUpAnim = values->GetInt(kGoUpAnimValue);
        m_KillAnim = values->GetInt(kKillAnimValue);
        m_AttackPoints = values->GetInt(kAttackPointsValue);
    }
    m_IsBusy = m_IsDown = false;
    return true;
}

int32_t CPropertyAssassin::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_ASSASSIN_GODOWN: GoDown(); return 0;
    case PMSG_ASSASSIN_GOUP: GoUp(); return 0;
    case PMSG_ASSASSIN_CHECKTARGET: CheckTarget(); return 0;
    case PMSG_ASSASSIN_GODOWNREADY: DownReady(); return 0;
    case PMSG_ASSASSIN_GOUPREADY: UpReady(); return 0;
    case PMSG_ASSASSIN_ATTACK: Attack(); return 0;
    case PMSG_ASSASSIN_ATTACKFINISHED: AttackFinished(); return 0;
    default: return -1;
    }
}

void CPropertyAssassin::ShowEffect(const char* file)
{
    m_Handle->AddLinkedEffect(file, Vector3(0.0f, 0.0f, 0.0f), -1);
}

// The unit is masked at once, yet m_IsDown waits for DownReady, so no victim is sought while it is
// still digging.
void CPropertyAssassin::GoDown()
{
    if (m_IsDown || m_Handle->HasStatus(kNoDiggingStatus))
        return;
    m_Handle->SetAnimation(m_GoDownAnim, kAssassinAnimSpeed, false, true, false);
    AddTimer(m_Handle->GetAnimationLabelTime(m_GoDownAnim, 1), CMessageBlock(PMSG_ASSASSIN_GODOWNREADY, {}), false,
             kAssassinTimerGroup);
    m_Handle->SetStatus(STATUS_MASKED | STATUS_WAITING4KILLING, true);
    m_Handle->RefreshHudIfSelected(kHudRefresh);
    ShowEffect(kGoDownEffect);
    // Underground only digging out and dying still come through the queue.
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    filter.AddFilteredMsg(PMSG_ASSASSIN_GOUP);
    filter.AddFilteredMsg(PMSG_DIE);
    filter.SetFilterMode(FILTER_ONLY_LISTED);
    // The ordinary attack stays off until GoUp requests it again; the ambush kill does not use it.
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
}

void CPropertyAssassin::GoUp()
{
    if (!m_IsDown)
        return;
    m_Handle->SetAnimation(m_GoUpAnim, kAssassinAnimSpeed, false, true, false);
    m_Handle->AddShowStatus(kShowSelectable);
    m_Handle->SetStatus(STATUS_WAITING4KILLING | STATUS_MASKED, false);
    // Set after the dig-out animation has begun and lifted in UpReady, to keep other animations
    // from replacing it meanwhile.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    AddTimer(m_Handle->GetAnimationLabelTime(m_GoUpAnim, 1), CMessageBlock(PMSG_ASSASSIN_GOUPREADY, {}), false,
             kAssassinTimerGroup);
    // Cleared now and not in UpReady, so a PMSG_ASSASSIN_CHECKTARGET timer still running finds it
    // false and ends the search.
    m_IsDown = false;
    ShowEffect(kGoUpEffect);
    // Undoes the filter of GoDown: an empty list in refusing mode holds nothing back.
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    filter.ClearFilteredMsgs();
    filter.SetFilterMode(FILTER_REFUSE_LISTED);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
}

void CPropertyAssassin::DownReady()
{
    m_IsDown = true;
    m_Handle->RemoveShowStatus(kShowSelectable);
    AddTimer(kLookAgainMs, CMessageBlock(PMSG_ASSASSIN_CHECKTARGET, {}), false, kAssassinTimerGroup);
}

void CPropertyAssassin::UpReady()
{
    m_IsDown = false;
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    m_Handle->RefreshHudIfSelected(kHudRefresh);
}

void CPropertyAssassin::CheckTarget()
{
    if (!m_IsDown)
        return;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    MatchRule rule;
    rule.m_Mode = MM_HL_ENEMYLIST | MM_ANDALL | MM_CHECKPROPERTY;
    // Asking for the walking behaviour leaves out enemies that have none.
    rule.m_PropertyId = PROPERTY_WALKING;
    // The reach is one cell plus the unit's own radius: a radius of 1000 gives 4096 + 1000 = 5096.
    CHandle* victim = grid ? grid->FindNearest(m_Handle->GetPos(), rule, WrapAdd(kReach, m_Handle->GetColRadius()),
                                               m_Handle->GetHandleList(), -1)
                           : nullptr;
    if (!victim) {
        // This timer keeps the search alive; returning without it would leave the unit waiting
        // with no further look.
        AddTimer(kLookAgainMs, CMessageBlock(PMSG_ASSASSIN_CHECKTARGET, {}), false, kAssassinTimerGroup);
        return;
    }
    m_TargetHID = victim->GetHID();
    m_Handle->SetAnimation(m_KillAnim, kAssassinAnimSpeed, true, true, false);
    // Both timers run from the start of the same animation: label 2 is the moment of the blow,
    // label 1 the end.
    AddTimer(m_Handle->GetAnimationLabelTime(m_KillAnim, 2), CMessageBlock(PMSG_ASSASSIN_ATTACK, {}), false,
             kAssassinTimerGroup);
    AddTimer(m_Handle->GetAnimationLabelTime(m_KillAnim, 1), CMessageBlock(PMSG_ASSASSIN_ATTACKFINISHED, {}), false,
             kAssassinTimerGroup);
    // The mask is off until AttackFinished, while STATUS_WAITING4KILLING stays set throughout.
    m_Handle->SetStatus(STATUS_MASKED, false);
}

// The victim is looked up again by its id, since it may have gone between the choice and the blow;
// then nothing is hurt. The points are taken directly from its hit points, so 300 attack points
// lower them by 300.
void CPropertyAssassin::Attack()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (CHandle* victim = hm && m_TargetHID ? hm->GetHandle(m_TargetHID, false) : nullptr)
        victim->GetValues().AddCurrent(VALUE_HITPOINTS, -m_AttackPoints);
}

// Runs whether or not the blow found its victim, and waits 5000 ms before the next look instead of
// the usual 500.
void CPropertyAssassin::AttackFinished()
{
    m_Handle->SetStatus(STATUS_MASKED, true);
    AddTimer(kLookAfterKillMs, CMessageBlock(PMSG_ASSASSIN_CHECKTARGET, {}), false, kAssassinTimerGroup);
}

bool CPropertyAssassin::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_AttackPoints", m_AttackPoints, 0);
    a.MemberInt("m_GoDownAnim", m_GoDownAnim, 0);
    a.MemberInt("m_GoUpAnim", m_GoUpAnim, 0);
    a.MemberBool("m_IsBusy", m_IsBusy, 0);
    a.MemberBool("m_IsDown", m_IsDown, 0);
    a.MemberInt("m_KillAnim", m_KillAnim, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    return true;
}

bool CPropertyAssassin::CheckLoaded(const CHandleManager& manager) const
{
    // The last victim may be long gone.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    // The target was checked beforehand into its own variable, so both checks run even when one of
    // them fails.
    return CProperty::CheckLoaded(manager) && target;
}
