/*
 * Lets a caster spend extra energy to bring an animal onto a free spot near it. An evoke message
 * or order reaches Evoke, which checks the energy, finds the spot, books the cost and sets a
 * timer; when that fires, Evoked creates the animal and ties the two together by death listeners.
 * STATUS_EVOKING marks the time between these steps and tells Abort whether there is a cost to
 * give back. m_UsedExtraEnergy holds the bound energy, and the tick refills the current value only
 * up to the maximum less that amount.
 */
#include "behaviours/combat/PropertyEvokeAnimal.h"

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
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kEvokeAnimValue = 330001;
// Evoke files its timer under this group and Abort clears the group, so both must use the same
// number.
constexpr int32_t kEvokeTimerGroup = 128;
constexpr float kEvokeAnimSpeed = 128.0f;
constexpr int32_t kEvokeLabelEnd = 1;
constexpr int32_t kEvokeTriggerFlag = 4;
constexpr int32_t kEvokeCastSound = 20;
constexpr int32_t kEvokeAnimalSound = 30;
constexpr int32_t kEvokeOwnSoundFlags = 3, kEvokeAnimalSoundFlags = 66;
constexpr uint32_t kEvokeCreateFlags = 0x8C3;
// One unit in fixed point. It is the first search radius, the distance between rings and the
// position cost from which a spot is refused, so changing it alters all three.
constexpr Fixed kEvokeCell = 4096;
// Angles are degrees times 4096, which makes this a step of 10 degrees.
constexpr Fixed kEvokeAngleStep = 10 * 4096;
constexpr Fixed kEvokeFullTurn = 360 * 4096;
constexpr const char* kEvokeBeam = "data/effects/Tierbeschwoerer.pef";
constexpr const char* kEvokeDummy = "zauber01";
} // namespace

bool CPropertyEvokeAnimal::Init(const CValueArray* values, int32_t, bool)
{
    m_EvokeAnim = values ? values->GetInt(kEvokeAnimValue) : 0;
    m_DummyName = kEvokeDummy;
    m_EffectName = kEvokeBeam;
    m_Handle->GetValues().SetCurAdd(VALUE_EXTRAENERGY, 0);
    m_UsedExtraEnergy = 0;
    return true;
}

// Returns -1 for ids it does not handle. A message with too few parameters changes nothing.
int32_t CPropertyEvokeAnimal::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_EVOKEANIMAL_EVOKE:
        return msg.Count() >= 2 ? Evoke(msg.Param(0), msg.Param(1)) : 0;
    case PMSG_EVOKEANIMAL_EVOKED:
        return Evoked();
    case PMSG_EVOKEANIMAL_FREE_ENERGY:
        // Parameter 1 carries the cost of the animal that died. m_ExtraEnergy would not do here,
        // as a later cast may have overwritten it.
        if (msg.Count() >= 2)
            m_UsedExtraEnergy -= msg.Param(1);
        return 1;
    default:
        return -1;
    }
}

bool CPropertyEvokeAnimal::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_EVOKEANIMAL_EVOKE)
        return false;
    SetSuccessMessage(order);
    SetFaultMessage(order);
    // HandleMessage takes a modifiable block while the order is const, hence the copy.
    CMessageBlock msg = order.m_Msg;
    HandleMessage(msg);
    return true;
}

// May be called with no spell running: the timer group is cleared and attacking enabled again in
// either case, but energy and beam are touched only under STATUS_EVOKING. The status is cleared
// last because that test depends on it.
bool CPropertyEvokeAnimal::Abort()
{
    ClearEvents(kEvokeTimerGroup);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    if (m_Handle->HasStatus(STATUS_EVOKING)) {
        m_Handle->GetValues().AddCurrent(VALUE_EXTRAENERGY, m_ExtraEnergy);
        m_UsedExtraEnergy -= m_ExtraEnergy;
        m_Handle->StopLinkedEffect(m_EffectID);
        m_EffectID = -1;
    }
    m_Handle->SetStatus(STATUS_EVOKING, false);
    return true;
}

void CPropertyEvokeAnimal::DoGameTick(int32_t ms)
{
    ProcessEvents(ms);
    CHandleValues& v = m_Handle->GetValues();
    // With a maximum of 100 and 30 bound, the limit is 70: a lower current value grows towards it,
    // a higher one is cut to 70.
    const int32_t limit = v.GetMax(VALUE_EXTRAENERGY) - m_UsedExtraEnergy;
    if (v.GetCurrent(VALUE_EXTRAENERGY) < limit)
        v.AddScaled(VALUE_EXTRAENERGY, 1, 10);
    else
        v.SetCurrent(VALUE_EXTRAENERGY, limit);
}

// Probes rings around the caster, starting in the direction it faces, and takes the first spot
// that passes. Radii run from 1 unit at ring 0 to 13 at ring 12, with 37 probes each, since 0 and
// 360 degrees are both tried.
bool CPropertyEvokeAnimal::FindSpawnPos(CPoint3D& spot)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return false;
    const int32_t region = m_Handle->GetPathRegion(-1, -1, -1);
    const int32_t plane1x1 = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
    const Fixed direction = m_Handle->GetAbsoluteDirection();
    const CPoint3D& from = m_Handle->GetPos();
    Fixed r = kEvokeCell, a = 0;
    for (int32_t ring = 0; ring <= SPAWN_RINGS_MAX;) {
        CPoint3D candidate = from;
        const Fixed turn = WrapAdd(direction, a);
        candidate.m_x = WrapAdd(from.m_x, FixedMul(r, FixedCos(turn)));
        candidate.m_z = WrapAdd(from.m_z, FixedMul(r, FixedSin(turn)));
        // Angle and ring move on before the tests below, so that each continue leads to a new
        // candidate and the loop ends.
        a = WrapAdd(a, kEvokeAngleStep);
        if (a > kEvokeFullTurn) {
            a = 0;
            r = WrapAdd(r, kEvokeCell);
            ++ring;
        }
        if (candidate.m_x < 0 || candidate.m_z < 0)
            continue;
        // The spot must lie in the caster's own path region, otherwise the animal could arrive in
        // an area cut off from it.
        if (m_Handle->GetPathRegion(-1, FixedToInt(candidate.m_x), FixedToInt(candidate.m_z)) != region)
            continue;
        if (grid->GetPositionCost(candidate.m_x, candidate.m_z, m_Handle, plane1x1, false, false) >= kEvokeCell)
            continue;
        if (ring > 3) {
            candidate.m_x = WrapAdd(candidate.m_x, FixedCos(direction));
            candidate.m_z = WrapAdd(candidate.m_z, FixedSin(direction));
        }
        spot = candidate;
        return true;
    }
    return false;
}

int32_t CPropertyEvokeAnimal::Evoke(int32_t variant, GUID animal)
{
    // A running spell is cancelled before m_ExtraEnergy is overwritten, because Abort refunds the
    // amount stored there.
    if (m_Handle->HasStatus(STATUS_EVOKING))
        Abort();
    m_SpellGuid = animal;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CValueArray* data = hm ? hm->GetConfigStore().GetConfigData(m_Handle->GetHandleList(), animal) : nullptr;
    m_ExtraEnergy = data ? data->GetInt(VALUE_EXTRAENERGY) : 0;
    CHandleValues& v = m_Handle->GetValues();
    if (v.GetCurrent(VALUE_EXTRAENERGY) < m_ExtraEnergy)
        return 0;
    if (hm)
        hm->Players().SetTriggerFlag(m_Handle->GetHID(), kEvokeTriggerFlag, false);
    const int32_t t = m_Handle->GetAnimationLabelTime(m_EvokeAnim, kEvokeLabelEnd);
    if (t < 1)
        return 0;
    // The spot is sought before anything is paid, so a failed search costs no energy.
    CPoint3D spot;
    if (!FindSpawnPos(spot)) {
        LogDebug("kein Platz f\xfcr das Tier\n");
        return 0;
    }
    m_AnimType = variant;
    const Vector3 at = m_Handle->GetWorldPos(m_Handle->GetPos());
    if (variant >= 0 && variant <= 2) {
        // Both figures move together. From a maximum and current value of 100, a cost of 30 leaves
        // 70 current and 30 used, so the tick's limit is also 70 and the payment does not grow
        // back while it is bound.
        v.AddCurrent(VALUE_EXTRAENERGY, -m_ExtraEnergy);
        m_UsedExtraEnergy += m_ExtraEnergy;
        if (hm)
            hm->GetEconomy().Feedback().PlayActionSound3D(kEvokeCastSound + variant, kEvokeOwnSoundFlags, at,
                                                          m_Handle->GetTypeGUID(), -1);
    }
    m_Handle->SetStatus(STATUS_EVOKING, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    m_Handle->SetAnimation(m_EvokeAnim, kEvokeAnimSpeed, false, true, false);
    // The animal appears when the animation reaches its label, which is why a label time below 1
    // ended the spell above.
    AddTimer(t, CMessageBlock(PMSG_EVOKEANIMAL_EVOKED, {}), false, kEvokeTimerGroup);
    m_SpawnPos = spot;
    Vector3 hand;
    m_Handle->GetDummyPosition(m_DummyName, hand);
    m_EffectID = m_Handle->AddLinkedEffect(m_EffectName, hand, -1);
    if (hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kEvokeAnimalSound, kEvokeAnimalSoundFlags, at, animal, -1);
    return 1;
}

int32_t CPropertyEvokeAnimal::Evoked()
{
    // Creates the animal only if the spell is still running; after an Abort there is nothing left
    // to finish.
    if (!m_Handle->HasStatus(STATUS_EVOKING))
        return 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return 0;
    CreateHandleRequest request;
    request.flags = kEvokeCreateFlags;
    request.guid = m_SpellGuid;
    request.handleList = m_Handle->GetHandleList();
    request.color = hm->Services().GetPlayerColor(request.handleList);
    request.position = m_Handle->GetWorldPos(m_SpawnPos);
    request.position.y = 1.0f;
    CHandle* animal = hm->CreateHandle(request, "");
    // Abort must run while STATUS_EVOKING is still set, or the energy would not be returned.
    if (!animal) {
        Abort();
        return 0;
    }
    // The blocks below look the animal up again by this HID and skip their work when it is no
    // longer found.
    const HID hid = animal->GetHID();
    m_Handle->StopLinkedEffect(m_EffectID);
    m_EffectID = -1;
    animal->SetPosition(m_SpawnPos, true, false);
    // The listeners run both ways: the animal is told when its summoner dies, and the summoner is
    // told when the animal dies, which releases the energy.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}), CMessageBlock(PMSG_ANIMAL_EVOKER_DIED, {}), hid,
                                OptionalBlock(), HID_INVALID));
    if (CHandle* a = hm->GetHandle(hid, false)) {
        a->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}),
                             CMessageBlock(PMSG_EVOKEANIMAL_FREE_ENERGY, {0, m_ExtraEnergy}), m_Handle->GetHID(),
                             OptionalBlock(), HID_INVALID));
        a->SendMessage(CMessageBlock(PMSG_ANIMAL_SETMODE, {0}));
    }
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    // From here on the energy belongs to the living animal, and a later Abort no longer refunds
    // it.
    m_Handle->SetStatus(STATUS_EVOKING, false);
    hm->Players().SetTriggerFlag(m_Handle->GetHID(), kEvokeTriggerFlag, true);
    if (CHandle* a = hm->GetHandle(hid, false)) {
        a->SendMessage(CMessageBlock(PMSG_ANIMAL_SHOWEFFECT, {}));
        hm->GetEconomy().Feedback().PlayActionSound3D(kEvokeAnimalSound, kEvokeAnimalSoundFlags, a->GetWorldPos(a->GetPos()),
                                                      m_SpellGuid, -1);
        CHandleValues& av = a->GetValues();
        // The base (modifier key 0) is replaced by twice itself.
        av.AddModifier(VALUE_HITPOINTS, 2 * av.GetModifier(VALUE_HITPOINTS, 0), false, 0);
    }
    return 1;
}

bool CPropertyEvokeAnimal::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_AnimType", m_AnimType, 0);
    a.Member("m_DummyName", m_DummyName, 0);
    a.MemberInt("m_EffectID", m_EffectID, 0);
    a.MemberInt("m_EvokeAnim", m_EvokeAnim, 0);
    a.MemberInt("m_ExtraEnergy", m_ExtraEnergy, 0);
    a.MemberPoint3D("m_SpawnPos", m_SpawnPos, 0);
    a.MemberInt("m_SpellGuid", m_SpellGuid, 0);
    // The animation and the dummy are written once: a second element of the same name would be
    // read as the first and never count as read.
    a.Member("m_EffectName", m_EffectName, 0);
    // Must be saved along with living animals; if it came back as 0, the tick would refill energy
    // that is still bound.
    a.MemberInt("m_UsedExtraEnergy", m_UsedExtraEnergy, 0);
    return true;
}
