/*
 * Runs two timed special moves for one object: a sweep that strikes nearby enemies in turn, and a
 * single blow that is paid for with extra energy. A perform message starts a move, which plays an
 * animation and queues timers placed at that animation's labels; the timers come back through
 * HandleMessage as hit messages and one end message. m_IsTurnAround is set from the start of a
 * move until End runs, and Abort refuses during that time. StartMove and End are a pair: what the
 * first changes, the second puts back.
 */
#include "behaviours/combat/PropertyExtraMove.h"

#include "core/Common.h"
#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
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
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr uint32_t kMatchValue = 500001;
constexpr uint32_t kAnimsValue = 500002;
constexpr int32_t kMoveTimerGroup = 128;
constexpr float kMoveAnimSpeed = 128.0f;
constexpr Fixed kSweepReach = 2 * FIXED_ONE;
constexpr Fixed kSweepPointDistance = FIXED_ONE;
// Upper bound for the nearest search: an enemy this far or farther from the probe point is not
// picked.
constexpr Fixed kSweepNearest = 10 * FIXED_ONE;
constexpr int32_t kSweepDirections = 8;
constexpr int32_t kSweepPercent = 60;
constexpr int32_t kBlowPercent = 40;
constexpr Fixed kWalkApproach = FIXED_HALF;
constexpr uint32_t kHitNumberColour = 0xDC0000;
constexpr float kHitNumberHeight = 200.0f;
const char* const kHammerDummy = "schmiedhammer01";
const char* const kSweepEffect = "data/effects/schmied_rundumschlag.pef";
const char* const kBlowEffect = "data/effects/schmied_geb\xe4ude.pef";
} // namespace

bool CPropertySpecialMove::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        StoreMatchInt(values->GetInt(kMatchValue));
        m_SpecialMoveAnims.Parse(values->GetString(kAnimsValue));
    }
    return true;
}

int32_t CPropertySpecialMove::HandleMessage(CMessageBlock& msg)
{
    // Parameters a message does not carry read as 0, so {0, 3} is enough to start a sweep with
    // animation index 3.
    const auto p = [&](int32_t i) { return msg.Count() > i ? msg.Param(i) : 0; };
    switch (msg.Id()) {
    // The parameters are move, animation index, target and cost. A sweep uses only the first two,
    // and a move number other than 0 or 1 does nothing but still counts as handled.
    case PMSG_SPECIALMOVE_PERFORM:
        if (p(0) == 0)
            SweepingBlow(p(1));
        else if (p(0) == 1)
            BuildingBlow(p(1), p(2), p(3));
        return 0;
    case PMSG_SPECIALMOVE_WALKANDPERFORM: {
        const HID self = m_Handle->GetHID();
        // The perform message is the order's success message, so the blow starts once the walk to
        // p(2) has reported success. All four parameters are passed on unchanged because this
        // behaviour stores none of them.
        m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {p(2), kWalkApproach, 1}),
                                    CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {p(0), p(1), p(2), p(3)}), self, OptionalBlock(),
                                    HID_INVALID));
        return 0;
    }
    case PMSG_SPECIALMOVE_HIT:
        Hit(p(0), p(1));
        return 0;
    case PMSG_SPECIALMOVE_END:
        End();
        return 1;
    default:
        return -1;
    }
}

bool CPropertySpecialMove::Abort()
{
    // A move in progress keeps its timers: clearing them would also drop the end message, the one
    // thing that resets this flag.
    if (m_IsTurnAround)
        return false;
    ClearEvents(kMoveTimerGroup);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    m_Handle->StopLinkedEffect(m_EffectID);
    m_EffectID = -1;
    return true;
}

void CPropertySpecialMove::StartMove(const char* effect)
{
    // Both settings last until End, so a caller must also queue PMSG_SPECIALMOVE_END or the owner
    // stays unable to attack.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    // At the hammer; where the model has none, at the smith.
    Vector3 hammer(0.0f, 0.0f, 0.0f);
    m_Handle->GetDummyPosition(kHammerDummy, hammer);
    m_EffectID = m_Handle->AddLinkedEffect(effect, hammer, -1);
}

void CPropertySpecialMove::SweepingBlow(int32_t animIndex)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    MatchRule rule;
    rule.m_Mode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_ENEMYLIST;
    rule.m_PropertyId = PROPERTY_WALKING;
    HandlePtrList found;
    // Leaves before anything has been changed, so a failed search plays no animation and needs no
    // End.
    if (!grid || !grid->CollectInRange(found, m_Handle->GetPos(), rule, kSweepReach, m_Handle->GetHandleList(), false)) {
        LogDebug("Get Nearest ist fehl geschlagen!\n");
        return;
    }
    const int32_t anim = m_SpecialMoveAnims.Get(animIndex);
    m_Handle->SetAnimation(anim, kMoveAnimSpeed, false, true, false);
    const int32_t start = m_Handle->GetAnimationLabelTime(anim, 2);
    const int32_t stop = m_Handle->GetAnimationLabelTime(anim, 22);
    // The hits are spread evenly from label 2 towards label 22. With labels at 400 and 1200 the
    // step is 100, and the hits fall at 400, 500 and so on up to 1100.
    const int32_t step = (stop - start) / kSweepDirections;
    StartMove(kSweepEffect);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_SPECIALMOVE_END, {}), false, kMoveTimerGroup);
    m_IsTurnAround = true;
    // Enemies not yet given a hit. Each is removed when picked, so none is struck twice, and those
    // left over after eight steps are spared.
    std::vector<CHandle*> left(found.begin(), found.end());
    int32_t at = start;
    for (int32_t i = 0; i < kSweepDirections && !left.empty(); ++i) {
        // Angles are fixed-point degrees. Step i looks 45 * i past the owner's heading, so step 0
        // probes straight ahead and step 4 right behind.
        const Fixed direction = WrapAdd(m_Handle->GetAbsoluteDirection(), WrapMul(i, 45 * FIXED_ONE));
        CPoint2D point(WrapAdd(m_Handle->GetPosX(), FixedMul(FixedCos(direction), kSweepPointDistance)),
                       WrapAdd(m_Handle->GetPosZ(), FixedMul(FixedSin(direction), kSweepPointDistance)));
        auto best = left.end();
        Fixed bestDistance = kSweepNearest;
        // Takes the remaining enemy closest to the probe point; the strict comparison lets the
        // earlier one win a tie.
        for (auto it = left.begin(); it != left.end(); ++it) {
            const Fixed d = (*it)->GetDistanceToPos(point);
            if (d < bestDistance)
                best = it, bestDistance = d;
        }
        if (best != left.end()) {
            // The timer carries the HID and not the pointer, as the enemy may be gone when it
            // fires; Hit looks it up again.
            AddTimer(at, CMessageBlock(PMSG_SPECIALMOVE_HIT, {(*best)->GetHID(), kSweepPercent}), false, kMoveTimerGroup);
            left.erase(best);
        }
        // Time moves on even when a step found nobody, which keeps each later hit in time with its
        // direction.
        at += step;
    }
}

void CPropertySpecialMove::BuildingBlow(int32_t animIndex, HID target, int32_t cost)
{
    CHandleValues& values = m_Handle->GetValues();
    // Checked before anything starts. A balance equal to the cost is enough: 30 points pay a cost
    // of 30 and leave 0.
    if (values.GetCurrent(VALUE_EXTRAENERGY) < cost) {
        Logger().Info("not enogh extraenery\n");
        return;
    }
    values.AddCurrent(VALUE_EXTRAENERGY, -cost);
    m_IsTurnAround = true;
    const int32_t anim = m_SpecialMoveAnims.Get(animIndex);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->SetAnimation(anim, kMoveAnimSpeed, false, true, false);
    // The target is looked up in Hit when this timer fires, not here; by then the cost has been
    // taken either way.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 2), CMessageBlock(PMSG_SPECIALMOVE_HIT, {target, kBlowPercent}), false,
             kMoveTimerGroup);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_SPECIALMOVE_END, {}), false, kMoveTimerGroup);
    StartMove(kBlowEffect);
}

void CPropertySpecialMove::Hit(HID target, int32_t percent)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* victim = hm && target ? hm->GetHandle(target, true) : nullptr;
    if (!victim)
        return;
    // The percentage is negated to take points away, so 40 is sent as -40. The reply is used as
    // the amount lost and becomes the number shown above the victim.
    const int32_t lost =
        victim->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {-percent, m_Handle->GetHID()}));
    Vector3 above = victim->GetPosition();
    above.y += kHitNumberHeight;
    hm->GetEconomy().Feedback().ShowWorldNumber(lost, kHitNumberColour, above);
}

void CPropertySpecialMove::End()
{
    // Undoes StartMove and, by clearing the flag, lets Abort work again. Attacking is switched
    // back on only for an owner that has the attack property.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    m_IsTurnAround = false;
    m_Handle->StopLinkedEffect(m_EffectID);
    m_EffectID = -1;
}

bool CPropertySpecialMove::SerializeMembers(CTextArchive& a)
{
    a.MemberAnimList("m_SpecialMoveAnims", m_SpecialMoveAnims, 0);
    a.MemberBool("m_IsTurnAround", m_IsTurnAround, 0);
    a.MemberInt("m_EffectID", m_EffectID, 0);
    return true;
}
