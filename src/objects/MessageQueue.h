#pragma once
// An object's queue of posted messages and queued orders, in arrival order. The object's tick
// carries the entries out while no enabled behaviour is busy; an interrupting entry first aborts
// every behaviour.
#include "core/Serializable.h"
#include "objects/MessageBlock.h"
#include "objects/Order.h"

#include <cstdint>
#include <list>
#include <optional>

enum EQueueEntryType : int32_t {
    QUEUE_ENTRY_MESSAGE = 1,
    QUEUE_ENTRY_ORDER = 2,
    QUEUE_ENTRY_INTERRUPT = 4,
};

struct CMessageQueueEntry : public CSerializable {
    CMessageQueueEntry() = default;
    CMessageQueueEntry(CMessageBlock message, bool interrupting);
    CMessageQueueEntry(COrder order, bool interrupting);

    bool IsMessage() const { return (m_Type & QUEUE_ENTRY_MESSAGE) != 0; }
    bool IsOrder() const { return (m_Type & QUEUE_ENTRY_ORDER) != 0; }
    bool IsInterrupting() const { return (m_Type & QUEUE_ENTRY_INTERRUPT) != 0; }
    void ClearInterrupting() { m_Type &= ~QUEUE_ENTRY_INTERRUPT; }
    int32_t GetType() const { return m_Type; }
    // The message id the entry carries (the order's message for an order).
    int32_t GetMsgId() const;
    // Whether a loaded entry is whole: a known type with its block.
    bool IsValid() const;

    // "Type", then "SendPropMsg" (message) or "IssueOrderMsg" (order).
    bool Serialize(CTextArchive& archive) override;

    std::optional<CMessageBlock> m_Message;
    std::optional<COrder> m_Order;

private:
    int32_t m_Type = 0;
};

class CMessageQueue : public CSerializable {
public:
    using value_type = CMessageQueueEntry;

    void Append(CMessageQueueEntry entry) { m_Entries.push_back(std::move(entry)); }
    void PushFront(CMessageQueueEntry entry) { m_Entries.push_front(std::move(entry)); }
    CMessageQueueEntry PopFront();
    bool IsEmpty() const { return m_Entries.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    const std::list<CMessageQueueEntry>& GetEntries() const { return m_Entries; }
    void Clear() { m_Entries.clear(); }

    // A list of entries; loading drops entries that are not whole or carry an id that may not
    // come from outside, with a log line each.
    bool Serialize(CTextArchive& archive) override;

private:
    std::list<CMessageQueueEntry> m_Entries;
};
