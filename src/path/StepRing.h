#pragma once
// CStepRing: the walking behaviour's window of planned steps. Every tick the unit walks the
// first step and plans one more at the end, so the window is a queue; a ring keeps both ends
// O(1) where a vector moved the whole window down every tick. Indexing, front and back work as
// on a vector (index 0 is the next step). The storage grows in powers of two, but to exactly a
// full window rather than past it, and never shrinks while the unit lives, so a walking unit
// allocates nothing after its first window.
#include "path/PathStep.h"

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class CStepRing {
public:
    template <class Ring, class Step>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = BStarStep;
        using difference_type = std::ptrdiff_t;
        using pointer = Step*;
        using reference = Step&;

        Iterator() = default;
        Iterator(Ring* ring, std::size_t index) : m_Ring(ring), m_Index(index) {}
        reference operator*() const { return (*m_Ring)[m_Index]; }
        pointer operator->() const { return &(*m_Ring)[m_Index]; }
        reference operator[](difference_type n) const { return (*m_Ring)[m_Index + static_cast<std::size_t>(n)]; }
        Iterator& operator++() { ++m_Index; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_Index; return old; }
        Iterator& operator--() { --m_Index; return *this; }
        Iterator operator--(int) { Iterator old = *this; --m_Index; return old; }
        Iterator& operator+=(difference_type n) { m_Index += static_cast<std::size_t>(n); return *this; }
        Iterator& operator-=(difference_type n) { m_Index -= static_cast<std::size_t>(n); return *this; }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b)
        {
            return static_cast<difference_type>(a.m_Index) - static_cast<difference_type>(b.m_Index);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_Index == b.m_Index; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_Index != b.m_Index; }
        friend bool operator<(const Iterator& a, const Iterator& b) { return a.m_Index < b.m_Index; }
        friend bool operator>(const Iterator& a, const Iterator& b) { return a.m_Index > b.m_Index; }
        friend bool operator<=(const Iterator& a, const Iterator& b) { return a.m_Index <= b.m_Index; }
        friend bool operator>=(const Iterator& a, const Iterator& b) { return a.m_Index >= b.m_Index; }

    private:
        Ring* m_Ring = nullptr;
        std::size_t m_Index = 0;
    };
    using iterator = Iterator<CStepRing, BStarStep>;
    using const_iterator = Iterator<const CStepRing, const BStarStep>;
    using value_type = BStarStep;
    using size_type = std::size_t;

    CStepRing() = default;
    CStepRing(std::initializer_list<BStarStep> steps) { assign(steps.begin(), steps.end()); }
    CStepRing(const CStepRing& other) { assign(other.begin(), other.end()); }
    CStepRing(CStepRing&& other) noexcept { swap(other); }
    CStepRing& operator=(const CStepRing& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    CStepRing& operator=(CStepRing&& other) noexcept
    {
        swap(other);
        other.clear();
        return *this;
    }
    CStepRing& operator=(std::initializer_list<BStarStep> steps)
    {
        assign(steps.begin(), steps.end());
        return *this;
    }
    CStepRing& operator=(const std::vector<BStarStep>& steps)
    {
        assign(steps.begin(), steps.end());
        return *this;
    }

    template <class It>
    void assign(It first, It last)
    {
        clear();
        Reserve(static_cast<std::size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            push_back(*first);
    }

    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    std::size_t capacity() const { return m_Capacity; }

    BStarStep& operator[](std::size_t i)
    {
        assert(i < m_Count);
        return m_Steps[Slot(i)];
    }
    const BStarStep& operator[](std::size_t i) const
    {
        assert(i < m_Count);
        return m_Steps[Slot(i)];
    }
    BStarStep& front() { return (*this)[0]; }
    const BStarStep& front() const { return (*this)[0]; }
    BStarStep& back() { return (*this)[m_Count - 1]; }
    const BStarStep& back() const { return (*this)[m_Count - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_Count); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_Count); }

    void push_back(const BStarStep& step)
    {
        if (m_Count == m_Capacity)
            Reserve(m_Count + 1);
        m_Steps[Slot(m_Count)] = step;
        ++m_Count;
    }
    void push_front(const BStarStep& step)
    {
        if (m_Count == m_Capacity)
            Reserve(m_Count + 1);
        m_Head = m_Head == 0 ? m_Capacity - 1 : m_Head - 1;
        m_Steps[m_Head] = step;
        ++m_Count;
    }
    void pop_front()
    {
        assert(m_Count > 0);
        m_Head = m_Head + 1 == m_Capacity ? 0 : m_Head + 1;
        --m_Count;
    }
    void pop_back()
    {
        assert(m_Count > 0);
        --m_Count;
    }
    void clear()
    {
        m_Head = 0;
        m_Count = 0;
    }
    // New steps at the end are default steps, as a vector's resize gives them.
    void resize(std::size_t count)
    {
        Reserve(count);
        while (m_Count > count)
            pop_back();
        while (m_Count < count)
            push_back(BStarStep());
    }
    void swap(CStepRing& other) noexcept
    {
        std::swap(m_Steps, other.m_Steps);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Head, other.m_Head);
        std::swap(m_Count, other.m_Count);
    }
    std::vector<BStarStep> ToVector() const { return std::vector<BStarStep>(begin(), end()); }

private:
    // Index i's place in the storage: i and the head both lie below the capacity.
    std::size_t Slot(std::size_t i) const
    {
        const std::size_t at = m_Head + i;
        return at < m_Capacity ? at : at - m_Capacity;
    }
    // Grows to the next power of two that holds count steps, or to a full window when that holds
    // them, the window straightened.
    void Reserve(std::size_t count)
    {
        if (count <= m_Capacity)
            return;
        std::size_t capacity = m_Capacity ? m_Capacity : kFirstCapacity;
        while (capacity < count)
            capacity *= 2;
        if (count <= kFullWindow && capacity > kFullWindow)
            capacity = kFullWindow;
        auto steps = std::make_unique<BStarStep[]>(capacity);
        for (std::size_t i = 0; i < m_Count; ++i)
            steps[i] = (*this)[i];
        m_Steps = std::move(steps);
        m_Capacity = capacity;
        m_Head = 0;
    }

    // Enough for a short walk; a full window holds up to 101 steps (the step walked and 100
    // planned), which a unit keeps while it walks: 27 more would be 756 bytes a walker.
    static constexpr std::size_t kFirstCapacity = 8;
    static constexpr std::size_t kFullWindow = 101;

    std::unique_ptr<BStarStep[]> m_Steps;
    std::size_t m_Capacity = 0;  // 0, a power of two or a full window
    std::size_t m_Head = 0;
    std::size_t m_Count = 0;
};
