#include "sound/MusicBox.h"

#include "core/TextArchive.h"

bool CMusicBox::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_AttackPoints", m_AttackPoints, -1);
    return true;
}
