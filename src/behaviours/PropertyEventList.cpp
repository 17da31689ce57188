#include "behaviours/PropertyEventList.h"

#include "core/TextArchive.h"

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
    m_Events.remove_if([group](const PropertyEvent& e) { return e.Group() <= group; });
}

bool CPropertyEventList::Serialize(CTextArchive& archive)
{
    if (archive.IsLoading())
        m_Events.clear();
    const bool ok = archive.ListBody(m_Events, 0);
    if (archive.IsLoading())
        // A record without its message could never fire usefully; drop it.
        m_Events.remove_if([](const PropertyEvent& e) { return !e.msg; });
    return ok;
}
