// The saved form of a tread mark: member order and a load back to the same text.
#include "world/TreadMark.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

TEST(TreadMarkRecord, WritesItsMembersInOrderAndLoadsBackToTheSameText)
{
    TreadMark mark{1234, true, Vector3(1, 0, 2)};
    const std::string saved = SaveArchiveText([&](CTextArchive& a) { a.Member("r", mark, 0); });
    EXPECT_EQ(saved, "<r><birthtime>1234</><IsGap>1</><v><x>1.000000</><y>0.000000</><z>2.000000</></></>");
    TreadMark loaded{};
    EXPECT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { EXPECT_TRUE(a.Member("r", loaded, 0)); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { a.Member("r", loaded, 0); }), saved);
}
