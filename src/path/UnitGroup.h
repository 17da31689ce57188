#pragma once
// CUnitGroup: several units given one target. The group lays its members out around the
// target, matches their speed, splits them into sub-groups that can follow one leader each, and
// turns the group order into one walk order per leader; a follower walks its leader's coarse
// path shifted by its formation offset once the leader's path has arrived.
//
// Members are held by HID and looked up whenever they are used: a member may die or vanish at
// any time, and the gone ones are skipped. Every order is ordered by member-list order or by
// HID, never by an address, so all machines give the same orders.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "objects/HID.h"
#include "objects/MessageBlock.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class CHandle;
class CHandleManager;
class CGroupCommandMsg;
class IPathWalker;
struct CUnitGroupRecord;

// Combat kinds of the members (as a walker answers PMSG_PTTOPT_GETFIGHTKIND).
inline constexpr int32_t GROUP_KIND_LISTS = 4;
inline constexpr int32_t GROUP_KIND_FAR = 1;
inline constexpr int32_t GROUP_KIND_OTHER = 2;
inline constexpr int32_t GROUP_KIND_BEARER = 3;
inline constexpr int32_t GROUP_FORMATION_SLOTS = 100;
// Slowest speed before any member counted; a count of -1 switches speed matching off.
inline constexpr Fixed GROUP_NO_SPEED = 0x7FFFFFFF;
inline constexpr int32_t GROUP_SPEED_MATCHING_OFF = -1;
// AddMember's answers.
inline constexpr int32_t GROUP_ADD_NOT_A_WALKER = 0;
inline constexpr int32_t GROUP_ADD_ADDED = 1;
inline constexpr int32_t GROUP_ADD_ALREADY = 3;
// Walk-order flags the group adds: a member of a group of several, and a follower's path.
inline constexpr int32_t GROUP_WALKFLAG_MEMBER = 0x8;
inline constexpr int32_t GROUP_WALKFLAG_FOLLOWER = 0x10;
inline constexpr int32_t GROUP_WALKFLAG_RUN = 0x100;

// A group target without a point (the command's x of -1); map positions are never negative.
inline bool HasGroupTargetPoint(Fixed x) { return x >= 0; }

struct GroupTarget {
    Fixed x = -4096;
    Fixed z = -4096;
    Fixed direction = -200 * 4096;
};

class CUnitGroup {
public:
    CUnitGroup(CHandleManager* manager, int32_t id, const GroupTarget& target, bool run, bool speedMatching);
    virtual ~CUnitGroup() = default;
    CUnitGroup(const CUnitGroup&) = delete;
    CUnitGroup& operator=(const CUnitGroup&) = delete;

    virtual int32_t GetKind() const = 0;
    int32_t GetMemberCount() const { return static_cast<int32_t>(m_Members.size()); }
    // A mounted unit counts by its mount's HID.
    bool HasMember(HID hid) const;
    // Whether the command lists exactly this group's members (then it continues this group's
    // order). A command without a direction takes the group's one.
    bool IsSameCommand(CGroupCommandMsg& command) const;
    virtual bool SetOrder(int32_t walkFlags, const OptionalBlock& success, const OptionalBlock& fault);
    void OnMemberOrder(HID) {}
    // A leader's coarse path arrived: its followers get the path shifted by their offsets.
    // False when the HID is not a member.
    bool OnMemberPath(HID leader);
    virtual bool AllowsPassThrough() const = 0;
    virtual void BuildFormation();
    int32_t AddMember(CHandle* handle);
    // A leader that leaves before its followers got its path hands them to the first of them.
    bool RemoveMember(CHandle* handle, HID hid);
    virtual bool Reissue(int32_t ignored) = 0;
    void Start() { BuildFormation(); }
    virtual bool ComputeTargets() = 0;
    // A repeated group order to the same members: a new target for the existing formation.
    bool Retarget(int32_t walkFlags, Fixed x, Fixed z, Fixed direction);

    int32_t GetID() const { return m_GroupID; }
    const std::vector<HID>& GetMembers() const { return m_Members; }
    const GroupTarget& GetTarget() const { return m_Target; }
    const CPoint2D& GetCentre() const { return m_Centre; }
    // The member's formation offset from the centre; false when it has none.
    bool GetOffset(HID hid, CPoint2D& offset) const;
    // The member's share of the group target for its next order; false when it has none.
    bool GetMemberTarget(HID hid, GroupTarget& target) const;
    Fixed GetSlowestSpeed() const { return m_SlowestSpeed; }
    int32_t GetSlowestCount() const { return m_SlowestCount; }
    const std::map<HID, std::vector<HID>>& GetSubGroups() const { return m_SubGroups; }
    // Leaders whose followers still wait for their coarse path.
    const std::set<HID>& GetPathLeaders() const { return m_PathLeaders; }
    CHandleManager* GetHandleManager() const { return m_HandleManager; }

    // ---- savegame (UnitGroupSavegame.cpp) ----
    void SaveTo(CUnitGroupRecord& record) const;
    // False (nothing taken) when the record contradicts itself: no members, a member twice, an
    // offset, target, follower or combat kind of a unit that is not a member.
    bool LoadFrom(const CUnitGroupRecord& record);

protected:
    CHandle* Member(HID hid) const;
    static const IPathWalker* Walker(CHandle* handle);
    void ComputeCentre();
    // Rows of five around the centre, each member to its best free slot.
    void BuildRowFormation();
    void GiveMemberOrder(HID hid, const GroupTarget& target);
    void RebuildSubGroups();
    void HandOverSubGroup(HID leader);
    bool IsStraightLineFree(CHandle* leader, CHandle* member, int32_t plane) const;
    void TellMembersSpeed();
    void RecomputeSlowestSpeed();
    int32_t MemberRandom() const;

    std::map<HID, GroupTarget> m_TargetMap;
    std::vector<HID> m_Members;
    std::map<HID, CPoint2D> m_OffsetMap;
    CHandleManager* m_HandleManager;
    int32_t m_GroupID;
    GroupTarget m_Target;
    bool m_Run;
    CPoint2D m_Centre;
    Fixed m_SlowestSpeed = GROUP_NO_SPEED;
    int32_t m_SlowestCount = GROUP_SPEED_MATCHING_OFF;
    std::map<HID, std::vector<HID>> m_SubGroups;
    std::set<HID> m_PathLeaders;
    int32_t m_WalkFlags = 0;
    OptionalBlock m_SuccessMsg;
    OptionalBlock m_FaultMsg;
    std::array<bool, GROUP_FORMATION_SLOTS> m_Slots{};
    std::array<std::vector<HID>, GROUP_KIND_LISTS> m_KindLists;
};
