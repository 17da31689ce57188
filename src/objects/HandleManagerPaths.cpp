// The coarse path search of the walking behaviour.
#include "objects/HandleManager.h"

#include "objects/Handle.h"

bool CHandleManagerAreas::FindPathForHandle(CHandle* handle, int32_t planeNxN, int32_t plane1x1, CPoint2D& target,
                                       bool notPlainFindTo, int32_t flags, int32_t delivered)
{
    // The kind of order and the delivered flag do not change the search; the path order that
    // answers always carries the delivered flag.
    (void)notPlainFindTo;
    (void)delivered;
    if (!handle)
        return false;
    return PlanPath(handle, planeNxN, plane1x1, target, false, flags, true);
}
