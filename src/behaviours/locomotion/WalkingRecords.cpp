/*
 * Writes and reads the walking behaviour's two small records member by member, through the same
 * calls for saving and loading. The order of the calls is the saved order, so a member moved here
 * changes the format.
 */
#include "behaviours/locomotion/WalkingRecords.h"

#include "core/TextArchive.h"

bool CQuarryBeliefs::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_QuarryHID", m_QuarryHID, 0);
    archive.MemberObject("m_LastKnownPos", m_LastKnownPos, 0);
    archive.MemberInt("m_TicksSinceLastUpdate", m_TicksSinceLastUpdate, 0);
    // Attack comes before escort here, although the struct declares them the other way round.
    archive.MemberBool("m_Attack", m_Attack, 0);
    archive.MemberBool("m_Escort", m_Escort, 0);
    archive.MemberBool("m_OnWall", m_OnWall, 0);
    return true;
}

bool CBehaviourSettings::Serialize(CTextArchive& archive)
{
    archive.MemberBool("m_TryToFollowVanishedUnits", m_TryToFollowVanishedUnits, 0);
    archive.MemberObject("m_HomePosition", m_HomePosition, 0);
    archive.MemberInt("m_HomeOnWall", m_HomeOnWall, 0);
    archive.MemberInt("m_TetherLength", m_TetherLength, 0);
    archive.MemberInt("m_targetDirOffset", m_targetDirOffset, 0);
    archive.MemberObject("m_targetOffset", m_targetOffset, 0);
    archive.MemberBool("m_offsetInObjectSpace", m_offsetInObjectSpace, 0);
    return true;
}
