// The broad phase of the collision pairs: which movers are near enough to be tested.
#include "world/SectorGrid.h"

#include "core/Common.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "path/CollisionPairs.h"
#include "path/PathWalker.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>

namespace {
[[gnu::always_inline]] inline bool IsStepping(const CHandle& handle)
{
    return handle.HasStatus(STATUS_MOVE) && !handle.HasStatus(STATUS_WALK_WAITING);
}

// Where the walker stands at the end of the step it walks this tick; false without one.
bool NextStepEnd(const CHandle& walker, CPoint2D& end)
{
    const IPathWalker* walking = PathWalkerOf(walker);
    if (!walking)
        return false;
    const CStepRing& steps = walking->GetTrajectory(nullptr);
    if (steps.empty())
        return false;
    end = steps.front().m_pos;
    return true;
}

// The overlap of a walker at the end of this tick's step with a unit standing still, as a
// soft cost (below 1.0); 0 for any other pair. Two walkers settle their pairs as they go.
int32_t StepEndCost(const CSectorGrid& grid, CHandle* a, CHandle* b)
{
    const bool aSteps = IsStepping(*a);
    if (aSteps == IsStepping(*b))
        return 0;
    CPoint2D end;
    if (!NextStepEnd(aSteps ? *a : *b, end))
        return 0;
    const int32_t cost = aSteps ? grid.GetOverlapCost(b, a, &end, nullptr, false, false)
                                : grid.GetOverlapCost(a, b, &end, nullptr, false, false);
    return cost > 0 ? std::min(cost, FIXED_ONE - 1) : 0;
}
} // namespace

bool CSectorGrid::TestPair(CHandle* a, CHandle* b, CCollisionPairs& pairs) const
{
    if (!a || !b || a == b)
        return false;
    int32_t cost = GetOverlapCost(a, b, nullptr, nullptr, false, false);
    // A walker covers more ground in one step than the band of the outer radii is wide, so
    // measured where it stands it could first meet a still unit in full overlap, past the
    // point where it should have stopped short. Where its step ends counts too, as a soft
    // pair: it does not touch yet.
    if (cost == 0)
        cost = StepEndCost(*this, a, b);
    return pairs.Classify(a->GetHID(), b->GetHID(), cost);
}

int32_t CSectorGrid::CollectPairs(CCollisionPairs& pairs) const
{
    int32_t tests = 0;
    const auto test = [&](CHandle* a, CHandle* b) {
        ++tests;
        TestPair(a, b, pairs);
    };
    if (m_FineRegistration) {
        // A pair that shares several cells is tested once per shared cell; the record is one.
        // Cells from the last down, only those objects were filed in.
        for (size_t word = m_FineFiled.size(); word-- > 0;) {
            uint64_t bits = m_FineFiled[word];
            while (bits != 0) {
                const int bit = 63 - std::countl_zero(bits);
                bits &= ~(uint64_t{1} << bit);
                const size_t cell = word * 64 + static_cast<size_t>(bit);
                const std::span<CHandle* const> list = m_Fine.List(cell);
                if (list.empty())
                    m_FineFiled[word] &= ~(uint64_t{1} << bit);
                for (size_t i = 0; i < list.size(); ++i)
                    for (size_t j = i + 1; j < list.size(); ++j)
                        test(list[i], list[j]);
            }
        }
        // A walker also meets the still units under its disc where this tick's step ends: it
        // may share no cell with them yet.
        const int32_t width = m_W * SECTOR_SIZE, maxX = width - 1, maxZ = m_H * SECTOR_SIZE - 1;
        HandlePtrList met;
        for (size_t s = 0; s < m_Movers.size(); ++s)
            for (CHandle* walker : m_Movers.List(s)) {
                CPoint2D end;
                if (!IsStepping(*walker) || !NextStepEnd(*walker, end))
                    continue;
                const Fixed r = walker->GetColRadius();
                // The square's bounds once: every walker of every other step passes here.
                const int32_t x0 = std::clamp(FixedToInt(WrapSub(end.m_x, r)), 0, maxX);
                const int32_t x1 = std::clamp(FixedToInt(WrapAdd(end.m_x, r)), 0, maxX);
                const int32_t z0 = std::clamp(FixedToInt(WrapSub(end.m_z, r)), 0, maxZ);
                const int32_t z1 = std::clamp(FixedToInt(WrapAdd(end.m_z, r)), 0, maxZ);
                met.clear();
                for (int32_t z = z0; z <= z1; ++z) {
                    const size_t row = static_cast<size_t>(z) * static_cast<size_t>(width);
                    for (int32_t x = x0; x <= x1; ++x)
                        for (CHandle* other : m_Fine.List(row + static_cast<size_t>(x)))
                            if (other != walker && !IsStepping(*other) &&
                                std::find(met.begin(), met.end(), other) == met.end()) {
                                met.push_back(other);
                                test(walker, other);
                            }
                }
            }
        return tests;
    }
    for (int32_t sz = 0; sz < m_H; ++sz) {
        for (int32_t sx = 0; sx < m_W; ++sx) {
            // A neighbour outside the map lists nobody.
            const std::span<CHandle* const> s = m_Movers.List(SectorIndex(sx, sz));
            const bool hasRight = IsSectorInside(sx + 1, sz), hasBelow = IsSectorInside(sx, sz + 1);
            const std::span<CHandle* const> right = hasRight ? m_Movers.List(SectorIndex(sx + 1, sz)) : s.first(0);
            const std::span<CHandle* const> below = hasBelow ? m_Movers.List(SectorIndex(sx, sz + 1)) : s.first(0);
            const std::span<CHandle* const> diagonal =
                hasRight && hasBelow ? m_Movers.List(SectorIndex(sx + 1, sz + 1)) : s.first(0);
            if (s.empty() && right.empty())
                continue;
            for (size_t i = 0; i < s.size(); ++i) {
                CHandle* c = s[i];
                for (size_t j = i + 1; j < s.size(); ++j)
                    test(c, s[j]);
                for (CHandle* other : right)
                    test(c, other);
                for (CHandle* other : below)
                    test(c, other);
                for (CHandle* other : diagonal)
                    test(c, other);
            }
            for (CHandle* r : right)
                for (CHandle* b : below)
                    test(r, b);
        }
    }
    return tests;
}
