#include "ai/KIStack.h"

#include "core/TextArchive.h"

bool CKIStack::Serialize(CTextArchive& archive)
{
    // Saved as an int list ("listsize", "i%04d"), the form of the stack's list.
    return archive.MemberList("m_Stack", m_Stack, 0);
}

bool CKICodeBuffer::Serialize(CTextArchive& archive)
{
    return archive.MemberInt("m_iCodePt", m_iCodePt, 0);
}
