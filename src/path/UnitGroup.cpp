/*
 * Walks a set of units to one target, holding members as ids that are looked up on use. SetOrder
 * needs a target for each leader, splits the members into sub-groups and orders only the leaders
 * to walk. When a leader's path is reported, OnMemberPath shifts its waypoints by each follower's
 * formation offset and queues them for that follower. Followers depend on their leader until then,
 * so removing a leader early passes the sub-group to an heir. A group of one skips all this and
 * gets a direct order. With speed matching on, the slowest cruising speed and the number of
 * members sharing it are tracked too.
 */
#include "path/UnitGroup.h"

#include "game/GameEngine.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PathMsg.h"
#include "objects/PropertyIds.h"
#include "path/PathWalker.h"
#include "path/Formation.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"

#include <algorithm>
#include <utility>

namespace unit_group {

using walk_tuning::kSlotSpacing;
using walk_tuning::kSubGroupReach;
using walk_tuning::kLineSample;
using walk_tuning::kJitterRange;
using walk_tuning::kJitterHalf;
// Half a cell in Fixed, where 4096 is 1.0.
constexpr Fixed kHalfCell = 2048;
// Second argument of PMSG_PTTOPT_SETDEFAULTSPEED: order goes with the group's slowest speed,
// release with -1 when a unit leaves.
constexpr int32_t kSpeedOrder = 1;
constexpr int32_t kSpeedRelease = 0;

bool IsMounted(const CHandle* handle)
{
    return handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT);
}

// Integer part plus one half: the centre of the point's cell.
CPoint2D CellCentre(const CPoint2D& p)
{
    // A point at 3.25 is 13312 in Fixed; its integer part 3 gives 12288, and adding 2048 yields
    // 14336, which is 3.5.
    return CPoint2D(WrapAdd(IntToFixed(FixedToInt(p.m_x)), kHalfCell), WrapAdd(IntToFixed(FixedToInt(p.m_z)), kHalfCell));
}

} // namespace unit_group

// The count doubles as the speed matching switch: it starts at 0 when matching is on, and
// otherwise holds GROUP_SPEED_MATCHING_OFF, which has to be tested before the count is changed.
CUnitGroup::CUnitGroup(CHandleManager* manager, int32_t id, const GroupTarget& target, bool run, bool speedMatching)
    : m_HandleManager(manager), m_GroupID(id), m_Target(target), m_Run(run),
      m_SlowestCount(speedMatching ? 0 : GROUP_SPEED_MATCHING_OFF)
{
}

// Gives null without a manager or for the no-id value. Callers check for null on every use because
// an id can stay in m_Members when its object can't be looked up.
CHandle* CUnitGroup::Member(HID hid) const
{
    return m_HandleManager && !IsNoHID(hid) ? m_HandleManager->GetHandle(hid, false) : nullptr;
}

// The walking property is checked before the walker is asked for. Null handles are accepted, so
// the result of Member can be passed straight in.
const IPathWalker* CUnitGroup::Walker(CHandle* handle)
{
    if (!handle || !handle->HasProperty(PROPERTY_WALKING, true))
        return nullptr;
    return PathWalkerOf(*handle);
}

// A mounted rider is looked up under its mount's id, so a command naming the rider matches a group
// that holds the mount. An id without a handle is still searched for as it is.
bool CUnitGroup::HasMember(HID hid) const
{
    if (CHandle* handle = Member(hid))
        if (unit_group::IsMounted(handle))
            if (CHandle* mount = handle->GetLinkedHandle())
                hid = mount->GetHID();
    return std::find(m_Members.begin(), m_Members.end(), hid) != m_Members.end();
}

// True only when the number of units, the units themselves and the order type all agree; the order
// in which the units are listed doesn't matter.
bool CUnitGroup::IsSameCommand(CGroupCommandMsg& command) const
{
    const int32_t n = command.GetUnitCount();
    if (n != GetMemberCount())
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!HasMember(command.GetUnit(i)))
            return false;
    if (command.GetOrderType() == GetKind())
        return true;
    // Same units but another order type: a command that names no direction takes over the group's
    // before false is returned, so the caller's message may have changed.
    if (command.GetArg4() == DIRECTION_NONE)
        command.SetArg4(m_Target.direction);
    return false;
}

// On false the output is left untouched; OnMemberPath relies on this to keep its preset zero
// offset.
bool CUnitGroup::GetOffset(HID hid, CPoint2D& offset) const
{
    const auto found = m_OffsetMap.find(hid);
    if (found == m_OffsetMap.end())
        return false;
    offset = found->second;
    return true;
}

// The target returned can differ from the one first assigned, because OnMemberPath replaces goals
// that a follower can't reach.
bool CUnitGroup::GetMemberTarget(HID hid, GroupTarget& target) const
{
    const auto found = m_TargetMap.find(hid);
    if (found == m_TargetMap.end())
        return false;
    target = found->second;
    return true;
}

int32_t CUnitGroup::MemberRandom() const
{
    CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    return engine ? engine->NextRandom() : 0;
}

// Averages the positions of the members that resolve, in 64 bits so the sums can't overflow a
// Fixed. If none resolves the old centre stays. The offsets are dropped in either case, since they
// are relative to the centre.
void CUnitGroup::ComputeCentre()
{
    int64_t sumX = 0, sumZ = 0, count = 0;
    for (HID hid : m_Members)
        if (CHandle* unit = Member(hid)) {
            sumX += unit->GetPosX();
            sumZ += unit->GetPosZ();
            ++count;
        }
    if (count > 0)
        m_Centre = CPoint2D(static_cast<Fixed>(sumX / count), static_cast<Fixed>(sumZ / count));
    m_OffsetMap.clear();
}

void CUnitGroup::BuildFormation() { BuildRowFormation(); }

void CUnitGroup::BuildRowFormation()
{
    ComputeCentre();
    struct Ranked {
        HID hid;
        CHandle* unit;
        Fixed distance;
    };
    std::vector<Ranked> ranked;
    for (HID hid : m_Members)
        if (CHandle* unit = Member(hid))
            ranked.push_back({hid, unit, unit->GetDistanceToPos(m_Centre)});
    // Members nearest the centre choose first. The sort is stable, so equal distances keep the
    // order in which the members joined.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.distance < b.distance; });
    m_Slots.fill(false);
    for (const Ranked& r : ranked) {
        const CPoint2D at(r.unit->GetPosX(), r.unit->GetPosZ());
        int32_t best = -1;
        Fixed bestScore = 0;
        for (int32_t i = 0; i < GROUP_FORMATION_SLOTS; ++i) {
            if (m_Slots[static_cast<size_t>(i)])
                continue;
            const CPoint2D offset = FormationRowOffset(i, unit_group::kSlotSpacing);
            const CPoint2D slot(WrapAdd(m_Centre.m_x, offset.m_x), WrapAdd(m_Centre.m_z, offset.m_z));
            // The distance from slot to centre counts double, which keeps the formation compact. A
            // slot 1 cell from the unit and 3 from the centre scores 1 + 6 = 7 and loses to one 4
            // cells from the unit and 1 from the centre, with 4 + 2 = 6. On a tie the lower slot
            // index wins.
            const Fixed score = WrapAdd(PointDistance(at, slot), WrapMul(2, PointDistance(slot, m_Centre)));
            if (best < 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
        if (best < 0)
            break; // more members than slots: the rest keep no offset and go to the target itself
        m_Slots[static_cast<size_t>(best)] = true;
        CPoint2D offset = FormationRowOffset(best, unit_group::kSlotSpacing);
        // Jitter keeps units off an exact grid. It is added after the slot is chosen, so it has no
        // influence on the scores. Without an engine MemberRandom gives 0 and both shifts become
        // -kJitterHalf.
        const int32_t jx = MemberRandom() % unit_group::kJitterRange - unit_group::kJitterHalf;
        const int32_t jz = MemberRandom() % unit_group::kJitterRange - unit_group::kJitterHalf;
        offset.m_x = WrapAdd(offset.m_x, jx);
        offset.m_z = WrapAdd(offset.m_z, jz);
        m_OffsetMap[r.hid] = offset;
    }
}

// Only records the unit: no offset, target or order results from joining, and no speed is sent
// until an order is given.
int32_t CUnitGroup::AddMember(CHandle* handle)
{
    const IPathWalker* walker = Walker(handle);
    if (!walker)
        return GROUP_ADD_NOT_A_WALKER;
    const HID hid = handle->GetHID();
    if (std::find(m_Members.begin(), m_Members.end(), hid) != m_Members.end())
        return GROUP_ADD_ALREADY;
    m_Members.push_back(hid);
    const int32_t kind = handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETFIGHTKIND, {}));
    // Kind 0 and kinds outside the table are in no kind list, though the unit is still a full
    // member.
    if (kind > 0 && kind < GROUP_KIND_LISTS)
        m_KindLists[static_cast<size_t>(kind)].push_back(hid);
    if (m_SlowestCount != GROUP_SPEED_MATCHING_OFF) {
        const Fixed speed = walker->GetSpeedInfo().m_CruisingSpeed;
        // With the slowest at 300 and a count of 1, adding a unit of speed 200 gives 200 and 1; a
        // second unit of 200 gives 200 and 2.
        if (speed < m_SlowestSpeed) {
            m_SlowestSpeed = speed;
            m_SlowestCount = 1;
        } else if (speed == m_SlowestSpeed) {
            ++m_SlowestCount;
        }
    }
    return GROUP_ADD_ADDED;
}

// The handle may be null when the object is gone; the id alone is enough to clear the lists. False
// means the id was no member, though a leftover offset is erased even then.
bool CUnitGroup::RemoveMember(CHandle* handle, HID hid)
{
    m_OffsetMap.erase(hid);
    const auto at = std::find(m_Members.begin(), m_Members.end(), hid);
    if (at == m_Members.end())
        return false;
    // Erased before the hand-over and the speed update, because both look at the remaining
    // members: the heir's flags depend on their number, and the leaver must not count towards the
    // new slowest speed.
    m_Members.erase(at);
    // A member that left walks its own way: its leader's path must not reach it any more.
    m_TargetMap.erase(hid);
    for (auto& [leader, followers] : m_SubGroups)
        followers.erase(std::remove(followers.begin(), followers.end(), hid), followers.end());
    HandOverSubGroup(hid);
    if (m_SlowestCount != GROUP_SPEED_MATCHING_OFF && m_SlowestCount > 0) {
        const IPathWalker* walker = Walker(handle);
        // The scan over all members is needed only when the last unit at the slowest speed leaves;
        // until then lowering the count is enough.
        if (walker && walker->GetSpeedInfo().m_CruisingSpeed == m_SlowestSpeed && --m_SlowestCount == 0)
            RecomputeSlowestSpeed();
        if (handle)
            handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETDEFAULTSPEED, {-1, unit_group::kSpeedRelease}));
    }
    for (std::vector<HID>& list : m_KindLists)
        list.erase(std::remove(list.begin(), list.end(), hid), list.end());
    return true;
}

void CUnitGroup::HandOverSubGroup(HID leader)
{
    const auto sub = m_SubGroups.find(leader);
    if (sub == m_SubGroups.end())
        return;
    // Moved out first, because erasing the entry destroys its list. If the leader's path was still
    // awaited, the list is filed again under the heir.
    std::vector<HID> followers = std::move(sub->second);
    m_SubGroups.erase(sub);
    // Followers that already have the path walk it; the others would wait for it for ever.
    if (!m_PathLeaders.erase(leader) || followers.empty())
        return;
    const HID heir = followers.front();
    followers.erase(followers.begin());
    m_SubGroups[heir] = std::move(followers);
    const auto target = m_TargetMap.find(heir);
    if (target == m_TargetMap.end())
        return;
    // In a group of two whose leader leaves, the heir is now alone: it is not awaited as a path
    // leader, and its order goes out without the member flag.
    if (GetMemberCount() > 1)
        m_PathLeaders.insert(heir);
    GiveMemberOrder(heir, target->second);
}

void CUnitGroup::RecomputeSlowestSpeed()
{
    const Fixed old = m_SlowestSpeed;
    m_SlowestSpeed = GROUP_NO_SPEED;
    m_SlowestCount = 0;
    for (HID hid : m_Members) {
        const IPathWalker* walker = Walker(Member(hid));
        if (!walker)
            continue;
        const Fixed speed = walker->GetSpeedInfo().m_CruisingSpeed;
        if (speed < m_SlowestSpeed) {
            m_SlowestSpeed = speed;
            m_SlowestCount = 1;
        } else if (speed == m_SlowestSpeed) {
            ++m_SlowestCount;
        }
    }
    // Members are told only when the speed really changes. In an emptied group the speed falls
    // back to GROUP_NO_SPEED and there is nobody to tell.
    if (m_SlowestSpeed != old)
        TellMembersSpeed();
}

void CUnitGroup::TellMembersSpeed()
{
    for (HID hid : m_Members)
        if (CHandle* unit = Member(hid))
            unit->SendMessage(CMessageBlock(PMSG_PTTOPT_SETDEFAULTSPEED, {m_SlowestSpeed, unit_group::kSpeedOrder}));
}

void CUnitGroup::GiveMemberOrder(HID hid, const GroupTarget& target)
{
    CHandle* unit = Member(hid);
    if (!unit)
        return;
    const int32_t flags = GetMemberCount() > 1 ? m_WalkFlags | GROUP_WALKFLAG_MEMBER : m_WalkFlags;
    CFindToMsg walk(target.x, target.z, -1, target.direction, 0, m_Run, flags);
    CHandle* receiver = unit;
    // For a carrying unit the order is queued on the linked handle instead, if there is one.
    if (unit->HasStatus(STATUS_CARRIING))
        if (CHandle* carried = unit->GetLinkedHandle())
            receiver = carried;
    receiver->QueueOrder(COrder(*walk.GetBlock(), m_SuccessMsg, HID_INVALID, m_FaultMsg, HID_INVALID), true);
}

// Decides whether a member can share the leader's path. Two units on a wall pass at any distance;
// others must lie within kSubGroupReach and have only zero-cost cells at the sampled points
// between them.
bool CUnitGroup::IsStraightLineFree(CHandle* leader, CHandle* member, int32_t plane) const
{
    if (leader->HasStatus(STATUS_ONWALL) && member->HasStatus(STATUS_ONWALL))
        return true;
    const CPoint2D a(leader->GetPosX(), leader->GetPosZ()), b(member->GetPosX(), member->GetPosZ());
    const Fixed distance = PointDistance(a, b);
    if (distance > unit_group::kSubGroupReach)
        return false;
    // A distance of 4.5 samples gives count 4, so the line is tested at 1/4, 1/2 and 3/4; the end
    // points are not tested. Units closer than one sample have nothing in between to test.
    const int32_t count = distance / unit_group::kLineSample;
    if (count == 0)
        return true;
    PathPlanner* planner = m_HandleManager ? m_HandleManager->World().GetPathPlanner() : nullptr;
    if (!planner)
        return true;
    const Fixed dx = WrapSub(b.m_x, a.m_x), dz = WrapSub(b.m_z, a.m_z);
    for (int32_t i = 1; i < count; ++i) {
        // Multiplying in 64 bits before dividing avoids overflow and keeps rounding errors from
        // adding up along the line.
        const Fixed x = WrapAdd(a.m_x, static_cast<Fixed>(static_cast<int64_t>(dx) * i / count));
        const Fixed z = WrapAdd(a.m_z, static_cast<Fixed>(static_cast<int64_t>(dz) * i / count));
        if (planner->GetCellCost(FixedToInt(x), FixedToInt(z), plane) != 0)
            return false;
    }
    return true;
}

// Each member joins the first leader on its plane with a free line to it, or else becomes a
// leader. Followers are checked against the leader only, not against each other, and the outcome
// depends on member order.
void CUnitGroup::RebuildSubGroups()
{
    m_SubGroups.clear();
    for (HID hid : m_Members) {
        CHandle* unit = Member(hid);
        const IPathWalker* walker = Walker(unit);
        if (!walker)
            continue;
        const int32_t plane = walker->GetPlaneNxN();
        bool joined = false;
        for (auto& [leaderHID, followers] : m_SubGroups) {
            CHandle* leader = Member(leaderHID);
            const IPathWalker* leaderWalker = Walker(leader);
            if (!leaderWalker || leaderWalker->GetPlaneNxN() != plane || !IsStraightLineFree(leader, unit, plane))
                continue;
            followers.push_back(hid);
            joined = true;
            break;
        }
        // The bare index expression is there for its effect: it creates an empty follower list,
        // which makes this unit a leader.
        if (!joined)
            m_SubGroups[hid];
    }
}

bool CUnitGroup::SetOrder(int32_t walkFlags, const OptionalBlock& success, const OptionalBlock& fault)
{
    // Stored first because GiveMemberOrder and OnMemberPath build their orders from these fields.
    m_WalkFlags = walkFlags;
    m_SuccessMsg = success;
    m_FaultMsg = fault;
    if (m_Members.empty())
        return true;
    if (m_Members.size() == 1) {
        // A lone unit without a target point is sent to the centre with no direction, and m_Target
        // keeps that choice.
        if (!HasGroupTargetPoint(m_Target.x)) {
            m_Target.x = m_Centre.m_x;
            m_Target.z = m_Centre.m_z;
            m_Target.direction = DIRECTION_NONE;
        }
        GiveMemberOrder(m_Members.front(), m_Target);
        return true;
    }
    // Leaders get their goals from the target map, so this comes before any order. On failure
    // nobody is ordered, but the new flags and messages stay stored.
    if (!ComputeTargets())
        return false;
    if (m_SlowestCount != GROUP_SPEED_MATCHING_OFF)
        TellMembersSpeed();
    RebuildSubGroups();
    // Holds the leaders whose path is still awaited; OnMemberPath and HandOverSubGroup take them
    // out again.
    m_PathLeaders.clear();
    for (const auto& [leader, followers] : m_SubGroups) {
        const auto target = m_TargetMap.find(leader);
        if (target == m_TargetMap.end())
            continue;
        m_PathLeaders.insert(leader);
        GiveMemberOrder(leader, target->second);
    }
    return true;
}

bool CUnitGroup::Retarget(int32_t walkFlags, Fixed x, Fixed z, Fixed direction)
{
    m_WalkFlags = walkFlags;
    m_Target = {x, z, direction};
    m_Run = (walkFlags & GROUP_WALKFLAG_RUN) != 0;
    // With one member or none there are no sub-groups to reissue, so the plain order path is used,
    // with the stored messages passed back in.
    if (m_Members.size() <= 1)
        return SetOrder(walkFlags, m_SuccessMsg, m_FaultMsg);
    if (m_SlowestCount != GROUP_SPEED_MATCHING_OFF)
        TellMembersSpeed();
    return Reissue(0);
}

// False only when the id is no member. A leader without a walker or with an empty path still
// counts as reported, but its followers get no order from it.
bool CUnitGroup::OnMemberPath(HID leaderHID)
{
    if (std::find(m_Members.begin(), m_Members.end(), leaderHID) == m_Members.end())
        return false;
    m_PathLeaders.erase(leaderHID);
    const IPathWalker* walker = Walker(Member(leaderHID));
    if (!walker || walker->GetHighPath().empty())
        return true;
    std::vector<CPoint2D> points;
    for (const CPoint3D& p : walker->GetHighPath())
        points.push_back(unit_group::CellCentre(CPoint2D(p.m_x, p.m_z)));
    // Only the stretch before the goal is shared, as each follower ends at its own target. A path
    // of one point leaves no waypoints, and followers then get just their goal.
    points.pop_back(); // the leader's own goal
    const auto sub = m_SubGroups.find(leaderHID);
    PathPlanner* planner = m_HandleManager ? m_HandleManager->World().GetPathPlanner() : nullptr;
    if (sub != m_SubGroups.end()) {
        // Followers whose target lies outside their region go to the nearest cell they can
        // reach; one search per plane answers them all.
        std::array<std::vector<CPathPlane::NearestRequest>, PATH_PLANE_COUNT> requests;
        // Per follower that needs one, in follower order: its plane (-1 for none) and request.
        std::vector<std::pair<HID, std::pair<int32_t, size_t>>> substitutes;
        for (HID hid : sub->second) {
            CHandle* follower = Member(hid);
            const IPathWalker* followerWalker = Walker(follower);
            const auto target = m_TargetMap.find(hid);
            if (!planner || !followerWalker || target == m_TargetMap.end())
                continue;
            const int32_t plane = followerWalker->GetPlaneNxN();
            const GroupTarget& goal = target->second;
            const int32_t fx = FixedToInt(follower->GetPosX()), fz = FixedToInt(follower->GetPosZ());
            const int32_t tx = FixedToInt(goal.x), tz = FixedToInt(goal.z);
            if (planner->GetRegionId(plane, fx, fz) == planner->GetRegionId(plane, tx, tz))
                continue;
            // Such a plane has no request list to index. The follower is noted with -1, which
            // later makes its own position the goal.
            if (plane < 0 || plane >= PATH_PLANE_COUNT) {
                substitutes.push_back({hid, {-1, 0}});
                continue;
            }
            std::vector<CPathPlane::NearestRequest>& list = requests[static_cast<size_t>(plane)];
            substitutes.push_back({hid, {plane, list.size()}});
            list.push_back({CPoint2D(follower->GetPosX(), follower->GetPosZ()), tx, tz, false});
        }
        for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
            if (!requests[static_cast<size_t>(plane)].empty())
                planner->FindNearestReachableForAll(plane, requests[static_cast<size_t>(plane)]);
        size_t nextSubstitute = 0;
        for (HID hid : sub->second) {
            CHandle* follower = Member(hid);
            const IPathWalker* followerWalker = Walker(follower);
            const auto target = m_TargetMap.find(hid);
            if (!followerWalker || target == m_TargetMap.end())
                continue;
            // A reference into the target map, so a substituted goal also holds for later lookups.
            GroupTarget& goal = target->second;
            // Both loops visit followers in the same order, so one cursor pairs each substitute
            // with its follower without a search.
            if (nextSubstitute < substitutes.size() && substitutes[nextSubstitute].first == hid) {
                const auto [plane, index] = substitutes[nextSubstitute++].second;
                const CPathPlane::NearestRequest* found =
                    plane >= 0 ? &requests[static_cast<size_t>(plane)][index] : nullptr;
                if (found && found->found) {
                    goal.x = WrapAdd(IntToFixed(found->column), unit_group::kHalfCell);
                    goal.z = WrapAdd(IntToFixed(found->row), unit_group::kHalfCell);
                } else {
                    // No reachable cell was found, so the follower's present position becomes its
                    // goal.
                    goal.x = follower->GetPosX();
                    goal.z = follower->GetPosZ();
                }
            }
            CPoint2D offset(0, 0);
            // A follower without a slot walks the leader's waypoints unshifted, and the zero
            // offset is recorded for it.
            if (!GetOffset(hid, offset))
                m_OffsetMap[hid] = offset;
            CPathMsg path(static_cast<int32_t>(points.size()), goal.x, goal.z, -1, goal.direction, -1,
                          m_WalkFlags | GROUP_WALKFLAG_FOLLOWER, m_Run);
            for (const CPoint2D& p : points)
                path.AddWaypoint(CPoint2D(WrapAdd(p.m_x, offset.m_x), WrapAdd(p.m_z, offset.m_z)));
            CHandle* receiver = follower;
            if (follower->HasStatus(STATUS_CARRIING))
                if (CHandle* carried = follower->GetLinkedHandle())
                    receiver = carried;
            receiver->QueueOrder(COrder(*path.GetBlock(), m_SuccessMsg, HID_INVALID, m_FaultMsg, HID_INVALID), true);
        }
    }
    m_SuccessMsg.reset();
    m_FaultMsg.reset();
    return true;
}
