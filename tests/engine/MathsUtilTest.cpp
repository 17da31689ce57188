/*
 * Checks quoted-text extraction and the seeded random helpers against fixed results and ranges.
 */
#include <cmath>
#include <set>

#include "MathsTestUtil.h"

TEST(MathsUtil, ExtractQuotedText)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The result runs from the first quote to the last, keeping quotes in between; a lone quote
    // gives nothing.
    const Case cases[] = {
        {"FILE \"models/arm.qmo\"", "models/arm.qmo"},
        {"a \"b\" c \"d\" e", "b\" c \"d"},
        {"only \" one", ""},
        {"none", ""},
        {"\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, ExtractQuotedText(c.text)) << c.text;
    }
}

TEST(MathsUtil, EffectRandomFollowsTheLinearCongruentialFormula)
{
    SeedEffectRand(1);
    // x1 = 214013 + 2531011 = 2745024 -> bits 16..30 = 41.
    EXPECT_EQ(41, EffectRand());
    EXPECT_EQ(18467, EffectRand());
    EXPECT_EQ(6334, EffectRand());

    SeedEffectRand(7);
    std::set<int> signedSteps, unitSteps;
    for (int i = 0; i < 5000; ++i) {
        float s = RandomSigned();
        float u = RandomUnit();
        EXPECT_GT(s, -1.0f);
        EXPECT_LE(s, 1.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        // Rounding turns each float into its step number: 1 - s takes 200 steps of 0.01 from 0 to
        // 1.99, and u takes 100 from 0 to 0.99. The fixed seed makes the 5000 draws repeatable.
        signedSteps.insert(int(std::lround((1.0f - s) * 100)));
        unitSteps.insert(int(std::lround(u * 100)));
        int r = RandomInt(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
    EXPECT_EQ(200u, signedSteps.size());
    EXPECT_EQ(100u, unitSteps.size());
    EXPECT_EQ(0, RandomInt(0));
}
