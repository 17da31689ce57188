#include "world/PatternEntrance.h"

#include "core/TextArchive.h"
#include "world/LoadedPatternHids.h"

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPatternEntrance>& tower, int flags)
{
    if (archive.IsLoading()) {
        int32_t type = -1;
        if (!archive.MemberInt("m_Type", type, flags))
            return archive.MissingMember(flags);
        tower = std::make_unique<CPatternEntrance>();
        tower->m_Type = type;
    } else {
        if (!tower)
            return true;
        archive.MemberInt("m_Type", tower->m_Type, flags);
    }
    archive.MemberInt("m_TID", tower->m_TID, flags);
    archive.MemberInt("m_EntranceGUID", tower->m_EntranceGUID, flags);
    archive.MemberInt("m_EntranceHID", tower->m_EntranceHID, flags);
    archive.MemberInt("m_EntranceIndex", tower->m_EntranceIndex, flags);
    archive.MemberInt("m_GUID", tower->m_GUID, flags);
    archive.MemberInt("m_HID", tower->m_HID, flags);
    if (archive.IsLoading())
        if (LoadedPatternHids* loaded = archive.GetContext<LoadedPatternHids>()) {
            loaded->hids.emplace_back("m_AllTowers.m_HID", tower->m_HID);
            loaded->hids.emplace_back("m_AllTowers.m_EntranceHID", tower->m_EntranceHID);
        }
    return true;
}
