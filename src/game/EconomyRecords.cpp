/*
 * Hands the three integers of an accounting or production entry to the text archive under fixed
 * key names, flags unchanged; the result is true whatever the archive did with them.
 */
#include "game/EconomyRecords.h"

#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, AccountingEntry& entry, int flags)
{
    archive.MemberInt("Type", entry.Type, flags);
    archive.MemberInt("Time", entry.Time, flags);
    archive.MemberInt("Parm", entry.Parm, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, ProductionEntry& entry, int flags)
{
    archive.MemberInt("GUID", entry.guid, flags);
    archive.MemberInt("ProductionTime", entry.total, flags);
    archive.MemberInt("ProductionTimeLeft", entry.remaining, flags);
    return true;
}
