/*
 * Passes a tread mark's members to the text archive by name and always returns true.
 */
#include "world/TreadMark.h"

#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, TreadMark& mark, int flags)
{
    archive.MemberIntD("birthtime", mark.birthtime, flags);
    archive.MemberBool("IsGap", mark.IsGap, flags);
    archive.MemberVector3("v", mark.v, flags);
    return true;
}
