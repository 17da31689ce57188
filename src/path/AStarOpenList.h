#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// The A*'s open list with the order of a plain linked list: a new node goes in before the
// first node whose f is at least its own (so the newest comes first among equal f), the head
// is taken first, and a node whose f drops keeps its place, so the list is not always sorted.
// That order decides the paths units take on every machine; this class keeps it exactly and
// only makes the "first node whose f is at least x" question cheap.
//
// How: a node whose f is at least every f before it (a "leader") is the only kind of node
// that question can answer, and the leaders' f never decrease along the list. Leaders of
// equal f form a run; the first leader of each f is kept in a table indexed by f, and the
// values present in a three-level bit set, so the question is a successor lookup. The other
// nodes sit behind their leader; they are looked at again only when their leader leaves or
// its f drops.
//
// The links live in the caller's nodes (one cache line per node instead of two); a node type
// has the int32 fields f, next, prev, nextLeader, prevLeader and the bool leader. Nodes are
// named by their number in the caller's array; f must lie in [0, fLimit).

// The f-indexed half: first leader of each f value and the set of values present.
class AStarRunTable
{
public:
    static constexpr int32_t NONE = -1;

    void Reset(int32_t fLimit);
    int32_t GetFirst(int32_t f) const { return m_First[static_cast<size_t>(f)]; }
    void SetFirst(int32_t f, int32_t node)
    {
        if (m_First[static_cast<size_t>(f)] == NONE)
            SetBit(f);
        m_First[static_cast<size_t>(f)] = node;
    }
    void Remove(int32_t f)
    {
        m_First[static_cast<size_t>(f)] = NONE;
        ClearBit(f);
    }
    // The smallest f value >= f that has leaders, or NONE.
    int32_t NextValue(int32_t f) const;

private:
    void SetBit(int32_t f);
    void ClearBit(int32_t f);

    int32_t m_FLimit = 0;
    std::vector<int32_t> m_First;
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
        m_Runs.Reset(fLimit);
    }
    bool IsEmpty() const { return m_Head == NONE; }

    void Insert(int32_t node, int32_t f)
    {
        Node& n = m_Nodes[node];
        n.f = f;
        n.leader = true;
        // Greedy searches mostly insert at the head.
        int32_t before = m_Head;
        if (before != NONE && m_Nodes[before].f < f) {
            const int32_t value = m_Runs.NextValue(f);
            before = value == NONE ? NONE : m_Runs.GetFirst(value);
        }
        if (before != NONE) {
            Node& b = m_Nodes[before];
            n.next = before;
            n.prev = b.prev;
            if (b.prev != NONE)
                m_Nodes[b.prev].next = node;
            else
                m_Head = node;
            b.prev = node;
            n.nextLeader = before;
            n.prevLeader = b.prevLeader;
            if (b.prevLeader != NONE)
                m_Nodes[b.prevLeader].nextLeader = node;
            b.prevLeader = node;
        } else {
            n.next = NONE;
            n.prev = m_Tail;
            if (m_Tail != NONE)
                m_Nodes[m_Tail].next = node;
            else
                m_Head = node;
            m_Tail = node;
            n.nextLeader = NONE;
            n.prevLeader = m_LastLeader;
            if (m_LastLeader != NONE)
                m_Nodes[m_LastLeader].nextLeader = node;
            m_LastLeader = node;
        }
        // Any run of this f began at `before`: the new node is its first now.
        m_Runs.SetFirst(f, node);
    }

    int32_t PopHead()
    {
        const int32_t head = m_Head;
        if (head == NONE)
            return NONE;
        Node& n = m_Nodes[head];
        LeaveRun(head);
        const int32_t stop = n.nextLeader;
        m_Head = n.next;
        if (m_Head != NONE)
            m_Nodes[m_Head].prev = NONE;
        else
            m_Tail = NONE;
        n.leader = false;
        Promote(m_Head, stop, NONE, INT_MIN);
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
        const int32_t previous = n.prevLeader;
        const int32_t previousF = previous != NONE ? m_Nodes[previous].f : INT_MIN;
        LeaveRun(node);
        n.f = newF;
        if (newF >= previousF) {
            if (m_Runs.GetFirst(newF) == NONE)
                m_Runs.SetFirst(newF, node);
            Promote(n.next, n.nextLeader, node, newF);
            return;
        }
        // Behind its previous leader now; the nodes it held back are judged against that one.
        const int32_t stop = n.nextLeader;
        n.leader = false;
        m_Nodes[previous].nextLeader = stop;
        Promote(n.next, stop, previous, previousF);
    }

    // Drops every node (cheap: touches only the nodes still in the list).
    void Clear()
    {
        for (int32_t i = m_Head; i != NONE; i = m_Nodes[i].next)
            if (m_Nodes[i].leader) {
                m_Runs.Remove(m_Nodes[i].f);
                m_Nodes[i].leader = false;
            }
        m_Head = m_Tail = m_LastLeader = NONE;
    }

private:
    void LeaveRun(int32_t node)
    {
        const Node& n = m_Nodes[node];
        if (m_Runs.GetFirst(n.f) != node)
            return;
        if (n.nextLeader != NONE && m_Nodes[n.nextLeader].f == n.f)
            m_Runs.SetFirst(n.f, n.nextLeader);
        else
            m_Runs.Remove(n.f);
    }

    // The nodes from `from` up to (not including) `stop`, behind leader `before`, are looked
    // at again: each whose f reaches the running maximum becomes a leader.
    void Promote(int32_t from, int32_t stop, int32_t before, int32_t max)
    {
        int32_t last = before;
        for (int32_t i = from; i != stop; i = m_Nodes[i].next) {
            Node& n = m_Nodes[i];
            if (n.f < max)
                continue;
            max = n.f;
            n.leader = true;
            n.prevLeader = last;
            n.nextLeader = stop;
            if (last != NONE)
                m_Nodes[last].nextLeader = i;
            last = i;
            // Runs of larger f lie behind `stop`; one of this f can only have begun before here.
            if (m_Runs.GetFirst(n.f) == NONE)
                m_Runs.SetFirst(n.f, i);
        }
        if (stop != NONE)
            m_Nodes[stop].prevLeader = last;
        else
            m_LastLeader = last;
    }

    Node* m_Nodes = nullptr;
    int32_t m_Head = NONE;
    int32_t m_Tail = NONE;
    int32_t m_LastLeader = NONE;
    AStarRunTable m_Runs;
};
