#pragma once
// CGroupManager: the owner of one game's unit groups; the game's handle manager holds it, so two
// games in one process share neither groups nor the id counter. Groups are found by their id (a
// unit keeps its group's id, never the group), created from a group command and deleted with
// their last member. Groups and the id counter are saved with the game (Serialize): the ids
// are part of the saved state and of the checksums, so a new game always counts from 0 (Clear).
//
// Groups hold the handle manager they were made for; a manager that ends takes its groups with
// it, so no group outlives the objects it names.
//
// Threads: game thread only.
#include "objects/HID.h"
#include "objects/MessageBlock.h"

#include <cstdint>
#include <map>
#include <memory>

class CHandle;
class CHandleManager;
class CTextArchive;
class CUnitGroup;

inline constexpr int32_t GROUP_NONE = -1;

class CGroupManager {
public:
    CGroupManager();
    ~CGroupManager();
    CGroupManager(const CGroupManager&) = delete;
    CGroupManager& operator=(const CGroupManager&) = delete;

    // A group for the command's units (those that exist and have not died), started; null when
    // no unit could join or the id counter stood at -1.
    CUnitGroup* CreateGroup(CHandleManager* manager, const CMessageBlock& command);
    CUnitGroup* FindGroup(int32_t id) const;
    // The unit (a mounted one by its mount) joins the group and leaves its old group silently.
    bool AddToGroup(CUnitGroup* group, CHandle* handle);
    // The member leaves; a group left empty is deleted (left then becomes null).
    bool RemoveFromGroup(CUnitGroup* group, CHandle* handle, HID hid, bool silent, CUnitGroup** left = nullptr);
    // Every member that still exists leaves; the group goes with its last member.
    void Dissolve(CUnitGroup* group);
    // The unit, known by the HID the group holds, leaves its group: it dies or changes owner
    // (before it takes its new HID).
    void ReleaseUnit(CHandle* handle, HID hid);
    // The unit's own group, asked from its walking behaviour; null when it has none.
    CUnitGroup* FindGroupOf(CHandle* handle) const;
    void RemoveGroupsOf(const CHandleManager* manager);
    // Every group goes and the id counter starts again at 0, as for a new game.
    void Clear();
    int32_t GetGroupCount() const { return static_cast<int32_t>(m_Groups.size()); }
    // The manager's groups and the id counter ("m_NextGroupID", "m_UnitGroups"). Loading
    // replaces the manager's groups; a group record that contradicts itself or whose id is
    // taken is dropped with a log line, and the members of each loaded group learn its id.
    void Serialize(CTextArchive& archive, CHandleManager* manager);
    // For tests of the id counter's wrap.
    void SetNextGroupID(int32_t id) { m_NextGroupID = id; }

private:
    void DeleteGroup(CUnitGroup* group);
    // Groups whose members have all died or vanished hold nothing any more.
    void SweepVanishedGroups(const CHandleManager* manager);

    int32_t m_NextGroupID = 0;
    std::map<int32_t, std::unique_ptr<CUnitGroup>> m_Groups;
};
