/*
 * Moves count-downs, camera keys, info frames and the unit-name map between memory and a text
 * archive. Each record function serves both directions, since the archive decides whether a member
 * call reads or writes the field passed by reference. The unit-name map branches on the direction,
 * because its element names are data and not fixed.
 */
#include "game/GameRecords.h"

#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, CountDownEntry& entry, int flags)
{
    archive.MemberInt("Flags", entry.Flags, flags);
    archive.MemberInt("Timer", entry.Timer, flags);
    archive.MemberInt("TimerID", entry.TimerID, flags);
    archive.MemberInt("TextGuid", entry.TextGuid, flags);
    archive.MemberIntXY("Position", entry.Position, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, CameraKey& key, int flags)
{
    archive.MemberVector3("at", key.at, flags);
    archive.MemberInt("duration", key.duration, flags);
    archive.MemberVector3("from", key.from, flags);
    archive.MemberFloat("roll", key.roll, flags);
    archive.MemberFloat("FOV", key.FOV, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, InfoFrameDesc& frame, int flags)
{
    archive.MemberInt("Flags", frame.Flags, flags);
    archive.SerializeString("Background", frame.Background, flags);
    archive.MemberInt("TextInfo.flags", frame.TextFlags, flags);
    archive.MemberInt("TextInfo.guid", frame.TextGuid, flags);
    archive.SerializeString("TextInfo.font", frame.TextFont, flags);
    archive.MemberDword("TextInfo.color", frame.TextColor, flags);
    archive.Member("Extent", frame.Extent, flags);
    // Both calls share one field, so a save writes the same number under both names; their order
    // decides which value a load keeps.
    archive.MemberInt("PortraitSize", frame.Portrait, flags);
    archive.MemberInt("PortraitID", frame.Portrait, flags);
    archive.MemberInt("FrameID", frame.FrameID, flags);
    return true;
}

bool SerializeUnitNames(CTextArchive& archive, const char* name, std::map<std::string, std::string>& names, int flags)
{
    if (!archive.IsLoading()) {
        archive.BeginSection(name, flags);
        // The key itself becomes the element name, so renaming a unit changes the layout of the
        // section and not just a value.
        for (auto& [unit, hids] : names)
            if (!unit.empty())
                archive.SerializeString(unit.c_str(), hids, flags);
        archive.EndSection(name);
        return true;
    }
    // Checked before the section is opened; names stays untouched and the archive's answer for
    // these flags is the result.
    if (!archive.HasMember(name))
        return archive.MissingMember(flags);
    archive.BeginSection(name, flags);
    ArchivePosition pos = archive.FirstChildPosition();
    while (pos) {
        std::string unit;
        archive.EnterNextChild(pos, unit);
        std::string hids;
        archive.ValueText(hids, flags);
        // Assignment lets a repeated element name overwrite the earlier one, where insert would
        // keep the first.
        names[unit] = hids;
        archive.LeaveElement();
    }
    archive.EndSection(name);
    return true;
}
