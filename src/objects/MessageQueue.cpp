/*
 * Holds the entries an object has still to carry out and moves them to and from an archive. An
 * entry's type bits decide which of its two optionals counts, and GetMsgId, IsValid and Serialize
 * all follow them. Loading is done in two steps: the list is read as it stands, then each entry is
 * checked and dropped if it cannot be accepted.
 */
#include "objects/MessageQueue.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/MessageIds.h"

CMessageQueueEntry::CMessageQueueEntry(CMessageBlock message, bool interrupting)
    : m_Message(std::move(message)), m_Type(QUEUE_ENTRY_MESSAGE | (interrupting ? QUEUE_ENTRY_INTERRUPT : 0))
{
}

CMessageQueueEntry::CMessageQueueEntry(COrder order, bool interrupting)
    : m_Order(std::move(order)), m_Type(QUEUE_ENTRY_ORDER | (interrupting ? QUEUE_ENTRY_INTERRUPT : 0))
{
}

int32_t CMessageQueueEntry::GetMsgId() const
{
    if (IsMessage() && m_Message)
        return m_Message->Id();
    if (IsOrder() && m_Order)
        return m_Order->m_Msg.Id();
    return 0;
}

bool CMessageQueueEntry::IsValid() const
{
    // The interrupt bit is masked off first: type 5 becomes 1, a message. Type 3 has both kind
    // bits set, matches neither case and is refused.
    const int32_t kind = m_Type & ~QUEUE_ENTRY_INTERRUPT;
    if (kind == QUEUE_ENTRY_MESSAGE)
        return m_Message.has_value();
    if (kind == QUEUE_ENTRY_ORDER)
        return m_Order.has_value();
    return false;
}

bool CMessageQueueEntry::Serialize(CTextArchive& archive)
{
    archive.MemberInt("Type", m_Type, 0);
    if (IsMessage())
        SerializeMessage(archive, "SendPropMsg", m_Message, 0);
    else if (IsOrder()) {
        if (archive.IsLoading()) {
            // Cleared first, so a missing or failed section leaves the entry without an order and
            // IsValid refuses it.
            m_Order.reset();
            if (archive.HasMember("IssueOrderMsg")) {
                COrder order;
                archive.BeginSection("IssueOrderMsg", 0);
                if (order.Serialize(archive))
                    m_Order = std::move(order);
                archive.EndSection("IssueOrderMsg");
            }
        } else {
            archive.MemberObject("IssueOrderMsg", *m_Order, 0);
        }
    }
    return true;
}

CMessageQueueEntry CMessageQueue::PopFront()
{
    // Moved out before pop_front destroys the element; the list must not be empty.
    CMessageQueueEntry entry = std::move(m_Entries.front());
    m_Entries.pop_front();
    return entry;
}

bool CMessageQueue::Serialize(CTextArchive& archive)
{
    if (!archive.IsLoading())
        return archive.ListBody(m_Entries, 0);
    m_Entries.clear();
    const bool ok = archive.ListBody(m_Entries, 0);
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        const bool whole = it->IsValid();
        // Wholeness is tested first, because an entry without its block reports id 0, which says
        // nothing about what was saved.
        if (whole && !IsAddressCarryingMessage(it->GetMsgId())) {
            ++it;
            continue;
        }
        Logger().Warning("CHandle: gespeicherter Eintrag (Typ %d, Nachricht 0x%X) der Nachrichtenschlange verworfen.\n",
                         it->GetType(), static_cast<unsigned>(it->GetMsgId()));
        it = m_Entries.erase(it);
    }
    // Dropped entries do not count as a failure; the result is that of reading the list.
    return ok;
}
