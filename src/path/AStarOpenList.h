#pragma once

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
// Nodes are named by small ints (the caller's node numbers); f must lie in [0, fLimit).
class AStarOpenList
{
public:
    static constexpr int32_t NONE = -1;

    // Empties the list and sizes it for f values below fLimit.
    void Reset(int32_t fLimit);
    bool IsEmpty() const { return m_Head == NONE; }
    int32_t GetHead() const { return m_Head; }
    int32_t GetNext(int32_t node) const { return m_Links[node].next; }

    void Insert(int32_t node, int32_t f);
    int32_t PopHead();
    // The node keeps its place in the list; newF must be below its current f.
    void Decrease(int32_t node, int32_t newF);
    // Drops every node (cheap: touches only the nodes still in the list).
    void Clear();

private:
    struct Links
    {
        int32_t f = 0;
        int32_t next = NONE, prev = NONE;                // the list
        int32_t nextLeader = NONE, prevLeader = NONE;    // the leaders among them
        bool leader = false;
    };

    void Grow(int32_t node);
    // First leader of the smallest f value >= f, or NONE.
    int32_t FirstLeaderAtLeast(int32_t f) const;
    void SetBit(int32_t f);
    void ClearBit(int32_t f);
    void LeaveRun(int32_t node);
    // The nodes from `from` up to (not including) `stop` behind leader `before` are looked at
    // again: each whose f reaches the running maximum `max` becomes a leader.
    void Promote(int32_t from, int32_t stop, int32_t before, int32_t max);

    std::vector<Links> m_Links;
    int32_t m_Head = NONE;
    int32_t m_Tail = NONE;
    int32_t m_LastLeader = NONE;
    int32_t m_FLimit = 0;
    std::vector<int32_t> m_RunFirst;   // by f: the first leader with that f
    std::vector<uint64_t> m_Bits[3];   // f values with leaders; level 1 and 2 summarise words
};
