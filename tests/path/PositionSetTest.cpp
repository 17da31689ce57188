// The local search's set of scored positions against a plain ordered set: inserts that grow
// the table, repeated positions, clears between searches, and positions that differ in one
// coordinate only or lie on the 32-bit edges.
#include "path/PositionSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

TEST(PositionSet, AgreesWithAnOrderedSetAcrossGrowthAndClears)
{
    CPositionSet set;
    std::set<std::pair<Fixed, Fixed>> oracle;
    uint32_t state = 12345;
    const auto next = [&state](int32_t n) {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF) % n;
    };
    // Search sizes from none to past several doublings of the table.
    const int32_t sizes[] = {0, 1, 31, 32, 33, 500, 5000, 3, 20000, 7};
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        set.Clear();
        oracle.clear();
        EXPECT_EQ(set.Size(), 0u);
        for (int32_t i = 0; i < size; ++i) {
            // A small lattice, so that positions repeat, with the step of a quarter cell.
            const Fixed x = (next(64) - 32) * 1024, z = (next(64) - 32) * 1024;
            const bool fresh = oracle.insert({x, z}).second;
            ASSERT_EQ(set.Insert(x, z), fresh) << x << "," << z;
        }
        EXPECT_EQ(set.Size(), oracle.size());
        for (Fixed x = -33 * 1024; x <= 33 * 1024; x += 1024)
            for (Fixed z = -33 * 1024; z <= 33 * 1024; z += 1024)
                ASSERT_EQ(set.Contains(x, z), oracle.count({x, z}) != 0) << x << "," << z;
    }
}

TEST(PositionSet, KeysDifferingInOneCoordinateOrAtTheEdgesStayApart)
{
    struct Case {
        Fixed x, z;
    };
    const Case cases[] = {
        {0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
        {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {4096, 4096}, {4096, -4096},
    };
    CPositionSet set;
    for (const Case& c : cases) {
        EXPECT_FALSE(set.Contains(c.x, c.z));
        EXPECT_TRUE(set.Insert(c.x, c.z));
        EXPECT_FALSE(set.Insert(c.x, c.z));
    }
    for (const Case& c : cases)
        EXPECT_TRUE(set.Contains(c.x, c.z));
    EXPECT_EQ(set.Size(), std::size(cases));
    set.Clear();
    for (const Case& c : cases)
        EXPECT_FALSE(set.Contains(c.x, c.z));
}
