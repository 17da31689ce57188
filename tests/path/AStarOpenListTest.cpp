#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GridMaps.h"
#include "path/AStarOpenList.h"

namespace {

struct ListNode
{
    int32_t f, next, tail, bucketPrev, bucketNext;
    bool leader;
};

// The plain list the open list must behave like: insert before the first f at least as large,
// take the head, lower an f in place.
class PlainList
{
public:
    void Insert(int32_t node, int32_t f)
    {
        auto at = std::find_if(m_Nodes.begin(), m_Nodes.end(), [&](const Entry& e) { return e.f >= f; });
        m_Nodes.insert(at, Entry{node, f});
    }
    int32_t PopHead()
    {
        if (m_Nodes.empty())
            return -1;
        const int32_t node = m_Nodes.front().node;
        m_Nodes.erase(m_Nodes.begin());
        return node;
    }
    void Decrease(int32_t node, int32_t f)
    {
        for (Entry& e : m_Nodes)
            if (e.node == node)
                e.f = std::min(e.f, f);
    }
    bool Contains(int32_t node) const
    {
        return std::any_of(m_Nodes.begin(), m_Nodes.end(), [&](const Entry& e) { return e.node == node; });
    }
    int32_t FAt(size_t i) const { return m_Nodes[i].f; }
    int32_t NodeAt(size_t i) const { return m_Nodes[i].node; }
    size_t Size() const { return m_Nodes.size(); }

private:
    struct Entry
    {
        int32_t node;
        int32_t f;
    };
    std::vector<Entry> m_Nodes;
};

}  // namespace

// Random inserts, takes and decreases, with few distinct f values so that runs of equal f and
// nodes held behind a larger f are common: every take must give the plain list's head.
TEST(AStarOpenList, TakesNodesInThePlainListsOrderUnderRandomOperations)
{
    struct Case
    {
        const char* name;
        int fRange;       // f values 0 .. fRange - 1
        int decreasePct;  // share of operations that lower an f
        int popPct;       // share of operations that take the head
    };
    const Case cases[] = {
        {"few values, many decreases", 8, 40, 25},
        {"many values, some decreases", 2000, 20, 30},
        {"equal f only", 1, 0, 30},
        {"mostly growth", 64, 10, 10},
        {"mostly takes", 64, 30, 60},
        {"values far apart", 300000, 25, 30},
    };
    gridmaps::Lcg rng(77);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        constexpr int NODES = 3000;
        std::vector<ListNode> nodes(NODES);
        AStarOpenList<ListNode> list;
        list.Reset(nodes.data(), test.fRange);
        PlainList plain;
        std::vector<int32_t> inList;
        int next = 0;
        for (int step = 0; step < 20000; ++step) {
            const int roll = rng.Below(100);
            if (roll < test.popPct) {
                const int32_t expected = plain.PopHead();
                ASSERT_EQ(list.PopHead(), expected) << "step " << step;
                ASSERT_EQ(list.IsEmpty(), plain.Size() == 0);
                inList.erase(std::remove(inList.begin(), inList.end(), expected), inList.end());
            } else if (roll < test.popPct + test.decreasePct && !inList.empty()) {
                const int32_t node = inList[static_cast<size_t>(rng.Below(static_cast<int>(inList.size())))];
                if (nodes[static_cast<size_t>(node)].f == 0)
                    continue;
                const int32_t f = rng.Below(nodes[static_cast<size_t>(node)].f);
                list.Decrease(node, f);
                plain.Decrease(node, f);
                ASSERT_EQ(nodes[static_cast<size_t>(node)].f, f);
            } else if (next < NODES) {
                const int32_t f = rng.Below(test.fRange);
                list.Insert(next, f);
                plain.Insert(next, f);
                inList.push_back(next++);
            }
        }
        // The rest comes out in the same order too, and a cleared list starts empty.
        while (plain.Size() > 0)
            ASSERT_EQ(list.PopHead(), plain.PopHead());
        EXPECT_EQ(list.PopHead(), AStarOpenList<ListNode>::NONE);
        list.Insert(0, 0);
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        list.Insert(1, 0);
        EXPECT_EQ(list.PopHead(), 1);
    }
}

TEST(AStarOpenList, OrderRulesOfThePlainList)
{
    std::vector<ListNode> nodes(8);
    AStarOpenList<ListNode> list;
    list.Reset(nodes.data(), 100);
    // Equal f: the newest first. A larger f goes behind, a smaller one in front.
    list.Insert(0, 10);
    list.Insert(1, 10);
    list.Insert(2, 20);
    list.Insert(3, 5);
    // Lowering node 2 below everything keeps it at its place: it still comes last.
    list.Decrease(2, 1);
    // A new node with f 2 goes before the first node whose f is at least 2: node 3 (f 5),
    // not behind node 2 (f 1) at the end.
    list.Insert(4, 2);
    const int32_t expected[] = {4, 3, 1, 0, 2};
    for (int32_t node : expected)
        EXPECT_EQ(list.PopHead(), node);
    EXPECT_TRUE(list.IsEmpty());
}
