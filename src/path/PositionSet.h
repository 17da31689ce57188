#pragma once
// CPositionSet: the positions the local search has scored. The search asks it four times per
// expanded node and clears it at every start, thousands of times a tick in a crowd: open
// addressing with a clearing stamp makes both cheap, where a tree allocated a node per
// position. Only asked, never walked, so its order decides nothing.
#include "core/Fixed.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CPositionSet {
public:
    void Clear()
    {
        m_Count = 0;
        if (++m_Stamp == 0) {
            for (Slot& slot : m_Slots)
                slot.stamp = 0;
            m_Stamp = 1;
        }
    }
    size_t Size() const { return m_Count; }
    bool Contains(Fixed x, Fixed z) const
    {
        if (m_Slots.empty())
            return false;
        for (size_t i = Hash(x, z, m_Shift);; i = (i + 1) & m_Mask) {
            const Slot& slot = m_Slots[i];
            if (slot.stamp != m_Stamp)
                return false;
            if (slot.x == x && slot.z == z)
                return true;
        }
    }
    // False when the position was there already.
    bool Insert(Fixed x, Fixed z)
    {
        // At most half full, so every probe ends at a free slot.
        if (m_Count >= m_Limit)
            Grow();
        for (size_t i = Hash(x, z, m_Shift);; i = (i + 1) & m_Mask) {
            Slot& slot = m_Slots[i];
            if (slot.stamp != m_Stamp) {
                slot = {x, z, m_Stamp};
                ++m_Count;
                return true;
            }
            if (slot.x == x && slot.z == z)
                return false;
        }
    }

private:
    struct Slot {
        Fixed x = 0;
        Fixed z = 0;
        uint32_t stamp = 0;
    };
    // The top bits of the product: the searched positions lie on a lattice of the step length,
    // so their low bits repeat, and low product bits that depend only on them would pile the
    // positions into long probe runs.
    static size_t Hash(Fixed x, Fixed z, unsigned shift)
    {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        const uint32_t oldStamp = m_Stamp;
        m_Slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        m_Mask = m_Slots.size() - 1;
        m_Limit = m_Slots.size() / 2;
        m_Shift = 64 - static_cast<unsigned>(std::countr_zero(m_Slots.size()));
        m_Stamp = 1;
        m_Count = 0;
        for (const Slot& slot : old)
            if (slot.stamp == oldStamp)
                Insert(slot.x, slot.z);
    }

    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    unsigned m_Shift = 63;
    size_t m_Count = 0;
    size_t m_Limit = 0;  // the count that fills half the slots
    uint32_t m_Stamp = 1;
};
