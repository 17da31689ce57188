#include "behaviours/gathering/PropertyBondSlave.h"

#include "core/TextArchive.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"

namespace {
constexpr int32_t JOB_AUTOMATIC = -1;
constexpr int32_t JOB_REFUSED = -1;
constexpr int32_t FLAG_BY_PLAYER = 1;

bool IsPlayerList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
} // namespace

CPropertyBondSlave::~CPropertyBondSlave()
{
    CHandle* h = GetHandle();
    if (m_Registered && h && h->GetHandleManager())
        h->GetHandleManager()->GetWorkerPool().RemoveWorker(h->GetHID(), h->GetHandleList());
}

bool CPropertyBondSlave::Init(const CValueArray* values, int32_t handleList, bool)
{
    CHandle* h = GetHandle();
    if (h && h->GetHandleManager() && IsPlayerList(handleList)) {
        h->GetHandleManager()->GetWorkerPool().AddWorker(h->GetHID(), handleList);
        m_Registered = true;
    }
    return InitFromValues(values);
}

void CPropertyBondSlave::OnOwnerChange(HID oldHID, HID newHID)
{
    CHandle* h = GetHandle();
    CHandleManager* hm = h ? h->GetHandleManager() : nullptr;
    if (!hm)
        return;
    if (m_Registered)
        hm->GetWorkerPool().RemoveWorker(oldHID, HIDList(oldHID));
    m_Registered = IsPlayerList(HIDList(newHID));
    if (m_Registered)
        hm->GetWorkerPool().AddWorker(newHID, HIDList(newHID));
}

int32_t CPropertyBondSlave::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_BONDSLAVE_GETSTATUS:
        return m_Job;
    case PMSG_BONDSLAVE_SETSTATUS: {
        const int32_t kind = msg.Param(0) == JOB_AUTOMATIC ? JOB_IDLE : msg.Param(0);
        if (kind < JOB_LUMBERING || kind > JOB_COOKING)
            return JOB_REFUSED;
        m_Job = kind;
        // The player's choice moves the worker between the pools; the pool's own assignments
        // are already where they belong.
        CHandle* h = GetHandle();
        if (msg.Param(1) == FLAG_BY_PLAYER && h && h->GetHandleManager() && m_Registered)
            h->GetHandleManager()->GetWorkerPool().ChangeJob(h->GetHID(), kind, h->GetHandleList(), JOB_CHANGE_BY_PLAYER);
        return 0;
    }
    default:
        return CProperty::HandleMessage(msg);
    }
}

bool CPropertyBondSlave::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_Job", m_Job, 0);
    return archive.MemberBool("m_Registered", m_Registered, 0);
}
