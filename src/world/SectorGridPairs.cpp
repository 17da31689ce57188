// The broad phase of the collision pairs: which movers are near enough to be tested.
#include "world/SectorGrid.h"

#include "objects/Handle.h"
#include "path/CollisionPairs.h"

bool CSectorGrid::TestPair(CHandle* a, CHandle* b, CCollisionPairs& pairs) const
{
    if (!a || !b || a == b)
        return false;
    const int32_t cost = GetOverlapCost(a, b, nullptr, nullptr, false, false);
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
        for (size_t cell = m_Fine.size(); cell-- > 0;) {
            const HandlePtrList& list = m_Fine[cell];
            for (size_t i = 0; i < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j)
                    test(list[i], list[j]);
        }
        return tests;
    }
    for (int32_t sz = 0; sz < m_H; ++sz) {
        for (int32_t sx = 0; sx < m_W; ++sx) {
            const HandlePtrList& s = m_Movers[SectorIndex(sx, sz)];
            const bool hasRight = IsSectorInside(sx + 1, sz), hasBelow = IsSectorInside(sx, sz + 1);
            const HandlePtrList* right = hasRight ? &m_Movers[SectorIndex(sx + 1, sz)] : nullptr;
            const HandlePtrList* below = hasBelow ? &m_Movers[SectorIndex(sx, sz + 1)] : nullptr;
            const HandlePtrList* diagonal =
                hasRight && hasBelow ? &m_Movers[SectorIndex(sx + 1, sz + 1)] : nullptr;
            if (s.empty() && (!right || right->empty()))
                continue;
            for (size_t i = 0; i < s.size(); ++i) {
                CHandle* c = s[i];
                for (size_t j = i + 1; j < s.size(); ++j)
                    test(c, s[j]);
                if (right)
                    for (CHandle* other : *right)
                        test(c, other);
                if (below) {
                    for (CHandle* other : *below)
                        test(c, other);
                    if (diagonal)
                        for (CHandle* other : *diagonal)
                            test(c, other);
                }
            }
            if (right && below)
                for (CHandle* r : *right)
                    for (CHandle* b : *below)
                        test(r, b);
        }
    }
    return tests;
}
