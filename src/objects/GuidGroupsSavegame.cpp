/*
 * Saves and loads the counters under their member names, each array with its own length: nine
 * lists for the first two, eight for the body counters.
 */
#include "objects/GuidGroups.h"

#include "core/TextArchive.h"

void CGuidGroups::SerializeCounters(CTextArchive& archive)
{
    archive.MemberMapArray("m_GuidCounter", m_GuidCounter, GUID_COUNTER_LISTS, 0);
    archive.MemberMapArray("m_MakingGuidCounter", m_MakingGuidCounter, GUID_COUNTER_LISTS, 0);
}

void CGuidGroups::SerializeBodyCounters(CTextArchive& archive)
{
    archive.MemberMapArray("m_BODYCounter", m_BODYCounter, HANDLE_LIST_PLAYER_COUNT, 0);
}
