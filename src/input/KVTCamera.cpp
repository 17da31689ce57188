#include "input/KVTCamera.h"

#include "core/TextArchive.h"

bool CKVTCamera::Serialize(CTextArchive& archive)
{
    archive.MemberDword("Camera.FogColor", m_FogColor, -1);
    archive.MemberFloat("Camera.FogStart", m_FogStart, -1);
    archive.MemberFloat("Camera.FogEnd", m_FogEnd, -1);
    return true;
}

void CKVTCamera::SetEye(const Vector3& eye)
{
    m_Eye = eye;
    m_Changed = true;
}

void CKVTCamera::SetLookAt(const Vector3& at)
{
    // The eye keeps its offset to the point it looks at.
    Vector3 offset = at;
    offset -= m_LookAt;
    m_Eye += offset;
    m_LookAt = at;
    m_Changed = true;
}

bool CKVTCamera::Update()
{
    const bool changed = m_Changed;
    m_Changed = false;
    return changed;
}

void CKVTCamera::SetFog(uint32_t colour, float start, float end)
{
    m_FogColor = colour;
    m_FogStart = start;
    m_FogEnd = end;
}
