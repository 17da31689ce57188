/*
 * Saves the records of waiting messages and removes them by group; after loading, records that
 * could not be sent are filtered out before RunEvents can meet them.
 */
#include "behaviours/PropertyEventList.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/MessageIds.h"

bool PropertyEvent::Serialize(CTextArchive& archive)
{
    archive.MemberInt("eventparm1", eventparm1, 0);
    archive.MemberInt("eventparm2", eventparm2, 0);
    archive.MemberDword("flags", flags, 0);
    SerializeMessage(archive, "msg", msg, 0);
    return true;
}

void CPropertyEventList::RemoveGroupsUpTo(uint32_t group)
{
    // Groups work as levels: 128 removes the current order's records and leaves those of 129,
    // while 255 removes everything.
    m_Events.remove_if([group](const PropertyEvent& e) { return e.Group() <= group; });
}

bool CPropertyEventList::Serialize(CTextArchive& archive)
{
    if (archive.IsLoading())
        m_Events.clear();
    const bool ok = archive.ListBody(m_Events, 0);
    if (archive.IsLoading()) {
        // A record without its message cannot fire; one whose message carries an address
        // elsewhere may not come from a file.
        const auto before = m_Events.size();
        m_Events.remove_if([](const PropertyEvent& e) { return !e.msg || IsAddressCarryingMessage(e.msg->Id()); });
        if (m_Events.size() != before)
            Logger().Warning("CProperty: %d gespeicherte Ereignisse verworfen.\n", static_cast<int>(before - m_Events.size()));
    }
    // Reports only how reading the list went; discarded records cause a warning, not a failure.
    return ok;
}
