#include "path/UnitGroupRecord.h"

#include "core/TextArchive.h"

bool CUnitGroupRecord::Serialize(CTextArchive& a)
{
    a.MemberInt("m_GroupID", m_GroupID, 0);
    a.MemberInt("m_Kind", m_Kind, 0);
    a.MemberBool("m_SpeedMatching", m_SpeedMatching, 0);
    a.MemberInt("m_TargetX", m_TargetX, 0);
    a.MemberInt("m_TargetZ", m_TargetZ, 0);
    a.MemberInt("m_TargetDir", m_TargetDir, 0);
    a.MemberBool("m_Run", m_Run, 0);
    a.MemberObject("m_Centre", m_Centre, 0);
    a.MemberInt("m_SlowestSpeed", m_SlowestSpeed, 0);
    a.MemberInt("m_SlowestCount", m_SlowestCount, 0);
    a.MemberList("m_Members", m_Members, 0);
    // Map loads keep entries absent from the file, and the archive reuses one record per list item.
    if (a.IsLoading())
        m_OffsetMap.clear();
    a.MemberMap("m_OffsetMap", m_OffsetMap, 0);
    a.MemberList("m_TargetMap", m_TargetMap, 0);
    a.MemberList("m_SubGroups", m_SubGroups, 0);
    // Games saved before leaders were kept load without them.
    if (a.IsLoading())
        m_PathLeaders.clear();
    if (!a.IsLoading() || a.HasMember("m_PathLeaders"))
        a.MemberList("m_PathLeaders", m_PathLeaders, 0);
    a.MemberInt("m_WalkFlags", m_WalkFlags, 0);
    SerializeMessage(a, "m_SuccessMsg", m_SuccessMsg, 0);
    SerializeMessage(a, "m_FaultMsg", m_FaultMsg, 0);
    a.MemberFixedArray("m_KindLists", m_KindLists, 4, 0);
    return true;
}
