// CHandleManager: the attack-position test of the match rules (MM2_CHECKATTACKPOSITION), which
// walking and the attack behaviours use to find a place to fight from.
//
// TODO: the line of fire (CHeightMap::IsLineOfFireFree) needs the shooting behaviour's test
// projectile, and the nearest-reachable search belongs to the path planner
// (PathPlanner::FindNearestReachable); until they exist the line of fire counts as free and the
// search below walks rings of cells on the plane itself.
#include "objects/HandleManager.h"

#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "path/PathPlanner.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int32_t kMsgHeightMinRange = 0x180A; // shoot projectile: least range for a height difference
constexpr Fixed kHalfCell = 4096 / 2;
} // namespace

bool CHandleManager::IsLineOfFireFreeFrom(const PathCell& cell, HID target) const
{
    (void)cell;
    return GetHandle(target, false) != nullptr;
}

bool CHandleManager::CheckAttackPositionFrom(CHandle& questioner, const CHandle& object, const CallTarget& target,
                                             int32_t* outPosition)
{
    CallTarget part = target;
    if (part.m_CheckHeight) {
        CMessageBlock ask(kMsgHeightMinRange, {WrapSub(object.m_Pos.m_y, questioner.m_Pos.m_y)});
        if (questioner.SendMessage(ask) == 1 && ask.Param(0) > part.m_MinRange)
            part.m_MinRange = ask.Param(0);
    }
    const Fixed d = PointDistance(questioner.m_Pos, object.m_Pos);
    if (part.m_MinRange <= d && d <= part.m_MaxRange) {
        if (!part.m_CheckHeight)
            return true;
        const PathCell here{FixedToInt(questioner.m_Pos.m_x), FixedToInt(questioner.m_Pos.m_z)};
        if (IsLineOfFireFreeFrom(here, object.GetHID()))
            return true;
    }
    if (part.m_SearchPosition == 0 || !m_PathPlanner)
        return false;
    m_SearchQuestionerHID = questioner.GetHID();
    int32_t x = FixedToInt(object.m_Pos.m_x), z = FixedToInt(object.m_Pos.m_z);
    const bool found = FindNearestReachableCell(part.m_PlaneIndex, questioner.m_Pos, x, z,
                                                FixedToInt(part.m_MaxRange) + 1, part, object);
    m_SearchQuestionerHID = 0;
    if (found && outPosition) {
        outPosition[0] = x;
        outPosition[1] = z;
    }
    return found;
}

bool CHandleManager::FindNearestReachableCell(int32_t plane, const CPoint2D& target, int32_t& x, int32_t& z,
                                              int32_t range, const CallTarget& part, const CHandle& searcher) const
{
    (void)searcher;
    if (plane < 0 || plane >= PATH_PLANE_COUNT || range < 0)
        return false;
    const uint16_t start = m_PathPlanner->GetRegionId(plane, x, z);
    if (start == PATH_CELL_BLOCKED)
        return false;
    const Fixed reach = IntToFixed(range);
    const int32_t tx = FixedToInt(target.m_x), tz = FixedToInt(target.m_z);
    // No cell beyond the target's distance plus the range can qualify.
    const int32_t maxRing = std::max(std::abs(tx - x), std::abs(tz - z)) + range + 1;
    const auto qualifies = [&](int32_t cx, int32_t cz) {
        if (m_PathPlanner->GetRegionId(plane, cx, cz) != start)
            return false;
        const CPoint2D centre(WrapAdd(IntToFixed(cx), kHalfCell), WrapAdd(IntToFixed(cz), kHalfCell));
        if (PointDistance(centre, target) > reach)
            return false;
        return !part.m_CheckHeight || m_SearchQuestionerHID == 0 ||
               IsLineOfFireFreeFrom(PathCell{cx, cz}, static_cast<HID>(m_SearchQuestionerHID));
    };
    // Ring by ring, each ring in a fixed order, so every machine finds the same cell.
    for (int32_t ring = 0; ring <= maxRing; ++ring) {
        for (int32_t dz = -ring; dz <= ring; ++dz) {
            // Whole rows at the top and bottom of the ring, the two side cells in between.
            const int32_t step = (dz == -ring || dz == ring) ? 1 : std::max(1, 2 * ring);
            for (int32_t dx = -ring; dx <= ring; dx += step)
                if (qualifies(x + dx, z + dz)) {
                    x += dx;
                    z += dz;
                    return true;
                }
        }
    }
    return false;
}
