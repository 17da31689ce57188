#include "ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ArchiveValueTest, IntMemberIsWrittenExactly)
{
    std::string text = SaveText([](CTextArchive& ar) {
        int32_t x = 4096;
        EXPECT_TRUE(ar.MemberInt("m_x", x, 0));
    });
    EXPECT_EQ(text, "<m_x>4096</>");
}
