/*
 * Owns the unit groups by id and keeps the group id stored in each unit in step with its
 * membership. Units are asked for that id and told a new one by message. CreateGroup fills and
 * starts a group; a unit that leaves or changes group passes through RemoveFromGroup, which
 * deletes a group once it is empty, so a group pointer may be dead afterwards. Serialize turns
 * groups into records and rebuilds them after checking each one.
 */
#include "path/GroupManager.h"

#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "core/Logger.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "path/AttackGroup.h"
#include "path/MoveGroup.h"
#include "path/UnitGroupRecord.h"
#include "core/TextArchive.h"

#include <list>

#include <vector>

namespace group_manager {

constexpr int32_t kOrderTypeMove = 4;
// The id sent to a unit that leaves without joining another group; FindGroupOf reads a negative id
// as no group.
constexpr int32_t kSilentLeave = GROUP_NONE;

bool IsMounted(const CHandle* handle) { return handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT); }

} // namespace group_manager

CGroupManager::CGroupManager() = default;
CGroupManager::~CGroupManager() = default;

CUnitGroup* CGroupManager::CreateGroup(CHandleManager* manager, const CMessageBlock& command)
{
    CMessageBlock copy = command;
    CGroupCommandMsg msg(&copy);
    SweepVanishedGroups(manager);
    int32_t id = m_NextGroupID;
    m_NextGroupID = static_cast<int32_t>(static_cast<uint32_t>(m_NextGroupID) + 1u);
    // The counter has already moved on to 0, so only this one call fails and the next one counts
    // from there.
    if (id == GROUP_NONE)
        return nullptr;
    // Ids of groups that still live (after a wrap, or loaded) are passed over.
    while (m_Groups.count(id) || id == GROUP_NONE) {
        id = m_NextGroupID;
        m_NextGroupID = static_cast<int32_t>(static_cast<uint32_t>(m_NextGroupID) + 1u);
    }
    const GroupTarget target{msg.GetArg0(), msg.GetArg1(), msg.GetArg4()};
    const bool run = msg.TestFlags(1);
    const int32_t type = msg.GetOrderType();
    std::unique_ptr<CUnitGroup> group;
    if (type >= GROUP_FORMATION_LINE && type <= GROUP_FORMATION_WEDGE)
        group = std::make_unique<CAttackGroup>(manager, id, target, run, type);
    else
        group = std::make_unique<CMoveGroup>(manager, id, target, run, type == group_manager::kOrderTypeMove);
    Logger().Info("MainTarget %d %d\n", target.x, target.z);
    CUnitGroup* made = group.get();
    m_Groups[id] = std::move(group);
    for (int32_t i = 0; i < msg.GetUnitCount(); ++i) {
        CHandle* unit = manager ? manager->GetHandle(msg.GetUnit(i), false) : nullptr;
        if (unit && !unit->HasStatus(STATUS_DIED))
            AddToGroup(made, unit);
    }
    made->Start();
    // Tested after Start, so a group that nobody joined is started as well and then dropped; its
    // id stays used up.
    if (made->GetMemberCount() == 0) {
        m_Groups.erase(id);
        return nullptr;
    }
    return made;
}

CUnitGroup* CGroupManager::FindGroup(int32_t id) const
{
    if (id == GROUP_NONE)
        return nullptr;
    const auto found = m_Groups.find(id);
    return found == m_Groups.end() ? nullptr : found->second.get();
}

CUnitGroup* CGroupManager::FindGroupOf(CHandle* handle) const
{
    if (!handle)
        return nullptr;
    const int32_t id = handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETGROUPID, {}));
    return id < 0 ? nullptr : FindGroup(id);
}

bool CGroupManager::AddToGroup(CUnitGroup* group, CHandle* handle)
{
    if (!group || !handle)
        return false;
    if (group_manager::IsMounted(handle)) {
        // From here on the mount stands for its rider: it becomes the member, is told the id and
        // leaves its old group.
        handle = handle->GetLinkedHandle();
        if (!handle)
            return false;
    }
    if (group->AddMember(handle) != GROUP_ADD_ADDED)
        return false;
    // Asked before the new id is sent, since afterwards the unit would name the new group and stay
    // a member of the old one too.
    CUnitGroup* old = FindGroupOf(handle);
    handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETGROUPID, {group->GetID()}));
    // Silent, or the removal would overwrite the new id with GROUP_NONE. If the unit was the old
    // group's last member, that group is deleted here.
    if (old && old != group)
        RemoveFromGroup(old, handle, handle->GetHID(), true);
    return true;
}

bool CGroupManager::RemoveFromGroup(CUnitGroup* group, CHandle* handle, HID hid, bool silent, CUnitGroup** left)
{
    if (left)
        *left = group;
    if (!group)
        return false;
    // The rider is exchanged for its mount, as in AddToGroup. An HID other than the handle's own
    // is used as given, so a member can leave under the HID the group knows.
    if (handle && hid == handle->GetHID() && group_manager::IsMounted(handle))
        if (CHandle* mount = handle->GetLinkedHandle()) {
            handle = mount;
            hid = mount->GetHID();
        }
    const bool removed = group->RemoveMember(handle, hid);
    if (removed && !silent && handle)
        handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETGROUPID, {group_manager::kSilentLeave}));
    // Tested even when nothing was removed, so a group that was already empty goes as well; group
    // must not be used after this.
    if (group->GetMemberCount() == 0) {
        DeleteGroup(group);
        if (left)
            *left = nullptr;
    }
    return removed;
}

void CGroupManager::ReleaseUnit(CHandle* handle, HID hid)
{
    if (CUnitGroup* group = FindGroupOf(handle))
        RemoveFromGroup(group, handle, hid, false);
}

void CGroupManager::Dissolve(CUnitGroup* group)
{
    if (!group)
        return;
    // Read now because the loop may delete the group; after a removal only the id can tell whether
    // it still lives.
    const int32_t id = group->GetID();
    CHandleManager* manager = group->GetHandleManager();
    // A copy: each removal changes the member list, the last one deletes the group.
    const std::vector<HID> members = group->GetMembers();
    for (HID hid : members) {
        CHandle* unit = manager ? manager->GetHandle(hid, false) : nullptr;
        if (!FindGroup(id))
            return;
        if (unit)
            RemoveFromGroup(group, unit, hid, false);
    }
    // Members that are gone do not hold the group up.
    if (CUnitGroup* rest = FindGroup(id))
        DeleteGroup(rest);
}

void CGroupManager::DeleteGroup(CUnitGroup* group) { m_Groups.erase(group->GetID()); }

// Erases this manager's groups in which no member's HID finds an object any more, empty ones
// included; other managers' groups stay. With a null manager nothing can be looked up, so every
// group made for null goes.
void CGroupManager::SweepVanishedGroups(const CHandleManager* manager)
{
    for (auto it = m_Groups.begin(); it != m_Groups.end();) {
        const CUnitGroup& group = *it->second;
        bool anyLeft = false;
        if (group.GetHandleManager() == manager && manager)
            for (HID hid : group.GetMembers())
                anyLeft = anyLeft || manager->GetHandle(hid, false) != nullptr;
        it = group.GetHandleManager() == manager && !anyLeft ? m_Groups.erase(it) : std::next(it);
    }
}

void CGroupManager::RemoveGroupsOf(const CHandleManager* manager)
{
    for (auto it = m_Groups.begin(); it != m_Groups.end();)
        it = it->second->GetHandleManager() == manager ? m_Groups.erase(it) : std::next(it);
}

void CGroupManager::Clear()
{
    m_Groups.clear();
    m_NextGroupID = 0;
}

namespace {
// A group is formed of one player's walking units; a member that is none of these (a tree, a
// house, an object gone, another player's unit) makes the saved group one no game made.
bool AreGroupMembers(const CHandleManager* manager, const std::list<int32_t>& members)
{
    // Stays -1 until the first member sets the player; with members from lists 2, 2 and 3 the
    // third is refused.
    int32_t list = -1;
    for (HID hid : members) {
        const CHandle* unit = manager ? manager->GetHandle(hid, false) : nullptr;
        if (!unit || unit->GetHandleList() >= HANDLE_LIST_PLAYER_COUNT || (list >= 0 && unit->GetHandleList() != list) ||
            !unit->HasProperty(PROPERTY_WALKING, true)) {
            Logger().Warning("CGroupManager: Gruppenmitglied 0x%08X ist keine Einheit des Spielers.\n",
                             static_cast<unsigned>(hid));
            return false;
        }
        list = unit->GetHandleList();
    }
    return true;
}
} // namespace

void CGroupManager::Serialize(CTextArchive& a, CHandleManager* manager)
{
    std::list<CUnitGroupRecord> records;
    int32_t next = m_NextGroupID;
    if (!a.IsLoading()) {
        for (const auto& [id, group] : m_Groups)
            if (group->GetHandleManager() == manager) {
                records.emplace_back();
                group->SaveTo(records.back());
            }
        a.MemberInt("m_NextGroupID", next, 0);
        a.MemberList("m_UnitGroups", records, 0);
        return;
    }
    // Comes before the test for saved groups, so that a savegame without them leaves none of the
    // manager's old groups; the id counter then stays as it is.
    RemoveGroupsOf(manager);
    // A savegame without groups loads without them.
    if (!a.HasMember("m_UnitGroups"))
        return;
    a.MemberInt("m_NextGroupID", next, 0);
    a.MemberList("m_UnitGroups", records, 0);
    m_NextGroupID = next;
    for (const CUnitGroupRecord& r : records) {
        std::unique_ptr<CUnitGroup> group;
        const GroupTarget target{r.m_TargetX, r.m_TargetZ, r.m_TargetDir};
        if (r.m_Kind >= GROUP_FORMATION_LINE && r.m_Kind <= GROUP_FORMATION_WEDGE)
            group = std::make_unique<CAttackGroup>(manager, r.m_GroupID, target, r.m_Run, r.m_Kind);
        else if (r.m_Kind == 0)
            group = std::make_unique<CMoveGroup>(manager, r.m_GroupID, target, r.m_Run, r.m_SpeedMatching);
        // The order matters: the null test guards the LoadFrom call, which runs only once id and
        // members have passed. The count also catches an id held by another manager's group or by
        // an earlier record.
        if (!group || r.m_GroupID == GROUP_NONE || m_Groups.count(r.m_GroupID) || !AreGroupMembers(manager, r.m_Members) ||
            !group->LoadFrom(r)) {
            Logger().Warning("CGroupManager: Gruppe %d verworfen.\n", r.m_GroupID);
            continue;
        }
        // Loading does not use AddToGroup, so the units have to be told their id here. The group
        // moves into the map last because this loop still reads it.
        for (HID hid : group->GetMembers())
            if (CHandle* unit = manager ? manager->GetHandle(hid, false) : nullptr)
                unit->SendMessage(CMessageBlock(PMSG_PTTOPT_SETGROUPID, {r.m_GroupID}));
        m_Groups[r.m_GroupID] = std::move(group);
    }
}
