/*
 * Ties a travois to the tent it carries through one saved HID, m_TentHID, and the match bits
 * kCarriesTent. One message stores the HID and sets the bits. The unpack message passes the order
 * on to the tent and, once the tent has accepted, clears both and makes the travois unselectable.
 * A travois that changes to the neutral list has the tent it still holds killed.
 */
#include "behaviours/locomotion/PropertyTransportTent.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"

namespace {
constexpr int32_t kMatchValue = 360001;
} // namespace

bool CPropertyTransportTent::Init(const CValueArray* values, int32_t, bool)
{
    if (values)
        m_MatchInt = values->GetInt(kMatchValue);
    return InitFromValues(values);
}

void CPropertyTransportTent::OnOwnerChange(HID, HID newHID)
{
    // A travois that goes to the neutral list takes its tent out of the game with it.
    if (HIDList(newHID) != HANDLE_LIST_NEUTRAL || IsNoHID(m_TentHID))
        return;
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->KillHandle(m_TentHID);
    m_TentHID = 0;
}

int32_t CPropertyTransportTent::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_TRANSPORTTENT_SET_TENT:
        if (msg.Count() < 1)
            return -1;
        m_TentHID = msg.Param(0);
        SetMatchBits(kCarriesTent);
        return 0;
    case PMSG_TRANSPORTTENT_UNPACK: {
        CHandleManager* hm = m_Handle->GetHandleManager();
        // Without a tent handle or both parameters the order is answered with 0 and nothing
        // changes.
        CHandle* tent = hm && !IsNoHID(m_TentHID) ? hm->GetHandle(m_TentHID, false) : nullptr;
        if (!tent || msg.Count() < 2)
            return 0;
        // A negative answer leaves HID, match bits and selection as they are, so the order can be
        // given again.
        if (tent->SendMessage(CMessageBlock(PMSG_TENT_UNPACK, {m_Handle->GetHID(), msg.Param(0), msg.Param(1)})) < 0)
            return -1;
        m_Handle->SetSelectable(false);
        ClearMatchBits(kCarriesTent);
        m_TentHID = 0;
        return 0;
    }
    case PMSG_TRANSPORTTENT_POS_NOT_REACHED:
        LogDebug("Fehler, konnte Position nicht erreichen\n");
        return 0;
    case PMSG_TRANSPORTTENT_GET_TENT:
        return m_TentHID;
    default:
        return -1;
    }
}

bool CPropertyTransportTent::SerializeMembers(CTextArchive& archive)
{
    return archive.MemberInt("m_TentHID", m_TentHID, 0);
}

bool CPropertyTransportTent::CheckLoaded(const CHandleManager& manager) const
{
    // The base check runs first and is joined last, so its failure does not skip the check of the
    // tent's HID.
    const bool ok = CProperty::CheckLoaded(manager);
    return CheckLoadedHID(manager, m_Handle ? m_Handle->GetHID() : HID_NONE, "m_TentHID", m_TentHID, SavedKind::Building) && ok;
}
