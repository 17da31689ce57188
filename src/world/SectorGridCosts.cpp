// CSectorGrid: the movement costs (static cost from the path planner, overlap with nearby units).
#include "world/SectorGrid.h"

#include "core/Common.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {
constexpr Fixed kLeastOccupiedReach = 5 * 4096;
constexpr int32_t kFullOverlapCost = 512;
constexpr uint32_t kStatusLinked = STATUS_ISMOUNTEDONBOAT | STATUS_ISMOUNTED | STATUS_CARRIING;

[[gnu::always_inline]] inline bool IsMoving(const CHandle* handle)
{
    return handle->HasStatus(STATUS_MOVE) && !handle->HasStatus(STATUS_WALK_WAITING);
}

// A unit without the behaviour the id names answers -1 as SendMessage would, without a block
// being built: most units lack the animal's behaviour that the overlap asks about.
int32_t SendAsk(CHandle* handle, int32_t id)
{
    return handle->SendMessage(CMessageBlock(id, {}));
}

[[gnu::always_inline]] inline int32_t Ask(CHandle* handle, int32_t id)
{
    const int32_t index = id & 0xFF;
    if (index != PROPERTY_HANDLE && !handle->HasProperty(index, false))
        return -1;
    return SendAsk(handle, id);
}

// Inline: asked for every cell of every step the local search weighs.
[[gnu::always_inline]] inline bool IsAreaFreeAround(const PathPlanner* planner, Fixed x, Fixed z, Fixed radius, int32_t plane)
{
    if (!planner)
        return true;
    return planner->IsAreaFree(plane, FixedToInt(WrapSub(x, radius)), FixedToInt(WrapSub(z, radius)),
                               FixedToInt(WrapAdd(x, radius)), FixedToInt(WrapAdd(z, radius)));
}

// The overlap's first test, from the positions and radii alone: from a cell on, the distance is
// never below the longer axis, so a pair that far apart along one axis is settled as the distance
// would settle it. Inline: the position cost asks it for every neighbour in its cells.
[[gnu::always_inline]] inline bool AreApartAlongAnAxis(const CHandle* a, const CHandle* b, const CPoint2D& pa,
                                                       const CPoint2D& pb)
{
    const Fixed e = WrapAdd(a->GetColRadius(), b ? b->GetColRadius() : 0);
    const Fixed o = WrapAdd(a->GetColWarnRadius(), b ? b->GetColWarnRadius() : 0);
    const int64_t axis = std::max(std::abs(int64_t{WrapSub(pa.m_x, pb.m_x)}), std::abs(int64_t{WrapSub(pa.m_z, pb.m_z)}));
    return axis >= FIXED_ONE && axis >= e && axis >= o;
}

// The players' diplomacy decides; a carrier counts as what it carries.
bool AreFriends(const CHandle* a, const CHandle* b)
{
    const CHandleManager* manager = a->GetHandleManager();
    return manager && manager->FogQueries().IsFriendHandle(a, b);
}

// The overlap cost of a pair that AreApartAlongAnAxis has not settled.
int32_t NearPairOverlapCost(CHandle* a, CHandle* b, const CPoint2D& pa, const CPoint2D& pb, bool checkIdle,
                            bool ignoreFriends)
{
    const Fixed e = WrapAdd(a->GetColRadius(), b ? b->GetColRadius() : 0);
    const Fixed o = WrapAdd(a->GetColWarnRadius(), b ? b->GetColWarnRadius() : 0);
    if (IsMoving(a) && (!b || IsMoving(b)))
        return 0;
    if (a->IsInIgnoreRegion() || a->GetColRadius() <= 0)
        return 0;
    const Fixed d = PointDistance(pa, pb);
    // Most pairs lie apart: the distance settles them before any behaviour is asked.
    if (d >= e && d >= o)
        return 0;
    // Asked with its own position: a mover counts as idle once it stands at its path's end.
    if (checkIdle && IsMoving(a) &&
        a->SendMessage(CMessageBlock(PMSG_PTTOPT_ISHIGHPATHEND, {a->GetPos().m_x, a->GetPos().m_z})) == 0)
        return 0;
    if (b) {
        if (b->IsInIgnoreRegion() || b->GetColRadius() <= 0)
            return 0;
        if (a->HasStatus(kStatusLinked) && a->GetLinkedHID() == b->GetHID())
            return 0;
        if (ignoreFriends && AreFriends(a, b))
            return 0;
        if (a->HasStatus(STATUS_DIVING) != b->HasStatus(STATUS_DIVING))
            return 0;
        if ((Ask(a, PMSG_ANIMAL_ISUNDERWATER) == 1 && Ask(b, PMSG_PTTOPT_ISSPECIALPLANE) == 1) ||
            (Ask(b, PMSG_ANIMAL_ISUNDERWATER) == 1 && Ask(a, PMSG_PTTOPT_ISSPECIALPLANE) == 1))
            return 0;
    }
    int32_t cost = 0;
    if (d < e)
        cost = std::max(WrapMul(FixedDiv(WrapSub(e, d), e), kFullOverlapCost), FIXED_ONE);
    if (d < o)
        cost = WrapAdd(cost, FixedDiv(WrapSub(o, d), o));
    return cost;
}
} // namespace

int32_t CSectorGrid::GetStaticCost(Fixed x, Fixed z, int32_t plane) const
{
    // Before the level has a path planner every cell counts as free.
    return m_PathPlanner ? m_PathPlanner->GetCellCost(FixedToInt(x), FixedToInt(z), plane) : 0;
}

int32_t CSectorGrid::GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const
{
    CHandle* u = const_cast<CHandle*>(unit);
    // Most steps stand on open ground: when every cell the unit's disc can reach is free the
    // cost is 0 whatever the unit may ignore, and the unit need not be asked (a message).
    if (IsAreaFreeAround(m_PathPlanner, x, z, u->GetColRadius(), plane))
        return 0;
    return GetStaticCostInRadius(x, z, u->GetColRadius(), u->IgnoresBlockedCells() ? PATH_COST_BLOCKED : 0, plane);
}

bool CSectorGrid::IsBoxFree(Fixed x, Fixed z, Fixed radius, int32_t plane) const
{
    return IsAreaFreeAround(m_PathPlanner, x, z, radius, plane);
}

int32_t CSectorGrid::GetStaticCostInRadius(Fixed x, Fixed z, Fixed radius, int32_t threshold, int32_t plane) const
{
    int32_t m = 0;
    const int32_t r0 = FixedToInt(WrapSub(z, radius)), r1 = FixedToInt(WrapAdd(z, radius));
    const int32_t c0 = FixedToInt(WrapSub(x, radius)), c1 = FixedToInt(WrapAdd(x, radius));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const Fixed cornerX = IntToFixed(c), cornerZ = IntToFixed(r);
            m = std::max(m, GetStaticCost(cornerX, cornerZ, plane));
            if (m <= threshold)
                continue;
            const Fixed nx = std::clamp(x, cornerX, WrapAdd(cornerX, FIXED_ONE));
            const Fixed nz = std::clamp(z, cornerZ, WrapAdd(cornerZ, FIXED_ONE));
            if ((nx != x || nz != z) && FixedLength2D(WrapSub(nx, x), WrapSub(nz, z)) > radius)
                m = 0;
            if (m > threshold)
                return m;
        }
    return m > threshold ? m : 0;
}

int32_t CSectorGrid::GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane, bool checkIdle,
                                     bool ignoreFriends, const CHandle* ignore) const
{
    const int32_t s = unit ? GetStaticCostForUnit(x, z, unit, plane) : GetStaticCost(x, z, plane);
    if (s > 0)
        return s;
    const CPoint2D point(x, z);
    int32_t result = 0;
    const auto score = [&](CHandle* other) {
        if (other != unit && other != ignore && !AreApartAlongAnAxis(other, unit, CPoint2D(other->GetPos()), point))
            result = std::max(result, GetOverlapCost(other, unit, &point, nullptr, checkIdle, ignoreFriends));
    };
    if (m_FineRegistration) {
        // A unit is filed in every cell its disc touches: its neighbours turn up once per
        // shared cell, and the cost (the largest overlap) needs each of them once.
        constexpr size_t kSeenCapacity = 32;
        CHandle* seen[kSeenCapacity];
        size_t seenCount = 0;
        // Two walkers under way cost each other nothing: when the unit walks, a walking
        // neighbour is settled as the overlap would settle it, before the look-up.
        const bool unitMoves = !unit || IsMoving(unit);
        const auto scoreOnce = [&](CHandle* other) {
            // A neighbour apart along an axis costs nothing: settled before the look-up. In a
            // crowd under way most neighbours walk, the cheaper test goes first.
            if (other == unit || other == ignore || (unitMoves && IsMoving(other)))
                return;
            const CPoint2D at(other->GetPos());
            if (AreApartAlongAnAxis(other, unit, at, point))
                return;
            if (std::find(seen, seen + seenCount, other) != seen + seenCount)
                return;
            if (seenCount < kSeenCapacity)
                seen[seenCount++] = other;
            result = std::max(result, NearPairOverlapCost(other, unit, at, point, checkIdle, ignoreFriends));
        };
        const Fixed r = unit ? unit->GetColRadius() : 0;
        const int32_t width = m_W * SECTOR_SIZE, height = m_H * SECTOR_SIZE;
        // The cells of the square inside the map (a partial edge sector has no cells), bounds once.
        const int32_t x0 = std::max(FixedToInt(WrapSub(x, r)), 0), x1 = std::min(FixedToInt(WrapAdd(x, r)), width - 1);
        const int32_t z0 = std::max(FixedToInt(WrapSub(z, r)), 0), z1 = std::min(FixedToInt(WrapAdd(z, r)), height - 1);
        for (int32_t cz = z0; cz <= z1; ++cz) {
            const size_t row = static_cast<size_t>(cz) * static_cast<size_t>(width);
            for (int32_t cx = x0; cx <= x1; ++cx)
                for (CHandle* other : m_Fine.List(row + static_cast<size_t>(cx)))
                    scoreOnce(other);
        }
    } else {
        const int32_t sx = FixedToInt(x) / SECTOR_SIZE, sz = FixedToInt(z) / SECTOR_SIZE;
        for (int32_t r = std::max(0, sz - 1); r <= std::min(m_H - 1, sz + 1); ++r)
            for (int32_t c = std::max(0, sx - 1); c <= std::min(m_W - 1, sx + 1); ++c)
                for (CHandle* other : m_General.List(SectorIndex(c, r)))
                    score(other);
    }
    return result;
}

int32_t CSectorGrid::GetOverlapCost(CHandle* a, CHandle* b, const CPoint2D* positionB, const CPoint2D* positionA,
                                    bool checkIdle, bool ignoreFriends) const
{
    if (!a)
        return 0;
    const CPoint2D pa = positionA ? *positionA : CPoint2D(a->GetPos());
    const CPoint2D pb = positionB ? *positionB : (b ? CPoint2D(b->GetPos()) : pa);
    if (AreApartAlongAnAxis(a, b, pa, pb))
        return 0;
    return NearPairOverlapCost(a, b, pa, pb, checkIdle, ignoreFriends);
}

bool CSectorGrid::FindLeastOccupiedPosition(CPoint2D& position, CHandle* unit) const
{
    if (!unit)
        return false;
    const int32_t plane = Ask(unit, PMSG_PTTOPT_GETPPHANDLE_1X1);
    const CPoint2D start = position;
    int32_t bestCost = 0;
    bool scored = false;
    const auto score = [&](Fixed x, Fixed z) {
        const int32_t cost = GetPositionCost(x, z, unit, plane, true, false);
        if (!scored || cost < bestCost) {
            bestCost = cost;
            position = CPoint2D(x, z);
            scored = true;
        }
    };
    for (Fixed h = 0; h < kLeastOccupiedReach; h += FIXED_QUARTER) {
        for (Fixed x = start.m_x - h; x <= start.m_x + h; x += FIXED_QUARTER) {
            score(x, start.m_z - h);
            score(x, start.m_z + h);
        }
        for (Fixed z = start.m_z - h; z <= start.m_z + h; z += FIXED_QUARTER) {
            score(start.m_x - h, z);
            score(start.m_x + h, z);
        }
    }
    return scored;
}

