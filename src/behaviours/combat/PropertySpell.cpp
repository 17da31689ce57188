/*
 * Casts spells that cost extra energy and refills that energy tick by tick. Cast checks the
 * message, the cost and the target, then issues a walking order that answers with
 * PMSG_SPELL_START; StartSpell plays the animation and sets two timers, which lead to SpellEffect
 * and EndSpell. An upgrade spell skips the walk. Both timers share one group, so Abort can drop
 * them together. Raised creatures bind part of the maximum energy in m_NewMaxEnergyDiff until
 * their death message releases it.
 */
#include "behaviours/combat/PropertySpell.h"

#include "behaviours/combat/MedicineManParticles.h"
#include "core/Fixed.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <bit>
#include <cmath>

namespace {
constexpr uint32_t kSpellMatchValue = 390001;
constexpr uint32_t kSpellAnimValue = 390002;
constexpr uint32_t kSpellAnimEffectValue = 390003;
constexpr int32_t kSpellTimerGroup = 128;
constexpr float kSpellAnimSpeed = 128.0f;
constexpr int32_t kSpellLabelEnd = 1;
constexpr int32_t kSpellCastSound = 30, kSpellEffectSound = 31, kSpellSoundFlags = 66;
// Least extra energy for which a body is looked for at all, checked apart from the configured
// cost.
constexpr int32_t kSpellRaiseEnergy = 20;
constexpr uint32_t kSpellRaiseFlags = 211;
// Fills the Dummy column for effects that use no caster dummy; StartSpell compares the text before
// it asks for a dummy position.
constexpr const char* kSpellAtFeet = "untenboden";

struct SpellEffectEntry {
    const char* File;
    const char* Dummy;
};
// The index is the effect number listed in m_AnimEffect. The bound 12 is repeated in EffectFile
// and EffectDummy, so a new row needs all three changed.
const SpellEffectEntry kSpellEffects[12] = {
    {"data/effects/medicineman_zauber.pef", "medpri01"},
    {"data/effects/missionar_moveextraenergy.pef", "energie01"},
    {"data/effects/verdunkeln.pef", "leichenbestatter_verdunkeln"},
    {"data/effects/bannspruch.pef", "bannen"},
    {"data/effects/schmied_panzerung.pef", "schmiedhammer01"},
    {"data/effects/gouver_bauzeit.pef", kSpellAtFeet},
    {"data/effects/gouver_kampfsicht.pef", kSpellAtFeet},
    {"data/effects/schatten_kampfsicht.pef", kSpellAtFeet},
    {"data/effects/fahne_erh\xf6hen.pef", "fahnentraeger_bannen01"},
    {"data/effects/fahne_senken.pef", "fahnentraeger_bannen01"},
    {"data/effects/sheriff_enttarnen.pef", kSpellAtFeet},
    {"data/effects/gouver_steuern.pef", kSpellAtFeet},
};

// A world coordinate a message carries as the bits of a float; what is no finite number or lies
// far beyond any map (a damaged or hostile message) counts as 0.
float WordToWorld(int32_t word)
{
    const float f = std::bit_cast<float>(word);
    return std::isfinite(f) && std::fabs(f) < 1.0e5f ? f : 0.0f;
}
} // namespace

// Numbers outside 0 to 11 give null, which StartSpell takes as no effect; it passes -1 itself when
// the list has no entry.
const char* CPropertySpell::EffectFile(int32_t number)
{
    return number >= 0 && number < 12 ? kSpellEffects[number].File : nullptr;
}

const char* CPropertySpell::EffectDummy(int32_t number)
{
    return number >= 0 && number < 12 ? kSpellEffects[number].Dummy : nullptr;
}

bool CPropertySpell::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        StoreMatchInt(values->GetInt(kSpellMatchValue));
        m_SpellAnim.Parse(values->GetString(kSpellAnimValue));
        m_AnimEffect.Parse(values->GetString(kSpellAnimEffectValue));
    }
    // The behaviour regenerates the extra energy itself.
    m_Handle->GetValues().SetCurAdd(VALUE_EXTRAENERGY, 0);
    m_NewMaxEnergyDiff = 0;
    return true;
}

// A result of -1 means the message was not taken, and OnOrder turns exactly that into false. A
// cast refused for lack of energy or target returns 0 and so counts as handled.
int32_t CPropertySpell::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_SPELL_CAST:
        return Cast(msg);
    case PMSG_SPELL_START:
        StartSpell();
        return 0;
    case PMSG_SPELL_EFFECT:
        return SpellEffect();
    case PMSG_SPELL_END:
        EndSpell();
        return 0;
    // Comes from the death of a raised creature, with the energy it had bound in parameter 1: with
    // 50 bound and 30 released, 20 stay bound.
    case PMSG_SPELL_RELEASEENERGY:
        if (msg.Count() >= 2)
            m_NewMaxEnergyDiff -= msg.Param(1);
        return 0;
    default:
        return -1;
    }
}

bool CPropertySpell::OnOrder(const COrder& order)
{
    // The answer messages are stored before the order is handled, because a spell on a target
    // reports its success later, from SpellEffect.
    SetSuccessMessage(order);
    SetFaultMessage(order);
    CMessageBlock msg = order.m_Msg;
    return HandleMessage(msg) != -1;
}

bool CPropertySpell::Abort()
{
    // Dropping the timers first keeps a pending effect from firing after the abort. A point spell
    // stopped before its effect has cost nothing, since SpellEffect is what charges it.
    RemoveEvents(kSpellTimerGroup);
    EndSpell();
    return true;
}

void CPropertySpell::DoGameTick(int32_t ms)
{
    ProcessEvents(ms);
    CHandleValues& v = m_Handle->GetValues();
    // Bound energy lowers the ceiling: with a maximum of 100 and 30 bound, the refill stops at 70,
    // and a current value of 90 is cut to 70 on the next tick.
    const int32_t limit = v.GetMax(VALUE_EXTRAENERGY) - m_NewMaxEnergyDiff;
    if (v.GetCurrent(VALUE_EXTRAENERGY) < limit)
        v.AddScaled(VALUE_EXTRAENERGY, 1, 10);
    else
        v.SetCurrent(VALUE_EXTRAENERGY, limit);
}

Vector3 CPropertySpell::OwnerWorld() const { return m_Handle->GetWorldPos(m_Handle->GetPos()); }

void CPropertySpell::Sound(int32_t action, const Vector3& at) const
{
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetEconomy().Feedback().PlayActionSound3D(action, kSpellSoundFlags, at, m_SpellGuid, 0);
}

void CPropertySpell::PayCost() { m_Handle->GetValues().AddCurrent(VALUE_EXTRAENERGY, -m_Cost); }

int32_t CPropertySpell::Cast(const CMessageBlock& msg)
{
    // Parameter 0 is the spell and parameter 3 the GUID its cost is read from; what 1 and 2 hold
    // depends on the spell.
    if (msg.Count() < 4)
        return -1;
    m_SpellID = msg.Param(0);
    m_Position.y = 0.0f;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        return 0;
    m_SpellGuid = msg.Param(3);
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CValueArray* data = hm ? hm->GetConfigStore().GetConfigData(m_Handle->GetHandleList(), m_SpellGuid) : nullptr;
    // Kept in a member because the payment, the bound share and the later release all have to use
    // the same amount.
    m_Cost = data ? data->GetInt(VALUE_EXTRAENERGY) : 0;
    if (m_Handle->GetValues().GetCurrent(VALUE_EXTRAENERGY) < m_Cost)
        return 0;
    if (data)
        Sound(kSpellCastSound, OwnerWorld());
    switch (m_SpellID) {
    case SPELL_RAISE:
        m_AnimID = 0;
        // FindDeadBody also writes m_Position, so the walk below leads to the body. A HID of 0
        // means none was found, and the cast ends unpaid.
        FindDeadBody();
        if (!m_deadBodyHID)
            return 0;
        break;
    case SPELL_ON_TARGET:
        m_AnimID = 0;
        if (!hm || !hm->GetHandle(msg.Param(2), false))
            return 0;
        break;
    case SPELL_UPGRADE:
        // An upgrade works on the caster, so it is paid here and starts without a walk.
        // SpellEffect must not charge it again.
        PayCost();
        m_AnimID = msg.Param(1);
        m_UpgradeID = msg.Param(2);
        StartSpell();
        return 0;
    default:
        // Here parameters 1 and 2 carry the bits of floats, not integers as in the cases above.
        m_Position.x = WordToWorld(msg.Param(1));
        m_Position.z = WordToWorld(msg.Param(2));
        m_AnimID = 0;
        break;
    }
    // Orders count in Fixed cells, the spell point in world units: x = 50 with tiles 10 wide gives
    // 5 cells, or 20480.
    const Fixed tx = FloatToFixed(m_Position.x / float(hm ? hm->GetTileSize(0) : 1));
    const Fixed tz = FloatToFixed(m_Position.z / float(hm ? hm->GetTileSize(2) : 1));
    const CMessageBlock start(PMSG_SPELL_START, {});
    // The same start message answers both success and failure, so the spell begins even when the
    // walk fails.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Handle->GetPosX(), m_Handle->GetPosZ(), -1, tx, tz, -1, 1}),
                                start, m_Handle->GetHID(), start, m_Handle->GetHID()));
    return 0;
}

void CPropertySpell::FindDeadBody()
{
    // Cleared first, so that each early return reads as no body found and an older body is not
    // raised by mistake.
    m_deadBodyHID = 0;
    if (m_Handle->GetValues().GetCurrent(VALUE_EXTRAENERGY) < kSpellRaiseEnergy)
        return;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return;
    MatchRule rule;
    rule.m_Mode = MM_CHECKSTATUS | MM_CHECKPROPERTY | MM_ANDALL | MM_RETURN_DIED;
    rule.m_StatusMask = STATUS_DIED;
    rule.m_PropertyId = PROPERTY_WALKING;
    // Sight counts quarter cells here: a sight of 20 gives 20 * 4096 / 4 = 20480, which is 5
    // cells, and the caster's own radius is added.
    const Fixed radius = WrapAdd(m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * 4096 / 4, m_Handle->GetColRadius());
    if (CHandle* body = grid->FindNearest(m_Handle->GetPos(), rule, radius, m_Handle->GetHandleList(), -1)) {
        m_deadBodyHID = body->GetHID();
        m_Position = body->GetWorldPos(body->GetPos());
        m_Position.y = 0.0f;
    }
}

void CPropertySpell::StartSpell()
{
    // A list without that entry has no animation for it.
    const int32_t anim = m_AnimID >= 0 && m_AnimID < m_SpellAnim.GetCount() ? m_SpellAnim.Get(m_AnimID) : -1;
    // Without an animation there are no timers to wait for. The effect comes at once, and EndSpell
    // is not needed because nothing has been locked yet.
    if (anim < 0) {
        SpellEffect();
        return;
    }
    // The animation lock and the disabled attack last until EndSpell, reached through the end
    // timer or Abort.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    m_Handle->SetAnimation(anim, kSpellAnimSpeed, false, true, false);
    const int32_t number = m_AnimID < m_AnimEffect.GetCount() ? m_AnimEffect.Get(m_AnimID) : -1;
    m_EffectID = -1;
    if (const char* file = EffectFile(number)) {
        Vector3 at;
        // An effect at the feet skips the dummy lookup and is linked with the vector as
        // constructed.
        if (std::string(EffectDummy(number)) != kSpellAtFeet)
            m_Handle->GetDummyPosition(EffectDummy(number), at);
        m_EffectID = m_Handle->AddLinkedEffect(file, at, -1);
    }
    const int32_t end = m_Handle->GetAnimationLabelTime(m_SpellAnim.Get(0), kSpellLabelEnd);
    // The effect falls at half of the label time: a label at 2000 gives the effect at 1000 and the
    // end at 2000.
    AddTimer(end / 2, CMessageBlock(PMSG_SPELL_EFFECT, {}), false, kSpellTimerGroup);
    AddTimer(end, CMessageBlock(PMSG_SPELL_END, {}), false, kSpellTimerGroup);
}

int32_t CPropertySpell::SpellEffect()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    switch (m_SpellID) {
    case SPELL_EXPLOSION:
        if (hm)
            hm->Services().AddParticle(std::make_unique<CMedicineManExplosionParticle>(hm, m_Position, m_Handle->GetHID()), 1);
        PayCost();
        break;
    case SPELL_STORM:
        if (hm)
            hm->Services().AddParticle(std::make_unique<CMedicineManStormParticle>(hm, m_Position, m_Handle->GetHID()), 1);
        PayCost();
        break;
    case SPELL_RAISE:
        PayCost();
        // The cost counts twice for a raised creature: once off the current energy and, while the
        // creature lives, off the ceiling in DoGameTick.
        m_NewMaxEnergyDiff += m_Cost;
        RaiseFromBody();
        break;
    case SPELL_UPGRADE:
        m_Handle->SendMessage(CMessageBlock(PMSG_INFLUENCE_RADIUS_UPGRADE, {m_UpgradeID}));
        break;
    case SPELL_ON_TARGET:
        PayCost();
        SendSuccessMessage();
        break;
    default:
        LogDebug("no valid spellid %d\n", m_SpellID);
        return -1;
    }
    // Explosion and storm sound where they strike, the other spells at the caster.
    Sound(kSpellEffectSound, m_SpellID == SPELL_EXPLOSION || m_SpellID == SPELL_STORM ? m_Position : OwnerWorld());
    return 0;
}

// Undoes what StartSpell locked. Calling it again is harmless to the linked effect, since
// m_EffectID goes back to -1 once that has been stopped.
void CPropertySpell::EndSpell()
{
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    if (m_EffectID >= 0)
        m_Handle->StopLinkedEffect(m_EffectID);
    m_EffectID = -1;
}

void CPropertySpell::RaiseFromBody()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CreateHandleRequest request;
    request.flags = kSpellRaiseFlags;
    request.guid = RAISED_CREATURE;
    request.handleList = m_Handle->GetHandleList();
    request.color = hm->Services().GetPlayerColor(request.handleList);
    request.position = m_Position;
    request.yRot = m_Handle->GetYRot();
    CHandle* creature = hm->CreateHandle(request, "");
    if (!creature)
        return;
    const HID raised = creature->GetHID();
    creature->SendMessage(CMessageBlock(PMSG_ANIMAL_SHOWEFFECT, {}));
    // Ties the creature to its caster: when the caster dies, the creature receives
    // PMSG_ANIMAL_EVOKER_DIED, on which an animal fades out and is killed.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}), CMessageBlock(PMSG_ANIMAL_EVOKER_DIED, {}), raised,
                                OptionalBlock(), HID_INVALID));
    // The creature is looked up again by HID, as a message and an order have run since it was
    // created. Its own death sends the caster the amount that SpellEffect bound.
    if (CHandle* again = hm->GetHandle(raised, false))
        again->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}),
                                 CMessageBlock(PMSG_SPELL_RELEASEENERGY, {0, m_Cost}), m_Handle->GetHID(), OptionalBlock(),
                                 HID_INVALID));
    // The body goes only after the creature exists; a failed creation has returned above and
    // leaves it lying.
    if (m_deadBodyHID)
        hm->KillHandle(m_deadBodyHID);
    m_deadBodyHID = 0;
}

bool CPropertySpell::SerializeMembers(CTextArchive& a)
{
    a.MemberAnimList("m_SpellAnim", m_SpellAnim, 0);
    a.MemberAnimList("m_AnimEffect", m_AnimEffect, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberInt("m_SpellID", m_SpellID, 0);
    a.MemberInt("m_EffectID", m_EffectID, 0);
    a.MemberInt("m_deadBodyHID", m_deadBodyHID, 0);
    a.MemberInt("m_NewMaxEnergyDiff", m_NewMaxEnergyDiff, 0);
    a.MemberInt("m_UpgradeID", m_UpgradeID, 0);
    a.MemberInt("m_AnimID", m_AnimID, 0);
    a.MemberInt("m_SpellGuid", m_SpellGuid, 0);
    return true;
}
