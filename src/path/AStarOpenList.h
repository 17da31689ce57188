#pragma once

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// The A*'s open list with the order of a plain linked list: a new node goes in before the
// first node whose f is at least its own (so the newest comes first among equal f), the head
// is taken first, and a node whose f drops keeps its place, so the list is not always sorted.
// That order decides the paths units take on every machine; this class keeps it exactly, with
// no walk along the list.
//
// How: a node whose f is at least every f before it (a "leader") is the only kind of node an
// insertion can stop at, and the leaders' f never decrease along the list. So the list is held
// as one bucket per f value with that value's leaders in list order; each leader carries the
// nodes behind it up to the next leader (its "followers", all of smaller f). Then:
// - an insertion goes to the front of its bucket;
// - the head is the first leader of the lowest bucket; when it leaves, its followers are the
//   new front of the list (all below every leader's f) and are sorted into leaders again;
// - a leader whose f drops either still reaches the leader before it, and is the last of its
//   new bucket (the buckets between are empty), or joins that leader's followers; its own
//   followers are sorted again behind it. A follower whose f drops stays where it is.
//
// The links live in the caller's nodes; a node type has the int32 fields f, next (the next
// follower), tail (a leader's last follower, or itself), bucketPrev, bucketNext and the bool
// leader. Nodes are named by their number in the caller's array; f lies in [0, fLimit).

// First and last leader of each f value and the set of values that have any.
class AStarBuckets
{
public:
    static constexpr int32_t NONE = -1;

    void Reset(int32_t fLimit);
    int32_t First(int32_t f) const { return m_Ends[static_cast<size_t>(f)].first; }
    int32_t Last(int32_t f) const { return m_Ends[static_cast<size_t>(f)].last; }
    void SetFirst(int32_t f, int32_t node) { m_Ends[static_cast<size_t>(f)].first = node; }
    void SetLast(int32_t f, int32_t node) { m_Ends[static_cast<size_t>(f)].last = node; }
    // A bucket that had no leader gets its first one.
    void Open(int32_t f, int32_t node)
    {
        m_Ends[static_cast<size_t>(f)] = {node, node};
        SetBit(f);
    }
    void Close(int32_t f)
    {
        m_Ends[static_cast<size_t>(f)] = {NONE, NONE};
        ClearBit(f);
    }
    // The smallest value >= f with leaders, or NONE.
    int32_t NextValue(int32_t f) const
    {
        // Mostly found in the same word.
        if (f >= 0 && f < m_FLimit) {
            const uint64_t rest = m_Words[f / 64] & (~uint64_t{0} << (f % 64));
            if (rest != 0)
                return (f & ~63) + std::countr_zero(rest);
        }
        return NextValueFar(f);
    }
    // The largest value <= f with leaders, or NONE.
    int32_t PrevValue(int32_t f) const;

private:
    struct Ends
    {
        int32_t first, last;
    };
    void SetBit(int32_t f)
    {
        uint64_t& word = m_Words[f / 64];
        const bool wasEmpty = word == 0;
        word |= uint64_t{1} << (f % 64);
        if (wasEmpty)
            SetUpperBits(f / 64);
    }
    void ClearBit(int32_t f)
    {
        uint64_t& word = m_Words[f / 64];
        word &= ~(uint64_t{1} << (f % 64));
        if (word == 0)
            ClearUpperBits(f / 64);
    }
    void SetUpperBits(int32_t word);
    void ClearUpperBits(int32_t word);
    int32_t NextValueFar(int32_t f) const;

    int32_t m_FLimit = 0;
    uint64_t* m_Words = nullptr;  // level 0
    std::vector<Ends> m_Ends;
    std::vector<uint64_t> m_Bits[3];  // level 0 one bit per f; levels 1 and 2 summarise words
};

template <typename Node>
class AStarOpenList
{
public:
    static constexpr int32_t NONE = -1;

    // Empties the list; the nodes are the caller's array, f values stay below fLimit.
    void Reset(Node* nodes, int32_t fLimit)
    {
        Clear();
        m_Nodes = nodes;
        m_Buckets.Reset(fLimit);
    }
    bool IsEmpty() const { return m_Min == NONE; }
    // The node PopHead would take now, or NONE.
    int32_t PeekHead() const { return m_Min == NONE ? NONE : m_Buckets.First(m_Min); }

    void Insert(int32_t node, int32_t f)
    {
        Node& n = m_Nodes[node];
        n.f = f;
        n.leader = true;
        n.next = NONE;
        n.tail = node;
        n.bucketPrev = NONE;
        const int32_t first = m_Buckets.First(f);
        n.bucketNext = first;
        if (first != NONE) {
            m_Nodes[first].bucketPrev = node;
            m_Buckets.SetFirst(f, node);
        } else {
            m_Buckets.Open(f, node);
        }
        if (m_Min == NONE || f < m_Min)
            m_Min = f;
    }

    int32_t PopHead()
    {
        if (m_Min == NONE)
            return NONE;
        const int32_t head = m_Buckets.First(m_Min);
        Node& h = m_Nodes[head];
        Unlink(head);
        h.leader = false;
        const int32_t followers = h.next;
        if (followers != NONE) {
            // The first follower is the new head and has the lowest f now.
            m_Min = m_Nodes[followers].f;
            Sort(followers, NONE, INT_MIN);
        } else if (m_Buckets.First(m_Min) == NONE) {
            m_Min = m_Buckets.NextValue(m_Min + 1);
        }
        return head;
    }

    // The node keeps its place in the list; newF must be below its current f.
    void Decrease(int32_t node, int32_t newF)
    {
        Node& n = m_Nodes[node];
        if (newF >= n.f)
            return;
        if (!n.leader) {
            n.f = newF;  // still behind a larger f
            return;
        }
        // The leader before it in the list.
        int32_t previous = n.bucketPrev;
        if (previous == NONE) {
            const int32_t value = m_Buckets.PrevValue(n.f - 1);
            if (value != NONE)
                previous = m_Buckets.Last(value);
        }
        const int32_t previousF = previous != NONE ? m_Nodes[previous].f : INT_MIN;
        Unlink(node);
        n.f = newF;
        const int32_t followers = n.next;
        n.next = NONE;
        n.tail = node;
        if (newF >= previousF) {
            PushBack(node);
            if (newF < m_Min)
                m_Min = newF;
            Sort(followers, node, newF);
            return;
        }
        n.leader = false;
        Follow(previous, node);
        Sort(followers, previous, previousF);
    }

    // Drops every node (touches only the buckets still in use).
    void Clear()
    {
        for (int32_t f = m_Min; f != NONE; f = m_Buckets.NextValue(f + 1))
            m_Buckets.Close(f);
        m_Min = NONE;
    }

private:
    void Unlink(int32_t node)
    {
        const Node& n = m_Nodes[node];
        if (n.bucketPrev != NONE)
            m_Nodes[n.bucketPrev].bucketNext = n.bucketNext;
        else if (n.bucketNext != NONE)
            m_Buckets.SetFirst(n.f, n.bucketNext);
        if (n.bucketNext != NONE)
            m_Nodes[n.bucketNext].bucketPrev = n.bucketPrev;
        else if (n.bucketPrev != NONE)
            m_Buckets.SetLast(n.f, n.bucketPrev);
        if (n.bucketPrev == NONE && n.bucketNext == NONE)
            m_Buckets.Close(n.f);
    }

    void PushBack(int32_t node)
    {
        Node& n = m_Nodes[node];
        n.leader = true;
        n.bucketNext = NONE;
        const int32_t last = m_Buckets.Last(n.f);
        n.bucketPrev = last;
        if (last != NONE) {
            m_Nodes[last].bucketNext = node;
            m_Buckets.SetLast(n.f, node);
        } else {
            m_Buckets.Open(n.f, node);
        }
    }

    void Follow(int32_t leader, int32_t node)
    {
        Node& l = m_Nodes[leader];
        m_Nodes[l.tail].next = node;
        l.tail = node;
    }

    // The chain from `from` (linked by next) stands behind leader `leader` (NONE: at the front
    // of the list) whose f is max: each node reaching the running maximum leads again, at the
    // back of its bucket (the buckets it can go to hold nothing behind this place).
    void Sort(int32_t from, int32_t leader, int32_t max)
    {
        for (int32_t i = from; i != NONE;) {
            Node& n = m_Nodes[i];
            const int32_t following = n.next;
            n.next = NONE;
            if (n.f >= max) {
                max = n.f;
                n.tail = i;
                PushBack(i);
                leader = i;
            } else {
                Follow(leader, i);
            }
            i = following;
        }
    }

    Node* m_Nodes = nullptr;
    int32_t m_Min = NONE;  // the head's bucket
    AStarBuckets m_Buckets;
};
