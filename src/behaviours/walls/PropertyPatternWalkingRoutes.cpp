// CPropertyPatternWalking: routes over the graph of wall patterns.
#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertyPatternWalking.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/MessageIds.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace {
// Steps of the straight walk tested against damaged pieces, in world units.
constexpr float kWallCrossStep = 16.0f;
// Patterns one search may look at; a castle never comes near (its routes are found in a few
// hundred), the guard keeps a damaged giant from stalling the game.
constexpr int32_t kWallSearchBudget = 200000;
} // namespace

// Whether any route exists, over states (pattern, the pattern it is entered from): a walk may
// pass a pattern twice, a route may not, so no walk means no route.
bool CPropertyPatternWalking::IsReachable(Search& search, CPattern* target)
{
    // The key pairs a pattern with the one it is entered from because CanCross tests a damaged
    // piece against the straight line from the entry point, so the same pattern may be passable
    // from one side and blocked from another.
    std::map<std::pair<int32_t, int32_t>, bool> seen;
    // The search runs backwards, from the target towards the unit. The target has no previous
    // pattern, and when fromPID finds none the entry point stays at targetWorld.
    std::deque<std::pair<CPattern*, int32_t>> open{{target, 0}};
    seen[{target->m_PID, 0}] = true;
    while (!open.empty()) {
        auto [pattern, fromPID] = open.front();
        open.pop_front();
        const bool standing = IsStanding(*pattern);
        Vector3 entry = search.targetWorld;
        if (const CPattern* from = search.engine->FindPattern(fromPID))
            entry = from->m_Pos;
        if (pattern->m_PID == search.goal) {
            // At the unit's own pattern the last leg runs from the entry point to where the unit
            // stands, not to a neighbour's position.
            if (standing || CanCross(pattern, entry, search.unitWorld))
                return true;
            continue;
        }
        // A pattern at stage -1 can't be passed through. The goal test comes first, so the goal
        // itself is judged by its own rule.
        if (pattern->GetUpgradeStage() == -1)
            continue;
        for (int32_t side = 0; side < CPattern::NEIGHBOUR_COUNT; ++side) {
            CPattern* next = search.engine->FindPattern(pattern->GetNeighbourPID(side));
            if (!next || !seen.emplace(std::make_pair(next->m_PID, pattern->m_PID), true).second)
                continue;
            if (standing || CanCross(pattern, entry, next->m_Pos))
                open.emplace_back(next, pattern->m_PID);
        }
    }
    return false;
}

// A missing manager or wall handle counts as not standing. The searches then ask CanCross, which
// refuses in both cases as well.
bool CPropertyPatternWalking::IsStanding(const CPattern& pattern) const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    CHandle* wall = manager ? manager->GetHandle(HID(pattern.m_HID), false) : nullptr;
    return wall && wall->SendMessage(CMessageBlock(PMSG_PATTERN_IS_STANDING, {})) == 1;
}

// Tells whether the straight line from one point to the other gets past the pieces of a pattern. A
// standing pattern can be crossed in any direction; otherwise one piece box touched by the line is
// enough to refuse.
bool CPropertyPatternWalking::CanCross(const CPattern* pattern, const Vector3& from, const Vector3& to) const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!pattern || pattern->GetUpgradeStage() == -1 || !manager)
        return false;
    CHandle* wall = manager->GetHandle(HID(pattern->m_HID), false);
    if (!wall)
        return false;
    if (wall->SendMessage(CMessageBlock(PMSG_PATTERN_IS_STANDING, {})) == 1)
        return true;
    // A damaged piece covers half a cell around its placement.
    const int32_t halfX = manager->GetTileSize(0) / 2, halfZ = manager->GetTileSize(2) / 2;
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float length = std::max(std::abs(dx), std::abs(dz));
    // A walk of dx 100 and dz 40 has length 100 and gives 6 steps, so 7 sampled points. The lower
    // limit of 1 keeps the division for t valid when both points coincide, and the upper one caps
    // the work for very long lines.
    const int32_t steps = std::clamp(static_cast<int32_t>(length / kWallCrossStep), 1, 4096);
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        // A piece that answers -1 for its stage blocks nothing.
        if (wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PIECE_STAGE, {i})) == -1)
            continue;
        const Vector3 centre = CPropertyPattern::PieceCentre(*pattern, i);
        for (int32_t s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const int32_t px = static_cast<int32_t>(from.x + dx * t), pz = static_cast<int32_t>(from.z + dz * t);
            if (std::abs(px - static_cast<int32_t>(centre.x)) <= halfX && std::abs(pz - static_cast<int32_t>(centre.z)) <= halfZ)
                return false;
        }
    }
    return true;
}

// Finds a route with the fewest patterns. Link distances from the unit's pattern come first, then
// a check that a route can exist, then depth-first searches from the target with a growing length
// limit. On failure the route stays empty.
bool CPropertyPatternWalking::FindShortestPath(int32_t targetPID, int32_t ownPID, const CPoint2D& target, WallRoute& route)
{
    route = {};
    m_SearchVisits = 0;
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!manager)
        return false;
    LogDebug("Patternwalk: FindShortestPath start\n");
    Search search;
    search.engine = &manager->Castle().PatternEngine();
    search.goal = ownPID;
    // Map coordinates count 4096 to a tile: an m_x of 8192 is two tiles, so twice the tile size in
    // world units.
    search.targetWorld = Vector3{static_cast<float>(target.m_x) / 4096.0f * static_cast<float>(manager->GetTileSize(0)), 0.0f,
                                 static_cast<float>(target.m_z) / 4096.0f * static_cast<float>(manager->GetTileSize(2))};
    search.unitWorld = m_Handle->GetWorldPos(m_Handle->GetPos());
    // Link distances to the unit's pattern: a lower bound of the patterns a route still needs.
    std::deque<int32_t> open;
    if (search.engine->FindPattern(ownPID)) {
        search.distanceToGoal[ownPID] = 0;
        open.push_back(ownPID);
    }
    while (!open.empty()) {
        const int32_t pid = open.front();
        open.pop_front();
        const int32_t d = search.distanceToGoal[pid];
        // A pattern d links away needs a route of d + 1 patterns, and its neighbours one more.
        // Past WALL_ROUTE_MAX they could never be used, so they get no distance and CollectPaths
        // skips them.
        if (d + 1 >= WALL_ROUTE_MAX)
            continue;
        const CPattern* p = search.engine->FindPattern(pid);
        for (int32_t side = 0; side < CPattern::NEIGHBOUR_COUNT; ++side) {
            const int32_t n = p->GetNeighbourPID(side);
            if (search.engine->FindPattern(n) && search.distanceToGoal.emplace(n, d + 1).second)
                open.push_back(n);
        }
    }
    const auto start = search.distanceToGoal.find(targetPID);
    if (start == search.distanceToGoal.end())
        return false;
    CPattern* targetPattern = search.engine->FindPattern(targetPID);
    // Asked before the deepening search, which without a route would run through every limit up to
    // the maximum or until the visit budget is spent.
    if (!IsReachable(search, targetPattern))
        return false;
    // A target 3 links away starts with a limit of 4 patterns, then 5, and so on, so the first
    // route found is a shortest one. The visit count runs on over all limits.
    for (search.limit = start->second + 1;
         search.limit <= WALL_ROUTE_MAX && !search.found && m_SearchVisits < kWallSearchBudget; ++search.limit)
        CollectPaths(search, targetPattern);
    if (!search.found) {
        if (m_SearchVisits >= kWallSearchBudget)
            LogWarning("Patternwalk: Wegsuche nach %d Mustern abgebrochen\n", m_SearchVisits);
        return false;
    }
    // The search collected from the target towards the unit; reversed, the route begins at the
    // unit's pattern.
    route.pids.assign(search.pids.rbegin(), search.pids.rend());
    route.sides.assign(search.sides.rbegin(), search.sides.rend());
    LogDebug("Patternwalk: FindShortestPath end\n");
    return true;
}

// Depth first from the target: the route grows at its head (kept here at the back).
void CPropertyPatternWalking::CollectPaths(Search& search, CPattern* pattern)
{
    if (!pattern || search.found || m_SearchVisits >= kWallSearchBudget)
        return;
    const int32_t pid = pattern->m_PID;
    if (std::find(search.pids.begin(), search.pids.end(), pid) != search.pids.end())
        return;
    const auto bound = search.distanceToGoal.find(pid);
    // With a limit of 5 and 2 patterns collected, a pattern 3 links from the goal needs 2 + 1 + 3
    // = 6 and is dropped; one 2 links away just fits.
    if (bound == search.distanceToGoal.end() ||
        static_cast<int32_t>(search.pids.size()) + 1 + bound->second > search.limit)
        return;
    ++m_SearchVisits;
    search.pids.push_back(pid);
    const bool standing = IsStanding(*pattern);
    Vector3 entry = search.targetWorld;
    // The last side pushed points from this pattern back to the one it was entered from, so that
    // neighbour gives the entry point.
    if (!search.sides.empty())
        if (const CPattern* from = search.engine->FindPattern(pattern->GetNeighbourPID(search.sides.back())))
            entry = from->m_Pos;
    if (pid == search.goal) {
        if (standing || CanCross(pattern, entry, search.unitWorld))
            search.found = true;
    } else if (pattern->GetUpgradeStage() != -1) {
        for (int32_t side = 0; side < CPattern::NEIGHBOUR_COUNT && !search.found; ++side) {
            CPattern* next = search.engine->FindPattern(pattern->GetNeighbourPID(side));
            if (!next || (!standing && !CanCross(pattern, entry, next->m_Pos)))
                continue;
            // Stores the opposite side, the way back from next to this pattern. With four sides, 3
            // becomes (3 + 2) % 4 = 1.
            search.sides.push_back((side + 2) % CPattern::NEIGHBOUR_COUNT);
            CollectPaths(search, next);
            // Sides and patterns are taken back only while nothing is found. After a success they
            // must stay, as FindShortestPath reads the route from them.
            if (!search.found)
                search.sides.pop_back();
        }
    }
    if (!search.found)
        search.pids.pop_back();
}
