/*
 * Heals other objects tick by tick, either everything in range or one patient at a time, depending
 * on the match bits read from the type's values. Nothing is healed until m_ReadyToHeal is set: at
 * once for single healers, on completion for buildings, or at the end of the establish animation.
 * Establish and Remove each start an animation whose timer leads to the second half of the change,
 * and the message filter limits orders in between. Effects on patients are remembered by id, so
 * each pass can keep those still needed and stop the rest.
 */
#include "behaviours/combat/PropertyHealing.h"

#include "core/Point2D.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/ManagerRecords.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr uint32_t kHealRemoveAnimValue = 300001;
constexpr uint32_t kHealMatchIntValue = 300002;
constexpr uint32_t kHealEstablishAnimValue = 300003;
constexpr uint32_t kHealDieAnimValue = 300004;
constexpr uint32_t kHealStandAnimValue = 300005;
constexpr uint32_t kHealHealAnimValue = 300006;
constexpr uint32_t kHealPointsValue = 300007;
constexpr uint32_t kHealHefValue = 300008;
constexpr int32_t kHealPerTicks = 600;
// Both timers, for the end of establishing and of removing, are planted in this group.
constexpr int32_t kHealTimerGroup = 128;
constexpr int32_t kHealHudRefresh = 512;
constexpr int32_t kHealBuildingFinished = 0x0403;
constexpr int32_t kHealWalkerCode = 0x20000;
constexpr int32_t kHealEndless = -1;
constexpr float kHealAnimSpeed = 128.0f;
constexpr int32_t kHealLabelEnd = 1;
constexpr GUID kHealBannerMonk = 8090;
constexpr const char* kHealHandEffect = "data/effects/m\xf6nch.pef";
constexpr const char* kHealHandDummy1 = "heil01";
constexpr const char* kHealHandDummy2 = "heil02";
// Lists 0 to 7 count as players here; from 8 on an object is nobody's.
constexpr int32_t kHealPlayerLists = 8;

// Gives null for a missing manager, for HID 0, and also for a handle that still exists but has
// already died.
CHandle* Alive(CHandleManager* hm, HID hid)
{
    CHandle* h = hm && hid ? hm->GetHandle(hid, false) : nullptr;
    return h && !h->HasStatus(STATUS_DIED) ? h : nullptr;
}
} // namespace

// The type values have to be read before the tests below, because ReadTypeValues stores the bits
// that HasMatchBits asks for. With flag set, an earlier m_ReadyToHeal survives; otherwise an area
// healer starts unready and is switched on later.
bool CPropertyHealing::Init(const CValueArray* values, int32_t, bool flag)
{
    CHandleValues& v = m_Handle->GetValues();
    v.SetCurrent(VALUE_EXTRAENERGY, 0);
    ReadTypeValues(values);
    if (!flag)
        m_ReadyToHeal = false;
    if (HasMatchBits(MATCH_SINGLE))
        m_ReadyToHeal = true;
    // Only an area healer that was ready before this call gets here; the others show their effect
    // when they become ready.
    if (m_ReadyToHeal && !HasMatchBits(MATCH_SINGLE))
        ShowOwnerEffect(false);
    v.Fill(VALUE_EXTRAENERGY);
    return true;
}

// Turns the type's values into animations, healing strength and the match rules that choose
// patients. Without values the members stay as they are.
void CPropertyHealing::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    m_RemoveAnim.Parse(values->GetString(kHealRemoveAnimValue));
    StoreMatchInt(values->GetInt(kHealMatchIntValue));
    m_EstablishAnim = values->GetInt(kHealEstablishAnimValue);
    m_DieAnim = values->GetInt(kHealDieAnimValue);
    m_StandAnim.Parse(values->GetString(kHealStandAnimValue));
    m_HealAnim = values->GetInt(kHealHealAnimValue);
    m_Healingpoints = values->GetInt(kHealPointsValue);
    m_HEFFilename = values->GetString(kHealHefValue);
    // A file name of "0" stands for no owner effect; the empty name is what ShowOwnerEffect and
    // HideOwnerEffect test.
    if (m_HEFFilename == "0")
        m_HEFFilename.clear();

    m_HealingMatch = MatchRule();
    m_InnerMatch = MatchRule();
    const bool a = HasMatchBits(MATCH_RULE_A), b = HasMatchBits(MATCH_RULE_B);
    if (a && b) {
        // Walking units that lost hit points, or buildings.
        m_HealingMatch.m_Mode = MM_ORNEXTMATCH | MM_ENERGYLOST | MM_ANDALL | MM_CHECKPROPERTY;
        m_HealingMatch.m_PropertyId = PROPERTY_WALKING;
        m_InnerMatch.m_Mode = MM_CHECKPROPERTY;
        m_InnerMatch.m_PropertyId = PROPERTY_BUILDING;
        // Points at a member of this same object, so the link cannot be saved and is set again in
        // SerializeMembers after loading.
        m_HealingMatch.m_Next = &m_InnerMatch;
    } else {
        m_HealingMatch.m_Mode = MM_ENERGYLOST | MM_ANDALL | MM_CHECKPROPERTY;
        // With only rule B set this looks for damaged buildings; with only A, or neither, for
        // damaged walking units.
        m_HealingMatch.m_PropertyId = b ? PROPERTY_BUILDING : PROPERTY_WALKING;
    }
    // A player's healer is limited to its own list; a healer from list 8 on does not get this
    // flag.
    if (m_Handle && m_Handle->GetHandleList() < kHealPlayerLists)
        m_HealingMatch.m_Mode |= MM_HL_MYLIST;
    // Bit 200 without rule A restricts the rules to the walker code, and without bit 200 that code
    // is shut out. With both bits set the code is not tested at all.
    const bool bit200 = HasMatchBits(MATCH_BIT200_UNITS);
    if (!(bit200 && a))
        for (MatchRule* rule : {&m_HealingMatch, &m_InnerMatch}) {
            rule->m_MatchCode = kHealWalkerCode;
            rule->m_Mode |= bit200 ? MM_CHECKHANDLETYPE : MM_CHECKNOTHANDLETYPE;
        }
}

// The value returned is sometimes the answer itself: the stand and die cases give an animation. A
// result of -1 therefore does not mean that nothing was done, since the establish and remove cases
// return it too.
int32_t CPropertyHealing::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_HEALING_ESTABLISH:
        Establish();
        return -1;
    case PMSG_HEALING_REMOVE:
        Remove();
        return -1;
    case PMSG_HEALING_ESTABLISHED:
        Established();
        return -1;
    case PMSG_HEALING_REMOVED:
        Removed();
        return -1;
    case PMSG_HEALING_GET_STANDANIM:
        return m_StandAnim.GetWrapped(msg.Count() > 0 ? msg.Param(0) : 0);
    case PMSG_HEALING_DIE:
        m_ReadyToHeal = false;
        HideOwnerEffect();
        return m_DieAnim;
    case PMSG_HEALING_SET_TARGET:
        // Only noted here; the next SinglePass decides whether to heal the target from where the
        // healer stands or to walk to it first.
        m_NewTarget = msg.Count() > 0 ? msg.Param(0) : 0;
        return 1;
    default:
        return -1;
    }
}

// Forgets the ordered target and ends the hand effects. The current patient stays noted, and the
// next SinglePass decides whether to keep it.
bool CPropertyHealing::Abort()
{
    StopHandEffects();
    m_NewTarget = 0;
    return true;
}

// Shows the effect only for objects of the local player, and with alsoNobodys for those of no
// player too. With local player 2, an object in list 9 shows it only when the flag is set, and one
// in list 3 not at all.
void CPropertyHealing::ShowOwnerEffect(bool alsoNobodys)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (m_HEFFilename.empty() || !hm)
        return;
    const int32_t list = m_Handle->GetHandleList();
    if (list == hm->GetLocalPlayer() || (alsoNobodys && list >= kHealPlayerLists))
        m_Handle->AddHEF(m_HEFFilename);
}

// The owner test is not repeated, so an effect shown before a change of owner is still taken away.
void CPropertyHealing::HideOwnerEffect()
{
    if (!m_HEFFilename.empty())
        m_Handle->RemoveHEF(m_HEFFilename);
}

void CPropertyHealing::DoGameTick(int32_t ms)
{
    // A dead healer only lets its timers run on; it neither heals nor becomes ready.
    if (m_Handle->HasStatus(STATUS_DIED)) {
        ProcessEvents(ms);
        return;
    }
    if (m_ReadyToHeal) {
        if (HasMatchBits(MATCH_SINGLE))
            SinglePass();
        else
            AreaPass();
    } else if (const CProperty* building = m_Handle->GetProperty(PROPERTY_BUILDING)) {
        // A building becomes ready once its match bits report it finished. The healing itself
        // begins with the next tick, as the choice of pass is already behind us.
        if (building->HasMatchBits(kHealBuildingFinished)) {
            m_ReadyToHeal = true;
            ShowOwnerEffect(false);
        }
    } else if (m_Handle->GetProperty(PROPERTY_NATUR)) {
        m_ReadyToHeal = true;
        ShowOwnerEffect(true);
    }
    ProcessEvents(ms);
}

// For healers limited to listed types, m_RemoveAnim does not hold animations but the type GUIDs
// they may heal. An empty list then heals nobody.
bool CPropertyHealing::HealsType(const CHandle& unit) const
{
    if (!HasMatchBits(MATCH_ONLY_LISTED_TYPES))
        return true;
    for (int32_t i = 0; i < m_RemoveAnim.GetCount(); ++i)
        if (m_RemoveAnim.Get(i) == int32_t(unit.GetTypeGUID()))
            return true;
    return false;
}

// Asks the height map whether a ballistic shot from healer to unit would get through. Without a
// manager or a map the unit counts as reachable.
bool CPropertyHealing::Reaches(CHandle& unit)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr;
    return !map || map->CanHitBallistic(m_Handle->GetHID(), unit.GetHID(), *hm);
}

// The caller must keep the id returned here, since StopEffectOn can end the effect only with it.
int32_t CPropertyHealing::StartEffectOn(CHandle& unit)
{
    Vector3 at;
    if (!m_DummyName.empty())
        unit.GetDummyPosition(m_DummyName, at);
    return unit.AddLinkedEffect(m_EffectName, at, kHealEndless);
}

// A negative id means that no effect was started, and a unit that has gone is passed over, so
// callers need not test either.
void CPropertyHealing::StopEffectOn(HID unit, int32_t id)
{
    if (CHandle* h = id >= 0 && m_Handle->GetHandleManager() ? m_Handle->GetHandleManager()->GetHandle(unit, false) : nullptr)
        h->StopLinkedEffect(id);
}

void CPropertyHealing::HealUnit(CHandle& unit, int32_t amount)
{
    unit.GetValues().AddScaled(VALUE_HITPOINTS, amount, kHealPerTicks);
}

// Heals all matching units in range and keeps one effect on each. The two maps swap roles on every
// call: units healed again move from previous to current with their running effect, and whatever
// stays in previous is stopped. A unit given effect 3 in one pass keeps 3 through the next passes
// and loses it in the first pass that finds it full or out of range.
void CPropertyHealing::AreaPass()
{
    m_UseTargetMap1 = !m_UseTargetMap1;
    std::map<HID, int32_t>& current = m_UseTargetMap1 ? m_TargetMap1 : m_TargetMap2;
    std::map<HID, int32_t>& previous = m_UseTargetMap1 ? m_TargetMap2 : m_TargetMap1;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    // With no healing points or no grid the search is skipped, but the effects of the last pass
    // are still stopped below.
    if (m_Healingpoints > 0 && grid) {
        // A third of the sight value, multiplied before the division so that less is lost: a sight
        // of 6 gives 24576 / 3 = 8192.
        const Fixed radius = m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * 4096 / 3;
        HandlePtrList found;
        grid->CollectInRange(found, m_Handle->GetPos(), m_HealingMatch, radius, m_Handle->GetHandleList(), false);
        // The pointers are turned into HIDs and each is looked up again, because the messages sent
        // in the loop may change which handles exist.
        std::vector<HID> hids;
        for (CHandle* h : found)
            hids.push_back(h->GetHID());
        for (HID hid : hids) {
            CHandle* unit = hm->GetHandle(hid, false);
            if (!unit || !HealsType(*unit) || !Reaches(*unit))
                continue;
            if (!unit->GetValues().IsFull(VALUE_HITPOINTS)) {
                HealUnit(*unit, m_Healingpoints);
                // Taking the entry out of previous saves its effect from the cleanup at the end. A
                // unit not in either map gets a new effect.
                if (auto was = previous.find(hid); was != previous.end()) {
                    current[hid] = was->second;
                    previous.erase(was);
                } else if (!current.count(hid)) {
                    current[hid] = StartEffectOn(*unit);
                }
            }
            // Full or not, the plague leaves it.
            unit->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {0}));
        }
    }
    for (const auto& [hid, id] : previous)
        StopEffectOn(hid, id);
    previous.clear();
}

// Sets both ids back to -1, so repeated calls do nothing further and the next healing starts the
// effects anew.
void CPropertyHealing::StopHandEffects()
{
    for (int32_t* id : {&m_HealEffectID1, &m_HealEffectID2}) {
        if (*id >= 0)
            m_Handle->StopLinkedEffect(*id);
        *id = -1;
    }
}

// Treats one patient: t is the one being healed, n the one ordered by message. A pass either drops
// t, picks a new patient, walks towards n, or heals; dropping ends the pass, so a new patient is
// chosen in the next one at the earliest.
void CPropertyHealing::SinglePass()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* t = Alive(hm, m_SickPersonHID);
    CHandle* n = Alive(hm, m_NewTarget);
    // An order for the patient already being healed is used up here; otherwise it would count as a
    // change of target below and interrupt the healing.
    if (n && n == t)
        n = nullptr, m_NewTarget = 0;
    const Fixed reach = m_Handle->GetValues().GetCurrent(VALUE_WEAPON_RANGE) * 4096;
    const bool busy = m_Handle->HasStatus(STATUS_MOVE) || m_Handle->HasStatus(STATUS_FIGHTING);
    if (t) {
        // A patient is kept a little further out than it is picked, so one at the edge is not
        // dropped and taken again in turn. With a reach of 8192 and a radius of 2048 the search
        // goes to 10240, and the patient is kept up to 12288.
        const Fixed far = WrapAdd(reach, 2 * m_Handle->GetColRadius());
        if (t->GetValues().IsFull(VALUE_HITPOINTS) || PointDistance(t->GetPos(), m_Handle->GetPos()) > far ||
            !Reaches(*t) || n || busy) {
            // Needs the old effect id, so it must come before the id is set to -1.
            StopEffectOn(t->GetHID(), m_EffectID);
            StopHandEffects();
            m_EffectID = -1;
            m_SickPersonHID = 0;
            return;
        }
    }
    // While moving or fighting no patient is picked. m_NewTarget is kept, so an ordered patient is
    // still known when the walk ends.
    if (busy) {
        StopHandEffects();
        return;
    }
    if (!t) {
        StopHandEffects();
        CHandle* candidate = nullptr;
        // An ordered target within reach uses up the order and is tried as patient. One further
        // away leaves the candidate empty and is walked to below; only without an order does the
        // healer look for a patient itself.
        if (n && PointDistance(n->GetPos(), m_Handle->GetPos()) <= reach) {
            candidate = n;
            m_NewTarget = 0;
            n = nullptr;
        } else if (!n) {
            m_SickPersonHID = 0;
            if (CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr)
                candidate = grid->FindNearest(m_Handle->GetPos(), m_HealingMatch, WrapAdd(reach, m_Handle->GetColRadius()),
                                              m_Handle->GetHandleList(), -1);
        }
        // A healer of this type treats only itself and units whose banner leader it is. Any other
        // candidate ends the pass, even one that was ordered.
        if (candidate && m_Handle->GetTypeGUID() == kHealBannerMonk && candidate != m_Handle &&
            candidate->GetBannerLeaderHID() != m_Handle->GetHID()) {
            if (candidate->GetHID() == m_NewTarget || !n)
                m_NewTarget = 0;
            return;
        }
        if (candidate && Reaches(*candidate)) {
            t = candidate;
            m_SickPersonHID = t->GetHID();
            m_EffectID = StartEffectOn(*t);
        }
    }
    // Still set only when the ordered target is out of reach. The order stays noted during the
    // walk, and the pass after arrival finds the target near enough.
    if (n) {
        if (n->Match(m_HealingMatch, -1, nullptr))
            m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {n->GetHID(), 0, 0, 0, -1, 1, 0, 0}));
        return;
    }
    // Healing uses up extra energy; below 2 the healer keeps its patient but does nothing for it.
    if (!t || m_Healingpoints < 1 || m_Handle->GetValues().GetCurrent(VALUE_EXTRAENERGY) < 2)
        return;
    CHandleValues& tv = t->GetValues();
    const int32_t missing = (tv.GetMax(VALUE_HITPOINTS) - tv.GetCurrent(VALUE_HITPOINTS)) * 60;
    // Limits the amount to what the patient lacks, but never below 60. With 900 healing points and
    // 10 hit points missing it is 600; with none missing, as for a full unit just ordered, it is
    // 60.
    const int32_t amount = std::max(std::min(m_Healingpoints, missing), 60);
    // The cost is the same for each healing pass, however small the amount was.
    m_Handle->GetValues().AddScaled(VALUE_EXTRAENERGY, -3, 10);
    HealUnit(*t, amount);
    m_Handle->SetAnimation(m_HealAnim, kHealAnimSpeed, false, true, false);
    // A hand effect that is still running is left alone; only a missing or finished one is started
    // again, so they do not pile up over the ticks.
    if (m_HealEffectID1 < 0 || !m_Handle->HasLinkedEffect(m_HealEffectID1)) {
        Vector3 at;
        m_Handle->GetDummyPosition(kHealHandDummy1, at);
        m_HealEffectID1 = m_Handle->AddLinkedEffect(kHealHandEffect, at, kHealEndless);
    }
    if (m_HealEffectID2 < 0 || !m_Handle->HasLinkedEffect(m_HealEffectID2)) {
        Vector3 at;
        m_Handle->GetDummyPosition(kHealHandDummy2, at);
        m_HealEffectID2 = m_Handle->AddLinkedEffect(kHealHandEffect, at, kHealEndless);
    }
    t->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {0}));
    // From the same spot there is no direction to turn to, so a healer treating itself or a unit
    // at its exact position keeps its heading.
    if (t != m_Handle && (t->GetPosX() != m_Handle->GetPosX() || t->GetPosZ() != m_Handle->GetPosZ()))
        m_Handle->SetDirection(m_Handle->GetPos().AngleTo(t->GetPos()));
}

// First half of setting up: starts the animation, turns off attack and walking, and leaves the
// rest to Established when the timer at the end label fires. It does nothing while an animation is
// locked or when already set up.
void CPropertyHealing::Establish()
{
    if (m_Handle->HasStatus(STATUS_DONTCHANGEANIM) || m_Handle->HasStatus(STATUS_HEAL))
        return;
    m_Handle->SetStatus(STATUS_HEAL, true);
    m_Handle->SetAnimation(m_EstablishAnim, kHealAnimSpeed, false, true, false);
    AddTimer(m_Handle->GetAnimationLabelTime(m_EstablishAnim, kHealLabelEnd), CMessageBlock(PMSG_HEALING_ESTABLISHED, {}),
             false, kHealTimerGroup);
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    filter.ClearFilteredMsgs();
    // From here on the filter lists only the order to remove, which Remove still refuses until the
    // animation lock is gone.
    filter.AddFilteredMsg(PMSG_HEALING_REMOVE);
    filter.SetFilterMode(FILTER_ONLY_LISTED);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    m_Handle->RequestPropertyEnable(PROPERTY_WALKING, false);
    m_Handle->RefreshHudIfSelected(kHealHudRefresh);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
}

// Releases the lock taken in Establish, so that Remove is accepted from now on, and lets
// DoGameTick begin to heal.
void CPropertyHealing::Established()
{
    m_ReadyToHeal = true;
    m_Handle->SetAnimation(m_StandAnim.Get(0), kHealAnimSpeed, false, true, false);
    m_Handle->RefreshHudIfSelected(kHealHudRefresh);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    ShowOwnerEffect(false);
}

// First half of packing up: ends the patient's effect and the healing at once, then waits for the
// animation to finish. It is refused while still establishing and when not set up.
void CPropertyHealing::Remove()
{
    if (m_Handle->HasStatus(STATUS_DONTCHANGEANIM) || !m_Handle->HasStatus(STATUS_HEAL))
        return;
    StopEffectOn(m_SickPersonHID, m_EffectID);
    m_ReadyToHeal = false;
    const int32_t anim = m_RemoveAnim.Get(0);
    m_Handle->SetAnimation(anim, kHealAnimSpeed, false, true, false);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, kHealLabelEnd), CMessageBlock(PMSG_HEALING_REMOVED, {}), false,
             kHealTimerGroup);
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    filter.ClearFilteredMsgs();
    // Only listed messages pass and the list has just been emptied, so no order is listed until
    // Removed changes the mode.
    filter.SetFilterMode(FILTER_ONLY_LISTED);
    m_Handle->RefreshHudIfSelected(kHealHudRefresh);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
}

// Undoes what Establish set: status, filter, attack and walking. An empty list in refuse mode
// turns nothing away.
void CPropertyHealing::Removed()
{
    m_Handle->SetStatus(STATUS_HEAL, false);
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    filter.ClearFilteredMsgs();
    filter.SetFilterMode(FILTER_REFUSE_LISTED);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    m_Handle->RequestPropertyEnable(PROPERTY_WALKING, true);
    m_Handle->RefreshHudIfSelected(kHealHudRefresh);
    m_SickPersonHID = 0;
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    StopAllEffects();
}

void CPropertyHealing::StopAllEffects()
{
    // Both maps are emptied, because which of them holds the running effects depends on
    // m_UseTargetMap1.
    for (auto* map : {&m_TargetMap1, &m_TargetMap2}) {
        for (const auto& [hid, id] : *map)
            StopEffectOn(hid, id);
        map->clear();
    }
    HideOwnerEffect();
    StopEffectOn(m_SickPersonHID, m_EffectID);
}

// Both maps are saved together with the flag that says which is current, so the first AreaPass
// after loading can still take over or stop the effects noted there.
bool CPropertyHealing::SerializeMembers(CTextArchive& a)
{
    a.MemberMap("m_TargetMap1", m_TargetMap1, 0);
    a.MemberMap("m_TargetMap2", m_TargetMap2, 0);
    a.MemberBool("m_UseTargetMap1", m_UseTargetMap1, 0);
    a.Member("m_DummyName", m_DummyName, 0);
    a.Member("m_EffectName", m_EffectName, 0);
    a.MemberInt("m_SickPersonHID", m_SickPersonHID, 0);
    a.MemberInt("m_EstablishAnim", m_EstablishAnim, 0);
    a.MemberAnimList("m_RemoveAnim", m_RemoveAnim, 0);
    a.MemberInt("m_DieAnim", m_DieAnim, 0);
    a.MemberAnimList("m_StandAnim", m_StandAnim, 0);
    a.MemberInt("m_HealAnim", m_HealAnim, 0);
    a.MemberBool("m_ReadyToHeal", m_ReadyToHeal, 0);
    a.Member("m_HealingMatch", m_HealingMatch, 0);
    a.Member("m_InnerMatch", m_InnerMatch, 0);
    // Restores the link between the rules that a saved pointer could not carry. The mode must be
    // loaded before it is tested, so this has to follow the two rules.
    if (a.IsLoading() && m_HealingMatch.m_Mode & MM_ORNEXTMATCH)
        m_HealingMatch.m_Next = &m_InnerMatch;
    a.MemberInt("m_Healingpoints", m_Healingpoints, 0);
    a.MemberInt("m_EffectID", m_EffectID, 0);
    a.Member("m_HEFFilename", m_HEFFilename, 0);
    a.MemberInt("m_NewTarget", m_NewTarget, 0);
    a.MemberInt("m_HealEffectID1", m_HealEffectID1, 0);
    a.MemberInt("m_HealEffectID2", m_HealEffectID2, 0);
    return true;
}
