/*
 * Decides by a stored mode and an id list whether a message id passes, and saves both.
 */
#include "objects/MsgFilter.h"

#include "core/TextArchive.h"

bool CMsgFilter::Accepts(int32_t id) const
{
    // With an empty list, mode 0 refuses every id and mode 1 accepts every id.
    switch (m_FilterMode) {
    case FILTER_ONLY_LISTED:
        return m_FilteredMsg.Contains(id);
    case FILTER_REFUSE_LISTED:
        return !m_FilteredMsg.Contains(id);
    default:
        return false;
    }
}

bool CMsgFilter::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_FilterMode", m_FilterMode, 0);
    archive.MemberIntList("m_FilteredMsg", m_FilteredMsg, 0);
    return true;
}
