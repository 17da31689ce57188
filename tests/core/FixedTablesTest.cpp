/*
 * Checks the checked-in fixed-point tables in two independent ways. The fixture runs the generator
 * once and the tables are compared with its output element by element, then the same entries are
 * tested against their mathematical rules with integer inequalities and long double functions. A
 * change to a table therefore has to be made in the generator's rules as well. The last test
 * covers the generator's own helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FixedTableRules.h"
#include "core/FixedTables.h"

namespace {

// Copying into a vector lets one EXPECT_EQ compare both length and content.
std::vector<int32_t> AsVector(const int32_t* table, int size)
{
    return std::vector<int32_t>(table, table + size);
}

class FixedTablesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The error text is stored so that the test
    // needing the tables can report it.
    static void SetUpTestSuite()
    {
        std::string error;
        s_built = fixedtables::BuildTables(s_tables, error);
        s_error = error;
    }
    static fixedtables::Tables s_tables;
    static bool s_built;
    static std::string s_error;
};

fixedtables::Tables FixedTablesTest::s_tables;
bool FixedTablesTest::s_built = false;
std::string FixedTablesTest::s_error;

TEST_F(FixedTablesTest, CheckedInTablesMatchTheGenerator)
{
    ASSERT_TRUE(s_built) << s_error;
    EXPECT_EQ(AsVector(g_FixedSqrtTable, FIXED_SQRT_TABLE_SIZE), s_tables.sqrtTable);
    EXPECT_EQ(AsVector(g_FixedSinTable, FIXED_SIN_TABLE_SIZE), s_tables.sinTable);
    EXPECT_EQ(AsVector(g_FixedAtanTable, FIXED_ATAN_TABLE_SIZE), s_tables.atanTable);
    EXPECT_EQ(AsVector(g_FixedLengthTable, FIXED_LENGTH_TABLE_SIZE), s_tables.lengthTable);
}

// Entries that can be worked out by hand. Sine index 240 is 30 degrees at eight steps per degree,
// so 0.5 * 4096 = 2048; length index 3072 is the ratio 0.75, so 1.25 * 4096 = 5120.
TEST_F(FixedTablesTest, KnownEntries)
{
    EXPECT_EQ(g_FixedSqrtTable[0], 0);
    EXPECT_EQ(g_FixedSqrtTable[1], 4096);
    EXPECT_EQ(g_FixedSqrtTable[4], 8192);
    EXPECT_EQ(g_FixedSqrtTable[512], 92681);
    EXPECT_EQ(g_FixedSqrtTable[1000], 129526);
    EXPECT_EQ(g_FixedSqrtTable[1023], 131007);
    EXPECT_EQ(g_FixedSinTable[0], 0);
    EXPECT_EQ(g_FixedSinTable[240], 2048);
    EXPECT_EQ(g_FixedSinTable[720], 4096);
    EXPECT_EQ(g_FixedAtanTable[0], 0);
    EXPECT_EQ(g_FixedAtanTable[4095], 184291);
    EXPECT_EQ(g_FixedAtanTable[4096], 184320);
    EXPECT_EQ(g_FixedLengthTable[0], 4096);
    EXPECT_EQ(g_FixedLengthTable[3072], 5120);
    EXPECT_EQ(g_FixedLengthTable[4096], 5792);
}

// Independent check of the rules with the platform's long double functions:
// the generator's exact series must agree with them everywhere.
TEST_F(FixedTablesTest, EntriesFollowTheirRules)
{
    const long double pi = std::acos(-1.0L);
    const long double tolerance = 1e-6L;
    for (int i = 0; i < FIXED_SQRT_TABLE_SIZE; ++i) {
        const int64_t v = g_FixedSqrtTable[i];
        // The two inequalities hold exactly when v is floor(sqrt(i) * 4096). The shift is done in
        // 64 bits because 1023 << 24 does not fit in 32.
        EXPECT_TRUE(v * v <= int64_t{i} << 24 && (v + 1) * (v + 1) > int64_t{i} << 24) << "sqrt " << i;
    }
    for (int i = 0; i < FIXED_LENGTH_TABLE_SIZE; ++i) {
        const int64_t v = g_FixedLengthTable[i];
        const int64_t square = (int64_t{1} << 24) + int64_t{i} * i;
        EXPECT_TRUE(v * v <= square && (v + 1) * (v + 1) > square) << "length " << i;
    }
    for (int i = 0; i < FIXED_SIN_TABLE_SIZE; ++i) {
        const long double exact = std::sin(pi * i / 1440.0L) * 4096.0L;
        // Sine entries are rounded to nearest, hence half a unit either way; the other three
        // tables round down.
        EXPECT_LE(std::fabs(exact - g_FixedSinTable[i]), 0.5L) << "sin " << i;
    }
    for (int i = 0; i < FIXED_ATAN_TABLE_SIZE; ++i) {
        const long double exact = std::atan(i / 4096.0L) * 180.0L / pi * 4096.0L;
        // The tolerance absorbs floating-point error where the exact value is a whole number, as
        // at index 4096 with 45 * 4096 = 184320.
        EXPECT_LE(g_FixedAtanTable[i], exact + tolerance) << "atan " << i;
        EXPECT_GT(g_FixedAtanTable[i] + 1, exact + tolerance) << "atan " << i;
    }
}

TEST(FixedTableRules, ExactHelpers)
{
    for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 4ull, 15ull, 16ull, 17ull, 1ull << 40, (1ull << 40) - 1, ~0ull}) {
        SCOPED_TRACE(testing::Message() << n);
        // 128 bits are needed for the largest input: r is 2^32 - 1 and (r + 1) squared is 2^64,
        // which would wrap to 0 in 64 bits.
        const unsigned __int128 r = fixedtables::IntegerSqrt(n);
        EXPECT_TRUE(r * r <= n && (r + 1) * (r + 1) > n);
    }
    // pi with 60 fraction bits, against the double value.
    const double pi = static_cast<double>(fixedtables::PiScaled()) / static_cast<double>(fixedtables::kOne);
    EXPECT_DOUBLE_EQ(pi, 3.14159265358979323846);
}

}  // namespace
