/*
 * Moves the pattern system's savegame records between memory and a text archive. Each overload
 * hands the fields of one record to the archive by name and by reference, so one list of calls
 * serves both loading and saving. The caller's flags go unchanged to each field, and the answer is
 * true whatever the archive did with them.
 */
#include "world/PatternRecords.h"

#include "core/TextArchive.h"

// The two definition pointers are not touched here, so after a load they still hold what the
// record held before: null in a fresh one.
bool SerializeRecord(CTextArchive& archive, PatternSubTileState& state, int flags)
{
    archive.MemberInt("m_Hitpoints", state.m_Hitpoints, flags);
    archive.MemberBool("IsMatrixSet", state.IsMatrixSet, flags);
    archive.MemberInt("m_nUpgrade", state.m_nUpgrade, flags);
    archive.MemberInt("m_nDemolition", state.m_nDemolition, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, PatternRegistration& registration, int flags)
{
    archive.MemberInt("hid", registration.hid, flags);
    archive.MemberInt("radius", registration.radius, flags);
    archive.MemberObject("target", registration.target, flags);
    archive.MemberInt("timelabel", registration.timelabel, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, PlannerPatternSlot& slot, int flags)
{
    archive.MemberInt("GUID", slot.GUID, flags);
    archive.SerializeString("filename", slot.filename, flags);
    archive.MemberInt("PID", slot.PID, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, PatternMatrixCell& cell, int flags)
{
    archive.MemberDword("val", cell.val, flags);
    archive.MemberInt("PID", cell.PID, flags);
    // PATTERN_CELL_GRID is also the declared length of grid; the two must stay equal, or the
    // archive would be told a wrong number of elements.
    archive.MemberFixedArray("grid", cell.grid, PATTERN_CELL_GRID, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, FloatXY& point, int flags)
{
    archive.MemberFloat("x", point.x, flags);
    archive.MemberFloat("y", point.y, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, PlannerClick& click, int flags)
{
    archive.MemberIntD("x", click.x, flags);
    archive.MemberIntD("y", click.y, flags);
    archive.MemberInt("click", click.click, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, AddTowerRequest& request, int flags)
{
    archive.MemberInt("LineToolID", request.LineToolID, flags);
    archive.MemberInt("row", request.row, flags);
    archive.MemberInt("col", request.col, flags);
    archive.MemberInt("TowerType", request.TowerType, flags);
    archive.MemberInt("EntranceIndex", request.EntranceIndex, flags);
    archive.MemberInt("TowerID", request.TowerID, flags);
    // The key is lower-case guid here but GUID in PlannerPatternSlot. These strings are the names
    // in the savegame, so a changed spelling would no longer match stored records.
    archive.MemberInt("guid", request.guid, flags);
    return true;
}
