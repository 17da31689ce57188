/*
 * Reads and writes small shared records through one archive interface, which works in both
 * directions.
 */
#include "core/RecordForms.h"

#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, RectRecord& rect, int flags)
{
    archive.MemberIntD("left", rect.left, flags);
    archive.MemberIntD("top", rect.top, flags);
    archive.MemberIntD("right", rect.right, flags);
    archive.MemberIntD("bottom", rect.bottom, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPoint3D>& point, int)
{
    if (!archive.IsLoading()) {
        if (point)
            point->Serialize(archive);
        return true;
    }
    // Loading starts from a new point, so a member missing from the element is 0 and not a
    // leftover.
    point = std::make_unique<CPoint3D>();
    point->Serialize(archive);
    return true;
}
