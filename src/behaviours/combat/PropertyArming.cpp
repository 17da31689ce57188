/*
 * Sends a unit to the nearest matching friendly building and switches its armed state when it gets
 * there. GoArm finds the building and issues a walking order that carries two messages for this
 * same unit, one for arrival and one for failure. Arrival alone changes the state, which is held
 * in m_MatchInt, and then brings the player statistics, the HUD and a trigger flag up to date.
 */
#include "behaviours/combat/PropertyArming.h"

#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kArmingKeyMatch = 400001;
constexpr uint32_t kArmingFilterMode = MM_HL_FRIENDLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL | MM_CHECKHANDLETYPE;
// The building must lie in the owner's region of its path plane.
constexpr uint32_t kArmingFilterMode2 = MM2_CHECKATTACKPOSITION;
// All three of the buildings' match bits 0x800, 0x1000 and 0x2000.
constexpr int32_t kArmingBuildingMatch = 0x3803;
constexpr Fixed kArmingWalkRange = -200 * 4096;
constexpr int32_t kArmingTriggerBit = 6;
} // namespace

bool CPropertyArming::Init(const CValueArray* values, int32_t, bool)
{
    // Without this key in the values, m_MatchInt keeps what it had.
    if (values && values->Lookup(kArmingKeyMatch))
        m_MatchInt = values->GetInt(kArmingKeyMatch);
    return true;
}

// -1 marks a message that is not handled here. For PMSG_ARMING_GOARM, 0 means that no walk was
// ordered.
int32_t CPropertyArming::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_ARMING_GOARM:
        return GoArm();
    case PMSG_ARMING_ARRIVED:
        Arrived();
        return 0;
    case PMSG_ARMING_NOTARRIVED:
        return 0;
    default:
        return -1;
    }
}

int32_t CPropertyArming::GoArm()
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return 0;
    // Asked first because the region below is only meaningful in this plane; the rule needs both
    // from the same plane.
    const int32_t plane = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    MatchRule rule;
    rule.m_Mode = kArmingFilterMode;
    rule.m_Mode2 = kArmingFilterMode2;
    rule.m_MatchCode = kArmingBuildingMatch;
    rule.m_QuestionerHID = 0;
    rule.m_Target.m_PlaneIndex = plane;
    rule.m_Target.m_Region = m_Handle->GetPathRegion(plane, -1, -1);
    const CHandle* building = grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, Fixed(-1),
                                                m_Handle->GetHandleList(), Fixed(-1));
    if (!building)
        return 0;
    // The unit names itself as receiver of both outcomes, so they come back to HandleMessage
    // above.
    const HID own = m_Handle->GetHID();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {building->GetHID(), kArmingWalkRange, 1}),
                                CMessageBlock(PMSG_ARMING_ARRIVED, {}), own, CMessageBlock(PMSG_ARMING_NOTARRIVED, {}),
                                own));
    return 1;
}

void CPropertyArming::Arrived()
{
    // The whole word decides, the property id in its low byte included.
    if ((m_MatchInt & ARMED_CODE) != 0)
        m_MatchInt &= ~0x100;
    else
        m_MatchInt |= 0x100;
    // Done after the switch, so that the new entry is made with the changed match bit.
    m_Handle->RemoveFromPlayerStats();
    m_Handle->AddToPlayerStats(0xFFFFFFFFu, 0);
    m_Handle->RefreshHudIfSelected(-1);
    m_Handle->RefreshHudIfSelected(-1);
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->Players().SetTriggerFlag(m_Handle->GetHID(), kArmingTriggerBit, true);
}

