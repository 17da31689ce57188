// The simulation's hash map: its iteration order is game state (saved, and walked in lockstep),
// so the bucket rule and the newest-first chains are checked against orders worked out by hand.
#include "core/MemFile.h"
#include "core/OrderedHashMap.h"
#include "core/TextArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class M> std::vector<typename M::key_type> Keys(const M& map)
{
    std::vector<typename M::key_type> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

TEST(OrderedHashMap, IntegerKeysWalkBucketsUpwardsNewestFirst)
{
    struct Case {
        const char* name;
        std::vector<int32_t> inserted;
        std::vector<int32_t> walked;
    };
    // Bucket = (key >> 4) mod 17: 0..15 share bucket 0, 16..31 bucket 1, 272 wraps to bucket 0.
    const Case cases[] = {
        {"one bucket, newest first", {0, 1, 2}, {2, 1, 0}},
        {"15 and 16 lie in buckets 0 and 1", {16, 15}, {15, 16}},
        {"272 = 17 * 16 shares bucket 0", {5, 272, 40}, {272, 5, 40}},
        {"negative keys hash as unsigned", {-1, 0}, {0, -1}},
        {"bucket 16 is the last", {16 * 16, 0, 17 * 16 + 16}, {0, 17 * 16 + 16, 16 * 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrderedHashMap<int32_t, int32_t> map;
        for (int32_t k : c.inserted)
            map[k] = k * 10;
        EXPECT_EQ(Keys(map), c.walked);
        EXPECT_EQ(map.size(), c.inserted.size());
    }
    // (-1 >> 4) as unsigned is 0x0FFFFFFF, which is 0x0FFFFFFF mod 17 = 16.
    using IntMap = COrderedHashMap<int32_t, int32_t>;
    EXPECT_EQ(IntMap().bucket(-1), 0x0FFFFFFFu % 17u);
}

TEST(OrderedHashMap, ReassignKeepsThePlaceEraseAndReinsertMovesToTheFront)
{
    COrderedHashMap<int32_t, int32_t> map;
    map[1] = 1;
    map[2] = 2;
    map[3] = 3; // bucket 0: 3 2 1
    map[1] = 100;
    map.insert_or_assign(2, 200);
    EXPECT_EQ(Keys(map), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(map[1], 100);
    EXPECT_FALSE(map.try_emplace(3, 999).second);
    EXPECT_EQ(map[3], 3);

    EXPECT_EQ(map.erase(2), 1u);
    EXPECT_EQ(map.erase(2), 0u);
    map[2] = 2;
    EXPECT_EQ(Keys(map), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(map.Lookup(7), nullptr);
    ASSERT_NE(map.Lookup(3), nullptr);
    EXPECT_EQ(*map.Lookup(3), 3);
}

TEST(OrderedHashMap, ErasingWhileWalkingVisitsEveryOtherEntryOnce)
{
    COrderedHashMap<int32_t, int32_t> map;
    for (int32_t k = 0; k < 200; k += 3)
        map[k] = k;
    const std::vector<int32_t> before = Keys(map);
    std::vector<int32_t> visited;
    for (auto it = map.begin(); it != map.end();) {
        visited.push_back(it->first);
        it = it->first % 2 ? map.erase(it) : std::next(it);
    }
    EXPECT_EQ(visited, before);
    for (const auto& [k, v] : map)
        EXPECT_EQ(k % 2, 0) << k;
    EXPECT_EQ(map.size(), static_cast<size_t>(std::count_if(before.begin(), before.end(), [](int32_t k) { return k % 2 == 0; })));
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.begin() == map.end());
}

TEST(OrderedHashMap, TextKeysHashByTimes33)
{
    struct Case {
        const char* key;
        uint32_t bucket;
    };
    // h = h * 33 + byte: "a" = 97, "ab" = 97 * 33 + 98 = 3299, "\xE4" (a Latin-1 umlaut) = 228.
    const Case cases[] = {{"", 0}, {"a", 97 % 17}, {"ab", 3299 % 17}, {"\xE4", 228 % 17}};
    COrderedHashMap<std::string, int32_t> map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(map.bucket(c.key), c.bucket);
    }
    // "ab" falls into bucket 1, "a" into 12, "" into 0.
    map["a"] = 1;
    map["ab"] = 2;
    map[""] = 3;
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"", "ab", "a"}));
}

TEST(OrderedHashMap, OwnBucketCountAndHasher)
{
    struct Cell {
        int32_t x;
        int32_t z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        uint32_t operator()(const Cell& c) const { return static_cast<uint32_t>(c.x) * static_cast<uint32_t>(c.z); }
    };
    COrderedHashMap<Cell, int32_t, CellHash> map(601);
    map[{2, 3}] = 1;   // 6
    map[{1, 5}] = 2;   // 5
    map[{3, 2}] = 3;   // 6, in front of (2, 3)
    map[{601, 1}] = 4; // 601 mod 601 = 0
    std::vector<std::pair<int32_t, int32_t>> walked;
    for (const auto& [cell, v] : map)
        walked.emplace_back(cell.x, cell.z);
    EXPECT_EQ(walked, (std::vector<std::pair<int32_t, int32_t>>{{601, 1}, {1, 5}, {3, 2}, {2, 3}}));
}

// The buckets come with the first entry: before it the map must still answer as an empty map
// of its bucket count, and an end taken then must still be the end afterwards.
TEST(OrderedHashMap, AMapWithoutEntriesYetAnswersAsAnEmptyOne)
{
    COrderedHashMap<int32_t, int32_t> map;
    const COrderedHashMap<int32_t, int32_t>& constMap = map;
    EXPECT_EQ(map.bucket_count(), 17u);
    EXPECT_EQ(map.bucket(40), 2u);
    EXPECT_TRUE(map.begin() == map.end());
    EXPECT_TRUE(constMap.begin() == constMap.end());
    EXPECT_TRUE(map.find(40) == map.end());
    EXPECT_EQ(constMap.Lookup(40), nullptr);
    EXPECT_EQ(map.erase(40), 0u);
    map.clear();
    const auto endBefore = map.end();
    map[40] = 7;
    EXPECT_TRUE(endBefore == map.end());
    EXPECT_FALSE(map.begin() == endBefore);
    EXPECT_EQ(Keys(map), std::vector<int32_t>{40});
    // A copy of a map without entries yet takes entries of its own.
    COrderedHashMap<int32_t, int32_t> empty;
    COrderedHashMap<int32_t, int32_t> copy = empty;
    copy[1] = 1;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(Keys(copy), std::vector<int32_t>{1});
}

TEST(OrderedHashMap, ArchiveWritesInWalkOrderAndReadsBack)
{
    COrderedHashMap<int32_t, bool> saved;
    saved[40] = true;
    saved[1] = false;
    saved[2] = true;
    CMemFile file;
    {
        CTextArchive archive;
        archive.Attach(&file, false);
        archive.MemberIntBoolMap("m_TaskMap", saved, 0);
    }
    const std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    // Bucket 0 holds 2 then 1; 40 lies in bucket 2.
    EXPECT_LT(text.find("<k0000>2<"), text.find("<k0001>1<"));
    EXPECT_LT(text.find("<k0001>1<"), text.find("<k0002>40<"));

    CMemFile in(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive archive;
    ASSERT_TRUE(archive.Attach(&in, true));
    COrderedHashMap<int32_t, bool> loaded;
    archive.MemberIntBoolMap("m_TaskMap", loaded, 0);
    // Loading inserts in the written order, so within a bucket the newest-first rule turns the
    // chain round: 1 now comes before 2. Every machine that loads the file gets the same order.
    EXPECT_EQ(Keys(loaded), (std::vector<int32_t>{1, 2, 40}));
    EXPECT_TRUE(loaded[40]);
    EXPECT_FALSE(loaded[1]);
}

TEST(OrderedHashMap, OwnedValuesAreFreedWithTheirEntries)
{
    auto counter = std::make_shared<int>(0);
    struct Tracked {
        explicit Tracked(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
        ~Tracked() { --*count; }
        std::shared_ptr<int> count;
    };
    {
        COrderedHashMap<int32_t, std::unique_ptr<Tracked>> map;
        for (int32_t k = 0; k < 10; ++k)
            map[k] = std::make_unique<Tracked>(counter);
        map[3] = std::make_unique<Tracked>(counter);
        EXPECT_EQ(*counter, 10);
        map.erase(4);
        EXPECT_EQ(*counter, 9);
    }
    EXPECT_EQ(*counter, 0);
}

} // namespace
