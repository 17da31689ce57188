/*
 * Passes the fields of both cell records to the archive by name, with the caller's flags
 * unchanged; the names and their order make up the saved form.
 */
#include "behaviours/GridPos.h"

#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, GridPos& pos, int flags)
{
    archive.MemberInt("m_x", pos.m_x, flags);
    archive.MemberInt("m_z", pos.m_z, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, GridPosDir& pos, int flags)
{
    archive.MemberInt("m_x", pos.m_x, flags);
    archive.MemberInt("m_z", pos.m_z, flags);
    archive.MemberInt("m_HID", pos.m_HID, flags);
    archive.MemberInt("m_Dir", pos.m_Dir, flags);
    return true;
}
