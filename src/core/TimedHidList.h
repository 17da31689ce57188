#pragma once
// An object id with the game time it was recorded at; the handle manager's worker pools keep
// ordered lists of them.
#include <cstddef>
#include <cstdint>
#include <list>

struct TimedHid {
    int32_t HID = 0;
    int32_t TimeStamp = 0;
    bool operator==(const TimedHid&) const = default;
};

class CTimedHidList {
public:
    using value_type = TimedHid;
    using iterator = std::list<TimedHid>::iterator;
    using const_iterator = std::list<TimedHid>::const_iterator;

    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    void AddTail(const TimedHid& item) { m_Items.push_back(item); }
    // Removes the first entry of that object; false when there is none.
    bool RemoveHid(int32_t hid);
    iterator RemoveAt(iterator position) { return m_Items.erase(position); }
    void RemoveAll() { m_Items.clear(); }

    iterator begin() { return m_Items.begin(); }
    iterator end() { return m_Items.end(); }
    const_iterator begin() const { return m_Items.begin(); }
    const_iterator end() const { return m_Items.end(); }

    size_t size() const { return m_Items.size(); }
    void clear() { m_Items.clear(); }
    void push_back(const TimedHid& item) { m_Items.push_back(item); }

    bool operator==(const CTimedHidList& other) const { return m_Items == other.m_Items; }

private:
    std::list<TimedHid> m_Items;
};
