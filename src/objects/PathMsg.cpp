/*
 * Builds a path order in one block and fills in its waypoints one by one. Reserve sizes the block
 * and sets the index of the last word written and of the last one available. The constructors then
 * write the seven order words, and AddWaypoint moves the first index on.
 */
#include "objects/PathMsg.h"

#include "core/TextArchive.h"
#include "objects/FindToMsg.h"
#include "objects/MessageIds.h"

namespace {
constexpr int32_t kOrderWords = 7;
constexpr int32_t kFirstWaypointIndex = 6;
} // namespace

void CPathMsg::Reserve(int32_t id, int32_t waypoints)
{
    const int32_t n = waypoints > 0 ? waypoints : 0;
    // Three waypoints give 2 * 3 + 7 = 13 parameters, so the indices start at 6 and end at 12. A
    // negative count reserves no waypoints.
    Init(id, 2 * n + kOrderWords);
    curWaypointIndex_ = kFirstWaypointIndex;
    maxWaypointIndex_ = 2 * n + kFirstWaypointIndex;
}

CPathMsg::CPathMsg(int32_t waypoints, int32_t first, int32_t second, int32_t v4, int32_t v5, int32_t v6, int32_t last,
                   bool fullPath)
{
    Reserve(fullPath ? PMSG_PTTOPT_PATH_RUN : PMSG_PTTOPT_PATH, waypoints);
    const int32_t words[] = {first, second, 0, last, v4, v5, v6};
    for (int32_t i = 0; i < kOrderWords; ++i)
        SetParam(i, words[i]);
}

CPathMsg::CPathMsg(int32_t waypoints, int32_t first, int32_t second, int32_t third)
{
    Reserve(PMSG_PTTOPT_PATH, waypoints);
    const int32_t words[] = {first, second, 1, third, -1, DIRECTION_NONE, -1};
    for (int32_t i = 0; i < kOrderWords; ++i)
        SetParam(i, words[i]);
}

bool CPathMsg::AddWaypoint(const CPoint2D& point)
{
    // With a maximum of 12 the points go to 7 and 8, 9 and 10, 11 and 12; a fourth would need 14.
    if (curWaypointIndex_ + 2 > maxWaypointIndex_)
        return false;
    SetParam(curWaypointIndex_ + 1, point.m_x);
    SetParam(curWaypointIndex_ + 2, point.m_z);
    curWaypointIndex_ += 2;
    return true;
}

bool CPathMsg::Serialize(CTextArchive& archive)
{
    archive.MemberInt("curWaypointIndex_", curWaypointIndex_, 0);
    archive.MemberInt("maxWaypointIndex_", maxWaypointIndex_, 0);
    CMsg::Serialize(archive);
    if (archive.IsLoading()) {
        // Indices that do not fit the loaded block would write outside it: the path counts as full.
        const int32_t last = GetCount() - 1;
        if (maxWaypointIndex_ != last || curWaypointIndex_ < kFirstWaypointIndex || curWaypointIndex_ > last ||
            (curWaypointIndex_ - kFirstWaypointIndex) % 2 != 0) {
            maxWaypointIndex_ = last < kFirstWaypointIndex ? kFirstWaypointIndex : last;
            curWaypointIndex_ = maxWaypointIndex_;
        }
    }
    return true;
}
