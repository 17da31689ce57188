#pragma once
// Timers and events of a behaviour: messages it gives itself after a delay, at a period, or
// when a counter of the sector grid passes a threshold.
#include "core/Serializable.h"
#include "objects/MessageBlock.h"

#include <cstdint>
#include <list>

// Flag bits of an event record; bits 24..31 are its group (0..255).
enum EPropertyEventFlags : uint32_t {
    EVENT_LIVE = 0x01,
    EVENT_REPEAT = 0x02,
    EVENT_TIME = 0x04,
    EVENT_COMPARE = 0x08,
    EVENT_GREATER = 0x10,
    EVENT_LESS = 0x20,
    EVENT_EQUAL = 0x40,
};
inline constexpr int32_t EVENT_GROUP_SHIFT = 24;
// Groups by convention: the current order's timers, timers that outlive it, everything.
inline constexpr int32_t EVENT_GROUP_ORDER = 128;
inline constexpr int32_t EVENT_GROUP_KEEP = 129;
inline constexpr int32_t EVENT_GROUP_ALL = 255;

struct PropertyEvent : public CSerializable {
    PropertyEvent() = default;
    PropertyEvent(uint32_t flags, int32_t parm1, int32_t parm2, CMessageBlock message)
        : flags(flags), eventparm1(parm1), eventparm2(parm2), msg(std::move(message))
    {
    }
    uint32_t Group() const { return flags >> EVENT_GROUP_SHIFT; }

    // "eventparm1", "eventparm2", "flags", "msg".
    bool Serialize(CTextArchive& archive) override;

    uint32_t flags = 0;
    int32_t eventparm1 = 0; // elapsed ms of a time event; counter key of a compare event
    int32_t eventparm2 = 0; // period ms; threshold
    OptionalBlock msg;
};

class CPropertyEventList : public CSerializable {
public:
    using value_type = PropertyEvent;
    using iterator = std::list<PropertyEvent>::iterator;

    void AddHead(PropertyEvent event) { m_Events.push_front(std::move(event)); }
    void AddTail(PropertyEvent event) { m_Events.push_back(std::move(event)); }
    // Removes every record whose group is <= group.
    void RemoveGroupsUpTo(uint32_t group);
    int32_t GetCount() const { return static_cast<int32_t>(m_Events.size()); }
    bool IsEmpty() const { return m_Events.empty(); }

    iterator begin() { return m_Events.begin(); }
    iterator end() { return m_Events.end(); }
    iterator Erase(iterator it) { return m_Events.erase(it); }
    // Moves every record of other, front to back, to the end of this list.
    void TakeAll(CPropertyEventList& other) { m_Events.splice(m_Events.end(), other.m_Events); }
    void RemoveAll() { m_Events.clear(); }

    // "listsize", then "i%04d" per record; loading empties the list first and keeps the
    // records read before a missing one.
    bool Serialize(CTextArchive& archive) override;

private:
    std::list<PropertyEvent> m_Events;
};
