/*
 * Fades a mesh by elapsed frame time: UpdateFrame lowers the alpha and sets m_IsExit at the end,
 * and the next Tick reports that to its caller.
 */
#include "world/FadingMeshParticle.h"

#include "core/TextArchive.h"
#include "engine/maths/Matrix4Record.h"

bool CFadingMeshParticle::Serialize(CTextArchive& a)
{
    a.Member("m_Mesh", m_Mesh, 0);
    a.MemberInt("m_TimeCounter", m_TimeCounter, 0);
    a.MemberInt("m_TimeEnd", m_TimeEnd, 0);
    a.MemberBool("m_IsExit", m_IsExit, 0);
    a.Member("m_World", m_World, 0);
    a.MemberFloat("m_Alpha", m_Alpha, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    return true;
}

bool CFadingMeshParticle::Tick()
{
    m_Mesh.Fetch(m_Manager);
    return !m_IsExit;
}

void CFadingMeshParticle::UpdateFrame(int32_t frameMs)
{
    // Adding as unsigned avoids undefined signed overflow.
    m_TimeCounter = static_cast<int32_t>(static_cast<uint32_t>(m_TimeCounter) + static_cast<uint32_t>(frameMs));
    // At 250 of 1000 the alpha is 0.75. A counter from 0 up with an end time of 0 goes to the else
    // branch, so nothing is divided by zero.
    if (m_TimeCounter < m_TimeEnd) {
        m_Alpha = 1.0f - static_cast<float>(m_TimeCounter) / static_cast<float>(m_TimeEnd);
    } else {
        m_IsExit = true;
        m_Alpha = 0.0f;
    }
}
