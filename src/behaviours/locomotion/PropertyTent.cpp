/*
 * Packs a tent onto a newly created travois and sets it up again at a given point. Both ways are
 * started by a message and go through StartTransition, which sets the counter, the progress step
 * and the display; DoGameTick then moves the progress until FinishTransition restores the display
 * and hands over the selection. m_TravoisHID links the two halves: Pack stores it, and Unpack
 * compares against it.
 */
#include "behaviours/locomotion/PropertyTent.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"
#include "world/Area.h"

namespace {
constexpr int32_t kTravoisGuidValue = 430001;
constexpr uint32_t kTravoisCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR;
} // namespace

bool CPropertyTent::Init(const CValueArray* values, int32_t, bool)
{
    if (values)
        m_TravoisGuid = values->GetInt(kTravoisGuidValue);
    return InitFromValues(values);
}

int32_t CPropertyTent::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_TENT_PACK:
        if (m_TentStatus == TENT_IDLE)
            Pack();
        return 0;
    case PMSG_TENT_UNPACK:
        // A request during a transition is ignored, as a new start would overwrite
        // m_BackupShowStatus with the progress display. The three parameters are the travois' HID
        // and the new x and z.
        if (m_TentStatus != TENT_IDLE || msg.Count() < 3)
            return 0;
        return Unpack(msg.Param(0), msg.Param(1), msg.Param(2));
    default:
        return -1;
    }
}

void CPropertyTent::Pack()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CreateHandleRequest request;
    request.flags = kTravoisCreateFlags;
    request.guid = m_TravoisGuid;
    request.handleList = m_Handle->GetHandleList();
    request.position = m_Handle->GetSimPosition();
    request.color = m_Handle->GetColorID();
    CHandle* travois = hm->CreateHandle(request, "");
    // The travois is created before anything about the tent changes, so a failure here leaves the
    // tent standing and idle.
    if (!travois) {
        LogDebug("error, couldn\264t create guid: %d\n", m_TravoisGuid);
        return;
    }
    m_TravoisHID = travois->GetHID();
    m_Handle->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTERALL, {0}));
    travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_SET_TENT, {m_Handle->GetHID()}));
    m_Handle->SendMessage(CMessageBlock(PMSG_BUILDING_LIFT, {}));
    StartTransition(kTransitionMs, true);
}

int32_t CPropertyTent::Unpack(HID travois, Fixed x, Fixed z)
{
    if (travois != m_TravoisHID) {
        LogDebug("be careful, wrong TravoisHID!!!\n");
        m_TravoisHID = travois;
        return -1;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    // The tent is moved first because CheckPlacement is given no position of its own.
    m_Handle->SetPosition(CPoint3D(CPoint2D(x, z), 0), true, false);
    m_Handle->UpdateWorldMatrix();
    if (!hm || !m_Handle->CheckPlacement()) {
        LogDebug("Geht nicht mehr, ist bebaut!\n");
        return -1;
    }
    CellRect rect;
    if (m_Handle->GetCellRect(rect.left, rect.top, rect.right, rect.bottom))
        hm->Costs().SetBuildingGridRect(rect, true, true);
    hm->Registry().AddNew(m_Handle);
    if (CHandle* carrier = hm->GetHandle(m_TravoisHID, false))
        carrier->SetSelectable(false);
    StartTransition(kTransitionMs, false);
    return 0;
}

// ms must not be zero, as it divides the step. For 2500 the step is 0.0004 per ms, so a 100 ms
// tick moves the progress by 0.04 and 25 ticks cover the whole way, down from 1 when packing and
// up from 0 when unpacking.
void CPropertyTent::StartTransition(int32_t ms, bool packing)
{
    m_TentCounter = ms;
    m_TentStatus = packing ? TENT_PACKING : TENT_UNPACKING;
    m_Handle->SetBuildProgress(packing ? 1.0f : 0.0f);
    m_TentDelta = (packing ? -1.0f : 1.0f) / static_cast<float>(ms);
    m_BackupShowStatus = static_cast<int32_t>(m_Handle->GetShowStatusWord());
    m_Handle->SetShowStatus(kShowProgress);
}

void CPropertyTent::DoGameTick(int32_t ms)
{
    if (m_TentStatus != TENT_PACKING && m_TentStatus != TENT_UNPACKING)
        return;
    m_Handle->SetBuildProgress(m_Handle->GetBuildProgress() + static_cast<float>(ms) * m_TentDelta);
    m_TentCounter -= ms;
    // The counter ends the transition, not the progress, so rounding in the float sum cannot delay
    // it.
    if (m_TentCounter <= 0)
        FinishTransition();
}

void CPropertyTent::FinishTransition()
{
    m_Handle->SetShowStatus(static_cast<uint32_t>(m_BackupShowStatus));
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (m_TentStatus == TENT_PACKING) {
        // The player who had the tent selected now holds the travois.
        if (hm && m_Handle->IsSelected()) {
            hm->GetSelection().RemoveFromSelection(m_Handle);
            hm->GetSelection().SelectHandleByHID(m_TravoisHID);
            hm->GetEconomy().RefreshHud(m_Handle->GetHandleList(), -1);
        }
    } else {
        m_Handle->SendMessage(CMessageBlock(PMSG_BUILDING_SETDOWN, {}));
        if (hm) {
            CHandle* travois = hm->GetHandle(m_TravoisHID, false);
            if (travois && travois->IsSelected())
                hm->GetSelection().RemoveFromSelection(travois);
            // An empty selection passes to the tent, so a player who had only the travois selected
            // keeps something selected; with other units still selected, nothing is added.
            if (travois && hm->GetSelection().GetSelectionCount() == 0) {
                hm->GetSelection().SelectHandle(m_Handle, false);
                hm->GetEconomy().RefreshHud(m_Handle->GetHandleList(), -1);
            }
            if (travois)
                hm->KillHandle(m_TravoisHID);
        }
    }
    // Cleared last because the branches above read it. Idle means only that no transition runs,
    // for a packed tent as well as a standing one.
    m_TentStatus = TENT_IDLE;
}

bool CPropertyTent::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_TravoisGuid", m_TravoisGuid, 0);
    archive.MemberInt("m_TentStatus", m_TentStatus, 0);
    archive.MemberInt("m_TentCounter", m_TentCounter, 0);
    archive.MemberFloat("m_TentDelta", m_TentDelta, 0);
    archive.MemberInt("m_BackupShowStatus", m_BackupShowStatus, 0);
    return archive.MemberInt("m_TravoisHID", m_TravoisHID, 0);
}

bool CPropertyTent::CheckLoaded(const CHandleManager& manager) const
{
    const bool ok = CProperty::CheckLoaded(manager);
    // The HID check is written before the && so that it runs even when the base class has already
    // reported a failure.
    return CheckLoadedHID(manager, m_Handle ? m_Handle->GetHID() : HID_NONE, "m_TravoisHID", m_TravoisHID, SavedKind::OnMap) && ok;
}
