// CPropertyBuilding: a master and its parts. The link is kept on both sides (the master's list
// of parts, each part's master); links come from player commands, scripts and saved games, so
// each new one is checked: a part of another player, or a master chain that would lead back to
// the building, is refused with a log line instead of being followed for ever.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <algorithm>
#include <set>

namespace {
// The list an object will be in once the moves waiting for the end of the tick are done.
int32_t ListOnceMoved(const CHandleManager& hm, const CHandle& h)
{
    int32_t list = h.GetHandleList();
    for (const auto& [hid, to] : hm.Registry().GetPendingMoves())
        if (hid == h.GetHID())
            list = to;
    return list;
}

// A master and its parts change hands one after the other at the end of a tick, and they
// announce the new links to each other while only some have moved.
bool SamePlayerOnceMoved(const CHandleManager& hm, const CHandle& a, const CHandle& b)
{
    const int32_t la = a.GetHandleList(), lb = b.GetHandleList();
    const int32_t ma = ListOnceMoved(hm, a), mb = ListOnceMoved(hm, b);
    return la == lb || ma == lb || la == mb || ma == mb;
}
} // namespace

int32_t CPropertyBuilding::OnPartsMessage(CMessageBlock& msg)
{
    const HID own = GetHandle()->GetHID();
    switch (msg.Id()) {
    case PMSG_BUILDING_SETSLAVELIST:
        SetSlaveList(msg);
        return 0;
    case PMSG_BUILDING_SETMASTER:
        if (msg.Count() < 1)
            return 0;
        // A master may be 0 (the link is dropped); any other must be allowed.
        if (msg.Param(0) != 0 && !LinkAllowed(msg.Param(0), true))
            return 0;
        m_SlaveBuildings.RemoveAll();
        m_MasterBuilding = msg.Param(0);
        return 0;
    case PMSG_BUILDING_ADDSLAVE:
        if (msg.Count() >= 1 && LinkAllowed(msg.Param(0), false))
            m_SlaveBuildings.AddTail(msg.Param(0));
        return 0;
    case PMSG_BUILDING_DELETESLAVE:
        if (msg.Count() >= 1)
            m_SlaveBuildings.RemoveValue(msg.Param(0));
        return 0;
    case PMSG_BUILDING_GETMASTER:
        if (msg.Count() >= 1)
            msg.SetParam(0, m_MasterBuilding != 0 ? m_MasterBuilding : own);
        return 0;
    default:
        return -1;
    }
}

bool CPropertyBuilding::LinkAllowed(HID other, bool otherIsMaster) const
{
    const CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    const CHandle* target = hm ? hm->GetHandle(other, false) : nullptr;
    const char* refusal = nullptr;
    if (!target || target == owner)
        refusal = "kein anderes Objekt";
    else if (!SamePlayerOnceMoved(*hm, *target, *owner))
        refusal = "Objekt eines anderen Spielers";
    else {
        // The masters above the new master must not include its new part: up from the master,
        // with the objects met so far, so that a cycle already among the others ends too.
        const HID part = otherIsMaster ? owner->GetHID() : other;
        HID at = otherIsMaster ? other : owner->GetHID();
        std::set<HID> visited;
        while (at != 0 && !refusal) {
            if (at == part || !visited.insert(at).second) {
                refusal = "Kreis";
                break;
            }
            CHandle* h = hm->GetHandle(at, false);
            CMessageBlock ask(PMSG_BUILDING_GETMASTER, {0});
            if (!h || h->SendMessage(ask) < 0 || ask.Param(0) == at)
                break;
            at = ask.Param(0);
        }
    }
    if (!refusal)
        return true;
    Logger().WarningObject(owner->GetHID(), "CPropertyBuilding: %s %#x abgelehnt (%s)\n", otherIsMaster ? "Meister" : "Teil",
                           unsigned(other), refusal);
    return false;
}

void CPropertyBuilding::SetSlaveList(const CMessageBlock& msg)
{
    m_MasterBuilding = 0;
    m_SlaveBuildings.RemoveAll();
    const HID own = GetHandle()->GetHID();
    CHandleManager* hm = GetHandle()->GetHandleManager();
    const int32_t n = msg.Count() >= 1 ? std::min(msg.Param(0), msg.Count() - 1) : 0;
    for (int32_t i = 1; i <= n; ++i) {
        const HID part = msg.Param(i);
        if (!LinkAllowed(part, false))
            continue;
        m_SlaveBuildings.AddTail(part);
        if (CHandle* h = hm ? hm->GetHandle(part, false) : nullptr)
            h->SendMessage(CMessageBlock(PMSG_BUILDING_SETMASTER, {own}));
    }
    if (m_IsLoading)
        SetUpCaptureWatch();
}
