#include "ai/KIControl.h"

#include "core/TextArchive.h"

bool CKIControl::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_iKiPaused", m_iKiPaused, -1);
    return true;
}
