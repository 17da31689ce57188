/*
 * Finds the nearest f value with leaders above or below a given one through a three-level bitmap,
 * without a walk over the empty buckets between. A level 0 bit is changed in the header, and the
 * change climbs to the upper levels here only when its word turns from empty to used or back. Both
 * searches climb until a word has a suitable bit, then descend to the exact value. Reset sizes all
 * the tables, so it comes before the first bucket is opened.
 */
#include "path/AStarOpenList.h"

#include <bit>
#include <cstddef>

namespace {

constexpr size_t WORD_BITS = 64;

size_t WordsFor(size_t bits) { return (bits + WORD_BITS - 1) / WORD_BITS; }

}  // namespace

void AStarBuckets::Reset(int32_t fLimit)
{
    if (fLimit == m_FLimit)
        return;  // an emptied list leaves the table empty
    m_FLimit = fLimit;
    m_Ends.assign(static_cast<size_t>(fLimit), Ends{NONE, NONE});
    size_t bits = static_cast<size_t>(fLimit);
    // Each level has one bit per word of the level below: an fLimit of 100000 gives 1563, 25 and 1
    // words.
    for (std::vector<uint64_t>& level : m_Bits) {
        level.assign(WordsFor(bits), 0);
        bits = level.size();
    }
    // Taken again after the assign, which may have moved the storage.
    m_Words = m_Bits[0].data();
}

void AStarBuckets::SetUpperBits(int32_t word0)
{
    size_t position = static_cast<size_t>(word0);
    for (int i = 1; i < 3; ++i) {
        std::vector<uint64_t>& level = m_Bits[i];
        const size_t word = position / WORD_BITS;
        // Read before the bit goes in, as afterwards the word is never zero.
        const bool wasEmpty = level[word] == 0;
        level[word] |= uint64_t{1} << (position % WORD_BITS);
        if (!wasEmpty)
            return;  // the levels above already know this word
        position = word;
    }
}

void AStarBuckets::ClearUpperBits(int32_t word0)
{
    size_t position = static_cast<size_t>(word0);
    for (int i = 1; i < 3; ++i) {
        std::vector<uint64_t>& level = m_Bits[i];
        const size_t word = position / WORD_BITS;
        level[word] &= ~(uint64_t{1} << (position % WORD_BITS));
        // Other words below are still in use, so the summary bit above must stay set.
        if (level[word] != 0)
            return;
        position = word;
    }
}

int32_t AStarBuckets::NextValueFar(int32_t f) const
{
    if (f >= m_FLimit)
        return NONE;
    if (f < 0)
        f = 0;
    // Up through the levels until a word holds a set bit at or after the position, then down
    // along the lowest set bits.
    size_t position = static_cast<size_t>(f);
    // With only 5000 set, a search from 70 climbs to level 2, finds bit 1 there, and descends
    // through word 78 to 78 * 64 + 8 = 5000.
    int level = 0;
    for (;;) {
        const std::vector<uint64_t>& bits = m_Bits[level];
        const size_t word = position / WORD_BITS;
        // Climbing from the last word of a level can give a position just past the end of the
        // next.
        if (word >= bits.size())
            return NONE;
        const uint64_t rest = bits[word] & (~uint64_t{0} << (position % WORD_BITS));
        if (rest != 0) {
            position = word * WORD_BITS + static_cast<size_t>(std::countr_zero(rest));
            break;
        }
        // Level 2 has more than one word once fLimit exceeds 64 * 64 * 64 = 262144.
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
    // A set summary bit guarantees a nonzero word below, so the bit count here stays under 64.
    for (; level > 0; --level)
        position = position * WORD_BITS + static_cast<size_t>(std::countr_zero(m_Bits[level - 1][position]));
    return static_cast<int32_t>(position);
}

int32_t AStarBuckets::PrevValue(int32_t f) const
{
    // Decrease passes -1 for a leader with f 0.
    if (f < 0 || m_FLimit == 0)
        return NONE;
    if (f >= m_FLimit)
        f = m_FLimit - 1;
    // As NextValue, towards lower values along the highest set bits.
    size_t position = static_cast<size_t>(f);
    int level = 0;
    for (;;) {
        const std::vector<uint64_t>& bits = m_Bits[level];
        const size_t word = position / WORD_BITS;
        const unsigned bit = static_cast<unsigned>(position % WORD_BITS);
        // Keeps the position's own bit and those below it: for bit 5 the shift is 58, leaving bits
        // 0 to 5.
        const uint64_t rest = bits[word] & (~uint64_t{0} >> (WORD_BITS - 1 - bit));
        if (rest != 0) {
            position = word * WORD_BITS + WORD_BITS - 1 - static_cast<size_t>(std::countl_zero(rest));
            break;
        }
        // Nothing lies lower at any level, and word - 1 would wrap around.
        if (word == 0)
            return NONE;
        if (level == 2) {
            size_t previous = word;
            while (previous > 0 && bits[previous - 1] == 0)
                --previous;
            if (previous == 0)
                return NONE;
            --previous;
            position = previous * WORD_BITS + WORD_BITS - 1 - static_cast<size_t>(std::countl_zero(bits[previous]));
            break;
        }
        position = word - 1;
        ++level;
    }
    for (; level > 0; --level)
        position =
            position * WORD_BITS + WORD_BITS - 1 - static_cast<size_t>(std::countl_zero(m_Bits[level - 1][position]));
    return static_cast<int32_t>(position);
}
