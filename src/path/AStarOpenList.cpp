#include "path/AStarOpenList.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <climits>

namespace {

constexpr int32_t WORD_BITS = 64;

size_t WordsFor(size_t bits) { return (bits + WORD_BITS - 1) / WORD_BITS; }

}  // namespace

void AStarOpenList::Reset(int32_t fLimit)
{
    Clear();
    if (fLimit == m_FLimit)
        return;
    m_FLimit = fLimit;
    m_RunFirst.assign(static_cast<size_t>(fLimit), NONE);
    size_t bits = static_cast<size_t>(fLimit);
    for (std::vector<uint64_t>& level : m_Bits) {
        level.assign(WordsFor(bits), 0);
        bits = level.size();
    }
}

void AStarOpenList::Clear()
{
    for (int32_t n = m_Head; n != NONE; n = m_Links[n].next) {
        Links& links = m_Links[n];
        if (links.leader) {
            m_RunFirst[links.f] = NONE;
            ClearBit(links.f);
            links.leader = false;
        }
    }
    m_Head = m_Tail = m_LastLeader = NONE;
}

void AStarOpenList::Grow(int32_t node)
{
    if (static_cast<size_t>(node) >= m_Links.size())
        m_Links.resize(std::max(m_Links.size() * 2, static_cast<size_t>(node) + 1));
}

void AStarOpenList::SetBit(int32_t f)
{
    size_t position = static_cast<size_t>(f);
    for (std::vector<uint64_t>& level : m_Bits) {
        const size_t word = position / WORD_BITS;
        const bool wasEmpty = level[word] == 0;
        level[word] |= uint64_t{1} << (position % WORD_BITS);
        if (!wasEmpty)
            return;  // the levels above already know this word
        position = word;
    }
}

void AStarOpenList::ClearBit(int32_t f)
{
    size_t position = static_cast<size_t>(f);
    for (std::vector<uint64_t>& level : m_Bits) {
        const size_t word = position / WORD_BITS;
        level[word] &= ~(uint64_t{1} << (position % WORD_BITS));
        if (level[word] != 0)
            return;
        position = word;
    }
}

int32_t AStarOpenList::FirstLeaderAtLeast(int32_t f) const
{
    if (f >= m_FLimit)
        return NONE;
    if (f < 0)
        f = 0;
    // Up through the levels until a word holds a set bit at or after the position, then down
    // along the lowest set bits.
    size_t position = static_cast<size_t>(f);
    int level = 0;
    for (;;) {
        const std::vector<uint64_t>& bits = m_Bits[level];
        const size_t word = position / WORD_BITS;
        if (word >= bits.size())
            return NONE;
        const uint64_t rest = bits[word] & (~uint64_t{0} << (position % WORD_BITS));
        if (rest != 0) {
            position = word * WORD_BITS + static_cast<size_t>(std::countr_zero(rest));
            break;
        }
        if (level == 2) {
            size_t next = word + 1;
            while (next < bits.size() && bits[next] == 0)
                ++next;
            if (next == bits.size())
                return NONE;
            position = next * WORD_BITS + static_cast<size_t>(std::countr_zero(bits[next]));
            break;
        }
        position = word + 1;
        ++level;
    }
    for (; level > 0; --level)
        position = position * WORD_BITS + static_cast<size_t>(std::countr_zero(m_Bits[level - 1][position]));
    return m_RunFirst[position];
}

void AStarOpenList::Insert(int32_t node, int32_t f)
{
    Grow(node);
    const int32_t before = FirstLeaderAtLeast(f);
    Links& links = m_Links[node];
    links.f = f;
    links.leader = true;
    if (before != NONE) {
        Links& b = m_Links[before];
        links.next = before;
        links.prev = b.prev;
        if (b.prev != NONE)
            m_Links[b.prev].next = node;
        else
            m_Head = node;
        b.prev = node;
        links.nextLeader = before;
        links.prevLeader = b.prevLeader;
        if (b.prevLeader != NONE)
            m_Links[b.prevLeader].nextLeader = node;
        b.prevLeader = node;
    } else {
        links.next = NONE;
        links.prev = m_Tail;
        if (m_Tail != NONE)
            m_Links[m_Tail].next = node;
        else
            m_Head = node;
        m_Tail = node;
        links.nextLeader = NONE;
        links.prevLeader = m_LastLeader;
        if (m_LastLeader != NONE)
            m_Links[m_LastLeader].nextLeader = node;
        m_LastLeader = node;
    }
    // Any run of this f began at `before`: the new node is its first now.
    if (m_RunFirst[f] == NONE)
        SetBit(f);
    m_RunFirst[f] = node;
}

void AStarOpenList::LeaveRun(int32_t node)
{
    const Links& links = m_Links[node];
    if (m_RunFirst[links.f] != node)
        return;
    const int32_t next = links.nextLeader;
    if (next != NONE && m_Links[next].f == links.f) {
        m_RunFirst[links.f] = next;
    } else {
        m_RunFirst[links.f] = NONE;
        ClearBit(links.f);
    }
}

void AStarOpenList::Promote(int32_t from, int32_t stop, int32_t before, int32_t max)
{
    int32_t last = before;
    for (int32_t n = from; n != stop; n = m_Links[n].next) {
        Links& links = m_Links[n];
        if (links.f < max)
            continue;
        max = links.f;
        links.leader = true;
        links.prevLeader = last;
        links.nextLeader = stop;
        if (last != NONE)
            m_Links[last].nextLeader = n;
        last = n;
        // Runs of larger f lie behind `stop`; one of this f can only have begun before here.
        if (m_RunFirst[links.f] == NONE) {
            m_RunFirst[links.f] = n;
            SetBit(links.f);
        }
    }
    if (stop != NONE)
        m_Links[stop].prevLeader = last;
    else
        m_LastLeader = last;
}

int32_t AStarOpenList::PopHead()
{
    const int32_t head = m_Head;
    if (head == NONE)
        return NONE;
    Links& links = m_Links[head];
    LeaveRun(head);
    const int32_t stop = links.nextLeader;
    m_Head = links.next;
    if (m_Head != NONE)
        m_Links[m_Head].prev = NONE;
    else
        m_Tail = NONE;
    links.leader = false;
    links.next = links.prev = links.nextLeader = links.prevLeader = NONE;
    Promote(m_Head, stop, NONE, INT_MIN);
    return head;
}

void AStarOpenList::Decrease(int32_t node, int32_t newF)
{
    Links& links = m_Links[node];
    if (newF >= links.f)
        return;
    if (!links.leader) {
        links.f = newF;  // still behind a larger f
        return;
    }
    const int32_t previous = links.prevLeader;
    const int32_t previousF = previous != NONE ? m_Links[previous].f : INT_MIN;
    LeaveRun(node);
    links.f = newF;
    if (newF >= previousF) {
        if (m_RunFirst[newF] == NONE) {
            m_RunFirst[newF] = node;
            SetBit(newF);
        }
        Promote(links.next, links.nextLeader, node, newF);
        return;
    }
    // Behind its previous leader now; the nodes it held back are judged against that one.
    const int32_t stop = links.nextLeader;
    links.leader = false;
    m_Links[previous].nextLeader = stop;
    Promote(links.next, stop, previous, previousF);
}
