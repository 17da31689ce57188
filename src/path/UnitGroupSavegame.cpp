/*
 * Copies a move group's state into a savegame record and back. Saving flattens the nested maps
 * into plain number lists; loading parses those lists into local containers, checks every HID in
 * them against the member list, and hands the result to the group once all of it has passed. The
 * two functions must agree on each list's layout, so a change to one needs the same change in the
 * other.
 */
#include "path/UnitGroup.h"

#include "core/Logger.h"
#include "path/UnitGroupRecord.h"

#include <algorithm>
#include <set>

namespace group_savegame {
// Numbers per entry in the flat target list: HID, x, z, direction.
constexpr size_t kTargetWords = 4;
} // namespace group_savegame

void CUnitGroup::SaveTo(CUnitGroupRecord& r) const
{
    r.m_GroupID = m_GroupID;
    r.m_Kind = GetKind();
    // Derived from the count, which is saved as well; LoadFrom reads the count and leaves this
    // flag alone.
    r.m_SpeedMatching = m_SlowestCount != GROUP_SPEED_MATCHING_OFF;
    r.m_TargetX = m_Target.x;
    r.m_TargetZ = m_Target.z;
    r.m_TargetDir = m_Target.direction;
    r.m_Run = m_Run;
    r.m_Centre = m_Centre;
    r.m_SlowestSpeed = m_SlowestSpeed;
    r.m_SlowestCount = m_SlowestCount;
    r.m_Members.assign(m_Members.begin(), m_Members.end());
    r.m_OffsetMap.clear();
    for (const auto& [hid, offset] : m_OffsetMap)
        r.m_OffsetMap[hid] = offset;
    r.m_TargetMap.clear();
    for (const auto& [hid, target] : m_TargetMap)
        r.m_TargetMap.insert(r.m_TargetMap.end(), {hid, target.x, target.z, target.direction});
    // Each sub-group becomes its leader, a count and that many followers: leader 7 with followers
    // 8 and 9 is written as 7, 2, 8, 9, and a leader without followers as its HID and 0.
    r.m_SubGroups.clear();
    for (const auto& [leader, followers] : m_SubGroups) {
        r.m_SubGroups.push_back(leader);
        r.m_SubGroups.push_back(static_cast<int32_t>(followers.size()));
        r.m_SubGroups.insert(r.m_SubGroups.end(), followers.begin(), followers.end());
    }
    r.m_PathLeaders.assign(m_PathLeaders.begin(), m_PathLeaders.end());
    r.m_WalkFlags = m_WalkFlags;
    r.m_SuccessMsg = m_SuccessMsg;
    r.m_FaultMsg = m_FaultMsg;
    for (size_t k = 0; k < m_KindLists.size(); ++k)
        r.m_KindLists[k].assign(m_KindLists[k].begin(), m_KindLists[k].end());
}

// The group's ID and kind are not taken from the record; the ID stays as constructed, and the
// record's one only appears in the warnings.
bool CUnitGroup::LoadFrom(const CUnitGroupRecord& r)
{
    // The set drops duplicates, so members 5, 6, 5 give two entries against three in the list and
    // the record is refused.
    const std::set<HID> members(r.m_Members.begin(), r.m_Members.end());
    if (members.empty() || members.size() != r.m_Members.size() || members.count(HID_NONE) ||
        r.m_SlowestCount < GROUP_SPEED_MATCHING_OFF)
        return false;
    // Targets, offsets, sub-groups and kinds are the members' own: a HID beyond them names
    // something no order gave the group.
    const auto isMember = [&](const char* field, int32_t hid) {
        if (members.count(hid) != 0)
            return true;
        Logger().Warning("CUnitGroup: %s nennt 0x%08X, kein Mitglied der Gruppe %d.\n", field,
                         static_cast<unsigned>(hid), r.m_GroupID);
        return false;
    };
    for (const auto& [hid, offset] : r.m_OffsetMap)
        if (!isMember("m_OffsetMap", hid))
            return false;
    // A whole number of entries is what lets the loop below read four values per round without
    // checking for the end: 12 numbers are three targets, 13 are refused.
    if (r.m_TargetMap.size() % group_savegame::kTargetWords != 0)
        return false;
    std::map<HID, GroupTarget> targets;
    for (auto it = r.m_TargetMap.begin(); it != r.m_TargetMap.end();) {
        const HID hid = *it++;
        GroupTarget t;
        t.x = *it++;
        t.z = *it++;
        t.direction = *it++;
        if (!isMember("m_TargetMap", hid))
            return false;
        targets[hid] = t;
    }
    std::map<HID, std::vector<HID>> subGroups;
    for (auto it = r.m_SubGroups.begin(); it != r.m_SubGroups.end();) {
        const HID leader = *it++;
        if (it == r.m_SubGroups.end() || !isMember("m_SubGroups", leader))
            return false;
        const int32_t count = *it++;
        // Bounds the count by the group's size. A count within it can still run past the list, as
        // in 7, 2, 8, so the loop tests for the end before each follower.
        if (count < 0 || count > static_cast<int32_t>(members.size()))
            return false;
        std::vector<HID>& followers = subGroups[leader];
        for (int32_t i = 0; i < count; ++i) {
            if (it == r.m_SubGroups.end() || !isMember("m_SubGroups", *it))
                return false;
            followers.push_back(*it++);
        }
    }
    std::set<HID> pathLeaders;
    for (int32_t hid : r.m_PathLeaders) {
        // Being a member is not enough here: the HID must lead one of the sub-groups just read,
        // which is why those are parsed first.
        if (!subGroups.count(hid)) {
            Logger().Warning("CUnitGroup: m_PathLeaders nennt 0x%08X, keinen F\xFChrer der Gruppe %d.\n",
                             static_cast<unsigned>(hid), r.m_GroupID);
            return false;
        }
        pathLeaders.insert(hid);
    }
    std::array<std::vector<HID>, GROUP_KIND_LISTS> kinds;
    for (size_t k = 0; k < kinds.size(); ++k)
        for (int32_t hid : r.m_KindLists[k]) {
            if (!isMember("m_KindLists", hid))
                return false;
            kinds[k].push_back(hid);
        }

    // Nothing below can refuse the record any more, so a failed load leaves the group as it was.
    // New checks belong above this line.
    m_Target = {r.m_TargetX, r.m_TargetZ, r.m_TargetDir};
    m_Run = r.m_Run;
    m_Centre = r.m_Centre;
    m_SlowestSpeed = r.m_SlowestSpeed;
    m_SlowestCount = r.m_SlowestCount;
    // Taken from the record's list, not from the set above, which is sorted by HID and would lose
    // the member order that the group's orders follow.
    m_Members.assign(r.m_Members.begin(), r.m_Members.end());
    m_OffsetMap.clear();
    for (const auto& [hid, offset] : r.m_OffsetMap)
        m_OffsetMap[hid] = offset;
    m_TargetMap = std::move(targets);
    m_SubGroups = std::move(subGroups);
    m_PathLeaders = std::move(pathLeaders);
    m_WalkFlags = r.m_WalkFlags;
    m_SuccessMsg = r.m_SuccessMsg;
    m_FaultMsg = r.m_FaultMsg;
    m_KindLists = std::move(kinds);
    return true;
}
