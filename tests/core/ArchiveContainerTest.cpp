#include "ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <list>
#include <map>

TEST(ArchiveContainerTest, FixedArrayOfThreeInts)
{
    int32_t values[3] = {5, -6, 7};
    std::string text = SaveText([&](CTextArchive& ar) { ar.MemberIntArray("a", values, 3, 0); });
    EXPECT_EQ(text, "<a><fixedsize>3</><i0000>5</><i0001>-6</><i0002>7</></>");
    LoadedArchive in(text);
    ASSERT_TRUE(in.attached);
    int32_t back[3] = {};
    EXPECT_TRUE(in.archive.MemberIntArray("a", back, 3, 0));
    EXPECT_EQ(back[0], 5);
    EXPECT_EQ(back[1], -6);
    EXPECT_EQ(back[2], 7);
}

TEST(ArchiveContainerTest, InstantiatesEveryContainerKind)
{
    std::list<std::string> strings{"a", "b"};
    std::unique_ptr<std::list<int32_t>> owned;
    std::vector<int32_t> array{1, 2};
    std::map<int32_t, bool> boolMap{{3, true}};
    std::map<int32_t, std::map<int32_t, int32_t>> maps{{1, {{2, 3}}}};
    std::map<std::string, int32_t> tagMap{{"x", 1}};
    CIntList ids;
    ids.AddTail(9);
    CTimedHidList timed;
    timed.AddTail({1, 2});
    std::string text = SaveText([&](CTextArchive& ar) {
        ar.MemberStringList("s", strings, 0);
        ar.MemberOwnedList("o", owned, 0);
        ar.SerializeArray("arr", array, 0);
        ar.MemberIntBoolMap("bm", boolMap, 0);
        ar.BeginSection("mm", 0);
        ar.MapOfMaps(maps, 0);
        ar.EndSection("mm");
        ar.BeginSection("tm", 0);
        ar.MapStringInt(tagMap, 0);
        ar.EndSection("tm");
        ar.MemberIntList("ids", ids, 0);
        ar.MemberTimedHidList("t", timed, 0);
    });
    EXPECT_FALSE(text.empty());
}
