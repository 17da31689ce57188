// Formation slot layouts.
#include "core/Common.h"
#include "path/Formation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <utility>

namespace {

// Half a cell is the spacing handed to the row layout, so two columns to the side come out as a
// whole FIXED_ONE.
constexpr Fixed kHalf = FIXED_ONE / 2;

TEST(FormationLayout, RowsOfFiveAlternateFromTheMiddleAndGrowBackwards)
{
    struct Case {
        int32_t index;
        Fixed x, z;
    };
    // Index 12 is 2 * 5 + 2: third row, second place, so x is +kHalf and z is 2 * kHalf. Negative
    // indexes have no row at z = 0: -12 counts as -1 - (-12) = 11, or 2 * 5 + 1, giving x = -kHalf
    // and z = -(2 + 1) * kHalf.
    const Case cases[] = {
        {0, 0, 0},          {1, -kHalf, 0},         {2, kHalf, 0},          {3, -FIXED_ONE, 0},
        {4, FIXED_ONE, 0},  {5, 0, kHalf},          {9, FIXED_ONE, kHalf},  {12, kHalf, FIXED_ONE},
        {-1, 0, -kHalf},    {-2, -kHalf, -kHalf},   {-5, FIXED_ONE, -kHalf}, {-6, 0, -FIXED_ONE},
        {-12, -kHalf, -3 * kHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const CPoint2D p = FormationRowOffset(c.index, kHalf);
        EXPECT_EQ(p.m_x, c.x);
        EXPECT_EQ(p.m_z, c.z);
    }
}

TEST(FormationLayout, RingsStartWithTheFrontRowAndCoverEverySlotOnce)
{
    // Ring r begins at index (2r - 1) squared, so ring 1 takes slots 1 to 8 and ring 2 starts at 9
    // with {0, -2}.
    const std::pair<int32_t, int32_t> first[] = {{0, 0},   {0, -1},  {-1, -1}, {1, -1}, {-1, 0},
                                                 {1, 0},   {0, 1},   {1, 1},   {-1, 1}, {0, -2},
                                                 {-1, -2}, {1, -2},  {-2, -2}, {2, -2}};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(first)); ++i) {
        SCOPED_TRACE(i);
        const CPoint2D p = FormationRingOffset(i, FIXED_ONE);
        EXPECT_EQ(p.m_x, IntToFixed(first[i].first));
        EXPECT_EQ(p.m_z, IntToFixed(first[i].second));
    }
    // Rings 1..9 fill the 19 x 19 square without a gap or a double.
    std::set<std::pair<Fixed, Fixed>> seen;
    for (int32_t i = 0; i < 19 * 19; ++i) {
        const CPoint2D p = FormationRingOffset(i, FIXED_ONE);
        // The larger of the two axis distances is the ring number, since rings are squares; a
        // corner such as (2, -2) still belongs to ring 2.
        const int32_t ring = std::max(std::abs(FixedToInt(p.m_x)), std::abs(FixedToInt(p.m_z)));
        EXPECT_LE(ring, FORMATION_LAST_RING) << i;
        EXPECT_TRUE(seen.insert({p.m_x, p.m_z}).second) << "slot " << i << " repeats a place";
    }
    EXPECT_EQ(seen.size(), 19u * 19u);
    // Past the last ring the slots go round it again.
    const CPoint2D again = FormationRingOffset(19 * 19, FIXED_ONE);
    // Ring 9 starts at 17 * 17 = 289 and ends at 360, so slot 361 lands on 289 again.
    EXPECT_EQ(again.m_x, FormationRingOffset(17 * 17, FIXED_ONE).m_x);
    EXPECT_EQ(again.m_z, IntToFixed(-FORMATION_LAST_RING));
}

} // namespace
