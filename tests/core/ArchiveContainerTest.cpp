/*
 * Pins down the text in which CTextArchive saves containers and what loading does when the text
 * differs from that form. SaveText runs a function on a writing archive and returns the text,
 * LoadedArchive opens a text for reading, and the same calls serve both directions. The member
 * calls look up their element by name, while the body calls work on the current element, which
 * BeginSection selects and EndSection leaves again. Targets often start with other values, to show
 * whether a load leaves them alone, replaces them or merges into them.
 */
#include "ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <list>
#include <map>

TEST(ArchiveContainerTest, FixedArrayOfThreeInts)
{
    int32_t values[3] = {5, -6, 7};
    std::string text = SaveText([&](CTextArchive& ar) { ar.MemberIntArray("a", values, 3, 0); });
    // Elements close with a bare "</>". Items are named by their index, padded with zeros to at
    // least four digits.
    EXPECT_EQ(text, "<a><fixedsize>3</><i0000>5</><i0001>-6</><i0002>7</></>");
    LoadedArchive in(text);
    ASSERT_TRUE(in.attached);
    int32_t back[3] = {};
    EXPECT_TRUE(in.archive.MemberIntArray("a", back, 3, 0));
    EXPECT_EQ(std::vector<int32_t>(back, back + 3), std::vector<int32_t>(values, values + 3));
}

TEST(ArchiveContainerTest, FixedArraysAreReadByPosition)
{
    struct Case {
        const char* text;
        // The answer of SerializeFixedArray; MemberIntArray answers true in all these cases, since
        // the element itself exists.
        bool body;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        // Size differs: nothing is read.
        {"<fixedsize>4</><i0000>1</><i0001>2</><i0002>3</><i0003>4</>", false, {9, 9, 9}},
        {"<i0000>1</>", false, {9, 9, 9}},
        // Surplus item: the first three are read.
        {"<fixedsize>3</><i0000>1</><i0001>2</><i0002>3</><i0003>4</>", false, {1, 2, 3}},
        // Names are not looked at: renamed and swapped items go by place.
        {"<fixedsize>3</><x>1</><y>2</><z>3</>", true, {1, 2, 3}},
        {"<fixedsize>3</><i0001>2</><i0000>1</><i0002>3</>", true, {2, 1, 3}},
        // Fewer items: the rest keeps its values.
        {"<fixedsize>3</><i0000>1</>", true, {1, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadedArchive in(std::string("<a>") + c.text + "</>");
        // The nines show which places the load did not touch.
        int32_t values[3] = {9, 9, 9};
        EXPECT_TRUE(in.archive.MemberIntArray("a", values, 3, 0));
        EXPECT_EQ(std::vector<int32_t>(values, values + 3), c.expected);
        // Reads the same element again through the body form, whose answer is stricter: a
        // differing or missing size and a surplus item make it false, even where the array was
        // filled. Too few items do not.
        ASSERT_TRUE(in.archive.BeginSection("a", 0));
        int32_t again[3] = {9, 9, 9};
        EXPECT_EQ(in.archive.SerializeFixedArray(again, 3, 0), c.body);
        EXPECT_TRUE(in.archive.EndSection("a"));
        // EndSection has to lead back to the root after a failed body too, or the reads that
        // follow would search in the wrong element.
        EXPECT_EQ(in.archive.GetCurrent(), in.archive.GetRoot());
    }
}

TEST(ArchiveContainerTest, WideCharacterNameKeepsItsZeros)
{
    char16_t name[40] = u"Jon Doe";
    std::string text = SaveText([&](CTextArchive& ar) { ar.MemberWCharArray("m_Name", name, 40, 0); });
    // 74 is the code of "J": characters are saved as numbers.
    EXPECT_EQ(text.substr(0, 38), "<m_Name><fixedsize>40</><i0000>74</><i");
    size_t items = 0;
    // Only the items have names that begin with "i" here, so this counts them: all 40 places are
    // written, not just the seven characters of the name.
    for (size_t pos = text.find("<i"); pos != std::string::npos; pos = text.find("<i", pos + 1))
        ++items;
    EXPECT_EQ(items, 40u);
    EXPECT_NE(text.find("<i0039>0</>"), std::string::npos);
    LoadedArchive in(text);
    char16_t back[40];
    // Filled with x, so that the zero at place 39 must have come from the text and not from the
    // array's start values.
    std::fill(std::begin(back), std::end(back), u'x');
    EXPECT_TRUE(in.archive.MemberWCharArray("m_Name", back, 40, 0));
    EXPECT_EQ(std::u16string(back), u"Jon Doe");
    EXPECT_EQ(back[39], 0);
}

TEST(ArchiveContainerTest, ListsLoadByIndexAfterEmptying)
{
    struct Case {
        const char* text;
        bool result;
        std::vector<int32_t> expected;
    };
    // Items are found by their index name, so their order in the text does not matter. The first
    // missing index ends the load with false and keeps what was read: without i0001 the list is
    // {1}, although i0002 is there. Without a size the old contents stay, and an empty item counts
    // as 0.
    const Case cases[] = {
        {"<listsize>2</><i0001>20</><i0000>10</>", true, {10, 20}},
        {"<listsize>3</><i0000>1</><i0002>3</>", false, {1}},
        {"<listsize>0</>", true, {}},
        {"", false, {7, 8}},
        {"<listsize>1</><i0000></>", true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadedArchive in(std::string("<l>") + c.text + "</>");
        std::list<int32_t> list{7, 8};
        ASSERT_TRUE(in.archive.BeginSection("l", 0));
        EXPECT_EQ(in.archive.ListBody(list, 0), c.result);
        in.archive.EndSection("l");
        EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), c.expected);
        // The member form is true whenever the element exists.
        std::list<int32_t> again{7, 8};
        EXPECT_TRUE(in.archive.MemberList("l", again, 0));
        // The last argument decides about a missing element: 0 makes it a failure, -1 makes it
        // optional and the answer true.
        EXPECT_FALSE(in.archive.MemberList("absent", again, 0));
        EXPECT_TRUE(in.archive.MemberList("absent", again, -1));
    }
}

TEST(ArchiveContainerTest, OptionalSizeMissingLeavesContainersAlone)
{
    LoadedArchive in("<c><other>1</></>");
    ASSERT_TRUE(in.archive.BeginSection("c", 0));
    std::list<int32_t> list{1, 2};
    std::vector<int32_t> array{3};
    std::map<int32_t, int32_t> map{{4, 5}};
    // With -1 a missing size is accepted, with 0 it is refused; the contents stay as they were in
    // both cases.
    EXPECT_TRUE(in.archive.ListBody(list, -1));
    EXPECT_TRUE(in.archive.ArrayBody(array, -1));
    EXPECT_TRUE(in.archive.MapBody(map, -1));
    EXPECT_FALSE(in.archive.ListBody(list, 0));
    EXPECT_EQ(list, (std::list<int32_t>{1, 2}));
    EXPECT_EQ(array, (std::vector<int32_t>{3}));
    EXPECT_EQ(map, (std::map<int32_t, int32_t>{{4, 5}}));
}

TEST(ArchiveContainerTest, DamagedCountsAreReportedWithALogLine)
{
    // Negative sizes are refused and leave the containers alone; sizes beyond the element's
    // children load the items that are there.
    const struct {
        const char* size;
        bool itemsLoaded;
    } cases[] = {
        {"-1", false}, {"-2147483648", false}, {"2147483647", true}, {"1000000", true}, {"12", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string size = c.size;
        const std::string items = "<i0000>1</><i0001>2</>";
        // Five containers with the same damaged size: list, array, map, owned list and map of
        // maps. None of them has more than two items.
        LoadedArchive in("<l><listsize>" + size + "</>" + items + "</><a><arraysize>" + size + "</>" + items +
                         "</><m><mapsize>" + size + "</><k0000>1</><v0000>2</></><o><listsize>" + size + "</>" +
                         items + "</><mm><mapsize>" + size + "</><k0000>1</><v0000></></>");
        ASSERT_TRUE(in.attached);
        LogCapture log;
        std::list<int32_t> list{7};
        std::vector<int32_t> array{7};
        std::map<int32_t, int32_t> map{{7, 7}};
        // Starts without a list, so a refused size must leave it null, while a size that is merely
        // too large must create the list.
        auto owned = std::make_unique<std::list<int32_t>>();
        std::map<int32_t, std::map<int32_t, int32_t>> maps{{7, {}}};
        in.archive.MemberList("l", list, 0);
        in.archive.MemberArray("a", array, 0);
        in.archive.MemberMap("m", map, 0);
        in.archive.MemberOwnedList("o", owned, 0);
        ASSERT_TRUE(in.archive.BeginSection("mm", 0));
        // Keys that are missing are skipped, so only a refused size fails the map of maps.
        EXPECT_EQ(in.archive.MapOfMaps(maps, 0), c.itemsLoaded);
        in.archive.EndSection("mm");
        if (c.itemsLoaded) {
            EXPECT_EQ(list, (std::list<int32_t>{1, 2}));
            EXPECT_EQ(array, (std::vector<int32_t>{1, 2}));
            // The map keeps its 7 because loading merges, whereas the list and the array have lost
            // theirs.
            EXPECT_EQ(map, (std::map<int32_t, int32_t>{{1, 2}, {7, 7}}));
            ASSERT_NE(owned, nullptr);
            EXPECT_EQ(*owned, (std::list<int32_t>{1, 2}));
            // The map of maps is emptied first, so 7 is gone; the empty value element gives key 1
            // an empty inner map.
            EXPECT_EQ(maps, (std::map<int32_t, std::map<int32_t, int32_t>>{{1, {}}}));
        } else {
            EXPECT_EQ(list, std::list<int32_t>{7});
            EXPECT_EQ(array, std::vector<int32_t>{7});
            EXPECT_EQ(map, (std::map<int32_t, int32_t>{{7, 7}}));
            EXPECT_EQ(owned, nullptr);
            // The refused size comes before the emptying, so the entry for 7 is still there.
            EXPECT_EQ(maps.size(), 1u);
        }
        // One line for each container, even for a size of 2147483647: the load must not go on
        // reporting item after item.
        EXPECT_EQ(log.Count(), 5u);
        // The failure is remembered even where the items were loaded.
        EXPECT_TRUE(in.archive.HasLoadFailed());
    }
}

TEST(ArchiveContainerTest, MapsMergeListsReplace)
{
    std::map<int32_t, int32_t> map{{1, 10}, {2, 20}};
    std::string text = SaveText([&](CTextArchive& ar) { ar.SerializeIntMap("m", map, 0); });
    EXPECT_EQ(text, "<m><mapsize>2</><k0000>1</><v0000>10</><k0001>2</><v0001>20</></>");
    LoadedArchive in(text);
    // Key 2 is in both and takes the loaded 20, key 3 is only here and stays, and key 1 is added.
    std::map<int32_t, int32_t> target{{2, 99}, {3, 30}};
    EXPECT_TRUE(in.archive.SerializeIntMap("m", target, 0));
    EXPECT_EQ(target, (std::map<int32_t, int32_t>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_FALSE(in.archive.HasLoadFailed());

    // The map from strings to numbers behaves differently: it is emptied before loading, so "b"
    // does not survive.
    std::map<std::string, int32_t> tags{{"b", 2}};
    LoadedArchive tagText("<t><mapsize>1</><k0000>a</><v0000>1</></>");
    ASSERT_TRUE(tagText.archive.BeginSection("t", 0));
    EXPECT_TRUE(tagText.archive.MapStringInt(tags, 0));
    EXPECT_EQ(tags, (std::map<std::string, int32_t>{{"a", 1}}));
}

TEST(ArchiveContainerTest, MapOfMapsSkipsMissingKeysAndEmptiesFirst)
{
    // The size says 3 but k0001 is missing. Unlike a list, which stops at a gap, this load skips
    // the key and goes on to k0002.
    LoadedArchive in("<g><mapsize>3</><k0000>5</><v0000><mapsize>1</><k0000>1</><v0000>2</></>"
                     "<k0002>6</><v0002><mapsize>0</></></>");
    std::map<int32_t, std::map<int32_t, int32_t>> maps{{9, {{9, 9}}}};
    ASSERT_TRUE(in.archive.BeginSection("g", 0));
    EXPECT_TRUE(in.archive.MapOfMaps(maps, 0));
    EXPECT_EQ(maps, (std::map<int32_t, std::map<int32_t, int32_t>>{{5, {{1, 2}}}, {6, {}}}));
}

TEST(ArchiveContainerTest, OwnedListsKeepNoneApartFromEmpty)
{
    std::unique_ptr<std::list<int32_t>> none;
    auto empty = std::make_unique<std::list<int32_t>>();
    auto full = std::make_unique<std::list<int32_t>>(std::list<int32_t>{4, 5});
    std::string text = SaveText([&](CTextArchive& ar) {
        ar.MemberOwnedList("n", none, 0);
        ar.MemberOwnedList("e", empty, 0);
        ar.MemberOwnedList("f", full, 0);
    });
    // A missing list is saved as an element without a size, an empty one with size 0; that is the
    // whole difference between them in the text.
    EXPECT_EQ(text, "<n></><e><listsize>0</></><f><listsize>2</><i0000>4</><i0001>5</></>");
    LoadedArchive in(text);
    // Holds a list on purpose: loading the element without a size has to reset the pointer to
    // null.
    auto n = std::make_unique<std::list<int32_t>>();
    std::unique_ptr<std::list<int32_t>> e;
    std::unique_ptr<std::list<int32_t>> f;
    EXPECT_TRUE(in.archive.MemberOwnedList("n", n, 0));
    EXPECT_TRUE(in.archive.MemberOwnedList("e", e, 0));
    EXPECT_TRUE(in.archive.MemberOwnedList("f", f, 0));
    EXPECT_EQ(n, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->empty());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*f, (std::list<int32_t>{4, 5}));
}

TEST(ArchiveContainerTest, EmptyContainersHoldOnlyTheirSize)
{
    std::list<int32_t> list;
    std::vector<int32_t> array;
    std::map<int32_t, bool> map;
    CIntList ids;
    // Each kind of container has its own name for the size, and the id list shares the one of the
    // ordinary list.
    EXPECT_EQ(SaveText([&](CTextArchive& ar) {
                  ar.MemberList("l", list, 0);
                  ar.SerializeArray("a", array, 0);
                  ar.MemberIntBoolMap("m", map, 0);
                  ar.MemberIntList("ids", ids, 0);
              }),
              "<l><listsize>0</></><a><arraysize>0</></><m><mapsize>0</></><ids><listsize>0</></>");
}

// All forms of id list in one object, so that every case below can use the same kind of function
// for saving and loading.
struct IdLists {
    CIntList a;
    CIntList lists[2];
    TimedHid hid;
    CTimedHidList timed;
    CTimedHidList timedLists[1];
};

TEST(ArchiveContainerTest, IdListSavedForms)
{
    IdLists original;
    original.a.AddTail(3);
    original.a.AddTail(-4);
    original.lists[1].AddTail(8);
    original.hid = {12, 345};
    original.timed.AddTail({1, 2});
    original.timedLists[0].AddTail({5, 6});
    struct Case {
        const char* expected;
        std::function<void(CTextArchive&, IdLists&)> serialize;
    };
    // The member forms write an element with the given name around the contents; the body forms
    // and MemberFixedIntLists write the contents only, here directly at the root.
    const Case cases[] = {
        {"<l><listsize>2</><i0000>3</><i0001>-4</></>",
         [](CTextArchive& ar, IdLists& d) { ar.MemberIntList("l", d.a, 0); }},
        {"<listsize>2</><i0000>3</><i0001>-4</>", [](CTextArchive& ar, IdLists& d) { ar.IntListBody(d.a, 0); }},
        {"<f><fixedsize>2</><i0000><listsize>0</></><i0001><listsize>1</><i0000>8</></></>",
         [](CTextArchive& ar, IdLists& d) { ar.MemberIntListArray("f", d.lists, 2, 0); }},
        {"<fixedsize>2</><i0000><listsize>0</></><i0001><listsize>1</><i0000>8</></>",
         [](CTextArchive& ar, IdLists& d) { ar.MemberFixedIntLists(d.lists, 2, 0); }},
        {"<h><HID>12</><TimeStamp>345</></>", [](CTextArchive& ar, IdLists& d) { ar.MemberTimedHid("h", d.hid, 0); }},
        {"<t><listsize>1</><i0000><HID>1</><TimeStamp>2</></></>",
         [](CTextArchive& ar, IdLists& d) { ar.MemberTimedHidList("t", d.timed, 0); }},
        {"<listsize>1</><i0000><HID>1</><TimeStamp>2</></>",
         [](CTextArchive& ar, IdLists& d) { ar.TimedHidListBody(d.timed, 0); }},
        {"<ta><fixedsize>1</><i0000><listsize>1</><i0000><HID>5</><TimeStamp>6</></></></>",
         [](CTextArchive& ar, IdLists& d) { ar.MemberTimedHidListArray("ta", d.timedLists, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text = SaveText([&](CTextArchive& ar) { c.serialize(ar, original); });
        EXPECT_EQ(text, c.expected);
        LoadedArchive in(text);
        ASSERT_TRUE(in.attached);
        // A fresh object for each case, filled only in the part the case loads. Saving it again
        // and comparing the text stands in for comparing the lists item by item.
        IdLists loaded;
        c.serialize(in.archive, loaded);
        EXPECT_EQ(SaveText([&](CTextArchive& ar) { c.serialize(ar, loaded); }), c.expected);
    }
}

TEST(ArchiveContainerTest, ItemVariablesCarryOverButPointersDoNot)
{
    struct Pair {
        int32_t x = 0;
        int32_t y = 0;
    };
    // Item 1 has no "y": it keeps item 0's y, as the item variable is reused.
    LoadedArchive in("<p><listsize>2</><i0000><x>1</><y>2</></><i0001><x>3</></></>"
                     "<q><listsize>2</><i0000><MsgID>1</><MsgSize>0</></><i0001></></>");
    std::list<Pair> pairs;
    EXPECT_TRUE(in.archive.MemberList("p", pairs, -1));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs.back().x, 3);
    EXPECT_EQ(pairs.back().y, 2);
    // For pointers the reuse would be harmful: the empty second item must give null, not the first
    // item's pointer again, or both entries would name one block.
    std::list<int32_t*> blocks;
    EXPECT_TRUE(in.archive.MemberList("q", blocks, 0));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks.front(), nullptr);
    EXPECT_EQ(blocks.back(), nullptr);
    // The loaded blocks belong to the caller. Deleting the null entry does nothing.
    for (int32_t* block : blocks)
        delete[] block;
}

TEST(ArchiveContainerTest, LongListsLoadCompletely)
{
    std::vector<int32_t> array(50000);
    for (size_t i = 0; i < array.size(); ++i)
        array[i] = static_cast<int32_t>(i * 7);
    std::string text = SaveText([&](CTextArchive& ar) { ar.SerializeArray("a", array, 0); });
    // The last value is 49999 * 7 = 349993; from index 10000 on the names simply grow to five
    // digits.
    EXPECT_NE(text.find("<i49999>349993</>"), std::string::npos);
    LoadedArchive in(text);
    std::vector<int32_t> back;
    EXPECT_TRUE(in.archive.SerializeArray("a", back, 0));
    EXPECT_EQ(back, array);
}

TEST(ArchiveContainerTest, RepeatedMapKeysReplaceOwnedValues)
{
    // Both entries have key 1, so the second, an empty list, must take the place of the one
    // holding 5.
    LoadedArchive in("<m><mapsize>2</><k0000>1</><v0000><listsize>1</><i0000>5</></>"
                     "<k0001>1</><v0001><listsize>0</></></>");
    std::map<int32_t, std::unique_ptr<CIntList>> map;
    EXPECT_TRUE(in.archive.MemberMap("m", map, 0));
    ASSERT_EQ(map.size(), 1u);
    // Indexing the map would insert a null for an absent key, so this check also proves that the
    // loaded key is 1.
    ASSERT_NE(map[1], nullptr);
    EXPECT_TRUE(map[1]->IsEmpty());
}
