#include "behaviours/combat/Trajectory.h"

#include "core/TextArchive.h"

bool CTrajectory::Serialize(CTextArchive& a)
{
    a.MemberFloat("m_DurationInSec", m_DurationInSec, 0);
    a.MemberFloat("m_Gravitation", m_Gravitation, 0);
    a.MemberFloat("m_SlopeAngle", m_SlopeAngle, 0);
    a.MemberVector3("m_StartPt", m_StartPt, 0);
    a.MemberInt("m_StartTimeInMS", m_StartTimeInMS, 0);
    a.MemberVector3("m_TargetPt", m_TargetPt, 0);
    a.MemberFloat("m_Velocity", m_Velocity, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    return true;
}
