/*
 * Runs one cast as a chain of timed messages that the behaviour sends to itself. The start message
 * pays, locks the caster's animation and attack, and queues the blow, the end of the effects and
 * the end of the animation in one timer group. HandleMessage turns those messages back into calls,
 * and Abort drops what is still queued and undoes the visible state. The spell id, the target
 * definition and the effect ids live in members, because the later steps need them.
 */
#include "behaviours/combat/PropertyBanish.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameFeedback.h"
#include "objects/ButtonMouseMode.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "world/SectorGrid.h"

#include <cstdio>

namespace {
constexpr uint32_t kBanishTargetValue = 320001;
constexpr uint32_t kBanishMatchValue = 320003;
constexpr uint32_t kBanishAnimValue = 320004;
constexpr uint32_t kBanishDummyValue = 320005;
constexpr const char* kBanishEffect = "data/effects/bannspruch.pef";
constexpr int32_t kBanishTimerGroup = 128;
constexpr float kBanishAnimSpeed = 128.0f;
constexpr int32_t kBanishLabelEnd = 1;
constexpr int32_t kBanishCastSound = 30, kBanishCastFlags = 67;
constexpr int32_t kBanishHitSound = 31, kBanishHitFlags = 66;
constexpr int32_t kRiderCastAnim = 4;
// Hit points changed by -100 percent: the object is destroyed, credited to the caster.
constexpr int32_t kBanishPercent = -100;
// Dummies "<stem>01" upwards; a mesh has far fewer.
constexpr int32_t kBanishDummyMax = 99;
} // namespace

// Without values the target definition id stays 0 and the animation -1; the effect name is set
// either way.
bool CPropertyBanish::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        StoreMatchInt(values->GetInt(kBanishMatchValue));
        m_MMTarget = values->GetInt(kBanishTargetValue);
        m_BanishAnim = values->GetInt(kBanishAnimValue);
        m_DummyName = values->GetString(kBanishDummyValue);
    }
    m_EffectName = kBanishEffect;
    return true;
}

int32_t CPropertyBanish::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_BANISH_STARTBANISH:
        Start(msg.Count() >= 1 ? msg.Param(0) : 0);
        return 0;
    case PMSG_BANISH_BANISHNOW:
        BanishNow();
        return 0;
    case PMSG_BANISH_ENDANIM:
        EndAnim();
        return 1;
    case PMSG_BANISH_REMOVEEFFECTS:
        RemoveEffects();
        return 1;
    default:
        return -1;
    }
}

bool CPropertyBanish::Abort()
{
    EndAnim();
    // Dropping the timer group cancels a blow that is still due, so a cast broken off before 1500
    // ms hits nothing; the energy paid is not given back.
    ClearEvents(kBanishTimerGroup);
    RemoveEffects();
    return true;
}

void CPropertyBanish::Start(GUID spell)
{
    // The animation lock doubles as the sign of a running cast, so a second start changes nothing
    // and costs nothing.
    if (m_Handle->HasStatus(STATUS_DONTCHANGEANIM))
        return;
    CHandleManager* hm = m_Handle->GetHandleManager();
    m_SpellGuid = spell;
    const CValueArray* data = hm ? hm->GetConfigStore().GetConfigData(m_Handle->GetHandleList(), spell) : nullptr;
    const int32_t cost = data ? data->GetInt(VALUE_EXTRAENERGY) : 0;
    CHandleValues& values = m_Handle->GetValues();
    // Too little energy ends the cast before the lock and the timers are set; a spell without
    // config data costs 0 and passes.
    if (cost != 0 && values.GetCurrent(VALUE_EXTRAENERGY) < cost)
        return;
    values.AddCurrent(VALUE_EXTRAENERGY, -cost);
    if (hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kBanishCastSound, kBanishCastFlags,
                                                      m_Handle->GetWorldPos(m_Handle->GetPos()), m_SpellGuid, 0);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    const int32_t anim = m_Handle->HasStatus(STATUS_ISMOUNTED)
                             ? m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kRiderCastAnim}))
                             : m_BanishAnim;
    m_Handle->SetAnimation(anim, kBanishAnimSpeed, false, false, false);
    // With the end label at 4000 ms, the blow falls at 1500, the effects go at 3000 and the lock
    // opens at 4000.
    const int32_t end = m_Handle->GetAnimationLabelTime(anim, kBanishLabelEnd);
    AddTimer(BANISH_DELAY_MS, CMessageBlock(PMSG_BANISH_BANISHNOW, {}), false, kBanishTimerGroup);
    AddTimer(end, CMessageBlock(PMSG_BANISH_ENDANIM, {}), false, kBanishTimerGroup);
    AddTimer(end - EFFECTS_END_BEFORE_MS, CMessageBlock(PMSG_BANISH_REMOVEEFFECTS, {}), false, kBanishTimerGroup);
    m_Handle->AddHEF(RING_EFFECT);
    if (m_DummyName.empty())
        return;
    // The dummies of the game's own copy of the mesh: the same with or without a picture.
    const ModelGeometry* mesh = m_Handle->GetGeometry();
    // The numbers run 01, 02 and so on, and the loop stops at the first gap: with 01, 02 and 04
    // present, 04 gets no effect. A null mesh skips the loop.
    for (int32_t n = 1; mesh && n <= kBanishDummyMax; ++n) {
        char name[128];
        std::snprintf(name, sizeof name, "%s%02d", m_DummyName.c_str(), n);
        const SubObject* dummy = mesh->FindSubObject(name);
        if (!dummy || !dummy->IsDummy())
            break;
        m_EffectID.AddTail(m_Handle->AddLinkedEffect(m_EffectName, Vector3(dummy->m_Position), -1));
    }
}

// Definition and grid are looked up at the time of the blow; if either is missing, nothing is hit
// and the energy stays spent.
void CPropertyBanish::BanishNow()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CButtonMouseMode* definition = hm ? hm->GetTargets().FindTargetDefinition(m_MMTarget) : nullptr;
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!definition || !grid)
        return;
    const int32_t list = m_Handle->GetHandleList();
    // The definition's victim rule, asked for the caster's player.
    MatchRule rule = definition->m_TargetRules;
    // The rule is a copy, so the player and questioner set here do not change the shared
    // definition.
    rule.m_Player = list;
    rule.m_QuestionerHID = int32_t(m_Handle->GetHID());
    // Multiplying before dividing keeps fractions of a cell: sight 20 gives 20 * 4096 / 8 = 10240,
    // or 2.5 cells.
    const Fixed radius = m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * 4096 / 8;
    HandlePtrList found;
    grid->CollectInRange(found, m_Handle->GetPos(), rule, radius, list, false);
    LogDebug("Bannspruch trifft %d Objekte\n", int(found.size()));
    if (found.empty())
        return;
    hm->GetEconomy().Feedback().PlayActionSound3D(kBanishHitSound, kBanishHitFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                  m_SpellGuid, 0);
    // The blows may end objects; each is looked up again.
    std::vector<HID> victims;
    for (CHandle* h : found)
        victims.push_back(h->GetHID());
    for (HID hid : victims)
        if (CHandle* victim = hm->GetHandle(hid, false))
            victim->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kBanishPercent, int32_t(m_Handle->GetHID())}));
}

// Reached from the end timer and from Abort, it undoes both locks that Start set. A caster may
// have no attack behaviour, hence the test.
void CPropertyBanish::EndAnim()
{
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
}

void CPropertyBanish::RemoveEffects()
{
    for (int32_t id : m_EffectID)
        m_Handle->StopLinkedEffect(id);
    // Emptying the list lets Abort run after the timer has removed the effects without stopping
    // the old ids again.
    m_EffectID.RemoveAll();
    m_Handle->RemoveHEF(RING_EFFECT);
}

bool CPropertyBanish::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_BanishAnim", m_BanishAnim, 0);
    a.SerializeString("m_DummyName", m_DummyName, 0);
    a.MemberIntList("m_EffectID", m_EffectID, 0);
    a.SerializeString("m_EffectName", m_EffectName, 0);
    a.MemberInt("m_MMTarget", m_MMTarget, 0);
    a.MemberInt("m_SpellGuid", m_SpellGuid, 0);
    return true;
}
