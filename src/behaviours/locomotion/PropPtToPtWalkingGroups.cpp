// The walker's side of unit groups: leaving, the group's kind, and handing on a leader's path.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/Banners.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"

// Ties a walker to its unit group by number: the group is looked up anew from m_GroupID at each
// use, so no pointer is kept. No manager or an unknown number gives null, which the callers treat
// as walking alone. A group found here also proves that a manager exists.
CUnitGroup* CPropPtToPtWalking::FindOwnGroup() const
{
    CHandleManager* manager = GetManager();
    return manager ? manager->GetGroupManager().FindGroup(m_GroupID) : nullptr;
}

// A banner's leader or member keeps its group despite an order of its own.
void CPropPtToPtWalking::LeaveGroupForOwnOrder()
{
    CHandleManager* manager = GetManager();
    const HID own = m_Handle->GetHID();
    if (manager && (manager->GetBanners().IsBannerLeader(own) || manager->GetBanners().IsInBanner(own)))
        return;
    LeaveGroup();
}

void CPropPtToPtWalking::LeaveGroup()
{
    if (CUnitGroup* group = FindOwnGroup())
        GetManager()->GetGroupManager().RemoveFromGroup(group, m_Handle, m_Handle->GetHID(), false);
    // Cleared even if the lookup failed, so no stale number remains.
    m_GroupID = GROUP_NONE;
}

int32_t CPropPtToPtWalking::GetGroupKind() const
{
    const CUnitGroup* group = FindOwnGroup();
    return group ? group->GetKind() : -1;
}

void CPropPtToPtWalking::IssueWallOrderToGroup(const COrder& wallOrder)
{
    CUnitGroup* group = FindOwnGroup();
    CHandleManager* manager = GetManager();
    if (!group || !manager) {
        m_Handle->IssueOrder(wallOrder);
        return;
    }
    // A copy: an order may change the group's members.
    const std::vector<HID> members = group->GetMembers();
    for (HID hid : members) {
        GroupTarget goal;
        CHandle* member = manager->GetHandle(hid, false);
        if (!member || !group->GetMemberTarget(hid, goal))
            continue;
        // Each member walks to its own target: parameters 0 and 1 are replaced in a fresh copy.
        COrder order = wallOrder;
        order.m_Msg.SetParam(0, goal.x);
        order.m_Msg.SetParam(1, goal.z);
        member->IssueOrder(order);
        // The order just issued may have cost this walker its group.
        if (!FindOwnGroup())
            break;
    }
}

bool CPropPtToPtWalking::AcceptedByGroup()
{
    CUnitGroup* group = FindOwnGroup();
    return !group || group->OnMemberPath(m_Handle->GetHID());
}
