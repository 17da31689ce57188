/*
 * Runs a round of walking, robbing and collecting, driven by messages the unit addresses to
 * itself. Search picks a corpse and issues a walking order whose success leads to Arrived; Arrived
 * starts the animation and a timer for Rob; Rob pays the player and searches again. The corpse's
 * HID travels in the messages and no member holds it. The round ends when FindCorpse returns 0 or
 * when Abort drops the timer and allows attacking again.
 */
#include "behaviours/combat/PropertyPlunder.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kPlunderMatchValue = 490001;
constexpr uint32_t kPlunderAnimValue = 490002;
constexpr int32_t kPlunderTimerGroup = 128;
constexpr float kPlunderAnimSpeed = 128.0f;
constexpr int32_t kPlunderRobbableCode = 0x0210;
} // namespace

bool CPropertyPlunder::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        StoreMatchInt(values->GetInt(kPlunderMatchValue));
        m_RobAnim.Parse(values->GetString(kPlunderAnimValue));
    }
    return true;
}

int32_t CPropertyPlunder::HandleMessage(CMessageBlock& msg)
{
    // The start message needs no corpse. A missing parameter reads as 0, the value that also
    // stands for no corpse.
    const HID corpse = msg.Count() > 0 ? msg.Param(0) : 0;
    switch (msg.Id()) {
    case PMSG_PLUNDER_START:
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
        Search(0);
        break;
    case PMSG_PLUNDER_ARRIVED:
        Arrived(corpse);
        break;
    case PMSG_PLUNDER_ROB:
        Rob(corpse);
        break;
    case PMSG_PLUNDER_SEARCH:
        Search(corpse);
        break;
    default:
        break;
    }
    return 0;
}

bool CPropertyPlunder::Abort()
{
    // The pending robbery is dropped first. Rob would have cleared the animation lock that Arrived
    // set, so Abort has to clear it itself.
    ClearEvents(kPlunderTimerGroup);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    return true;
}

HID CPropertyPlunder::FindCorpse(HID skip) const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return 0;
    MatchRule rule;
    // Corpses are dead objects, so the rule has to ask for the dead as well.
    rule.m_Mode = MM_CHECKHANDLETYPE | MM_ANDALL | MM_RETURN_DIED;
    rule.m_MatchCode = kPlunderRobbableCode;
    // A sight of 8 gives 8 * 4096 / 4 = 8192, two cells in fixed point, to which the unit's own
    // radius is added.
    const Fixed radius = WrapAdd(m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * 4096 / 4, m_Handle->GetColRadius());
    HandlePtrList found;
    grid->CollectInRange(found, m_Handle->GetPos(), rule, radius, m_Handle->GetHandleList(), false);
    // Only corpses in the unit's own region can be reached; the nearest of those.
    const int32_t region = m_Handle->GetPathRegion(-1, -1, -1);
    CHandle* best = nullptr;
    Fixed bestDistance = 0;
    for (CHandle* c : found) {
        if (m_Handle->GetPathRegion(-1, FixedToInt(c->GetPosX()), FixedToInt(c->GetPosZ())) != region)
            continue;
        const Fixed d = PointDistance(c->GetPos(), m_Handle->GetPos());
        // The comparison is strict, so of two corpses equally far away the one found first is
        // kept.
        if (!best || d < bestDistance)
            best = c, bestDistance = d;
    }
    return best && best->GetHID() != skip ? best->GetHID() : 0;
}

void CPropertyPlunder::Search(HID skip)
{
    const HID corpse = FindCorpse(skip);
    if (!corpse)
        return;
    // Success comes back as the arrival; failure comes back as a new search that names this corpse
    // as the one to skip.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {corpse, -1, 1}), CMessageBlock(PMSG_PLUNDER_ARRIVED, {corpse}),
                                m_Handle->GetHID(), CMessageBlock(PMSG_PLUNDER_SEARCH, {corpse}), m_Handle->GetHID()));
}

void CPropertyPlunder::Arrived(HID corpse)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    // The corpse can vanish during the walk. The search then starts afresh with nothing to skip.
    if (!hm || !hm->GetHandle(corpse, false)) {
        Search(0);
        return;
    }
    const int32_t anim = m_RobAnim.Get(0);
    m_Handle->SetAnimation(anim, kPlunderAnimSpeed, false, true, false);
    // The gold is taken at the time of the animation's label 1, not on arrival.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_PLUNDER_ROB, {corpse}), false, kPlunderTimerGroup);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
}

void CPropertyPlunder::Rob(HID corpse)
{
    // The lock is lifted before the corpse is looked up, so the unit is freed even when the corpse
    // has gone.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (CHandle* c = hm ? hm->GetHandle(corpse, false) : nullptr) {
        // The corpse writes the amount into parameter 0 of this block, which is why the block has
        // a name and is read after sending.
        CMessageBlock rob(PMSG_DIE_ROBGOLD, {0});
        c->SendMessage(rob);
        if (IGameContext* engine = GameContextOf(hm))
            if (CPlayer* player = engine->GetPlayer(m_Handle->GetHandleList()))
                player->AddResource(RESOURCE_ORE, rob.Param(0));
    }
    Search(0);
}

bool CPropertyPlunder::SerializeMembers(CTextArchive& a)
{
    a.MemberAnimList("m_RobAnim", m_RobAnim, 0);
    return true;
}
