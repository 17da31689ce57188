#pragma once
// Ordered list of ids (object HIDs, type GUIDs, text ids), always walked from head to tail.
#include <cstddef>
#include <cstdint>
#include <list>

class CIntList {
public:
    using value_type = int32_t;
    using iterator = std::list<int32_t>::iterator;
    using const_iterator = std::list<int32_t>::const_iterator;

    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    void AddTail(int32_t value) { m_Items.push_back(value); }
    // Removes the first item equal to value; false when there is none.
    bool RemoveValue(int32_t value);
    iterator RemoveAt(iterator position) { return m_Items.erase(position); }
    void RemoveAll() { m_Items.clear(); }
    bool Contains(int32_t value) const;

    iterator begin() { return m_Items.begin(); }
    iterator end() { return m_Items.end(); }
    const_iterator begin() const { return m_Items.begin(); }
    const_iterator end() const { return m_Items.end(); }

    // What the archive's list operations use.
    size_t size() const { return m_Items.size(); }
    void clear() { m_Items.clear(); }
    void push_back(int32_t value) { m_Items.push_back(value); }

    bool operator==(const CIntList& other) const { return m_Items == other.m_Items; }

private:
    std::list<int32_t> m_Items;
};
