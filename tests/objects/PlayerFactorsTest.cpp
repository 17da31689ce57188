// The players' factors: which lists hold one, what the others answer, and the saved order.
#include "objects/PlayerFactors.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

// Writes the same three values to one list and reads them back. A setter on a list that holds
// nothing drops the value silently, and the getter then answers 100, the neutral percent. The
// lists differ by factor: list 8 keeps attack 70 and hit 130, but its resource factor of 50 is
// dropped and reads 100.
TEST(PlayerFactors, ListsOutsideTheFactorsAnswerNeutralAndKeepNothing)
{
    struct Case {
        const char* name;
        int32_t list;
        int32_t attack, hit, resource;
    };
    const Case cases[] = {
        {"a player", 3, 70, 130, 50},
        {"the neutral list has attack and hit", 8, 70, 130, 100},
        {"beyond the neutral list", 9, 100, 100, 100},
        {"a negative list", -1, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerFactors factors;
        factors.SetAttackFactor(c.list, 70);
        factors.SetHitFactor(c.list, 130);
        factors.SetResourceFactor(c.list, 50);
        EXPECT_EQ(factors.GetAttackFactor(c.list), c.attack);
        EXPECT_EQ(factors.GetHitFactor(c.list), c.hit);
        EXPECT_EQ(factors.GetResourceFactor(c.list), c.resource);
    }
}

// A round trip through the text archive. Each factor gets a value other than 100 in a different
// list, so a swapped or skipped array would show up after loading.
TEST(PlayerFactors, TheSavegameHoldsAttackHitAndResourceFactorsInThisOrder)
{
    CPlayerFactors factors;
    factors.SetAttackFactor(0, 88);
    // Zero is a stored value like others and must not come back as 100.
    factors.SetHitFactor(8, 0);
    factors.SetResourceFactor(7, 60);
    const std::string saved = SaveArchiveText([&](CTextArchive& a) { factors.Serialize(a); });
    const size_t attack = saved.find("<m_AttackFactor>");
    const size_t hit = saved.find("<m_HitFactor>");
    const size_t resource = saved.find("<m_ResourcenFactor>");
    ASSERT_NE(resource, std::string::npos) << saved;
    EXPECT_LT(attack, hit);
    EXPECT_LT(hit, resource);
    CPlayerFactors loaded;
    ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { loaded.Serialize(a); }));
    EXPECT_EQ(loaded.GetAttackFactor(0), 88);
    EXPECT_EQ(loaded.GetHitFactor(8), 0);
    EXPECT_EQ(loaded.GetResourceFactor(7), 60);
    // Saving the loaded object again must give identical text, which also covers the lists not
    // read one by one above.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.Serialize(a); }), saved);
}
